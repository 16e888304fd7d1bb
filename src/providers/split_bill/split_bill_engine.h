#pragma once

#include "model/load_cart_details_model.h"
#include "model/split_payment/split_payment_record.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace feedback {
class UserFeedback;
}

namespace split {

// Money on the split screens is held in whole cents: a share is what the till charged, and the
// shares of a bill add up to it exactly.
using Cents = qint64;

// Halves away from zero, as the tills round.
Cents roundedCents(double amount);
QString centsText(Cents cents); // "12.50"

inline const QString kModeEqual = QStringLiteral("equal");
inline const QString kModeItems = QStringLiteral("items");
inline const QString kModeAmount = QStringLiteral("amount");
inline const QString kCardCode = QStringLiteral("windcave");

// Person id -> (item number -> units).
using ItemAssignments = QMap<qint64, QMap<qint64, qint64>>;

// The stored assignments of a session payload: entries that are maps, keyed as stored; none when
// there is no such entry.
std::optional<model::Json> splitItemAssignmentsFromPayload(const model::Json& payload);
QString computeSplitCartItemFingerprint(const QList<model::OnlineCartItem>& lines);
QString resolveSplitPrimaryPaymentCode(const model::Json& paymentDetail);

struct SplitBillItem {
    qint64 itemNo = 0;
    QString name;
    double lineTotal = 0.0; // menu value of the whole line
    qint64 qty = 0;
    qint64 assignedQty = 0;
};

struct SplitBillPerson {
    qint64 id = 0;
    QString name;
    QMap<qint64, qint64> items;
    bool paid = false;
    Cents amount = 0; // typed (amount mode) or recorded
};

// One share about to be taken: its due, who pays it, and the session it belongs to.
struct ShareAsk {
    Cents due = 0;
    bool queued = false;
    QString cartKey;
    QString personName; // "Balance" for what is left once everybody paid
    QString currencySign;
    QString tableNumber;
    double billTotal = 0.0;
    qint64 personId = -1; // 0: the Balance
};

// Where a split session is kept. Each write answers whether something was stored.
class SplitSessionStore {
public:
    virtual ~SplitSessionStore() = default;
    struct Share {
        QString cartKey;
        model::Json record;
        QString currencySign;
        QString mode;
        int peopleCount = 0;
        QString tableNumber;
        double billTotal = 0.0;
    };
    virtual bool saveShare(const Share& share) = 0;
    virtual void saveItemAssignments(const QString& cartKey, const model::Json& assignments,
                                     const QString& fingerprint) = 0;
    virtual void updatePeopleCount(const QString& cartKey, int count) = 0;
    // A card charge for the share is about to start: noted before its window opens, so a till
    // that dies before the share is written still knows of it. The share's own write clears it.
    virtual void savePendingCard(const ShareAsk& ask) = 0;
    // The charge answered unpaid.
    virtual void clearPendingCard(const QString& cartKey) = 0;
    // The card page reached its paid address: the share is written at once, before anything
    // else can stop the till; the share's own write replaces it.
    virtual void recordCardPaidAtOnce(const ShareAsk& ask, const model::Json& share) {}
    // The cashier found that a charge whose result was unknown was not taken.
    virtual void dropCardNote(const QString& cartKey, const QString& personName) {}
};

// How a finished split becomes an order, and the cart's split flag.
class SplitOrderPlacement {
public:
    virtual ~SplitOrderPlacement() = default;
    virtual bool isQueuedMode() const = 0;
    // The bill is a table's order kept on the back end, whose total may have moved.
    virtual bool isTableServerCart() const = 0;
    struct Refreshed {
        bool mayPlace = false;
        std::optional<double> total; // the reloaded order's total, when it has one
        bool gone = false;           // the table holds no bill any more
    };
    virtual QCoro::Task<Refreshed> refreshTableCart(QString cartKey, QString tableNumber) = 0;
    // The table's bill read again before a share of it is charged, the session kept whatever the
    // answer: mayPlace when the back end answered with the bill, gone when it holds none.
    virtual QCoro::Task<Refreshed> readTableBill(QString cartKey, QString tableNumber);
    // True when the order was placed or recorded.
    virtual QCoro::Task<bool> placeSplitOrder(QString tableNumber, model::Json paymentDetail,
                                              QString primaryCode, bool queued) = 0;
    virtual void setSplitInProgress(bool value) = 0;
};

// The share payment dialog: what was paid for one due, by which method; none when nothing was.
class SplitShareDialog {
public:
    virtual ~SplitShareDialog() = default;
    struct Paid {
        Cents amount = 0; // a card share: the due charged; otherwise what was handed over
        QString code;
    };
    virtual QCoro::Task<std::optional<Paid>> payShare(ShareAsk ask) = 0;
};

// A card charge of an earlier run of the till whose result is unknown: that person's share is
// in doubt until the cashier settles it.
struct CardNote {
    QString personName;
    Cents due = 0;
};

struct SplitBillLaunch {
    QList<model::OnlineCartItem> items;
    double billTotal = 0.0;
    QString cartKey;
    QList<model::SplitPaymentRecord> splitPayments;
    QString currencySign = QStringLiteral("$");
    QString tableNumber;
    std::optional<int> initialPeopleCount;
    std::optional<QString> initialSplitMode;
    std::optional<model::Json> itemAssignments;
    std::optional<QString> infoText;
    std::optional<QString> warningText;
    // Set by the launch when the session holds a card payment that never got its answer.
    std::optional<QString> pendingCardText;
    QList<CardNote> cardNotes;
};

// The state and rules behind both split-bill screens; no widget in here.
class SplitBillCheckoutStateMixin : public QObject {
    Q_OBJECT

public:
    SplitBillCheckoutStateMixin(SplitBillLaunch launch, SplitSessionStore* store,
                                SplitOrderPlacement* placement, SplitShareDialog* dialog,
                                feedback::UserFeedback* feedback, QObject* parent = nullptr);

