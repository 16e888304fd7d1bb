/*
 * Sets up the world a cart test runs in and hands out the objects under test. CartFixture puts a
 * temporary home, an in-process back end and recorded feedback beneath the providers, stores a
 * signed-in user in LocalDatabase, and then links the providers to one another through the order
 * provider. LocalDatabase is reached through static calls, so one fixture at a time owns its
 * database and credential store, and its destructor clears both. OrderProviderTestAccess writes
 * provider state directly, which lets a test start from a situation that would otherwise need a
 * server round trip.
 */
#pragma once

#include "await_task.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "fake_backend.h"
#include "platform/credential_store.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "recording_feedback.h"
#include "temp_home.h"

#include <QEventLoop>
#include <QUuid>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

// Reaches the cart's fields that only later operations (server loads, adds, edits) write.
struct OrderProviderTestAccess {
    // The id of the back end's cart, as opposed to the local one below; nullopt means no such
    // cart.
    static void setCurrentCartId(OrderProvider& o, std::optional<QString> id) {
        o.m_currentCartId = std::move(id);
    }
    static void setLocalCartId(OrderProvider& o, std::optional<QString> id) {
        // The local id lives in m_sale, so it changes through adopt and release instead of an
        // assignment. Adopting an id reads no lines: the cart list stays as it was.
        if (id)
            o.m_sale.adopt(*id);
        else
            o.m_sale.release(cart::SaleIdentity::Release::Cleared);
    }
    static void setPhoneOrder(OrderProvider& o, bool on) { o.m_isPhoneOrder = on; }
    // The cart's loyalty points, which only a server cart load brings.
    static void setPointsApply(OrderProvider& o, const QString& points) {
        o.m_onlineCartDetails.pointsApply = points;
    }
    static void setOrderTotal(OrderProvider& o, double total) { o.m_orderTotalModel.total = total; }
    static void setTableMode(OrderProvider& o, bool on) { o.m_isActiveTableCartMode = on; }
    static void setVoucher(OrderProvider& o, std::optional<model::VoucherModel> v) {
        o.m_appliedVoucher = std::move(v);
    }
    // Hands out the live list, so edits made through the reference bypass the provider's own
    // bookkeeping.
    static QList<model::CartItem>& lines(OrderProvider& o) { return o.m_cartItemList; }
    // The lines a server cart load brings to the cart on screen.
    static QList<model::OnlineCartItem>& onlineLines(OrderProvider& o) {
        return o.m_onlineCartItems;
    }
    // The details a server cart load brings (its "cart_details"), here only their address.
    static void setCartDetailsAddress(OrderProvider& o, QString address) {
        o.m_onlineCartDetails.address = std::move(address);
    }
    static void setReadyToPay(OrderProvider& o) {
        o.m_readyToPay = true;
        o.m_showReadyToPaySwitch = true;
        o.m_editPhoneOrderSwitch = false;
    }
    static void setPaymentChoice(OrderProvider& o) {
        o.m_selectedPaymentOptionCode = QStringLiteral("cash");
        o.m_selectedPaymentOptionIndex = 1;
    }
};

namespace carttest {

using testsupport::await;

// The price text is a descriptor of amount, size name and size id, as in "10.00|Regular|1". The
// total is taken as given and not computed, so the caller keeps it in step with quantity and
// price. localLineId stays unset.
inline model::CartItem line(const QString& itemId, const QString& qty, const QString& total,
                            const QString& price = QStringLiteral("10.00|Regular|1")) {
    model::CartItem l;
    l.categoryId = QStringLiteral("7");
    l.itemId = itemId;
    l.itemName = QStringLiteral("Item ") + itemId;
    l.price = price;
    l.qty = qty;
    l.totalPrice = total;
    return l;
}

// A fresh home, database, credential store, back end and the cart's state objects.
class CartFixture {
public:
    // The user type matters to the tests: a waiter and a cashier get different routes and table
    // rules. The UUID in the store's name keeps the credentials of separate fixtures apart.
    explicit CartFixture(const QString& userType = QStringLiteral("cashier"))
        : m_store(QStringLiteral("Mirtavo POS cart test ") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        LocalDatabase::setCredentialStore(&m_store);
        model::UserDetailsModel user;
        user.merchantId = QStringLiteral("m-7");
        user.name = QStringLiteral("Sam");
        user.type = userType;
        user.posKey = QStringLiteral("PK-cart");
        user.posUserId = QStringLiteral("u-3");
        // Awaited before build(), so the user is already stored when the providers are created.
        await(LocalDatabase::saveUserDetails(user));
        api.setSslConfiguration(backend.clientSslConfiguration());
        api.setBaseAddress(backend.baseAddress());
        build();
    }
    ~CartFixture() {
        // The providers go first, while the database and the credential store are still set;
        // m_store itself is destroyed after this body has cleared the pointer to it.
        tearDownObjects();
        LocalDatabase::setDatabase(nullptr);
        LocalDatabase::setCredentialStore(nullptr);
    }
    // The callbacks given to the providers capture this, so a copy would leave them pointing at
    // the first fixture.
    CartFixture(const CartFixture&) = delete;
    CartFixture& operator=(const CartFixture&) = delete;

    // A new start of the program over the same files: new database object, new state objects.
    void restart() {
        // References taken earlier from order(), tables() and the others dangle after this. Home,
        // back end, feedback and api client stay, and the user is not saved again.
        tearDownObjects();
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        m_store.clearCache();
        build();
    }

    OrderProvider& order() { return *m_order; }
    CustomerInfoProvider& customers() { return *m_customers; }
    TableProvider& tables() { return *m_tables; }
    CatItemProvider& catalogue() { return *m_catalogue; }

    // Stores a cart the way the cart engine stores one.
    static void storeCart(const QString& id, QList<model::CartItem> lines,
                          model::CartHeaderSnapshot header = {}) {
        // Replaces whatever id the header came with. The method is static but needs a live
        // fixture, whose database it writes to.
        header.localCartId = id;
        LocalDatabase::saveCartSnapshot(header, lines);
    }

    testsupport::TempHome home;
    testsupport::FakeBackend backend;
    testsupport::RecordingFeedback feedback;
    api::ApiClient api;
    ConnectivityProvider connectivity{nullptr, true};
    // Read through a callback, so a test can flip it after the providers exist.
    bool offlineMode = false;

private:
    void build() {
        m_customers = std::make_unique<CustomerInfoProvider>();
        // Order comes before tables and catalogue because both receive its pointer; the setters
        // afterwards close the loop back from order to them.
        m_order = std::make_unique<OrderProvider>(feedback, api, connectivity,
                                                  [this] { return offlineMode; });
        m_tables = std::make_unique<TableProvider>(
            feedback, api, connectivity, [this] { return offlineMode; }, m_order.get());
        m_catalogue = std::make_unique<CatItemProvider>(feedback, api, connectivity, m_order.get());
        m_order->setTableProvider(m_tables.get());
        m_order->setCatItemProvider(m_catalogue.get());
        m_order->followPhoneCustomer(m_customers.get());
    }
    void tearDownObjects() {
        // Reverse of the order in build().
        m_catalogue.reset();
        m_tables.reset();
        m_order.reset();
        m_customers.reset();
    }

    platform::CredentialStore m_store;
    std::unique_ptr<CustomerInfoProvider> m_customers;
    std::unique_ptr<OrderProvider> m_order;
    std::unique_ptr<TableProvider> m_tables;
    std::unique_ptr<CatItemProvider> m_catalogue;
};

} // namespace carttest
