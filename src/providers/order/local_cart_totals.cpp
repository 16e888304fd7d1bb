/*
 * Reduces a cart to one set of rounded money totals. computeLocalCartTotals runs a fixed chain:
 * the line totals are summed, then voucher, merchant offer and points are taken off in that order,
 * and the net that remains goes through splitTax and TaxSplit::totalWith, where tax and fees join
 * it. Each stage works on the rounded result of the one before, so changing the order changes both
 * the percentages and the cents. No state is kept between calls, and the fast-order code reuses
 * parseToDouble and splitTax on their own.
 */
#include "providers/order/local_cart_totals.h"

#include "model/money.h"
#include "model/number_text.h"
#include "model/whole_cents.h"

#include <algorithm>
#include <cmath>

namespace cart {

namespace {

using model::roundMoney;

// Used after each deduction, so one larger than what is left ends at 0: 5.00 less 8.00 gives 0,
// not -3.00.
double roundNonNegative(double value) {
    return roundMoney(std::max(value, 0.0));
}

} // namespace

QString LocalCartTotals::rateText() const {
    return model::fixedDecimals(taxRate, 2);
}

QString LocalCartTotals::taxLabel() const {
    return QStringLiteral("Tax (") + model::numberText(taxRate) + QStringLiteral("%)");
}

std::optional<double> parseToDouble(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        // isDigit also accepts the digits of other scripts; the limit of 128 keeps ASCII digits
        // only.
        if (c.isDigit() && c.unicode() < 128)
            kept.append(c);
        else if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            kept.append(c);
    }
    const std::optional<double> value = model::readRealNumber(kept);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// The sum is left unrounded; computeLocalCartTotals rounds it once, so cents are not rounded line
// by line.
double cartSubtotal(const QList<model::CartItem>& lines) {
    double sum = 0;
    for (const model::CartItem& line : lines)
        sum += parseToDouble(line.totalPrice).value_or(0.0);
    return sum;
}

qint64 cartItemCount(const QList<model::CartItem>& lines) {
    qint64 count = 0;
    for (const model::CartItem& line : lines)
        count += model::readWholeNumber(line.qty).value_or(0);
    return count;
}

// Without a voucher, only a positive carried discount counts. A percentage of 10 on 45.50 gives
// 4.55. A fixed amount is not capped at the subtotal here; the caller's floor at 0 absorbs any
// excess.
double effectiveVoucherAmount(const std::optional<model::VoucherModel>& voucher,
                              const model::OrderTotalModel& carried, double subtotal) {
    if (!voucher) {
        if (carried.lessVoucher && *carried.lessVoucher > 0)
            return *carried.lessVoucher;
        return 0;
    }
    const QString type = voucher->voucherType.value_or(QString()).toLower();
    if (type.contains(QLatin1String("percentage"))) {
        const double share = roundMoney(voucher->amount.value_or(0.0) / 100.0 * subtotal);
        // The upper bound is raised to at least 0 because std::clamp is undefined when its bounds
        // are reversed, as a negative subtotal would make them.
        return std::clamp(share, 0.0, std::max(subtotal, 0.0));
    }
    double amount = 0;
    if (voucher->amount)
        amount = *voucher->amount;
    else if (carried.lessVoucher)
        amount = *carried.lessVoucher;
    // A negative voucher would raise the bill.
    return std::max(amount, 0.0);
}

// The carried merchantDiscountAmount is used as a percentage, not as money. It counts only when
// the settings have no positive offer rate.
double resolveMerchantDiscountRate(const std::optional<model::PosSettingsModel>& settings,
                                   const model::OrderTotalModel& carried) {
    if (settings && settings->offerPercentage > 0)
        return settings->offerPercentage;
    return carried.merchantDiscountAmount.value_or(0.0);
}

double resolveMerchantDiscountAmount(const std::optional<model::PosSettingsModel>& settings,
                                     double amount, double rate, const QDate& today) {
    if (rate <= 0 || amount <= 0)
        return 0;
    // The settings decide whether the offer holds for this amount and day. Without settings that
    // test is skipped and a carried rate applies as it is: 8 on 45.00 takes 3.60.
    if (settings && !settings->merchantOfferAppliesTo(amount, today))
        return 0;
    return roundMoney(amount * (rate / 100.0));
}

qint64 pointsEarned(const std::optional<model::PosSettingsModel>& settings, double net) {
    if (!settings || !settings->pointsEnabled)
        return 0;
    // A minimum of 0 or less means no minimum. A net exactly at the minimum earns points.
    if (settings->pointsMinSpend > 0 && net < settings->pointsMinSpend)
        return 0;
    if (settings->pointsBaseAmount <= 0 || settings->pointsRate <= 0)
        return 0;
    const double earned = net / settings->pointsBaseAmount * settings->pointsRate;
    // Infinity and NaN must be stopped before the cast below, since converting them to an integer
    // is undefined.
    if (!std::isfinite(earned) || earned <= 0)
        return 0;
    // 100.00 / 10 may come out a hair below 10 in binary; that is still 10 points.
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(earned));
    return static_cast<qint64>(std::floor(earned + tolerance));
}

