#pragma once

#include "model/order_data_model.h"
#include "model/pdf_models/printer_data_model.h"
#include "model/user_details_model.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class PrinterProvider;

// Where the kiosk's automatic print reads its printers; each reader left empty takes the stored
// value (the kiosk's chosen printer names, the signed-in user, that user's saved printers).
struct KioskAutoPrintSources {
    std::function<QStringList()> selectedPrinters;
    std::function<QCoro::Task<model::UserDetailsModel>()> userDetails;
    std::function<QList<model::PrinterDataModel>(const QString& posUserId)> savedPrinters;
};

// Prints each paid kiosk order once on the printers chosen in the kiosk setup, one after
// another in the saved printers' order. An order id prints at most once for the life of the
// process, whatever the outcome, so a screen rebuilt by every announcement cannot print twice.
class KioskAutoPrinter {
public:
    explicit KioskAutoPrinter(PrinterProvider& printer, KioskAutoPrintSources sources = {});

    // `context` is the screen that asks; once it is gone nothing more is printed. Callers do not
    // wait for it.
    QCoro::Task<void> autoPrintKioskOrder(QPointer<QObject> context, model::OrderDataModel order);

private:
    PrinterProvider& m_printer;
    KioskAutoPrintSources m_sources;
};
