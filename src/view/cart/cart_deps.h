#pragma once

#include "view/split_bill/split_bill_screen.h"

#include <QCoroTask>

#include <QString>

#include <functional>

class AppSettingsProvider;
class ConnectivityProvider;
class CustomerInfoProvider;
class OrderProvider;
class PriceOverrideProvider;
class PrinterProvider;
class QWidget;
class TableProvider;
namespace feedback {
class UserFeedback;
}

namespace view {

// The state objects and root actions that the cart panels, their lines and CartHelper's cart
// dialogs work with. The state objects are required; the actions may stay unset.
struct CartDeps {
    AppSettingsProvider* appSettings = nullptr;
    OrderProvider* order = nullptr;
    TableProvider* tables = nullptr;
    CustomerInfoProvider* customers = nullptr;
    ConnectivityProvider* connectivity = nullptr;
    PrinterProvider* printer = nullptr;
    PriceOverrideProvider* priceOverride = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    // Opens the payment dialog over `context` (its phone form when `mobile`); isOfflineMode
    // offers only the methods enabled offline. Unset shows nothing.
    std::function<void(QWidget* context, bool isOfflineMode, bool mobile)> openPaymentDialog;
    // The phone-order checkout step of the phone orders' state; unset does nothing.
    std::function<QCoro::Task<void>(QWidget* context, QWidget* homeContext)> phoneOrderHandler;
    // Unlocks a phone order held on the back end (not awaited); unset sends nothing.
    std::function<void(QString cartId)> unlockPhoneCart;
    // The voucher and points operations of the checkout (`local`: the cart lives on this device
    // and the checkout is online, so the offline-cashier forms apply). Unset do nothing.
    std::function<void(QWidget* context, bool local, QString voucher, double subtotal)>
        applyVoucher;
    std::function<void(QWidget* context)> removeVoucher;
    std::function<void(QWidget* context, bool local, QString points, double subtotal)> redeemPoints;
    std::function<void(QWidget* context)> removeRedeemPoints;
    // The customer picker above the lines (its desktop or phone form); unset shows none.
    std::function<QWidget*(QWidget* homeContext, bool mobile)> customerPicker;
    // Opens the split payment launch; unset does nothing.
    std::function<void(QWidget* context)> openSplitPaymentCheckout;
    // Pages on the one navigator (the split screens); unset opens none.
    std::function<void(QWidget* page)> pushPage;
    std::function<void(QWidget* page)> closePage;
    // What a split screen is made with: the session store, the placement and the share dialog.
    std::function<SplitScreenDeps()> splitScreenDeps;
};

} // namespace view
