/*
 * Builds the cashier's cart panel in a window of its own and works it as a person would: it fills
 * fields, clicks buttons, waits for the order to change and saves pictures. One order provider
 * serves both window widths, so the second relies on the first having undone its voucher and
 * points. A check that fails only makes the result false, and the walk still goes on to its
 * cleanup. The entry point turns an exception into a failure and hands the outcome to the
 * callback.
 */
#include "demo_walk_vouchers.h"

#include "demo_vouchers.h"
#include "demo_walk_cart.h"
#include "demo_walk_common.h"

#include "app/cart_wiring.h"
#include "app/my_app.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "view/cart/cart.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace demobackend {

namespace {

// Matches the whole caption and passes over hidden buttons, so the result is one a person could
// click; null when there is none.
QPushButton* buttonNamed(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

// Waits, as a person watching the cart, until `done` holds (3 s at most) and the cart settled.
QCoro::Task<bool> waitUntil(QWidget* window, std::function<bool()> done) {
    co_await walkUntil(done, 3000);
    co_await walkSettled(window);
    // Asked again after settling, so the answer is the state now and not whether the wait once saw
    // it true.
    co_return done();
}

// One width: the voucher and the points typed into the panel and applied, pictured, undone.
QCoro::Task<bool> atWidth(app::MyApp* root, int width, QString suffix, QString folder) {
    OrderProvider& order = root->get<OrderProvider>();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Cart"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    walkAskSize(&window, QSize(width, 800));
    view::CartPanelBase* panel =
        width < 650 ? static_cast<view::CartPanelBase*>(new view::CartMobile(app::cartDeps(*root)))
                    : new view::Cart(app::cartDeps(*root), &window);
    // The phone panel was built without a parent; the layout gives it to the window, which then
    // deletes either panel whichever way the coroutine ends.
    layout->addWidget(panel);
    window.show();
    co_await walkSettled(&window, QSize(width, 800));
    bool ok = true;

    if (!panel->voucherInput()) {
        std::fprintf(stderr, "demo: the cart shows no voucher field\n");
        co_return false;
    }
    panel->voucherInput()->setText(QStringLiteral("SAVE10"));
    panel->voucherButton()->click();
    ok &= co_await waitUntil(&window, [&order] { return order.appliedVoucher().has_value(); });
    // Rebuilt so that the picture shows the order as it now stands. The fields are asked of the
    // panel again afterwards, not kept across a rebuild.
    panel->rebuild();
    const QString voucherPicture = QStringLiteral("voucher-applied-") + suffix;
    ok &= savePicture(&window, folder, voucherPicture);

    if (!panel->pointsInput()) {
        std::fprintf(stderr, "demo: the cart shows no points field\n");
        co_return false;
    }
    panel->pointsInput()->setText(QStringLiteral("100"));
    panel->redeemButton()->click();
    // The wait runs even when ok is already false, since &= does not short-circuit, so the points
    // still get their picture.
    ok &= co_await waitUntil(&window,
                             [&order] { return !order.onlineCartDetails().pointsApply.isEmpty(); });
    panel->rebuild();
    const QString pointsPicture = QStringLiteral("points-redeemed-") + suffix;
    ok &= savePicture(&window, folder, pointsPicture);

    const std::function<bool()> pointsUndone = [&order] {
        return order.onlineCartDetails().pointsApply.isEmpty();
    };
    const std::function<bool()> voucherUndone = [&order] { return !order.appliedVoucher(); };
    // Points go first, then the voucher, the reverse of how they were applied.
    const std::pair<QString, std::function<bool()>> undos[] = {
        {QStringLiteral("Remove points"), pointsUndone},
        {QStringLiteral("Remove Voucher"), voucherUndone}};
    for (const auto& entry : undos) {
        const QString undo = entry.first;
        const std::function<bool()> undone = entry.second;
        QPushButton* button = buttonNamed(&window, undo);
        if (!button) {
            std::fprintf(stderr, "demo: no \"%s\" on the cart\n", qPrintable(undo));
            co_return false;
        }
        button->click();
        // The result is not used here; the check after the loop covers both undos at once.
        co_await waitUntil(&window, undone);
        panel->rebuild();
    }
    ok &= !order.appliedVoucher() && order.onlineCartDetails().pointsApply.isEmpty();
    if (!ok)
        std::fprintf(stderr, "demo: the voucher or the points did not apply and undo\n");
    co_return ok;
}

QCoro::Task<bool> walkVouchers(app::MyApp* root, QString folder) {
    OrderProvider& order = root->get<OrderProvider>();
    CustomerInfoProvider& customers = root->get<CustomerInfoProvider>();
    order.clearCartLocally();
    root->get<TableProvider>().clearTableSelection();
    co_await fillCashierCart(order);
    // The customer picker arrives with the customers' screens; until then the walk chooses the
    // back end's loyal customer itself.
    model::CustomerDetailsModel ada;
    ada.clientId = DemoVouchers::kLoyalCustomerId;
    ada.firstName = QStringLiteral("Ada");
    ada.lastName = QStringLiteral("Lovelace");
    ada.availablePoints = DemoVouchers::kLoyalCustomerPoints;
    ada.availablePointsLabel = QStringLiteral("Ada has %1 points").arg(ada.availablePoints);
    customers.setSelectedCustomer(ada);

    bool ok = true;
    const QString desktop = QStringLiteral("desktop.png");
    const QString phone = QStringLiteral("phone.png");
    ok &= co_await atWidth(root, 1280, desktop, folder);
    ok &= co_await atWidth(root, 420, phone, folder);

    // A voucher the back end refuses leaves the cart as it was.
    order.setVoucherController(QStringLiteral("EXPIRED"));
    // Both figures are taken before the attempt; the total must be exactly the same afterwards,
    // with a missing one counted as 0.
    const double total = order.orderTotalModel().total.value_or(0);
    const double subtotal = order.orderTotalModel().subtotal.value_or(0);
    const std::optional<model::VoucherModel> expired =
        co_await order.applyVoucherOfflineCashierOnly(subtotal);
    ok &= !expired && order.orderTotalModel().total.value_or(0) == total;

    customers.clearSelectedCustomer();
    order.clearCartLocally();
    co_await walkPause(100);
    co_return ok;
}

} // namespace

// The lambda captures nothing, because it is gone when this function returns while its coroutine
// may still be suspended; root and folder travel as parameters, which the coroutine's frame keeps.
void runVoucherWalk(app::MyApp& root, const QString& outputFolder, std::function<void(bool)> done) {
    auto guarded = [](app::MyApp* root, QString folder) -> QCoro::Task<bool> {
        try {
            // Awaited inside the try, so that an exception from the walk arrives here; handing the
            // task on unawaited would let it pass by the catch.
            co_return co_await walkVouchers(root, folder);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo: the voucher walk failed: %s\n", error.what());
            co_return false;
        }
    };
    QCoro::connect(guarded(&root, outputFolder), &root,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
