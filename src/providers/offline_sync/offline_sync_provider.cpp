#include "providers/offline_sync/offline_sync_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/daos/cart_dao.h"
#include "database/daos/orders_dao.h"
#include "model/iso_date.h"
#include "model/uuid.h"
#include "platform/connectivity_source.h"
#include "platform/device_info.h"
#include "providers/offline_orders/offline_order_view_model.h"
#include "providers/offline_sync/phone_order_payload.h"
#include "providers/order/order_provider.h"
#include "utils/log_redactor.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <QCoroSignal>

namespace {

Q_LOGGING_CATEGORY(lcSync, "pos.offline_sync")

using model::Json;

constexpr auto kOrdersPath = "/sync_offline_request";
constexpr auto kPhonePath = "/sync_offline_request_phoneorder";

const QString kNoOrders = QStringLiteral("No offline orders to sync.");
const QString kNoPhoneOrders = QStringLiteral("No pending phone orders to sync.");
const QString kNoConnection =
    QStringLiteral("No internet connection. Please check your network and try again.");
const QString kCannotConnect = QStringLiteral(
    "Unable to connect to the server. Please check your internet connection and try again.");
const QString kBadFormat =
    QStringLiteral("Invalid response format from server. Please try again later.");
const QString kNetworkError = QStringLiteral(
    "Network error: Unable to reach the server. Please check your internet connection and try "
    "again.");
const QString kLogoutNoConnection =
    QStringLiteral("No internet connection. Please sync pending orders or try again when online.");
const QString kLogoutStillPending =
    QStringLiteral("Could not sync pending orders. Please try again.");

// The words and log labels that differ between the two uploads.
struct UploadKind {
    QString subject;     // "offline orders" / "phone orders"
    QString logPrefix;   // "payNow_pos_syncing" / "Phone order sync"
    QString decodeFail;  // logged when the answer does not read
    QString noAnswer;    // status 200 without a readable answer
    QString refused;     // status 200, another code, no msg
    QString statusText;  // another status, no msg: this + the status
    QString bodyLabel;   // logged before the answer's body
    QString statusLabel; // logged before its status
};

const UploadKind& ordersKind() {
    static const UploadKind kind{
        QStringLiteral("offline orders"),
        QStringLiteral("payNow_pos_syncing"),
        QStringLiteral("Failed to decode payNow_pos_syncing response"),
        QStringLiteral("Unexpected response while syncing offline orders."),
        QStringLiteral("Unable to sync offline orders."),
        QStringLiteral("Sync failed with status "),
        QStringLiteral("response of syncOfflineOrders: "),
        QStringLiteral("response of syncOfflineOrders: "),
    };
    return kind;
}

const UploadKind& phoneKind() {
    static const UploadKind kind{
        QStringLiteral("phone orders"),
        QStringLiteral("Phone order sync"),
        QStringLiteral("Failed to decode phone order sync response"),
        QStringLiteral("Unexpected response while syncing phone orders."),
        QStringLiteral("Unable to sync phone orders."),
        QStringLiteral("Phone order sync failed with status "),
        QStringLiteral("Phone order sync response: "),
        QStringLiteral("Phone order sync status code: "),
    };
    return kind;
}

QString nowIso() {
    return model::formatIsoDateTime(QDateTime::currentDateTime());
}

// The text of a request that got no answer. A time-out counts as a failed connection; an address
// that cannot be built is a format failure; nothing quotes the address.
QString transportFailureText(api::TransportError error, const UploadKind& kind) {
    if (error == api::TransportError::InvalidAddress) {
        qCWarning(lcSync).noquote() << kind.logPrefix + QStringLiteral(" format error: ")
                                    << api::ApiClient::errorTextFor(error);
        return kBadFormat;
    }
    qCWarning(lcSync).noquote() << kind.logPrefix + QStringLiteral(" network error: ")
                                << api::ApiClient::errorTextFor(error);
    return kCannotConnect;
}

// The text of an error thrown by the run (a storage or credential-store failure).
QString thrownFailureText(const std::exception& error, const UploadKind& kind) {
    const QString description = QString::fromUtf8(error.what());
    const QString lower = description.toLower();
    qCWarning(lcSync).noquote() << kind.logPrefix + QStringLiteral(" error: ")
                                << logging::redact(description);
    for (const char* word : {"socket", "network", "connection", "failed host lookup"})
        if (lower.contains(QLatin1String(word)))
            return kNetworkError;
    return QStringLiteral("Unexpected error while syncing ") + kind.subject + QStringLiteral(": ") +
           description;
}

// The answer when the body is a JSON object that reads as one; logged when it does not read.
std::optional<model::OfflineSyncResponseModel> readAnswer(const api::ApiResponse& response,
                                                          const UploadKind& kind) {
    if (response.json.is_null()) {
        qCWarning(lcSync).noquote() << kind.decodeFail;
        return std::nullopt;
    }
    if (!response.json.is_object())
        return std::nullopt;
    try {
        // The client keeps "details" apart from the rest of the envelope; a sync answer is small.
        api::Json envelope = response.json;
        if (!response.details.is_null())
            envelope["details"] = response.details;
        return model::OfflineSyncResponseModel::fromJson(envelope);
    } catch (const std::exception& error) {
        qCWarning(lcSync).noquote() << kind.decodeFail << error.what();
        return std::nullopt;
    }
}

// What one request came to: accepted, or the failure text; and the answer when one was read.
struct Outcome {
    bool accepted = false;
    // The back end read the request and turned it away (another code, or a client error): it
    // made nothing of it, and sending it again as it is gets the same answer.
    bool refused = false;
    std::optional<QString> failure;
    bool answered = false; // the server answered (the answer may still be unreadable)
    std::optional<model::OfflineSyncResponseModel> answer;
};

Outcome judge(const api::ApiResponse& response, const UploadKind& kind) {
    Outcome outcome;
    if (!response.hasAnswer()) {
        outcome.failure = transportFailureText(response.error, kind);
        return outcome;
    }
    qCInfo(lcSync).noquote() << kind.bodyLabel + logging::redact(response.text());
    qCInfo(lcSync).noquote() << kind.statusLabel + QString::number(response.status);
    outcome.answered = true;
    outcome.answer = readAnswer(response, kind);
    const auto& answer = outcome.answer;
    if (response.status == 200) {
        if (!answer)
            outcome.failure = kind.noAnswer;
        else if (answer->code == 1)
            outcome.accepted = true;
        else
            outcome.failure = answer->msg.isEmpty() ? kind.refused : answer->msg;
        outcome.refused = answer && answer->code != 1;
        return outcome;
    }
    outcome.refused =
        answer && answer->code != 1 && response.status >= 400 && response.status < 500;
    // Another status is a failure whatever the body says; a success's "msg" is no reason.
    outcome.failure = answer && answer->code != 1 && !answer->msg.isEmpty()
                          ? answer->msg
                          : kind.statusText + QString::number(response.status);
    qCWarning(lcSync).noquote()
        << kind.logPrefix + QStringLiteral(" request failed (%1): ").arg(response.status) +
               logging::redact(response.text());
    return outcome;
}

// What the answer's details say about one order: its server id and number.
struct RemoteOrderMetadata {
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
};

std::optional<QString> textOf(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    return model::textForm(*found);
}

std::optional<RemoteOrderMetadata> parseEntry(const Json& entry, const QString& localOrderId) {
    if (!entry.is_object())
        return std::nullopt;
    const auto id = textOf(entry, "local_order_id");
    if (!id || *id != localOrderId)
        return std::nullopt;
    return RemoteOrderMetadata{textOf(entry, "order_id"), textOf(entry, "order_number")};
}

std::optional<RemoteOrderMetadata> firstMatch(const Json& list, const QString& localOrderId) {
    for (const Json& entry : list)
        if (auto found = parseEntry(entry, localOrderId))
            return found;
    return std::nullopt;
}

// The entry of the answer's details that names this order itself, when there is one.
std::optional<RemoteOrderMetadata> namedEntry(const Json& details, const QString& localOrderId) {
    if (details.is_object()) {
        const std::string key = model::toStdString(localOrderId);
        if (const auto entry = details.find(key); entry != details.end())
            if (auto found = parseEntry(*entry, localOrderId))
                return found;
        for (const char* listKey : {"orders", "synced_orders", "results"}) {
            const auto list = details.find(listKey);
            if (list != details.end() && list->is_array())
                if (auto found = firstMatch(*list, localOrderId))
                    return found;
        }
        return std::nullopt;
    }
    if (details.is_array())
        return firstMatch(details, localOrderId);
    return std::nullopt;
}

// The details' own "order_id" and "order_number" name one order: they are taken only for a batch
// of one, never copied onto every order of a larger batch.
RemoteOrderMetadata extractRemoteMetadata(const Json& details, const QString& localOrderId,
                                          qsizetype batchSize) {
    if (auto found = namedEntry(details, localOrderId))
        return *found;
    if (batchSize == 1 && details.is_object())
        return {textOf(details, "order_id"), textOf(details, "order_number")};
    return {};
}

// A refused queued order waits for the cashier, one set aside for nothing: no upload takes them
// along, so neither holds back the orders queued with it.
bool waitsForTheCashier(const db::Order& row) {
    return !row.synced && (row.status == QLatin1String(LocalDatabase::kRefusedStatus) ||
                           row.status == QLatin1String(LocalDatabase::kSetAsideStatus));
}

QString nonEmptyOr(const std::optional<QString>& value, const QString& fallback) {
    return value && !value->isEmpty() ? *value : fallback;
}

db::AppDatabase& database() {
    return LocalDatabase::database();
}

} // namespace

