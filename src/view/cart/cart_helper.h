#pragma once

#include "model/pending_cart/cart_header_snapshot.h"
#include "model/table_details_model.h"
#include "view/cart/cart_deps.h"
#include "view/cart/confirm_dialog_frame.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace view {

// Opens the cart's dialogs. A fresh object is made for each use and keeps nothing after it:
// every dialog opens empty. Each dialog is closed through its own frame.
class CartHelper {
public:
    explicit CartHelper(CartDeps deps);

    static inline const QString kCannotProcessTitle = QStringLiteral("Cannot Process Order");
    static inline const QString kCannotProcessMessage =
        QStringLiteral("Online phone order cannot proceed in Offline mode.");
    static inline const QString kCannotResetTitle = QStringLiteral("Cannot Reset Order");
    static inline const QString kCannotResetMessage =
        QStringLiteral("Online phone order cannot be reset in Offline mode.");
    static inline const QString kResetQuestion =
        QStringLiteral("Are you sure you want to reset the cart? This will delete this order "
                       "and cannot be recovered.");
    static inline const QString kNoTableSelected = QStringLiteral("No table selected");

    // The widget that dialogs opening after their screen went should use: the navigator while it
    // is on screen, else the given context while it is, else none.
    static void setNavigatorWidget(QWidget* navigator);
    static QWidget* navigatorContext(QWidget* context);

    // The one-button message dialog; completes when it closes.
    QCoro::Task<void> customTextPopup(QWidget* context, QString message,
                                      bool isSuccessMessage = false);
    // A failed card payment: exactly one of the two actions runs, retry on "Retry Payment", dismiss
    // when the dialog closes any other way; none when there is no screen to show it on.
    void paymentErrorPopup(QWidget* context, std::function<void()> retry,
                           std::function<void()> dismiss, QString message);
    // The table chooser after a refused add; completes when it closes.
    QCoro::Task<void> selectTablePopup(QWidget* context);
    // Clear (or save with the chosen table); completes when it closes.
    QCoro::Task<void> clearCartConfirmationPopup(QWidget* context, QWidget* homeContext);
    // Reset, or the refusal for a server phone order without a connection.
    QCoro::Task<void> resetConfirmationPopup(QWidget* context);
    // "Clear table": the chosen table and the cart on screen go, once the sale allows it.
    static QCoro::Task<void> clearTable(CartDeps deps);
    // "Keep for later" over a card payment in doubt with no connection; true when kept.
    QCoro::Task<bool> keepForLaterQuestion(QWidget* context, QString text);
    QCoro::Task<void> onlinePhoneOrderOfflineErrorPopup(QWidget* context,
                                                        std::function<void()> onClose,
                                                        QString title = kCannotProcessTitle,
                                                        QString message = kCannotProcessMessage);
    // "Price Override" of one line; completes when it closes.
    QCoro::Task<void> createItemPriceUpdatePopup(QWidget* context, bool isVariable,
                                                 QString quantity, QString rowId,
                                                 double currentPrice);

    // ---- Split bills
    // Opens the split screen for the cart (phone-size form in a phone-size window) and completes
    // when it has closed, or at once when it does not open. One launch at a time in the whole
    // program: a tap while one runs or while the split screen is open is dropped.
    // fallbackTable: the table shown when the launch finds none.
    QCoro::Task<void> openSplitPaymentCheckout(QWidget* context, bool playSound = true,
                                               bool skipPreLaunchTotalCheck = false,
                                               QString fallbackTable = {});
    // "Continue" of an incomplete split on the offline orders page: its cart is loaded back,
    // then the split screen resumes it.
    QCoro::Task<void> continueSplitFromOfflineOrders(QWidget* context,
                                                     model::CartHeaderSnapshot header);
    // "Continue Split" of a table: its bill becomes the cart, the split resumes, and the main cart
    // is emptied of it afterwards.
    QCoro::Task<void> continueTableSplitFromActiveOrders(QWidget* context,
                                                         model::TableDetailsModel table);
    static bool isOpeningSplitCheckout();
    static inline const QString kNoServerCartForTable =
        QStringLiteral("No server cart found for this table. Please reload the table.");
    // The split screen opened last (tests and the demo walk read it).
    static SplitBillCheckoutBase* lastSplitScreen();

    // The dialog opened last by this object (tests and the demo walk read it).
    ConfirmDialogFrame* lastDialog() const { return m_last; }

private:
    ConfirmDialogFrame* newFrame(QWidget* context, ConfirmDialogFrame::Widths widths = {});
    // Clear and Reset over a held sale: a sale in doubt is taken off the screen, kept, once the
    // cashier agrees; one being paid or placed is refused with why. False when the sale is not
    // held and the usual question goes on.
    QCoro::Task<bool> askOverHeldSale(QWidget* context, bool reset);

    CartDeps m_deps;
    QPointer<ConfirmDialogFrame> m_last;
};

} // namespace view
