#pragma once

#include "model/pdf_models/printer_data_model.h"
#include "model/user_details_model.h"
#include "utils/user_feedback.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class CustomerInfoProvider;
class OrderProvider;
class PrinterProvider;

namespace cartpanel {

// Where one tap on "Pay Now" / "Proceed" goes.
enum class PayNowRoute {
    EmptyCart,
    Waiter,
    NonPositiveTotal,
    PhoneOrder,
    PaymentQueued,
    PaymentOnline
};

struct PayNowSituation {
    bool hasLines = false;
    bool storedUserIsCashier = false;
    std::optional<double> total;
    bool isPhoneOrder = false;
    bool cartIsLocal = false; // OrderProvider::shouldHandleCartLocally for the stored user
    bool queued = false;      // offline mode on or no connection, whoever the user is
};
PayNowRoute payNowRoute(const PayNowSituation& situation);

inline const QString kAddSomeItems = QStringLiteral("Please add some items to cart.");
inline const QString kTotalNegative = QStringLiteral(
    "Your total is negative. Please either buy something more or remove the voucher.");
inline const QString kOrderSubmitted = QStringLiteral("Order submitted for processing");
inline const QString kNoSavedPrinters =
    QStringLiteral("No saved printers found. Please add a printer.");

// What the flow asks of the screens and of the state objects it is not given. Every member may be
// left unset: an unset read answers the stored value, an unset action does nothing.
struct PayNowServices {
    // The stored user, read at the tap (LocalDatabase::getUserDetails when unset).
    std::function<QCoro::Task<model::UserDetailsModel>()> readUser;
    // Opens the payment dialog in its desktop or phone form. isOfflineMode is true only for a
    // locally kept cart in queued mode; the dialog then offers the methods enabled offline.
    std::function<void(bool isOfflineMode)> openPaymentDialog;
    // The phone-order handler of the phone orders' state (the dialog, the form or the save).
    std::function<QCoro::Task<void>()> handlePhoneOrder;
    // The one-button message dialog; completes when it closes.
    std::function<QCoro::Task<void>(QString message)> messageDialog;
    // The waiter's missing-printer notice: a red bar on desktop, the message dialog on a phone.
    std::function<QCoro::Task<void>(QString message)> noPrinterNotice;
    // The printer chooser for several printers; completes when it has closed.
    using PrintOne = std::function<QCoro::Task<void>(model::PrinterDataModel printer)>;
    std::function<QCoro::Task<void>(QList<model::PrinterDataModel> printers, PrintOne print)>
        choosePrinter;
    // The table lists' reload after a waiter's submission (isPrinting true).
    std::function<QCoro::Task<void>()> refreshTables;
    // Started, not awaited, when the stored merchant information has no name.
    std::function<void()> fetchMerchantInfo;
};

// "Pay Now" and "Proceed" of the cart panels. One run at a time: a tap while a run goes on (the
// user read, the waiter's prints, the table reload) is dropped, so a double tap opens one payment
// dialog and prints one ticket.
class PayNowFlow : public QObject {
    Q_OBJECT
public:
    PayNowFlow(OrderProvider& order, PrinterProvider* printer, CustomerInfoProvider* customers,
               feedback::UserFeedback& feedback, PayNowServices services,
               QObject* parent = nullptr);

    QCoro::Task<void> run();
    bool isRunning() const { return m_running; }

    // The waiter's ticket on one printer: selects it and prints the kept copies of the cart.
    QCoro::Task<void> printToPrinter(model::PrinterDataModel printer);

private:
    QCoro::Task<void> submitForWaiter(model::UserDetailsModel user);
    // The printer chooser may call back after the flow is gone.
    static QCoro::Task<void> printIfAlive(QPointer<PayNowFlow> self,
                                          model::PrinterDataModel printer);

    OrderProvider& m_order;
    PrinterProvider* m_printer;
    CustomerInfoProvider* m_customers;
    feedback::UserFeedback& m_feedback;
    PayNowServices m_services;
    bool m_running = false;
};

} // namespace cartpanel
