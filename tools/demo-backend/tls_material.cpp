/*
 * Builds a short-lived certificate authority and a server certificate signed by it, then turns
 * them into Qt TLS configurations for the two ends of a connection. makeTlsMaterial runs openssl
 * three times in one temporary folder, each step using files left by earlier ones, and loads the
 * results into a TlsMaterial. The server configuration takes the certificate and key from that
 * struct, while the client one needs just the authority's certificate.
 */
#include "tls_material.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>

namespace demobackend {

namespace {

// Blocks for up to 60 seconds. A missing openssl program is reported as a failure too, because
// waitForFinished returns false when the process never started.
bool runOpenssl(const QString& dir, const QStringList& args) {
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning().noquote() << "TLS set-up: openssl" << args.value(0)
                             << "failed:" << QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

// An unreadable file gives an empty array, which later parses to a null certificate or key and so
// leaves valid false.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TlsMaterial makeTlsMaterial(const TlsOptions& options) {
    TlsMaterial out;
    // The folder is deleted when this function returns, on early exits too, so everything needed
    // must be loaded into out before then.
    QTemporaryDir dir;
    if (!dir.isValid())
        return out;
    const QString d = dir.path();
    // At least one day: 0 or -5 becomes "1", the default 2 stays "2".
    const QString days = QString::number(std::max(1, options.validDays));
    // -nodes leaves the keys unencrypted, so openssl does not prompt for a passphrase and QSslKey
    // can load them without one.
    const QStringList ecKey{
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile ext(d + QStringLiteral("/server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return out;
    ext.write("subjectAltName=" + options.subjectAltNames.join(QLatin1Char(',')).toLatin1() +
              "\n"
              "basicConstraints=critical,CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n");
    // Closing flushes the text to disk before the signing step reads it.
    ext.close();

    if (!runOpenssl(d, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                           QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                                       QStringLiteral("-out"), QStringLiteral("ca.pem"),
                                       QStringLiteral("-days"), days, QStringLiteral("-subj"),
                                       QStringLiteral("/CN=Mirtavo local test CA"),
                                       QStringLiteral("-addext"),
                                       QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                       QStringLiteral("-addext"),
                                       QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}))
        return out;
    if (!runOpenssl(d, QStringList{QStringLiteral("req")} + ecKey +
                           QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                       QStringLiteral("-out"), QStringLiteral("server.csr"),
                                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}))
        return out;
    // Signs the request with the authority's key. The extensions come from server.ext, and
    // -CAcreateserial makes the serial number file that a fresh folder lacks.
    if (!runOpenssl(d,
                    {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                     QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                     QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                     QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                     QStringLiteral("server.pem"), QStringLiteral("-days"), days,
                     QStringLiteral("-extfile"), QStringLiteral("server.ext")}))
        return out;

    out.ca = QSslCertificate(readFile(d + QStringLiteral("/ca.pem")), QSsl::Pem);
    out.server = QSslCertificate(readFile(d + QStringLiteral("/server.pem")), QSsl::Pem);
    // QSsl::Ec has to match the "ec" key type requested in ecKey, or the key loads as null.
    out.serverKey = QSslKey(readFile(d + QStringLiteral("/server.key")), QSsl::Ec, QSsl::Pem);
    out.valid = !out.ca.isNull() && !out.server.isNull() && !out.serverKey.isNull();
    if (!out.valid)
        qWarning() << "TLS set-up: the generated certificate could not be read";
    return out;
}

QSslConfiguration serverSslConfiguration(const TlsMaterial& material) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(material.server);
    ssl.setPrivateKey(material.serverKey);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone); // no client certificates
    return ssl;
}

QSslConfiguration clientSslConfiguration(const QSslCertificate& ca) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Replaces the default authority list instead of adding to it.
    ssl.setCaCertificates({ca});
    return ssl;
}

} // namespace demobackend
