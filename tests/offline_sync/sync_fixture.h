#pragma once

#include "await_task.h"
#include "fake_backend.h"
#include "sample_cart_line.h"
#include "temp_home.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "database/daos/orders_dao.h"
#include "platform/connectivity_source.h"
#include "platform/credential_store.h"
#include "providers/offline_sync/offline_sync_provider.h"

#include <QMutex>
#include <QTest>
#include <QUuid>

#include <memory>

namespace synctest {

using model::Json;
using testsupport::await;

// The POS user's key: it lives in the credential store only and must never reach a log.
inline const QString kPosKey = QStringLiteral("PK-SECRET-4417");

class ScriptedLinks : public platform::ConnectivitySource {
public:
    QList<platform::LinkKind> current{platform::LinkKind::wifi};
    QList<platform::LinkKind> currentLinks() const override { return current; }
};

// Every log line written while it lives (passed on to the usual output too).
class LogCapture {
public:
    LogCapture() {
        QMutexLocker lock(&mutex());
        lines().clear();
        previous() = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(previous()); }
    static QStringList captured() {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        {
            QMutexLocker lock(&mutex());
            lines().append(text);
        }
        if (previous())
            previous()(type, context, text);
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler h = nullptr;
        return h;
    }
};

// A fresh home with its own database file, a signed-in cashier whose key is in the session's
// credential store, FakeBackend over HTTPS and the upload state object.
class SyncFixture {
public:
    SyncFixture()
        : credentials(std::make_unique<platform::CredentialStore>(
              QStringLiteral("Mirtavo POS sync test ") +
              QUuid::createUuid().toString(QUuid::WithoutBraces)))
        , api(backend.clientSslConfiguration())
        , sync(api, &links) {
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        LocalDatabase::setCredentialStore(credentials.get());
        api.setBaseAddress(backend.baseAddress());
        await(LocalDatabase::saveUserDetails(model::UserDetailsModel{
            QStringLiteral("501"), QStringLiteral("Casey"), QStringLiteral("cashier"), kPosKey,
            QStringLiteral("casey@shop.test"), QStringLiteral("31")}));
    }
    ~SyncFixture() {
        LocalDatabase::setDatabase(nullptr);
        LocalDatabase::setCredentialStore(nullptr);
        // Whatever the test did, the POS key never reached a log line.
        for (const QString& line : LogCapture::captured())
            if (line.contains(kPosKey))
                QTest::qFail(qPrintable(QStringLiteral("POS key logged: ") + line), __FILE__,
                             __LINE__);
    }

    LogCapture logs;
    testsupport::TempHome home;
    std::unique_ptr<platform::CredentialStore> credentials;
    testsupport::FakeBackend backend;
    ScriptedLinks links;
    api::ApiClient api;
    OfflineSyncProvider sync;
};

// A queued order's stored copy: identity values of its own (the POS key left empty, as stored
// copies keep it) and one line.
inline Json orderPayload(const QString& localId,
                         const QString& deviceId = QStringLiteral("till-1_31")) {
    Json payload = Json::object();
    payload["device_id"] = deviceId.toStdString();
    payload["device_uiid"] = deviceId.toStdString();
    payload["device_platform"] = "windows";
    payload["code_version"] = "2.3";
    payload["lang"] = "en";
    payload["pos_keys"] = "";
    payload["merchant_id"] = "501";
    payload["pos_user_id"] = "31";
    payload["transaction_type"] = "pickup";
    payload["grand_total"] = "12.5";
    payload["local_order_id"] = localId.toStdString();
    payload["queued_order"] = true;
    payload["items"] =
        Json::array({Json{{"item_id", "42"}, {"qty", "1"}, {"price", "12.5|Large|3"}}});
    return payload;
}

inline void queueOrder(const QString& localId, Json payload, const QString& cartId = {}) {
    LocalDatabase::OrderSnapshot order;
    order.localOrderId = localId;
    order.localCartId = cartId;
    order.orderType = QStringLiteral("pickup");
    order.orderCategory = QStringLiteral("takeaway");
    order.customer = QStringLiteral("Walk-in");
    order.status = QStringLiteral("queued");
    order.totalWithTax = QStringLiteral("12.50");
    order.payload = std::move(payload);
    LocalDatabase::saveOrUpdateOrderSnapshot(order);
}

inline void queueOrder(const QString& localId) {
    queueOrder(localId, orderPayload(localId));
}

// A saved cart with one line: a queued order's cart, a pending phone order or a split session.
struct CartSpec {
    QString status = QStringLiteral("queued");
    bool phone = false;
    Json payload = Json::object();
    QString orderType = QStringLiteral("pickup");
};
inline void saveCart(const QString& cartId, const CartSpec& cart) {
    model::CartHeaderSnapshot header;
    header.localCartId = cartId;
    header.status = cart.status;
    header.isPhoneOrder = cart.phone;
    header.orderType = cart.orderType;
    header.itemSubtotal = 9.0;
    header.feeTotal = 3.5;
    header.hasQueuedOrder = !cart.phone;
    header.customerName = QStringLiteral("Header Name");
    header.payloadJson = cart.payload;
    QList<model::CartItem> lines{flatWhiteLine()};
    LocalDatabase::saveCartSnapshot(header, lines);
}

inline db::Order row(const QString& localId) {
    return LocalDatabase::database().ordersDao().getOrderByLocalOrderId(localId).value();
}

// Every "local_order_id" the fake received, over all upload requests.
inline QStringList sentLocalIds(const testsupport::FakeBackend& backend) {
    QStringList ids;
    for (const auto& request : backend.requestsTo(QStringLiteral("/sync_offline_request"))) {
        const Json body = request.jsonBody();
        if (body.is_object() && body.contains("orders"))
            for (const Json& order : body["orders"])
                ids.append(QString::fromStdString(order.value("local_order_id", std::string())));
    }
    return ids;
}

inline Json okDetails(const QStringList& ids) {
    Json orders = Json::array();
    int n = 700;
    for (const QString& id : ids)
        orders.push_back(Json{{"local_order_id", id.toStdString()},
                              {"order_id", std::to_string(++n)},
                              {"order_number", "S-" + std::to_string(n)}});
    return Json{{"orders", orders}};
}

} // namespace synctest

Q_DECLARE_METATYPE(nlohmann::ordered_json)
