/*
 * Serves one sample merchant over HTTPS. No routes are registered, so requests land in handle(),
 * which offers them to the helper objects in a fixed order until one claims them. Most helpers
 * return a DemoAnswer, a status with a JSON body, which is written at the end; uploads, card
 * pages, category faults and pictures go straight to the socket and return early. Orders from
 * uploads and from placements meet in m_placedOrderIds. Call listen() before printing the sign-in
 * details, because the base address contains the port.
 */
#include "demo_backend.h"
#include "demo_checkout.h"
#include "demo_customers.h"
#include "demo_initial_sync.h"
#include "demo_json.h"
#include "demo_online_orders.h"
#include "demo_printing.h"
#include "demo_retail.h"
#include "demo_table_cart.h"
#include "demo_vouchers.h"

#include "demo_card_payment.h"
#include "demo_inventory.h"
#include "demo_orders.h"
#include "demo_phone_orders.h"
#include "http_wire.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>
#include <QTextStream>
#include <QUrl>

namespace demobackend {

namespace {

constexpr auto kApiRoot = "/pos/api";

// Letters and digits only, so a value survives any form of quoting in a shell or a form.
QString randomToken(int length) {
    // Leaves out I, O, l, o, 0 and 1, which are easily mistaken for one another when a person
    // types a printed key. That leaves 24 capitals, 24 small letters and 8 digits, 56 in all.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    QString out;
    auto* rng = QRandomGenerator::system();
    // The array's size is 57 with its closing null, so one is taken off: bounded(56) gives 0 to
    // 55, and the null can't end up in a key.
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[rng->bounded(int(sizeof(alphabet) - 1))]);
    return out;
}

// Success is told by code 1 in the body; refusals such as a wrong password carry code 2 and still
// go out with status 200. Without details the key is present as a JSON null, so readers must check
// its type before looking inside.
Json envelope(int code, const QString& msg, Json details = nullptr) {
    Json body = Json::object();
    body["code"] = code;
    body["msg"] = utf8(msg);
    body["details"] = std::move(details);
    return body;
}

Json option(const char* value, const char* label) {
    return Json{{"value", value}, {"label", label}};
}

// Most numbers and flags are strings, such as "1" or "0", but is_fast_order and points_enabled are
// real booleans. Keep a value's type when changing it, since a reader may depend on it.
Json sampleSettings() {
    Json settings = Json::object();
    settings["is_merchant_offer_active"] = "0";
    settings["merchant_offer_data"] = {
        {"valid_from", ""}, {"valid_to", ""}, {"offer_percentage", "0"}, {"offer_price", "0"}};
    settings["is_fast_order"] = true;
    settings["google_api_key"] = kDemoMapsKey;
    settings["tax"] = "15";
    settings["tax_enabled"] = "1";
    settings["apply_tax"] = "1";
    settings["get_merchant_packaging_settings"] = "";
    settings["merchant_packaging_enabled"] = "0";
    settings["merchant_packaging_increment_description"] = "";
    settings["merchant_packaging_charges"] = "0";
    settings["merchant_packaging_increment"] = "0";
    settings["merchant_delivery_charges"] = utf8(QString::number(kDemoDeliveryFee));
    settings["google_default_country"] = "yes";
    settings["country_set"] = "NZ";
    // The HTML entity for the dollar sign. JSON carries these five characters unchanged, so
    // whoever shows the currency must decode them.
    settings["currency_code"] = "&#36;";
    settings["points_enabled"] = false;
    settings["points_base_amount"] = "0";
    settings["points_min_spend"] = "0";
    settings["points_rate"] = "0";
    settings["pos_unattended_minutes"] = "2";
    settings["pos_number_of_alert"] = "3";
    settings["time_list_ready"] = Json::array(
        {option("10", "10 minutes"), option("20", "20 minutes"), option("30", "30 minutes")});
    settings["reason_decline"] =
        Json::array({option("busy", "Too busy"), option("closed", "Kitchen closed")});
    settings["order_status_list"] =
        Json::array({option("accepted", "Accepted"), option("ready", "Ready"),
                     option("delivered", "Delivered")});
    return settings;
}

} // namespace

Json DemoUser::toJson(const QString& merchantId) const {
    Json user = Json::object();
    user["merchant_id"] = utf8(merchantId);
    user["name"] = utf8(name);
    user["type"] = utf8(type);
    user["pos_key"] = utf8(posKey);
    user["contact_email"] = utf8(contactEmail);
    user["pos_user_id"] = utf8(posUserId);
    return user;
}