struct OfflineSyncProvider::Pending {
    db::Order row;
    model::OfflineSyncOrderModel order;
};

// Holds the one upload turn for its lifetime and hands it on at its end, also when the run
// throws or its coroutine is destroyed.
class OfflineSyncProvider::UploadTurn {
public:
    explicit UploadTurn(OfflineSyncProvider* owner)
        : m_owner(owner) {}
    ~UploadTurn() {
        if (m_owner)
            m_owner->endTurn();
    }
    UploadTurn(const UploadTurn&) = delete;
    UploadTurn& operator=(const UploadTurn&) = delete;

private:
    QPointer<OfflineSyncProvider> m_owner;
};

// A run with screen updates is syncing from its start to its end, whatever way it ends.
class OfflineSyncProvider::SyncingScope {
public:
    SyncingScope(OfflineSyncProvider* owner, bool updateState)
        : m_owner(owner)
        , m_updateState(updateState) {
        if (!updateState)
            return;
        owner->m_lastError.reset();
        owner->setSyncing(true, true);
    }
    ~SyncingScope() {
        if (m_owner)
            m_owner->setSyncing(false, m_updateState);
    }
    SyncingScope(const SyncingScope&) = delete;
    SyncingScope& operator=(const SyncingScope&) = delete;

private:
    QPointer<OfflineSyncProvider> m_owner;
    bool m_updateState;
};

