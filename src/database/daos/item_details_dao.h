#pragma once

#include "database/daos/dao_base.h"
#include "database/tables/item_details_table.h"

#include <QString>

#include <optional>

namespace db {

// Queries on the cached item details.
class ItemDetailsDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // What an upsert of details conflicts on: (item_id, order_cat_type, merchant_id).
    static ColumnSet upsertTarget(const ItemDetailsTable& t) {
        return {t.itemId(), t.orderCatType(), t.merchantId()};
    }
    // Upsert on upsertTarget; the row id.
    qint64 upsertItemDetail(const ItemDetailsCompanion& details);
    // The details of the item in the order category. The table holds one merchant's catalogue;
    // should rows of several merchants be there, the one written last wins.
    std::optional<ItemDetail> getItemDetailByCompositeKey(const QString& itemId,
                                                          const QString& orderType);
    // Drops the background writes of rows fetched before it and not yet begun
    // (AppDatabase::dropQueuedBackgroundWrites).
    int deleteAllItemDetails();
    // Notes details rows upserted by a background write (inside AppDatabase's announcement).
    void upsertedElsewhere();
};

} // namespace db
