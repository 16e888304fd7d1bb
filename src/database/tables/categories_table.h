/*
 * Declares the categories table: one column list is expanded into the row, the companion, the
 * definition and the getters, and CategoriesTable passes the definition to the generic Table. The
 * local id identifies a row, while cat_id and order_cat_type together identify a menu category
 * within one order category.
 */
#pragma once

#include "database/schema/table.h"

// The menu's categories, once per category and order category ("dinein", "takeaway", "phone").
#define POS_DB_CATEGORIES_COLUMNS(COL)                                                             \
    COL(id, "id", Integer, AutoId, none())                                                         \
    COL(catId, "cat_id", Text, Required, none())                                                   \
    COL(orderCatType, "order_cat_type", Text, Required, none())                                    \
    COL(categoryName, "category_name", Text, Required, none())                                     \
    COL(categoryDescription, "category_description", Text, Nullable, none())                       \
    COL(photo, "photo", Text, Nullable, none())                                                    \
    COL(dish, "dish", Text, Nullable, none())                                                      \
    COL(categoryNameTrans, "category_name_trans", Text, Nullable, none())                          \
    COL(categoryDescriptionTrans, "category_description_trans", Text, Nullable, none())            \
    COL(photoUrl, "photo_url", Text, Nullable, none())                                             \
    COL(dishList, "dish_list", Text, Nullable, none())                                             \
    COL(itemCount, "item_count", Text, Nullable, none())                                           \
    COL(categoryOrder, "category_order", Integer, NotNull, integer(0))                             \
    COL(createdAt, "created_at", DateTime, NotNull, now())                                         \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

class CategoriesTable;

struct Category {
    POS_DB_CATEGORIES_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(Category, POS_DB_CATEGORIES_COLUMNS)
};

// An insert has to give catId, orderCatType and categoryName, which have no default; categoryOrder
// falls back to 0 when absent. itemCount is text that may be null, unlike the integer item_count
// of cart_headers.
struct CategoriesCompanion {
    POS_DB_CATEGORIES_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_MEMBERS(CategoriesCompanion, Category, POS_DB_CATEGORIES_COLUMNS, false)
    POS_DB_COMPANION_INSERT(CategoriesCompanion, POS_DB_CATEGORIES_COLUMNS)
};

struct CategoriesDef {
    POS_DB_TABLE_DEF(CategoriesTable, Category, CategoriesCompanion, "categories",
                     POS_DB_CATEGORIES_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_id}; }
    // The inner list is one key over two columns. Category "12" may have a "dinein" and a
    // "takeaway" row, but a second "12" with "dinein" is a duplicate. Split into two lists, it
    // would allow a cat_id just once.
    static std::vector<std::vector<int>> uniqueKeys() { return {{idx_catId, idx_orderCatType}}; }
};

class CategoriesTable : public Table<CategoriesDef> {
public:
    using Table::Table;
    POS_DB_CATEGORIES_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
