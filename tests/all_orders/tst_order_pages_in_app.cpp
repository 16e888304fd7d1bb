// The day's orders and an order's details as the drawer opens them in the application's root:
// the root's providers, settings, print after acceptance and dialogs, over FakeBackend.
#include "all_orders_fixture.h"
#include "orders_root.h"
#include "test_registry.h"

#include "app/drawer_pages_wiring.h"
#include "providers/setting/setting_provider.h"
#include "view/all_orders/all_orders_page.h"
#include "view/all_orders/order_card.h"
#include "view/all_orders/order_details_page.h"
#include "view/home/drawer_entries.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTimer>

using namespace ordersroot;

namespace {

// The drawer's "All orders" page of the root, once the list it asked for has landed.
view::AllOrdersPage* openDayList(OrdersRoot& r, int lists = 1) {
    QWidget* page = app::makeDrawerPage(*r.root, view::DrawerEntry::AllOrders);
    r.root->navigator().push(page);
    if (!QTest::qWaitFor(
            [&] { return r.backend.requestsTo(allorderstest::kList).size() == lists; }))
        return nullptr;
    QTest::qWait(50);
    return qobject_cast<view::AllOrdersPage*>(page);
}

QPushButton* actionNamed(const QList<QPushButton*>& buttons, const QString& label) {
    for (QPushButton* button : buttons)
        if (button->text().endsWith(label))
            return button;
    return nullptr;
}

QStringList buttonTexts(const QList<QPushButton*>& buttons) {
    QStringList texts;
    for (const QPushButton* button : buttons)
        texts << button->text();
    return texts;
}

} // namespace

