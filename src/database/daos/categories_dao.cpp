/*
 * Stores and reads the cached categories, announcing the table after changes on the shared
 * connection. updateItemCount stands apart: it works on whichever table object it is given and
 * announces nothing, so replacedElsewhere exists to announce background writes once they are
 * committed.
 */
#include "database/daos/categories_dao.h"

namespace db {

namespace {
const QString kCategoriesTable = QStringLiteral("categories");
} // namespace

void CategoriesDao::upsertCategories(const std::vector<CategoriesCompanion>& categories) {
    if (categories.empty())
        return;
    m_db.transaction([&] {
        written(kCategoriesTable);
        const CategoriesTable& t = m_db.categories();
        // Both columns form the key: the same cat_id under two order types makes two rows.
        const ColumnSet key{t.catId(), t.orderCatType()};
        for (const CategoriesCompanion& c : categories)
            t.upsert(c, key);
    });
}

std::vector<Category> CategoriesDao::getCategoriesByOrderType(const QString& orderType) {
    return m_db.categories().select(
        "WHERE \"order_cat_type\" = ? ORDER BY \"category_order\" ASC, \"id\" ASC", orderType);
}

int CategoriesDao::updateItemCount(const CategoriesTable& t, const QString& catId,
                                   const QString& orderType, const QString& itemCount) {
    // Only the two columns set here are written; the others stay as stored.
    CategoriesCompanion c;
    c.itemCount = itemCount;
    c.updatedAt = QDateTime::currentDateTime();
    return t.update(c, "\"cat_id\" = ? AND \"order_cat_type\" = ?", catId, orderType);
}

void CategoriesDao::replacedElsewhere() {
    written(kCategoriesTable);
}

int CategoriesDao::deleteAllCategories() {
    const int n = m_db.categories().deleteAll();
    written(kCategoriesTable);
    return n;
}

} // namespace db
