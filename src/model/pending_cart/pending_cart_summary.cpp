/*
 * Builds the list of saved carts from stored headers and formats their totals. Headers are
 * filtered first, then each remaining one is copied into a summary, and the summaries are sorted
 * by change time. A summary holds plain values, so its text and resume methods need nothing but
 * its own fields.
 */
#include "model/pending_cart/pending_cart_summary.h"

#include <algorithm>

namespace model {

namespace {
// The first text is a cart id and the second a status; they are compared with different fields and
// must not be swapped.
const QString kActiveCartId = QStringLiteral("active_cart");
const QString kActive = QStringLiteral("active");

QString twoDecimals(double amount) {
    // Fixed notation with a decimal point and no digit grouping, whatever the locale: 1234.5 gives
    // "1234.50".
    return QString::number(amount, 'f', 2);
}
} // namespace

QString PendingCartSummary::titleFor(const QString& localCartId) {
    if (localCartId == kActiveCartId)
        return QStringLiteral("Current cart");
    // An id shorter than eight characters is shown whole.
    return QStringLiteral("Cart ") + localCartId.left(8);
}

PendingCartSummary PendingCartSummary::fromHeader(const CartHeaderSnapshot& header,
                                                  const QDateTime& now) {
    PendingCartSummary summary;
    summary.localCartId = header.localCartId;
    summary.title = titleFor(header.localCartId);
    summary.itemCount = header.itemCount;
    summary.subtotal = header.itemSubtotal;
    summary.grandTotal = header.grandTotal;
    summary.updatedAt = header.updatedAt.value_or(now);
    summary.status = header.status;
    summary.orderType = header.orderType;
    summary.isPhoneOrder = header.isPhoneOrder;
    summary.hasQueuedOrder = header.hasQueuedOrder;
    // An empty reason stays unset, so having a value means there is a text to show.
    if (!header.queueReason.isEmpty())
        summary.queueReason = header.queueReason;
    summary.tableNumber = header.tableNumber.value_or(QString());
    summary.customerName = header.customerName.value_or(QString());
    summary.currency = header.currency;
    return summary;
}

QString PendingCartSummary::formattedSubtotal() const {
    return twoDecimals(subtotal);
}

QString PendingCartSummary::formattedGrandTotal() const {
    return twoDecimals(grandTotal);
}

QString PendingCartSummary::grandTotalWithCurrency() const {
    if (currency.isEmpty())
        return formattedGrandTotal();
    return currency + QLatin1Char(' ') + formattedGrandTotal();
}

bool PendingCartSummary::canResume() const {
    // Stricter than the list below, which does not look at hasQueuedOrder: an active cart with a
    // queued order can be listed and still not be resumable.
    return status == kActive && !hasQueuedOrder;
}

QList<PendingCartSummary> buildPendingCartSummaries(const QList<CartHeaderSnapshot>& headers,
                                                    const QDateTime& now) {
    QList<PendingCartSummary> summaries;
    for (const CartHeaderSnapshot& header : headers)
        if (header.status == kActive && header.itemCount > 0)
            summaries.append(PendingCartSummary::fromHeader(header, now));
    // Carts with equal times keep their input order, as do all headers without a time, since they
    // share the same `now`. The comparison must stay a strict ">", because the sort requires that
    // equal elements compare false.
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const PendingCartSummary& a, const PendingCartSummary& b) {
                         return a.updatedAt > b.updatedAt;
                     });
    return summaries;
}

} // namespace model
