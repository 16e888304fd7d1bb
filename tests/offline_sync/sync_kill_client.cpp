// An uploader for the crash test: it signs in against the demo back end (once, with --seed),
// queues orders (with --phone: keeps phone carts waiting for upload), and uploads every unsynced
// one; with --die-at it kills itself (SIGKILL) at that point of the upload.
//
// With --proceed it is instead the cashier pressing Proceed on one phone cart (seeded as a cart
// being taken, with its customer): the cart is uploaded as the till does it, waiting at most
// 1.5 s for the answer, its ticket step runs and the cart leaves the screen. It prints the order
// id the cart keeps and how the upload ended.
//
//   sync_kill_client --db FILE --info FILE --service NAME [--seed N] [--phone] [--proceed]
//                    [--die-at STEP]
//   STEP: before-request, after-answer, inside-transaction, after-commit
#include "recording_feedback.h"
#include "sample_cart_line.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "platform/connectivity_source.h"
#include "platform/credential_store.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/order/order_provider.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

using model::Json;

class AlwaysConnected : public platform::ConnectivitySource {
public:
    QList<platform::LinkKind> currentLinks() const override {
        return {platform::LinkKind::ethernet};
    }
};

QString text(const Json& object, const char* key) {
    return QString::fromStdString(object.value(key, std::string()));
}

// A phone cart of one line, as the cart engine keeps it: waiting for upload, or still being
// taken in the cart.
void savePhoneCart(const QString& cartId, bool pending) {
    model::CartHeaderSnapshot header;
    header.localCartId = cartId;
    header.status = pending ? QStringLiteral("phone_order_pending") : QStringLiteral("active");
    header.isPhoneOrder = true;
    header.orderCategory = QStringLiteral("phone");
    header.orderType = QStringLiteral("pickup");
    header.itemSubtotal = 9.0;
    header.customerName = QStringLiteral("Ada Lovelace");
    header.customerPhone = QStringLiteral("0400 111 222");
    QList<model::CartItem> lines{synctest::flatWhiteLine()};
    LocalDatabase::saveCartSnapshot(header, lines);
}

void saveQueuedOrder(const QString& id, const model::UserDetailsModel& user) {
    LocalDatabase::OrderSnapshot order;
    order.localOrderId = id;
    order.orderType = QStringLiteral("pickup");
    order.status = QStringLiteral("queued");
    order.totalWithTax = QStringLiteral("10.00");
    order.payload = Json{{"device_id", "kill-till_" + user.posUserId.toStdString()},
                         {"device_platform", "windows"},
                         {"code_version", "2.3"},
                         {"pos_keys", ""},
                         {"merchant_id", user.merchantId.toStdString()},
                         {"pos_user_id", user.posUserId.toStdString()},
                         {"grand_total", "10"},
                         {"items", Json::array({Json{{"item_id", "42"}, {"qty", "1"}}})}};
    LocalDatabase::saveOrUpdateOrderSnapshot(order);
}

// Proceed on the stored phone cart, as the cart's button runs it outside queued mode.
QCoro::Task<int> proceed(api::ApiClient& api, const QString& cartId) {
    AlwaysConnected links;
    ConnectivityProvider connectivity(&links, true);
    testsupport::RecordingFeedback feedback;
    CustomerInfoProvider customers;
    model::PhoneCustomerOfflineModel customer;
    customer.name = QStringLiteral("Ada Lovelace");
    customer.phone = QStringLiteral("0400 111 222");
    customer.deliveryFee = 0.0;
    customers.setPhoneCustomerOfflineData(customer);
    OrderProvider order(feedback, api, connectivity, [] { return false; });
    order.setPlacementTimeout(std::chrono::milliseconds(1500));
    if (!order.loadCartLocally(cartId))
        co_return 5;
    OrderProvider::PhoneTicketServices noPrinter;
    const OrderProvider::PhoneTicketOutcome outcome =
        co_await order.handleWaiterOrderOrPhoneOrderPrint(std::move(noPrinter));
    const auto header = LocalDatabase::getCartHeaderById(cartId);
    std::printf("proceed: %s %s\n",
                outcome == OrderProvider::PhoneTicketOutcome::KeptPending ? "kept" : "sent",
                qPrintable(header ? header->linkedLocalOrderId.value_or(QString()) : QString()));
    std::fflush(stdout);
    co_return order.onlineCartItems().isEmpty() ? 0 : 1;
}

