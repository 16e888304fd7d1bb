#pragma once

#include "demo_backend.h"
#include "http_wire.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace demobackend {

// The sample merchant's orders of the day, kept in memory for the run: online and till orders in
// every state, served by "/getallOrderslisttodaybycashier", "/getOrderDetails" and
// "/getOrderDetails_exceptpos/" (which also serves the sample order the printing walk prints),
// and moved on by "/AcceptOrder" and "/OrderOptions". "/getallordersexceptposToday/" lists the
// online ones with their "viewed" flags; a details load with "mark_viewed" "1" marks one viewed.
// Left to itself, a new unviewed order arrives at the second poll and then at every sixth, six
// at most.
class DemoOnlineOrders {
public:
    DemoOnlineOrders();

    // None for any other path (`apiPath` is the part after "/pos/api").
    std::optional<DemoAnswer> answer(const DemoMerchant& merchant, const QString& apiPath,
                                     const Pairs& query);

    // The order waiting to be accepted and the future one, for the walk.
    static QString pendingOrderId();
    static QString futureOrderId();

    // A new unviewed online order, numbered after the others; its id.
    QString addNewOrder();
    // Whether polls bring new orders by themselves (the walk adds its own instead).
    void setScheduledArrivals(bool on) { m_scheduledArrivals = on; }

    struct Line {
        QString itemId;
        QString name;
        QString qty;
        double unitPrice = 0;
        QString size;
        QString variablePrice;                    // the weight; "" unless sold by weight
        double perWeight = 1;                     // the weight `unitPrice` is for
        QList<std::pair<QString, double>> addons; // name, price (each once)
        QStringList addonQty; // each add-on's own quantity; the line's when none is given
        QString notes;
        QString cookingRef;
    };
    struct Order {
        QString id;
        QString number;
        QString customer;
        QString time;
        QString status;
        bool web = true;
        QString requestCancel = QStringLiteral("0");
        QString transType;
        bool phone = false;
        QString payment; // "cod", "ccr", "cash", ...
        QString deliveryDate;
        QString deliveryTime;
        bool future = false;
        QList<Line> lines;
        QString voucherCode;
        QString voucherType; // "10%", or "fixed amount" of `voucherAmount`
        double voucherAmount = 0;
        QString pointsDiscount;
        QString discountedAmount;
        QString discountPercentage;
        QString phones;
        QString address;
        bool viewed = true;
        std::optional<double> deliveryCharge; // the delivery fee when the order says its own
    };

    // The day as it stands, and a day taken earlier put back: a walk that moves orders on
    // leaves the day as it found it.
    QList<Order> day() const { return m_orders; }
    // An order the till placed or uploaded, listed with the day's POS orders from now on (the
    // same id again replaces it): a back end lists what it was sent, when it was sent.
    void recordPlaced(Order order);
    void setDay(QList<Order> day) { m_orders = std::move(day); }

private:
    Json listRow(const Order& order) const;
    QList<Order> m_orders;
    bool m_scheduledArrivals = true;
    int m_polls = 0;
    int m_arrivals = 0;
};

// The details record of an order ("order_data", "order_details", "total_details", "data"): its
// lines, customer, type and totals, the totals worked out from the lines.
Json demoOrderRecord(const DemoOnlineOrders::Order& order);

// Puts the day back as it was when this was made, however the walk that moved it on ends.
class DemoDayKept {
public:
    explicit DemoDayKept(DemoOnlineOrders& orders)
        : m_orders(orders)
        , m_day(orders.day()) {}
    ~DemoDayKept() { m_orders.setDay(m_day); }
    DemoDayKept(const DemoDayKept&) = delete;
    DemoDayKept& operator=(const DemoDayKept&) = delete;

private:
    DemoOnlineOrders& m_orders;
    QList<DemoOnlineOrders::Order> m_day;
};

} // namespace demobackend
