// mirtavo-pos's own start-up trusting one more certificate authority (the demo back end's, made
// for the run), as mirtavo-pos-demo does: bench_startup_till <ca.pem> [mirtavo-pos arguments].
#include "app/app_main.h"

#include <QApplication>
#include <QSslCertificate>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    app::StartupOptions options;
    if (argc > 1)
        options.extraCaCertificates = QSslCertificate::fromPath(QString::fromLocal8Bit(argv[1]));
    if (options.extraCaCertificates.isEmpty()) {
        std::fprintf(stderr, "bench_startup_till: give the back end's CA certificate file\n");
        return 2;
    }
    return app::runApplication(argc, argv, options);
}
