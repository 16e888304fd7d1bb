/*
 * Reads and writes the rows of the items table and keeps the in-memory search copy in step with
 * them. An upsert or a full delete runs in one transaction: it changes the rows, calls written()
 * to move the table's write generation on, then reports the new generation to the copy, in that
 * order. Plain lookups go straight to the table, while text and barcode searches are answered by
 * the copy. A text the copy cannot take is searched by a scan in SQL instead.
 */
#include "database/daos/items_dao.h"

#include "database/connection/text_fold.h"

#include "database/schema/column_kinds.h"
#include "database/schema/errors.h"
#include "database/schema/executor.h"

#include <SQLiteCpp/Statement.h>

#include <stdexcept>
#include <string_view>

namespace db {

namespace {
const QString kItemsTable = QStringLiteral("items");

// Takes the row apart by moving its texts out, so the caller must not read the row afterwards. The
// SQL fallback of searchItems() uses it to return the same type as the copy does.
ItemListing listingOf(Item&& row) {
    ItemListing l;
    l.itemId = std::move(row.itemId);
    l.catId = std::move(row.catId);
    l.packagingFee = std::move(row.packagingFee);
    l.packagingIncremental = std::move(row.packagingIncremental);
    l.itemName = std::move(row.itemName);
    l.itemNameTrans = std::move(row.itemNameTrans);
    l.itemDescription = std::move(row.itemDescription);
    l.itemDescriptionTrans = std::move(row.itemDescriptionTrans);
    l.discount = std::move(row.discount);
    l.dish = std::move(row.dish);
    l.photo = std::move(row.photo);
    l.photoUrl = std::move(row.photoUrl);
    l.iconDish = std::move(row.iconDish);
    l.barcode = std::move(row.barcode);
    l.singleItem = row.singleItem;
    l.cookingRef = std::move(row.cookingRef);
    l.prices = QList<model::Price>(row.pricesJson.begin(), row.pricesJson.end());
    return l;
}

} // namespace

void ItemsDao::upsertItems(const std::vector<ItemsCompanion>& items) {
    // An empty list leaves the generation alone and queues no refresh, so a current copy stays
    // current.
    if (items.empty())
        return;
    // Read before written() moves it: only a copy that is current at this value may be patched
    // with the new rows.
    const quint64 before = m_db.writeGeneration(kItemsTable);
    // Whether it commits or rolls back, a copy it left stale is read again in the background.
    m_index.scheduleRefresh();
    m_db.transaction([&] {
        written(kItemsTable);
        const ItemsTable& t = m_db.items();
        const ColumnSet key = upsertTarget(t);
        for (const ItemsCompanion& item : items)
            t.upsert(item, key);
        // Inside the transaction: a rollback moves the generation on and the copy reads anew.
        m_index.rowsUpserted(items, before, m_db.writeGeneration(kItemsTable));
    });
}

std::vector<Item> ItemsDao::getItemsByCategoryAndType(const QString& catId,
                                                      const QString& orderType) {
    return itemsByCategoryAndType(m_db.items(), catId, orderType);
}

std::vector<Item> ItemsDao::itemsByCategoryAndType(const ItemsTable& items, const QString& catId,
                                                   const QString& orderType) {
    return items.select("WHERE \"cat_id\" = ? AND \"order_cat_type\" = ? ORDER BY \"id\"", catId,
                        orderType);
}

std::optional<Item> ItemsDao::getItemByIdAndOrderType(const QString& itemId,
                                                      const QString& orderType) {
    // The upsert key includes the category, so one item id can have several rows in an order
    // category: stored under categories 1 and 2, it matches twice, and the lower row id wins.
    return m_db.items().selectOne(
        "WHERE \"item_id\" = ? AND \"order_cat_type\" = ? ORDER BY \"id\" LIMIT 1", itemId,
        orderType);
}

int ItemsDao::countItemsByOrderType(const QString& orderType) {
    return int(m_db.items().count("\"order_cat_type\" = ?", orderType));
}

QSet<QString> ItemsDao::categoryIdsWithItems(const QString& orderType) {
    QSet<QString> out;
    // Reads the single column it needs instead of mapping whole rows. Parameters count from 1,
    // result columns from 0.
    auto statement = m_db.executor().prepare(
        std::string("SELECT DISTINCT \"cat_id\" FROM \"items\" WHERE \"order_cat_type\" = ?"));
    statement->bind(1, orderType.toStdString());
    while (statement->executeStep())
        out.insert(QString::fromStdString(statement->getColumn(0).getString()));
    return out;
}

std::vector<ItemListing> ItemsDao::searchItems(const QString& text, const QString& orderType) {
    if (!ItemSearchIndex::canSearch(text)) {
        std::vector<ItemListing> out;
        for (Item& row : searchItemsScan(text, orderType))
            out.push_back(listingOf(std::move(row)));
        return out;
    }
    return m_index.search(orderType, text);
}

std::vector<Item> ItemsDao::searchItemsScan(const QString& text, const QString& orderType) {
    // Built once, on the first call, since only the bound values differ between searches.
    static const std::string tail =
        "WHERE \"order_cat_type\" = ? AND (" + foldedContains("item_name").toStdString() + " OR " +
        foldedContains("item_name_trans").toStdString() + " OR " +
        foldedContains("item_description").toStdString() + " OR " +
        foldedContains("item_description_trans").toStdString() + " OR " +
        foldedContains("barcode").toStdString() + ") ORDER BY \"id\"";
    // Folded once and bound five times, once per searched column, after the order category.
    const QString needle = foldCase(text);
    return m_db.items().select(tail, orderType, needle, needle, needle, needle, needle);
}

std::vector<ItemListing> ItemsDao::searchItemsByBarcode(const QString& barcode,
                                                        const QString& orderType) {
    // The index takes the order category first, the reverse of this method; both are QString, so a
    // swap would still compile.
    return m_index.barcode(orderType, barcode);
}

void ItemsDao::upsertedElsewhere() {
    // The search copy goes stale and is read again in the background: patching it would read
    // every written row back here, on the thread the background write is meant to spare.
    written(kItemsTable);
}

int ItemsDao::deleteAllItems() {
    // Done before the delete, so that a write still queued cannot put old rows back into the
    // emptied table.
    m_db.dropQueuedBackgroundWrites();
    // A transaction of its own, so that the copy is emptied before the change is announced.
    return m_db.transaction([&] {
        const int n = m_db.items().deleteAll();
        written(kItemsTable);
        m_index.allRowsDeleted(m_db.writeGeneration(kItemsTable));
        return n;
    });
}

} // namespace db
