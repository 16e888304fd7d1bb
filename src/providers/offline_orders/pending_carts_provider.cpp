/*
 * Keeps an in-memory list of saved cart summaries in step with the stored headers, and deletes,
 * reads or resumes single carts. Watch notifications and refresh() both rebuild the whole list
 * through apply(), which emits nothing itself. Listeners learn of a new list from the
 * setLoading(false) that follows, so that order must be kept.
 */
#include "providers/offline_orders/pending_carts_provider.h"

#include "providers/order/order_provider.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(lcPendingCarts, "pos.pending_carts")
}

PendingCartsProvider::PendingCartsProvider(QObject* parent)
    : QObject(parent) {}

PendingCartsProvider::~PendingCartsProvider() = default;

// Emits even when the flag keeps its value, because the same signal also announces a replaced
// list.
void PendingCartsProvider::setLoading(bool loading) {
    m_isLoading = loading;
    emit changed();
}

void PendingCartsProvider::apply(const QList<model::CartHeaderSnapshot>& headers) {
    m_summaries = model::buildPendingCartSummaries(headers, m_now());
}

void PendingCartsProvider::initialize() {
    if (m_isInitialized)
        return;
    // Set before subscribing: setLoading() emits changed() on the way, and a slot calling
    // initialize() again must not subscribe twice.
    m_isInitialized = true;
    subscribe();
}

void PendingCartsProvider::subscribe() {
    m_subscription.reset();
    setLoading(true);
    try {
        m_subscription = LocalDatabase::watchCartHeaders();
    } catch (const std::exception& error) {
        qCWarning(lcPendingCarts) << "saved carts could not be watched:" << error.what();
        setLoading(false);
        return;
    }
    // The lambda may hold this raw pointer because its connection ends when the watch is
    // destroyed.
    LocalDatabase::CartHeadersWatch* watch = m_subscription.get();
    const auto emitted = [this, watch] {
        apply(watch->value());
        setLoading(false);
    };
    connect(watch, &db::QueryWatcher::changed, this, emitted);
    connect(watch, &db::QueryWatcher::failed, this, [this] { setLoading(false); });
    // Signals sent before the connects are missed, so the watch's present state is taken by hand;
    // after an error the list stays as it was.
    if (watch->lastError().isEmpty())
        emitted();
    else
        setLoading(false);
}

QCoro::Task<void> PendingCartsProvider::refresh() {
    setLoading(true);
    try {
        apply(LocalDatabase::getCartHeaders());
    } catch (const std::exception& error) {
        qCWarning(lcPendingCarts) << "saved carts could not be read:" << error.what();
    }
    setLoading(false);
    co_return;
}

QCoro::Task<void> PendingCartsProvider::deleteCart(QString localCartId) {
    LocalDatabase::deleteCartSnapshot(localCartId);
    co_await refresh();
}

QCoro::Task<bool> PendingCartsProvider::resumeCart(OrderProvider& order, QString localCartId) {
    setLoading(true);
    bool resumed = false;
    try {
        const std::optional<model::CartSnapshotBundle> bundle =
            LocalDatabase::getCartSnapshotBundle(localCartId);
        if (bundle) {
            // A cart of another category brings that category's menu with it (the cart engine
            // keeps the two together).
            order.loadCartFromSnapshot(*bundle);
            order.refreshLocalCartSummaries();
            emit order.changed();
            // Set last, so a throw in any step above reports false.
            resumed = true;
        }
    } catch (const std::exception& error) {
        qCWarning(lcPendingCarts) << "saved cart could not be resumed:" << error.what();
    }
    setLoading(false);
    co_return resumed;
}

// Leaves the loading flag alone and emits nothing; a missing cart gives an empty list without a
// log line.
QCoro::Task<QList<model::CartItem>> PendingCartsProvider::getCartItems(QString localCartId) {
    try {
        const std::optional<model::CartSnapshotBundle> bundle =
            LocalDatabase::getCartSnapshotBundle(localCartId);
        if (bundle)
            co_return bundle->items;
    } catch (const std::exception& error) {
        qCWarning(lcPendingCarts) << "saved cart lines could not be read:" << error.what();
    }
    co_return QList<model::CartItem>{};
}

#include "moc_pending_carts_provider.cpp"