class TestOrderPagesInApp : public QObject {
    Q_OBJECT
private slots:
    // Each action of a card opens its own dialog (title, message, list, label) and sends what
    // was chosen; only an accept prints, on the printer set to print accepted orders.
    void eachActionItsDialog_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("cancelAsked");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("label"); // null: no reason field
        QTest::addColumn<QString>("reason");
        const QString none;
        QTest::newRow("accept") << "accept"
                                << "Accept"
                                << "pending" << false << "Accept order"
                                << "Estimated preparation time"
                                << "Time"
                                << "25";
        QTest::newRow("decline") << "decline"
                                 << "Decline"
                                 << "pending" << false << "Decline order"
                                 << "Reason for declining?"
                                 << "Reason"
                                 << "busy";
        QTest::newRow("cancel") << "cancel_order"
                                << "Cancel"
                                << "accepted" << false << "Cancel order"
                                << "Reason for cancelling?"
                                << "Reason"
                                << "busy";
        QTest::newRow("delay") << "delay_order"
                               << "Delay order"
                               << "accepted" << false << "Delay order"
                               << "How much additional time do you need? We will notify the "
                                  "customer about the delay"
                               << "Additional time"
                               << "25";
        QTest::newRow("change status") << "manual_change_status"
                                       << "Change status"
                                       << "delayed" << false << "Change order status"
                                       << "Manually change the order status"
                                       << "New status"
                                       << "on_the_way";
        QTest::newRow("food is done") << "food_is_done"
                                      << "Food is done"
                                      << "accepted" << false << "Food is done"
                                      << "We will notify the customer and driver that food is "
                                         "ready"
                                      << none << "";
        QTest::newRow("complete") << "complete_order"
                                  << "Complete order"
                                  << "ready" << false << "Complete order"
                                  << "This will set the order to complete" << none << "";
        QTest::newRow("approve cancellation")
            << "approved_cancel_order"
            << "Approve cancellation"
            << "pending" << true << "Approve cancellation"
            << "You are about to approve the cancellation" << none << "";
        QTest::newRow("decline cancellation") << "decline_cancel_order"
                                              << "Decline cancellation"
                                              << "ready" << true << "Decline cancellation"
                                              << "Reason for declining?"
                                              << "Reason"
                                              << "busy";
    }
    void eachActionItsDialog() {
        QFETCH(QString, key);
        QFETCH(QString, button);
        QFETCH(QString, status);
        QFETCH(bool, cancelAsked);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, label);
        QFETCH(QString, reason);
        OrdersRoot r(1280, true);
        QVERIFY2(r.printer.isReady(), qPrintable(r.printer.error()));
        r.savePrinter(true);
        // Its own order for each action: an order is printed after acceptance once in a run.
        const QString id = QStringLiteral("71-") + key;
        FakeJson row =
            allorderstest::listRow(id.toUtf8().data(), "&#36;24.50", "web", status.toUtf8().data());
        row["request_cancel"] = cancelAsked ? "1" : "0";
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(FakeJson::array({row}), 24.5));
        r.backend.setReply("POST", kOnlineDetails, onlineDetails(id));
        r.backend.setReply("POST", kAccept, FakeReply::envelope(1, "ok"));
        r.backend.setReply("POST", kOptions, FakeReply::envelope(1, "ok"));
        QTRY_VERIFY(r.root->get<SettingProvider>().posSettings().has_value());
        view::AllOrdersPage* page = openDayList(r);
        QVERIFY(page);
        QTRY_COMPARE(page->cards().size(), 1);
        QPushButton* action = actionNamed(page->cards().first()->actionButtons(), button);
        QVERIFY2(action, qPrintable(buttonTexts(page->cards().first()->actionButtons()).join('|')));
        QTest::mouseClick(action, Qt::LeftButton);
        QTRY_VERIFY(r.shownDialog());
        view::OrderActionDialog* dialog = r.shownDialog();
        QCOMPARE(dialog->windowTitle(), title);
        const QStringList texts = OrdersRoot::labelTexts(dialog);
        QVERIFY2(texts.contains(message), qPrintable(texts.join('|')));
        QCOMPARE(dialog->fieldLabel() != nullptr, !label.isNull());
        QVERIFY(!dialog->reasonField());
        if (!label.isNull()) {
            QCOMPARE(dialog->fieldLabel()->text(), label);
            QVERIFY(dialog->picker());
            QVERIFY(!dialog->confirmButton()->isEnabled());
            dialog->picker()->setCurrentIndex(0);
        }
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!r.shownDialog());
        const bool accept = key == u"accept";
        const auto sent = r.backend.requestsTo(accept ? kAccept : kOptions);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().queryValue("order_id"), id);
        QCOMPARE(sent.first().queryValue("reason"), reason);
        if (!accept)
            QCOMPARE(sent.first().queryValue("cancel_action"), key);
        // The page reloads the day after an action that went through.
        QTRY_COMPARE(r.backend.requestsTo(allorderstest::kList).size(), 2);
        if (accept) {
            QTRY_COMPARE(r.printer.closedConnections(), 1);
        } else {
            QTest::qWait(400);
            QVERIFY(r.printer.connections().isEmpty());
            QVERIFY(r.backend.requestsTo(kOnlineDetails).isEmpty());
        }
    }

    // A till order offers no status action, neither on its card nor on its details page, though
    // its status would offer some on an online order.
    void tillOrdersOfferNoActions_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("requestFrom");
        QTest::addColumn<int>("actions");
        QTest::newRow("online") << "web"
                                << "web" << 2;
        QTest::newRow("till") << "pos"
                              << "pos" << 0;
        QTest::newRow("till in capitals") << "POS"
                                          << "POS" << 0;
    }
    void tillOrdersOfferNoActions() {
        QFETCH(QString, mode);
        QFETCH(QString, requestFrom);
        QFETCH(int, actions);
        OrdersRoot r;
        FakeJson row = allorderstest::listRow("72", "&#36;9.00", mode.toUtf8().data(), "pending");
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(FakeJson::array({row}), 9));
        r.backend.setReply("POST", allorderstest::kDetails,
                           onlineDetails("72", "pending", requestFrom.toUtf8().data()));
        view::AllOrdersPage* page = openDayList(r);
        QVERIFY(page);
        page->tabs()->setCurrentIndex(actions ? 0 : 1);
        QTRY_COMPARE(page->cards().size(), 1);
        view::OrderCard* card = page->cards().first();
        QCOMPARE(card->actionButtons().size(), actions);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(qobject_cast<view::OrderDetailsPage*>(r.currentPage()));
        auto* details = qobject_cast<view::OrderDetailsPage*>(r.currentPage());
        QCOMPARE(details->actionButtons()->buttons().size(), actions);
    }

    // After an action on the details page the order is loaded again (marked viewed, no loading
    // dialog) and the page shows its new state: no second Accept.
    void detailsPageShowsTheStateAfterAnAction() {
        OrdersRoot r(1280, true);
        FakeJson row = allorderstest::listRow("73", "&#36;9.00", "web", "pending");
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(FakeJson::array({row}), 9));
        r.backend.setReply("POST", allorderstest::kDetails, onlineDetails("73", "pending"));
        r.backend.setReply("POST", kOnlineDetails, onlineDetails("73", "accepted"));
        r.backend.setReply("POST", kAccept, FakeReply::envelope(1, "ok"));
        QTRY_VERIFY(r.root->get<SettingProvider>().posSettings().has_value());
        view::AllOrdersPage* page = openDayList(r);
        QVERIFY(page);
        QTRY_COMPARE(page->cards().size(), 1);
        QTest::mouseClick(page->cards().first(), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(qobject_cast<view::OrderDetailsPage*>(r.currentPage()));
        auto* details = qobject_cast<view::OrderDetailsPage*>(r.currentPage());
        QPushButton* accept = actionNamed(details->actionButtons()->buttons(), "Accept");
        QVERIFY(accept);
        QTest::mouseClick(accept, Qt::LeftButton);
        QTRY_VERIFY(r.shownDialog());
        r.shownDialog()->picker()->setCurrentIndex(0);
        QTest::mouseClick(r.shownDialog()->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(r.backend.requestsTo(kOnlineDetails).size(), 1);
        QCOMPARE(r.backend.requestsTo(kOnlineDetails).first().queryValue("mark_viewed"),
                 QStringLiteral("1"));
        QTRY_VERIFY(!actionNamed(details->actionButtons()->buttons(), "Accept"));
        QVERIFY2(actionNamed(details->actionButtons()->buttons(), "Food is done"),
                 qPrintable(buttonTexts(details->actionButtons()->buttons()).join('|')));
        QCOMPARE(r.currentPage(), details);
    }

    // The banner holds the day's total of both channels on either tab; the page asks for the
    // day again on its own, every 20 s.
    void bannerAndReload() {
        OrdersRoot r;
        FakeJson rows = FakeJson::array({allorderstest::listRow("74", "&#36;10.00", "web"),
                                         allorderstest::listRow("75", "&#36;2.50", "pos")});
        r.backend.setReply("POST", allorderstest::kList, allorderstest::listReply(rows, 74.5));
        view::AllOrdersPage* page = openDayList(r);
        QVERIFY(page);
        for (int tab : {0, 1}) {
            page->tabs()->setCurrentIndex(tab);
            QTRY_COMPARE(page->cards().size(), 1);
            auto* banner = page->content()->findChild<QLabel*>(QStringLiteral("bannerAmount"));
            QVERIFY(banner);
            QCOMPARE(banner->text(), QStringLiteral("$74.50"));
        }
        QTimer* reload = page->reloadTimer();
        QCOMPARE(reload->interval(), view::AllOrdersPage::kReloadMs);
        QCOMPARE(view::AllOrdersPage::kReloadMs, 20000);
        QVERIFY(reload->isActive());
        QCOMPARE(r.backend.requestsTo(allorderstest::kList).size(), 1);
        reload->setInterval(100);
        QTRY_COMPARE(r.backend.requestsTo(allorderstest::kList).size(), 3);
    }
};

POS_TEST_CLASS(TestOrderPagesInApp)
#include "tst_order_pages_in_app.moc"
