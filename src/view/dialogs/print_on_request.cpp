/*
 * Chooses between a notice, a direct print and the picker dialog by the size of the saved printer
 * list, and makes the action that the printing paths can run. That action holds the order and a
 * guarded provider pointer, and logs standard exceptions instead of passing them on.
 */
#include "view/dialogs/print_on_request.h"

#include "providers/printer/printer_provider.h"

#include <QLoggingCategory>

#include <exception>

namespace view {

namespace {

Q_LOGGING_CATEGORY(lcPrintOnRequest, "pos.print_on_request")

QCoro::Task<void> printOrderOn(QPointer<PrinterProvider> printer, model::PrinterDataModel target,
                               model::OrderDataModel order, QString failureLog) {
    if (!printer)
        co_return;
    try {
        printer->setSelectedPrinter(target);
        co_await printer->printOrderDetails(std::move(order), target);
    } catch (const std::exception& error) {
        qCWarning(lcPrintOnRequest).noquote() << failureLog + QString::fromUtf8(error.what());
    }
}

} // namespace

PrintAction printOrderAction(QPointer<PrinterProvider> printer, model::OrderDataModel order,
                             QString failureLog) {
    // The order is copied into each call, not moved out, because the dialog can run the same
    // action again for another printer.
    return [printer, order = std::move(order),
            failureLog = std::move(failureLog)](model::PrinterDataModel target) {
        return printOrderOn(printer, std::move(target), order, failureLog);
    };
}

QCoro::Task<void> printOnRequest(QWidget* context, feedback::UserFeedback& feedback,
                                 QList<model::PrinterDataModel> savedPrinters, PrintAction print,
                                 NoPrinterNotice noPrinter) {
    if (savedPrinters.isEmpty()) {
        if (noPrinter)
            co_await noPrinter(context);
        else
            feedback.showMsg(kNoSavedPrintersMessage);
        co_return;
    }
    if (savedPrinters.size() == 1) {
        // No dialog stands in between here, so an exception that leaves the action reaches the
        // caller.
        const model::PrinterDataModel only = savedPrinters.first();
        co_await print(only);
        co_return;
    }
    co_await SendToPrinterDialog::show(context, feedback, std::move(print),
                                       std::move(savedPrinters));
}

} // namespace view
