#include "providers/split_bill/local_split_session_store.h"

#include "data/local_database.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSplit)

namespace split {

bool LocalSplitSessionStore::saveShare(const Share& share) {
    return LocalDatabase::saveSplitPaymentToCart(share.cartKey, share.record, share.currencySign,
                                                 share.mode, share.peopleCount, share.tableNumber,
                                                 share.billTotal)
        .has_value();
}

// Assignments and counts are conveniences for a resumed split; a failed write loses no money,
// so it is logged and the screen goes on.
void LocalSplitSessionStore::saveItemAssignments(const QString& cartKey,
                                                 const model::Json& assignments,
                                                 const QString& fingerprint) {
    try {
        LocalDatabase::saveSplitItemAssignments(cartKey, assignments, fingerprint);
    } catch (const std::exception& e) {
        qCWarning(lcSplit).noquote() << "Split assignments not stored:" << e.what();
    }
}

void LocalSplitSessionStore::updatePeopleCount(const QString& cartKey, int count) {
    try {
        LocalDatabase::updateSplitPeopleCount(cartKey, count);
    } catch (const std::exception& e) {
        qCWarning(lcSplit).noquote() << "Split people count not stored:" << e.what();
    }
}

// A note that could not be written must not stop a charge the guest is waiting for; the share
// itself is still written when paid.
void LocalSplitSessionStore::savePendingCard(const ShareAsk& ask) {
    if (ask.cartKey.isEmpty())
        return;
    try {
        LocalDatabase::saveSplitPendingCard(ask.cartKey, ask.personName, double(ask.due) / 100.0,
                                            ask.currencySign, ask.tableNumber, ask.billTotal);
    } catch (const std::exception& e) {
        qCWarning(lcSplit).noquote() << "Split card charge not noted:" << e.what();
    }
}

void LocalSplitSessionStore::clearPendingCard(const QString& cartKey) {
    if (cartKey.isEmpty())
        return;
    try {
        LocalDatabase::clearSplitPendingCard(cartKey);
    } catch (const std::exception& e) {
        qCWarning(lcSplit).noquote() << "Split card note not cleared:" << e.what();
    }
}

// Written inside the card window's own callback: a failure is logged and the share is written
// again, in full, once the answer is handled.
void LocalSplitSessionStore::recordCardPaidAtOnce(const ShareAsk& ask, const model::Json& share) {
    if (ask.cartKey.isEmpty() || ask.personId < 0 || !share.is_object())
        return;
    try {
        model::Json marked = share;
        marked[LocalDatabase::kAtPaidAddress] = true;
        LocalDatabase::saveSplitPaymentToCart(ask.cartKey, marked, ask.currencySign, QString(), 0,
                                              ask.tableNumber, ask.billTotal);
    } catch (const std::exception& e) {
        qCWarning(lcSplit).noquote() << "Paid card share not written at once:" << e.what();
    }
}

// Throws when the note could not be dropped: the cashier's answer is then not taken.
void LocalSplitSessionStore::dropCardNote(const QString& cartKey, const QString& personName) {
    if (!cartKey.isEmpty())
        LocalDatabase::dropSplitCardNote(cartKey, personName);
}

} // namespace split