    void initSplitCheckout();
    void restoreItemAssignments(const std::optional<model::Json>& stored);

    // ---- state
    const QList<SplitBillItem>& splitItems() const { return m_splitItems; }
    const QList<SplitBillPerson>& splitPersons() const { return m_splitPersons; }
    const QList<model::SplitPaymentRecord>& splitPayments() const { return m_splitPayments; }
    const QString& splitMode() const { return m_splitMode; }
    int peopleCount() const { return m_peopleCount; }
    const std::optional<QString>& paymentError() const { return m_paymentError; }
    const std::optional<QString>& infoText() const { return m_infoText; }
    const std::optional<QString>& warningText() const { return m_warningText; }
    const std::optional<QString>& notSavedText() const { return m_notSavedText; }
    const std::optional<QString>& pendingCardText() const { return m_pendingCardText; }
    // The unknown card charges (split_card_note.cpp): the person's Pay, and the Balance, wait
    // until the cashier settles each one.
    const QList<CardNote>& cardNotes() const { return m_cardNotes; }
    const CardNote* cardNoteOf(const QString& personName) const;
    static QString cardNoteText(const CardNote& note, const QString& currencySign);
    static QString chargedText(const CardNote& note, const QString& currencySign);
    static inline const QString kNotCharged = QStringLiteral("Not charged: take it again");
    // "Charged": the share is recorded as paid by card; "Not charged": the note goes and the
    // person pays again.
    QCoro::Task<void> settleCardNote(QString personName, bool charged);
    bool isFinalizing() const { return m_isFinalizing; }
    bool isProcessingPayment() const { return m_isProcessingPayment; }
    const QString& currencySign() const { return m_launch.currencySign; }
    const QString& cartKey() const { return m_launch.cartKey; }
    const QString& tableNumber() const { return m_launch.tableNumber; }

    // ---- derived
    Cents billTotal() const { return m_billTotal; }
    double foodSubtotal() const;
    Cents totalPaid() const;
    Cents remaining() const;
    int unpaidCount() const;
    int paidCount() const;
    bool isLocked() const { return paidCount() > 0; }
    bool isFullyPaid() const { return remaining() <= 1; }
    bool allItemsFullyAssigned() const;
    Cents unpaidAssignedTotal() const;
    bool amountAssignmentMismatch() const;
    bool hasMenuToBillAdjustment() const;
    // Every person paid, yet something is left: only a "Balance" share can follow.
    bool hasBalanceDue() const;

