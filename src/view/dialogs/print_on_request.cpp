#include "view/dialogs/print_on_request.h"

namespace view {

QCoro::Task<void> printOnRequest(QWidget* context, feedback::UserFeedback& feedback,
                                 QList<model::PrinterDataModel> savedPrinters, PrintAction print) {
    if (savedPrinters.isEmpty()) {
        feedback.showMsg(kNoSavedPrintersMessage);
        co_return;
    }
    if (savedPrinters.size() == 1) {
        const model::PrinterDataModel only = savedPrinters.first();
        co_await print(only);
        co_return;
    }
    co_await SendToPrinterDialog::show(context, feedback, std::move(print),
                                       std::move(savedPrinters));
}

} // namespace view
