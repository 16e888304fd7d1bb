// Three sales queued while the till was offline go up together when the cashier turns the offline
// switch off, and the back end refuses one of them (an expired voucher): it made none of the
// batch (saying why, or not), made the others, or answered code 1 without naming any order. Each
// order settles on its own: the others reach the back end once and keep its numbers, the till
// goes online, and the refused one is listed with the back end's reason, never as awaiting an
// answer, and with the steps that settle it. Whatever the cashier does next (Sync, the switch
// again, sign-out, a restart), the refused one holds nothing back; Send again once mended, or Set
// aside, settles it with nothing lost, and the sign-out goes through. Tried through the root's
// own pages, at a desktop's and a phone's width.
#include "sale_till.h"
#include "test_registry.h"
#include "till_pages.h"

#include "all_pairs.h"
#include "app/drawer_pages_wiring.h"
#include "data/shared_pref_helper.h"
#include "database/tables/orders_table.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "view/drawer_pages/offline_order_details_page.h"
#include "view/drawer_pages/offline_orders_page.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <map>

using saletest::SaleTill;
using testsupport::FakeJson;
using testsupport::FakeReply;
using testsupport::PairCase;

namespace refusedqueue {

inline const QString kReason = QStringLiteral("Voucher SPRING10 has expired.");
inline const QStringList kCarts{QStringLiteral("queued-1"), QStringLiteral("queued-2"),
                                QStringLiteral("queued-3")};

// The back end: one order per local order id, made from the first request that reaches it under
// that id and answered with that order ever after. The order sent from the refused cart is
// turned away until the test mends what it named. A batch holding it is refused whole (having
// made none of it, or the others), or answered code 1 without naming any order; an order sent
// alone is answered with its own ids, or refused.
struct QueueBackEnd {
    struct Made {
        QString cart;
        QString orderId;
        QString number;
    };
    std::map<QString, Made> made; // by local order id
    QString refusedCart;
    QString kind;
    bool mended = false;
    int next = 901;

    bool quiet() const { return kind == QLatin1String("refuses one without a message"); }
    // The reason the till shows: the back end's, or the till's own when it gave none.
    QString reason() const {
        return quiet() ? QStringLiteral("Unable to sync offline orders.") : kReason;
    }
    FakeReply refusal() const { return FakeReply::envelope(2, quiet() ? QString() : kReason); }
    bool refuses(const FakeJson& order) const {
        return !mended && saletest::uploadedText(order, "local_cart_id") == refusedCart;
    }
    const Made& make(const FakeJson& order) {
        const QString id = saletest::uploadedText(order, "local_order_id");
        auto it = made.find(id);
        if (it == made.end()) {
            it = made.emplace(id, Made{saletest::uploadedText(order, "local_cart_id"),
                                       QString::number(next),
                                       QStringLiteral("Q") + QString::number(next)})
                     .first;
            ++next;
        }
        return it->second;
    }
    static FakeJson entry(const QString& id, const Made& m) {
        return {{"local_order_id", id.toStdString()},
                {"order_id", m.orderId.toStdString()},
                {"order_number", m.number.toStdString()}};
    }
    std::optional<FakeReply> answer(const testsupport::RecordedRequest& r) {
        if (r.apiPath != QLatin1String("/sync_offline_request"))
            return std::nullopt;
        const FakeJson body = r.jsonBody();
        QList<FakeJson> orders;
        if (body.is_object() && body.contains("orders"))
            for (const auto& o : body["orders"])
                orders << o;
        bool refusing = false;
        for (const FakeJson& o : orders)
            refusing = refusing || refuses(o);
        if (orders.size() == 1) {
            if (refusing)
                return refusal();
            const Made& m = make(orders.first());
            return FakeReply::envelope(1, QStringLiteral("Synced"),
                                       FakeJson{{"order_id", m.orderId.toStdString()},
                                                {"order_number", m.number.toStdString()}});
        }
        if (refusing && (kind == QLatin1String("refuses one and makes none") || quiet()))
            return refusal();
        FakeJson entries = FakeJson::array();
        for (const FakeJson& o : orders)
            if (!refuses(o))
                entries.push_back(entry(saletest::uploadedText(o, "local_order_id"), make(o)));
        if (refusing && kind == QLatin1String("refuses one and makes the rest"))
            return FakeReply::envelope(2, kReason);
        if (kind == QLatin1String("answers without ids"))
            return FakeReply::envelope(1, QStringLiteral("Synced"));
        return FakeReply::envelope(1, QStringLiteral("Synced"), FakeJson{{"orders", entries}});
    }
};

// Every order the till sent, by local order id: how many requests carried it.
inline std::map<QString, int> timesSent(const SaleTill& t) {
    std::map<QString, int> sent;
    for (const QString& id : t.sentOrderIds())
        ++sent[id];
    return sent;
}

// The Offline orders page's entries: status label by local cart id.
inline std::map<QString, QString> listed(SaleTill& t) {
    auto* page = new view::OfflineOrdersPage(app::drawerPagesDeps(*t.root));
    t.root->navigator().push(page);
    (void)QTest::qWaitFor([page] { return page->ordersModel()->rowCount() > 0; }, 1500);
    SaleTill::settle();
    std::map<QString, QString> out;
    for (int row = 0; row < page->ordersModel()->rowCount(); ++row)
        out[page->ordersModel()->orderAt(row).localCartId] =
            page->ordersModel()
                ->index(row)
                .data(view::OfflineOrdersListModel::StatusRole)
                .toString();
    t.closePages();
    return out;
}

// The details page of the order sent from that cart, opened from the Offline orders page (the
// desktop's or the phone's form, as the page chooses); null when it is not listed.
inline view::OfflineOrderDetailsPage* openDetails(SaleTill& t, const QString& cart) {
    auto* page = new view::OfflineOrdersPage(app::drawerPagesDeps(*t.root));
    t.root->navigator().push(page);
    (void)QTest::qWaitFor([page] { return page->ordersModel()->rowCount() > 0; }, 1500);
    SaleTill::settle();
    for (int row = 0; row < page->ordersModel()->rowCount(); ++row)
        if (page->ordersModel()->orderAt(row).localCartId == cart) {
            page->openDetails(row);
            SaleTill::settle();
            for (auto* details : t.root->window()->findChildren<view::OfflineOrderDetailsPage*>())
                if (details->isVisible())
                    return details;
        }
    return nullptr;
}

} // namespace refusedqueue

