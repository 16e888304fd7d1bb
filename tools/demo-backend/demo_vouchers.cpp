/*
 * Answers voucher and loyalty point requests from a fixed table and a constant balance. For a
 * table's cart it keeps just the voucher's name and the number of points, not the money they take
 * off, so decorateLoadCart works the amounts out again from the cart's current lines on each call.
 * The offline requests keep nothing and only tell what could come off the subtotal they carry.
 * Refusals travel as code 2 in the envelope under HTTP status 200, except that the offline points
 * request answers code 1 and says no through can_apply.
 */
#include "demo_vouchers.h"
#include "demo_json.h"

#include <algorithm>
#include <cmath>

namespace demobackend {

namespace {

struct Voucher {
    const char* name;
    const char* type; // "percentage" or "fixed amount"
    double amount;
    const char* refusal; // set for a voucher that is not accepted
};

// A voucher's place in this table gives its id in voucherRecord, so SAVE10 is 300 and FIVEOFF 301;
// an entry put in front of them shifts those ids.
constexpr Voucher kVouchers[] = {
    {"SAVE10", "percentage", 10, nullptr},
    {"FIVEOFF", "fixed amount", 5, nullptr},
    {"EXPIRED", "fixed amount", 3, "This voucher expired on 30 November 2026."},
};

// Ignores case, so "save10" finds SAVE10. The result points into kVouchers itself, which answer()
// needs when it subtracts the table's start to get the index.
const Voucher* voucherNamed(const QString& name) {
    for (const Voucher& v : kVouchers)
        if (name.compare(QLatin1String(v.name), Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

double discountOn(const Voucher& v, double subtotal) {
    const double off = QLatin1String(v.type) == QLatin1String("percentage")
                           ? v.amount / 100.0 * subtotal
                           : v.amount;
    // Takes off no more than there is: FIVEOFF on 3.20 gives 3.20. The upper bound is held at 0 or
    // more because std::clamp needs its bounds in order, so a negative subtotal gives 0.
    return cents(std::clamp(off, 0.0, std::max(subtotal, 0.0)));
}

Json voucherRecord(const Voucher& v, int index) {
    return Json{{"voucher_id", 300 + index}, {"merchant_id", 1},   {"voucher_name", v.name},
                {"voucher_type", v.type},    {"amount", v.amount}, {"min_order", 0}};
}

// The table number wins; without one, a cart id such as "table-7" gives "7". Any other cart id
// gives an empty text, which the requests that put something on a cart refuse.
QString tableOf(const Pairs& query) {
    const QString table = pairValue(query, QStringLiteral("table_number"));
    if (!table.isEmpty())
        return table;
    const QString cartId = pairValue(query, QStringLiteral("cart_id"));
    return cartId.startsWith(QLatin1String("table-")) ? cartId.mid(6) : QString();
}

double numberOf(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString money(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace

std::optional<QString> demoVoucherRefusal(const QString& name) {
    const Voucher* v = voucherNamed(name);
    if (!v || !v->refusal)
        return std::nullopt;
    return QString::fromUtf8(v->refusal);
}

std::optional<DemoAnswer> DemoVouchers::answer(const DemoMerchant& merchant, const QString& apiPath,
                                               const Pairs& query) {
    static const QStringList paths = {
        "/applyVoucher",      "/applyVoucher_offline",         "/removeVoucher",
        "/applyRedeemPoints", "/applyRedeemPoints_posoffline", "/removePoints"};
    if (!paths.contains(apiPath))
        return std::nullopt;
    if (!merchant.userByPosKey(pairValue(query, QStringLiteral("pos_keys"))))
        return DemoAnswer{200, envelopeOf(2, QStringLiteral("Invalid POS key"))};
    const QString table = tableOf(query);
    const double subtotal = numberOf(pairValue(query, QStringLiteral("subtotal")));

    if (apiPath.startsWith(QLatin1String("/applyVoucher"))) {
        const QString name = pairValue(query, QStringLiteral("voucher_name")).trimmed();
        const Voucher* v = voucherNamed(name);
        if (!v)
            return DemoAnswer{200, envelopeOf(2, QStringLiteral("Voucher not found."))};
        // Comes before the two forms part, so a refused voucher is never kept on a cart.
        if (v->refusal)
            return DemoAnswer{200, envelopeOf(2, QString::fromUtf8(v->refusal))};
        if (apiPath == QLatin1String("/applyVoucher")) {
            if (table.isEmpty())
                return DemoAnswer{200, envelopeOf(2, QStringLiteral("No cart to apply it to."))};
            // Keeps the table's own spelling rather than the caller's, in place of any voucher
            // applied before.
            m_carts[table].voucher = QString::fromLatin1(v->name);
            return DemoAnswer{200, envelopeOf(1, QStringLiteral("Voucher applied successfully"))};
        }
        const Json details = {{"can_use", 1},
                              {"discount_amount", money(discountOn(*v, subtotal)).toStdString()},
                              {"voucher", voucherRecord(*v, int(v - kVouchers))}};
        return DemoAnswer{200, envelopeOf(1, QStringLiteral("Voucher is valid"), details)};
    }
    if (apiPath == QLatin1String("/removeVoucher")) {
        // A table with nothing kept gets an empty entry here, which decorateLoadCart treats the
        // same as no entry.
        m_carts[table].voucher.clear();
        return DemoAnswer{200, envelopeOf(1, QStringLiteral("Voucher removed"))};
    }
    if (apiPath == QLatin1String("/removePoints")) {
        m_carts[table].points = 0;
        return DemoAnswer{200, envelopeOf(1, QStringLiteral("Points removed"))};
    }

    // The two redemptions.
    if (pairValue(query, QStringLiteral("client_id")) != kLoyalCustomerId)
        return DemoAnswer{200, envelopeOf(2, QStringLiteral("This customer has no points."))};
    // Text that is not a whole number becomes 0 and so fails the check below.
    const int points = pairValue(query, QStringLiteral("points")).toInt();
    const bool enough = points > 0 && points <= kLoyalCustomerPoints;
    // 100 points are worth 5.00, but on a subtotal of 3.20 only 3.20 comes off. The value is used
    // only once the points have passed the check.
    const double value = cents(std::min(points * kValueOfOnePoint, std::max(subtotal, 0.0)));
    if (apiPath == QLatin1String("/applyRedeemPoints_posoffline")) {
        Json details = {{"can_apply", enough}, {"redeem_value_one_point", kValueOfOnePoint}};
        if (enough)
            details["discount_amount"] = value;
        return DemoAnswer{
            200,
            envelopeOf(
                1,
                enough ? QStringLiteral("Points redeemed")
                       : QStringLiteral("Ada has %1 points to redeem.").arg(kLoyalCustomerPoints),
                details)};
    }
    if (!enough)
        return DemoAnswer{
            200, envelopeOf(
                     2, QStringLiteral("Ada has %1 points to redeem.").arg(kLoyalCustomerPoints))};
    if (table.isEmpty())
        return DemoAnswer{200, envelopeOf(2, QStringLiteral("No cart to redeem on."))};
    // Replaces an earlier redemption instead of adding to it. The balance is a constant and is not
    // drawn down, so the next request is again measured against all 350 points.
    m_carts[table].points = points;
    const Json details = {{"points_apply", std::to_string(points)},
                          {"points_amount", value},
                          {"pretty_points_amount", ("$" + money(value)).toStdString()}};
    return DemoAnswer{200, envelopeOf(1, QStringLiteral("Points redeemed"), details)};
}

void DemoVouchers::decorateLoadCart(const Pairs& query, Json& body) const {
    const Kept kept = m_carts.value(tableOf(query));
    // The object check has to come before the lookups by key, which need an object. A failed
    // answer, or a cart with nothing kept, leaves without new totals.
    if ((kept.voucher.isEmpty() && kept.points == 0) || !body.is_object() ||
        body.value("code", 0) != 1 || !body["details"].is_object())
        return;
    Json& details = body["details"];
    if (!details.contains("data") || !details["data"].contains("total"))
        return;
    Json& total = details["data"]["total"];
    // A voucher or points redeemed here take the place of any the cart had; the rest of its
    // offers stay, and the totals follow from the lines and what is taken off them.
    const double food = demoCartFood(details["data"].value("item", Json::array()));
    const double discount = total.value("discounted_amount", 0.0);
    // Starts from what the cart already carries, so that points kept without a voucher are still
    // capped after the cart's own voucher.
    double voucher = total.value("less_voucher", 0.0);
    double points = total.value("pts_redeem_amt", 0.0);
    if (const Voucher* v = voucherNamed(kept.voucher)) {
        voucher = discountOn(*v, food);
        total["less_voucher"] = voucher;
        // SAVE10 reads "10.00%" here, while a fixed voucher gives just its type.
        total["voucher_type"] = QLatin1String(v->type) == QLatin1String("percentage")
                                    ? (money(v->amount) + QLatin1Char('%')).toStdString()
                                    : std::string("fixed amount");
        details["cart_details"]["voucher_details"] = v->name;
    }
    if (kept.points > 0) {
        // Points come last and cover only what the voucher and discount leave. With food at 15.00
        // and SAVE10, 1.50 comes off first, so 350 points worth 17.50 are cut to 13.50.
        points = cents(
            std::min(kept.points * kValueOfOnePoint, std::max(food - voucher - discount, 0.0)));
        total["pts_redeem_amt"] = points;
        details["cart_details"]["points_apply"] = std::to_string(kept.points);
        details["cart_details"]["points_amount"] = money(points).toStdString();
    }
    // Needs the voucher and points as settled above, so it has to stay after both blocks.
    const DemoTotals sums =
        demoTotals(food, voucher, points, discount, total.value("delivery_charges", 0.0));
    total["subtotal"] = sums.subtotal;
    total["taxable_total"] = sums.tax;
    total["total"] = sums.total;
}

} // namespace demobackend
