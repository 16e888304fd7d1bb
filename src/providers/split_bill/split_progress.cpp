/*
 * Turns the JSON payload of a stored cart into the text that lists it: a tile for an unfinished
 * split, and one row per payment of an order. Every payload lookup goes through the small readers
 * below, which answer none for a missing or null entry, and the callers then supply a fallback. A
 * partly filled payload therefore still gives a complete tile. Nothing here changes the payload.
 */
#include "providers/split_bill/split_progress.h"

#include "data/local_database.h"
#include "providers/split_bill/split_bill_engine.h"

#include <cmath>

namespace split {

namespace {

// A null entry counts as a missing one, so the value_or chains below move on to the next key in
// both cases.
const model::Json* keyOf(const model::Json& payload, const char* key) {
    if (!payload.is_object())
        return nullptr;
    const model::Json* value = model::findKey(payload, key);
    return value && !value->is_null() ? value : nullptr;
}

// A number stored as text is none here, and so is a non-finite one, which keeps NaN and infinity
// out of the sums and roundings that follow.
std::optional<double> numberAt(const model::Json& payload, const char* key) {
    const model::Json* v = keyOf(payload, key);
    if (!v || !v->is_number())
        return std::nullopt;
    const double d = v->get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

std::optional<QString> textAt(const model::Json& payload, const char* key) {
    const model::Json* v = keyOf(payload, key);
    if (!v)
        return std::nullopt;
    return model::textForm(*v);
}

// A share with no readable amount adds 0 to the paid sum, yet still counts as a payment.
double amountOf(const model::Json& entry) {
    return entry.is_object() ? numberAt(entry, "amount").value_or(0.0) : 0.0;
}

QString money(const QString& sign, double amount) {
    return sign + centsText(roundedCents(amount));
}

} // namespace

SplitProgressTile splitProgressTile(const model::CartHeaderSnapshot& header) {
    const model::Json& payload = header.payloadJson;
    SplitProgressTile t;
    const model::Json* shares = keyOf(payload, "split_payments");
    const bool listed = shares && shares->is_array();
    t.payments = listed ? int(shares->size()) : 0;
    // The stored total wins over the sum of the shares, even when it is 0; the shares are added up
    // only when it cannot be read.
    if (const auto paid = numberAt(payload, "split_total_paid")) {
        t.paid = *paid;
    } else if (listed) {
        for (const auto& entry : *shares)
            t.paid += amountOf(entry);
    }
    // The split's own total comes first, then the cart's totals. A stored 0 is taken as it stands
    // and does not fall through.
    t.total = numberAt(payload, "split_grand_total")
                  .value_or(numberAt(payload, "grand_total")
                                .value_or(numberAt(payload, "total_w_tax").value_or(0.0)));
    t.sign = textAt(payload, "split_currency_sign")
                 .value_or(textAt(payload, "currency_sign").value_or(QStringLiteral("$")));
    t.mode = textAt(payload, "split_mode").value_or(kModeEqual);
    // The upper bound keeps a huge count out of the int cast; such a count is worked out below as
    // if it were missing.
    if (const auto people = numberAt(payload, "split_people_count"); people && *people < 1e6) {
        t.people = int(*people);
    } else {
        t.people = t.payments;
        // One share of an equal split tells the count: 100.00 with a first share of 33.33 gives
        // 3.0003, rounded to 3. The check on the share keeps the division away from zero.
        if (t.mode == kModeEqual && t.payments == 1 && t.total > 0.01 && listed) {
            const double first = amountOf(shares->front());
            if (first > 0.01)
                t.people = int(std::llround(t.total / first));
        }
    }
    // While money is still owed, somebody has still to pay: a tile never reads "2 of 2 paid"
    // with 10.00 outstanding.
    if (roundedCents(t.total) - roundedCents(t.paid) > 1 && t.people <= t.payments)
        t.people = t.payments + 1;
    // A flag that is not a boolean is ignored, and the form of the local cart id decides instead.
    const model::Json* flag = keyOf(payload, "is_server_table_cart");
    t.serverTableCart = flag && flag->is_boolean()
                            ? flag->get<bool>()
                            : LocalDatabase::isSplitSessionLocalCartId(header.localCartId);
    t.table = textAt(payload, "table_number").value_or(header.tableNumber.value_or(QString()));

    // A table cart without a table number falls through to the cart titles, where an id under
    // eight characters is shown whole.
    if (t.serverTableCart && !t.table.isEmpty())
        t.title = QStringLiteral("Table ") + t.table + QStringLiteral(" \u2014 split in progress");
    else if (header.localCartId.size() >= 8)
        t.title = QStringLiteral("Cart #") + header.localCartId.left(8);
    else
        t.title = header.localCartId;
    t.subtitle = QStringLiteral("%1 of %2 splits paid \u00b7 %3 / %4 \u00b7 mode: %5")
                     .arg(t.payments)
                     .arg(t.people)
                     .arg(money(t.sign, t.paid), money(t.sign, t.total), t.mode);
    return t;
}

QList<PaymentHistoryRow> paymentHistoryRows(const model::Json& payload) {
    QList<PaymentHistoryRow> rows;
    const model::Json* detail = keyOf(payload, "payment_detail");
    if (!detail || !detail->is_array())
        return rows;
    int position = 0;
    // Malformed entries keep their place in the numbering: one that is no object still gets its
    // row, with an empty code and 0.00.
    for (const auto& entry : *detail) {
        const QString code = entry.is_object() ? textAt(entry, "payment_type").value_or(QString())
                                               : QString();
        rows.append({QStringLiteral("Payment ") + QString::number(++position),
                     code.toUpper() + QStringLiteral(" \u00b7 ") +
                         centsText(roundedCents(amountOf(entry)))});
    }
    return rows;
}

} // namespace split