    Cents getDueAmount(const SplitBillPerson& person) const;
    Cents getItemsModeDue(const SplitBillPerson& person) const;
    double getPersonTotal(const SplitBillPerson& person) const;
    Cents getPersonDisplayAmount(const SplitBillPerson& person) const { return getDueAmount(person); }
    Cents getItemBillShare(const SplitBillItem& line) const;
    Cents getAssignedItemBillShare(const SplitBillItem& line, qint64 units) const;
    const SplitBillPerson* person(qint64 id) const;

    // ---- what the screens may offer
    bool canPay(const SplitBillPerson& person) const;
    bool canDecreasePeople() const;
    bool canIncreasePeople() const;
    // Nothing of the split's shape changes while a share is being paid or the order placed: the
    // share is recorded for the person its dialog was opened for.
    bool canEditSplit() const { return !m_isProcessingPayment && !m_isFinalizing; }
    bool canChangeMode() const { return !isLocked() && canEditSplit(); }
    bool canReset() const { return !isLocked() && canEditSplit(); }
    bool canPayBalance() const;
    // Fully paid with nothing being placed: a resumed or refused split is placed by hand.
    bool canPlaceOrder() const { return isFullyPaid() && !m_isFinalizing && !m_splitPayments.isEmpty(); }
    bool canLeave() const { return !m_isFinalizing; }
    // The screen is held while a share is being paid, as a card terminal holds the sale: the
    // answer lands on the screen that asked for it, and no other split of the cart can start.
    static inline const QString kHeldWhilePaying =
        QStringLiteral("A payment is being taken. Wait for its result before leaving.");

    // ---- operations
    void setSplitMode(const QString& mode);
    void assignItem(qint64 itemNo, qint64 personId);
    void unassignItem(qint64 itemNo, qint64 personId);
    void onPersonAmountChanged(qint64 personId, Cents amount);
    void updatePeopleCount(int count);
    void resetSplit();
    QCoro::Task<void> payPerson(qint64 personId);
    QCoro::Task<void> recordSplitPayment(qint64 personId, QString code, Cents amount);
    QCoro::Task<void> collectRemainingBalance();
    QCoro::Task<void> finalizeOrder();
    // True when the screen should close; refused (with its reason) while a share is being paid.
    bool handleBack();
    void persistItemAssignments();
    // The screen went away: nothing more is shown or started from it.
    void setShown(bool shown) { m_shown = shown; }
    bool isShown() const { return m_shown; }

signals:
    void changed();
    // The finished split became an order; its screen closes.
    void orderPlaced();

private:
    SplitBillPerson* personRef(qint64 id);
    SplitBillItem* itemRef(qint64 itemNo);
    Cents equalDue(const SplitBillPerson& person) const;
    model::Json assignmentsJson() const;
    // Stores a share and applies it.
    void storeShare(const model::SplitPaymentRecord& record);
    Cents takeChange(Cents handed, const QString& code);
    ShareAsk askFor(Cents due, const QString& personName) const;
    enum class BillNow { Chargeable, Refused, Covered };
    // A table's bill as the back end holds it now, taken as the split's bill.
    QCoro::Task<BillNow> readBillBeforeShare();
    // The bill read again before a share: true when the share may be charged; a bill already
    // covered by what was taken is placed instead.
    QCoro::Task<bool> mayChargeShare();
    void takeBillTotal(Cents total);
    bool isTableBill() const;
    // The step that finishes the split as it stands.
    QString nextStepText() const;
    void setPaymentError(std::optional<QString> text);
    void endPayment();

    SplitBillLaunch m_launch;
    SplitSessionStore* m_store;
    SplitOrderPlacement* m_placement;
    SplitShareDialog* m_dialog;
    feedback::UserFeedback* m_feedback;

    Cents m_billTotal = 0;
    QList<SplitBillItem> m_splitItems;
    QList<SplitBillPerson> m_splitPersons;
    QList<model::SplitPaymentRecord> m_splitPayments;
    QString m_splitMode = kModeEqual;
    int m_peopleCount = 2;
    std::optional<QString> m_paymentError;
    std::optional<QString> m_infoText;
    std::optional<QString> m_warningText;
    std::optional<QString> m_notSavedText;
    std::optional<QString> m_pendingCardText;
    QList<CardNote> m_cardNotes;
    bool m_isFinalizing = false;
    bool m_isProcessingPayment = false;
    bool m_shown = true;
};

} // namespace split
