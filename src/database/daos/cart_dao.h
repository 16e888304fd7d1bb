#pragma once

#include "database/connection/watched_query.h"
#include "database/daos/dao_base.h"
#include "database/tables/cart_headers_table.h"
#include "database/tables/cart_items_table.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace db {

// The status columns of a cart header that updateCartHeaderMeta may write; each value that is
// set is written, the others stay as stored.
struct CartHeaderMeta {
    std::optional<QString> status;
    std::optional<QString> queueReason;
    std::optional<bool> hasQueuedOrder;
    std::optional<bool> isPhoneOrder;
    std::optional<bool> synced;
    std::optional<QString> linkedLocalOrderId;
    std::optional<QString> lastError;
    std::optional<QDateTime> syncAttemptedAt;
    std::optional<QDateTime> syncedAt;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> customerEmail;
    std::optional<QString> customerAddress;
};

// Queries on the locally kept carts: cart_headers (one row per cart) and cart_items (its lines).
// A line is always addressed within its cart: copies of a cart keep their lines' ids.
class CartDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Every header, newest updated_at first.
    std::vector<CartHeaderData> getAllCartHeaders();
    // Insert, or update of the present columns of the header with the same local cart id.
    void upsertCartHeader(const CartHeadersCompanion& header);
    std::optional<CartHeaderData> getCartHeaderById(const QString& localCartId);
    int deleteCartHeader(const QString& localCartId);

    // The cart's lines in storage order.
    std::vector<CartItemData> getCartItemsByLocalCartId(const QString& localCartId);
    int deleteCartItemsByLocalCartId(const QString& localCartId);
    // Plain inserts in list order, all or none.
    void bulkInsertCartItems(const std::vector<CartItemsCompanion>& lines);
    // Plain insert; the new line's id.
    qint64 addToCart(const CartItemsCompanion& line);
    std::optional<CartItemData> getCartItemByLocalLineId(const QString& localCartId,
                                                         const QString& localLineId);
    int deleteCartItemByLocalLineId(const QString& localCartId, const QString& localLineId);
    // Gives the cart's lines the added and updated times that inserting them now would give;
    // lines that already have them are not written. The number of lines written.
    int stampCartItemsAsNew(const QString& localCartId);
    // Moves with every write to the lines and every rollback that undid one.
    quint64 cartItemsGeneration() const;
    // Writes the edit to the line's columns and its payload; false when the line id is empty or
    // no line changed.
    bool updateCartItem(const QString& localCartId, const QString& localLineId,
                        const CartLineEdit& edit);

    // Sets the values of `meta` that are set, and updated_at to now.
    void updateCartHeaderMeta(const QString& localCartId, const CartHeaderMeta& meta);

    // Phone-order carts in status "phone_order_pending" and not synced, newest first.
    std::vector<CartHeaderData> getPendingPhoneOrderCarts();
    // Headers not synced, newest first.
    std::vector<CartHeaderData> getCartHeadersBySyncedStatus();
    using HeadersWatch = WatchedQuery<std::vector<CartHeaderData>>;
    std::unique_ptr<HeadersWatch> watchCartHeadersBySyncedStatus(QObject* parent = nullptr);
};

} // namespace db
