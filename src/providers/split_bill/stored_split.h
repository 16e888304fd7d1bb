#pragma once

#include <QString>

#include <optional>

class OrderProvider;

// The record of a split kept on this device for the cart on screen, as every home and every
// deletion of it sees it.
namespace split {

inline const QString kSplitRecordTitle = QStringLiteral("Delete split payment?");
// Why the whole bill is not offered while shares of it are stored.
inline const QString kSplitInProgressNotice =
    QStringLiteral("Split payment in progress. Complete all remaining payments from the Split "
                   "Payment page.");

// What the shares stored on this device for the cart on screen (its own split session and its
// table's) have collected, as money text; none when no share is stored.
std::optional<QString> storedSplitCollected(const OrderProvider& order);
struct StoredCollected {
    qint64 cents = 0;
    QString sign;
};
std::optional<StoredCollected> storedSplitCollectedAmount(const OrderProvider& order);

// From the first stored share no home offers the whole bill: a split in progress on screen or
// in the stored record.
bool wholeBillRefused(const OrderProvider& order);

// The question every deletion of a split record that holds shares asks.
QString splitRecordQuestion(const QString& collected);

// Why the cart is not reset while shares of it are stored, and what finishes it.
QString resetRefusedOverShares(const QString& collected);

} // namespace split
