#pragma once

#include "model/order_data_model.h"
#include "model/pdf_models/printer_data_model.h"
#include "model/pdf_models/printer_soft_settings.h"
#include "model/user_details_model.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class PrinterProvider;

// Loads one order for an automatic print, leaving it unviewed and showing no loading dialog (the
// order-details fetch with "mark_viewed" "0"). It hands back its own copy of the order, or none
// when it could not load it (it has then told the user); an error it throws ends the run.
using AutoPrintOrderLoader =
    std::function<QCoro::Task<std::optional<model::OrderDataModel>>(QString orderId)>;

// Where the automatic prints read the user's printers; each reader left empty takes the stored
// value.
struct AutoPrintSources {
    std::function<QCoro::Task<model::UserDetailsModel>()> userDetails;
    std::function<QList<model::PrinterDataModel>(const QString& posUserId)> savedPrinters;
    std::function<model::PrinterSoftSettings(const QString& posUserId, const QString& deviceName)>
        softSettings;
};

// Prints online orders without anyone pressing Print: once when an order is first announced as
// new, on the printers set to print new orders, and once when it is accepted, on the printers set
// to print accepted orders. Each order id prints at most once for each of the two occasions for
// the life of the process, whatever the outcome.
class AutoPrint : public QObject {
    Q_OBJECT
public:
    AutoPrint(PrinterProvider& printer, AutoPrintOrderLoader loader, AutoPrintSources sources = {},
              QObject* parent = nullptr);

    // `context` is the screen the order was announced on; a run stops quietly once it is gone.
    QCoro::Task<void> autoPrintNewOrder(QPointer<QObject> context, QString orderId);
    QCoro::Task<void> autoPrintAfterAccepted(QPointer<QObject> context, QString orderId);

private:
    using SettingsTest = bool (*)(const model::PrinterSoftSettings&);
    QCoro::Task<void> autoPrintOnce(QPointer<QObject> context, QString orderId, bool accepted);
    QCoro::Task<void> autoPrintToMatchingPrinters(QPointer<QObject> context, QString orderId,
                                                  SettingsTest test, QString tag);

    PrinterProvider& m_printer;
    AutoPrintOrderLoader m_loader;
    AutoPrintSources m_sources;
};
