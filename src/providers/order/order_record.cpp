/*
 * Builds printable order records out of a JSON payload and cart lines.
 * buildOrderRecordFromLocalPayload does the assembly: payment state, merchant and dates come
 * first, because the display header, the totals and the plain data row all draw on them.
 * buildOrderRecordFromOfflineOrder leads into it: it settles currency, date and catalogue,
 * rebuilds cart lines from the stored items, and hands over a copy of the payload with its values
 * normalised. When the typed model cannot read the payload, legacyRecord rebuilds the lines from
 * the raw JSON and ends in the same builder. Lookups go through RecordSources, and one that throws
 * a standard exception is logged and replaced by a fallback.
 */
#include "providers/order/order_record.h"

#include "model/iso_date.h"
#include "model/money.h"
#include "model/number_text.h"
#include "model/offline_sync/offline_sync_order_model.h"
#include "providers/order/local_cart_totals.h"
#include "utils/enums.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace placement {

using model::Json;

namespace {

// The one provider code that leaves an order pending. It is compared without regard to case.
const QString kCardCode = QStringLiteral("windcave");

// The payload's value in text form; `ifAbsent` when the key is absent or null.
QString ptext(const Json& payload, const char* key, const QString& ifAbsent = QString()) {
    // A payload that is not an object holds no keys, so it gives the fallback instead of an error.
    if (!payload.is_object())
        return ifAbsent;
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null())
        return ifAbsent;
    // A key that holds an empty string counts as there, so `ifAbsent` is not used for it. Callers
    // that need a non-empty text must test for that themselves.
    return model::textForm(*it);
}

// Applies the same test as ptext: null counts as absent. Callers check it before they index a
// const payload with [], which requires the key to exist.
bool present(const Json& payload, const char* key) {
    if (!payload.is_object())
        return false;
    const auto it = payload.find(key);
    return it != payload.end() && !it->is_null();
}

// A text read as a decimal number; anything that does not read counts 0.
double lenientNumber(const QString& text) {
    const std::optional<double> v = model::readRealNumber(text);
    // Infinity and NaN also become 0, so one bad text cannot spread through a sum.
    return v && std::isfinite(*v) ? *v : 0.0;
}

// Add-on quantities belong to the whole line and are not multiplied by the line's own quantity: an
// add-on of quantity 2 at 1.50 adds 3.00 whether the line's count is 1 or 3.
double addonSum(const model::OnlineCartItem& line) {
    double sum = 0;
    for (const model::OnlineCartSubItem& a : line.subItem)
        sum += lenientNumber(a.addonQty) * lenientNumber(a.addonPrice);
    return sum;
}

QString money(const QString& sign, double amount) {
    return sign + QLatin1Char(' ') + model::fixedDecimals(amount, 2);
}

// A unit price as a money text. The receipt prints the unit times the count: a unit that cents
// cannot hold (a line total typed over a count it does not divide by) keeps every digit, so
// that the line prints what it comes to, not a rounded unit times the count.
QString unitMoney(const QString& sign, double unit, qint64 qty) {
    // A count below 1 is taken as 1, so the comparison below is not made on zero, where both sides
    // would agree for every finite unit.
    const double count = static_cast<double>(std::max<qint64>(qty, 1));
    // Compares the line total from the rounded unit with the one from the exact unit. For 10.00
    // over 3, 3.33 times 3 gives 9.99 but the exact unit gives 10.00, so the digits are kept; 2.50
    // times 4 agrees and prints as plain money. A unit that is not finite skips the comparison,
    // since NaN never equals itself.
    if (!std::isfinite(unit) ||
        model::roundMoney(model::roundMoney(unit) * count) == model::roundMoney(unit * count))
        return money(sign, unit);
    return sign + QLatin1Char(' ') + model::numberText(unit);
}

// What the lines come to, each after its own discount and with its add-ons.
double linesFood(const QList<model::OnlineCartItem>& lines) {
    // Rounded once, after all lines are added, so that fractions of a cent in single lines can
    // still cancel or add up.
    double food = 0;
    for (const model::OnlineCartItem& line : lines)
        food += line.discountedPrice * static_cast<double>(line.qty) + addonSum(line);
    return model::roundMoney(food);
}

// The money a voucher took off the lines, as the cart's totals took it: a percentage of the
// lines, or the voucher's face value; never more than the lines came to. The payload holds the
// voucher's own amount (its percentage, or its face value), not this.
double voucherTaken(const Json& payload, const QList<model::OnlineCartItem>& lines) {
    if (!present(payload, "voucher_amount"))
        return 0;
    const double amount = lenientNumber(ptext(payload, "voucher_amount"));
    const double food = linesFood(lines);
    // A type text that contains "percentage" in any letter case selects the percentage reading; an
    // absent or different type means face value.
    const bool percentage =
        ptext(payload, "voucher_type").toLower().contains(QLatin1String("percentage"));
    const double taken = percentage ? model::roundMoney(amount / 100.0 * food) : amount;
    // With lines worth 45.50, a 10 percent voucher takes 4.55, and a face value of 50 is held at
    // 45.50. A negative amount counts as 0.
    return std::clamp(taken, 0.0, food);
}

