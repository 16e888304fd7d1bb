/*
 * Turns a cart header into the column values of a save, makes changed copies of it, and rebuilds a
 * cart's lines from their rows. Two small helpers decide for each optional field whether none
 * means NULL or "leave the column alone". A bundle joins one header with its lines, reading each
 * line from its payload first and from the row's columns when that fails.
 */
#include "model/pending_cart/cart_header_snapshot.h"

#include <QDebug>

namespace model {

namespace {

// The whole-header save owns these columns: empty means cleared.
ColumnWrite<QString> clearable(const std::optional<QString>& value) {
    // Unset and empty text both become NULL, so this save does not put an empty text in these
    // columns.
    if (!value || value->isEmpty())
        return ColumnWrite<QString>::null();
    return ColumnWrite<QString>::of(*value);
}

// Columns owned by other writers: unknown means "keep what is stored".
template <class T> ColumnWrite<T> keepWhenUnknown(const std::optional<T>& value) {
    // Only an unset value is left out. A set but empty lastError is still written, as an empty
    // text.
    return value ? ColumnWrite<T>::of(*value) : ColumnWrite<T>::absent();
}

} // namespace

CartHeaderWrite CartHeaderSnapshot::toHeaderWrite(const QDateTime& now) const {
    CartHeaderWrite w;
    w.localCartId = localCartId;
    w.status = status;
    w.queueReason = queueReason;
    w.orderType = orderType;
    w.orderCategory = orderCategory;
    w.isPhoneOrder = isPhoneOrder;
    w.tableNumber = clearable(tableNumber);
    w.customerName = clearable(customerName);
    w.customerPhone = clearable(customerPhone);
    w.customerEmail = clearable(customerEmail);
    w.customerAddress = clearable(customerAddress);
    w.notes = clearable(notes);
    w.currency = currency;
    w.itemCount = itemCount;
    w.itemSubtotal = itemSubtotal;
    w.discountTotal = discountTotal;
    w.taxTotal = taxTotal;
    w.feeTotal = feeTotal;
    w.grandTotal = grandTotal;
    w.adjustmentsJson = objectOrEmpty(adjustmentsJson);
    w.payloadJson = objectOrEmpty(payloadJson);
    w.hasQueuedOrder = hasQueuedOrder;
    w.synced = synced;
    w.linkedLocalOrderId = keepWhenUnknown(linkedLocalOrderId);
    w.lastError = keepWhenUnknown(lastError);
    w.syncAttemptedAt = keepWhenUnknown(syncAttemptedAt);
    w.syncedAt = keepWhenUnknown(syncedAt);
    w.createdAt = keepWhenUnknown(createdAt);
    // This column is written on every save. A stamp already in the snapshot wins over `now`, so a
    // changed header needs the fresh stamp that copyWith sets.
    w.updatedAt = updatedAt.value_or(now);
    return w;
}

CartHeaderSnapshot CartHeaderSnapshot::copyWith(Json newPayloadJson,
                                                std::optional<QString> newStatus,
                                                std::optional<double> newGrandTotal,
                                                const QDateTime& now) const {
    CartHeaderSnapshot copy = *this;
    // The payload is replaced whole, not merged, so the caller must pass every key it wants to
    // keep.
    copy.payloadJson = std::move(newPayloadJson);
    if (newStatus)
        copy.status = std::move(*newStatus);
    // Testing the optional and not the number lets a new total of 0.0 through.
    if (newGrandTotal)
        copy.grandTotal = *newGrandTotal;
    // Without a fresh stamp, a copy saved back would carry the time it was read with, and lists
    // ordered by their last change would show the session as untouched.
    copy.updatedAt = now;
    return copy;
}

CartSnapshotBundle CartSnapshotBundle::fromRows(CartHeaderSnapshot header,
                                                const QList<CartItemRowColumns>& rows) {
    CartSnapshotBundle bundle;
    bundle.header = std::move(header);
    bundle.items.reserve(rows.size());
    for (const CartItemRowColumns& row : rows) {
        // Declared outside the try so that both paths fill the same line and the ids below are set
        // on either one.
        CartItem line;
        try {
            // An exception here ends only this line's read. The handler assigns a whole new line,
            // so nothing half read is left over.
            line = CartItem::fromJson(row.payloadJson);
            // The row fills gaps and does not override: a payload name "Latte" stays even if the
            // row says "Coffee", while an empty one becomes "Coffee".
            if (line.itemName.isEmpty() && !row.itemName.isEmpty())
                line.itemName = row.itemName;
            if (line.photo.isEmpty() && row.itemImage && !row.itemImage->isEmpty())
                line.photo = *row.itemImage;
        } catch (const std::exception& error) {
            qWarning().noquote() << "CartSnapshotBundle: line" << row.localLineId << "of cart"
                                 << row.localCartId
                                 << "has an unreadable payload, rebuilt from its columns:"
                                 << error.what();
            line = CartItem::fromRowColumns(row);
        }
        // Set last, after both paths: a payload that names cart A in a row of cart B ends up with
        // B.
        line.localCartId = row.localCartId;
        line.localLineId = row.localLineId;
        bundle.items.append(std::move(line));
    }
    return bundle;
}

} // namespace model
