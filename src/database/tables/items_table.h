/*
 * Describes the items table from a single column list, which the macros below expand into the row,
 * the companion for writes, the table definition and the column getters. A change to a column
 * therefore belongs in the list, and the keys in ItemsDef refer to columns by their idx_
 * constants, so renaming a key column means changing the key as well. The surrogate id is the
 * primary key; the natural identity of a row lies in the unique key.
 */
#pragma once

#include "database/converters/record_converters.h"
#include "database/schema/table.h"

// The catalogue's item lists: one row per item, category and order category. Money and flags
// stay the texts the back end sent.
#define POS_DB_ITEMS_COLUMNS(COL)                                                                  \
    COL(id, "id", Integer, AutoId, none())                                                         \
    COL(itemId, "item_id", Text, Required, none())                                                 \
    COL(catId, "cat_id", Text, Required, none())                                                   \
    COL(orderCatType, "order_cat_type", Text, Required, none())                                    \
    COL(packagingFee, "packaging_fee", Text, Required, none())                                     \
    COL(packagingIncremental, "packaging_incremental", Text, Required, none())                     \
    COL(itemName, "item_name", Text, Required, none())                                             \
    COL(itemNameTrans, "item_name_trans", Text, Nullable, none())                                  \
    COL(itemDescription, "item_description", Text, Nullable, none())                               \
    COL(itemDescriptionTrans, "item_description_trans", Text, Nullable, none())                    \
    COL(discount, "discount", Text, Nullable, none())                                              \
    COL(dish, "dish", Text, Nullable, none())                                                      \
    COL(photo, "photo", Text, Nullable, none())                                                    \
    COL(photoUrl, "photo_url", Text, Nullable, none())                                             \
    COL(iconDish, "icon_dish", Text, Nullable, none())                                             \
    COL(barcode, "barcode", Text, Nullable, none())                                                \
    COL(singleItem, "single_item", Integer, NotNull, integer(1))                                   \
    COL(cookingRef, "cooking_ref", Text, Nullable, none())                                         \
    COL(pricesJson, "prices_json", PriceList, NotNull, text("[]"))                                 \
    COL(createdAt, "created_at", DateTime, NotNull, now())                                         \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

class ItemsTable;

struct Item {
    // discount is nullable here, whereas the item details default it to an empty text, so code
    // that serves both tables has to accept null as well as "". pricesJson is the one converted
    // column and defaults to an empty list.
    POS_DB_ITEMS_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(Item, POS_DB_ITEMS_COLUMNS)
};

struct ItemsCompanion {
    POS_DB_ITEMS_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_MEMBERS(ItemsCompanion, Item, POS_DB_ITEMS_COLUMNS, false)
    POS_DB_COMPANION_INSERT(ItemsCompanion, POS_DB_ITEMS_COLUMNS)
};

struct ItemsDef {
    POS_DB_TABLE_DEF(ItemsTable, Item, ItemsCompanion, "items", POS_DB_ITEMS_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_id}; }
    // Unlike the item details, the category is part of this key: item "12" listed in categories
    // "3" and "4" for "dinein" takes two rows. The table has no merchant column, so the same three
    // values coming from a second merchant would meet the existing row.
    static std::vector<std::vector<int>> uniqueKeys() {
        return {{idx_itemId, idx_catId, idx_orderCatType}};
    }
};

// Comes after ItemsDef because its base class is instantiated from that definition; the forward
// declaration above lets the definition name this class first.
class ItemsTable : public Table<ItemsDef> {
public:
    using Table::Table;
    POS_DB_ITEMS_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