OfflineSyncProvider::OfflineSyncProvider(api::ApiClient& api, platform::ConnectivitySource* links,
                                         QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_links(links) {}

OfflineSyncProvider::~OfflineSyncProvider() = default;

QCoro::Task<void> OfflineSyncProvider::waitForTurn() {
    QPointer<OfflineSyncProvider> self(this);
    while (self && self->m_uploading)
        co_await qCoro(this, &OfflineSyncProvider::uploadFinished);
    if (self)
        m_uploading = true;
}

void OfflineSyncProvider::endTurn() {
    m_uploading = false;
    emit uploadFinished();
}

bool OfflineSyncProvider::isConnected() const {
    platform::ConnectivitySource* links =
        m_links ? m_links : platform::ConnectivitySource::instance();
    const QList<platform::LinkKind> kinds =
        links ? links->currentLinks() : QList<platform::LinkKind>{};
    for (const platform::LinkKind kind : kinds)
        if (kind != platform::LinkKind::none)
            return true;
    return false;
}

void OfflineSyncProvider::step(Step reached) const {
    if (m_observer)
        m_observer(reached);
}

void OfflineSyncProvider::setSyncing(bool syncing, bool updateState) {
    if (!updateState)
        return;
    m_isSyncing = syncing;
    emit changed();
}

QCoro::Task<OfflineSyncProvider::Answer>
OfflineSyncProvider::syncOfflineOrders(QList<model::OfflineSyncOrderModel> orders,
                                       bool updateState) {
    QPointer<OfflineSyncProvider> self(this);
    co_await waitForTurn();
    if (!self)
        co_return std::nullopt;
    UploadTurn turn(this);
    co_return co_await runOrderUpload(std::move(orders), updateState);
}

QCoro::Task<OfflineSyncProvider::Answer> OfflineSyncProvider::syncPhoneOrders(bool updateState) {
    QPointer<OfflineSyncProvider> self(this);
    co_await waitForTurn();
    if (!self)
        co_return std::nullopt;
    UploadTurn turn(this);
    co_return co_await runPhoneUpload(updateState);
}

QCoro::Task<OfflineSyncProvider::Answer>
OfflineSyncProvider::sendRefusedOrderAgain(QString localOrderId) {
    QPointer<OfflineSyncProvider> self(this);
    co_await waitForTurn();
    if (!self)
        co_return std::nullopt;
    UploadTurn turn(this);
    const std::optional<db::Order> row =
        database().ordersDao().getOrderByLocalOrderId(localOrderId);
    if (!row || row->synced || row->status != QLatin1String(LocalDatabase::kRefusedStatus) ||
        !row->orderDataJson.is_object()) {
        m_lastError = kNoOrders;
        co_return std::nullopt;
    }
    Json copy = row->orderDataJson;
    copy["local_order_id"] = model::jsonText(localOrderId);
    QList<model::OfflineSyncOrderModel> one;
    try {
        one.append(model::OfflineSyncOrderModel::fromJson(copy));
    } catch (const std::exception& error) {
        qCWarning(lcSync).noquote()
            << "Failed to parse offline order payload for " + localOrderId << error.what();
        m_lastError = kNoOrders;
        co_return std::nullopt;
    }
    co_return co_await runOrderUpload(std::move(one), true, localOrderId);
}

bool OfflineSyncProvider::setRefusedOrderAside(const QString& localOrderId) {
    const bool done = LocalDatabase::setRefusedOrderAside(localOrderId);
    if (done)
        emit changed();
    return done;
}

QString OfflineSyncProvider::refusedOrdersNotice() {
    QList<db::Order> refused;
    try {
        for (db::Order& row : LocalDatabase::getLocalOrders(false))
            if (row.status == QLatin1String(LocalDatabase::kRefusedStatus))
                refused.append(std::move(row));
    } catch (const std::exception& error) {
        // The pages that list the orders say that the file does not read; the notice is only
        // what the cashier can settle, and nothing can be settled from rows that do not read.
        qCWarning(lcSync).noquote() << QStringLiteral("stored orders unreadable: ") +
                                           QString::fromUtf8(error.what());
        return {};
    }
    if (refused.isEmpty())
        return {};
    const model::OfflineOrderViewModel first =
        model::OfflineOrderViewModel::fromOrder(refused.first());
    QString reason = model::textForm(first.payload.value("refused_reason", Json(""))).trimmed();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (refused.size() == 1)
        return QStringLiteral("The back end refused the queued order of %1: %2. It is kept under "
                              "Offline Orders: open it and press Send again once that is mended, "
                              "or Set aside to keep its record.")
            .arg(first.formattedTotal(), reason);
    return QStringLiteral("The back end refused %1 queued orders (the order of %2: %3). They are "
                          "kept under Offline Orders: open each and press Send again once that is "
                          "mended, or Set aside to keep its record.")
        .arg(QString::number(refused.size()), first.formattedTotal(), reason);
}

QList<OfflineSyncProvider::Pending>
OfflineSyncProvider::resolvePendingOrders(const QList<model::OfflineSyncOrderModel>& orders,
                                          const QString& sendingAgain) {
    QList<Pending> batch;
    if (!orders.isEmpty()) {
        QSet<QString> taken;
        for (const model::OfflineSyncOrderModel& order : orders) {
            const QString id = order.localOrderId.trimmed();
            if (id.isEmpty()) {
                qCInfo(lcSync) << "Skipping offline sync order without local_order_id";
                continue;
            }
            if (taken.contains(id))
                continue;
            std::optional<db::Order> row = database().ordersDao().getOrderByLocalOrderId(id);
            if (!row) {
                qCInfo(lcSync).noquote()
                    << "No local order row found for " + id + ". Skipping sync payload.";
                continue;
            }
            // A list built before an earlier upload ended may still name its orders: an order
            // the back end already holds is never sent again nor made to wait again.
            if (row->synced) {
                qCInfo(lcSync).noquote() << "Order " + id + " is synced already. Skipping it.";
                continue;
            }
            if (waitsForTheCashier(*row) && id != sendingAgain)
                continue;
            taken.insert(id);
            model::OfflineSyncOrderModel kept = order;
            kept.localOrderId = id;
            batch.append(Pending{std::move(*row), std::move(kept)});
        }
        return batch;
    }
    for (db::Order& row : LocalDatabase::getLocalOrders(false)) {
        const QString id = row.localOrderId.value_or(QString()).trimmed();
        if (id.isEmpty() || waitsForTheCashier(row))
            continue;
        // Every stored request names at least its order: one that reads as nothing was not JSON
        // in the file. Sent, it would make an order of nothing; it stays waiting, as stored.
        if (!row.orderDataJson.is_object() || row.orderDataJson.empty()) {
            qCWarning(lcSync).noquote()
                << "Stored request of offline order " + id + " does not read. Not sent.";
            continue;
        }
        Json copy = row.orderDataJson;
        if (const auto found = copy.find("local_order_id"); found == copy.end() || found->is_null())
            copy["local_order_id"] = model::jsonText(id);
        try {
            model::OfflineSyncOrderModel order = model::OfflineSyncOrderModel::fromJson(copy);
            batch.append(Pending{std::move(row), std::move(order)});
        } catch (const std::exception& error) {
            qCWarning(lcSync).noquote()
                << "Failed to parse offline order payload for " + id << error.what();
            Json stamped = row.orderDataJson.is_object() ? row.orderDataJson : Json::object();
            stamped["last_error"] = model::jsonText(QStringLiteral("payload_parse_error: ") +
                                                    QString::fromUtf8(error.what()));
            LocalDatabase::recordOrderSyncAttempt(id, stamped);
        }
    }
    return batch;
}

void OfflineSyncProvider::handleBatchSuccess(const QList<Pending>& batch,
                                             const model::OfflineSyncResponseModel& answer) {
    const Json answerJson = answer.toJson();
    // Every row and cart of the batch turns synced together, or none does: a failure half-way
    // leaves the whole batch to be sent again, which the back end answers without a new order.
    database().transaction([&] {
        for (const Pending& pending : batch) {
            const QString& id = pending.order.localOrderId;
            if (id.isEmpty())
                continue;
            Json payload =
                pending.row.orderDataJson.is_object() ? pending.row.orderDataJson : Json::object();
            payload["server_response"] = answerJson;
            payload["server_response_at"] = model::jsonText(nowIso());
            const RemoteOrderMetadata remote =
                extractRemoteMetadata(answer.details, id, batch.size());
            LocalDatabase::markOrderSynced(
                id, nonEmptyOr(remote.orderNumber, pending.row.orderNumber), payload,
                nonEmptyOr(remote.orderId, pending.row.orderId));
            const QString cartId = pending.row.localCartId.value_or(QString());
            if (!cartId.isEmpty()) {
                LocalDatabase::CartHeaderMeta meta;
                meta.status = QStringLiteral("synced");
                meta.synced = true;
                meta.hasQueuedOrder = false;
                meta.syncedAt = QDateTime::currentDateTime();
                LocalDatabase::updateCartHeaderMeta(cartId, meta);
            }
        }
        step(Step::InsideMarkSynced);
    });
    step(Step::AfterMarkSynced);
}

void OfflineSyncProvider::recordBatchFailure(const QList<Pending>& batch, const QString& text) {
    database().transaction([&] {
        for (const Pending& pending : batch) {
            const QString& id = pending.order.localOrderId;
            if (id.isEmpty())
                continue;
            Json payload =
                pending.row.orderDataJson.is_object() ? pending.row.orderDataJson : Json::object();
            payload["last_error"] = model::jsonText(text);
            payload["last_error_at"] = model::jsonText(nowIso());
            LocalDatabase::recordOrderSyncAttempt(id, payload);
            const QString cartId = pending.row.localCartId.value_or(QString());
            if (!cartId.isEmpty()) {
                LocalDatabase::CartHeaderMeta meta;
                // A sale whose own payment went out unanswered stays that sale, held as it
                // is; only a cart queued for upload is marked queued.
                bool queued = true;
                try {
                    const std::optional<model::CartHeaderSnapshot> header =
                        LocalDatabase::getCartHeaderById(cartId);
                    queued = !header || header->hasQueuedOrder;
                } catch (const std::exception&) {
                    // An unreadable header is rewritten as the queue's.
                }
                if (queued) {
                    meta.status = QStringLiteral("queued");
                    meta.hasQueuedOrder = true;
                }
                meta.lastError = text;
                meta.syncAttemptedAt = QDateTime::currentDateTime();
                LocalDatabase::updateCartHeaderMeta(cartId, meta);
            }
        }
    });
}

QCoro::Task<api::ApiResponse> OfflineSyncProvider::postOrders(QList<Pending> batch,
                                                              model::UserDetailsModel user) {
    Json list = Json::array();
    QList<model::OfflineSyncOrderModel> sent;
    for (const Pending& pending : batch) {
        model::OfflineSyncOrderModel order = pending.order;
        // Stored copies never hold the POS key: it comes from the credential store now.
        if (order.posKeys.isEmpty())
            order.posKeys = user.posKey;
        Json wire = order.toJson();
        // The till's own notes on the order are no part of it.
        for (const char* note :
             {LocalDatabase::kCompletedLocallyKey, "refused_reason", "refused_at", "set_aside_at"})
            wire.erase(note);
        list.push_back(std::move(wire));
        sent.append(std::move(order));
    }
    const model::OfflineSyncOrderModel& first = sent.first();
    api::Params query;
    const std::pair<const char*, QString> identity[] = {{"device_id", first.deviceId},
                                                        {"device_uiid", first.deviceUiid},
                                                        {"device_platform", first.devicePlatform},
                                                        {"code_version", first.codeVersion},
                                                        {"lang", first.lang},
                                                        {"pos_keys", first.posKeys},
                                                        {"merchant_id", first.merchantId},
                                                        {"pos_user_id", first.posUserId}};
    for (const auto& [key, value] : identity)
        if (!value.isEmpty())
            query.append({QString::fromLatin1(key), value});
    Json body = Json::object();
    body["orders"] = std::move(list);

    const QUrl address = m_api.endpointUrl(QString::fromLatin1(kOrdersPath), query);
    qCInfo(lcSync).noquote() << "uri: " + logging::redact(address.toString());
    qCInfo(lcSync).noquote() << "requestBody: " + logging::redact(model::compactJson(body));
    step(Step::BeforeRequest);
    const QString path = QString::fromLatin1(kOrdersPath);
    QPointer<OfflineSyncProvider> self(this);
    api::ApiResponse response = co_await m_api.postJson(path, query, std::move(body), m_timeout);
    if (self)
        step(Step::AfterAnswer);
    co_return response;
}

bool OfflineSyncProvider::recordRefusal(const Pending& pending, const QString& reason) {
    const QString& id = pending.order.localOrderId;
    // A sale sent online while in doubt is its till's to settle; only a queued order, whose
    // money is taken, waits for the cashier to send it again or set it aside.
    if (!model::OfflineOrderViewModel::takenLocally(pending.row)) {
        recordBatchFailure({pending}, reason);
        return false;
    }
    Json payload =
        pending.row.orderDataJson.is_object() ? pending.row.orderDataJson : Json::object();
    payload["last_error"] = model::jsonText(reason);
    payload["last_error_at"] = model::jsonText(nowIso());
    payload["refused_reason"] = model::jsonText(reason);
    payload["refused_at"] = model::jsonText(nowIso());
    qCWarning(lcSync).noquote() << "Queued order " + id + " refused: " + logging::redact(reason);
    LocalDatabase::markQueuedOrderRefused(id, payload);
    return true;
}

model::OfflineSyncResponseModel OfflineSyncProvider::settledAnswer(const QString& msg, Json made) {
    model::OfflineSyncResponseModel settled;
    settled.code = 1;
    settled.msg = msg;
    settled.details = Json::object();
    settled.details["orders"] = std::move(made);
    m_lastResponse = settled;
    return settled;
}

QCoro::Task<OfflineSyncProvider::Answer>
OfflineSyncProvider::settleOneByOne(QList<Pending> orders, model::UserDetailsModel user,
                                    model::OfflineSyncResponseModel batchAnswer) {
    const UploadKind& kind = ordersKind();
    QPointer<OfflineSyncProvider> self(this);
    std::optional<QString> failure;
    std::optional<QString> inDoubt; // a refusal of a sale that was not queued
    Json made = Json::array();
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const QList<Pending> alone{orders[i]};
        try {
            const api::ApiResponse response = co_await postOrders(alone, user);
            if (!self)
                co_return std::nullopt;
            const Outcome outcome = judge(response, kind);
            if (outcome.answered)
                m_lastResponse = outcome.answer;
            if (outcome.accepted) {
                handleBatchSuccess(alone, *outcome.answer);
                const QString& id = alone.first().order.localOrderId;
                const RemoteOrderMetadata remote =
                    extractRemoteMetadata(outcome.answer->details, id, 1);
                made.push_back(
                    {{"local_order_id", model::toStdString(id)},
                     {"order_id", model::toStdString(remote.orderId.value_or(QString()))},
                     {"order_number", model::toStdString(remote.orderNumber.value_or(QString()))}});
                continue;
            }
            if (outcome.refused) {
                if (!recordRefusal(alone.first(), *outcome.failure))
                    inDoubt = outcome.failure;
                continue;
            }
            failure = outcome.failure;
        } catch (const std::exception& error) {
            failure = thrownFailureText(error, kind);
        }
        if (!self)
            co_return std::nullopt;
        // Without an answer this order, and those after it, wait for the next upload as sent.
        recordBatchFailure(orders.mid(i), *failure);
        break;
    }
    m_lastError = failure ? failure : inDoubt;
    if (m_lastError)
        co_return batchAnswer;
    // Every order has its own outcome: made (with the back end's numbers) or refused on its own.
    co_return settledAnswer(batchAnswer.code == 1 ? batchAnswer.msg : QString(), std::move(made));
}

