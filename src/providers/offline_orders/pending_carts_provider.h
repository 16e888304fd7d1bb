#pragma once

#include "data/local_database.h"
#include "model/cart_item_model.h"
#include "model/pending_cart/pending_cart_summary.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class OrderProvider;

// The carts kept on the device that are still being worked on, for the saved-carts page: a live
// list of the stored cart headers as summaries. It stays empty until initialize() is first
// called.
class PendingCartsProvider : public QObject {
    Q_OBJECT
public:
    explicit PendingCartsProvider(QObject* parent = nullptr);
    ~PendingCartsProvider() override;

    bool isInitialized() const { return m_isInitialized; }
    bool isLoading() const { return m_isLoading; }
    const QList<model::PendingCartSummary>& summaries() const { return m_summaries; }

    // Follows the stored cart headers from the first call on.
    void initialize();
    // Reads the headers once more; a failed read keeps the list.
    QCoro::Task<void> refresh();
    // Deletes the cart's stored copy, then reads the list again. A failure reaches the caller.
    QCoro::Task<void> deleteCart(QString localCartId);
    // Loads the stored cart into the cart engine; false when it is gone or cannot be loaded.
    QCoro::Task<bool> resumeCart(OrderProvider& order, QString localCartId);
    // The stored lines of the cart; none when it is gone or cannot be read.
    QCoro::Task<QList<model::CartItem>> getCartItems(QString localCartId);

    // The clock that dates a header without a change time (the wall clock by default).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void changed();

private:
    void subscribe();
    void apply(const QList<model::CartHeaderSnapshot>& headers);
    void setLoading(bool loading);

    bool m_isInitialized = false;
    bool m_isLoading = false;
    QList<model::PendingCartSummary> m_summaries;
    std::unique_ptr<LocalDatabase::CartHeadersWatch> m_subscription;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};
