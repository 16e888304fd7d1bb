/*
 * Turns one column list into the row struct ItemDetail, the write-side ItemDetailsCompanion, the
 * definition ItemDetailsDef and the table class, so the four can't drift apart. The definition
 * ties the row and companion types to the SQL name and the keys, and the table class is built from
 * it through Table<ItemDetailsDef>. In the list, a Required column has no default, so an insert
 * has to bring its value, while a NotNull column names the default that stands in for a missing
 * one.
 */
#pragma once

#include "database/converters/record_converters.h"
#include "database/schema/table.h"

// The catalogue's item details (sizes and prices, add-on groups, cooking references, texts of the
// product dialog), once per item, merchant and order category.
#define POS_DB_ITEM_DETAILS_COLUMNS(COL)                                                           \
    COL(id, "id", Integer, AutoId, none())                                                         \
    COL(merchantId, "merchant_id", Text, Required, none())                                         \
    COL(catId, "cat_id", Text, Required, none())                                                   \
    COL(orderCatType, "order_cat_type", Text, Required, none())                                    \
    COL(singleItem, "single_item", Integer, NotNull, integer(1))                                   \
    COL(packagingFee, "packaging_fee", Text, Required, none())                                     \
    COL(packagingIncremental, "packaging_incremental", Text, Required, none())                     \
    COL(itemId, "item_id", Text, Required, none())                                                 \
    COL(itemName, "item_name", Text, Required, none())                                             \
    COL(itemDescription, "item_description", Text, Nullable, none())                               \
    COL(itemNameTrans, "item_name_trans", Text, Nullable, none())                                  \
    COL(itemDescriptionTrans, "item_description_trans", Text, Nullable, none())                    \
    COL(discount, "discount", Text, NotNull, text(""))                                             \
    COL(photo, "photo", Text, Nullable, none())                                                    \
    COL(pricesJson, "prices_json", PriceList, NotNull, text("[]"))                                 \
    COL(cookingRefJson, "cooking_ref_json", NullableJsonMap, Nullable, none())                     \
    COL(cookingRefTrans, "cooking_ref_trans", Text, NotNull, text(""))                             \
    COL(addonItemJson, "addon_item_json", NullableAddonList, Nullable, none())                     \
    COL(ingredientsJson, "ingredients_json", NullableJsonMap, Nullable, none())                    \
    COL(spicydish, "spicydish", Text, Nullable, none())                                            \
    COL(dish, "dish", Text, Nullable, none())                                                      \
    COL(twoFlavors, "two_flavors", Text, Nullable, none())                                         \
    COL(galleryPhoto, "gallery_photo", Text, Nullable, none())                                     \
    COL(notAvailable, "not_available", Text, Nullable, none())                                     \
    COL(dishListJson, "dish_list_json", JsonList, NotNull, text("[]"))                             \
    COL(galleryJson, "gallery_json", JsonList, NotNull, text("[]"))                                \
    COL(multiplePrice, "multiple_price", Boolean, NotNull, boolean(false))                         \
    COL(barcode, "barcode", Text, Nullable, none())                                                \
    COL(isVariablePrice, "is_variable_price", Text, NotNull, text("1"))                            \
    COL(createdAt, "created_at", DateTime, NotNull, now())                                         \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

// Declared ahead because ItemDetailsDef names this class, while the class itself derives from
// Table<ItemDetailsDef> and so has to come after it.
class ItemDetailsTable;

struct ItemDetail {
    // pricesJson, dishListJson and galleryJson fall back to an empty list, but cookingRefJson,
    // addonItemJson and ingredientsJson may be null, so a reader has to handle null for these
    // three. isVariablePrice is a text with default "1", unlike multiplePrice, which is a real
    // boolean.
    POS_DB_ITEM_DETAILS_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(ItemDetail, POS_DB_ITEM_DETAILS_COLUMNS)
};

struct ItemDetailsCompanion {
    POS_DB_ITEM_DETAILS_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_MEMBERS(ItemDetailsCompanion, ItemDetail, POS_DB_ITEM_DETAILS_COLUMNS, false)
    POS_DB_COMPANION_INSERT(ItemDetailsCompanion, POS_DB_ITEM_DETAILS_COLUMNS)
};

struct ItemDetailsDef {
    POS_DB_TABLE_DEF(ItemDetailsTable, ItemDetail, ItemDetailsCompanion, "item_details",
                     POS_DB_ITEM_DETAILS_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_id}; }
    // catId is left out of the key on purpose of the row count: item "12" of merchant "3" under
    // "dinein" has one row, even if it is listed in categories "5" and "7", and that row holds a
    // single cat_id. The same item under another orderCatType gets its own row. The three key
    // columns are Required, so none of them is null.
    static std::vector<std::vector<int>> uniqueKeys() {
        return {{idx_itemId, idx_merchantId, idx_orderCatType}};
    }
};

// Inherits the constructors of Table unchanged and adds one getter per column, so queries name
// columns through members instead of SQL strings.
class ItemDetailsTable : public Table<ItemDetailsDef> {
public:
    using Table::Table;
    POS_DB_ITEM_DETAILS_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
