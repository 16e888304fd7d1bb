#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QStringList>

namespace demobackend {

// A throw-away certificate authority and a server certificate signed by it, for a local HTTPS
// peer (the tests' fake back end and the demo back end). The keys stay in memory.
struct TlsMaterial {
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey serverKey;
    bool valid = false;
};

struct TlsOptions {
    // subjectAltName entries of the server certificate, e.g. "IP:127.0.0.1", "DNS:localhost".
    QStringList subjectAltNames{QStringLiteral("IP:127.0.0.1")};
    int validDays = 2;
};

// Made with the openssl command-line tool in a temporary folder that is removed at once.
// valid is false (and a warning logged) when openssl fails.
TlsMaterial makeTlsMaterial(const TlsOptions& options = {});

// The server side: its certificate and key, no client certificates asked for.
QSslConfiguration serverSslConfiguration(const TlsMaterial& material);

// A client configuration that trusts this authority, and only it.
QSslConfiguration clientSslConfiguration(const QSslCertificate& ca);

} // namespace demobackend
