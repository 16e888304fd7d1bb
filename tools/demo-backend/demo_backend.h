#pragma once

#include "demo_catalogue.h"
#include "demo_sync.h"
#include "tls_material.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>

class QHttpServer;
class QTextStream;
class QHttpServerRequest;
class QHttpServerResponder;

namespace demobackend {

using Json = nlohmann::ordered_json;
class DemoTableCarts;
class DemoVouchers;
class DemoOnlineOrders;
class DemoCategoryFault;
class DemoPhoneOrders;

struct DemoUser {
    QString username;
    QString password;
    QString name;
    QString type; // "cashier" or "waiter"
    QString posKey;
    QString contactEmail;
    QString posUserId;

    // The record "/login" hands back in "details".
    Json toJson(const QString& merchantId) const;
};

// The sample restaurant the demo back end serves.
struct DemoMerchant {
    QString merchantKey;
    QString merchantId;
    QList<DemoUser> users;
    Json posSettings = Json::object(); // the "details" of "/getSettings"

    // A cashier and a waiter. Keys and passwords are made fresh for each run (nothing secret is
    // built into the program); the demo prints them.
    static DemoMerchant sample();
    const DemoUser* userByName(const QString& username) const;
    const DemoUser* userByPosKey(const QString& posKey) const;
};

// A small HTTPS back end of our own that speaks the "/pos/api" protocol for one sample merchant:
// "/login" (POST, everything in the query) and "/getSettings" (GET). Anything else gets a 404
// JSON answer.
class DemoBackend : public QObject {
    Q_OBJECT
public:
    DemoBackend(DemoMerchant merchant, const TlsMaterial& tls, QObject* parent = nullptr);
    ~DemoBackend() override;

    // Port 0 picks a free one. Returns the port, or 0 when listening failed.
    quint16 listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseAddress() const; // "127.0.0.1:<port>"
    const DemoMerchant& merchant() const { return m_merchant; }
    // The menu served (the sample restaurant's unless replaced).
    void setCatalogue(DemoCatalogue catalogue);
    const DemoCatalogue& catalogue() const { return m_catalogue; }
    // The uploads of orders kept on the till.
    DemoSync& sync() const { return *m_sync; }
    // The dining tables and the waiter's carts on them.
    DemoTableCarts& tableCarts() const { return *m_tableCarts; }
    // The day's online and till orders.
    DemoOnlineOrders& onlineOrders() const { return *m_onlineOrders; }
    // The ids of the orders the till made here (placed, or uploaded from its queue), in the
    // order they were made.
    const QStringList& placedOrderIds() const { return m_placedOrderIds; }
    // Fails or delays the category request on demand.
    DemoCategoryFault& categoryFault() const { return *m_categoryFault; }

private:
    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);

    DemoMerchant m_merchant;
    DemoCatalogue m_catalogue = DemoCatalogue::sample();
    QHttpServer* m_server = nullptr;
    DemoSync* m_sync = nullptr;
    std::unique_ptr<DemoTableCarts> m_tableCarts;
    std::unique_ptr<DemoVouchers> m_vouchers;
    std::unique_ptr<DemoOnlineOrders> m_onlineOrders;
    std::unique_ptr<DemoPhoneOrders> m_phoneOrders;
    DemoCategoryFault* m_categoryFault = nullptr;
    QStringList m_placedOrderIds;
    quint16 m_port = 0;
};

// What a person needs to sign in at the till: the base address, the merchant key and each
// user's name and password (made fresh for the run, so printing them gives nothing away).
void writeSignInDetails(const DemoBackend& backend, QTextStream& out);

// What a back-end answer to a request is, apart from the connection: exposed for tests.
struct DemoAnswer {
    int status = 200;
    Json body;
};
DemoAnswer answerLogin(const DemoMerchant& merchant,
                       const QList<std::pair<QString, QString>>& query);
DemoAnswer answerGetSettings(const DemoMerchant& merchant,
                             const QList<std::pair<QString, QString>>& query);

} // namespace demobackend
