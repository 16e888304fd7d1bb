/*
 * Builds the JSON maps that describe an order, its lines and its stored copy, writing amounts as
 * text through formatNumber. A cart goes through buildCartPayload and buildPayNowItem, a fast
 * order through computeFastOrderTotals, buildFastOrderPayload and buildFastOrderLine; both
 * payloads start with the same identity keys. storedCopy then combines a finished payload with its
 * items for keeping, while queryPairs flattens a payload into key and text pairs. Nothing is kept
 * between calls, so the caller must supply settled values.
 */
#include "providers/order/order_payload.h"

#include "model/money.h"
#include "model/number_text.h"
#include "providers/order/local_cart_totals.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>

namespace placement {

namespace {

using model::jsonText;

Json text(const QString& value) {
    return jsonText(value);
}

// Adds one to the decimal digits (no sign, no point); "999" becomes "1000".
std::string incrementDigits(std::string digits) {
    // Carries from the right: each 9 turns to 0 and the walk goes on, while the first other digit
    // is raised and ends it. Only when all digits were 9 does the result grow by one.
    for (auto i = static_cast<int>(digits.size()) - 1; i >= 0; --i) {
        if (digits[static_cast<size_t>(i)] != '9') {
            ++digits[static_cast<size_t>(i)];
            return digits;
        }
        digits[static_cast<size_t>(i)] = '0';
    }
    return "1" + digits;
}

} // namespace

QString formatNumber(std::optional<double> value, int fractionDigits) {
    if (!value || !std::isfinite(*value))
        return QStringLiteral("0");
    // Keeps the casts to size_t below from turning a negative count into a huge one.
    fractionDigits = std::clamp(fractionDigits, 0, 17);
    // The shortest fixed-point text that reads back to the same double: rounding works on the
    // decimal the person or the back end wrote, not on the binary value just below it.
    char buffer[400];
    // Fixed notation can be long: the largest double has 309 digits and the smallest need over 320
    // decimal places, which the buffer still holds. The sign is left out so that the digit work
    // below sees digits and a point only.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::abs(*value), std::chars_format::fixed);
    if (ec != std::errc())
        return QStringLiteral("0");
    const std::string shortest(buffer, end);
    const size_t point = shortest.find('.');
    std::string whole = point == std::string::npos ? shortest : shortest.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : shortest.substr(point + 1);
    if (fraction.size() > static_cast<size_t>(fractionDigits)) {
        // Only the first dropped digit decides. For 1.0005 at three places, the fraction "0005"
        // has '5' at index 3, so "1000" is raised to "1001" and splits into "1" and "001".
        const bool up = fraction[static_cast<size_t>(fractionDigits)] >= '5';
        fraction.resize(static_cast<size_t>(fractionDigits));
        if (up) {
            // Whole and fraction are joined so that a carry can cross the point, and the split is
            // counted from the right so that an extra digit lands in the whole part: 9.9996 gives
            // "9999", then "10000", and in the end "10".
            const std::string bumped = incrementDigits(whole + fraction);
            whole = bumped.substr(0, bumped.size() - fraction.size());
            fraction = bumped.substr(bumped.size() - fraction.size());
        }
    }
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string out = fraction.empty() ? whole : whole + "." + fraction;
    // Tested before the sign is added, so a small negative such as -0.0004 at three places comes
    // out as "0" without a minus.
    if (out.find_first_not_of("0.") == std::string::npos)
        return QStringLiteral("0");
    if (*value < 0)
        out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

// A thousands comma ends the match, so "1,234.50" gives "1", whereas cart::parseToDouble drops the
// comma and reads on. ".5" matches without a leading digit, and "5." gives "5".
QString extractNumericString(const QString& text) {
    static const QRegularExpression number(QStringLiteral("[-+]?[0-9]*\\.?[0-9]+"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

// A missing or blank value leaves the map untouched: no empty entry is made, and one already under
// the key stays.
void putIfNotEmpty(Json& map, const char* key, const std::optional<QString>& value) {
    if (!value)
        return;
    const QString trimmed = value->trimmed();
    if (!trimmed.isEmpty())
        map[key] = text(trimmed);
}

QString firstNonEmpty(std::initializer_list<std::optional<QString>> candidates) {
    for (const std::optional<QString>& c : candidates) {
        if (c && !c->trimmed().isEmpty())
            return c->trimmed();
    }
    return QString();
}

// The unit price is the first that is not 0 of the normal price, the discounted price and the
// number read from the variable price text; if none gives one, it is 0.
Json buildPayNowItem(const model::OnlineCartItem& line, const QString& merchantId) {
    double unit = line.normalPrice;
    if (unit == 0)
        unit = line.discountedPrice;
    if (unit == 0) {
        unit = cart::parseToDouble(line.variablePrice.value_or(QString())).value_or(0.0);
    }
    Json item = Json::object();
    item["item_id"] = text(line.itemId);
    item["category_id"] = text(line.categoryId);
    item["cooking_ref"] = text(line.cookingRef);
    item["qty"] = text(model::wholeText(line.qty));
    // Three parts joined by bars: a unit of 12.5, size words "Large" and size id 3 give
    // "12.5|Large|3". The unit keeps up to four decimals here, one more than formatNumber's
    // default.
    item["price"] = text(formatNumber(unit, 4) + QLatin1Char('|') + line.sizeWords +
                         QLatin1Char('|') + model::wholeText(line.sizeId));
    item["two_flavors"] = "0";
    item["notes"] = text(line.orderNotes);
    item["merchant_id"] = text(merchantId);
    item["discount"] = text(line.discount);
    item["non_taxable"] =
        text(line.nonTaxable.trimmed().isEmpty() ? QStringLiteral("0") : line.nonTaxable);
    if (line.variablePrice && !line.variablePrice->trimmed().isEmpty())
        item["variable_price"] = text(*line.variablePrice);
    // A line without add-ons has no "sub_item", "addon_qty" or "require_addon_" keys at all,
    // rather than empty ones.
    if (line.subItem.isEmpty())
        return item;

    Json subItems = Json::object();
    Json quantities = Json::object();
    // Add-ons are grouped by subcatId. Both maps get one entry per add-on in the same pass, so the
    // nth quantity of a group belongs to its nth add-on; skipping an entry in just one of them
    // would shift the rest.
    for (const model::OnlineCartSubItem& addon : line.subItem) {
        const std::string group = model::toStdString(model::wholeText(addon.subcatId));
        const std::optional<double> price = model::readRealNumber(addon.addonPrice);
        // A price that does not read as a finite number is passed on as written instead of
        // becoming "0".
        const QString priceText =
            price && std::isfinite(*price) ? formatNumber(*price) : addon.addonPrice;
        subItems[group].push_back(text(addon.subItemId + QLatin1Char('|') + priceText +
                                       QLatin1Char('|') + addon.addonName));
        quantities[group].push_back(
            text(addon.addonQty.trimmed().isEmpty() ? QStringLiteral("1") : addon.addonQty));
    }
    item["sub_item"] = subItems;
    item["addon_qty"] = quantities;
    // Runs after the grouping so that each group gets one key however many add-ons it holds: group
    // "12" adds "require_addon_12" with the value "12".
    for (const auto& [group, entries] : subItems.items())
        item["require_addon_" + group] = group;
    return item;
}

namespace {

void putIdentityHead(Json& map, const Identity& id) {
    // One device text serves both device keys: name "till" and user "7" give "till_7".
    const QString deviceId = id.deviceName + QLatin1Char('_') + id.posUserId;
    map["pos_keys"] = text(id.posKey);
    map["merchant_id"] = text(id.merchantId);
    map["pos_user_id"] = text(id.posUserId);
    map["phone_order"] = id.phoneOrder ? "1" : "0";
    map["device_id"] = text(deviceId);
    map["device_uiid"] = text(deviceId);
    map["device_platform"] = "windows";
    map["code_version"] = "1.2";
    map["lang"] = "en";
    map["transaction_type"] = text(id.transactionType);
}

} // namespace

// Fixed keys are always written, even when their value is empty or 0, while the optional ones are
// left out when they have nothing to say. The total is formatted once for both total keys, so they
// cannot differ.
Json buildCartPayload(const CartPayloadInput& in) {
    Json map = Json::object();
    putIdentityHead(map, in.identity);
    map["sub_total"] = text(formatNumber(in.subTotal));
    map["tax"] = text(in.tax);
    map["taxable_total"] = text(formatNumber(in.taxableTotal));
    map["delivery_charge"] = text(formatNumber(in.deliveryCharge));
    map["packaging_charge"] = text(formatNumber(in.packagingCharge));
    const QString total = formatNumber(in.total);
    map["total_w_tax"] = text(total);
    map["grand_total"] = text(total);
    map["delivery_instruction"] = text(in.deliveryInstruction.trimmed());
    map["is_retail"] = in.isRetail ? "1" : "0";
    // Any fee other than 0 is sent, including a negative one, while the two discounts below need a
    // value above 0.
    if (in.serviceFee != 0)
        map["service_fee"] = text(formatNumber(in.serviceFee));
    if (in.discountedAmount > 0)
        map["discounted_amount"] = text(formatNumber(in.discountedAmount));
    if (in.discountPercentage > 0)
        map["discount_percentage"] = text(formatNumber(in.discountPercentage));
    putIfNotEmpty(map, "table_number", in.tableNumber);
    putIfNotEmpty(map, "cart_id", in.cartId);
    putIfNotEmpty(map, "customer_name", in.customerName);
    putIfNotEmpty(map, "customer_email", in.customerEmail);
    putIfNotEmpty(map, "phone_no", in.phone);
    putIfNotEmpty(map, "phone", in.phone);
    putIfNotEmpty(map, "address", in.address);
    putIfNotEmpty(map, "client_id", in.clientId);
    putIfNotEmpty(map, "payment_provider", in.paymentProvider);
    putIfNotEmpty(map, "voucher_name", in.voucherName);
    putIfNotEmpty(map, "voucher_type", in.voucherType);
    // Presence depends on the optional, not on the amount: a voucher amount of 0 is still sent, as
    // "0".
    if (in.voucherAmount)
        map["voucher_amount"] = text(formatNumber(in.voucherAmount));
    putIfNotEmpty(map, "points_apply", in.pointsApply);
    putIfNotEmpty(map, "points_amount", in.pointsAmount);
    map["local_cart_id"] = text(in.localCartId);
    map["local_order_id"] = text(in.localOrderId);
    // The list is written as JSON text because each value in this map is a text; storedCopy turns
    // it back into a list.
    if (in.paymentDetail && in.paymentDetail->is_array() && !in.paymentDetail->empty())
        map["payment_detail"] = in.paymentDetail->dump();
    return map;
}

// The keys hold other values than in a plain reading: "tax" carries the rate and "taxable_total"
// the tax amount. With a rate of 10 and tax of 0.85 they read "10" and "0.85".
Json buildFastOrderPayload(const FastOrderPayloadInput& in) {
    Json map = Json::object();
    putIdentityHead(map, in.identity);
    map["payment_provider"] = text(in.paymentProvider);
    map["sub_total"] = text(formatNumber(in.subTotal));
    map["tax"] = text(formatNumber(in.taxRate));
    map["packaging_charge"] = text(formatNumber(in.packagingCharge));
    map["taxable_total"] = text(formatNumber(in.tax));
    const QString total = formatNumber(in.total);
    map["total_w_tax"] = text(total);
    map["grand_total"] = text(total);
    map["is_retail"] = "0";
    map["local_cart_id"] = text(in.localCartId);
    map["local_order_id"] = text(in.localOrderId);
    return map;
}

// Always a single unit without notes. priceText goes in exactly as given, unlike the unit in
// buildPayNowItem, so the caller must format it. Without a discount the key stays, holding an
// empty text.
Json buildFastOrderLine(const FastOrderLineInput& in) {
    Json line = Json::object();
    line["item_id"] = text(in.itemId);
    line["category_id"] = text(in.categoryId);
    line["cooking_ref"] = text(in.cookingRef);
    line["qty"] = "1";
    line["price"] = text(in.priceText + QLatin1Char('|') + in.size + QLatin1Char('|') +
                         model::wholeText(in.sizeId));
    line["two_flavors"] = "0";
    line["notes"] = "";
    line["merchant_id"] = text(in.merchantId);
    line["discount"] = in.discount > 0 ? text(formatNumber(in.discount)) : Json("");
    line["non_taxable"] = "0";
    return line;
}

// Works on a new map, so the payload to be sent keeps its key and its text form of the payments.
// The parse runs with exceptions off, so text that is not JSON gives a discarded value instead of
// throwing.
Json storedCopy(const Json& payload, const Json& items, const std::optional<QueuedExtras>& queued) {
    Json copy = Json::object();
    for (const auto& [key, value] : payload.items()) {
        if (key == "pos_keys") {
            copy[key] = "";
        } else if (key == "payment_detail" && value.is_string()) {
            // The text was written from a list by buildCartPayload; it reads back.
            copy[key] = Json::parse(value.get<std::string>(), nullptr, false);
        } else {
            copy[key] = value;
        }
    }
    // Anything but an array is stored as an empty one, so a reader of the copy can always loop
    // over "items".
    copy["items"] = items.is_array() ? items : Json::array();
    if (queued) {
        copy["queued_order"] = true;
        copy["queued_reason"] = text(queued->reason);
        copy["queued_at"] = text(queued->queuedAt);
    }
    return copy;
}

// Follows the map's own iteration order. textForm gives values that are not strings a text too.
QList<std::pair<QString, QString>> queryPairs(const Json& payload) {
    QList<std::pair<QString, QString>> pairs;
    for (const auto& [key, value] : payload.items())
        pairs.append({QString::fromStdString(key), model::textForm(value)});
    return pairs;
}

FastOrderTotals computeFastOrderTotals(const FastOrderTotalsInput& in) {
    auto cents = [](double x) { return model::roundMoney(x); };
    auto cents0 = [&](double x) { return cents(std::max(0.0, x)); };
    FastOrderTotals t;
    // With price 12.00 and offer price 10.00 the unit is 10.00 and the line discount 2.00. The
    // subtotal starts from the lower unit, so the line discount is only reported and must not be
    // subtracted again.
    t.unit = in.discountPrice > 0 ? in.discountPrice : in.price;
    t.lineDiscount = in.discountPrice > 0 ? in.price - in.discountPrice : 0.0;
    t.subtotal = cents(t.unit);
    const double afterVoucher = cents0(t.subtotal - cents(in.voucher));
    // Calling an empty std::function throws, so no callback means no offer. It is given the amount
    // after the voucher, the same base the cart totals use.
    const double offer = cents(in.offerOn ? in.offerOn(afterVoucher) : 0.0);
    t.net = cents0(afterVoucher - offer - cents(in.points));
    const double delivery = cents(in.delivery);
    const double packaging = cents(in.packaging);
    const double fee = cents(in.serviceFee);
    // Shares the cart's tax rules so that both kinds of order agree. For net 8.00, packaging 0.50,
    // delivery 2.00 and 10% tax added, the tax is 0.85 and the total 11.35. With tax included, it
    // is 0.73, subTotalSent is 7.27 and the total 10.50.
    const cart::TaxSplit split = cart::splitTax(t.net, packaging, in.taxRate, in.pricesIncludeTax);
    t.tax = split.tax;
    t.subTotalSent = split.subtotal;
    t.total = split.totalWith(t.net, delivery, packaging, fee);
    return t;
}

} // namespace placement
