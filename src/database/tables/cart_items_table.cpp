/*
 * Edits, finds and deletes a cart line, addressed by the shared lineCondition, which takes the
 * cart id before the line id. updateLine first refuses bad amounts, then turns the set fields of
 * the edit into a bit mask; the mask goes into the statement key and tells lineUpdateSql which
 * placeholders to write. The values are then bound in the order in which that text was put
 * together, so the two functions must change together.
 */
#include "database/tables/cart_items_table.h"

#include "model/money.h"

#include <cmath>

namespace db {

namespace {

// One bit per optional field, combined with OR: qty and discount give 1 | 4 = 5. A new bit needs
// its test and bind in updateLine and its SET entry, plus a patch entry and a second bind if the
// payload carries the value.
enum EditBits : std::uint64_t {
    kQty = 1,
    kPrice = 2,
    kDiscount = 4,
    kVariablePrice = 8,
    kPriceDescriptor = 16,
};

std::string lineUpdateSql(std::uint64_t bits) {
    std::string set = "\"total_price\" = ?";
    if (bits & kQty)
        set += ", \"qty\" = ?";
    if (bits & kPrice)
        set += ", \"price\" = ?";
    if (bits & kDiscount)
        set += ", \"discount\" = ?";
    if (bits & kVariablePrice)
        set += ", \"variable_price\" = ?";
    if (bits & kPriceDescriptor)
        set += ", \"price_descriptor\" = ?";
    set += ", \"updated_at\" = ?";

    // The payload keys of the same values (CartItem's JSON form keeps them as texts). json_set
    // replaces a key in place, so the payload keeps its key order.
    std::string patch = "'$.total_price', ?";
    if (bits & kQty)
        patch += ", '$.qty', ?";
    if (bits & kDiscount)
        patch += ", '$.discount', ?";
    if (bits & kVariablePrice)
        patch += ", '$.variable_price', ?";
    // The payload's price key takes the descriptor text; the numeric unit price goes to its column
    // alone.
    if (bits & kPriceDescriptor)
        patch += ", '$.price', ?";

    // json_type fails on text that is not JSON, hence the nested test; a payload that is not an
    // object stays as stored rather than being replaced by a fragment of a line.
    return "UPDATE \"cart_items\" SET " + set +
           ", \"payload_json\" = CASE WHEN json_valid(\"payload_json\") THEN CASE WHEN "
           "json_type(\"payload_json\") = 'object' THEN json_set(\"payload_json\", " +
           patch + ") ELSE \"payload_json\" END ELSE \"payload_json\" END WHERE " +
           std::string(CartItemsTable::lineCondition);
}

// An unset value passes, since it will not be written; NaN and both infinities are recorded, and
// the caller throws once with the whole list.
void requireFinite(IntegrityFailures& failures, const char* field, std::optional<double> value) {
    if (value && !std::isfinite(*value))
        failures.push_back({QLatin1String(field), QStringLiteral("not a finite amount")});
}

} // namespace

int CartItemsTable::updateLine(const QString& localCartId, const QString& localLineId,
                               const CartLineEdit& edit) const {
    IntegrityFailures failures;
    requireFinite(failures, "totalPrice", edit.totalPrice);
    requireFinite(failures, "price", edit.price);
    requireFinite(failures, "discount", edit.discount);
    // A null date-time passes and becomes the current time when bound; one that is set but invalid
    // is refused.
    if (edit.updatedAt.isNull() == false && !edit.updatedAt.isValid())
        failures.push_back({QStringLiteral("updatedAt"), QStringLiteral("not a valid date-time")});
    if (!failures.empty())
        throw InvalidDataError(QStringLiteral("CartLineEdit(%1, %2)").arg(localCartId, localLineId),
                               std::move(failures));

    std::uint64_t bits = 0;
    if (edit.qty)
        bits |= kQty;
    if (edit.price)
        bits |= kPrice;
    if (edit.discount)
        bits |= kDiscount;
    if (edit.variablePrice)
        bits |= kVariablePrice;
    if (edit.priceDescriptor)
        bits |= kPriceDescriptor;

    Executor& ex = exec();
    static const char tag = 0;
    std::string& key = ex.keyBuffer();
    detail::beginKey(key, &tag, detail::Op::Update);
    // Different masks give different SQL, so the mask must be part of the key, or a statement
    // could receive the wrong number of values.
    detail::addKey(key, bits);
    auto st = ex.prepare(key, [&] { return lineUpdateSql(bits); });

    const QString totalText = model::fixedDecimals(edit.totalPrice, 2);
    // With bits 5 there are nine placeholders: total, qty, discount and updated_at for the
    // columns, then total, qty and discount for the payload, then cart id and line id.
    int p = 1;
    bindArg(*st, p++, edit.totalPrice);
    if (edit.qty)
        bindArg(*st, p++, *edit.qty);
    if (edit.price)
        bindArg(*st, p++, *edit.price);
    if (edit.discount)
        bindArg(*st, p++, *edit.discount);
    if (edit.variablePrice)
        bindArg(*st, p++, *edit.variablePrice);
    if (edit.priceDescriptor)
        bindArg(*st, p++, *edit.priceDescriptor);
    bindArg(*st, p++, edit.updatedAt.isValid() ? edit.updatedAt : QDateTime::currentDateTime());
    bindArg(*st, p++, totalText);
    if (edit.qty)
        bindArg(*st, p++, QString::number(*edit.qty));
    if (edit.discount)
        bindArg(*st, p++, model::fixedDecimals(*edit.discount, 2));
    if (edit.variablePrice)
        bindArg(*st, p++, *edit.variablePrice);
    if (edit.priceDescriptor)
        bindArg(*st, p++, *edit.priceDescriptor);
    bindArgs(*st, p, localCartId, localLineId);
    return st->exec();
}

std::optional<CartItemData> CartItemsTable::findLine(const QString& localCartId,
                                                     const QString& localLineId) const {
    // The pair is not a declared key, so LIMIT 1 settles duplicates, with no ordering to say which
    // row wins; updateLine and deleteLine act on each match.
    static const std::string tail = "WHERE " + std::string(lineCondition) + " LIMIT 1";
    return selectOne(tail, localCartId, localLineId);
}

int CartItemsTable::deleteLine(const QString& localCartId, const QString& localLineId) const {
    return deleteWhere(lineCondition, localCartId, localLineId);
}

} // namespace db