DemoMerchant DemoMerchant::sample() {
    DemoMerchant merchant;
    merchant.merchantKey = QStringLiteral("MK-") + randomToken(20);
    merchant.merchantId = QStringLiteral("501");
    // Filled by position: username, password, name, type, posKey, contactEmail, posUserId. All
    // seven are strings, so reordering the fields of DemoUser would still compile and put values
    // in the wrong places.
    merchant.users = {
        DemoUser{QStringLiteral("cashier"), randomToken(10), QStringLiteral("Casey Cashier"),
                 QStringLiteral("cashier"), QStringLiteral("PK-") + randomToken(20),
                 QStringLiteral("casey@demo-bistro.test"), QStringLiteral("31")},
        DemoUser{QStringLiteral("waiter"), randomToken(10), QStringLiteral("Wyn Waiter"),
                 QStringLiteral("waiter"), QStringLiteral("PK-") + randomToken(20),
                 QStringLiteral("wyn@demo-bistro.test"), QStringLiteral("32")},
    };
    merchant.posSettings = sampleSettings();
    return merchant;
}

const DemoUser* DemoMerchant::userByName(const QString& username) const {
    for (const auto& user : users)
        if (user.username == username)
            return &user;
    return nullptr;
}

// An empty key matches nobody, so a request without one can't be taken for a user whose own key
// was left empty.
const DemoUser* DemoMerchant::userByPosKey(const QString& posKey) const {
    for (const auto& user : users)
        if (!posKey.isEmpty() && user.posKey == posKey)
            return &user;
    return nullptr;
}

// Here "pos_keys" holds the merchant's key; in answerGetSettings() the same field holds the user's
// own key, which a successful login hands out.
DemoAnswer answerLogin(const DemoMerchant& merchant, const Pairs& query) {
    if (pairValue(query, QStringLiteral("pos_keys")) != merchant.merchantKey)
        return {200, envelope(2, QStringLiteral("Invalid merchant key"))};
    const DemoUser* user = merchant.userByName(pairValue(query, QStringLiteral("username")));
    if (!user || user->password != pairValue(query, QStringLiteral("password")))
        return {200, envelope(2, QStringLiteral("Invalid username or password"))};
    return {200,
            envelope(1, QStringLiteral("Login successful"), user->toJson(merchant.merchantId))};
}

DemoAnswer answerGetSettings(const DemoMerchant& merchant, const Pairs& query) {
    const DemoUser* user = merchant.userByPosKey(pairValue(query, QStringLiteral("pos_keys")));
    // The key picks the user, then the merchant id and the user id must agree with it: the
    // cashier's key with the waiter's id is refused.
    if (!user || pairValue(query, QStringLiteral("merchant_id")) != merchant.merchantId ||
        pairValue(query, QStringLiteral("pos_user_id")) != user->posUserId)
        return {200, envelope(2, QStringLiteral("Invalid POS key"))};
    return {200, envelope(1, QStringLiteral("ok"), merchant.posSettings)};
}

// m_sync has to exist before m_phoneOrders, which is built from a reference to it; the member
// order in the class ensures that. On destruction the unique_ptr members go first, and QObject
// deletes m_sync, a child, afterwards.
DemoBackend::DemoBackend(DemoMerchant merchant, const TlsMaterial& tls, QObject* parent)
    : QObject(parent)
    , m_merchant(std::move(merchant))
    , m_sync(new DemoSync(this))
    , m_tableCarts(std::make_unique<DemoTableCarts>())
    , m_vouchers(std::make_unique<DemoVouchers>())
    , m_onlineOrders(std::make_unique<DemoOnlineOrders>())
    , m_phoneOrders(std::make_unique<DemoPhoneOrders>(*m_sync))
    , m_categoryFault(new DemoCategoryFault(this)) {
    if (!tls.valid) {
        qWarning() << "DemoBackend: no usable certificate; not listening";
        return;
    }
    m_server = new QHttpServer(this);
    m_server->sslSetup(serverSslConfiguration(tls));
    m_server->setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            handle(request, std::move(responder));
        });
}

DemoBackend::~DemoBackend() = default;

// Picture links contain the port, which is known only once listening has begun, so the photo host
// is set again here. If port 0 is passed in and 50123 comes back, the links must carry 50123.
quint16 DemoBackend::listen(const QHostAddress& address, quint16 port) {
    if (!m_server)
        return 0;
    m_port = m_server->listen(address, port);
    m_catalogue.setPhotoHost(QStringLiteral("https://") + baseAddress());
    return m_port;
}

