#pragma once

#include "model/pdf_models/printer_data_model.h"
#include "providers/checkout/payment_rules.h"
#include "utils/user_feedback.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

class OrderProvider;
class PrinterProvider;

namespace checkout {

// Prints what the success dialog's "Print" prints: the customer receipt of the order just placed,
// or for a phone order saved before payment its docket, on the user's one saved printer or on
// those the user picks. One run at a time: a run asked for while one is going is dropped.
class ReceiptPrintJob {
public:
    static inline const QString kNoSavedPrinters =
        QStringLiteral("No saved printers found. Please add a printer.");

    using PrintOnPrinter = std::function<QCoro::Task<void>(model::PrinterDataModel printer)>;

    // Where the job reads and what it asks of the screens.
    struct Services {
        // The receipt settings must be loaded before the printers are read.
        std::function<bool()> settingsLoaded = [] { return true; };
        std::function<QCoro::Task<void>()> loadSettings{};
        std::function<QString()> posUserId{};
        // The user's saved printers; the local database's when unset.
        std::function<QList<model::PrinterDataModel>(const QString& posUserId)> savedPrinters{};
        // The docket of a phone order saved on this device; the local database's when unset.
        std::function<std::optional<DocketContent>(const QString& localCartId,
                                                   const QString& fallbackCurrency)>
            localPhoneDocket{};
        // Tells the cashier that there is no printer; not awaited.
        std::function<void(const QString& message)> showMessage{};
        // The printer chooser for two or more printers: completes when it closes. onClose runs
        // when its own "Close" is pressed.
        std::function<QCoro::Task<void>(PrintOnPrinter print, QList<model::PrinterDataModel>,
                                        std::function<void()> onClose)>
            choosePrinter{};
        // What the chooser's "Close" also closes: the success dialog behind it.
        std::function<void()> closeSuccessDialog{};
    };

    ReceiptPrintJob(feedback::UserFeedback& feedback, OrderProvider& order,
                    PrinterProvider& printer, Services services);

    bool isRunning() const { return m_running; }
    // False when a run was already going (nothing done).
    QCoro::Task<bool> run(bool isLocalOrder);

    // Whether the last order counts as a phone order.
    static bool isPhoneOrder(const OrderProvider& order);

private:
    QCoro::Task<void> printOn(model::PrinterDataModel printer, bool phoneDocket,
                              DocketContent docket);

    feedback::UserFeedback& m_feedback;
    QPointer<OrderProvider> m_order;
    QPointer<PrinterProvider> m_printer;
    Services m_services;
    bool m_running = false;
};

} // namespace checkout
