#pragma once

#include "model/load_cart_details_model.h"
#include "model/pdf_models/printer_data_model.h"
#include "model/user_details_model.h"
#include "utils/user_feedback.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

class ConnectivityProvider;
class CustomerInfoProvider;
class OrderProvider;
class PrinterProvider;
class TableProvider;

namespace cartpanel {

inline const QString kResetFailed =
    QStringLiteral("Something went wrong while clearing the cart. Please check internet "
                   "connectivity & try again.");

// What the cart's clear, save and reset confirmations do once answered, without their dialogs.
// Each "Yes" runs once: a second tap while the first one's work goes on is dropped.
class CartActions : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The stored user (LocalDatabase::getUserDetails when unset).
        std::function<QCoro::Task<model::UserDetailsModel>()> readUser;
        // Unlocks a phone order held on the back end; started, not awaited.
        std::function<void(QString cartId)> unlockPhoneCart;
        // Whether the screen that asked is still shown; the table order prints only then.
        std::function<bool()> screenShown;
        // The connection alone (not the offline-mode switch); unset counts as connected.
        std::function<bool()> isConnected;
    };

    CartActions(OrderProvider& order, TableProvider* tables, CustomerInfoProvider* customers,
                PrinterProvider* printer, feedback::UserFeedback& feedback, Services services,
                QObject* parent = nullptr);

    // A phone order whose cart lives on the back end (not this device's saved cart).
    static bool isServerPhoneOrderCart(const OrderProvider& order);
    // The clear confirmation asks to save the order with a table while one is chosen.
    static QString clearQuestion(const QString& tableName);

    // "Yes" of the clear (tableChosen false) or save (true) confirmation: empties the cart on
    // screen; a saved table order prints on the printers set for it. Completes once the cart is
    // empty; the unlock, the prints and the table reload go on by themselves.
    QCoro::Task<void> confirmClear(bool tableChosen);
    // Before the reset dialog opens: a server phone order cannot be reset without a connection.
    bool resetRefusedOffline() const;
    // What the refusal's "CLOSE" does: the cart goes from the screen only.
    void emptyCartOnScreen();
    // "Yes" of the reset: deletes the cart everywhere behind a loading dialog. True when its
    // dialog should close; false when the reset threw (the message is shown, the dialog stays).
    QCoro::Task<bool> confirmReset();

    // Prints a saved table order on each printer of the user set to print table orders after
    // saving, one after another. Never fails to its caller; printing reports its own errors.
    // It lives on its own, so it finishes after the dialog and this object are gone.
    static QCoro::Task<void>
    autoPrintTableOrderOnSave(QPointer<PrinterProvider> printer, QString posUserId,
                              std::function<bool()> screenShown, model::OnlineCartDetails details,
                              model::OnlineCartTotal totals, QString currency,
                              QList<model::OnlineCartItem> lines);

    bool isBusy() const { return m_busy; }

private:
    QCoro::Task<model::UserDetailsModel> readUser();

    OrderProvider& m_order;
    TableProvider* m_tables;
    CustomerInfoProvider* m_customers;
    PrinterProvider* m_printer;
    feedback::UserFeedback& m_feedback;
    Services m_services;
    bool m_busy = false;
};

} // namespace cartpanel
