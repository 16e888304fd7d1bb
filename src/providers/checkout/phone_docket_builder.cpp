/*
 * Turns a cart snapshot from the local database into a DocketContent. loadLocalPhonePrintData
 * fetches the bundle and hands the builder a name look-up on the same database; build then derives
 * the lines from the bundle's items and the totals, details and currency from its header. Stored
 * numbers are mostly text or loose JSON, so the small readers at the top turn whatever does not
 * read into a default instead of failing. The builder keeps only its look-up and its clock, so one
 * instance can serve several bundles.
 */
#include "providers/checkout/phone_docket_builder.h"

#include "data/local_database.h"
#include "model/number_text.h"
#include "providers/order/order_provider.h"
#include "utils/text_helpers.h"

#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcPhoneDocket, "pos.checkout.phone_docket")

namespace checkout {

using model::Json;

namespace {

// Infinity and NaN also become 0, so they cannot spread into the price arithmetic of a line.
double readOrZero(const QString& text) {
    const std::optional<double> value = model::readRealNumber(text);
    return value && std::isfinite(*value) ? *value : 0.0;
}

// A group whose value is missing stays out of the mapping; the engine's mapping does the rest.
std::optional<Json> withoutMissingGroups(const std::optional<Json>& map) {
    // A missing map or one that is not an object goes through unchanged; only the null members of
    // an object are dropped.
    if (!map || !map->is_object())
        return map;
    Json kept = Json::object();
    for (auto group = map->begin(); group != map->end(); ++group)
        if (!group.value().is_null())
            kept[group.key()] = group.value();
    return kept;
}

// Strings come back without JSON quotes and other values in their text form. A missing key, a null
// or a map that is not an object gives none, so callers can choose their own default.
std::optional<QString> textOf(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null())
        return std::nullopt;
    const Json& value = map[key];
    return value.is_string() ? model::toQString(value.get<std::string>()) : model::textForm(value);
}

} // namespace

PhoneDocketBuilder::PhoneDocketBuilder(ItemNameLookUp lookUpItemName,
                                       std::function<QDateTime()> now)
    : m_lookUpItemName(std::move(lookUpItemName))
    , m_now(std::move(now)) {}

qint64 PhoneDocketBuilder::quantityOf(const QString& text) {
    if (const std::optional<qint64> whole = model::readWholeNumber(text))
        return *whole;
    // "2.0" fails as a whole number but equals its own truncation, so it gives 2. "2.5" truncates
    // to 2, which differs, so it falls through to 1.
    const std::optional<double> real = model::readRealNumber(text);
    if (real && std::isfinite(*real) && std::trunc(*real) == *real)
        if (const std::optional<qint64> truncated = model::truncTowardZero(*real))
            return *truncated;
    return 1;
}

double PhoneDocketBuilder::parseDouble(const Json& value) {
    if (value.is_null())
        return 0.0;
    // Numbers are taken directly; only other values take the detour through text, where the string
    // "3.50" reads as 3.5 and true, not being a number, gives 0.
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? number : 0.0;
    }
    const QString text =
        value.is_string() ? model::toQString(value.get<std::string>()) : model::textForm(value);
    return readOrZero(text);
}

QString PhoneDocketBuilder::itemName(const model::CartItem& line,
                                     const QString& categoryText) const {
    if (!line.itemName.isEmpty())
        return line.itemName;
    // The name is looked for in three steps: the line's own, the stored one, then the item id. A
    // failing look-up is only logged, so one unreadable catalogue entry does not cost the whole
    // docket.
    if (!line.itemId.isEmpty() && m_lookUpItemName) {
        try {
            const std::optional<QString> stored = m_lookUpItemName(line.itemId, categoryText);
            if (stored && !stored->isEmpty())
                return *stored;
        } catch (const std::exception& error) {
            qCWarning(lcPhoneDocket) << "item name look-up failed:" << error.what();
        }
    }
    return line.itemId;
}

QList<model::OnlineCartItem> PhoneDocketBuilder::buildItems(const QList<model::CartItem>& lines,
                                                            bool isPhoneOrder,
                                                            const QString& orderType) const {
    // Worked out once, as every line of the order shares the same category text for its name
    // look-up.
    const QString categoryText = getOrderCategoryStringTranslated(orderType, isPhoneOrder);
    QList<model::OnlineCartItem> items;
    for (const model::CartItem& line : lines) {
        // The price field packs up to three parts: "12.50|Large|3" gives unit price 12.5, size
        // words "Large" and size id 3. Splitting yields at least one part even for empty text, so
        // first() always has something to read and an empty price becomes 0.
        const QStringList parts = line.price.split(QLatin1Char('|'));
        const double unit = readOrZero(parts.first());
        model::OnlineCartItem item;
        item.itemId = line.itemId;
        // Lines without a row are identified by their local line id instead.
        item.rowId = line.row.isEmpty() ? line.localLineId : line.row;
        item.itemName = itemName(line, categoryText);
        item.sizeWords = parts.size() >= 2 ? parts.at(1) : QString();
        item.sizeId = parts.size() >= 3 ? model::readWholeNumber(parts.at(2)).value_or(0) : 0;
        item.qty = quantityOf(line.qty);
        item.isPrinted = 0;
        item.isPrintedAlready = QString();
        item.variablePrice = line.variablePrice;
        item.normalPrice = unit;
        // With a unit price of 12.50 and a discount of "2" this is 10.50. A discount that does not
        // read takes nothing off, though its text is still copied below.
        item.discountedPrice = unit - readOrZero(line.discount);
        item.discount = line.discount;
        item.promoId = "";
        item.orderNotes = line.notes;
        item.cookingRef = line.cookingRef;
        item.ingredients = QString();
        item.nonTaxable = line.nonTaxable;
        item.categoryId = line.categoryId;
        // The mapping takes a whole cart line, so the null groups are removed from a copy and the
        // caller's line keeps them.
        model::CartItem groups = line;
        groups.subItem = withoutMissingGroups(line.subItem);
        groups.addonQty = withoutMissingGroups(line.addonQty);
        item.subItem = OrderProvider::mapCartSubItems(groups);
        items.append(item);
    }
    return items;
}

