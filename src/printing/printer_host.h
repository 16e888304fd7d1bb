#pragma once

#include <QString>

#include <optional>

namespace printing {

// What a person typed as a network printer's address, checked before anything connects to it.
struct PrinterHostCheck {
    std::optional<QString> host; // the address to store, without surrounding blanks
    QString error;               // why it was refused, naming the field; empty when accepted
};

// Accepts an IPv4 or IPv6 address or a DNS host name (letters, digits, "-" and "." only), with
// blanks around it trimmed. Refuses an empty text, a scheme, a path, a port and blanks inside.
PrinterHostCheck checkPrinterHost(const QString& typed);

} // namespace printing
