#pragma once

#include "api/api_response.h"
#include "model/offline_sync/offline_sync_order_model.h"
#include "model/offline_sync/offline_sync_response_model.h"
#include "model/user_details_model.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace api {
class ApiClient;
}
namespace platform {
class ConnectivitySource;
}
class OrderProvider;

// Why logout may go on, or must wait.
struct SyncBeforeLogoutResult {
    bool success = false;
    bool attempted = false;         // false only when nothing was pending
    std::optional<QString> message; // why logout must wait

    friend bool operator==(const SyncBeforeLogoutResult&, const SyncBeforeLogoutResult&) = default;
};

// Uploads what was kept on the device: queued orders ("/sync_offline_request") and pending
// phone-order carts ("/sync_offline_request_phoneorder"), on request and before logout.
//
// One upload runs at a time, whichever endpoint it is for: a call made while another runs sends
// nothing until that one has ended, then works out its own batch from what is stored by then, so
// an order is never in two requests at once. Every queued order goes under the local order id it
// got when it was queued; a row stays unsynced until its answer has been processed, so a lost
// answer or a time-out sends the same ids again and the back end, which keeps one order per
// merchant and local order id, answers with the order it already holds.
class OfflineSyncProvider : public QObject {
    Q_OBJECT
public:
    using Answer = std::optional<model::OfflineSyncResponseModel>;

    // Points of a run where an observer is told how far it got (crash tests stop the process
    // there).
    enum class Step {
        BeforeRequest,    // the batch is built; nothing was sent
        AfterAnswer,      // the answer arrived; nothing was written
        InsideMarkSynced, // the batch is marked synced inside the open transaction
        AfterMarkSynced,  // that transaction has committed
    };

    // links: the platform's link reports; the process-wide source when null.
    explicit OfflineSyncProvider(api::ApiClient& api, platform::ConnectivitySource* links = nullptr,
                                 QObject* parent = nullptr);
    ~OfflineSyncProvider() override;

    bool isSyncing() const { return m_isSyncing; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    const Answer& lastResponse() const { return m_lastResponse; }
    // Whether an upload runs now (with or without screen updates).
    bool isUploading() const { return m_uploading; }

    // Uploads the given orders, or every unsynced order when the list is empty. Orders already
    // synced are never sent again, whatever the list says.
    QCoro::Task<Answer> syncOfflineOrders(QList<model::OfflineSyncOrderModel> orders = {},
                                          bool updateState = true);
    // Uploads every pending phone-order cart; the accepted carts are deleted.
    QCoro::Task<Answer> syncPhoneOrders(bool updateState = true);
    // Both uploads, without screen updates; logout goes on only when nothing stays pending.
    QCoro::Task<SyncBeforeLogoutResult> syncAllPendingBeforeLogout();

    // A queued order the back end refused is settled on its own, by the cashier: sent again,
    // alone and under its own id, once what the back end named is mended...
    QCoro::Task<Answer> sendRefusedOrderAgain(QString localOrderId);
    // ...or set aside: its record stays listed and outlives the sign-out, and no upload waits
    // for it. False when it is no refused order.
    bool setRefusedOrderAside(const QString& localOrderId);
    // What the cashier is told of the refused queued orders standing: the back end's reason and
    // the steps that settle them; empty when there is none.
    static QString refusedOrdersNotice();

    // How long an upload waits for its answer; a time-out counts as a connection failure.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void setStepObserver(std::function<void(Step)> observer) { m_observer = std::move(observer); }
    // The cart engine whose open cart no upload takes, whoever starts it; it outlives this.
    void setCartPanel(const OrderProvider* order) { m_cartPanel = order; }

    static constexpr std::chrono::milliseconds kDefaultTimeout{60000};
    // Logout refused because a kept phone order is open in the cart: no upload may take it from
    // under the cashier, so the cashier sends it or puts it away first.
    static inline const QString kOpenPhoneOrderRefusal = QStringLiteral(
        "A phone order is open in the cart and has not been sent. Send it with Proceed, or clear "
        "the cart to keep it in Phone orders, then log out.");

signals:
    void changed();
    // An upload ended; the next waiting call may start.
    void uploadFinished();

private:
    struct Pending;
    class UploadTurn;
    class SyncingScope;

    QCoro::Task<void> waitForTurn();
    void endTurn();
    bool isConnected() const;
    void step(Step reached) const;

    QCoro::Task<Answer> runOrderUpload(QList<model::OfflineSyncOrderModel> orders, bool updateState,
                                       QString sendingAgain = {});
    QCoro::Task<api::ApiResponse> postOrders(QList<Pending> batch, model::UserDetailsModel user);
    QCoro::Task<Answer> settleOneByOne(QList<Pending> orders, model::UserDetailsModel user,
                                       model::OfflineSyncResponseModel batchAnswer);
    bool recordRefusal(const Pending& pending, const QString& reason);
    model::OfflineSyncResponseModel settledAnswer(const QString& msg, model::Json made);
    QCoro::Task<Answer> runPhoneUpload(bool updateState);

    QList<Pending> resolvePendingOrders(const QList<model::OfflineSyncOrderModel>& orders,
                                        const QString& sendingAgain);
    void handleBatchSuccess(const QList<Pending>& batch,
                            const model::OfflineSyncResponseModel& answer);
    void recordBatchFailure(const QList<Pending>& batch, const QString& text);
    void setSyncing(bool syncing, bool updateState);

    api::ApiClient& m_api;
    platform::ConnectivitySource* m_links;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    std::function<void(Step)> m_observer;
    const OrderProvider* m_cartPanel = nullptr;
    bool m_isSyncing = false;
    bool m_uploading = false;
    std::optional<QString> m_lastError;
    Answer m_lastResponse;
};
