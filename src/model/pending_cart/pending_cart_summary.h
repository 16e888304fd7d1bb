#pragma once

#include "model/pending_cart/cart_header_snapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace model {

// What the saved-carts page shows of one stored cart header.
struct PendingCartSummary {
    QString localCartId;
    QString title;
    qint64 itemCount = 0;
    double subtotal = 0.0;
    double grandTotal = 0.0;
    QDateTime updatedAt;
    QString status;
    QString orderType;
    bool isPhoneOrder = false;
    bool hasQueuedOrder = false;
    std::optional<QString> queueReason;
    QString tableNumber;
    QString customerName;
    QString currency;

    // now: the change time of a header that has none.
    static PendingCartSummary fromHeader(const CartHeaderSnapshot& header, const QDateTime& now);
    // "Current cart" for the working cart's fixed id, else "Cart " and the first eight characters.
    static QString titleFor(const QString& localCartId);

    // The amounts with two decimals and no currency sign.
    QString formattedSubtotal() const;
    QString formattedGrandTotal() const;
    // The currency sign, a blank and the grand total; the bare amount without a sign.
    QString grandTotalWithCurrency() const;
    // Only an active cart that nothing queued yet can go back into the checkout.
    bool canResume() const;

    friend bool operator==(const PendingCartSummary&, const PendingCartSummary&) = default;
};

// The carts worth listing: active ones with at least one item, newest change first (a header
// without a change time counts as changed now).
QList<PendingCartSummary> buildPendingCartSummaries(const QList<CartHeaderSnapshot>& headers,
                                                    const QDateTime& now);

} // namespace model