class TestRefusedQueuedOrder : public QObject {
    Q_OBJECT
private slots:
    void oneRefusedOrderHoldsNothingBack_data() {
        testsupport::pairRows({{"back end",
                                {"refuses one and makes none", "refuses one and makes the rest",
                                 "answers without ids", "refuses one without a message"}},
                               {"refused", {"first", "middle", "last"}},
                               {"next step", {"Sync", "the offline switch", "sign-out", "restart"}},
                               {"cashier's step", {"Send again once mended", "Set aside"}},
                               {"width", {"1280", "400"}}});
    }
    void oneRefusedOrderHoldsNothingBack() {
        QFETCH(PairCase, row);
        using namespace refusedqueue;
        SaleTill t(row["width"].toInt());
        QueueBackEnd back;
        back.kind = row["back end"];
        back.refusedCart = kCarts.at(row.index("refused"));
        t.backend.setAnswerer(
            [&back](const testsupport::RecordedRequest& r) { return back.answer(r); });

        // Three cash sales taken offline.
        apptest::tapOfflineSwitch(*t.root, true);
        for (const QString& cart : kCarts) {
            t.newSaleCart(cart);
            QVERIFY(t.payNow(QStringLiteral("cash")));
            t.closePaymentDialogs();
            t.closePages();
        }
        QCOMPARE(SaleTill::unsyncedRows().size(), 3);
        QVERIFY(t.sentOrderIds().isEmpty());

        // Back online: the switch goes off, whatever the back end thought of one order.
        t.told.texts.clear();
        apptest::tapOfflineSwitch(*t.root, false);
        QVERIFY2(!t.root->appSettings().isOfflineMode(),
                 qPrintable(t.told.texts.join(QLatin1Char('|'))));
        QVERIFY2(std::any_of(t.told.texts.cbegin(), t.told.texts.cend(),
                             [&back](const QString& s) {
                                 return s.contains(back.reason().chopped(1)) &&
                                        s.contains(QStringLiteral("Send again")) &&
                                        s.contains(QStringLiteral("Set aside"));
                             }),
                 qPrintable(t.told.texts.join(QLatin1Char('|'))));

        const auto checkOthers = [&] {
            const auto sent = timesSent(t);
            for (const db::Order& o : LocalDatabase::getLocalOrders(std::nullopt)) {
                const QString cart = o.localCartId.value_or(QString());
                const QString id = o.localOrderId.value_or(QString());
                if (cart == back.refusedCart)
                    continue;
                QVERIFY2(o.synced, qPrintable(cart));
                const auto made = back.made.find(id);
                QVERIFY2(made != back.made.end(), qPrintable(cart));
                QCOMPARE(o.orderId, made->second.orderId);
                QCOMPARE(o.orderNumber, made->second.number);
            }
            // One order each at the back end, for every sale: none made twice, none lost.
            QSet<QString> carts;
            for (const auto& [id, m] : back.made) {
                QVERIFY2(!carts.contains(m.cart), qPrintable(m.cart));
                carts.insert(m.cart);
            }
            for (const QString& cart : kCarts)
                if (cart != back.refusedCart)
                    QVERIFY2(carts.contains(cart), qPrintable(cart));
            Q_UNUSED(sent);
        };
        checkOthers();
        if (QTest::currentTestFailed())
            return;

        // The refused one: listed with its reason, never as awaiting an answer.
        const auto checkRefusedListed = [&](const QString& label) {
            const auto shown = listed(t);
            const auto it = shown.find(back.refusedCart);
            QVERIFY2(it != shown.end(), "the refused order is not listed");
            QCOMPARE(it->second, label);
            for (const auto& [cart, status] : shown)
                QVERIFY2(status != QLatin1String("Awaiting an answer"), qPrintable(cart));
        };
        checkRefusedListed(QStringLiteral("Refused"));
        if (QTest::currentTestFailed())
            return;

        // The cashier goes on.
        const auto sentBefore = timesSent(t);
        const QString next = row["next step"];
        if (next == QLatin1String("Sync")) {
            t.told.texts.clear();
            t.syncFromOfflineOrders();
        } else if (next == QLatin1String("the offline switch")) {
            apptest::tapOfflineSwitch(*t.root, true);
            apptest::tapOfflineSwitch(*t.root, false);
            QVERIFY(!t.root->appSettings().isOfflineMode());
        } else if (next == QLatin1String("sign-out")) {
            QVERIFY2(t.signOut(), qPrintable(t.told.texts.join(QLatin1Char('|'))));
            signInAgain(t);
        } else {
            t.restart();
        }
        // Nothing already settled went again; the refused one is sent only when asked.
        QCOMPARE(timesSent(t), sentBefore);
        checkOthers();
        checkRefusedListed(QStringLiteral("Refused"));
        if (QTest::currentTestFailed())
            return;

        // Its details name the reason and the steps; the one the cashier follows works.
        view::OfflineOrderDetailsPage* details = openDetails(t, back.refusedCart);
        QVERIFY(details);
        // Found by name, as the cashier finds them by their words.
        auto* reason = details->findChild<QLabel*>(QStringLiteral("refusalReason"));
        auto* sendAgain = details->findChild<QPushButton*>(QStringLiteral("sendAgainButton"));
        auto* setAside = details->findChild<QPushButton*>(QStringLiteral("setAsideButton"));
        QVERIFY(reason && reason->isVisible());
        QVERIFY2(reason->text().contains(back.reason()), qPrintable(reason->text()));
        QVERIFY(!details->continueButton());
        QVERIFY(sendAgain && sendAgain->isVisible());
        QVERIFY(setAside && setAside->isVisible());
        const bool again = row.is("cashier's step", "Send again once mended");
        QString refusedId;
        for (const db::Order& o : LocalDatabase::getLocalOrders(std::nullopt))
            if (o.localCartId.value_or(QString()) == back.refusedCart)
                refusedId = o.localOrderId.value_or(QString());
        QVERIFY(!refusedId.isEmpty());
        if (again) {
            // Sent before it is mended, it is refused again and stays as it was.
            sendAgain->click();
            QTRY_VERIFY(sendAgain->isEnabled());
            QVERIFY(
                !LocalDatabase::database().ordersDao().getOrderByLocalOrderId(refusedId)->synced);
            back.mended = true;
            sendAgain->click();
            QTRY_VERIFY(
                LocalDatabase::database().ordersDao().getOrderByLocalOrderId(refusedId)->synced);
            const db::Order settled =
                *LocalDatabase::database().ordersDao().getOrderByLocalOrderId(refusedId);
            QVERIFY(back.made.count(refusedId) == 1);
            QCOMPARE(settled.orderId, back.made[refusedId].orderId);
            QCOMPARE(settled.orderNumber, back.made[refusedId].number);
        } else {
            setAside->click();
            SaleTill::settle();
            QVERIFY(back.made.count(refusedId) == 0);
            checkRefusedListed(QStringLiteral("Set aside"));
        }
        t.closePages();
        checkOthers();

        // The sign-out is free, and nothing taken is lost: the set-aside record outlives it.
        QVERIFY2(t.signOut(), qPrintable(t.told.texts.join(QLatin1Char('|'))));
        const std::optional<db::Order> kept =
            LocalDatabase::database().ordersDao().getOrderByLocalOrderId(refusedId);
        if (again) {
            QVERIFY(!kept);
        } else {
            QVERIFY2(kept, "the set-aside order's record went with the sign-out");
            QCOMPARE(kept->status, QStringLiteral("set_aside"));
        }
        // Every sale reached the back end once at most, and each made one order.
        QCOMPARE(qsizetype(back.made.size()), again ? 3 : 2);
    }
};

POS_TEST_CLASS(TestRefusedQueuedOrder)
#include "tst_refused_queued_order.moc"
