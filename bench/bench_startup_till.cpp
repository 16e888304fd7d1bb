// mirtavo-pos's own start-up trusting one more certificate authority (the demo back end's, made
// for the run), as mirtavo-pos-demo does: bench_startup_till <ca.pem> [mirtavo-pos arguments].
#include "app/app_main.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    app::StartupOptions options;
    // Read by start-up itself, as it waits for the credentials.
    if (argc > 1)
        options.extraCaFiles = {QString::fromLocal8Bit(argv[1])};
    options.unusableCaFile = [](const QString&) {
        std::fprintf(stderr, "bench_startup_till: give the back end's CA certificate file\n");
        return 2;
    };
    if (options.extraCaFiles.isEmpty())
        return options.unusableCaFile({});
    return app::runApplication(argc, argv, options);
}
