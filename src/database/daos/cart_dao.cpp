/*
 * Reads and writes local carts through the table objects of the one shared database. Methods that
 * write announce their table with written(), which is what moves the write generation and reruns
 * watches; reads announce nothing. Single-statement writes announce after the statement, so one
 * that throws is not announced, while the bulk insert announces inside its transaction. Headers
 * and lines are deleted by separate calls, each announcing its own table only.
 */
#include "database/daos/cart_dao.h"

#include <QDebug>

#include <SQLiteCpp/Statement.h>

namespace db {

namespace {
const QString kHeaders = QStringLiteral("cart_headers");
const QString kItems = QStringLiteral("cart_items");
constexpr std::string_view kHeaderById = "WHERE \"local_cart_id\" = ?";
// Equal times come newest-inserted first, so the order is the same on every read.
constexpr std::string_view kNewestFirst = "ORDER BY \"updated_at\" DESC, rowid DESC";
} // namespace

std::vector<CartHeaderData> CartDao::getAllCartHeaders() {
    return m_db.cartHeaders().select(kNewestFirst);
}

void CartDao::upsertCartHeader(const CartHeadersCompanion& header) {
    const CartHeadersTable& t = m_db.cartHeaders();
    t.upsert(header, {t.localCartId()});
    written(kHeaders);
}

std::optional<CartHeaderData> CartDao::getCartHeaderById(const QString& localCartId) {
    return m_db.cartHeaders().selectOne(kHeaderById, localCartId);
}

// The table is announced even when no row matched and 0 is returned.
int CartDao::deleteCartHeader(const QString& localCartId) {
    const int n = m_db.cartHeaders().deleteWhere("\"local_cart_id\" = ?", localCartId);
    written(kHeaders);
    return n;
}

std::vector<CartItemData> CartDao::getCartItemsByLocalCartId(const QString& localCartId) {
    // SQLite promises no row order without ORDER BY, so the id keeps the lines in a fixed order.
    return m_db.cartItems().select("WHERE \"local_cart_id\" = ? ORDER BY \"id\"", localCartId);
}

int CartDao::deleteCartItemsByLocalCartId(const QString& localCartId) {
    const int n = m_db.cartItems().deleteWhere("\"local_cart_id\" = ?", localCartId);
    written(kItems);
    return n;
}

void CartDao::bulkInsertCartItems(const std::vector<CartItemsCompanion>& lines) {
    if (lines.empty())
        return;
    m_db.transaction([&] {
        // Noted ahead of the first insert, so the note is made even if a later insert throws and
        // the transaction is undone.
        written(kItems);
        const CartItemsTable& t = m_db.cartItems();
        for (const CartItemsCompanion& line : lines)
            t.insert(line);
    });
}

qint64 CartDao::addToCart(const CartItemsCompanion& line) {
    const qint64 id = m_db.cartItems().insert(line);
    written(kItems);
    return id;
}

std::optional<CartItemData> CartDao::getCartItemByLocalLineId(const QString& localCartId,
                                                              const QString& localLineId) {
    return m_db.cartItems().findLine(localCartId, localLineId);
}

int CartDao::deleteCartItemByLocalLineId(const QString& localCartId, const QString& localLineId) {
    const int n = m_db.cartItems().deleteLine(localCartId, localLineId);
    written(kItems);
    return n;
}

int CartDao::stampCartItemsAsNew(const QString& localCartId) {
    // The same expression as the columns' default, so the times are those an insert now gives.
    static const std::string sql = [] {
        // Whole seconds since 1970 as an integer. SQLite holds the current time still within one
        // step, so all uses in the statement agree.
        const std::string now = "CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)";
        // IS NOT counts a NULL time as different, where a plain inequality would yield NULL and
        // skip the line. With now at 1000, a line holding 1000 and 990 is written, and one holding
        // 1000 twice is left alone.
        return "UPDATE \"cart_items\" SET \"added_at\" = " + now + ", \"updated_at\" = " + now +
               " WHERE \"local_cart_id\" = ? AND (\"added_at\" IS NOT " + now +
               " OR \"updated_at\" IS NOT " + now + ")";
    }();
    auto st = m_db.executor().prepare(sql);
    bindArg(*st, 1, localCartId);
    const int n = st->exec();
    // When all lines already carry these times the generation stays put, so caches built on it
    // remain valid.
    if (n > 0)
        written(kItems);
    return n;
}

quint64 CartDao::cartItemsGeneration() const {
    return m_db.writeGeneration(kItems);
}

bool CartDao::updateCartItem(const QString& localCartId, const QString& localLineId,
                             const CartLineEdit& edit) {
    // Returns before the table is touched, so nothing is announced.
    if (localLineId.isEmpty())
        return false;
    const int n = m_db.cartItems().updateLine(localCartId, localLineId, edit);
    written(kItems);
    return n > 0;
}

void CartDao::updateCartHeaderMeta(const QString& localCartId, const CartHeaderMeta& meta) {
    qDebug().noquote() << "passed localCartId was: " + localCartId;
    qDebug().noquote() << "passed status was: " + meta.status.value_or(QStringLiteral("null"));
    // Starts with no column present; the tests below copy over just the values that are set. A
    // meta holding only synced therefore writes synced and updated_at. An unset value means "leave
    // as stored", so it cannot be used to clear a column to NULL.
    CartHeadersCompanion c;
    if (meta.status)
        c.status = *meta.status;
    if (meta.queueReason)
        c.queueReason = *meta.queueReason;
    if (meta.hasQueuedOrder)
        c.hasQueuedOrder = *meta.hasQueuedOrder;
    if (meta.isPhoneOrder)
        c.isPhoneOrder = *meta.isPhoneOrder;
    if (meta.synced)
        c.synced = *meta.synced;
    if (meta.linkedLocalOrderId)
        c.linkedLocalOrderId = *meta.linkedLocalOrderId;
    if (meta.lastError)
        c.lastError = *meta.lastError;
    if (meta.syncAttemptedAt)
        c.syncAttemptedAt = *meta.syncAttemptedAt;
    if (meta.syncedAt)
        c.syncedAt = *meta.syncedAt;
    if (meta.customerName)
        c.customerName = *meta.customerName;
    if (meta.customerPhone)
        c.customerPhone = *meta.customerPhone;
    if (meta.customerEmail)
        c.customerEmail = *meta.customerEmail;
    if (meta.customerAddress)
        c.customerAddress = *meta.customerAddress;
    // Set even when meta is empty, which moves the cart to the front of the newest-first lists.
    c.updatedAt = QDateTime::currentDateTime();
    // An unknown cart id changes no row and creates none; the caller is not told.
    m_db.cartHeaders().update(c, "\"local_cart_id\" = ?", localCartId);
    written(kHeaders);
}

std::vector<CartHeaderData> CartDao::getPendingPhoneOrderCarts() {
    // The order repeats kNewestFirst by hand, here and in the next query, so a change to one
    // belongs in all three.
    return m_db.cartHeaders().select(
        "WHERE \"is_phone_order\" = 1 AND \"status\" = 'phone_order_pending' AND \"synced\" = 0 "
        "ORDER BY \"updated_at\" DESC, rowid DESC");
}

std::vector<CartHeaderData> CartDao::getCartHeadersBySyncedStatus() {
    return m_db.cartHeaders().select(
        "WHERE \"synced\" = 0 ORDER BY \"updated_at\" DESC, rowid DESC");
}

// The query runs through this DAO, so the DAO has to outlive the watch. Only cart_headers is
// watched: a write to the lines alone does not rerun it.
std::unique_ptr<CartDao::HeadersWatch> CartDao::watchCartHeadersBySyncedStatus(QObject* parent) {
    return std::make_unique<HeadersWatch>(
        m_db, QSet<QString>{kHeaders}, [this] { return getCartHeadersBySyncedStatus(); }, parent);
}

} // namespace db
