#pragma once

#include "printing/print_transport.h"
#include "providers/kiosk/kiosk_idle_timer_controller.h"

#include <QList>
#include <QStringList>
#include <QSslCertificate>
#include <QString>

#include <functional>

class CustomerDisplayManager;

namespace app {

// The place-autocomplete service's public host.
inline constexpr const char* kDefaultAddressLookupHost = "maps.googleapis.com";

struct StartupOptions {
    // Authorities trusted for the back end besides the system's (a local back end's own
    // certificate); they are added, verification stays on.
    QList<QSslCertificate> extraCaCertificates;
    // Files of more such authorities (PEM). Reading certificates starts the TLS library, which
    // takes a while, so start-up reads the files on another thread while it waits for the
    // credentials. A file that is missing or holds no certificate ends the program before its
    // window opens, with the exit code that unusableCaFile gives for that file (1 when unset).
    QStringList extraCaFiles;
    std::function<int(const QString& file)> unusableCaFile;
    // How print jobs reach printers; the real transports when empty (a demo printer that could
    // not have its usual port is reached through this).
    printing::PrintTransportFactory printTransportFactory;
    // Opens the customer display and receives the cart; the process-wide one when null.
    CustomerDisplayManager* customerDisplay = nullptr;
    // The HTTPS host (and port) of the place-autocomplete service that suggests delivery
    // addresses: the service's public host unless given; "" sends no lookups.
    QString addressLookupHost = QString::fromLatin1(kDefaultAddressLookupHost);
    // The kiosk shell's idle timers; the event loop's when empty.
    KioskTimerFactory kioskTimers;
};

// Names the program for Qt (application and organisation name, version), which decides where its
// documents, preferences and credentials are found. runApplication calls it; an entry point
// that touches storage before it must call it first.
void setApplicationIdentity();

// Everything the program does from start to end: it uses the application object that the caller
// made, or makes one from argc and argv, starts the main window or the customer display
// window as the window argument says, and runs the event loop. Returns the exit code.
int runApplication(int& argc, char** argv, const StartupOptions& options = {});

} // namespace app
