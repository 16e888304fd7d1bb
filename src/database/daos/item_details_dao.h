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

    // Upsert on (item_id, order_cat_type, merchant_id); the row id.
    qint64 upsertItemDetail(const ItemDetailsCompanion& details);
    // The same for a row made ready beforehand (ItemDetailsTable::prepare).
    qint64 upsertItemDetail(const PreparedRow& details);
    // The details of the item in the order category. The table holds one merchant's catalogue;
    // should rows of several merchants be there, the one written last wins.
    std::optional<ItemDetail> getItemDetailByCompositeKey(const QString& itemId,
                                                          const QString& orderType);
    int deleteAllItemDetails();
};

} // namespace db
