/*
 * Gives the checkout tests an order state that runs on a temporary home, its own database and a
 * fake back end, and lets a test put that state where it needs it. The setters write straight into
 * OrderProvider's fields, so no rule of the provider stands between a test and its values.
 * setTotal, choose and setLoading also emit changed(), which makes listening widgets redraw; the
 * other setters stay silent, so their values belong in place before a widget opens.
 */
#pragma once

#include "await_task.h"
#include "printing_fixture.h"
#include "temp_home.h"

#include "data/local_database.h"
#include "database/app_database.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <memory>

// Reaches the order fields that the placement and the payment choice fill in the program.
struct OrderProviderTestAccess {
    static void setPlaced(OrderProvider& o, model::OrderDataModel placed) {
        o.m_placedOrderData = std::move(placed);
    }
    static void setOrderId(OrderProvider& o, QString id) { o.m_orderId = std::move(id); }
    static void setPhoneOrder(OrderProvider& o, bool on) { o.m_isPhoneOrder = on; }
    static void setLastPhoneCart(OrderProvider& o, QString id) {
        o.m_lastPhoneOrderLocalCartId = std::move(id);
    }
    static void setCopies(OrderProvider& o, QList<model::OnlineCartItem> lines,
                          model::OnlineCartTotal total, model::OnlineCartDetails details) {
        o.m_onlineCartItemsLocalVar = std::move(lines);
        o.m_onlineCartTotalLocalVar = std::move(total);
        o.m_onlineCartDetailsLocalVar = std::move(details);
    }
    static void setCurrency(OrderProvider& o, QString sign) {
        o.m_currencySymbol = std::move(sign);
    }
    // The amount due follows the total, as in a sale for which nothing has been received yet.
    static void setTotal(OrderProvider& o, double total) {
        o.m_orderTotalModel.total = total;
        o.m_amountDue = total;
        emit o.changed();
    }
    static void setCartLines(OrderProvider& o, QList<model::CartItem> lines) {
        o.m_cartItemList = std::move(lines);
    }
    static void setLocalCartId(OrderProvider& o, std::optional<QString> id) {
        if (id)
            o.m_sale.adopt(*id);
        else
            o.m_sale.release(cart::SaleIdentity::Release::Cleared);
    }
    static void setServerCart(OrderProvider& o, QString id) { o.m_currentCartId = std::move(id); }
    // The choice as the order placement's selectPaymentOption makes it.
    static void choose(OrderProvider& o, int position, const model::PaymentOptionModel& option) {
        // Position, code and option describe one choice and are written together before changed(),
        // so no listener sees a mixture of two choices.
        o.m_selectedPaymentOptionIndex = position;
        o.m_selectedPaymentOptionCode = option.paymentCode.value_or(QString());
        o.m_selectedPaymentOption = option;
        emit o.changed();
    }
    static void setLoading(OrderProvider& o, bool loading) {
        o.m_isPaymentOptionsLoading = loading;
        emit o.changed();
    }
};

namespace checkouttest {

// Saves a picture of the window in the tests' output folder.
inline void savePicture(QWidget& window, const QString& name) {
    const QString dir = qEnvironmentVariable("POS_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    // Pending layout and paint events run first, so the picture shows the window as the last step
    // left it.
    QCoreApplication::processEvents();
    window.grab().save(dir + QLatin1Char('/') + name);
}

// A home with its database, the printing fixture (FakeBackend, FakePrinters) and an order state.
struct CheckoutFixture {
    testsupport::TempHome home;
    printtest::PrintingFixture printing;
    ConnectivityProvider connectivity{nullptr, true};
    bool offlineMode = false;
    // Held by pointer because it has to be built after the constructor has set the database and
    // destroyed before the destructor clears it.
    std::unique_ptr<OrderProvider> order;

    CheckoutFixture() {
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        order = std::make_unique<OrderProvider>(printing.feedback, printing.api, connectivity,
                                                [this] { return offlineMode; });
    }
    ~CheckoutFixture() {
        // Members are destroyed only after this body has run, so without the reset the order state
        // would outlive the database.
        order.reset();
        LocalDatabase::setDatabase(nullptr);
    }
    testsupport::RecordingFeedback& feedback() { return printing.feedback; }
};

} // namespace checkouttest
