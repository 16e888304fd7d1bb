// The bell of the home's top bar as the application builds it: the root's poller, order
// details, printers, settings and dialogs, over FakeBackend.
#include "orders_root.h"
#include "test_registry.h"

#include "providers/online_orders/non_pos_order_notification_provider.h"
#include "providers/setting/setting_provider.h"
#include "view/all_orders/order_details_page.h"
#include "view/dialogs/print_on_request.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

using namespace ordersroot;

namespace {

// Opens the bell's panel once its first poll shows `id`; the row of that order.
view::NotificationPanelRow* openPanelAt(OrdersRoot& r, const QString& id) {
    auto& poller = r.root->get<NonPosOrderNotificationProvider>();
    if (!QTest::qWaitFor([&] { return r.bell() && poller.orders().size() == 1; }, 10000))
        return nullptr;
    QTest::mouseClick(r.bell(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] {
            return r.bell()->panel() && r.bell()->panel()->row(id) && !poller.isFetching();
        }))
        return nullptr;
    return r.bell()->panel()->row(id);
}

QPushButton* buttonNamed(QWidget* parent, const QString& text) {
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

void saveRootShot(OrdersRoot& r, const QString& name) {
    const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    r.root->window()->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

class TestBellInApp : public QObject {
    Q_OBJECT
private slots:
    // Print without a saved printer, from the panel and from both details pages: the message
    // dialog that stays until "Close", not a bar that fades; nothing printed.
    void noSavedPrinterShowsTheMessageDialog_data() {
        QTest::addColumn<bool>("fromPanel");
        QTest::addColumn<int>("width");
        QTest::newRow("panel") << true << 1280;
        QTest::newRow("details page") << false << 1280;
        QTest::newRow("phone details page") << false << 400;
    }
    void noSavedPrinterShowsTheMessageDialog() {
        QFETCH(bool, fromPanel);
        QFETCH(int, width);
        OrdersRoot r(width);
        r.backend.setReply("POST", kOrdersPoll, unviewedOrders({"61"}));
        r.backend.setReply("POST", allorderstest::kOnlineDetails, onlineDetails("61"));
        view::NotificationPanelRow* row = openPanelAt(r, "61");
        QVERIFY(row);
        if (fromPanel) {
            QTest::mouseClick(row->printButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 12));
            QTRY_VERIFY(qobject_cast<view::OrderDetailsPage*>(r.currentPage()));
            auto* page = qobject_cast<view::OrderDetailsPage*>(r.currentPage());
            QCOMPARE(page->isMobile(), width < 650);
            QTest::mouseClick(page->printButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(r.shownFrame());
        view::ConfirmDialogFrame* frame = r.shownFrame();
        QVERIFY(OrdersRoot::labelTexts(frame).contains(view::kNoSavedPrintersMessage));
        QVERIFY(r.barText() != view::kNoSavedPrintersMessage);
        saveRootShot(r, QStringLiteral("no-saved-printer-%1-%2")
                            .arg(fromPanel ? "panel" : "details")
                            .arg(width));
        QPushButton* close = buttonNamed(frame, QStringLiteral("Close"));
        QVERIFY(close);
        QTest::qWait(300);
        QCOMPARE(r.shownFrame(), frame);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!r.shownFrame());
        QVERIFY(r.printer.connections().isEmpty());
    }

    // The accept and decline dialogs read their list from the settings: a download that lands
    // while one is open turns its free text into the new list's drop-down, and the value picked
    // there is sent.
    void statusDialogFollowsASettingsDownload_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sent");
        QTest::newRow("accept") << true << "Time"
                                << "25";
        QTest::newRow("decline") << false << "Reason"
                                 << "busy";
    }
    void statusDialogFollowsASettingsDownload() {
        QFETCH(bool, accept);
        QFETCH(QString, label);
        QFETCH(QString, sent);
        OrdersRoot r;
        r.backend.setReply("POST", kOrdersPoll, unviewedOrders({"61"}));
        r.backend.setReply("POST", allorderstest::kOnlineDetails, onlineDetails("61"));
        r.backend.setReply("POST", allorderstest::kAccept, FakeReply::envelope(1, "ok"));
        r.backend.setReply("POST", allorderstest::kOptions, FakeReply::envelope(1, "ok"));
        auto& settings = r.root->get<SettingProvider>();
        QTRY_VERIFY(settings.posSettings().has_value()); // the home's own download, no lists
        view::NotificationPanelRow* row = openPanelAt(r, "61");
        QVERIFY(row);
        QTest::mouseClick(accept ? row->acceptButton() : row->declineButton(), Qt::LeftButton);
        QTRY_VERIFY(r.shownDialog());
        QPointer<view::OrderActionDialog> dialog = r.shownDialog();
        QVERIFY(dialog->reasonField());
        QVERIFY(!dialog->picker());
        QTRY_VERIFY(dialog->reasonField()->isVisible());
        QCOMPARE(dialog->reasonField()->placeholderText(),
                 accept ? QStringLiteral("Minutes") : QStringLiteral("Reason"));

        r.backend.setReply("GET", QStringLiteral("/getSettings"),
                           FakeReply::envelope(1, "ok", settingsDetails(true)));
        testsupport::await(settings.getSettingDetails({}));
        QVERIFY(dialog);
        QVERIFY(!dialog->reasonField());
        QVERIFY(dialog->picker());
        QCOMPARE(dialog->fieldLabel()->text(), label);
        QTRY_VERIFY(dialog->picker()->isVisible());
        // The free text is gone from the dialog, not just from view.
        QTRY_VERIFY(dialog->findChildren<QLineEdit*>().isEmpty());
        saveRootShot(r, QStringLiteral("status-dialog-after-download-") + QTest::currentDataTag());
        QVERIFY(!dialog->confirmButton()->isEnabled());
        dialog->picker()->setCurrentIndex(0);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        const QString endpoint = accept ? allorderstest::kAccept : allorderstest::kOptions;
        QTRY_COMPARE(r.backend.requestsTo(endpoint).size(), 1);
        QCOMPARE(r.backend.requestsTo(endpoint).first().queryValue("reason"), sent);
        QTRY_VERIFY(!r.shownDialog());
    }

    // An accept from the panel marks the order viewed here, though the refresh after it fails.
    void panelAcceptMarksTheOrderViewed() {
        OrdersRoot r;
        r.backend.setReply("POST", kOrdersPoll, unviewedOrders({"61"}));
        r.backend.setReply("POST", allorderstest::kOnlineDetails, onlineDetails("61"));
        r.backend.setReply("POST", allorderstest::kAccept, FakeReply::envelope(1, "ok"));
        auto& poller = r.root->get<NonPosOrderNotificationProvider>();
        view::NotificationPanelRow* row = openPanelAt(r, "61");
        QVERIFY(row);
        QCOMPARE(poller.totalNewOrders(), 1);
        r.backend.setReply("POST", kOrdersPoll, FakeReply::json({{"code", 1}}, 500));
        const int polls = r.backend.requestsTo(kOrdersPoll).size();
        QTest::mouseClick(row->acceptButton(), Qt::LeftButton);
        QTRY_VERIFY(r.shownDialog());
        view::OrderActionDialog* dialog = r.shownDialog();
        QVERIFY(dialog->reasonField());
        dialog->reasonField()->setText(QStringLiteral("15"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(r.barText(), view::NotificationPanelController::kAccepted);
        QVERIFY(r.backend.requestsTo(kOrdersPoll).size() >
                polls); // the refresh went out and failed
        QVERIFY(poller.lastFetchFailed());
        QCOMPARE(poller.orders().size(), 1);
        QCOMPARE(poller.orders().first().viewed, QStringLiteral("1"));
        QCOMPARE(poller.totalNewOrders(), 0);
    }
};

POS_TEST_CLASS(TestBellInApp)
#include "tst_bell_in_app.moc"