// The category of a line: its own name, else the catalogue's for its id, else "Category <id>";
// "Other" when it has neither.
QString lineCategory(const model::OnlineCartItem& line, const RecordSources& sources) {
    // A line with its own name needs no lookup; otherwise the category list is asked for again on
    // each call.
    if (!line.categoryName.isEmpty())
        return line.categoryName;
    if (line.categoryId.isEmpty())
        return QStringLiteral("Other");
    const QString fallback = QStringLiteral("Category ") + line.categoryId;
    try {
        if (sources.categories) {
            for (const model::CategoryModel& c : sources.categories(sources.catalogueKey)) {
                // A match with an empty name still gives the "Category <id>" text, so the receipt
                // does not show a blank heading.
                if (c.catId == line.categoryId)
                    return c.categoryName.isEmpty() ? fallback : c.categoryName;
            }
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error fetching category: ") +
                                  QString::fromUtf8(e.what());
    }
    // Reached when there is no category source, when no id matches, or after a failed lookup.
    return fallback;
}

// Writes one cart line as display text. Price, discounted unit and line total are formatted apart
// from each other, so the line total is worked from the unrounded unit, not from the printed one.
model::OrderDetailItem detailItem(const model::OnlineCartItem& line, const QString& sign) {
    model::OrderDetailItem item;
    item.name = line.itemName;
    if (!line.sizeWords.isEmpty())
        item.name += QStringLiteral(" (") + line.sizeWords + QLatin1Char(')');
    item.qty = model::wholeText(line.qty);
    item.price = money(sign, line.normalPrice);
    // An empty discount stays empty instead of being formatted as an amount.
    item.discount = line.discount.isEmpty()
                        ? QString()
                        : formatCurrencyValue(sign, model::jsonText(line.discount));
    item.priceAfterDiscount = unitMoney(sign, line.discountedPrice, line.qty);
    // The discounted unit times the count, plus the add-ons once: 2 at 4.50 with one add-on at
    // 0.50 gives 9.50. jsonDetailsLine and linesFood use the same sum, so a change here must be
    // made there too.
    item.itemTotalPrice =
        money(sign, line.discountedPrice * static_cast<double>(line.qty) + addonSum(line));
    item.variablePrice = line.variablePrice.value_or(QString());
    item.cookingRef = line.cookingRef;
    item.orderNotes = line.orderNotes;
    // The ingredients text goes in whole as a single element; a line without ingredients keeps an
    // empty array, not null.
    item.ingredients = Json::array();
    if (!line.ingredients.isEmpty())
        item.ingredients.push_back(model::jsonText(line.ingredients));
    item.promoId = line.promoId.is_null() ? QString() : model::textForm(line.promoId);
    if (!line.subItem.isEmpty()) {
        QList<model::OrderDetailSubItem> groups;
        // Gathers the add-ons under their category. Groups stand in the order in which their
        // category is first met, and add-ons keep their order within a group.
        for (const model::OnlineCartSubItem& a : line.subItem) {
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
                return g.addonCategory == a.addonCategory;
            });
            if (it == groups.end()) {
                groups.append(model::OrderDetailSubItem{a.addonCategory, {}});
                // The iterator is taken again after the append, because growing the list can
                // invalidate the end iterator that the search returned.
                it = std::prev(groups.end());
            }
            it->item.append(model::AddonSubItem{
                a.addonName, a.addonQty, formatCurrencyValue(sign, model::jsonText(a.addonPrice)),
                money(sign, lenientNumber(a.addonQty) * lenientNumber(a.addonPrice))});
        }
        item.subItem = groups;
    }
    return item;
}

