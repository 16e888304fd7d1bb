#pragma once

#include "model/pdf_models/printer_data_model.h"
#include "providers/kiosk/kiosk_idle_timer_controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class AppSettingsProvider;
class CatItemProvider;
class ConnectivityProvider;
class CustomerInfoProvider;
class KioskCredentialVerifier;
class OrderProvider;
class PrinterProvider;
class TableProvider;
class QWidget;

namespace feedback {
class UserFeedback;
}

namespace view {

// What the kiosk's screens need of the root.
struct KioskDeps {
    AppSettingsProvider* appSettings = nullptr; // the merchant key the staff gate sends
    KioskCredentialVerifier* verifier = nullptr;
    OrderProvider* order = nullptr;
    // The menu (the order-type switch reloads it), the order's table and whether the menu may
    // be fetched.
    CatItemProvider* catalogue = nullptr;
    TableProvider* tables = nullptr;
    ConnectivityProvider* connectivity = nullptr;
    // The merchant's name on the welcome screen.
    CustomerInfoProvider* customers = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    // The main window: the staff gate's dialog belongs to it.
    QWidget* window = nullptr;
    // The shells' idle timers (the event loop's when empty).
    KioskTimerFactory timers;
    // The main navigator: push a page, close the page on top, close every page above the first.
    std::function<void(QWidget*)> pushRootPage;
    std::function<void()> popRootPage;
    std::function<void()> popToFirstPage;
    // Has the entry gate on the first page drop its shell for a fresh one.
    std::function<void()> restartShell;
    // The signed-in POS user's saved printers (the local database's when unset).
    std::function<QList<model::PrinterDataModel>()> savedPrinters;
    // Prints each paid kiosk order on the kiosk's printers; none prints nothing.
    PrinterProvider* printer = nullptr;
    // The order-type switch's question before it clears the cart; true to go on (the feedback's
    // yes/no dialog when unset).
    std::function<QCoro::Task<bool>(QString title, QString text)> confirmTypeChange;
    // The pause before the switch fetches the shown category once more (a real sleep when unset).
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> switchDelay;
};

} // namespace view
