#pragma once

#include "model/order_data_model.h"
#include "view/dialogs/print_on_request.h"
#include "view/drawer_pages/drawer_pages_deps.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace view {

inline const QString kPrintPrepareFailed =
    QStringLiteral("Failed to prepare order for printing. Please try again.");

// What the "Print" of an order's details page does. While one run is on, `busy` is set and a
// second press is ignored. It plays the button sound, loads the application settings when they
// are not loaded yet, reads the signed-in user's saved printers and the order `prepare` gives
// (either failing: the failure sound and kPrintPrepareFailed, nothing printed), then lets
// printOnRequest reach a printer. Each job is handed its printer; a job that throws is logged,
// since printing reports its own errors. `prepare` is called only while the page is there.
// `noPrinter`: what the user is shown without a saved printer (a message bar when unset).
QCoro::Task<void> printOrderOnRequest(QPointer<QWidget> page, DrawerPagesDeps deps,
                                      std::shared_ptr<bool> busy,
                                      std::function<model::OrderDataModel()> prepare,
                                      NoPrinterNotice noPrinter = {});

// The message dialog with its "Close" button, telling the user to add a printer: a notice that
// stays until it is read, where a message bar would fade before the cashier looked up.
NoPrinterNotice noSavedPrinterPopup(feedback::UserFeedback* feedback);

} // namespace view
