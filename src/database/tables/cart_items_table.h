#pragma once

#include "database/schema/table.h"

#include <QDateTime>

// Cart lines: one row per line of a locally kept cart. payload_json holds the whole line
// (model::CartItem's JSON form); the other columns hold the parts that are queried or edited.
// local_line_id is not unique: a cart copied from another keeps its lines' ids, so a line is
// addressed by its cart and its line id together.
#define POS_DB_CART_ITEMS_COLUMNS(COL)                                                             \
    COL(id, "id", Integer, AutoId, none())                                                         \
    COL(categoryId, "category_id", Text, Required, none())                                         \
    COL(itemId, "item_id", Text, Required, none())                                                 \
    COL(itemName, "item_name", Text, Required, none())                                             \
    COL(itemImage, "item_image", Text, Nullable, none())                                           \
    COL(price, "price", Real, Required, none())                                                    \
    COL(priceDescriptor, "price_descriptor", Text, NotNull, text(""))                              \
    COL(qty, "qty", Integer, Required, none())                                                     \
    COL(row, "row", Text, Nullable, none())                                                        \
    COL(localCartId, "local_cart_id", Text, NotNull, text("active_cart"))                          \
    COL(localLineId, "local_line_id", Text, NotNull, uuid())                                       \
    COL(tableNumber, "table_number", Text, Nullable, none())                                       \
    COL(notes, "notes", Text, Nullable, none())                                                    \
    COL(cookingRef, "cooking_ref", Text, NotNull, text(""))                                        \
    COL(nonTaxable, "non_taxable", Text, NotNull, text("0"))                                       \
    COL(totalPrice, "total_price", Real, Required, none())                                         \
    COL(discount, "discount", Real, Nullable, none())                                              \
    COL(variablePrice, "variable_price", Text, Nullable, none())                                   \
    COL(subItemJson, "sub_item_json", NullableJsonMap, Nullable, none())                           \
    COL(addonQtyJson, "addon_qty_json", NullableJsonMap, Nullable, none())                         \
    COL(payloadJson, "payload_json", JsonMap, NotNull, text("{}"))                                 \
    COL(addedAt, "added_at", DateTime, NotNull, now())                                             \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

class CartItemsTable;

struct CartItemData {
    POS_DB_CART_ITEMS_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(CartItemData, POS_DB_CART_ITEMS_COLUMNS)
};

struct CartItemsCompanion {
    POS_DB_CART_ITEMS_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_MEMBERS(CartItemsCompanion, CartItemData, POS_DB_CART_ITEMS_COLUMNS, false)
    POS_DB_COMPANION_INSERT(CartItemsCompanion, POS_DB_CART_ITEMS_COLUMNS)
};

struct CartItemsDef {
    POS_DB_TABLE_DEF(CartItemsTable, CartItemData, CartItemsCompanion, "cart_items",
                     POS_DB_CART_ITEMS_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_id}; }
    static std::vector<std::vector<int>> uniqueKeys() { return {}; }
};

// An edit of one cart line's priced columns. Each value that is set is written to its column and
// to the same key of the line's payload, in one statement, so the line reads back edited from
// either. Unset values stay as stored.
struct CartLineEdit {
    double totalPrice = 0;                  // total_price; payload "total_price", two decimals
    std::optional<qint64> qty;              // qty; payload "qty" as digits
    std::optional<double> price;            // price (the unit price); no payload key of its own
    std::optional<double> discount;         // discount; payload "discount", two decimals
    std::optional<QString> variablePrice;   // variable_price; payload "variable_price"
    std::optional<QString> priceDescriptor; // price_descriptor; payload "price"
    QDateTime updatedAt;                    // updated_at; the current time when not set
};

class CartItemsTable : public Table<CartItemsDef> {
public:
    using Table::Table;
    POS_DB_CART_ITEMS_COLUMNS(POS_DB_COLUMN_GETTER)

    // The condition that addresses one line: its cart, then its line id (two bound values).
    static constexpr std::string_view lineCondition =
        "\"local_cart_id\" = ? AND \"local_line_id\" = ?";

    // Writes `edit` to the line (localCartId, localLineId), columns and payload together.
    // A payload that is not a readable JSON object is left as it is. Returns the rows changed.
    // Refuses (InvalidDataError) an amount that is not finite, before any SQL runs.
    int updateLine(const QString& localCartId, const QString& localLineId,
                   const CartLineEdit& edit) const;
    // The line (localCartId, localLineId), or none. Copies of a cart never see each other's lines.
    std::optional<CartItemData> findLine(const QString& localCartId,
                                         const QString& localLineId) const;
    // Deletes the line (localCartId, localLineId); returns the rows deleted.
    int deleteLine(const QString& localCartId, const QString& localLineId) const;
};

} // namespace db