// The replacement doesn't know this server's address, so the photo host is set after the move.
// Called before listen(), this stores port 0, which listen() then replaces.
void DemoBackend::setCatalogue(DemoCatalogue catalogue) {
    m_catalogue = std::move(catalogue);
    m_catalogue.setPhotoHost(QStringLiteral("https://") + baseAddress());
}

QString DemoBackend::baseAddress() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void DemoBackend::handle(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    const QUrl url = request.url();
    const QString path = url.path(QUrl::FullyDecoded);
    // Passed on still encoded so that pairs are split before values are decoded: in "name=A%26B"
    // the encoded ampersand stays part of the value.
    const Pairs query = decodeFormPairs(url.query(QUrl::FullyEncoded).toLatin1());
    const auto method = request.method();
    const QString root = QLatin1String(kApiRoot);
    const std::size_t heldBefore = m_sync->heldOrders().size();
    if (path.startsWith(root) && method == QHttpServerRequest::Method::Post &&
        m_sync->handle(path.mid(root.size()), m_merchant, query, request.body(),
                       responder.socket())) {
        // What an upload made is the day's as much as what was placed online.
        const Json& held = m_sync->heldOrders();
        // heldBefore was taken before the upload ran, so with 2 orders held then and 3 now, only
        // index 2 is recorded. An upload that adds nothing leaves the sizes equal and the loop
        // does not run.
        for (std::size_t i = heldBefore; i < held.size(); ++i) {
            m_placedOrderIds.append(
                QString::fromStdString(held[i].value("order_id", std::string())));
            m_onlineOrders->recordPlaced(demoUploadedOrder(
                held[i].value("order", Json::object()),
                QString::fromStdString(held[i].value("order_id", std::string())),
                QString::fromStdString(held[i].value("order_number", std::string())),
                &m_catalogue));
        }
        return;
    }

    if (method == QHttpServerRequest::Method::Get &&
        answerCardPayment(m_merchant, path, query, responder.socket()))
        return;
    // The category request, delayed or failed on demand.
    if (path == root + QStringLiteral("/loadCategory")) {
        // The fault handler gets the finished body so that it can send the answer itself. If it
        // declines, the request goes on to the chain below.
        const auto categories =
            answerCatalogue(m_catalogue, m_merchant, path.mid(root.size()), query);
        if (categories && m_categoryFault->handle(responder.socket(), QByteArray::fromStdString(
                                                                          categories->body.dump())))
            return;
    }

    // The cart a "/payNow" pays, as the back end keeps it, before paying closes it.
    Json keptCartLines = Json::array();
    if (path == root + QStringLiteral("/payNow")) {
        Pairs asLoad = query;
        // Any phone_order already in the query is dropped before "1" is added, so exactly one
        // remains. Working on a copy keeps the original query intact for the table carts, which
        // are asked if the phone side gives no answer.
        asLoad.removeIf(
            [](const auto& pair) { return pair.first == QLatin1String("phone_order"); });
        asLoad.append({QStringLiteral("phone_order"), QStringLiteral("1")});
        std::optional<DemoAnswer> kept = m_phoneOrders->answer(QStringLiteral("/loadCart"), asLoad);
        if (!kept)
            kept = m_tableCarts->answer(m_merchant, QStringLiteral("/loadCart"), query, {});
        if (kept && kept->body.value("code", 0) == 1)
            keptCartLines = kept->body["details"]["data"]["item"];
    }

    // The answer that stands if nobody claims the request; the last branch of the chain falls back
    // on it too.
    DemoAnswer answer{404, envelope(404, QStringLiteral("Not found"))};
    std::optional<DemoAnswer> tableAnswer;
    std::optional<DemoAnswer> phoneAnswer;
    // Order matters: phone orders and table carts are both asked for "/loadCart", so the phone
    // side goes first and an empty result passes the request on. The two optionals sit outside the
    // chain because they are assigned inside its conditions.
    if (method == QHttpServerRequest::Method::Post && path.startsWith(root) &&
        (phoneAnswer = m_phoneOrders->answer(path.mid(root.size()), query)))
        answer = *phoneAnswer;
    else if (method == QHttpServerRequest::Method::Post && path.startsWith(root) &&
             (tableAnswer = m_tableCarts->answer(m_merchant, path.mid(root.size()), query,
                                                 decodeFormPairs(request.body()))))
        answer = *tableAnswer;
    else if (const auto voucher =
                 method == QHttpServerRequest::Method::Post && path.startsWith(root)
                     ? m_vouchers->answer(m_merchant, path.mid(root.size()), query)
                     : std::nullopt)
        answer = *voucher;
    else if (path == root + QStringLiteral("/login") && method == QHttpServerRequest::Method::Post)
        answer = answerLogin(m_merchant, query);
    else if (path == root + QStringLiteral("/getSettings") &&
             method == QHttpServerRequest::Method::Get)
        answer = answerGetSettings(m_merchant, query);
    else if (path == root + QStringLiteral("/inventorychk") &&
             method == QHttpServerRequest::Method::Post)
        answer = answerInventoryCheck(m_merchant, query, decodeFormPairs(request.body()));
    else if (const auto orders =
                 answerOrders(m_merchant, path.mid(root.size()), query, request.body(),
                              QStringLiteral("https://") + baseAddress(), &m_catalogue,
                              keptCartLines, m_onlineOrders.get());
             path.startsWith(root) && method == QHttpServerRequest::Method::Post && orders)
        answer = *orders;
    else if (const auto catalogue =
                 answerCatalogue(m_catalogue, m_merchant, path.mid(root.size()), query);
             path.startsWith(root) && catalogue)
        answer = *catalogue;
    else if (const auto photo = demoPhoto(path.section(QLatin1Char('/'), -1));
             path.startsWith(QStringLiteral("/demo-photos/")) && photo) {
        writeResponse(responder.socket(), 200, "image/png", *photo);
        return;
    } else if (const auto logo = demoPaymentLogo(path.section(QLatin1Char('/'), -1));
               path.startsWith(QStringLiteral("/demo-logos/")) && logo) {
        writeResponse(responder.socket(), 200, "image/png", *logo);
        return;
    } else if (path == QLatin1String("/maps/api/place/autocomplete/json") &&
               method == QHttpServerRequest::Method::Get) {
        answer = answerPlaces(query);
    } else if (const auto customers = answerCustomers(m_merchant, path.mid(root.size()), query);
               method == QHttpServerRequest::Method::Post && path.startsWith(root) && customers)
        answer = *customers;
    else if (const auto online =
                 method == QHttpServerRequest::Method::Post && path.startsWith(root)
                     ? m_onlineOrders->answer(m_merchant, path.mid(root.size()), query)
                     : std::nullopt)
        answer = *online;
    else if (method == QHttpServerRequest::Method::Post && path.startsWith(root))
        answer = answerPrinting(m_merchant, path.mid(root.size()), query).value_or(answer);

    // Done after the chain so that a cart gets it whether the phone or the table side answered.
    if (path == root + QStringLiteral("/loadCart"))
        m_vouchers->decorateLoadCart(query, answer.body);
    static const QStringList placements{QStringLiteral("/payNow"), QStringLiteral("/payNow_pos"),
                                        QStringLiteral("/addtoOrder")};
    // The code alone isn't enough: details may be null, and asking a JSON null for "order_id"
    // would throw.
    if (placements.contains(path.mid(root.size())) && answer.body.value("code", 0) == 1 &&
        answer.body["details"].is_object()) {
        const QString id =
            QString::fromStdString(answer.body["details"].value("order_id", std::string()));
        // An id that comes back a second time, say from "/addtoOrder" for an order already listed,
        // keeps its first place and isn't added again.
        if (!id.isEmpty() && !m_placedOrderIds.contains(id))
            m_placedOrderIds.append(id);
    }
    // The path only: the query carries the credentials.
    qInfo().noquote() << QStringLiteral("[demo back end]") << path << answer.status;
    writeResponse(responder.socket(), answer.status, "application/json; charset=utf-8",
                  QByteArray::fromStdString(answer.body.dump()));
}

void writeSignInDetails(const DemoBackend& backend, QTextStream& out) {
    const auto& merchant = backend.merchant();
    out << "Mirtavo demo back end is listening.\n"
        << "  base address:   " << backend.baseAddress() << "\n"
        << "  merchant key:   " << merchant.merchantKey << "\n";
    // Pads the type to 14 characters: "cashier" gets 7 spaces and "waiter" 8, so the names line
    // up. A longer type gives a negative count, which QString turns into no padding.
    for (const auto& user : merchant.users)
        out << "  " << user.type << ":" << QString(14 - user.type.size(), QLatin1Char(' '))
            << user.username << " / " << user.password << "\n";
    out.flush();
}

} // namespace demobackend

#include "moc_demo_backend.cpp"
