/*
 * Declares the cart_headers table from a single column list. The list takes a macro name as COL
 * and applies it to one column after another, so the row struct, the companion, the table
 * definition and the column getters expand the same text and stay in step. CartHeadersDef ties the
 * row and companion types to the SQL name, and CartHeadersTable hands that definition to the
 * generic Table template, whose constructors it inherits. A new column is one new COL entry with
 * its member name, SQL name, type, kind and default.
 */
#pragma once

#include "database/schema/table.h"

// One header per cart kept on the device (the working cart, saved and queued carts, local phone
// orders, split-bill sessions); its lines are cart_items rows with the same local_cart_id.
#define POS_DB_CART_HEADERS_COLUMNS(COL)                                                           \
    COL(localCartId, "local_cart_id", Text, Required, none())                                      \
    COL(status, "status", Text, NotNull, text("active"))                                           \
    COL(queueReason, "queue_reason", Text, NotNull, text(""))                                      \
    COL(orderType, "order_type", Text, NotNull, text("pickup"))                                    \
    COL(orderCategory, "order_category", Text, NotNull, text("dinein"))                            \
    COL(isPhoneOrder, "is_phone_order", Boolean, NotNull, boolean(false))                          \
    COL(tableNumber, "table_number", Text, Nullable, none())                                       \
    COL(customerName, "customer_name", Text, Nullable, none())                                     \
    COL(customerPhone, "customer_phone", Text, Nullable, none())                                   \
    COL(customerEmail, "customer_email", Text, Nullable, none())                                   \
    COL(customerAddress, "customer_address", Text, Nullable, none())                               \
    COL(notes, "notes", Text, Nullable, none())                                                    \
    COL(currency, "currency", Text, NotNull, text(""))                                             \
    COL(itemCount, "item_count", Integer, NotNull, integer(0))                                     \
    COL(itemSubtotal, "item_subtotal", Real, NotNull, real(0.0))                                   \
    COL(discountTotal, "discount_total", Real, NotNull, real(0.0))                                 \
    COL(taxTotal, "tax_total", Real, NotNull, real(0.0))                                           \
    COL(feeTotal, "fee_total", Real, NotNull, real(0.0))                                           \
    COL(grandTotal, "grand_total", Real, NotNull, real(0.0))                                       \
    COL(adjustmentsJson, "adjustments_json", JsonMap, NotNull, text("{}"))                         \
    COL(payloadJson, "payload_json", JsonMap, NotNull, text("{}"))                                 \
    COL(hasQueuedOrder, "has_queued_order", Boolean, NotNull, boolean(false))                      \
    COL(synced, "synced", Boolean, NotNull, boolean(false))                                        \
    COL(linkedLocalOrderId, "linked_local_order_id", Text, Nullable, none())                       \
    COL(lastError, "last_error", Text, Nullable, none())                                           \
    COL(syncAttemptedAt, "sync_attempted_at", DateTime, Nullable, none())                          \
    COL(syncedAt, "synced_at", DateTime, Nullable, none())                                         \
    COL(createdAt, "created_at", DateTime, NotNull, now())                                         \
    COL(updatedAt, "updated_at", DateTime, NotNull, now())

namespace db {

// Declared ahead because the definition struct names the table class, while the table class takes
// that struct as the template argument of its base.
class CartHeadersTable;

struct CartHeaderData {
    POS_DB_CART_HEADERS_COLUMNS(POS_DB_ROW_FIELD)
    POS_DB_ROW_MEMBERS(CartHeaderData, POS_DB_CART_HEADERS_COLUMNS)
};

// Built only in its all-optional form (no insert constructor).
struct CartHeadersCompanion {
    // In a nullable column null and absent differ: null in lastError clears a stored message,
    // absent keeps it. For a NOT NULL column such as synced, null is refused, so leave it absent
    // or give a value. A new row that sets just localCartId takes the list's defaults: status
    // "active", order type "pickup", zero totals and "{}" in both JSON columns. localCartId itself
    // has no default, so the caller has to set it.
    POS_DB_CART_HEADERS_COLUMNS(POS_DB_COMPANION_FIELD)
    POS_DB_COMPANION_ROWID
    POS_DB_COMPANION_MEMBERS(CartHeadersCompanion, CartHeaderData, POS_DB_CART_HEADERS_COLUMNS,
                             true)
};

struct CartHeadersDef {
    POS_DB_TABLE_DEF(CartHeadersTable, CartHeaderData, CartHeadersCompanion, "cart_headers",
                     POS_DB_CART_HEADERS_COLUMNS)
    static std::vector<int> primaryKey() { return {idx_localCartId}; }
    // No further keys: local_cart_id is already the primary key, so a cart has one header, and
    // cart_items rows repeat that text to refer to it.
    static std::vector<std::vector<int>> uniqueKeys() { return {}; }
};

class CartHeadersTable : public Table<CartHeadersDef> {
public:
    using Table::Table;
    POS_DB_CART_HEADERS_COLUMNS(POS_DB_COLUMN_GETTER)
};

} // namespace db
