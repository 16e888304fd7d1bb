#pragma once

#include "database/daos/dao_base.h"
#include "database/tables/categories_table.h"

#include <QString>

#include <vector>

namespace db {

// Queries on the cached categories, one copy per order category.
class CategoriesDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // One upsert per element on (cat_id, order_cat_type), all or none.
    void upsertCategories(const std::vector<CategoriesCompanion>& categories);
    // The categories of the order category by category_order, then in the order first stored.
    std::vector<Category> getCategoriesByOrderType(const QString& orderType);
    // Sets item_count of the category (catId, orderType) on any connection's table (a background
    // write's); notes nothing. Returns the rows changed.
    static int updateItemCount(const CategoriesTable& t, const QString& catId,
                               const QString& orderType, const QString& itemCount);
    int deleteAllCategories();
    // Notes categories replaced by a background write that committed (inside
    // AppDatabase::announceBackgroundWrite).
    void replacedElsewhere();
};

} // namespace db
