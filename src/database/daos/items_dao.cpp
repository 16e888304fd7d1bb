#include "database/daos/items_dao.h"

#include "database/connection/text_fold.h"

#include <array>
#include <iterator>
#include <tuple>

namespace db {

namespace {
const QString kTable = QStringLiteral("items");
} // namespace

void ItemsDao::upsertItems(const std::vector<ItemsCompanion>& items) {
    if (items.empty())
        return;
    m_db.transaction([&] {
        written(kTable);
        const ItemsTable& t = m_db.items();
        const ColumnSet key{t.itemId(), t.catId(), t.orderCatType()};
        for (const ItemsCompanion& c : items)
            t.upsert(c, key);
    });
}

std::vector<Item> ItemsDao::getItemsByCategoryAndType(const QString& catId,
                                                      const QString& orderType) {
    return m_db.items().select("WHERE \"cat_id\" = ? AND \"order_cat_type\" = ? ORDER BY \"id\"",
                               catId, orderType);
}

std::optional<Item> ItemsDao::getItemByIdAndOrderType(const QString& itemId,
                                                      const QString& orderType) {
    return m_db.items().selectOne(
        "WHERE \"item_id\" = ? AND \"order_cat_type\" = ? ORDER BY \"id\" LIMIT 1", itemId,
        orderType);
}

int ItemsDao::countItemsByOrderType(const QString& orderType) {
    return int(m_db.items().count("\"order_cat_type\" = ?", orderType));
}

std::vector<Item> ItemsDao::rowsByIds(const std::vector<qint64>& ids) {
    // Chunks of a fixed size keep one statement shape; the last chunk is padded with an id that
    // no row has. The ids come in storage order, and so do the rows of each chunk.
    constexpr int kChunk = 32;
    static const std::string tail = [] {
        std::string t = "WHERE \"id\" IN (?";
        for (int i = 1; i < kChunk; ++i)
            t += ", ?";
        return t + ") ORDER BY \"id\"";
    }();
    std::vector<Item> rows;
    rows.reserve(ids.size());
    const ItemsTable& t = m_db.items();
    for (size_t from = 0; from < ids.size(); from += kChunk) {
        std::array<qint64, kChunk> chunk;
        chunk.fill(-1);
        std::copy_n(ids.begin() + std::ptrdiff_t(from), std::min<size_t>(kChunk, ids.size() - from),
                    chunk.begin());
        std::vector<Item> part =
            std::apply([&](auto... id) { return t.select(tail, id...); }, chunk);
        std::move(part.begin(), part.end(), std::back_inserter(rows));
    }
    return rows;
}

std::vector<Item> ItemsDao::searchItems(const QString& text, const QString& orderType) {
    if (!ItemSearchIndex::canSearch(text))
        return searchItemsScan(text, orderType);
    return rowsByIds(m_index.search(orderType, text));
}

std::vector<Item> ItemsDao::searchItemsScan(const QString& text, const QString& orderType) {
    static const std::string tail =
        "WHERE \"order_cat_type\" = ? AND (" + foldedContains("item_name").toStdString() + " OR " +
        foldedContains("item_name_trans").toStdString() + " OR " +
        foldedContains("item_description").toStdString() + " OR " +
        foldedContains("item_description_trans").toStdString() + " OR " +
        foldedContains("barcode").toStdString() + ") ORDER BY \"id\"";
    const QString needle = foldCase(text);
    return m_db.items().select(tail, orderType, needle, needle, needle, needle, needle);
}

std::vector<Item> ItemsDao::searchItemsByBarcode(const QString& barcode, const QString& orderType) {
    return rowsByIds(m_index.barcode(orderType, barcode));
}

int ItemsDao::deleteAllItems() {
    const int n = m_db.items().deleteAll();
    written(kTable);
    return n;
}

} // namespace db
