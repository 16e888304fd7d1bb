#pragma once

#include "view/dialogs/send_to_printer_dialog.h"

namespace view {

inline const QString kNoSavedPrintersMessage =
    QStringLiteral("No saved printers found. Please add a printer.");

// How every Print button reaches a printer: with no saved printer the user is told to add one,
// with one it prints there at once, with several the user picks in the send-to-printer dialog
// (and this completes when the dialog is closed).
QCoro::Task<void> printOnRequest(QWidget* context, feedback::UserFeedback& feedback,
                                 QList<model::PrinterDataModel> savedPrinters, PrintAction print);

} // namespace view