QCoro::Task<OfflineSyncProvider::Answer>
OfflineSyncProvider::runOrderUpload(QList<model::OfflineSyncOrderModel> orders, bool updateState,
                                    QString sendingAgain) {
    const UploadKind& kind = ordersKind();
    const QList<Pending> batch = resolvePendingOrders(orders, sendingAgain);
    if (batch.isEmpty()) {
        m_isSyncing = false;
        m_lastResponse.reset();
        m_lastError = kNoOrders;
        if (updateState)
            emit changed();
        co_return std::nullopt;
    }
    const SyncingScope syncing(this, updateState);
    QPointer<OfflineSyncProvider> self(this);

    // Set on the paths below; recorded on every order of the batch after the try block.
    std::optional<QString> failure;
    Answer result;
    try {
        if (!isConnected()) {
            qCWarning(lcSync) << "Sync failed: No internet connection detected";
            failure = kNoConnection;
        } else {
            const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
            if (!self)
                co_return std::nullopt;
            const api::ApiResponse response = co_await postOrders(batch, user);
            if (!self)
                co_return std::nullopt;
            const Outcome outcome = judge(response, kind);
            if (outcome.answered)
                m_lastResponse = outcome.answer;
            result = outcome.answer;
            failure = outcome.failure;
            if (outcome.accepted) {
                // A batch answer that does not name an order does not say that it made it (it may
                // have refused it): such an order is asked about alone.
                QList<Pending> named;
                QList<Pending> unnamed;
                for (const Pending& pending : batch)
                    (batch.size() == 1 ||
                             namedEntry(outcome.answer->details, pending.order.localOrderId)
                         ? named
                         : unnamed)
                        .append(pending);
                try {
                    if (!named.isEmpty())
                        handleBatchSuccess(named, *outcome.answer);
                } catch (const std::exception& error) {
                    // The back end holds these orders: they stay unsynced, without a failure
                    // of their own, and the next upload gets the same orders back from it.
                    m_lastError = thrownFailureText(error, kind);
                    co_return std::nullopt;
                }
                if (unnamed.isEmpty()) {
                    m_lastError.reset();
                    co_return outcome.answer;
                }
                co_return co_await settleOneByOne(unnamed, user, *outcome.answer);
            }
            if (outcome.refused) {
                // One refused order turns the whole batch away: each is sent alone, so the
                // orders the back end takes are made (or, made already, answered with their
                // numbers) and only the refused one waits, with its own reason.
                if (batch.size() > 1)
                    co_return co_await settleOneByOne(batch, user, *outcome.answer);
                if (recordRefusal(batch.first(), *failure)) {
                    m_lastError.reset();
                    co_return settledAnswer(QString(), Json::array());
                }
                m_lastError = failure;
                co_return result;
            }
        }
    } catch (const std::exception& error) {
        failure = thrownFailureText(error, kind);
        result.reset();
    }
    if (!self)
        co_return std::nullopt;
    m_lastError = failure;
    if (failure)
        recordBatchFailure(batch, *failure);
    co_return result;
}

