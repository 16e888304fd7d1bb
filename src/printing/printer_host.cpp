#include "printing/printer_host.h"

#include <QHostAddress>
#include <QStringList>

namespace printing {

namespace {

const QString kEmpty = QStringLiteral("Host or IP address is required.");
const QString kInvalid = QStringLiteral(
    "Host or IP address must be an IP address or a host name, without http://, a path or a "
    "port.");

bool isAsciiLetterOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isHostName(const QString& text) {
    if (text.size() > 253)
        return false;
    const QStringList labels = text.split(u'.');
    bool allNumeric = true;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (const QChar c : label) {
            if (!isAsciiLetterOrDigit(c) && c != u'-')
                return false;
            if (!c.isDigit())
                allNumeric = false;
        }
    }
    // Dotted numbers are meant as an IPv4 address; one that is not valid is a typing mistake,
    // not a host name.
    return !allNumeric;
}

bool isIpAddress(const QString& text) {
    // QHostAddress also reads a few shorthand forms ("10.1"); only the written-out forms count.
    QHostAddress address;
    if (!address.setAddress(text))
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return text.count(u'.') == 3;
    return address.protocol() == QAbstractSocket::IPv6Protocol && text.contains(u':') &&
           !text.contains(u'[');
}

} // namespace

PrinterHostCheck checkPrinterHost(const QString& typed) {
    const QString host = typed.trimmed();
    if (host.isEmpty())
        return {std::nullopt, kEmpty};
    if (isIpAddress(host) || isHostName(host))
        return {host, QString()};
    return {std::nullopt, kInvalid};
}

} // namespace printing
