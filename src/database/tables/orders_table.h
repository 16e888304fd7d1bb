#pragma once

#include "database/schema/table.h"

// The local order queue: every order the device records, queued or sent at once; rows stay after
// upload, marked synced.
#define POS_DB_ORDERS_COLUMNS(COL)                                                                 \
    COL(id, "id", Integer, AutoId, none())                                                         \
    COL(orderId, "order_id", Text, Required, none())                                               \
    COL(localOrderId, "local_order_id", Text, Nullable, none())                                    \
    COL(orderNumber, "order_number", Text, Required, none())                                       \
    COL(orderType, "order_type", Text, Required, none())                                           \
    COL(orderCategory, "order_category", Text, NotNull, text("dinein"))                            \
    COL(localCartId, "local_cart_id", Text, Nullable, none())                                      \
    COL(customer, "customer", Text, NotNull, text(""))                                             \
    COL(dateCreated, "date_created", Text, NotNull, text(""))                                      \
    COL(merchantName, "merchant_name", Text, NotNull, text(""))                                    \
    COL(status, "status", Text, NotNull, text("pending"))                                          \
    COL(totalWTax, "total_w_tax", Text, NotNull, text("0"))                                        \
    COL(totalQty, "total_qty", Integer, NotNull, integer(0))                                       \
    COL(synced, "synced", Boolean, NotNull, boolean(false))                                        \
    COL(syncAttemptedAt, "sync_attempted_at", DateTime, Nullable, none())                          \
    COL(syncedAt, "synced_at", DateTime, Nullable, none())                                         \
    COL(orderDataJson, "order_data_json", JsonMap, NotNull, text("{}"))                            \
    COL(createdAt, "created_at", DateTime, NotNull, now())                                         \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

class OrdersTable;

struct Order {
    POS_DB_ORDERS_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(Order, POS_DB_ORDERS_COLUMNS)
};

// Built only in its all-optional form (no insert constructor).
struct OrdersCompanion {
    POS_DB_ORDERS_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_MEMBERS(OrdersCompanion, Order, POS_DB_ORDERS_COLUMNS, false)
};

struct OrdersDef {
    POS_DB_TABLE_DEF(OrdersTable, Order, OrdersCompanion, "orders", POS_DB_ORDERS_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_id}; }
    static std::vector<std::vector<int>> uniqueKeys() {
        return {{idx_orderId}, {idx_localOrderId}};
    }
    // An upsert that meets an uploaded order keeps its upload state: the synced flag, status,
    // server order id and number, and sync time stay as stored, so writing the order again never
    // makes it waiting (and uploaded a second time). `incoming` is the value the insert carries.
    static std::optional<std::string> upsertUpdateValue(int index, const std::string& incoming) {
        auto keep = [&](const char* column) {
            return "CASE WHEN \"orders\".\"synced\" <> 0 THEN \"orders\".\"" + std::string(column) +
                   "\" ELSE " + incoming + " END";
        };
        switch (index) {
        case idx_synced:
            return "MAX(\"orders\".\"synced\", " + incoming + ")";
        case idx_status:
            return keep("status");
        case idx_orderId:
            return keep("order_id");
        case idx_orderNumber:
            return keep("order_number");
        case idx_syncedAt:
            return keep("synced_at");
        default:
            return std::nullopt;
        }
    }
};

class OrdersTable : public Table<OrdersDef> {
public:
    using Table::Table;
    POS_DB_ORDERS_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
