// A till that splits the stored cart between two people (the first pays by card, the second in
// cash) and can be stopped at a named point, so that the kill test can end it there with SIGKILL.
//
// split_child <base address> <CA certificate file> <cart id> <stop point or "none">
// HOME and the XDG folders come from the parent: the child opens the parent's database file.
#include "child_till.h"
#include "providers/split_bill/local_split_session_store.h"
#include "providers/split_bill/order_split_placement.h"

#include <QTimer>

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

// Person 1's card is charged (the charge is noted in the store before, as the share dialog
// does), then the answer comes back; everyone else pays cash.
struct ChildDialog : split::SplitShareDialog {
    Checkpoint checkpoint;
    split::SplitSessionStore* store = nullptr;
    int asked = 0;
    QCoro::Task<std::optional<Paid>> payShare(split::ShareAsk ask) override {
        if (++asked > 1)
            co_return Paid{ask.due, QStringLiteral("cash")};
        store->savePendingCard(ask);
        checkpoint("card paid");
        co_return Paid{ask.due, split::kCardCode};
    }
};

QCoro::Task<void> splitAndQuit(childtill::ChildTill* till, CheckpointStore* store,
                               ChildDialog* dialog) {
    OrderProvider* order = till->order.get();
    const auto ctx = co_await order->prepareSplitPaymentLaunch();
    if (!ctx) {
        till->finish(false);
        co_return;
    }
    split::SplitBillLaunch launch;
    launch.items = order->onlineCartItems();
    launch.billTotal = ctx->grandTotal;
    launch.cartKey = ctx->cartId;
    launch.splitPayments = ctx->splitPayments;
    launch.initialPeopleCount = 2;
    split::OrderSplitPlacement placement(*order);
    split::SplitBillCheckoutStateMixin s(launch, store, &placement, dialog, &till->feedback);
    s.initSplitCheckout();
    co_await s.payPerson(1);
    co_await s.payPerson(2);
    // Only a placed order leaves the engine finalizing.
    till->finish(s.isFinalizing());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    childtill::ChildTill till(app.arguments());
    if (till.exitCode != 0)
        return till.exitCode;
    till.exitCode = 1;
    CheckpointStore store;
    store.checkpoint = till.checkpoint;
    ChildDialog dialog;
    dialog.checkpoint = till.checkpoint;
    dialog.store = &store;
    QTimer::singleShot(0, [&] { splitAndQuit(&till, &store, &dialog); });
    app.exec();
    return till.exitCode;
}