model::OnlineCartTotal PhoneDocketBuilder::buildCartTotal(const model::CartHeaderSnapshot& header) {
    const Json& payload = header.payloadJson;
    // The order_total saved in the payload wins as a whole. The header's figures are used only
    // when it is absent, is not an object or throws while being read; the two sources are never
    // mixed.
    if (payload.is_object() && payload.contains("order_total") &&
        payload["order_total"].is_object()) {
        try {
            return model::OnlineCartTotal::fromJson(Json(payload["order_total"]));
        } catch (const std::exception& error) {
            qCInfo(lcPhoneDocket) << "saved totals do not read; using the header's:"
                                  << error.what();
        }
    }
    const Json& adjustments = header.adjustmentsJson;
    // A fee missing from the adjustments counts as 0, as does a set of adjustments that is not an
    // object.
    auto adjustment = [&adjustments](const char* key) {
        return adjustments.is_object() && adjustments.contains(key) ? parseDouble(adjustments[key])
                                                                    : 0.0;
    };
    model::OnlineCartTotal total;
    total.subtotal = header.itemSubtotal;
    total.taxableTotal = header.taxTotal;
    total.deliveryCharges = adjustment("delivery_fee");
    total.total = header.grandTotal;
    total.discountedAmount = header.discountTotal;
    total.merchantDiscountAmount = 0;
    total.merchantPackagingCharge = adjustment("packaging_fee");
    total.lessVoucher = adjustment("voucher_amount");
    total.serviceFee = adjustment("service_fee");
    return total;
}

model::OnlineCartDetails
PhoneDocketBuilder::buildCartDetails(const model::CartHeaderSnapshot& header) const {
    const Json& payload = header.payloadJson;
    // Falling back to an empty object lets pick treat a payload without a customer like a customer
    // without the key.
    const Json customer =
        payload.is_object() && payload.contains("customer") && payload["customer"].is_object()
            ? payload["customer"]
            : Json::object();
    // An empty column counts as present: only a missing one falls back on the payload.
    auto pick = [&customer](const std::optional<QString>& column, const char* key) {
        if (column)
            return *column;
        return textOf(customer, key).value_or(QString());
    };
    // The latest known change wins: the update time, else the creation time, else the builder's
    // clock. Passing a fixed clock makes this last case repeatable.
    const QDateTime changed = header.updatedAt   ? *header.updatedAt
                              : header.createdAt ? *header.createdAt
                                                 : m_now();
    const Json& adjustments = header.adjustmentsJson;
    // Read from the adjustments even when buildCartTotal took its totals from the payload, so this
    // text and the delivery charge in the totals can have different sources.
    const double fee = adjustments.is_object() && adjustments.contains("delivery_fee")
                           ? parseDouble(adjustments["delivery_fee"])
                           : 0.0;

    model::OnlineCartDetails details;
    details.createdBy = "";
    details.createdId = QString();
    details.tableNumber = header.tableNumber.value_or(QString());
    details.voucherDetails = "";
    details.deliveryInstruction = pick(header.notes, "notes");
    // Converted to local time, and written without an offset, so the text alone does not tell its
    // time zone.
    details.dateModified =
        changed.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    details.tips = 0;
    details.deliveryFee = model::numberText(fee);
    details.isPhoneOrder = header.isPhoneOrder ? QStringLiteral("1") : QStringLiteral("0");
    details.clientId = QString();
    details.clientName = pick(header.customerName, "name");
    details.email = pick(header.customerEmail, "email");
    details.phones = pick(header.customerPhone, "phone");
    details.address = pick(header.customerAddress, "address");
    details.orderType = header.orderType;
    return details;
}

DocketContent PhoneDocketBuilder::build(const model::CartSnapshotBundle& bundle,
                                        const QString& fallbackCurrency) const {
    DocketContent content;
    content.lines = buildItems(bundle.items, bundle.header.isPhoneOrder, bundle.header.orderType);
    content.total = buildCartTotal(bundle.header);
    content.details = buildCartDetails(bundle.header);
    // The currency saved with the order comes first; the caller's is used only when the header has
    // none.
    content.currencySign =
        bundle.header.currency.isEmpty() ? fallbackCurrency : bundle.header.currency;
    return content;
}

std::optional<DocketContent> loadLocalPhonePrintData(const QString& localCartId,
                                                     const QString& fallbackCurrency) {
    const std::optional<model::CartSnapshotBundle> bundle =
        LocalDatabase::getCartSnapshotBundle(localCartId);
    if (!bundle)
        return std::nullopt;
    // The builder lives only for this call, and its look-up captures nothing. An empty stored name
    // is passed on as it is, since itemName already treats it as not found.
    const PhoneDocketBuilder builder(
        [](const QString& itemId, const QString& categoryText) -> std::optional<QString> {
            const model::ItemDetailsModel stored =
                LocalDatabase::getItemDetailsFromHive(itemId, categoryText);
            return stored.itemName;
        });
    return builder.build(*bundle, fallbackCurrency);
}

} // namespace checkout
