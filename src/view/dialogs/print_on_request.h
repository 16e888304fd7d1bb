#pragma once

#include "model/order_data_model.h"
#include "view/dialogs/send_to_printer_dialog.h"

#include <QPointer>

class PrinterProvider;

namespace view {

inline const QString kNoSavedPrintersMessage =
    QStringLiteral("No saved printers found. Please add a printer.");

// What a Print button shows instead of printing when the user has no saved printer; completes
// once the user has seen it.
using NoPrinterNotice = std::function<QCoro::Task<void>(QWidget* context)>;

// How every Print button reaches a printer: with no saved printer the user is told to add one
// (by `noPrinter` when given, else a message bar), with one it prints there at once, with several
// the user picks in the send-to-printer dialog (and this completes when the dialog is closed).
QCoro::Task<void> printOnRequest(QWidget* context, feedback::UserFeedback& feedback,
                                 QList<model::PrinterDataModel> savedPrinters, PrintAction print,
                                 NoPrinterNotice noPrinter = {});

// Prints one order on the printer the user picked (selected first, as a ticket's layout follows
// the selected printer). The order is a copy, so a later load in the provider changes nothing. A
// failure is logged with `failureLog` before it, as the printer provider has already told the user.
PrintAction printOrderAction(QPointer<PrinterProvider> printer, model::OrderDataModel order,
                             QString failureLog);

} // namespace view
