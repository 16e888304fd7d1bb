#pragma once

#include "model/pdf_models/printer_data_model.h"

#include <QList>
#include <QString>

#include <functional>

class AppSettingsProvider;
class OfflineOrdersProvider;
class OfflineSyncProvider;
class OrderProvider;
class PendingCartsProvider;
class PrinterProvider;
class QWidget;

namespace feedback {
class UserFeedback;
}

namespace view {

// What the offline orders, order details and saved-carts pages read of the root.
struct DrawerPagesDeps {
    OfflineOrdersProvider* offlineOrders = nullptr;
    OfflineSyncProvider* offlineSync = nullptr;
    PendingCartsProvider* pendingCarts = nullptr;
    OrderProvider* order = nullptr;
    PrinterProvider* printer = nullptr;
    AppSettingsProvider* appSettings = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    // Opens a page above the current one; closes the page on top.
    std::function<void(QWidget*)> pushPage;
    std::function<void()> popPage;
    // The POS user's saved printers (the local database's when unset).
    std::function<QList<model::PrinterDataModel>(const QString& posUserId)> savedPrinters;
    // The connectivity pill of a page bar; unset: none.
    std::function<QWidget*()> makeStatusPill;
};

} // namespace view
