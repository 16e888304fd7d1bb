/*
 * Prints an order at the cashier's request. The settings are loaded first, because the user id in
 * them selects the saved printers; then the order is prepared and everything goes to
 * printOnRequest. A busy flag shared with the caller drops a second request while one is running.
 * noSavedPrinterPopup makes a notice that callers can pass in for the case without a printer.
 */
#include "view/drawer_pages/print_order_on_request.h"

#include "data/local_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/printer/printer_provider.h"
#include "utils/user_feedback.h"
#include "view/cart/cart_helper.h"
#include "view/dialogs/print_on_request.h"

#include <QLoggingCategory>
#include <QWidget>

namespace view {

namespace {

Q_LOGGING_CATEGORY(lcPrintOrder, "pos.print_order")

} // namespace

QCoro::Task<void> printOrderOnRequest(QPointer<QWidget> page, DrawerPagesDeps deps,
                                      std::shared_ptr<bool> busy,
                                      std::function<model::OrderDataModel()> prepare,
                                      NoPrinterNotice noPrinter) {
    // The flag must not be null. It is shared, so it outlives a caller that goes away during a
    // wait.
    if (*busy)
        co_return;
    *busy = true;
    // Declared after the early return, so a dropped second request does not clear the flag of the
    // first.
    struct Done {
        std::shared_ptr<bool> flag;
        ~Done() { *flag = false; }
    } done{busy};

    feedback::UserFeedback* feedback = deps.feedback;
    if (feedback)
        feedback->playSound(feedback::Sound::Button);
    QPointer<AppSettingsProvider> settings = deps.appSettings;
    if (settings && !settings->isLoaded()) {
        try {
            co_await settings->load();
        } catch (const std::exception& error) {
            // A failed load is only logged, and printing goes on with the user details at hand.
            qCWarning(lcPrintOrder) << "settings not loaded before printing:" << error.what();
        }
    }
    if (!page)
        co_return;
    const QString posUserId = settings ? settings->userDetails().posUserId : QString();
    model::OrderDataModel order;
    QList<model::PrinterDataModel> printers;
    try {
        // Preparing the order and reading the printers share one try: if either throws, nothing is
        // printed and the cashier is told.
        order = prepare();
        printers = deps.savedPrinters ? deps.savedPrinters(posUserId)
                                      : LocalDatabase::getPrintersListForASpecificUser(posUserId);
    } catch (const std::exception& error) {
        qCWarning(lcPrintOrder) << "the order was not prepared for printing:" << error.what();
        if (feedback) {
            feedback->playSound(feedback::Sound::Failure);
            feedback->showMsg(kPrintPrepareFailed);
        }
        co_return;
    }
    if (!feedback)
        co_return;
    QPointer<PrinterProvider> printer = deps.printer;
    co_await printOnRequest(
        page, *feedback, std::move(printers),
        printOrderAction(printer, std::move(order), QStringLiteral("printing the order failed: ")),
        std::move(noPrinter));
}

namespace {

QCoro::Task<void> showNoSavedPrinterPopup(feedback::UserFeedback* feedback, QWidget* context) {
    if (!feedback || !context)
        co_return;
    CartDeps deps;
    deps.feedback = feedback;
    // The temporary CartHelper lives until the awaited popup has finished, as it belongs to the
    // same full expression.
    co_await CartHelper(deps).customTextPopup(context, kNoSavedPrintersMessage);
}

} // namespace

NoPrinterNotice noSavedPrinterPopup(feedback::UserFeedback* feedback) {
    // The lambda calls a separate coroutine, whose parameters are copied into its frame; captures
    // of a coroutine lambda would die with the lambda. The feedback object must outlive the
    // notice.
    return [feedback](QWidget* context) { return showNoSavedPrinterPopup(feedback, context); };
}

} // namespace view