// With tax included, the tax is taken out of the net: 110.00 at 10% holds 10.00 tax and a subtotal
// of 100.00. With tax added, the subtotal stays the net: 100.00 plus 5.00 packaging at 10% gives
// 10.50 tax.
TaxSplit splitTax(double net, double packaging, double taxRate, bool pricesIncludeTax) {
    TaxSplit s;
    s.pricesIncludeTax = pricesIncludeTax;
    s.subtotal = net;
    if (pricesIncludeTax) {
        if (taxRate > 0 && net > 0) {
            s.tax = roundMoney(net - net / (taxRate / 100.0 + 1.0));
            // Derived by subtraction rather than by its own division, so that subtotal and tax add
            // back to the net to the cent.
            s.subtotal = roundMoney(net - s.tax);
        }
        return s;
    }
    const double base = roundNonNegative(net + packaging);
    s.tax = base > 0 ? roundMoney(taxRate / 100.0 * base) : 0.0;
    return s;
}

// Included tax is already inside the net, so adding it again would charge it twice.
double TaxSplit::totalWith(double net, double delivery, double packaging, double serviceFee) const {
    if (pricesIncludeTax)
        return roundMoney(net + delivery + packaging + serviceFee);
    return roundMoney(subtotal + tax + delivery + packaging + serviceFee);
}

std::optional<CentsSplit> splitIntoWholeCents(double amount, double keptDiscount, double qty) {
    // Comparing the truncated quantity with the original rejects fractions: 2.5 truncates to 2 and
    // differs.
    const std::optional<qint64> whole = model::truncTowardZero(qty);
    if (!whole || *whole < 1 || static_cast<double>(*whole) != qty)
        return std::nullopt;
    const std::optional<qint64> amountCents = model::wholeCents(amount);
    const std::optional<qint64> keptCents = model::wholeCents(std::max(keptDiscount, 0.0));
    if (!amountCents || !keptCents || *amountCents < 0)
        return std::nullopt;
    // Works in integer cents so that unit x qty less discount is exact. For 10.00 over 30 units
    // with 1.00 kept, full is 1100, the unit rounds up to 37, and the discount is 1110 - 1000 =
    // 110 cents, no less than the 1.00 kept.
    const qint64 full = *amountCents + *keptCents;
    const qint64 unitCents = (full + *whole - 1) / *whole; // rounded up: the discount stays >= 0
    return CentsSplit{static_cast<double>(unitCents) / 100.0,
                      static_cast<double>(unitCents * *whole - *amountCents) / 100.0};
}

LocalCartTotals computeLocalCartTotals(const LocalCartTotalsInput& in) {
    LocalCartTotals t;
    const auto& settings = in.settings;

    t.itemsSubtotal = roundMoney(cartSubtotal(in.lines));
    t.offerRate = resolveMerchantDiscountRate(settings, in.carried);
    t.voucher = roundMoney(effectiveVoucherAmount(in.voucher, in.carried, t.itemsSubtotal));
    t.afterVoucher = roundNonNegative(t.itemsSubtotal - t.voucher);
    t.offerDiscount =
        roundMoney(resolveMerchantDiscountAmount(settings, t.afterVoucher, t.offerRate, in.today));
    t.afterOffer = roundNonNegative(t.afterVoucher - t.offerDiscount);

    double points = 0;
    // Offline points win over online ones; the two are never added together.
    if (in.offlinePointsDiscount)
        points = *in.offlinePointsDiscount;
    else if (in.onlinePointsAmount)
        points = *in.onlinePointsAmount;
    t.points = roundMoney(points);
    t.net = roundNonNegative(t.afterOffer - t.points);

    t.delivery = roundMoney(in.deliveryFee.value_or(0.0));
    // A carried packaging charge wins even when it is 0, so a restored cart is not charged the
    // settings' packaging.
    if (in.carried.merchantPackagingCharge)
        t.packaging = roundMoney(*in.carried.merchantPackagingCharge);
    else if (settings && settings->merchantPackagingEnabled)
        t.packaging = roundMoney(settings->merchantPackagingCharges);
    t.serviceFee = roundMoney(in.carried.serviceFee.value_or(0.0));

    t.taxRate = (settings && settings->taxEnabled) ? settings->tax : 0.0;
    t.pricesIncludeTax = settings && settings->applyTax;

    // Items 50.00, voucher 5.00, offer 10% (4.50) and points 0.50 leave a net of 40.00. With
    // packaging 1.00, delivery 3.00 and 10% tax added, the tax is 4.10 and the grand total 48.10.
    const TaxSplit split = splitTax(t.net, t.packaging, t.taxRate, t.pricesIncludeTax);
    t.tax = split.tax;
    t.subtotal = split.subtotal;
    t.grandTotal = split.totalWith(t.net, t.delivery, t.packaging, t.serviceFee);

    // Points are earned on the net, before added tax and fees.
    t.pointsEarned = pointsEarned(settings, t.net);
    return t;
}

} // namespace cart
