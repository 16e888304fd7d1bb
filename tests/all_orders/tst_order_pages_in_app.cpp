// The day's orders and an order's details as the drawer opens them in the application's root:
// the root's providers, settings, print after acceptance and dialogs, over FakeBackend.
#include "all_orders_fixture.h"
#include "all_pairs.h"
#include "escpos_decoder.h"
#include "orders_root.h"
#include "test_registry.h"

#include "api/api_client.h"
#include "app/drawer_pages_wiring.h"
#include "providers/all_orders/all_orders_provider.h"
#include "providers/setting/setting_provider.h"
#include "ui/common_helper.h"
#include "ui/loading_view.h"
#include "utils/text_helpers.h"
#include "view/all_orders/all_orders_page.h"
#include "view/all_orders/order_card.h"
#include "view/all_orders/order_details_page.h"
#include "view/home/drawer_entries.h"
#include "view/online_orders/non_pos_order_notification_bell.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

using namespace ordersroot;

namespace {

// The drawer's "All orders" page of the root, once the list it asked for has landed. Unless
// `keepReload`, its 20 s reload is stopped: the list requests are then only those the test makes.
view::AllOrdersPage* openDayList(OrdersRoot& r, bool keepReload = false) {
    // The page comes from the same factory the drawer uses, so it gets the root's own providers.
    // The back end's list reply must be set before this helper is called, because the page asks
    // for the day by itself.
    QWidget* page = app::makeDrawerPage(*r.root, view::DrawerEntry::AllOrders);
    r.root->navigator().push(page);
    auto* list = qobject_cast<view::AllOrdersPage*>(page);
    // Both conditions are needed: the request is recorded before its answer has been parsed into
    // the provider. A reply without orders keeps `todayOrders()` empty, so the helper then times
    // out and returns null; callers must set at least one order. The count is exact, so a second
    // list request within this wait would also end in null.
    if (!list || !QTest::qWaitFor([&] {
            return r.backend.requestsTo(allorderstest::kList).size() == 1 &&
                   !r.root->get<AllOrdersProvider>().todayOrders().isEmpty();
        }))
        return nullptr;
    if (!keepReload)
        list->reloadTimer()->stop();
    // The wait above ends on the provider's data, not on widgets. These 50 ms keep the event loop
    // running, so that work queued behind the answer can finish before the test touches the page.
    QTest::qWait(50);
    return list;
}

// The details page on screen (either layout), if any.
view::OrderDetailsPage* detailsOnScreen(OrdersRoot& r) {
    // The cast gives null while another kind of page is current, which is what `openOnlyCard`
    // polls on after its click.
    return qobject_cast<view::OrderDetailsPage*>(r.currentPage());
}

// Opens the order of the page's only card; its details page.
view::OrderDetailsPage* openOnlyCard(OrdersRoot& r, view::AllOrdersPage* page) {
    // `cards()` holds the cards of the current tab, so the order must belong to that tab. Two
    // cards, or none, end in null after the wait instead of a click on the wrong order.
    if (!QTest::qWaitFor([&] { return page->cards().size() == 1; }))
        return nullptr;
    // QTest clicks a widget's centre when it gets no position; the explicit point puts the click
    // near the card's top left corner instead.
    QTest::mouseClick(page->cards().first(), Qt::LeftButton, {}, QPoint(10, 10));
    if (!QTest::qWaitFor([&] { return detailsOnScreen(r) != nullptr; }))
        return nullptr;
    return detailsOnScreen(r);
}

// Matches the end of the text, so a button may carry something in front of its label. The label
// must be full enough to be unique at that end: "order" would match both "Delay order" and
// "Complete order", and the first in the list would win. "Decline" does not match "Decline
// cancellation", which a match on the start would. Returns null when no button fits.
QPushButton* actionNamed(const QList<QPushButton*>& buttons, const QString& label) {
    for (QPushButton* button : buttons)
        if (button->text().endsWith(label))
            return button;
    return nullptr;
}

// Keeps the order of the buttons, so comparing the result with an expected list checks their
// sequence as well as their labels. It also supplies the text of failure messages.
QStringList buttonTexts(const QList<QPushButton*>& buttons) {
    QStringList texts;
    for (const QPushButton* button : buttons)
        texts << button->text();
    return texts;
}

// Taps the action of that label on the page's only card; the dialog it opens.
view::OrderActionDialog* tapCardAction(OrdersRoot& r, view::AllOrdersPage* page,
                                       const QString& label) {
    // The same rule as in `openOnlyCard`: exactly one card on the current tab, or null.
    if (!QTest::qWaitFor([&] { return page->cards().size() == 1; }))
        return nullptr;
    QPushButton* action = actionNamed(page->cards().first()->actionButtons(), label);
    if (!action) {
        // The caller sees just a null dialog, so the labels that were on the card are logged here
        // to tell a missing action from a dialog that did not open.
        qWarning() << "no" << label << "among"
                   << buttonTexts(page->cards().first()->actionButtons());
        return nullptr;
    }
    QTest::mouseClick(action, Qt::LeftButton);
    // Null here means the click opened nothing within the wait. The dialog is returned as a plain
    // pointer; a caller that reads it after pressing Confirm should hold it in a QPointer, as
    // `ringWhileTheActionIsOut` does, since it may be gone once the action went through.
    if (!QTest::qWaitFor([&] { return r.shownDialog() != nullptr; }))
        return nullptr;
    return r.shownDialog();
}

} // namespace