QCoro::Task<OfflineSyncProvider::Answer> OfflineSyncProvider::runPhoneUpload(bool updateState) {
    const UploadKind& kind = phoneKind();
    QList<model::CartHeaderSnapshot> carts = LocalDatabase::getPendingPhoneOrderCarts();
    // The cart open in the cart panel is the cashier's to send or clear: an upload here would
    // delete it under the cashier's hands, and its own send would make a second order.
    if (m_cartPanel) {
        const std::optional<QString> open = m_cartPanel->currentLocalCartId();
        carts.removeIf([&open](const model::CartHeaderSnapshot& cart) {
            return open && cart.localCartId == *open;
        });
    }
    if (carts.isEmpty()) {
        if (updateState) {
            m_isSyncing = false;
            m_lastError = kNoPhoneOrders;
            emit changed();
        }
        co_return std::nullopt;
    }
    const SyncingScope syncing(this, updateState);
    QPointer<OfflineSyncProvider> self(this);

    const auto recordFailure = [&carts](const QString& text) {
        database().transaction([&] {
            for (const model::CartHeaderSnapshot& cart : carts) {
                LocalDatabase::CartHeaderMeta meta;
                meta.lastError = text;
                meta.syncAttemptedAt = QDateTime::currentDateTime();
                LocalDatabase::updateCartHeaderMeta(cart.localCartId, meta);
            }
        });
    };

    std::optional<QString> failure;
    Answer result;
    try {
        if (!isConnected()) {
            qCWarning(lcSync) << "Phone order sync failed: No internet connection detected";
            failure = kNoConnection;
        } else {
            const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
            if (!self)
                co_return std::nullopt;
            // Each cart gets its order id once, stored before its first request leaves.
            database().transaction([&carts] {
                for (model::CartHeaderSnapshot& cart : carts) {
                    if (cart.linkedLocalOrderId && !cart.linkedLocalOrderId->isEmpty())
                        continue;
                    cart.linkedLocalOrderId = model::uuidV4();
                    LocalDatabase::CartHeaderMeta meta;
                    meta.linkedLocalOrderId = cart.linkedLocalOrderId;
                    LocalDatabase::updateCartHeaderMeta(cart.localCartId, meta);
                }
            });
            const auto identity = offline_sync::PhoneOrderIdentity::resolve(
                carts.first().payloadJson, user, platform::getDeviceInfo().computerName);
            Json list = Json::array();
            for (const model::CartHeaderSnapshot& cart : carts)
                list.push_back(offline_sync::phoneOrderPayload(
                    cart, database().cartDao().getCartItemsByLocalCartId(cart.localCartId),
                    identity));
            Json body = Json::object();
            body["orders"] = std::move(list);
            const api::Params query = identity.query();

            const QUrl address = m_api.endpointUrl(QString::fromLatin1(kPhonePath), query);
            qCInfo(lcSync).noquote()
                << "Phone order sync URI: " + logging::redact(address.toString());
            qCInfo(lcSync).noquote()
                << "Phone order sync request body: " + logging::redact(model::compactJson(body));
            step(Step::BeforeRequest);
            const QString path = QString::fromLatin1(kPhonePath);
            const api::ApiResponse response =
                co_await m_api.postJson(path, query, std::move(body), m_timeout);
            if (!self)
                co_return std::nullopt;
            step(Step::AfterAnswer);
            const Outcome outcome = judge(response, kind);
            if (outcome.answered)
                m_lastResponse = outcome.answer;
            result = outcome.answer;
            failure = outcome.failure;
            if (outcome.accepted) {
                // The carts are marked and deleted together: a failure half-way keeps every one
                // of them pending.
                database().transaction([&] {
                    for (const model::CartHeaderSnapshot& cart : carts) {
                        LocalDatabase::CartHeaderMeta meta;
                        meta.synced = true;
                        meta.syncedAt = QDateTime::currentDateTime();
                        LocalDatabase::updateCartHeaderMeta(cart.localCartId, meta);
                        LocalDatabase::deleteCartSnapshot(cart.localCartId);
                    }
                    step(Step::InsideMarkSynced);
                });
                step(Step::AfterMarkSynced);
                m_lastError.reset();
                co_return outcome.answer;
            }
        }
    } catch (const std::exception& error) {
        failure = thrownFailureText(error, kind);
        result.reset();
    }
    if (!self)
        co_return std::nullopt;
    m_lastError = failure;
    if (failure)
        recordFailure(*failure);
    co_return result;
}

