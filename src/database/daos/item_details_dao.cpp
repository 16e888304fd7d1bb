/*
 * Keeps the cached item details, one row per item, order category and merchant, and announces the
 * table after its own upserts, deletes and those done in the background.
 */
#include "database/daos/item_details_dao.h"

namespace db {

namespace {
const QString kItemDetailsTable = QStringLiteral("item_details");
} // namespace

qint64 ItemDetailsDao::upsertItemDetail(const ItemDetailsCompanion& details) {
    const ItemDetailsTable& t = m_db.itemDetails();
    const qint64 id = t.upsert(details, upsertTarget(t));
    written(kItemDetailsTable);
    return id;
}

std::optional<ItemDetail> ItemDetailsDao::getItemDetailByCompositeKey(const QString& itemId,
                                                                      const QString& orderType) {
    // Without a merchant in the condition several rows can match; equal times are settled by the
    // higher id.
    return m_db.itemDetails().selectOne(
        "WHERE \"item_id\" = ? AND \"order_cat_type\" = ? ORDER BY \"updated_at\" DESC, \"id\" "
        "DESC LIMIT 1",
        itemId, orderType);
}

void ItemDetailsDao::upsertedElsewhere() {
    written(kItemDetailsTable);
}

int ItemDetailsDao::deleteAllItemDetails() {
    // Done before the delete, or a queued write could put old rows back into the emptied table.
    m_db.dropQueuedBackgroundWrites();
    const int n = m_db.itemDetails().deleteAll();
    written(kItemDetailsTable);
    return n;
}

} // namespace db
