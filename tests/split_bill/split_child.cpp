// A till that splits the stored cart between two people (the first pays by card, the second in
// cash) and can be stopped at a named point, so that the kill test can end it there with SIGKILL.
//
// split_child <base address> <CA certificate file> <cart id> <stop point or "none">
// HOME and the XDG folders come from the parent: the child opens the parent's database file.
#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "platform/credential_store.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/split_bill/local_split_session_store.h"
#include "providers/split_bill/order_split_placement.h"
#include "recording_feedback.h"
#include "tls_material.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <functional>

namespace {

using Checkpoint = std::function<void(const char*)>;

struct CheckpointStore : split::LocalSplitSessionStore {
    Checkpoint checkpoint;
    bool saveShare(const Share& share) override {
        const bool stored = LocalSplitSessionStore::saveShare(share);
        checkpoint("share written");
        return stored;
    }
};

// Person 1's card is charged (the charge is noted before, as the card page does), then the
// answer comes back; everyone else pays cash.
struct ChildDialog : split::SplitShareDialog {
    Checkpoint checkpoint;
    double billTotal = 0;
    int asked = 0;
    QCoro::Task<std::optional<Paid>> payShare(split::Cents due, bool, QString cartKey) override {
        if (++asked > 1)
            co_return Paid{due, QStringLiteral("cash")};
        LocalDatabase::saveSplitPendingCard(cartKey, QStringLiteral("Person 1"),
                                            double(due) / 100.0, QStringLiteral("$"), QString(),
                                            billTotal);
        checkpoint("card paid");
        co_return Paid{due, split::kCardCode};
    }
};

QCoro::Task<void> splitAndQuit(OrderProvider* order, CheckpointStore* store,
                               ChildDialog* dialog, feedback::UserFeedback* feedback, int* code) {
    const auto ctx = co_await order->prepareSplitPaymentLaunch();
    if (!ctx) {
        *code = 5;
        QCoreApplication::quit();
        co_return;
    }
    split::SplitBillLaunch launch;
    launch.items = order->onlineCartItems();
    launch.billTotal = ctx->grandTotal;
    launch.cartKey = ctx->cartId;
    launch.splitPayments = ctx->splitPayments;
    launch.initialPeopleCount = 2;
    dialog->billTotal = ctx->grandTotal;
    split::OrderSplitPlacement placement(*order);
    split::SplitBillCheckoutStateMixin s(launch, store, &placement, dialog, feedback);
    s.initSplitCheckout();
    co_await s.payPerson(1);
    co_await s.payPerson(2);
    // Only a placed order leaves the engine finalizing.
    const bool placed = s.isFinalizing();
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

    platform::CredentialStore credentials(QStringLiteral("Mirtavo POS split child ") +
                                          QUuid::createUuid().toString(QUuid::WithoutBraces));
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
    LocalDatabase::setCredentialStore(&credentials);
    testsupport::RecordingFeedback feedback;
    api::ApiClient api(demobackend::clientSslConfiguration(ca));
    api.setBaseAddress(args[1]);
    ConnectivityProvider connectivity(nullptr, true);
    CustomerInfoProvider customers;
    OrderProvider order(feedback, api, connectivity, [] { return false; });
    const Checkpoint checkpoint = [&stopAt](const char* point) {
        std::printf("%s\n", point);
        std::fflush(stdout);
        if (stopAt == QLatin1String(point)) {
            for (;;)
                QThread::sleep(1); // until the parent kills this process
        }
    };
    OrderProvider::PlacementHooks hooks;
    hooks.checkpoint = checkpoint;
    order.setPlacementHooks(hooks);
    if (!order.loadCartLocally(args[3]))
        return 4;
    model::PaymentOptionModel cash;
    cash.paymentCode = QStringLiteral("cash");
    order.selectPaymentOption(0, cash);
    CheckpointStore store;
    store.checkpoint = checkpoint;
    ChildDialog dialog;
    dialog.checkpoint = checkpoint;
    int code = 1;
    QTimer::singleShot(0, [&] { splitAndQuit(&order, &store, &dialog, &feedback, &code); });
    app.exec();
    LocalDatabase::setDatabase(nullptr);
    return code;
}