QCoro::Task<SyncBeforeLogoutResult> OfflineSyncProvider::syncAllPendingBeforeLogout() {
    QList<model::CartHeaderSnapshot> splits = LocalDatabase::getSplitInProgressCarts();
    // A split whose own order waits for an answer goes with this upload, which settles it.
    splits.removeIf([](const model::CartHeaderSnapshot& split) {
        const QString linked = split.linkedLocalOrderId.value_or(QString());
        if (linked.isEmpty())
            return false;
        const std::optional<db::Order> order =
            database().ordersDao().getOrderByLocalOrderId(linked);
        return order && !order->synced;
    });
    if (!splits.isEmpty()) {
        const qsizetype n = splits.size();
        const QString count =
            n == 1 ? QStringLiteral("is 1 order")
                   : QStringLiteral("are ") + QString::number(n) + QStringLiteral(" orders");
        co_return SyncBeforeLogoutResult{
            false, true,
            QStringLiteral("There ") + count +
                QStringLiteral(" with split payments in progress. Please complete or cancel them "
                               "before logging out.")};
    }
    // No upload takes the phone order open in the cart, and logout would wipe it: the cashier
    // is told to send it or put it away rather than to try again.
    if (m_cartPanel) {
        if (const std::optional<QString> open = m_cartPanel->currentLocalCartId(); open) {
            const std::optional<model::CartHeaderSnapshot> header =
                LocalDatabase::getCartHeaderById(*open);
            if (header && header->isPhoneOrder && !header->synced &&
                header->status == QLatin1String("phone_order_pending"))
                co_return SyncBeforeLogoutResult{false, true, kOpenPhoneOrderRefusal};
        }
    }
    const bool ordersPending = LocalDatabase::hasPendingOrders();
    if (!ordersPending && !LocalDatabase::hasPendingPhoneOrders())
        co_return SyncBeforeLogoutResult{true, false, std::nullopt};

    QPointer<OfflineSyncProvider> self(this);
    co_await waitForTurn();
    if (!self)
        co_return SyncBeforeLogoutResult{false, true, kLogoutStillPending};
    UploadTurn turn(this);
    try {
        if (!isConnected()) {
            qCInfo(lcSync) << "Logout sync skipped: no connectivity";
            co_return SyncBeforeLogoutResult{false, true, kLogoutNoConnection};
        }
        m_lastError.reset();
        const QList<model::OfflineSyncOrderModel> everyUnsynced;
        co_await runOrderUpload(everyUnsynced, false);
        if (!self)
            co_return SyncBeforeLogoutResult{false, true, kLogoutStillPending};
        std::optional<QString> orderFailure;
        if (ordersPending && m_lastError && !m_lastError->isEmpty())
            orderFailure = m_lastError;
        std::optional<QString> phoneFailure;
        if (LocalDatabase::hasPendingPhoneOrders()) {
            co_await runPhoneUpload(false);
            if (!self)
                co_return SyncBeforeLogoutResult{false, true, kLogoutStillPending};
            if (m_lastError && !m_lastError->isEmpty())
                phoneFailure = m_lastError;
        }
        std::optional<QString> failure = phoneFailure ? phoneFailure : orderFailure;
        // Logout wipes the orders table: whatever is still pending (a row the upload could not
        // read, an order without an id) refuses it, even when no upload reported a failure.
        if (!failure &&
            (LocalDatabase::hasPendingOrders() || LocalDatabase::hasPendingPhoneOrders()))
            failure = kLogoutStillPending;
        if (failure)
            co_return SyncBeforeLogoutResult{false, true, failure};
        co_return SyncBeforeLogoutResult{true, true, std::nullopt};
    } catch (const std::exception& error) {
        qCWarning(lcSync) << "Sync before logout failed"
                          << logging::redact(QString::fromUtf8(error.what()));
        co_return SyncBeforeLogoutResult{false, true, QString::fromUtf8(error.what())};
    }
}

#include "moc_offline_sync_provider.cpp"
