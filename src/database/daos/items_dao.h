#pragma once

#include "database/daos/dao_base.h"
#include "database/daos/item_search_index.h"
#include "database/tables/items_table.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace db {

// Queries on the cached catalogue items, one copy per order category.
class ItemsDao : public DaoBase {
public:
    explicit ItemsDao(AppDatabase& db)
        : DaoBase(db)
        , m_index(db) {}

    // What an upsert of an item conflicts on: (item_id, cat_id, order_cat_type).
    static ColumnSet upsertTarget(const ItemsTable& t) {
        return {t.itemId(), t.catId(), t.orderCatType()};
    }
    // One upsert per element on upsertTarget, all or none.
    void upsertItems(const std::vector<ItemsCompanion>& items);
    // The items of the category and order category, in storage order.
    std::vector<Item> getItemsByCategoryAndType(const QString& catId, const QString& orderType);
    // The same list through any connection's items table (a worker's own).
    static std::vector<Item> itemsByCategoryAndType(const ItemsTable& items, const QString& catId,
                                                    const QString& orderType);
    // The first row (storage order) with that item id and order category.
    std::optional<Item> getItemByIdAndOrderType(const QString& itemId, const QString& orderType);
    int countItemsByOrderType(const QString& orderType);
    // The category ids that hold at least one item of the order category.
    QSet<QString> categoryIdsWithItems(const QString& orderType);
    // The items of the order category whose name, translated name, description, translated
    // description or barcode contains the text, compared after Unicode case folding; every
    // character of the text matches only itself. Storage order. Served by an in-memory copy that
    // each write through this DAO keeps current.
    std::vector<ItemListing> searchItems(const QString& text, const QString& orderType);
    // The same search as one scan in SQL: the reference the index must agree with, and the path
    // for a text that the index cannot take.
    std::vector<Item> searchItemsScan(const QString& text, const QString& orderType);
    // The hits of searchItems() for a text canSearch() takes, found off this thread
    // (ItemSearchIndex::searchInBackground); completeSearch() finishes them back on it.
    QFuture<ItemHits> searchItemsInBackground(const QString& text, const QString& orderType) {
        return m_index.searchInBackground(orderType, text);
    }
    void completeSearch(ItemHits& hits) { m_index.complete(hits); }
    // The items of the order category whose barcode equals the text exactly.
    std::vector<ItemListing> searchItemsByBarcode(const QString& barcode, const QString& orderType);
    // Drops the background writes of rows fetched before it and not yet begun
    // (AppDatabase::dropQueuedBackgroundWrites).
    int deleteAllItems();
    // Notes items upserted by a background write that committed (inside
    // AppDatabase::announceBackgroundWrite).
    void upsertedElsewhere();

    // Reads the search copy of every order category in the background (the database opened).
    void warmUpSearch() { m_index.warmUp(); }

    // The in-memory copy that serves the searches (for tests of how it follows writes).
    const ItemSearchIndex& searchIndex() const { return m_index; }

private:
    ItemSearchIndex m_index;
};

} // namespace db
