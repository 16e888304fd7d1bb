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

// Searches all descendants, not just direct children, and returns the first button whose text
// matches exactly, or null if none does. The caller has to check for null before clicking.
QPushButton* buttonNamed(QWidget* parent, const QString& text) {
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Writes a PNG of the whole window only when POS_TEST_OUTPUT names a folder; without it a run
// leaves no files behind. mkpath also creates missing parent folders and succeeds if the folder is
// already there.
void saveRootShot(OrdersRoot& r, const QString& name) {
    const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    r.root->window()->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

// Each test builds its own OrdersRoot, so no state passes from one row to the next. The steps are
// alike: set the replies, open the panel at order 61, act through mouse clicks on the widgets,
// then wait with the QTRY macros, because pages, dialogs and replies arrive through the event
// loop.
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
    // The two routes differ only in which print button is clicked: the panel row's own, or the one
    // on the page that a click on the row opens. They meet again at the wait for the frame, so the
    // same checks hold for both.
    void noSavedPrinterShowsTheMessageDialog() {
        QFETCH(bool, fromPanel);
        QFETCH(int, width);
        OrdersRoot r(width);
        r.backend.setReply("POST", kOrdersPoll, unviewedOrders({"61"}));
        r.backend.setReply("POST", allorderstest::kOnlineDetails, onlineDetails("61"));
        view::NotificationPanelRow* row = r.openPanelAt("61");
        QVERIFY(row);
        if (fromPanel) {
            QTest::mouseClick(row->printButton(), Qt::LeftButton);
        } else {
            // Without a point, mouseClick aims at the centre of the widget. The explicit point
            // stays near the row's top left corner, so that the row itself takes the click.
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 12));
            QTRY_VERIFY(qobject_cast<view::OrderDetailsPage*>(r.currentPage()));
            auto* page = qobject_cast<view::OrderDetailsPage*>(r.currentPage());
            // The two layouts part at 650: the 1280 row must get the wide page, the 400 row the
            // phone page.
            QCOMPARE(page->isMobile(), width < 650);
            QTRY_VERIFY(page->printButton()->isVisible()); // on the page, not just made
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
        // A plain wait, since a QTRY check would pass at once and prove nothing about staying. The
        // same pointer afterwards shows that the dialog neither closed nor was replaced by another
        // one in the meantime.
        QTest::qWait(300);
        QCOMPARE(r.shownFrame(), frame);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!r.shownFrame());
        // Closing the dialog must not start the print after all, so this is checked last: no
        // connection to a printer was ever opened.
        QVERIFY(r.printer.connections().isEmpty());
    }

    // The accept and decline dialogs read their list from the settings while they are open: a
    // download that brings a list turns the free text into its drop-down, one that empties the
    // list brings the free text back, and one that leaves the list as it was leaves what the
    // cashier picked or typed. What is chosen then is sent.
    void statusDialogFollowsASettingsDownload_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("before"); // the lists: "none", "lists" or "empty"
        QTest::addColumn<QString>("after");
        // The value the request's reason must carry in the end, whatever was chosen before the
        // download.
        QTest::addColumn<QString>("sent");
        // Seven changes of the settings for each of the two actions, fourteen rows in all.
        for (const bool accept : {true, false}) {
            const QByteArray action = accept ? "accept, " : "decline, ";
            // The test picks index 0, so this has to be the value of the first entry in the lists
            // that settingsDetails(true) gives.
            const char* fromList = accept ? "25" : "busy";
            const char* typed = accept ? "40" : "out of stock";
            QTest::newRow(action + "none to lists") << accept << "none"
                                                    << "lists" << fromList;
            QTest::newRow(action + "lists to empty") << accept << "lists"
                                                     << "empty" << typed;
            QTest::newRow(action + "lists to none") << accept << "lists"
                                                    << "none" << typed;
            QTest::newRow(action + "lists unchanged") << accept << "lists"
                                                      << "lists" << fromList;
            QTest::newRow(action + "no list unchanged") << accept << "none"
                                                        << "none" << typed;
            QTest::newRow(action + "empty to no list") << accept << "empty"
                                                       << "none" << typed;
            // As many entries as before, other ones: the new list is offered, nothing picked.
            QTest::newRow(action + "lists to other lists") << accept << "lists"
                                                           << "other" << (accept ? "30" : "full");
        }
    }
    void statusDialogFollowsASettingsDownload() {
        QFETCH(bool, accept);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, sent);
        // Builds the settings reply for a row. "none" leaves the lists out through
        // settingsDetails(false), "lists" takes the usual ones, and "other" starts from those and
        // replaces two of them.
        const auto settingsWith = [](const QString& lists) {
            FakeJson details = settingsDetails(lists == u"lists" || lists == u"other");
            if (lists == u"other") {
                // The values 30 and full are what the "lists to other lists" rows expect to be
                // sent.
                details["time_list_ready"] =
                    FakeJson::array({{{"value", "30"}, {"label", "30 min"}}});
                details["reason_decline"] =
                    FakeJson::array({{{"value", "full"}, {"label", "Kitchen full"}}});
            }
            // Here the keys are present but hold empty arrays, unlike "none". Both must lead to
            // the free text, and going from one to the other must not disturb it.
            if (lists == u"empty")
                for (const char* key : {"time_list_ready", "reason_decline", "order_status_list"})
                    details[key] = FakeJson::array();
            return FakeReply::envelope(1, "ok", details);
        };
        // Has to stay equal to the typed value in the data function, since the rows compare what
        // was sent with it.
        const QString typed = accept ? QStringLiteral("40") : QStringLiteral("out of stock");
        // Only the accept dialog changes its label, from Minutes to Time or back; a decline reads
        // Reason with either input.
        const QString freeLabel = accept ? QStringLiteral("Minutes") : QStringLiteral("Reason");
        const QString listLabel = accept ? QStringLiteral("Time") : QStringLiteral("Reason");
        OrdersRoot r;
        r.backend.setReply("POST", kOrdersPoll, unviewedOrders({"61"}));
        r.backend.setReply("POST", allorderstest::kOnlineDetails, onlineDetails("61"));
        r.backend.setReply("POST", allorderstest::kAccept, FakeReply::envelope(1, "ok"));
        r.backend.setReply("POST", allorderstest::kOptions, FakeReply::envelope(1, "ok"));
        auto& settings = r.root->get<SettingProvider>();
        // The home's own download has to be over before the reply is changed. If it were still
        // under way, it could land later and overwrite the settings this row is about.
        QTRY_VERIFY(settings.posSettings().has_value()); // the home's own download, no lists
        r.backend.setReply("GET", QStringLiteral("/getSettings"), settingsWith(before));
        testsupport::await(settings.getSettingDetails({}));
        QVERIFY(settings.posSettings().has_value());
        view::NotificationPanelRow* row = r.openPanelAt("61");
        QVERIFY(row);
        QTest::mouseClick(accept ? row->acceptButton() : row->declineButton(), Qt::LeftButton);
        QTRY_VERIFY(r.shownDialog());
        // A QPointer turns null when its object is deleted, so the check after the second download
        // proves that the same dialog is still open and was not closed or rebuilt.
        QPointer<view::OrderActionDialog> dialog = r.shownDialog();
        // The cashier's choice: the list's entry, or the words typed.
        const bool listBefore = before == u"lists";
        // Exactly one of the two inputs exists at a time; the other accessor gives null.
        QCOMPARE(dialog->picker() != nullptr, listBefore);
        QCOMPARE(dialog->reasonField() != nullptr, !listBefore);
        QTRY_VERIFY(listBefore ? dialog->picker()->isVisible()
                               : dialog->reasonField()->isVisible());
        if (listBefore)
            dialog->picker()->setCurrentIndex(0);
        else
            QTest::keyClicks(dialog->reasonField(), typed);

        // The second download runs with the dialog open and a choice already made, which is the
        // case under test.
        r.backend.setReply("GET", QStringLiteral("/getSettings"), settingsWith(after));
        testsupport::await(settings.getSettingDetails({}));
        QVERIFY(dialog);
        // No row starts from "other", so only this side has to count it as a list.
        const bool listAfter = after == u"lists" || after == u"other";
        QCOMPARE(dialog->picker() != nullptr, listAfter);
        QCOMPARE(dialog->reasonField() != nullptr, !listAfter);
        QCOMPARE(dialog->fieldLabel()->text(), listAfter ? listLabel : freeLabel);
        QTRY_VERIFY(listAfter ? dialog->picker()->isVisible() : dialog->reasonField()->isVisible());
        // The input that went is gone from the dialog, not just from view.
        QTRY_COMPARE(dialog->findChildren<QLineEdit*>().size() +
                         dialog->findChildren<QComboBox*>().size(),
                     qsizetype(1));
        saveRootShot(r, QStringLiteral("status-dialog-after-download-") + QTest::currentDataTag());
        // Comparing the kind of input is not enough: "lists to other lists" has a list on both
        // sides, yet the old pick must not survive, so it goes to the next branch. "empty to no
        // list" does belong here, and its typed text stays.
        if (listBefore == listAfter && after != u"other") {
            // Nothing to follow: the cashier's choice stands as it was made.
            if (listAfter)
                QCOMPARE(dialog->picker()->currentIndex(), 0);
            else
                QCOMPARE(dialog->reasonField()->text(), typed);
            QVERIFY(dialog->confirmButton()->isEnabled());
        } else if (listAfter) {
            // A new list starts with nothing picked, and the order cannot be confirmed until the
            // cashier picks an entry.
            QVERIFY(!dialog->confirmButton()->isEnabled());
            dialog->picker()->setCurrentIndex(0);
        } else {
            // The earlier pick is not carried over as text: after "lists to empty" the field is
            // blank, not filled with 25 or busy.
            QVERIFY(dialog->reasonField()->text().isEmpty());
            QTest::keyClicks(dialog->reasonField(), typed);
        }
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        const QString endpoint = accept ? allorderstest::kAccept : allorderstest::kOptions;
        // Exactly one request, so neither the download nor the swapped input made the dialog send
        // twice.
        QTRY_COMPARE(r.backend.requestsTo(endpoint).size(), 1);
        QCOMPARE(r.backend.requestsTo(endpoint).first().queryValue("reason"), sent);
        QTRY_VERIFY(!r.shownDialog());
    }

    // An accept or a decline from the panel marks the order viewed here, though the refresh
    // after it fails, and says which of the two went through. A pre-order's accept names its
    // schedule and sends "0"; its decline still asks for the reason.
    void panelActionMarksTheOrderViewed_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("preOrder");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::newRow("accept") << true << false << allorderstest::kAccept << "15"
                                << view::NotificationPanelController::kAccepted;
        QTest::newRow("decline") << false << false << allorderstest::kOptions << "busy"
                                 << view::NotificationPanelController::kDeclined;
        // No reason is typed in this row; the "0" has to come from the dialog itself.
        QTest::newRow("accept, pre-order") << true << true << allorderstest::kAccept << "0"
                                           << view::NotificationPanelController::kAccepted;
        QTest::newRow("decline, pre-order") << false << true << allorderstest::kOptions << "busy"
                                            << view::NotificationPanelController::kDeclined;
    }
    void panelActionMarksTheOrderViewed() {
        QFETCH(bool, accept);
        QFETCH(bool, preOrder);
        QFETCH(QString, endpoint);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        OrdersRoot r;
        r.backend.setReply("POST", kOrdersPoll, unviewedOrders({"61"}));
        FakeJson order = onlineOrder("61");
        if (preOrder) {
            order["order_data"]["pre_order"] = "1";
            order["order_data"]["delivery_date"] = "2026-12-24";
            order["order_data"]["delivery_time"] = "18:30";
        }
        // The reply is built from the order, so the pre-order fields have to be set before this.
        r.backend.setReply("POST", allorderstest::kOnlineDetails, detailsAnswer(order));
        r.backend.setReply("POST", endpoint, FakeReply::envelope(1, "ok"));
        auto& poller = r.root->get<NonPosOrderNotificationProvider>();
        view::NotificationPanelRow* row = r.openPanelAt("61");
        QVERIFY(row);
        // One new order before the action, so the 0 at the end can only come from the action.
        QCOMPARE(poller.totalNewOrders(), 1);
        // Set only after the panel has its order from a good poll. The earlier reply still lists
        // 61 as unviewed, so a successful refresh would hide whether the order was marked here.
        r.backend.setReply("POST", kOrdersPoll, FakeReply::json({{"code", 1}}, 500));
        const int polls = r.backend.requestsTo(kOrdersPoll).size();
        QTest::mouseClick(accept ? row->acceptButton() : row->declineButton(), Qt::LeftButton);
        QTRY_VERIFY(r.shownDialog());
        view::OrderActionDialog* dialog = r.shownDialog();
        // Only accepting a pre-order shows the schedule; declining one takes the same path as a
        // normal decline.
        const bool future = accept && preOrder;
        QCOMPARE(dialog->futureBox() != nullptr, future);
        if (future) {
            QCOMPARE(dialog->futureBox()->text(),
                     QStringLiteral("This is a Future Order for 2026-12-24 18:30"));
            QVERIFY(!dialog->reasonField());
        } else {
            QVERIFY(dialog->reasonField());
            dialog->reasonField()->setText(reason);
        }
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // This wait also covers the refresh: the checks on the poller below do not wait, so the
        // failed fetch has to be over by the time the message shows.
        QTRY_COMPARE(r.barText(), message);
        const auto sent = r.backend.requestsTo(endpoint);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().queryValue("reason"), reason);
        if (!accept)
            QCOMPARE(sent.first().queryValue("cancel_action"), QStringLiteral("decline"));
        QVERIFY(r.backend.requestsTo(kOrdersPoll).size() >
                polls); // the refresh went out and failed
        QVERIFY(poller.lastFetchFailed());
        // A failed fetch keeps the list it had. Order 61 is therefore still there, with its viewed
        // flag set, and only the count has dropped.
        QCOMPARE(poller.orders().size(), 1);
        QCOMPARE(poller.orders().first().viewed, QStringLiteral("1"));
        QCOMPARE(poller.totalNewOrders(), 0);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included here, after
// the class.
POS_TEST_CLASS(TestBellInApp)
#include "tst_bell_in_app.moc"
