// The split checkout's launch: one at a time, behind a loader, then the split screen until it
// closes.
#include "view/cart/cart_helper.h"

#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "ui/responsive.h"
#include "utils/user_feedback.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <QCoroSignal>

Q_LOGGING_CATEGORY(lcSplitLaunch, "pos.view.split_launch")

namespace view {

namespace {

// Shared by every CartHelper, as each use makes a new object. Only openSplitPaymentCheckout()
// raises it, and a scope guard lowers it; mayContinueSplit() just reads it.
bool s_isOpeningSplitCheckout = false;
// Becomes null by itself when the screen is deleted, so lastSplitScreen() gives null then rather
// than a dangling pointer.
QPointer<SplitBillCheckoutBase> s_lastSplitScreen;

// Copies the prepared launch into the screen's own values. The table number may come out empty
// here; openSplitPaymentCheckout() fills it from its fallback afterwards.
split::SplitBillLaunch launchFrom(const SplitPaymentLaunchContext& context,
                                  const QList<model::OnlineCartItem>& items) {
    split::SplitBillLaunch launch;
    launch.items = items;
    launch.billTotal = context.grandTotal;
    launch.cartKey = context.cartId;
    launch.splitPayments = context.splitPayments;
    launch.currencySign = context.currencySymbol;
    launch.tableNumber = context.tableNumber;
    launch.initialPeopleCount = context.splitPeopleCount;
    launch.initialSplitMode = context.splitMode;
    launch.itemAssignments = context.itemAssignments;
    launch.infoText = context.totalChangedNotice;
    launch.warningText = context.itemsChangedWarning;
    launch.pendingCardText = context.pendingCardNotice;
    for (const auto& note : context.cardNotes)
        launch.cardNotes.append({note.personName, split::roundedCents(note.amount)});
    return launch;
}

// Completes once the screen says it is done or is gone, on a later turn of the event loop.
QCoro::Task<void> untilClosed(QPointer<SplitBillCheckoutBase> screen) {
    // A screen that has already finished would not signal again, and the wait below would not end.
    if (!screen || screen->isFinished())
        co_return;
    // The zero-delay timer puts one event loop turn between finished() and the code after the
    // wait, so the page is not closed from inside the screen's own signal. As the connection's
    // receiver it also ends the connection when this coroutine goes.
    QTimer relay;
    relay.setSingleShot(true);
    QObject::connect(screen.data(), &SplitBillCheckoutBase::finished, &relay,
                     [&relay] { relay.start(0); });
    co_await qCoro(&relay, &QTimer::timeout);
}

// A continuation starts only from a screen still shown and while no launch runs; it sounds once.
bool mayContinueSplit(const CartDeps& deps, QWidget* context) {
    // The flag is tested before the sound, so a dropped tap stays silent. It is not raised here:
    // openSplitPaymentCheckout() tests it again and raises it.
    if (!context || !deps.order || s_isOpeningSplitCheckout)
        return false;
    if (deps.feedback)
        deps.feedback->playSound(feedback::Sound::Button);
    return true;
}

} // namespace

bool CartHelper::isOpeningSplitCheckout() {
    return s_isOpeningSplitCheckout;
}

SplitBillCheckoutBase* CartHelper::lastSplitScreen() {
    return s_lastSplitScreen.data();
}

QCoro::Task<void> CartHelper::openSplitPaymentCheckout(QWidget* context, bool playSound,
                                                       bool skipPreLaunchTotalCheck,
                                                       QString fallbackTable) {
    // The flag is tested and raised before the first wait.
    if (s_isOpeningSplitCheckout)
        co_return;
    // This object is made for one use and may go before the launch ends: what the launch needs is
    // kept here.
    const CartDeps deps = m_deps;
    // The widget and the provider can be deleted during any wait below, so both are held weakly
    // and tested again after it.
    QPointer<QWidget> shown(context);
    QPointer<OrderProvider> order(deps.order);
    if (!order)
        co_return;
    if (playSound && deps.feedback)
        deps.feedback->playSound(feedback::Sound::Button);
    // A missing total counts as 0.0 and gets the message too. Continuations pass true for the skip
    // and do not come through here.
    if (!skipPreLaunchTotalCheck && order->orderTotalModel().total.value_or(0.0) <= 0.0) {
        // Raised while the message is open, so a second tap cannot stack another one on top.
        s_isOpeningSplitCheckout = true;
        auto lower = qScopeGuard([] { s_isOpeningSplitCheckout = false; });
        // Lives in this coroutine's frame, so it outlasts the wait even if the calling object is
        // gone.
        CartHelper helper(deps);
        co_await helper.customTextPopup(shown.data(), OrderProvider::kSplitZeroTotal);
        co_return;
    }
    if (!shown)
        co_return;
    s_isOpeningSplitCheckout = true;
    // The loader goes by its own handle and the flag comes down on every way out, a failure too.
    std::optional<feedback::PopupHandle> loader;
    if (deps.feedback && navigatorContext(shown.data()))
        loader = deps.feedback->showLoadingPopup();
    // Captures the loader by reference, so it sees the reset made after the normal close and does
    // not close the same popup twice.
    auto settle = qScopeGuard([&loader, feedback = deps.feedback] {
        if (loader && feedback)
            feedback->closeLoadingPopup(*loader);
        loader.reset();
        s_isOpeningSplitCheckout = false;
    });
    const std::optional<SplitPaymentLaunchContext> launch =
        co_await order->prepareSplitPaymentLaunch();
    // The loader goes before the split screen is pushed, not when this coroutine ends, which is
    // only after that screen has closed.
    if (loader && deps.feedback)
        deps.feedback->closeLoadingPopup(*loader);
    loader.reset();
    // Any of these may be lacking after the wait. Leaving here opens nothing, and the guard lowers
    // the flag.
    if (!launch || !shown || !order || !deps.pushPage || !deps.splitScreenDeps)
        co_return;
    split::SplitBillLaunch values = launchFrom(*launch, order->onlineCartItems());
    // The launch's own table wins: with "5" in the launch and "12" as fallback the screen shows
    // "5", and "12" only when the launch has none.
    if (values.tableNumber.isEmpty())
        values.tableNumber = fallbackTable;
    SplitScreenDeps screenDeps = deps.splitScreenDeps();
    SplitBillCheckoutBase* screen = nullptr;
    if (ui::Responsive::isMobile(shown.data()))
        screen = new SplitBillCheckoutScreenMobile(std::move(values), std::move(screenDeps));
    else
        screen = new SplitBillCheckoutScreen(std::move(values), std::move(screenDeps));
    QPointer<SplitBillCheckoutBase> page(screen);
    s_lastSplitScreen = screen;
    deps.pushPage(screen);
    qCInfo(lcSplitLaunch) << "split screen opened";
    // The guard above is still alive during this wait, so the flag stays up and taps are dropped
    // for as long as the split screen is open.
    co_await untilClosed(page);
    // The page may have been deleted while it was waited for; only one that still exists is handed
    // to closePage.
    if (page && deps.closePage)
        deps.closePage(page.data());
    qCInfo(lcSplitLaunch) << "split screen closed";
}

QCoro::Task<void> CartHelper::continueTableSplitFromActiveOrders(QWidget* context,
                                                                 model::TableDetailsModel table) {
    const CartDeps deps = m_deps;
    QPointer<QWidget> shown(context);
    QPointer<OrderProvider> order(deps.order);
    if (!mayContinueSplit(deps, context))
        co_return;
    // The table's bill takes the screen: the sale on it goes only as its payment state allows.
    if (!co_await order->letSaleLeave(cart::SaleIdentity::Leave::Replaced) || !order || !shown)
        co_return;
    if (deps.tables)
        deps.tables->prepareActiveTableForSplitCheckout(table);
    // Read after the table was prepared, since that step is to make its bill the cart. A missing
    // id and one of blanks alike count as no cart.
    if (order->currentCartId().value_or(QString()).trimmed().isEmpty()) {
        if (deps.feedback)
            deps.feedback->showMsg(kNoServerCartForTable);
        co_return;
    }
    CartHelper helper(deps);
    // No second sound, as mayContinueSplit() has played it, and no check of the total before the
    // launch.
    co_await helper.openSplitPaymentCheckout(shown.data(), false, true);
    // Reached once the split screen has closed, and also when it did not open, so the table's bill
    // leaves the main cart either way.
    if (shown && order)
        order->releaseTableCartFromMainUi();
}

QCoro::Task<void> CartHelper::continueSplitFromOfflineOrders(QWidget* context,
                                                             model::CartHeaderSnapshot header) {
    const CartDeps deps = m_deps;
    QPointer<QWidget> shown(context);
    QPointer<OrderProvider> order(deps.order);
    if (!mayContinueSplit(deps, context))
        co_return;
    // When the wanted cart is already the one on screen nothing is replaced, so the sale is not
    // asked to leave. Otherwise a refusal stops here, before anything is loaded.
    if (order->currentLocalCartId() != header.localCartId &&
        (!co_await order->letSaleLeave(cart::SaleIdentity::Leave::Replaced) || !order || !shown))
        co_return;
    const bool loaded = co_await order->loadCartForSplitContinuation(header.localCartId);
    if (!loaded || !shown || !order)
        co_return;
    QString table;
    // The payload may hold the table as text or as a number: "12" and 12 both give 12. Any other
    // type is passed over, and the header's own table number is used below.
    if (header.payloadJson.is_object()) {
        const auto it = header.payloadJson.find("table_number");
        if (it != header.payloadJson.end() && it->is_string())
            table = QString::fromStdString(it->get<std::string>());
        else if (it != header.payloadJson.end() && it->is_number())
            table = QString::fromStdString(it->dump());
    }
    if (table.isEmpty())
        table = header.tableNumber.value_or(QString());
    CartHelper helper(deps);
    co_await helper.openSplitPaymentCheckout(shown.data(), false, true, table);
}

} // namespace view