// Qt Test runs each slot once for each row of the `_data` slot of the same name. Every test builds
// its own `OrdersRoot` per row, so request logs, replies and printer connections start empty and
// exact counts can be compared. What outlasts a row is the record of orders already printed, which
// is why the printing tests give each row an order id of its own.
class TestOrderPagesInApp : public QObject {
    Q_OBJECT
private slots:
    // Each action of a card opens its own dialog (title, message, list, label) and sends what
    // was chosen; only an accept prints, on the printer set to print accepted orders.
    void eachActionItsDialog_data() {
        // `key` is the value the back end gets as `cancel_action`, while `button` is the label
        // tapped on the card. `status` and `cancelAsked` put the order in a state in which the
        // card offers that action.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("cancelAsked");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("label"); // null: no reason field
        QTest::addColumn<QString>("reason");
        // A default QString is null, while "" is merely empty; the test asks `isNull()`, so this
        // value and not "" marks a dialog without a field.
        const QString none;
        // The `reason` column holds what is sent when the picker's first entry is chosen, so it
        // changes if the order of the entries does: here "25" for the time.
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
        // The first entry offered to a delayed order is sent as "on_the_way", the stored form of
        // the status and not a display text.
        QTest::newRow("change status") << "manual_change_status"
                                       << "Change status"
                                       << "delayed" << false << "Change order status"
                                       << "Manually change the order status"
                                       << "New status"
                                       << "on_the_way";
        // Actions without a field expect an empty `reason` in the request.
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
        // The status alone would offer Accept and Decline here; it is the customer's request to
        // cancel that brings the two cancellation actions onto the card.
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
        // `toUtf8()` makes temporaries whose buffers last until the end of this statement, so the
        // pointers are valid while `listRow` runs and must not be kept.
        FakeJson row =
            allorderstest::listRow(id.toUtf8().data(), "&#36;24.50", "web", status.toUtf8().data());
        row["request_cancel"] = cancelAsked ? "1" : "0";
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(FakeJson::array({row}), 24.5));
        r.backend.setReply("POST", kOnlineDetails, onlineDetails(id));
        // Both endpoints would answer with success, so an action sent to the wrong one is caught
        // by the exact request count below and not hidden behind a failed call.
        r.backend.setReply("POST", kAccept, FakeReply::envelope(1, "ok"));
        r.backend.setReply("POST", kOptions, FakeReply::envelope(1, "ok"));
        // Settings arrive asynchronously. Waiting for them before the page is opened keeps the
        // result from depending on which answer lands first.
        QTRY_VERIFY(r.root->get<SettingProvider>().posSettings().has_value());
        view::AllOrdersPage* page = openDayList(r);
        QVERIFY(page);
        view::OrderActionDialog* dialog = tapCardAction(r, page, button);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), title);
        const QStringList texts = OrdersRoot::labelTexts(dialog);
        QVERIFY2(texts.contains(message), qPrintable(texts.join('|')));
        // The field label must exist exactly when the row names one: a null `label` expects no
        // label widget at all, not an empty one.
        QCOMPARE(dialog->fieldLabel() != nullptr, !label.isNull());
        // The reason is picked from a list in these dialogs, so no free text field may appear,
        // whether or not there is a picker.
        QVERIFY(!dialog->reasonField());
        if (!label.isNull()) {
            QCOMPARE(dialog->fieldLabel()->text(), label);
            QVERIFY(dialog->picker());
            // Confirm stays disabled until something is chosen. Picking entry 0 counts as a change
            // because no entry is chosen at first; without that step the click below would do
            // nothing.
            QVERIFY(!dialog->confirmButton()->isEnabled());
            dialog->picker()->setCurrentIndex(0);
        }
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The dialog closes once the action went through, so `dialog` must not be used from here
        // on.
        QTRY_VERIFY(!r.shownDialog());
        const bool accept = key == u"accept";
        // An accept has an endpoint of its own; the other eight actions share one and are told
        // apart by `cancel_action`, which is why that field is compared for them alone.
        const auto sent = r.backend.requestsTo(accept ? kAccept : kOptions);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().queryValue("order_id"), id);
        QCOMPARE(sent.first().queryValue("reason"), reason);
        if (!accept)
            QCOMPARE(sent.first().queryValue("cancel_action"), key);
        // The page reloads the day after an action that went through.
        QTRY_COMPARE(r.backend.requestsTo(allorderstest::kList).size(), 2);
        if (accept) {
            // Waiting for a closed connection, not just an opened one, means that the whole print
            // job has been sent.
            QTRY_COMPARE(r.printer.closedConnections(), 1);
        } else {
            // That nothing happens cannot be awaited, so 400 ms are given for a print or a load of
            // the order to start. After that both must still be at zero.
            QTest::qWait(400);
            QVERIFY(r.printer.connections().isEmpty());
            QVERIFY(r.backend.requestsTo(kOnlineDetails).isEmpty());
        }
    }

    // A till order offers no status action, neither on its card nor on its details page, though
    // its status would offer some on an online order; at desktop and at phone width.
    void tillOrdersOfferNoActions_data() {
        // `mode` goes into the row of the day's list and `requestFrom` into the order's details.
        // The card and the details page are thus each tested on the field they were given.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("requestFrom");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("actions");
        // Two widths with three rows each. 400 lies below the 650 limit used here for the phone
        // layout, 1280 above it.
        for (const int width : {1280, 400}) {
            const QByteArray at = width < 650 ? " at phone width" : "";
            // A pending online order offers two actions, Accept and Decline.
            QTest::newRow("online" + at) << "web"
                                         << "web" << width << 2;
            QTest::newRow("till" + at) << "pos"
                                       << "pos" << width << 0;
            // The channel must be recognised whatever its case: "POS" counts as a till order just
            // as "pos" does.
            QTest::newRow("till in capitals" + at) << "POS"
                                                   << "POS" << width << 0;
        }
    }
    void tillOrdersOfferNoActions() {
        QFETCH(QString, mode);
        QFETCH(QString, requestFrom);
        QFETCH(int, width);
        QFETCH(int, actions);
        OrdersRoot r(width);
        FakeJson row = allorderstest::listRow("72", "&#36;9.00", mode.toUtf8().data(), "pending");
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(FakeJson::array({row}), 9));
        r.backend.setReply("POST", allorderstest::kDetails,
                           onlineDetails("72", "pending", requestFrom.toUtf8().data()));
        view::AllOrdersPage* page = openDayList(r);
        QVERIFY(page);
        QCOMPARE(page->isMobile(), width < 650);
        // Tab 0 lists online orders and tab 1 till orders. The expected number of actions doubles
        // as the mark of the channel: 2 picks tab 0, and 0 picks tab 1.
        page->tabs()->setCurrentIndex(actions ? 0 : 1);
        // The cards of a tab are awaited, since switching tabs need not have drawn them by the
        // time the call returns.
        QTRY_COMPARE(page->cards().size(), 1);
        view::OrderCard* card = page->cards().first();
        QCOMPARE(card->actionButtons().size(), actions);
        view::OrderDetailsPage* details = openOnlyCard(r, page);
        QVERIFY(details);
        QCOMPARE(details->isMobile(), width < 650);
        // Checked again on the page, because it was filled from the details reply and not from the
        // card.
        QCOMPARE(details->actionButtons()->buttons().size(), actions);
    }

    // Every status action taken on the details page loads the order again (marked viewed, no
    // loading dialog) and the page shows its new state, at desktop and at phone width.
    void detailsPageShowsTheStateAfterAnAction_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("cancelAsked");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("actionsAfter");
        // These lists are compared in order, so they fix the sequence of the buttons as well. An
        // accepted and a delayed order share the first, "ready" and "food is ready" the second;
        // declined, cancelled, completed and "on the way" orders expect no actions.
        const QStringList running = {"Food is done", "Cancel", "Delay order", "Change status"};
        const QStringList ready = {"Complete order", "Cancel"};
        const QString accept = allorderstest::kAccept;
        const QString options = allorderstest::kOptions;
        QTest::newRow("accept") << "Accept"
                                << "pending"
                                << "0"
                                << "accepted" << accept << 1280 << running;
        QTest::newRow("decline") << "Decline"
                                 << "pending"
                                 << "0"
                                 << "declined" << options << 1280 << QStringList();
        QTest::newRow("cancel") << "Cancel"
                                << "accepted"
                                << "0"
                                << "cancelled" << options << 1280 << QStringList();
        QTest::newRow("delay") << "Delay order"
                               << "accepted"
                               << "0"
                               << "delayed" << options << 1280 << running;
        QTest::newRow("change status") << "Change status"
                                       << "delayed"
                                       << "0"
                                       << "on the way" << options << 1280 << QStringList();
        QTest::newRow("food is done") << "Food is done"
                                      << "accepted"
                                      << "0"
                                      << "food is ready" << options << 1280 << ready;
        QTest::newRow("complete") << "Complete order"
                                  << "ready"
                                  << "0"
                                  << "completed" << options << 1280 << QStringList();
        QTest::newRow("approve cancellation") << "Approve cancellation"
                                              << "accepted"
                                              << "1"
                                              << "cancelled" << options << 1280 << QStringList();
        // The status is the same before and after; what changes is the set of actions, from the
        // two on the cancellation to those of a ready order.
        QTest::newRow("decline cancellation") << "Decline cancellation"
                                              << "ready"
                                              << "1"
                                              << "ready" << options << 1280 << ready;
        QTest::newRow("phone accept") << "Accept"
                                      << "pending"
                                      << "0"
                                      << "accepted" << accept << 400 << running;
        QTest::newRow("phone food is done") << "Food is done"
                                            << "accepted"
                                            << "0"
                                            << "food is ready" << options << 400 << ready;
        QTest::newRow("phone decline cancellation") << "Decline cancellation"
                                                    << "ready"
                                                    << "1"
                                                    << "ready" << options << 400 << ready;
    }
    void detailsPageShowsTheStateAfterAnAction() {
        QFETCH(QString, button);
        QFETCH(QString, before);
        QFETCH(QString, cancelAsked);
        QFETCH(QString, after);
        QFETCH(QString, endpoint);
        QFETCH(int, width);
        QFETCH(QStringList, actionsAfter);
        OrdersRoot r(width, true);
        // The list row and the details reply below must describe the same state, as the card is
        // drawn from one and the opened page from the other.
        FakeJson row = allorderstest::listRow("73", "&#36;9.00", "web", before.toUtf8().data());
        row["request_cancel"] = cancelAsked.toStdString();
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(FakeJson::array({row}), 9));
        r.backend.setReply(
            "POST", allorderstest::kDetails,
            onlineDetails("73", before.toUtf8().data(), "web", cancelAsked.toUtf8().data()));
        // Opening the page reads one endpoint, the reload after the action reads this one. Only
        // this reply holds the `after` status, so seeing it on the page proves that the order was
        // loaded again and not changed locally by the till.
        r.backend.setReply("POST", kOnlineDetails, onlineDetails("73", after.toUtf8().data()));
        r.backend.setReply("POST", kAccept, FakeReply::envelope(1, "ok"));
        r.backend.setReply("POST", kOptions, FakeReply::envelope(1, "ok"));
        QTRY_VERIFY(r.root->get<SettingProvider>().posSettings().has_value());
        view::AllOrdersPage* page = openDayList(r);
        QVERIFY(page);
        view::OrderDetailsPage* details = openOnlyCard(r, page);
        QVERIFY(details);
        QCOMPARE(details->isMobile(), width < 650);
        QPushButton* action = actionNamed(details->actionButtons()->buttons(), button);
        // A missing button is reported with the labels that are there, which shows what state the
        // page took the order to be in.
        QVERIFY2(action, qPrintable(buttonTexts(details->actionButtons()->buttons()).join('|')));
        // The reload runs quietly: no loading popup is seen from the tap to the page redrawn.
        int popupsSeen = 0;
        // `watch` is declared after `popupsSeen` and `r`, so it is destroyed before them, and its
        // lambda, which holds both by reference, cannot run on dead objects even when a check
        // leaves the test early. Keep that order.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // The search starts at the top-level window, so a loading layer is found wherever in
            // the window it was put. Each one visible at a tick adds one to the count.
            for (const auto* layer : r.root->window()->findChildren<ui::LoadingLayer*>())
                popupsSeen += layer->isVisible() ? 1 : 0;
        });
        // Started before the tap, so that the action itself is watched as well as the reload. The
        // timer ticks while the waits below run the event loop.
        watch.start();
        QTest::mouseClick(action, Qt::LeftButton);
        QTRY_VERIFY(r.shownDialog());
        // Actions that ask nothing, such as "Food is done", have no picker, and their Confirm can
        // be pressed straight away.
        if (QComboBox* picker = r.shownDialog()->picker())
            picker->setCurrentIndex(0);
        QTest::mouseClick(r.shownDialog()->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!r.shownDialog());
        // No wait is needed: the dialog closed on the answer to this request, so it has been
        // recorded by now.
        QCOMPARE(r.backend.requestsTo(endpoint).size(), 1);
        QTRY_COMPARE(r.backend.requestsTo(kOnlineDetails).size(), 1);
        const auto reload = r.backend.requestsTo(kOnlineDetails).first();
        // The reload must name the same order, and `mark_viewed` below must be "1", so that
        // reading the order back also takes it off the unviewed ones.
        QCOMPARE(reload.queryValue("id"), QStringLiteral("73"));
        QCOMPARE(reload.queryValue("mark_viewed"), QStringLiteral("1"));
        // The page shows the order as it came back: its status and the actions of that status.
        QTRY_VERIFY2(OrdersRoot::labelTexts(details->body()).contains(toCapitalCase(after)),
                     qPrintable(OrdersRoot::labelTexts(details->body()).join('|')));
        // Awaited, not read once: where the status stays the same ("Decline cancellation" leaves
        // the order ready) the label above is true before the reload has been drawn.
        QTRY_COMPARE(buttonTexts(details->actionButtons()->buttons()), actionsAfter);
        // The same page object must still be on top: it is redrawn in place, not replaced by a new
        // one.
        QCOMPARE(r.currentPage(), details);
        // Some ten more ticks of `watch`, so that a popup that comes after the page was redrawn is
        // still counted.
        QTest::qWait(100);
        QCOMPARE(popupsSeen, 0);
    }

    // An accept whose dialog is cancelled, or whose "/AcceptOrder" fails (refused, an error
    // status, a dropped connection, no answer in time), prints nothing and tells the cashier why;
    // the accept that goes through afterwards prints the order once: from the bell's panel, a
    // card of the day's list and the details page.
    void acceptPrintsOnlyWhenItWentThrough_data() {
        // `from` is where Accept is tapped and `first` is how the first try ends. The second try
        // goes through in every row.
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("first");
        // Three entries with five outcomes each make 15 rows at desktop width; the two below add
        // the phone layout.
        for (const char* from : {"panel", "card", "details"})
            for (const char* first : {"cancelled", "refused", "status 500", "dropped", "timed out"})
                QTest::newRow(QByteArray(from) + ", " + first) << from << 1280 << first;
        QTest::newRow("phone card, cancelled") << "card" << 400 << "cancelled";
        QTest::newRow("phone details, refused") << "details" << 400 << "refused";
    }
    void acceptPrintsOnlyWhenItWentThrough() {
        QFETCH(QString, from);
        QFETCH(int, width);
        QFETCH(QString, first);
        // Static, so it keeps counting across the rows, where locals start afresh. The ids run
        // 811, 812 and so on, and the tenth row gets 8110.
        static int made = 0;
        // An order is printed after acceptance once in a run: each row has its own.
        const QString id = QStringLiteral("81%1").arg(++made);
        OrdersRoot r(width, true);
        QVERIFY2(r.printer.isReady(), qPrintable(r.printer.error()));
        r.savePrinter(true);
        // The poll feeds the bell, so the order is also in the notification panel when the test
        // starts from a card or the details page. The check of its `viewed` field below relies on
        // that.
        r.backend.setReply("POST", kOrdersPoll, unviewedOrders({id}));
        FakeJson row = allorderstest::listRow(id.toUtf8().data(), "&#36;24.50", "web", "pending");
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(FakeJson::array({row}), 24.5));
        // Two endpoints serve the same order: this one the details page when it opens, the next
        // one the load that follows an accept or a lost answer.
        r.backend.setReply("POST", allorderstest::kDetails, onlineDetails(id));
        r.backend.setReply("POST", kOnlineDetails, onlineDetails(id));
        // The failing reply is queued for one request, so it meets the first try, and the standing
        // reply set after it answers the next. "cancelled" queues nothing, as that try sends no
        // request. The body of "status 500" says code 1 and "ok" on purpose: the HTTP status must
        // win over the body.
        if (first == u"refused")
            r.backend.enqueueReply("POST", kAccept, FakeReply::envelope(2, "Order already taken"));
        else if (first == u"status 500")
            r.backend.enqueueReply("POST", kAccept,
                                   FakeReply::json({{"code", 1}, {"msg", "ok"}}, 500));
        else if (first == u"dropped")
            r.backend.enqueueReply("POST", kAccept, FakeReply::dropped());
        else if (first == u"timed out") // the back end takes it, but too late to count
            r.backend.enqueueReply(
                "POST", kAccept,
                FakeReply::envelope(1, "ok").delayed(std::chrono::milliseconds(5000)));
        r.backend.setReply("POST", kAccept, FakeReply::envelope(1, "ok"));
        QTRY_VERIFY(r.root->get<SettingProvider>().posSettings().has_value());

        view::AllOrdersPage* page = nullptr;
        view::OrderDetailsPage* details = nullptr;
        // Starting from the panel no page is opened, so `page` and `details` stay null and the
        // list has not been asked for.
        if (from != u"panel") {
            page = openDayList(r);
            QVERIFY(page);
            if (from == u"details") {
                details = openOnlyCard(r, page);
                QVERIFY(details);
            }
        }
        // Taps the entry's Accept; the dialog it opens, with the time picked.
        const auto tapAccept = [&]() -> view::OrderActionDialog* {
            QPushButton* accept = nullptr;
            if (from == u"panel") {
                // While the bell still has an action under way for an order, its Accept is not
                // ready to be tapped. The wait also ends when there is no bell, so the null is not
                // followed.
                if (!QTest::qWaitFor([&] {
                        return !r.bell() || !r.bell()->controller()->actionLoadingOrderId();
                    }))
                    return nullptr;
                view::NotificationPanelRow* panelRow = r.openPanelAt(id);
                accept = panelRow ? panelRow->acceptButton() : nullptr;
            } else if (details) {
                accept = actionNamed(details->actionButtons()->buttons(), "Accept");
            } else if (page->cards().size() == 1) {
                // `page` is not null here: the panel took the first branch, and both other entries
                // opened the list.
                accept = actionNamed(page->cards().first()->actionButtons(), "Accept");
            }
            if (!accept)
                return nullptr;
            QTest::mouseClick(accept, Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return r.shownDialog() != nullptr; }))
                return nullptr;
            // The picker exists because these orders are not pre-orders, whose accept dialog has
            // none. The first entry is the "25" checked at the end.
            r.shownDialog()->picker()->setCurrentIndex(0);
            return r.shownDialog();
        };
        // A QPointer turns null when the dialog is deleted, so the waits below can test it after
        // the click that may close it.
        QPointer<view::OrderActionDialog> dialog = tapAccept();
        QVERIFY(dialog);
        // The starting counts differ by entry: no list request from the panel, one from a page.
        // Later checks therefore compare with these values and not with fixed numbers.
        const qsizetype lists = r.backend.requestsTo(allorderstest::kList).size();
        const qsizetype loads = r.backend.requestsTo(kOnlineDetails).size();
        if (first == u"cancelled") {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY(!r.shownDialog());
        } else {
            // Only this try waits for a short while: every other request keeps the client's own.
            const auto wait = r.root->apiClient().defaultTimeout();
            // The queued answer takes 5000 ms, so with a limit of 300 ms the client gives up long
            // before it comes.
            if (first == u"timed out")
                r.root->apiClient().setDefaultTimeout(std::chrono::milliseconds(300));
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            // The request is awaited first. `isSubmitting()` is also false before the submit has
            // begun, so checking it alone could pass too early.
            QTRY_VERIFY(!r.backend.requestsTo(kAccept).isEmpty());
            QTRY_VERIFY(dialog && !dialog->isSubmitting());
            // Put back before the second try, which must not be cut off at 300 ms.
            r.root->apiClient().setDefaultTimeout(wait);
            QCOMPARE(r.shownDialog(), dialog.data()); // open for another try
            // A lost answer is followed by the order as the back end holds it: still pending.
            const QString told = first == u"refused"
                                     ? QStringLiteral("Order already taken")
                                     : AllOrdersProvider::kActionNotDone.arg("Pending");
            QTRY_COMPARE(r.barText(), told);
        }
        // 0 when the dialog was cancelled, 1 when a try failed. The second try must raise it by
        // exactly one.
        const qsizetype tried = r.backend.requestsTo(kAccept).size();
        // Time for a late print or an automatic retry to show itself; neither may happen.
        QTest::qWait(400);
        QVERIFY(r.printer.connections().isEmpty());
        QCOMPARE(r.backend.requestsTo(kAccept).size(), tried);
        // A try that did not go through reloads neither the day nor the order (a lost answer
        // only reads the order once, to tell what became of it), and leaves the order unviewed
        // in the bell.
        QCOMPARE(r.backend.requestsTo(allorderstest::kList).size(), lists);
        const bool lost = first != u"cancelled" && first != u"refused";
        // With "status 500", "dropped" and "timed out" the till cannot know whether the accept was
        // taken, so it reads the order once: `loads` + 1. A refusal is a clear answer and a
        // cancelled dialog sent nothing, so both leave the count as it was.
        QCOMPARE(r.backend.requestsTo(kOnlineDetails).size(), loads + (lost ? 1 : 0));
        const auto polled = r.root->get<NonPosOrderNotificationProvider>().orders();
        QCOMPARE(polled.size(), 1);
        QCOMPARE(polled.first().viewed, QStringLiteral("0"));

        // After a failure the dialog is still open with its choice kept, so it is confirmed again
        // as it stands. A cancelled one has closed and must be opened anew.
        if (first == u"cancelled")
            dialog = tapAccept();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!r.shownDialog());
        QCOMPARE(r.backend.requestsTo(kAccept).size(), tried + 1);
        // After a failed try nothing was picked again, so "25" here shows that the choice outlived
        // the failure.
        QCOMPARE(r.backend.requestsTo(kAccept).last().queryValue("reason"), QStringLiteral("25"));
        QTRY_COMPARE(r.printer.closedConnections(), 1);
        // The print is decoded back into text lines, and the order's number, "W-" and its id, must
        // be among them: a receipt came out, and for this order.
        QVERIFY(escpos::EscPosDecoder::lines(r.printer.connections().first())
                    .join(u'\n')
                    .contains(QStringLiteral("W-") + id));
        // A second copy could come from the reload or the next poll seeing the order accepted, so
        // the count is read again after a while.
        QTest::qWait(400);
        QCOMPARE(r.printer.connections().size(), 1);
    }

    // A status action whose answer does not settle it: the till asks the back end what became of
    // the order and says so as it is; an accept that went through prints once, one that did not
    // prints nothing; a refusal is told with the back end's reason. Every action, from each
    // entry that offers it.
    void lostAnswerToldAsItIs_data() {
        // The axes span 9 x 4 x 3 x 2 = 216 combinations, of which `pairRows` makes the rows. The
        // filter must hold back what cannot be tapped: in the bell's branch the test knows just an
        // accept and a decline button, so another action there would press Decline under a wrong
        // name.
        testsupport::pairRows(
            {{"action",
              {"accept", "decline", "cancel_order", "delay_order", "manual_change_status",
               "food_is_done", "complete_order", "approved_cancel_order", "decline_cancel_order"}},
             {"answer", {"lost after done", "lost not done", "HTTP error", "refused"}},
             {"entry", {"list card", "details page", "bell"}},
             {"width", {"desktop", "phone"}}},
            // The bell offers only accept and decline.
            [](const testsupport::PairCase& c) {
                return !c.is("entry", "bell") || c.is("action", "accept") ||
                       c.is("action", "decline");
            });
    }
    void lostAnswerToldAsItIs() {
        // A row is read by the names of its axes, so these strings must match those given to
        // `pairRows`.
        QFETCH(testsupport::PairCase, row);
        // Static for the same reason as in the test above: an order prints once in a run, so each
        // row needs an id of its own, 911, 912 and so on.
        static int made = 0;
        const QString id = QStringLiteral("91%1").arg(++made);
        const QString key = row["action"];
        const QString answer = row["answer"];
        const QString entry = row["entry"];
        // Where each action starts from, and what it makes of the order once done.
        const std::map<QString, std::pair<const char*, const char*>> from{
            {"accept", {"pending", "accepted"}},
            {"decline", {"pending", "declined"}},
            {"cancel_order", {"accepted", "cancelled"}},
            {"delay_order", {"accepted", "delayed"}},
            {"manual_change_status", {"delayed", "on_the_way"}},
            {"food_is_done", {"accepted", "food is ready"}},
            {"complete_order", {"ready", "completed"}},
            {"approved_cancel_order", {"pending", "cancelled"}},
            {"decline_cancel_order", {"ready", "ready"}}};
        // The leading underscore matters: "approved_cancel_order" and "decline_cancel_order" end
        // this way, while plain "cancel_order", the till's own cancelling, does not.
        const bool cancelAsked = key.endsWith(QLatin1String("_cancel_order"));
        // The order as the back end holds it. The answers to the list and the details are built
        // from it, so both change together when an action is carried out.
        struct Held {
            QByteArray status;
            QByteArray requestCancel;
        };
        // Shared by the test and the answerer, which holds its own reference and may be called for
        // as long as the back end runs.
        auto held = std::make_shared<Held>();
        held->status = from.at(key).first;
        held->requestCancel = cancelAsked ? "1" : "0";
        const QByteArray done = from.at(key).second;
        OrdersRoot r(row.is("width", "phone") ? 400 : 1280, true);
        QVERIFY2(r.printer.isReady(), qPrintable(r.printer.error()));
        r.savePrinter(true);
        r.backend.setReply("POST", kOrdersPoll, unviewedOrders({id}));
        // Replies are worked out for each request, since fixed ones could not follow a change of
        // the order halfway through the test. `nullopt` leaves a request to the replies set in the
        // usual way, such as the poll above.
        r.backend.setAnswerer([held, id, answer, done](const testsupport::RecordedRequest& q)
                                  -> std::optional<FakeReply> {
            if (q.apiPath == allorderstest::kList) {
                FakeJson line = allorderstest::listRow(id.toUtf8().data(), "&#36;24.50", "web",
                                                       held->status.constData());
                line["request_cancel"] = held->requestCancel.toStdString();
                return allorderstest::listReply(FakeJson::array({line}), 24.5);
            }
            // Reading the order gives its state at the time of the request. This is what the till
            // goes by when the answer to an action was lost.
            if (q.apiPath == kOnlineDetails || q.apiPath == allorderstest::kDetails)
                return onlineDetails(id, held->status.constData(), "web",
                                     held->requestCancel.constData());
            if (q.apiPath != kAccept && q.apiPath != kOptions)
                return std::nullopt;
            // A refusal leaves `held` as it was and gives its reason, so the till has no need to
            // guess.
            if (answer == u"refused")
                return FakeReply::envelope(2, "Order already taken");
            if (answer == u"HTTP error")
                return FakeReply::json({{"code", 0}, {"msg", "Server error"}}, 500);
            // The order changes first and the connection drops after, so the action is done but
            // the till does not hear of it. "lost not done" skips this block and drops the
            // connection with the order unchanged, and the till can tell the two apart only by
            // reading the order.
            if (answer == u"lost after done") {
                held->status = done;
                // For "decline_cancel_order" the status is "ready" before and after, so this
                // cleared flag is the only sign that the action was carried out.
                held->requestCancel = "0";
            }
            return FakeReply::dropped();
        });
        QTRY_VERIFY(r.root->get<SettingProvider>().posSettings().has_value());
        // Taken before the tap, because the answerer may overwrite `held->status`. It is the
        // capitalised form the message shows, "Pending" for "pending".
        const QString before = toCapitalCase(QString::fromLatin1(held->status));

        view::AllOrdersPage* page = nullptr;
        view::OrderDetailsPage* details = nullptr;
        if (entry != u"bell") {
            page = openDayList(r);
            QVERIFY(page);
            if (entry == u"details page") {
                details = openOnlyCard(r, page);
                QVERIFY(details);
            }
        }
        // The labels by which `actionNamed` finds the button. The last branch takes whatever key
        // is left, which is "decline_cancel_order", so a new action needs a branch of its own
        // above it.
        const QString label =
            key == u"accept"                  ? QStringLiteral("Accept")
            : key == u"decline"               ? QStringLiteral("Decline")
            : key == u"cancel_order"          ? QStringLiteral("Cancel")
            : key == u"delay_order"           ? QStringLiteral("Delay order")
            : key == u"manual_change_status"  ? QStringLiteral("Change status")
            : key == u"food_is_done"          ? QStringLiteral("Food is done")
            : key == u"complete_order"        ? QStringLiteral("Complete order")
            : key == u"approved_cancel_order" ? QStringLiteral("Approve cancellation")
                                              : QStringLiteral("Decline cancellation");
        QPushButton* button = nullptr;
        if (entry == u"bell") {
            view::NotificationPanelRow* panelRow = r.openPanelAt(id);
            QVERIFY(panelRow);
            // The filter of the data slot lets the bell have accept and decline alone, so anything
            // other than accept is a decline here.
            button = key == u"accept" ? panelRow->acceptButton() : panelRow->declineButton();
        } else if (details) {
            button = actionNamed(details->actionButtons()->buttons(), label);
        } else {
            // With a details page this wait was already made in `openOnlyCard`; tapping on the
            // list needs its own.
            QTRY_COMPARE(page->cards().size(), 1);
            button = actionNamed(page->cards().first()->actionButtons(), label);
        }
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(r.shownDialog());
        QPointer<view::OrderActionDialog> dialog = r.shownDialog();
        // "Food is done", "Complete order" and "Approve cancellation" ask nothing and have no
        // picker.
        if (dialog->picker())
            dialog->picker()->setCurrentIndex(0);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // As in the test above, the request comes first, so that a dialog that has not begun to
        // submit is not taken for one that has finished.
        QTRY_VERIFY(!r.backend.requestsTo(key == u"accept" ? kAccept : kOptions).isEmpty());
        // A dialog that is gone counts as finished: when the order turns out to be done it closes,
        // and the pointer may be null before this line is reached.
        QTRY_VERIFY(!dialog || !dialog->isSubmitting());
        // Leaves time for the message and, where one is due, a print to follow the end of the
        // submit, before what must not be there is checked.
        QTest::qWait(400);
        // Texts that would tell the cashier of a failure or of an unknown outcome; none may be
        // shown for an action that was carried out.
        const QStringList wrong{AllOrdersProvider::kAcceptWentWrong,
                                AllOrdersProvider::kUpdateWentWrong,
                                AllOrdersProvider::kActionUnknown};
        if (answer == u"lost after done") {
            // It went through: the dialog is done, nothing says it failed, an accept prints once.
            QTRY_VERIFY(!r.shownDialog());
            // The list is compared with the whole text. The prefix covers a message whose ending
            // varies, which an exact comparison would miss.
            QVERIFY2(!wrong.contains(r.barText()) &&
                         !r.barText().startsWith(QLatin1String("No answer came")),
                     qPrintable(r.barText()));
            if (key == u"accept") {
                // Once for the print itself, then again after 400 ms to see that no second copy
                // follows.
                QTRY_COMPARE(r.printer.closedConnections(), 1);
                QTest::qWait(400);
                QCOMPARE(r.printer.connections().size(), 1);
            } else {
                QVERIFY(r.printer.connections().isEmpty());
            }
            return;
        }
        // The order was not accepted in any of the three remaining cases, so nothing may be on
        // paper, whichever action was tried.
        QVERIFY(r.printer.connections().isEmpty());
        QCOMPARE(r.shownDialog(), dialog.data()); // open for another try
        // A refusal shows the back end's own words. After an HTTP error or a lost answer the till
        // read the order and names the status it still has, for example "Accepted" for a delay
        // that was not done.
        if (answer == u"refused")
            QTRY_COMPARE(r.barText(), QStringLiteral("Order already taken"));
        else
            QTRY_COMPARE(r.barText(), AllOrdersProvider::kActionNotDone.arg(before));
    }

    // A pre-order accepted from a card of the day's list: the dialog names its schedule and asks
    // nothing; "Confirm" sends "0". An order that is not one asks for the time and sends it.
    void preOrderAcceptedFromACard_data() {
        // `reason` is the value sent with the accept: "0" when the dialog asks nothing, otherwise
        // the time picked.
        QTest::addColumn<QString>("preOrder");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("box"); // null: no future box
        QTest::addColumn<QString>("reason");
        const QString none;
        // Date and time are joined by one space after "for". The rows below leave out one part or
        // both, and no stray space or dangling "for" may remain.
        QTest::newRow("date and time")
            << "1"
            << "2026-12-24"
            << "18:30" << 1280 << "This is a Future Order for 2026-12-24 18:30"
            << "0";
        QTest::newRow("date only") << "1"
                                   << "2026-12-24"
                                   << "" << 1280 << "This is a Future Order for 2026-12-24"
                                   << "0";
        QTest::newRow("time only") << "1"
                                   << ""
                                   << "18:30" << 1280 << "This is a Future Order for 18:30"
                                   << "0";
        QTest::newRow("no schedule") << "1"
                                     << ""
                                     << "" << 1280 << "This is a Future Order"
                                     << "0";
        QTest::newRow("phone, date and time")
            << "1"
            << "2026-12-24"
            << "18:30" << 400 << "This is a Future Order for 2026-12-24 18:30"
            << "0";
        // This order has a date and a time too, so the row shows that the `pre_order` flag decides
        // and not the presence of a schedule.
        QTest::newRow("not a pre-order") << "0"
                                         << "2026-12-24"
                                         << "18:30" << 1280 << none << "25";
    }
    void preOrderAcceptedFromACard() {
        QFETCH(QString, preOrder);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(int, width);
        QFETCH(QString, box);
        QFETCH(QString, reason);
        OrdersRoot r(width, true);
        FakeJson row = allorderstest::listRow("79", "&#36;9.00", "web", "pending");
        row["pre_order"] = preOrder.toStdString();
        row["delivery_date"] = date.toStdString();
        row["delivery_time"] = time.toStdString();
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(FakeJson::array({row}), 9));
        r.backend.setReply("POST", kAccept, FakeReply::envelope(1, "ok"));
        QTRY_VERIFY(r.root->get<SettingProvider>().posSettings().has_value());
        view::AllOrdersPage* page = openDayList(r);
        QVERIFY(page);
        QTRY_COMPARE(page->cards().size(), 1);
        QPushButton* accept = actionNamed(page->cards().first()->actionButtons(), "Accept");
        QVERIFY(accept);
        QTest::mouseClick(accept, Qt::LeftButton);
        QTRY_VERIFY(r.shownDialog());
        view::OrderActionDialog* dialog = r.shownDialog();
        // The box must exist exactly when the row names a text; a null `box` expects no widget.
        QCOMPARE(dialog->futureBox() != nullptr, !box.isNull());
        if (!box.isNull()) {
            QCOMPARE(dialog->futureBox()->text(), box);
            // With no picker and no text field there is nothing to fill in, so Confirm must work
            // at once, as the click below requires.
            QVERIFY(!dialog->picker());
            QVERIFY(!dialog->reasonField());
        } else {
            QVERIFY(dialog->picker());
            dialog->picker()->setCurrentIndex(0);
        }
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!r.shownDialog());
        const auto sent = r.backend.requestsTo(kAccept);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().queryValue("order_id"), QStringLiteral("79"));
        QCOMPARE(sent.first().queryValue("reason"), reason);
    }

    // Each tab's tiles count and add up that tab's orders alone; the banner holds the day's
    // total of both on either tab.
    void tilesReadTheirTab_data() {
        // `count` is text because it is compared with the tile's label; it is also turned into the
        // number of cards the tab must show.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("sales");
        QTest::newRow("online") << 1280 << 0 << "Online orders today"
                                << "2"
                                << "$12.50";
        QTest::newRow("till") << 1280 << 1 << "POS orders today"
                              << "1"
                              << "$7.00";
        QTest::newRow("phone online") << 400 << 0 << "Online orders today"
                                      << "2"
                                      << "$12.50";
        QTest::newRow("phone till") << 400 << 1 << "POS orders today"
                                    << "1"
                                    << "$7.00";
    }
    void tilesReadTheirTab() {
        QFETCH(int, width);
        QFETCH(int, tab);
        QFETCH(QString, title);
        QFETCH(QString, count);
        QFETCH(QString, sales);
        OrdersRoot r(width);
        // Amounts come with the dollar sign as the HTML entity "&#36;", which must be decoded
        // before they can be added up. Online is 10.00 + 2.50 = 12.50 and the till 7.00; the 19.5
        // of the reply below is their sum, the banner's figure.
        FakeJson rows = FakeJson::array({allorderstest::listRow("84", "&#36;10.00", "web"),
                                         allorderstest::listRow("85", "&#36;7.00", "pos"),
                                         allorderstest::listRow("86", "&#36;2.50", "web")});
        r.backend.setReply("POST", allorderstest::kList, allorderstest::listReply(rows, 19.5));
        view::AllOrdersPage* page = openDayList(r);
        QVERIFY(page);
        page->tabs()->setCurrentIndex(tab);
        // Waits for the cards of the chosen tab before the tiles are read, so that they are not
        // those of the tab before.
        QTRY_COMPARE(page->cards().size(), count.toInt());
        // Collects the labels by object name from the page's content. The exact comparison below
        // therefore also fails when tiles are left over from the other tab or drawn twice.
        const auto texts = [&](const char* name) {
            QStringList out;
            for (const QLabel* label : page->content()->findChildren<QLabel*>(name))
                out << label->text();
            return out;
        };
        QCOMPARE(texts("metricTitle"), (QStringList{title, QStringLiteral("Sales total")}));
        QCOMPARE(texts("metricValue"), (QStringList{count, sales}));
        QCOMPARE(texts("bannerAmount"), QStringList{QStringLiteral("$19.50")});
    }

    // The details page names the customer's address, in capital case, for a delivery order,
    // whether the order or only its header holds it; a pickup order without one shows no
    // address line. At desktop and at phone width.
    void customerAddressOnTheDetailsPage_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("onOrder");
        QTest::addColumn<QString>("onHeader");
        QTest::addColumn<QString>("shown"); // null: no address line
        const QString none;
        for (const int width : {1280, 400}) {
            const QByteArray at = width < 650 ? ", phone" : ", desktop";
            // Both places hold an address and they differ, so the row shows which one wins: the
            // order's own, not that of its header.
            QTest::newRow("delivery, on the order" + at)
                << width << "delivery"
                << "7 kestrel road, grey lynn"
                << "1 old mill lane"
                << "Customer address: 7 Kestrel Road, Grey Lynn";
            // An empty address on the order counts as none, and the header's is used.
            QTest::newRow("delivery, on the header only" + at)
                << width << "delivery"
                << ""
                << "7 kestrel road, grey lynn"
                << "Customer address: 7 Kestrel Road, Grey Lynn";
            QTest::newRow("pickup" + at) << width << "pickup"
                                         << ""
                                         << "" << none;
        }
    }
    void customerAddressOnTheDetailsPage() {
        QFETCH(int, width);
        QFETCH(QString, type);
        QFETCH(QString, onOrder);
        QFETCH(QString, onHeader);
        QFETCH(QString, shown);
        OrdersRoot r(width);
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(
                               FakeJson::array({allorderstest::listRow("88", "&#36;9.00")}), 9));
        // The reply has two parts: "data", the order itself, and "order_data", its header. Each
        // holds an address under its own name, "address" and "delivery_address".
        FakeJson order = onlineOrder(QStringLiteral("88"));
        order["data"]["trans_type"] = type.toStdString();
        order["data"]["address"] = onOrder.toStdString();
        order["order_data"]["delivery_address"] = onHeader.toStdString();
        // Given in lower case and expected as "Ana Ruiz" below. It proves that the customer's
        // lines were drawn, without which an absent address would say nothing.
        order["order_data"]["customer_name"] = "ana ruiz";
        r.backend.setReply("POST", allorderstest::kDetails, detailsAnswer(order));
        view::AllOrdersPage* page = openDayList(r);
        QVERIFY(page);
        view::OrderDetailsPage* details = openOnlyCard(r, page);
        QVERIFY(details);
        QCOMPARE(details->isMobile(), width < 650);
        const QStringList texts = OrdersRoot::labelTexts(details->body());
        // The customer's lines are drawn: the address line is the one looked at.
        QVERIFY2(texts.contains(QStringLiteral("Customer name: Ana Ruiz")),
                 qPrintable(texts.join('|')));
        // The search ignores case and takes any label containing the word, so an address under
        // another caption, or an empty one, is caught too. A delivery must give exactly one line,
        // a pickup none.
        const QStringList addresses = texts.filter(QStringLiteral("address"), Qt::CaseInsensitive);
        QCOMPARE(addresses, shown.isNull() ? QStringList() : QStringList{shown});
    }

    // While an accept or a decline is being sent its dialog shows a ring below its inputs and a
    // white one in Confirm's place of its text, inside the dialog; they go with the answer: the
    // dialog closes when the request went through, and stays without the rings, ready for
    // another try, when it was refused.
    void ringWhileTheActionIsOut_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("taken");
        // Two buttons with two outcomes make four rows, and the phone row below is the fifth.
        for (const char* button : {"Accept", "Decline"})
            for (const bool taken : {true, false})
                QTest::addRow("%s, %s", button, taken ? "went through" : "refused")
                    << button << 1280 << taken;
        QTest::newRow("phone, Decline, refused") << "Decline" << 400 << false;
    }
    void ringWhileTheActionIsOut() {
        QFETCH(QString, button);
        QFETCH(int, width);
        QFETCH(bool, taken);
        OrdersRoot r(width, true);
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(
                               FakeJson::array({allorderstest::listRow("89", "&#36;9.00")}), 9));
        // Accept and Decline go to different endpoints; the delayed answer has to be set on the
        // one this button uses.
        const QString endpoint = button == u"Accept" ? kAccept : kOptions;
        const FakeReply answer =
            taken ? FakeReply::envelope(1, "ok") : FakeReply::envelope(2, "Order already taken");
        // The delay of 1500 ms keeps the request open long enough for the rings to be looked at
        // while it is still out.
        r.backend.setReply("POST", endpoint, answer.delayed(std::chrono::milliseconds(1500)));
        QTRY_VERIFY(r.root->get<SettingProvider>().posSettings().has_value());
        view::AllOrdersPage* page = openDayList(r);
        QVERIFY(page);
        QPointer<view::OrderActionDialog> dialog = tapCardAction(r, page, button);
        QVERIFY(dialog);
        // The rings shown inside `within` (the dialog, or its Confirm button), and whether one
        // of those is white.
        const auto ringsShown = [&dialog](const QWidget* within, bool whiteOnly = false) {
            int shown = 0;
            // The dialog may already be gone; no rings are then counted and the null pointer is
            // not followed.
            if (!dialog)
                return shown;
            for (const ui::SmallSpinner* ring : dialog->findChildren<ui::SmallSpinner*>()) {
                // `mapTo` needs an ancestor of the widget it is called on, so rings outside
                // `within` must be skipped before their place is worked out.
                if (!within->isAncestorOf(ring))
                    continue;
                // The ring's rectangle in the coordinates of `within`. It counts when it lies
                // wholly inside, so a ring that is visible but cut off or pushed out by the layout
                // is not taken as shown.
                const QRect where(ring->mapTo(within, QPoint(0, 0)), ring->size());
                if (ring->isVisible() && within->rect().contains(where) &&
                    (!whiteOnly || ring->color() == QColor(Qt::white)))
                    ++shown;
            }
            return shown;
        };
        QCOMPARE(ringsShown(dialog.data()), 0);
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Confirm"));
        // The first entry has to be picked or Confirm stays disabled and no request goes out.
        dialog->picker()->setCurrentIndex(0);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(r.backend.requestsTo(endpoint).size(), 1);
        QVERIFY(dialog->isSubmitting());
        // The search in the whole dialog also finds the ring in the button: one below the inputs
        // and one in Confirm make 2. The next line counts inside the button alone.
        QCOMPARE(ringsShown(dialog.data()), 2);
        QCOMPARE(ringsShown(dialog->confirmButton(), true), 1);
        // The ring takes the place of the text, so the text is emptied and must be put back if the
        // try fails.
        QCOMPARE(dialog->confirmButton()->text(), QString());
        if (taken) {
            QTRY_VERIFY(!r.shownDialog());
            return;
        }
        // The null check comes first: a dialog that closed on a refusal should fail this wait, not
        // crash it.
        QTRY_VERIFY(dialog && !dialog->isSubmitting());
        QCOMPARE(r.shownDialog(), dialog.data());
        QCOMPARE(ringsShown(dialog.data()), 0);
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Confirm"));
        // Still one request: a refused action is not sent again by itself, the cashier has to
        // confirm once more.
        QCOMPARE(r.backend.requestsTo(endpoint).size(), 1);
    }

    // The banner holds the day's total of both channels on either tab. The page asks for the day
    // again on its own every 20 s: each tick sends one request and the page shows its answer.
    void bannerAndReload() {
        OrdersRoot r;
        FakeJson rows = FakeJson::array({allorderstest::listRow("74", "&#36;10.00", "web"),
                                         allorderstest::listRow("75", "&#36;2.50", "pos")});
        // The total of 74.5 is deliberately not the sum of the rows, 10.00 + 2.50 = 12.50, so the
        // banner can show $74.50 only by taking the figure from the reply.
        r.backend.setReply("POST", allorderstest::kList, allorderstest::listReply(rows, 74.5));
        view::AllOrdersPage* page = openDayList(r, true);
        QVERIFY(page);
        // Looks the label up anew on each call, since a reload may have replaced it. The fallback
        // text makes a missing banner readable in a failed comparison.
        const auto banner = [page] {
            auto* amount = page->content()->findChild<QLabel*>(QStringLiteral("bannerAmount"));
            return amount ? amount->text() : QStringLiteral("(no banner)");
        };
        // One order of each channel, so either tab shows one card. The loop ends on tab 1, the
        // till's, and the ticks below count on that.
        for (int tab : {0, 1}) {
            page->tabs()->setCurrentIndex(tab);
            QTRY_COMPARE(page->cards().size(), 1);
            QCOMPARE(banner(), QStringLiteral("$74.50"));
        }
        QTimer* reload = page->reloadTimer();
        QCOMPARE(reload->interval(), view::AllOrdersPage::kReloadMs);
        QCOMPARE(view::AllOrdersPage::kReloadMs, 20000);
        QVERIFY(reload->isActive());
        QVERIFY(!reload->isSingleShot());
        // Still the request made on opening: switching tabs asks for nothing.
        QCOMPARE(r.backend.requestsTo(allorderstest::kList).size(), 1);
        // From here on the test gives the ticks: what each one sends is counted alone.
        reload->stop();
        for (int tick = 1; tick <= 2; ++tick) {
            // Each tick adds a till order, which the current tab shows. Tick 1 adds id 76 and
            // gives a total of 75.5 and 2 cards, tick 2 adds id 77 and gives 76.5 and 3 cards.
            rows.push_back(
                allorderstest::listRow(std::to_string(75 + tick).c_str(), "&#36;1.00", "pos"));
            const double total = 74.5 + tick;
            r.backend.setReply("POST", allorderstest::kList, allorderstest::listReply(rows, total));
            // The timer has been stopped, so its timeout is set off by hand; this runs the page's
            // own handler without waiting 20 s.
            QVERIFY(fireTimer(reload));
            // The new total is awaited first, because it shows that the answer has been drawn; the
            // cards and the number of requests can then be read at once.
            QTRY_COMPARE(banner(), QStringLiteral("$%1").arg(total, 0, 'f', 2));
            QCOMPARE(page->cards().size(), 1 + tick);
            QCOMPARE(r.backend.requestsTo(allorderstest::kList).size(), 1 + tick);
        }
    }

    // The 20 s reload goes on under an order's details page and after Back from it.
    void reloadGoesOnAfterTheDetailsPage_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("phone") << 400;
    }
    void reloadGoesOnAfterTheDetailsPage() {
        QFETCH(int, width);
        OrdersRoot r(width);
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(
                               FakeJson::array({allorderstest::listRow("77", "&#36;9.00")}), 9));
        r.backend.setReply("POST", allorderstest::kDetails, onlineDetails("77"));
        // The timer is left running here, since whether it goes on is what the test is about.
        view::AllOrdersPage* page = openDayList(r, true);
        QVERIFY(page);
        QTimer* reload = page->reloadTimer();
        view::OrderDetailsPage* details = openOnlyCard(r, page);
        QVERIFY(details);
        // The list page stays under the details page, and its timer must not pause while it is
        // covered.
        QVERIFY(reload->isActive());
        auto* bar = details->findChild<ui::AppBar*>();
        QVERIFY(bar && bar->backButton());
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        // Back must return to the very same list page, so that `reload` still belongs to the page
        // on screen.
        QTRY_COMPARE(r.currentPage(), page);
        QVERIFY(reload->isActive());
        QCOMPARE(reload->interval(), view::AllOrdersPage::kReloadMs);
        // Stopped after it was seen to be active, so that from here on a request can come only
        // from the tick given below.
        reload->stop();
        // The new answer also has one order but another id, 78 in place of 77, so the number of
        // cards cannot be mistaken for a reload.
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(
                               FakeJson::array({allorderstest::listRow("78", "&#36;9.00")}), 9));
        // Opening an order and going back sent no list request of its own.
        QCOMPARE(r.backend.requestsTo(allorderstest::kList).size(), 1);
        QVERIFY(fireTimer(reload));
        // The size is checked first, as `first()` must not be called on an empty list while the
        // cards are being replaced.
        QTRY_VERIFY(page->cards().size() == 1 &&
                    page->cards().first()->order().orderId == QStringLiteral("78"));
        QCOMPARE(r.backend.requestsTo(allorderstest::kList).size(), 2);
    }
};

// Registers the class with the test runner. The include below has to stay: a class with Q_OBJECT
// declared in a source file needs its generated moc code in that same file.
POS_TEST_CLASS(TestOrderPagesInApp)
#include "tst_order_pages_in_app.moc"