// Writes the same line in the stored cart's shape for the data row: numbers as plain text without
// a currency sign, and add-ons as two objects keyed by category.
model::CartItem jsonDetailsLine(const model::OnlineCartItem& line) {
    model::CartItem c;
    c.categoryId = line.categoryId;
    c.itemId = line.itemId;
    c.itemName = line.itemName;
    c.discount = line.discount;
    c.cookingRef = line.cookingRef;
    c.nonTaxable = line.nonTaxable;
    c.variablePrice = line.variablePrice.value_or(QString());
    c.notes = line.orderNotes;
    c.price = model::numberText(line.normalPrice);
    c.qty = model::wholeText(line.qty);
    c.totalPrice = model::numberText(
        model::roundMoney(line.discountedPrice * static_cast<double>(line.qty) + addonSum(line)));
    Json subItems = Json::object();
    Json quantities = Json::object();
    for (const model::OnlineCartSubItem& a : line.subItem) {
        const std::string key = model::toStdString(a.addonCategory);
        // Each add-on becomes "id|price|name", such as "7|1.50|Cheese", the layout addonFromEntry
        // reads. Pushing onto a key not yet there turns its null value into an array.
        subItems[key].push_back(model::jsonText(a.subItemId + QLatin1Char('|') + a.addonPrice +
                                                QLatin1Char('|') + a.addonName));
        // Pushed in step with the entry above, so index i in both lists means the same add-on.
        // Skipping one push would shift the quantities of those after it.
        quantities[key].push_back(model::jsonText(a.addonQty));
    }
    c.subItem = subItems;
    c.addonQty = quantities;
    c.photo = QString();
    c.row = QString();
    c.tableNumber = QString();
    c.twoFlavors = QString();
    c.localCartId = QString();
    c.localLineId = QString();
    return c;
}

} // namespace

QString formatCurrencyValue(const QString& sign, const Json& value) {
    std::optional<double> amount;
    // Numbers are used directly and strings are parsed; null, booleans, arrays and objects leave
    // `amount` empty and so come out as zero.
    if (value.is_number())
        amount = value.get<double>();
    else if (value.is_string())
        amount = cart::parseToDouble(model::textForm(value));
    if (!amount || !std::isfinite(*amount))
        return sign + QStringLiteral(" 0.00");
    return money(sign, *amount);
}

