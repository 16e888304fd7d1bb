// A till that places the stored cart and can be stopped at a named point of the placement, so
// that the kill test can end it there with SIGKILL.
//
// placement_child <base address> <CA certificate file> <cart id> <stop point or "none">
// HOME and the XDG folders come from the parent: the child opens the parent's database file.
#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "platform/credential_store.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "recording_feedback.h"
#include "tls_material.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <cstdio>

namespace {

// Places the cart, prints how it ended and ends the event loop.
QCoro::Task<void> placeAndQuit(OrderProvider* order, int* code) {
    const bool placed = co_await order->placeOrderOfflineCashierOnly({});
    std::printf("done %d\n", placed ? 1 : 0);
    std::fflush(stdout);
    *code = placed ? 0 : 1;
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    const QString stopAt = args[4];
    QFile caFile(args[2]);
    if (!caFile.open(QIODevice::ReadOnly))
        return 3;
    const QSslCertificate ca(caFile.readAll());

    platform::CredentialStore store(QStringLiteral("Mirtavo POS placement child ") +
                                    QUuid::createUuid().toString(QUuid::WithoutBraces));
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
    LocalDatabase::setCredentialStore(&store);
    testsupport::RecordingFeedback feedback;
    api::ApiClient api(demobackend::clientSslConfiguration(ca));
    api.setBaseAddress(args[1]);
    ConnectivityProvider connectivity(nullptr, true);
    CustomerInfoProvider customers;
    OrderProvider order(feedback, api, connectivity, [] { return false; });
    OrderProvider::PlacementHooks hooks;
    hooks.checkpoint = [&stopAt](const char* point) {
        std::printf("%s\n", point);
        std::fflush(stdout);
        if (stopAt == QLatin1String(point)) {
            for (;;)
                QThread::sleep(1); // until the parent kills this process
        }
    };
    order.setPlacementHooks(hooks);
    if (!order.loadCartLocally(args[3]))
        return 4;
    model::PaymentOptionModel cash;
    cash.paymentCode = QStringLiteral("cash");
    order.selectPaymentOption(0, cash);
    int code = 1;
    QTimer::singleShot(0, [&] { placeAndQuit(&order, &code); });
    app.exec();
    LocalDatabase::setDatabase(nullptr);
    return code;
}
