#pragma once

#include "model/pdf_models/printer_data_model.h"
#include "model/pending_cart/cart_header_snapshot.h"

#include <QCoroTask>

#include <QList>
#include <QString>

#include <functional>

class AllOrdersProvider;
class AppSettingsProvider;
class AutoPrint;
class OfflineOrdersProvider;
class OfflineSyncProvider;
class OrderProvider;
class PendingCartsProvider;
class PrinterProvider;
class SettingProvider;
class QWidget;

namespace feedback {
class UserFeedback;
}

namespace view {

// What the drawer's pages (offline orders, saved carts, the day's orders and their details) read
// of the root.
struct DrawerPagesDeps {
    OfflineOrdersProvider* offlineOrders = nullptr;
    OfflineSyncProvider* offlineSync = nullptr;
    PendingCartsProvider* pendingCarts = nullptr;
    OrderProvider* order = nullptr;
    PrinterProvider* printer = nullptr;
    AppSettingsProvider* appSettings = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    // The day's orders and the status actions' option lists and print after acceptance.
    AllOrdersProvider* allOrders = nullptr;
    SettingProvider* settings = nullptr;
    AutoPrint* autoPrint = nullptr;
    // Opens a page above the current one; closes the page on top.
    std::function<void(QWidget*)> pushPage;
    std::function<void()> popPage;
    // The POS user's saved printers (the local database's when unset).
    std::function<QList<model::PrinterDataModel>(const QString& posUserId)> savedPrinters;
    // Resumes a split that was started and not completed on its split screen; completes once
    // that screen has closed. Unset: the tiles' "Continue" stays greyed.
    std::function<QCoro::Task<void>(QWidget* context, model::CartHeaderSnapshot header)>
        continueSplit;
    // The connectivity pill of a page bar; unset: none.
    std::function<QWidget*()> makeStatusPill;
};

// Whether bringing the stored cart `localCartId` onto the screen is refused: the sale there
// waits for its payment's answer, or the back end holds its order, and stays until that ends.
// The refusal says why.
bool refuseOverHeldSale(const DrawerPagesDeps& deps, const QString& localCartId);

} // namespace view