// The display header and totals carry formatted text, while `record.data` keeps the payload's
// values as plain text. A new field usually has to be placed in the right one of these, or in
// both.
model::OrderDataModel buildOrderRecordFromLocalPayload(const Json& payload,
                                                       const QList<model::OnlineCartItem>& lines,
                                                       const QString& localOrderId,
                                                       const QString& sign,
                                                       const RecordSources& sources) {
    // 1. Payment. A card payment is taken on the gateway's page after the order reaches the back
    // end; a record built here has no card result, so it never claims the card was paid.
    const QString provider = ptext(payload, "payment_provider");
    // Any non-empty provider other than the card code counts as paid. An empty or absent provider
    // leaves the order pending, labelled "Unpaid".
    const bool paid = !provider.isEmpty() && provider.compare(kCardCode, Qt::CaseInsensitive) != 0;
    const QString status = paid ? QStringLiteral("paid") : QStringLiteral("pending");
    QString label = paid ? provider : QStringLiteral("Unpaid");
    if (paid) {
        try {
            const QList<model::PaymentOptionModel> options =
                sources.paymentOptions ? sources.paymentOptions()
                                       : QList<model::PaymentOptionModel>();
            for (const model::PaymentOptionModel& o : options) {
                // The first option whose code matches, letter case aside, decides. The search
                // stops there even if that option has no name, and the label then stays the raw
                // provider code.
                if (o.paymentCode.value_or(QString()).toLower() == provider.toLower()) {
                    if (!o.paymentName.value_or(QString()).isEmpty())
                        label = *o.paymentName;
                    break;
                }
            }
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("Error fetching payment option: ") +
                                      QString::fromUtf8(e.what());
        }
    }
    // 2. Merchant.
    model::MerchantInfo merchant;
    try {
        if (sources.merchant)
            merchant = sources.merchant();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error fetching merchant info: ") +
                                  QString::fromUtf8(e.what());
        // Set back to blank so that nothing from the failed read remains; the order still gets its
        // record, only without merchant details.
        merchant = model::MerchantInfo{};
    }
    // 3. Time, written in English whatever the till's language.
    const QDateTime now = sources.now.isValid() ? sources.now : QDateTime::currentDateTime();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString created = english.toString(now, QStringLiteral("MMM d,yyyy h:mm AP"));
    const QString day = english.toString(now, QStringLiteral("MMM d,yyyy"));
    const QString time = english.toString(now, QStringLiteral("h:mm AP"));
    // Written for the data row as date and time with milliseconds and no zone offset, unlike the
    // readable forms above.
    const QString iso = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));

    model::OrderDataModel record;
    // 5. Lines: each its own group.
    int n = 0;
    for (const model::OnlineCartItem& line : lines) {
        ++n;
        model::OrderDetail detail;
        // The running number keeps lines of one category apart: two drinks become "Drinks (Item
        // 1)" and "Drinks (Item 2)", each in its own group.
        detail.categoryName = lineCategory(line, sources) + QStringLiteral(" (Item ") +
                              QString::number(n) + QLatin1Char(')');
        detail.item.append(detailItem(line, sign));
        record.orderDetails.append(detail);
    }

    const QString transType = ptext(payload, "transaction_type", QStringLiteral("pickup"));
    const bool hasGrand = present(payload, "grand_total");
    // "grand_total" wins over "total_w_tax". With neither, the value is null, which
    // formatCurrencyValue prints as zero.
    const Json totalValue =
        hasGrand ? payload["grand_total"]
                 : (present(payload, "total_w_tax") ? payload["total_w_tax"] : Json());
    // The presence test has to come before the index, since the payload is const and a missing key
    // cannot be created on reading. Absent charges print as zero amounts.
    auto moneyOf = [&](const char* key) {
        return formatCurrencyValue(sign, present(payload, key) ? payload[key] : Json());
    };

    // 6. Header.
    model::OrderData h;
    h.orderId = localOrderId;
    h.orderNumber = QStringLiteral("Local-") + localOrderId;
    h.merchantName = merchant.merchantName;
    h.merchantContactPhone = merchant.contactPhone;
    h.merchantAddress = merchant.address;
    h.customerName = ptext(payload, "customer_name");
    h.dateCreated = created;
    h.deliveryDate = day;
    h.deliveryTime = time;
    // The display name goes here and the provider's own code into the raw field, so an unpaid card
    // order reads "Unpaid" while its provider stays known.
    h.paymentType = label;
    h.paymentTypeRaw = provider;
    h.transType = transType;
    h.transTypeRaw = transType;
    h.status = status;
    h.statusRaw = status;
    // The header's subtotal is written without a currency sign, whereas its total and the subtotal
    // in the totals block carry one.
    const std::optional<double> sub = cart::parseToDouble(ptext(payload, "sub_total"));
    h.subTotal = sub ? model::fixedDecimals(*sub, 2) : QStringLiteral("0.00");
    h.total = formatCurrencyValue(sign, totalValue);
    h.deliveryAddress = ptext(payload, "address");
    h.deliveryInstruction = ptext(payload, "delivery_instruction");
    h.dineinTableNumber = ptext(payload, "table_number");
    record.orderData = h;

    // 7. Totals.
    model::TotalDetails t;
    t.subtotal = t.escapedSubtotal = moneyOf("sub_total");
    t.total = t.escapedTotal = h.total;
    t.deliveryCharges = moneyOf("delivery_charge");
    t.packagingCharge = moneyOf("packaging_charge");
    // Worked out from the lines instead of copied from "voucher_amount", which for a percentage
    // voucher is not money: with lines of 45.50, a stored 10 prints as 4.55.
    t.lessVoucher = t.escapedLessVoucher = money(sign, voucherTaken(payload, lines));
    t.ptsRedeemAmt = t.escapedPtsRedeemAmt = moneyOf("points_amount");
    t.tax.taxableTotal = moneyOf("taxable_total");
    const QString taxText = ptext(payload, "tax", QStringLiteral("0"));
    // A tax of "10" gives "Tax (10%)" and an absent one "Tax (0%)"; only a tax stored as empty
    // text drops the bracket.
    t.tax.taxLabel =
        taxText.isEmpty() ? QStringLiteral("Tax") : QStringLiteral("Tax (") + taxText + "%)";
    t.applyFoodTax = QString();
    record.totalDetails = t;

    // 8. The full row.
    model::Data d;
    // The row takes the payload's own text unformatted, with defaults such as "0.0" for missing
    // amounts, so its figures carry no sign and are not rounded here.
    d.orderId = localOrderId;
    d.tableNumber = ptext(payload, "table_number");
    d.merchantId = ptext(payload, "merchant_id");
    d.clientId = ptext(payload, "client_id");
    d.transType = transType;
    d.isRetail = ptext(payload, "is_retail", QStringLiteral("0")) == QLatin1String("1");
    d.paymentType = provider;
    d.paymentProviderName = provider;
    d.merchantName = merchant.merchantName;
    d.merchantContactPhone = merchant.contactPhone;
    d.merchantTaxNumber = merchant.merchantTaxNumber;
    d.subTotal = ptext(payload, "sub_total", QStringLiteral("0.0"));
    d.tax = ptext(payload, "tax", QStringLiteral("0.0"));
    d.taxableTotal = ptext(payload, "taxable_total", QStringLiteral("0.0"));
    d.deliveryCharge = ptext(payload, "delivery_charge", QStringLiteral("0.0"));
    // Keeps the same precedence as the header's total, so both show the same figure.
    d.totalWTax =
        ptext(payload, "grand_total", ptext(payload, "total_w_tax", QStringLiteral("0.0")));
    d.status = status;
    d.dateCreated = iso;
    d.isPhoneOrder = ptext(payload, "phone_order", QStringLiteral("0"));
    d.clientNames = ptext(payload, "customer_name");
    d.email = d.customerEmail = ptext(payload, "customer_email");
    // "phone" is used only when "phone_no" is absent or null; an empty "phone_no" is kept as it
    // is.
    d.phones = d.customerPhone = ptext(payload, "phone_no", ptext(payload, "phone"));
    d.address = ptext(payload, "address");
    d.voucherCode = ptext(payload, "voucher_name");
    d.voucherAmount = ptext(payload, "voucher_amount");
    d.voucherType = ptext(payload, "voucher_type");
    d.pointsDiscount = ptext(payload, "points_amount");
    d.serviceFee = ptext(payload, "service_fee");
    d.discountedAmount = ptext(payload, "discounted_amount");
    d.discountPercentage = ptext(payload, "discount_percentage");
    for (const model::OnlineCartItem& line : lines)
        d.itemsDetailsList.append(jsonDetailsLine(line));
    record.data = d;
    record.timezone = QStringLiteral("UTC");
    return record;
}