QCoro::Task<int> run(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption db(QStringLiteral("db"), QString(), QStringLiteral("file"));
    const QCommandLineOption info(QStringLiteral("info"), QString(), QStringLiteral("file"));
    const QCommandLineOption service(QStringLiteral("service"), QString(), QStringLiteral("name"));
    const QCommandLineOption seed(QStringLiteral("seed"), QString(), QStringLiteral("n"));
    const QCommandLineOption dieAt(QStringLiteral("die-at"), QString(), QStringLiteral("step"));
    const QCommandLineOption phone(QStringLiteral("phone"), QString());
    const QCommandLineOption proceeding(QStringLiteral("proceed"), QString());
    parser.addOptions({db, info, service, seed, dieAt, phone, proceeding});
    parser.process(arguments);

    QFile infoFile(parser.value(info));
    if (!infoFile.open(QIODevice::ReadOnly))
        co_return 2;
    const Json details = Json::parse(infoFile.readAll().toStdString(), nullptr, false);
    if (!details.is_object())
        co_return 2;

    platform::CredentialStore credentials(parser.value(service));
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(parser.value(db)));
    LocalDatabase::setCredentialStore(&credentials);

    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(text(details, "ca_certificate")));
    api::ApiClient api(ssl);
    api.setBaseAddress(text(details, "base_address"));

    if (parser.isSet(seed)) {
        const Json cashier = details["users"][0];
        const QString path = QStringLiteral("/login");
        const api::Params query{{"pos_keys", text(details, "merchant_key")},
                                {"username", text(cashier, "username")},
                                {"password", text(cashier, "password")}};
        const api::ApiResponse login = co_await api.postQuery(path, query);
        if (!login.isOk())
            co_return 3;
        const model::UserDetailsModel user = model::UserDetailsModel::fromJson(login.details);
        co_await LocalDatabase::saveUserDetails(user);
        for (int i = 1; i <= parser.value(seed).toInt(); ++i) {
            if (parser.isSet(phone) || parser.isSet(proceeding))
                savePhoneCart(QStringLiteral("phone-kill-%1").arg(i), !parser.isSet(proceeding));
            else
                saveQueuedOrder(QStringLiteral("kill-%1").arg(i), user);
        }
    }
    if (parser.isSet(proceeding)) {
        const int code = co_await proceed(api, QStringLiteral("phone-kill-1"));
        LocalDatabase::setDatabase(nullptr);
        co_return code;
    }

    AlwaysConnected links;
    OfflineSyncProvider sync(api, &links);
    const QString die = parser.value(dieAt);
    sync.setStepObserver([die](OfflineSyncProvider::Step step) {
        using S = OfflineSyncProvider::Step;
        const bool now =
            (die == QLatin1String("before-request") && step == S::BeforeRequest) ||
            (die == QLatin1String("after-answer") && step == S::AfterAnswer) ||
            (die == QLatin1String("inside-transaction") && step == S::InsideMarkSynced) ||
            (die == QLatin1String("after-commit") && step == S::AfterMarkSynced);
        if (now)
            std::raise(SIGKILL);
    });
    const QList<model::OfflineSyncOrderModel> everyUnsynced;
    // Awaited apart: GCC 12 mishandles a co_await inside a conditional expression.
    OfflineSyncProvider::Answer answer;
    if (parser.isSet(phone))
        answer = co_await sync.syncPhoneOrders(false);
    else
        answer = co_await sync.syncOfflineOrders(everyUnsynced, false);
    std::printf("upload: %s %s\n", answer ? "answered" : "no answer",
                qPrintable(sync.lastError().value_or(QString())));
    std::fflush(stdout);
    // Done when nothing is left to upload, whether this run or an earlier one sent it.
    const bool pending = parser.isSet(phone) ? LocalDatabase::hasPendingPhoneOrders()
                                             : LocalDatabase::hasPendingOrders();
    LocalDatabase::setDatabase(nullptr);
    co_return pending ? 1 : 0;
}

QCoro::Task<void> runAndExit(int* code) {
    try {
        *code = co_await run(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sync_kill_client: %s\n", error.what());
        *code = 4;
    }
    QCoreApplication::exit(*code);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int code = 1;
    QTimer::singleShot(0, [&code] { runAndExit(&code); });
    app.exec();
    return code;
}
