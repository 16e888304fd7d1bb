/*
 * In-memory doubles for a split's store, share dialog and order placement, plus builders for cart
 * lines and payment records. The doubles record calls in public members that a test reads
 * afterwards, and take their answers from flags or queues it fills beforehand. Queued answers are
 * used from the front, one per call, and an empty queue gives the succeeding default.
 */
#pragma once

#include "providers/split_bill/split_bill_engine.h"

#include <QCoroTask>

#include <deque>

namespace splittest {

using split::Cents;

// The back end's and the dialog's side of a split, scripted: the engine's own rules are what the
// tests look at.
struct MemoryStore : split::SplitSessionStore {
    QList<Share> shares;
    QList<model::Json> assignments;
    QList<int> counts;
    bool failShares = false;
    bool saveShare(const Share& share) override {
        // A refused share is not recorded, so shares holds only the successful saves.
        if (failShares)
            return false;
        shares.append(share);
        return true;
    }
    void saveItemAssignments(const QString&, const model::Json& a, const QString&) override {
        assignments.append(a);
    }
    void updatePeopleCount(const QString&, int count) override { counts.append(count); }
    QList<split::ShareAsk> pendingCards;
    QStringList pendingCleared;
    void savePendingCard(const split::ShareAsk& ask) override { pendingCards.append(ask); }
    // Notes the key without removing anything from pendingCards, so a test must read both lists to
    // tell what is still pending.
    void clearPendingCard(const QString& cartKey) override { pendingCleared.append(cartKey); }
};

struct ScriptedDialog : split::SplitShareDialog {
    // Each answer: handed amount (cents) and code; none when the dialog is closed unpaid. With no
    // script left, the due is paid in cash.
    std::deque<std::optional<Paid>> answers;
    QList<Cents> dues;
    QList<split::ShareAsk> asks;
    QCoro::Task<std::optional<Paid>> payShare(split::ShareAsk ask) override {
        const Cents due = ask.due;
        dues.append(due);
        asks.append(ask);
        if (answers.empty())
            co_return Paid{due, QStringLiteral("cash")};
        // Copied before the pop, which destroys the element that front() refers to.
        auto a = answers.front();
        answers.pop_front();
        // A negative amount is a marker: with a due of 1125, an answer of -1 becomes 1125. An
        // empty answer skips this and is returned as it is.
        if (a && a->amount < 0) // a card share: the due charged
            a->amount = due;
        co_return a;
    }
};

struct RecordingPlacement : split::SplitOrderPlacement {
    bool queued = false;
    bool tableCart = false;
    std::optional<double> freshTotal;
    bool refreshOk = true;
    std::deque<bool> placeAnswers; // true when empty
    QList<model::Json> placed;
    QList<QString> primaries;
    // Empty until setSplitInProgress is first called, so a test can tell "not called" from "set to
    // false".
    std::optional<bool> splitInProgress;
    bool isQueuedMode() const override { return queued; }
    bool isTableServerCart() const override { return tableCart; }
    QCoro::Task<Refreshed> refreshTableCart(QString, QString) override {
        co_return Refreshed{refreshOk, freshTotal};
    }
    QCoro::Task<bool> placeSplitOrder(QString, model::Json detail, QString primary,
                                      bool) override {
        // Recorded before the answer is chosen, so placed also holds orders that are then refused.
        placed.append(detail);
        primaries.append(primary);
        if (placeAnswers.empty())
            co_return true;
        const bool ok = placeAnswers.front();
        placeAnswers.pop_front();
        co_return ok;
    }
    void setSplitInProgress(bool value) override { splitInProgress = value; }
};

// Both prices get the same value, so the line carries no discount.
inline model::OnlineCartItem line(const QString& name, qint64 qty, double unitPrice,
                                  const QString& rowId = {}, const QString& itemId = {}) {
    model::OnlineCartItem l;
    l.itemName = name;
    l.qty = qty;
    l.discountedPrice = unitPrice;
    l.normalPrice = unitPrice;
    l.rowId = rowId;
    l.itemId = itemId;
    return l;
}

inline model::SplitPaymentRecord record(qint64 personId, double amount,
                                        const QString& code = QStringLiteral("cash")) {
    model::SplitPaymentRecord r;
    r.personId = personId;
    // Id 0 is named "Balance"; id 2, for example, gives "Person 2".
    r.personName = personId == 0 ? QStringLiteral("Balance")
                                 : QStringLiteral("Person ") + QString::number(personId);
    r.amount = amount;
    r.paymentType = code;
    r.paidAt = model::IsoDateTime::fromDateTime(QDateTime(QDate(2026, 12, 15), QTime(12, 0)));
    return r;
}

} // namespace splittest