// ---- Stored offline orders

namespace {

// The parts of a stored price text laid out as "unit|size|size id".
struct Descriptor {
    double unit = 0;
    QString size;
    qint64 sizeId = 0;
};

// "12.50|Large|3" gives unit 12.5, size "Large" and size id 3. A bare "12.50" leaves the size
// empty and the id 0, and a unit that does not read becomes 0.
Descriptor readDescriptor(const QString& price) {
    const QStringList parts = price.split(QLatin1Char('|'));
    Descriptor d;
    d.unit = lenientNumber(parts.value(0));
    if (parts.size() >= 2)
        d.size = parts[1];
    if (parts.size() >= 3)
        d.sizeId = model::readWholeNumber(parts[2]).value_or(0);
    return d;
}

// Splits an "id|price|name" entry: "7|1.50|Cheese" gives id 7, price 1.50 and name "Cheese". An
// entry with no bar serves as both id and name, at price 0. Splitting gives at least one part,
// even for empty text, so last() has something to return.
model::OnlineCartSubItem addonFromEntry(const QString& entry, const QString& categoryKey,
                                        const QString& qty) {
    const QStringList parts = entry.split(QLatin1Char('|'));
    model::OnlineCartSubItem a;
    a.subItemId = parts.value(0);
    a.addonPrice = parts.size() >= 2 ? parts[1] : QStringLiteral("0");
    a.addonName = parts.size() >= 3 ? parts[2] : parts.last();
    a.addonCategory = categoryKey;
    // The category key doubles as the numeric subcategory id when it reads as a whole number; a
    // key made of words gives 0.
    a.subcatId = model::readWholeNumber(categoryKey).value_or(0);
    a.addonQty = qty;
    return a;
}

QString catalogueCategory(const QString& categoryId, const RecordSources& sources) {
    if (categoryId.isEmpty())
        return QStringLiteral("Other");
    // Borrows lineCategory's lookup through a line that holds nothing but the id, so both ways
    // share one fallback rule.
    model::OnlineCartItem probe;
    probe.categoryId = categoryId;
    return lineCategory(probe, sources);
}

// Falls back to the item id when there is no source, the lookup fails or the name is empty, so the
// line can still be told apart on paper. An empty id gives an empty name.
QString catalogueItemName(const QString& itemId, const RecordSources& sources) {
    if (itemId.isEmpty())
        return QString();
    try {
        if (sources.itemDetails) {
            const QString name =
                sources.itemDetails(itemId, sources.catalogueKey).itemName.value_or(QString());
            if (!name.isEmpty())
                return name;
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error fetching item details: ") +
                                  QString::fromUtf8(e.what());
    }
    return itemId;
}

// A stored line's discount is the whole line's: each of its units carries its share.
model::OnlineCartItem baseLine(const QString& price, const QString& discount, qint64 qty) {
    const Descriptor d = readDescriptor(price);
    model::OnlineCartItem line;
    line.normalPrice = d.unit;
    // With a unit of 10.00, a discount of 3 and a quantity of 2, each unit drops by 1.50 to 8.50,
    // and the line comes to 17.00, which is 20.00 less 3. A quantity below 1 takes no discount,
    // which also avoids dividing by zero.
    line.discountedPrice = d.unit - (qty < 1 ? 0.0 : lenientNumber(discount) / double(qty));
    line.sizeWords = d.size;
    line.sizeId = d.sizeId;
    line.isPrinted = 0;
    return line;
}

// Only text that does not read as a whole number becomes 1; a readable 0 or negative number passes
// through unchanged.
qint64 quantityOr1(const QString& text) {
    return model::readWholeNumber(text).value_or(1);
}

// Looks for the sign from the most direct source to the least: the payload's own keys, the
// caller's sign, the text before the amount in the stored server response, that response's
// currency code, and last "$". The first non-empty result of the first two wins.
QString resolveCurrency(const Json& payload, const QString& callerSign) {
    for (const char* key : {"currency_sign", "currency_code", "currency"}) {
        const QString v = ptext(payload, key).trimmed();
        if (!v.isEmpty())
            return v;
    }
    if (!callerSign.isEmpty())
        return callerSign;
    const Json* response = model::findKey(payload, "server_response");
    QString subtotal;
    // Each level is checked to be an object before the next is looked up, so a response that is
    // partly filled leaves the subtotal empty instead of failing.
    if (response && response->is_object()) {
        const Json* details = model::findKey(*response, "details");
        const Json* order =
            details && details->is_object() ? model::findKey(*details, "order_detail") : nullptr;
        const Json* totals =
            order && order->is_object() ? model::findKey(*order, "total_details") : nullptr;
        if (totals && totals->is_object())
            subtotal = ptext(*totals, "subtotal");
    }
    // A sign written as a character entity ends in a semicolon, which is kept: "&euro;12.00" gives
    // "&euro;". This has to be tried before the blank, as such a text may hold none.
    if (subtotal.contains(QLatin1Char(';')))
        return subtotal.left(subtotal.indexOf(QLatin1Char(';')) + 1);
    // For "$ 12.00" this takes "$", the layout that money() writes.
    if (subtotal.contains(QLatin1Char(' ')))
        return subtotal.left(subtotal.indexOf(QLatin1Char(' ')));
    if (response && response->is_object() && present(*response, "currency_code"))
        return ptext(*response, "currency_code");
    return QStringLiteral("$");
}

// Matches the lower-case category names exactly and turns anything else into dinein. Passing the
// result back through lowerCaseName therefore gives one of three known catalogue keys, whatever
// text was stored.
OrderCategory categoryOf(const QString& text) {
    for (OrderCategory c : {OrderCategory::phone, OrderCategory::dinein, OrderCategory::takeaway}) {
        if (lowerCaseName(c) == text)
            return c;
    }
    return OrderCategory::dinein;
}

// Rebuilds the lines straight from the JSON, with looser reading than the typed model: names are
// sought in several places and single values are accepted where lists are usual. The currency and
// date are already settled by the caller.
model::OrderDataModel legacyRecord(const Json& payload, const QString& sign,
                                   RecordSources sources) {
    const Json* items = model::findKey(payload, "items");
    // Missing or null items give a record without lines. Any other kind that is not a list throws
    // out of this function, past the handler for single items.
    if (items && !items->is_null() && !items->is_array())
        throw model::TypeError(QStringLiteral("items"), QStringLiteral("list"),
                               model::kindName(*items));
    sources.catalogueKey = lowerCaseName(categoryOf(ptext(
        payload, "order_category", ptext(payload, "transaction_type", QStringLiteral("dinein")))));
    QList<model::OnlineCartItem> lines;
    int position = 0;
    for (const Json& entry : items && items->is_array() ? *items : Json::array()) {
        // Counted before anything can fail, so the number in the log is the entry's place in the
        // stored list, including entries that were dropped.
        ++position;
        try {
            if (!entry.is_object())
                throw model::TypeError(QStringLiteral("items"), QStringLiteral("map"),
                                       model::kindName(entry));
            const Json* subItems = model::findKey(entry, "sub_item");
            const Json* quantities = model::findKey(entry, "addon_qty");
            // A wrong kind of add-on data rejects the whole item through the handler below,
            // instead of printing the line without its add-ons and at a lower total.
            if ((subItems && !subItems->is_null() && !subItems->is_object()) ||
                (quantities && !quantities->is_null() && !quantities->is_object()))
                throw model::TypeError(QStringLiteral("sub_item"), QStringLiteral("map"),
                                       QStringLiteral("other"));
            const qint64 qty = quantityOr1(ptext(entry, "qty", QStringLiteral("1")));
            model::OnlineCartItem line =
                baseLine(ptext(entry, "price", QStringLiteral("0")),
                         ptext(entry, "discount", QStringLiteral("0")), qty);
            line.qty = qty;
            if (subItems && subItems->is_object()) {
                for (const auto& [key, value] : subItems->items()) {
                    const QString category = QString::fromStdString(key);
                    // A single value is wrapped as a list of one, so the loop below need not tell
                    // the two forms apart. The quantities get the same treatment.
                    const Json list = value.is_array() ? value : Json::array({value});
                    Json qtys = Json::array();
                    if (quantities && quantities->is_object()) {
                        const Json* q = model::findKey(*quantities, key);
                        if (q)
                            qtys = q->is_array() ? *q : Json::array({*q});
                    }
                    for (size_t i = 0; i < list.size(); ++i) {
                        // Quantities pair with entries by index, and one that is missing counts as
                        // 1: two entries with quantities ["2"] become 2 and 1. This `qty` hides
                        // the line's quantity inside the loop.
                        const QString qty =
                            i < qtys.size() ? model::textForm(qtys[i]) : QStringLiteral("1");
                        line.subItem.append(
                            addonFromEntry(model::textForm(list[i]), category, qty));
                    }
                }
            }
            // The name is sought in order under "item_name", in "extraFields", under any key that
            // matches when lower-cased, and last in the catalogue. Each later step runs only while
            // the name is still empty.
            QString name = ptext(entry, "item_name");
            if (name.isEmpty()) {
                const Json* extra = model::findKey(entry, "extraFields");
                if (extra && extra->is_object())
                    name = ptext(*extra, "item_name");
            }
            if (name.isEmpty()) {
                for (const auto& [key, value] : entry.items()) {
                    const QString k = QString::fromStdString(key).toLower();
                    if ((k == QLatin1String("item_name") || k == QLatin1String("itemname")) &&
                        !model::textForm(value).trimmed().isEmpty()) {
                        name = model::textForm(value);
                        break;
                    }
                }
            }
            line.itemId = ptext(entry, "item_id");
            // The item id has to be read before this point, because the catalogue is searched by
            // it.
            if (name.isEmpty())
                name = catalogueItemName(line.itemId, sources);
            line.itemName = name;
            line.categoryId = ptext(entry, "category_id");
            const QString ownCategory = ptext(entry, "category_name");
            line.categoryName =
                ownCategory.isEmpty() ? catalogueCategory(line.categoryId, sources) : ownCategory;
            line.rowId = ptext(entry, "row_id");
            line.variablePrice = ptext(entry, "variable_price");
            line.discount = ptext(entry, "discount");
            line.cookingRef = ptext(entry, "cooking_ref");
            line.nonTaxable = ptext(entry, "non_taxable");
            line.orderNotes = ptext(entry, "notes");
            const Json* promo = model::findKey(entry, "promo_id");
            // Keeps the JSON value in its own kind; a missing key becomes null, which detailItem
            // writes as empty text.
            line.promoId = promo ? *promo : Json();
            // Appended as the last step, so an entry that throws midway leaves no half-filled line
            // behind.
            lines.append(line);
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("_buildOrderDataModelFromOfflineOrderLegacy: "
                                                 "Error processing item ") +
                                      QString::number(position) + QStringLiteral(": ") +
                                      QString::fromUtf8(e.what());
        }
    }
    // Accepts either spelling of the key, the underscored one first.
    const QString localOrderId = ptext(payload, "local_order_id", ptext(payload, "localOrderId"));
    return buildOrderRecordFromLocalPayload(payload, lines, localOrderId, sign, sources);
}

} // namespace

// Takes `sources` by value because the date and the catalogue key are overwritten here; the
// caller's copy stays as it was.
model::OrderDataModel buildOrderRecordFromOfflineOrder(const Json& payload,
                                                       const QString& callerSign,
                                                       RecordSources sources,
                                                       std::optional<QDateTime> createdAt) {
    // Resolved before the payload is parsed, since both the typed path and the legacy path need
    // it.
    const QString sign = resolveCurrency(payload, callerSign);
    qDebug().noquote() << QStringLiteral("buildOrderDataModelFromOfflineOrder: Using currency: ") +
                              sign;
    // A reprint shows when the sale was taken, not when it is printed.
    const std::optional<model::IsoDateTime> queuedAt =
        model::parseIsoDateTime(ptext(payload, "queued_at"));
    // When neither the queue time nor a valid `createdAt` is there, `sources.now` stays as the
    // caller set it, and the builder turns to the clock if that is invalid.
    if (queuedAt)
        sources.now = queuedAt->dateTime;
    else if (createdAt && createdAt->isValid())
        sources.now = *createdAt;

    model::OfflineSyncOrderModel order;
    try {
        order = model::OfflineSyncOrderModel::fromJson(payload);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("buildOrderDataModelFromOfflineOrder: Error parsing "
                                             "OfflineSyncOrderModel: ") +
                                  QString::fromUtf8(e.what());
        // The date set above travels along in `sources`, so an order read this way is dated by the
        // same rule. Its error for items that are not a list passes on to the caller.
        return legacyRecord(payload, sign, sources);
    }

    QString category = ptext(payload, "order_category");
    // Without a stored category it is inferred from the type and the phone flag: delivery is
    // phone, pickup is phone only with the flag "1", takeaway stays takeaway, and the rest, a
    // plain pickup among them, is dinein.
    if (!present(payload, "order_category")) {
        const QString type = order.transactionType;
        if ((order.phoneOrder == QLatin1String("1") &&
             (type == QLatin1String("pickup") || type == QLatin1String("delivery"))) ||
            type == QLatin1String("delivery"))
            category = QStringLiteral("phone");
        else if (type == QLatin1String("takeaway"))
            category = QStringLiteral("takeaway");
        else
            category = QStringLiteral("dinein");
    }
    // Must be set before the loop below, whose name and category lookups read the catalogue
    // through it.
    sources.catalogueKey = lowerCaseName(categoryOf(category));

    QList<model::OnlineCartItem> lines;
    int position = 0;
    for (const model::OfflineSyncOrderItemModel& item : order.items) {
        ++position;
        // One failing item is logged and left out while the others still print.
        try {
            const qint64 qty = quantityOr1(item.qty);
            model::OnlineCartItem line = baseLine(item.price, item.discount, qty);
            line.qty = qty;
            // Every stored add-on is printed; one whose quantity was not stored counts once.
            for (const auto& [key, entries] : item.subItem) {
                QStringList qtys;
                // The quantities are held as pairs and searched by the same category key. When
                // none matches, `qtys` stays empty and each entry falls back to 1.
                for (const auto& [qkey, list] : item.addonQty) {
                    if (qkey == key) {
                        qtys = list;
                        break;
                    }
                }
                for (int i = 0; i < entries.size(); ++i)
                    line.subItem.append(addonFromEntry(
                        entries[i], key, i < qtys.size() ? qtys[i] : QStringLiteral("1")));
            }
            // A name stored with the item wins over the catalogue's, so the print keeps the name
            // held with the order even if the catalogue has another.
            const QString extraName = ptext(item.extras, "item_name");
            line.itemId = item.itemId;
            line.itemName =
                extraName.isEmpty() ? catalogueItemName(item.itemId, sources) : extraName;
            line.categoryId = item.categoryId;
            line.categoryName = catalogueCategory(item.categoryId, sources);
            line.variablePrice = item.variablePrice;
            line.discount = item.discount;
            line.cookingRef = item.cookingRef;
            line.nonTaxable = item.nonTaxable;
            line.orderNotes = item.notes;
            line.rowId = ptext(item.extras, "row_id");
            const Json* promo = model::findKey(item.extras, "promo_id");
            line.promoId = promo ? *promo : Json();
            lines.append(line);
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("buildOrderDataModelFromOfflineOrder: Error "
                                                 "processing item ") +
                                      QString::number(position) + QStringLiteral(": ") +
                                      QString::fromUtf8(e.what());
        }
    }

    // Only keys the stored copy holds are replaced by their read form: a key it never had stays
    // absent, so its reader's default applies (a total kept as "total_w_tax" still prints).
    const std::pair<const char*, const QString*> named[] = {
        {"local_order_id", &order.localOrderId},
        {"transaction_type", &order.transactionType},
        {"sub_total", &order.subTotal},
        {"tax", &order.tax},
        {"taxable_total", &order.taxableTotal},
        {"grand_total", &order.grandTotal},
        {"delivery_charge", &order.deliveryCharge},
        {"packaging_charge", &order.packagingCharge},
        {"customer_name", &order.customerName},
        {"customer_email", &order.customerEmail},
        {"phone_no", &order.phoneNo},
        {"address", &order.address},
        {"payment_provider", &order.paymentProvider},
        {"phone_order", &order.phoneOrder},
        {"table_number", &order.tableNumber},
        {"voucher_name", &order.voucherName},
        {"voucher_type", &order.voucherType},
        {"voucher_amount", &order.voucherAmount},
        {"points_apply", &order.pointsApply},
        {"points_amount", &order.pointsAmount},
        {"service_fee", &order.serviceFee}};
    // Works on a copy, so the caller's payload is unchanged and keys the table does not list, such
    // as "merchant_id" and "is_retail", pass through as stored.
    Json normalised = payload;
    for (const auto& [key, value] : named) {
        // A null value counts as absent too and stays null. Writing an empty text over a null
        // "grand_total" would make it count as present and hide "total_w_tax" from the builder.
        if (present(payload, key))
            normalised[key] = model::jsonText(*value);
    }
    // The lines and the normalised payload go together: the voucher is worked out from both, so an
    // item dropped above also lowers the base it is taken from.
    return buildOrderRecordFromLocalPayload(normalised, lines, order.localOrderId, sign, sources);
}

} // namespace placement
