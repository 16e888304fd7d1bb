// mirtavo-demo-backend: the sample merchant's back end on this machine, over HTTPS with a
// certificate authority made for this run. It prints what the till needs to sign in (and writes
// it to --info-file as JSON): the base address, the merchant key, the users and passwords, and
// the path of the CA certificate the till must trust.
#include "demo_backend.h"
#include "tls_material.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

namespace {

// Returns true only when the whole content is in place. QSaveFile writes to a temporary file and
// renames it over `path` in commit(), so a failure leaves an earlier file as it was. A failed
// write() makes commit() return false, which is why its own result is not looked at. The folder
// must exist already, or open() fails.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

} // namespace

// Ends with 2 for an unusable option value and with 1 when the certificate, a file or the
// listening fails; otherwise it runs until the event loop ends.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirtavo-demo-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Mirtavo POS demo back end (HTTPS, 127.0.0.1)"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("8443"));
    const QCommandLineOption caOption(
        QStringLiteral("ca-file"),
        QStringLiteral("Where to write the CA certificate (default: a folder in the temp dir)."),
        QStringLiteral("path"));
    const QCommandLineOption infoOption(
        QStringLiteral("info-file"),
        QStringLiteral("Also write the sign-in details to this file as JSON."),
        QStringLiteral("path"));
    const QCommandLineOption generatedMenuOption(
        QStringLiteral("generated-menu"),
        QStringLiteral("Serve N generated items instead of the sample menu."), QStringLiteral("N"));
    const QCommandLineOption syncStateOption(
        QStringLiteral("sync-state"),
        QStringLiteral("Keep the orders uploaded from the till in this file."),
        QStringLiteral("path"));
    const QCommandLineOption syncControlOption(
        QStringLiteral("sync-control"),
        QStringLiteral("Read at each upload: \"accept\", \"refuse <msg>\" or \"hold\"."),
        QStringLiteral("path"));

    parser.addOptions({portOption, caOption, infoOption, generatedMenuOption, syncStateOption,
                       syncControlOption});

    // process() ends the program itself on --help or an unknown option, so the code below sees
    // only the options added above.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // "abc" and "-1" leave portOk false, while 70000 parses and is stopped by the range check.
    // Without that check the cast to quint16 below would quietly turn 70000 into 4464.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "mirtavo-demo-backend: --port must be a number from 0 to 65535\n");
        return 2;
    }

    demobackend::TlsOptions tlsOptions;
    // A client checks the host it connects to against these names, so both ways of writing this
    // machine's address have to be listed.
    tlsOptions.subjectAltNames = {QStringLiteral("IP:127.0.0.1"), QStringLiteral("DNS:localhost")};
    tlsOptions.validDays = 30;
    const demobackend::TlsMaterial tls = demobackend::makeTlsMaterial(tlsOptions);
    if (!tls.valid) {
        std::fprintf(stderr, "mirtavo-demo-backend: could not make a certificate (is openssl "
                             "installed?)\n");
        return 1;
    }

    QString caPath = parser.value(caOption);
    if (caPath.isEmpty()) {
        const QString dir = QDir::temp().filePath(QStringLiteral("mirtavo-demo-backend"));
        // Only the default folder is created here; a path given with --ca-file must lie in a
        // folder that exists.
        QDir().mkpath(dir);
        caPath = QDir(dir).filePath(QStringLiteral("ca.pem"));
    }
    // Made absolute because the path is printed and put in the JSON, where a reader may be running
    // from another folder.
    caPath = QFileInfo(caPath).absoluteFilePath();
    if (!writeFile(caPath, tls.ca.toPem())) {
        std::fprintf(stderr, "mirtavo-demo-backend: could not write %s\n", qPrintable(caPath));
        return 1;
    }

    demobackend::DemoBackend backend(demobackend::DemoMerchant::sample(), tls);
    if (parser.isSet(generatedMenuOption)) {
        bool countOk = false;
        const int count = parser.value(generatedMenuOption).toInt(&countOk);
        // "0", "-5" and "12x" all end here, so generated() gets a count of at least 1.
        if (!countOk || count < 1) {
            std::fprintf(stderr,
                         "mirtavo-demo-backend: --generated-menu must be a positive number\n");
            return 2;
        }
        backend.setCatalogue(demobackend::DemoCatalogue::generated(count));
    }
    if (parser.isSet(syncStateOption))
        backend.sync().setStateFile(parser.value(syncStateOption));
    // Unlike the state file, the control path is passed on even when its option is absent, then as
    // an empty string.
    backend.sync().setControlFile(parser.value(syncControlOption));
    // A result of 0 means failure. This has to come before baseAddress() is read: with --port 0
    // the real port is known only once the server listens.
    if (backend.listen(QHostAddress::LocalHost, static_cast<quint16>(port)) == 0) {
        std::fprintf(stderr, "mirtavo-demo-backend: could not listen on 127.0.0.1:%u\n", port);
        return 1;
    }

    const auto& merchant = backend.merchant();
    demobackend::Json info = demobackend::Json::object();
    info["base_address"] = backend.baseAddress().toStdString();
    info["merchant_key"] = merchant.merchantKey.toStdString();
    info["ca_certificate"] = caPath.toStdString();
    // Set before the loop so that a merchant without users still gives an empty list instead of a
    // missing key.
    info["users"] = demobackend::Json::array();
    for (const auto& user : merchant.users)
        info["users"].push_back({{"type", user.type.toStdString()},
                                 {"username", user.username.toStdString()},
                                 {"password", user.password.toStdString()}});

    const QString infoPath = parser.value(infoOption);
    // Written after listening has succeeded, so the address in the file is one that already
    // accepts connections.
    if (!infoPath.isEmpty() &&
        !writeFile(infoPath, QByteArray::fromStdString(info.dump(2) + "\n"))) {
        std::fprintf(stderr, "mirtavo-demo-backend: could not write %s\n", qPrintable(infoPath));
        return 1;
    }

    QTextStream out(stdout);
    demobackend::writeSignInDetails(backend, out);
    out << "  CA certificate: " << caPath << "\n";
    if (!infoPath.isEmpty())
        out << "  (also written to " << QFileInfo(infoPath).absoluteFilePath() << ")\n";
    // exec() below blocks for the whole run, so without this flush the details could stay in the
    // buffer, unseen by a script reading the output through a pipe.
    out.flush();
    return app.exec();
}
