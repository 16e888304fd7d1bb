// An online order's status actions, the day's tiles and the sign-out through the application's
// root, with cases chosen by the all-pairs generator: every value of each dimension meets every
// value of every other one in some row. One root per test function, reset between rows.
#include "../platform/fake_audio_effect.h"
#include "all_orders_fixture.h"
#include "all_pairs.h"
#include "catalogue_fixture.h"
#include "escpos_decoder.h"
#include "orders_root.h"
#include "table_replies.h"
#include "test_registry.h"

#include "api/api_client.h"
#include "app/drawer_pages_wiring.h"
#include "app/home.h"
#include "app/signed_in_home.h"
#include "providers/all_orders/all_orders_provider.h"
#include "providers/online_orders/non_pos_order_notification_provider.h"
#include "providers/order/order_provider.h"
#include "providers/setting/setting_provider.h"
#include "providers/table/table_provider.h"
#include "ui/common_helper.h"
#include "ui/custom_input.h"
#include "utils/price_format_util.h"
#include "view/all_orders/all_orders_page.h"
#include "view/all_orders/order_card.h"
#include "view/all_orders/order_details_page.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/drawer_entries.h"
#include "view/login/login_page.h"
#include "view/online_orders/non_pos_order_notification_bell.h"

#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <memory>
#include <optional>

using namespace ordersroot;
using testsupport::PairCase;

namespace actionpairs {

// What an action needs and leaves: the status that offers it, the label of its button, what the
// dialog picks from the option lists, and the status the back end reports after it.
struct ActionSpec {
    QString key;
    QString label;
    const char* before;
    const char* cancelAsked;
    QString reason; // from the option list of the settings; "" when the dialog has no reason
    bool comments;  // the dialog asks for comments, sent as "notes"
    const char* after;
    QStringList actionsAfter;
};

const QStringList kRunning = {"Food is done", "Cancel", "Delay order", "Change status"};
const QStringList kReady = {"Complete order", "Cancel"};

const std::map<QString, ActionSpec>& actionSpecs() {
    static const std::map<QString, ActionSpec> specs = {
        {"accept", {"accept", "Accept", "pending", "0", "25", false, "accepted", kRunning}},
        {"decline", {"decline", "Decline", "pending", "0", "busy", true, "declined", {}}},
        {"food is done",
         {"food_is_done", "Food is done", "accepted", "0", "", true, "food is ready", kReady}},
        {"cancel", {"cancel_order", "Cancel", "accepted", "0", "busy", true, "cancelled", {}}},
        {"delay", {"delay_order", "Delay order", "accepted", "0", "25", true, "delayed", kRunning}},
        {"change status",
         {"manual_change_status",
          "Change status",
          "delayed",
          "0",
          "on_the_way",
          true,
          "on the way",
          {}}},
        {"complete",
         {"complete_order", "Complete order", "ready", "0", "", false, "completed", {}}},
        {"approve cancellation",
         {"approved_cancel_order",
          "Approve cancellation",
          "accepted",
          "1",
          "",
          true,
          "cancelled",
          {}}},
        {"decline cancellation",
         {"decline_cancel_order", "Decline cancellation", "accepted", "1", "busy", true, "accepted",
          kRunning}},
    };
    return specs;
}

// What each action's dialog says: its title, the line under it and the label of its reason.
struct DialogWording {
    QString title;
    QString message;
    QString field; // "" when the dialog asks for no reason
};

DialogWording dialogWording(const QString& action, bool delivery) {
    static const std::map<QString, DialogWording> wordings = {
        {"accept", {"Accept order", "Estimated preparation time", "Time"}},
        {"decline", {"Decline order", "Reason for declining?", "Reason"}},
        {"food is done", {"Food is done", "We will notify the customer that food is ready", ""}},
        {"cancel", {"Cancel order", "Reason for cancelling?", "Reason"}},
        {"delay",
         {"Delay order",
          "How much additional time do you need? We will notify the customer about the delay",
          "Additional time"}},
        {"change status",
         {"Change order status", "Manually change the order status", "New status"}},
        {"complete", {"Complete order", "This will set the order to complete", ""}},
        {"approve cancellation",
         {"Approve cancellation", "You are about to approve the cancellation", ""}},
        {"decline cancellation", {"Decline cancellation", "Reason for declining?", "Reason"}},
    };
    DialogWording wording = wordings.at(action);
    if (action == u"food is done" && delivery)
        wording.message =
            QStringLiteral("We will notify the customer and driver that food is ready");
    return wording;
}

QStringList actionNames() {
    return {"accept",
            "decline",
            "food is done",
            "cancel",
            "delay",
            "change status",
            "complete",
            "approve cancellation",
            "decline cancellation"};
}

QPushButton* actionButtonLabelled(const QList<QPushButton*>& buttons, const QString& label) {
    for (QPushButton* button : buttons)
        if (button->text().endsWith(label) &&
            (label != u"Cancel" || !button->text().contains(u"cancellation")))
            return button;
    return nullptr;
}

QStringList actionButtonTexts(const QList<QPushButton*>& buttons) {
    QStringList texts;
    for (const QPushButton* button : buttons)
        texts << button->text();
    return texts;
}

// The texts of the message bars that came up while it watched, each once, in order.
// Every message bar shown from now on, in order: each is caught as it is shown, so a bar that
// another replaces at once is not missed on a loaded machine.
class BarWatch : public QObject {
public:
    explicit BarWatch(OrdersRoot&) { qApp->installEventFilter(this); }
    ~BarWatch() override { qApp->removeEventFilter(this); }
    const QStringList& texts() const { return m_texts; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* bar = dynamic_cast<ui::MessageBar*>(watched))
                m_texts << bar->text();
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList m_texts;
};

// One root for a whole test function: made for its first row, put back to the home screen at the
// given width with a fresh back end script for every other.
class SharedOrdersRoot {
public:
    OrdersRoot& at(int width) {
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        if (!m_root || m_function != function) {
            m_root.reset();
            m_root = std::make_unique<OrdersRoot>(width, true);
            m_function = function;
            m_root->savePrinter(true);
        }
        OrdersRoot& r = *m_root;
        // A dialog a failed row left open, the bell's panel, pushed pages: all go.
        while (view::OrderActionDialog* dialog = r.shownDialog()) {
            dialog->reject();
            QCoreApplication::processEvents();
        }
        if (r.bell() && r.bell()->panel())
            r.bell()->closePanel();
        while (r.root->navigator().pop()) {
        }
        r.root->window()->resize(width, 800);
        const bool homeShown = QTest::qWaitFor(
            [&] {
                QWidget* home = r.root->home()->currentPage();
                return width < 650 ? qobject_cast<view::BottomNavBarMobile*>(home) != nullptr
                                   : qobject_cast<view::HomeShell*>(home) != nullptr;
            },
            5000);
        if (!homeShown)
            qWarning() << "the home at width" << width << "did not come";
        r.backend.clearReplies();
        for (const QString& path :
             {QStringLiteral("/AvailableTables"), QStringLiteral("/ActiveTables")})
            r.backend.setReply("POST", path, FakeReply::envelope(2, QStringLiteral("No tables")));
        r.backend.setReply("GET", QStringLiteral("/getSettings"),
                           FakeReply::envelope(1, QStringLiteral("ok"), settingsDetails(true)));
        r.backend.setReply("POST", kOrdersPoll, FakeReply::envelope(6, QStringLiteral("none")));
        r.backend.clearRequests();
        r.root->get<NonPosOrderNotificationProvider>().setFilter(
            NonPosOrderNotificationFilter::unviewed);
        return r;
    }
    void reset() { m_root.reset(); }

private:
    std::unique_ptr<OrdersRoot> m_root;
    QString m_function;
};

// The badge of the home's bell, also while a page covers the home.
QString bellBadge(OrdersRoot& r) {
    if (auto* bell = r.bell())
        return bell->badge();
    for (auto* bell : r.root->window()->findChildren<view::NonPosOrderNotificationBell*>())
        if (!bell->isForWaiter())
            return bell->badge();
    return QStringLiteral("(no bell)");
}

// Until the bell's poller holds exactly `ids` (asked again while it does not).
bool pollerHolds(OrdersRoot& r, const QStringList& ids) {
    auto& poller = r.root->get<NonPosOrderNotificationProvider>();
    const auto holds = [&] {
        QStringList held;
        for (const auto& order : poller.orders())
            held << order.orderId;
        return held == ids && !poller.isFetching();
    };
    for (int attempt = 0; attempt < 40 && !holds(); ++attempt) {
        testsupport::await(poller.refreshNow());
        if (!holds())
            QTest::qWait(50);
    }
    return holds();
}

// The drawer's day list, once the answer listing `ids` has landed; its 20 s reload stopped.
view::AllOrdersPage* openDay(OrdersRoot& r, const QStringList& ids) {
    QWidget* page = app::makeDrawerPage(*r.root, view::DrawerEntry::AllOrders);
    r.root->navigator().push(page);
    auto* list = qobject_cast<view::AllOrdersPage*>(page);
    const auto& orders = r.root->get<AllOrdersProvider>();
    if (!list || !QTest::qWaitFor([&] {
            QStringList held;
            for (const auto& order : orders.todayOrders())
                held << order.orderId;
            return held == ids;
        }))
        return nullptr;
    list->reloadTimer()->stop();
    return list;
}

// Whether the sound `name` was started and has neither ended nor been stopped since.
bool soundPlaying(const testsupport::AudioRecord& record, const char* name) {
    const QString sound = QString::fromLatin1(name);
    bool playing = false;
    for (const QString& event : record.events) {
        if (event == QStringLiteral("play ") + sound)
            playing = true;
        else if (event.startsWith(QStringLiteral("play ")) || event == "stop " + sound ||
                 event == "end " + sound)
            playing = false; // a new sound on the channel stops the one before it
    }
    return playing;
}

// Signs in through the login page as a user of that type; waits for the home at that width.
void signIn(OrdersRoot& r, const QString& type, bool phone) {
    r.backend.setReply(
        "POST", QStringLiteral("/login"),
        FakeReply::envelope(1, QStringLiteral("Login successful"), apptest::user(type).toJson()));
    r.backend.setReply("GET", QStringLiteral("/loadCategory"),
                       cataloguetest::dataReply(FakeJson::array(
                           {cataloguetest::categoryJson("1", QStringLiteral("Coffee"))})));
    r.backend.setReply("GET", QStringLiteral("/loadItemByCategory"),
                       cataloguetest::dataReply(FakeJson::array(
                           {cataloguetest::itemJson("1", QStringLiteral("Flat white"))})));
    r.backend.setReply("GET", QStringLiteral("/getAllCategory"),
                       cataloguetest::dataReply(FakeJson::array()));
    QTRY_VERIFY(qobject_cast<view::LoginPageBase*>(r.root->home()->currentPage()));
    auto* page = qobject_cast<view::LoginPageBase*>(r.root->home()->currentPage());
    page->usernameField()->lineEdit()->setText(QStringLiteral("robin"));
    page->passwordField()->lineEdit()->setText(QStringLiteral("secret"));
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        phone ? qobject_cast<view::BottomNavBarMobile*>(r.root->home()->currentPage()) != nullptr
              : qobject_cast<view::HomeShell*>(r.root->home()->currentPage()) != nullptr,
        10000);
    QCOMPARE(r.settings.userDetails().type, type);
}

// Out and in again as a user of that type, so that a row starts with the user it names.
void signInAgain(OrdersRoot& r, const QString& type, bool phone) {
    QVERIFY(testsupport::await(r.root->home()->signedInHome().logout()));
    signIn(r, type, phone);
}

} // namespace actionpairs

using namespace actionpairs;

class TestOrderActionPairs : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { m_shared.reset(); }

    // An online order's status action from each place that offers it, at both widths, on each
    // kind of order, with each kind of answer: what is sent, what the cashier is told and how
    // often, what prints, what the list, the details page and the bell show afterwards.
    void statusActionAndWhatFollows_data() {
        const QStringList onPanel = {"accept", "decline"};
        // A fault may show only where an action, a kind of order and an entry at a width meet
        // (an accept of a pre-order from a phone's list card): every such meeting is held.
        const QList<testsupport::PairDimension> dims = {
            {"action", actionNames()},
            {"entry", {"bell panel", "list card", "details page", "details via bell"}},
            {"width", {"desktop", "phone"}},
            {"kind", {"normal", "pre-order", "delivery", "till order"}},
            // With Cancel pressed, the answer is the one the next try gets.
            {"answer",
             {"went through", "refused with msg", "refused without msg", "HTTP 500",
              "HTTP 4xx code 1", "HTTP 4xx code 2", "unreadable reply", "dropped", "time-out"}},
            {"choice", {"confirm", "cancel"}}};
        const testsupport::PairConstraint allowed = [onPanel](const PairCase& c) {
            // The panel offers Accept and Decline of online orders only; a till order offers
            // nothing, so no dialog opens and no answer can come.
            if (c.is("entry", "bell panel") && !onPanel.contains(c["action"]))
                return false;
            if ((c.is("entry", "bell panel") || c.is("entry", "details via bell")) &&
                c.is("kind", "till order"))
                return false;
            if (c.is("kind", "till order"))
                return c.is("answer", "went through") && c.is("choice", "confirm");
            // After Cancel the next try goes through.
            return !c.is("choice", "cancel") || c.is("answer", "went through");
        };
        const QList<QStringList> fixed = {
            // Kept from the hand-picked tables: each named a fault once seen.
            {"accept", "bell panel", "desktop", "normal", "refused with msg", "confirm"},
            {"accept", "list card", "phone", "normal", "went through", "cancel"},
            {"accept", "details page", "phone", "normal", "refused with msg", "confirm"},
            {"accept", "bell panel", "desktop", "pre-order", "went through", "confirm"},
            {"decline", "bell panel", "desktop", "pre-order", "went through", "confirm"},
            {"food is done", "details page", "phone", "normal", "went through", "confirm"},
            {"decline cancellation", "details page", "phone", "normal", "went through", "confirm"},
            {"accept", "list card", "desktop", "till order", "went through", "confirm"}};
        // A fault may show only where an action, a kind of order and an entry at a width meet
        // (an accept of a pre-order from a phone's list card): every such meeting is held.
        QList<QStringList> held;
        for (const PairCase& c :
             testsupport::allPairs(dims, allowed, fixed, {4, {"action", "kind", "entry", "width"}}))
            held << c.values();
        // Each action's dialog on each kind of order is also cancelled once (a pre-order's
        // accept dialog is another dialog): the rows above stay and only missing meetings add.
        testsupport::addPairRows(
            testsupport::allPairs(dims, allowed, held, {3, {"action", "kind", "choice"}}));
    }
    void statusActionAndWhatFollows() {
        QFETCH(PairCase, row);
        const ActionSpec& act = actionSpecs().at(row["action"]);
        const bool phone = row.is("width", "phone");
        const bool till = row.is("kind", "till order");
        const bool preOrder = row.is("kind", "pre-order");
        const bool delivery = row.is("kind", "delivery");
        const bool panel = row.is("entry", "bell panel");
        // Opening the details from the bell marks the order viewed, here and on the back end.
        const bool viaBell = row.is("entry", "details via bell");
        const bool accept = act.key == u"accept";
        const QString endpoint = accept ? allorderstest::kAccept : allorderstest::kOptions;
        OrdersRoot& r = m_shared.at(phone ? 400 : 1280);
        QVERIFY2(r.printer.isReady(), qPrintable(r.printer.error()));
        // Every row its own order: an accepted order prints once in a run.
        static int made = 0;
        const QString id = QStringLiteral("6%1").arg(++made, 3, 10, QLatin1Char('0'));

        FakeJson row1 = allorderstest::listRow(id.toUtf8().data(), "&#36;24.50",
                                               till ? "pos" : "web", act.before);
        row1["request_cancel"] = act.cancelAsked;
        row1["trans_type"] = delivery ? "delivery" : "pickup";
        if (preOrder) {
            row1["pre_order"] = "1";
            row1["delivery_date"] = "2026-12-24";
            row1["delivery_time"] = "18:30";
        }
        const auto orderIn = [&](const char* status, const char* cancelAsked) {
            FakeJson order = onlineOrder(id, status, till ? "pos" : "web", cancelAsked);
            order["data"]["trans_type"] = delivery ? "delivery" : "pickup";
            if (preOrder) {
                order["order_data"]["pre_order"] = "1";
                order["order_data"]["delivery_date"] = "2026-12-24";
                order["order_data"]["delivery_time"] = "18:30";
            }
            return detailsAnswer(order);
        };
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(FakeJson::array({row1}), 24.5));
        r.backend.setReply("POST", allorderstest::kDetails, orderIn(act.before, act.cancelAsked));
        // The panel reads the order as it is before its dialog; a details page reads it again
        // after the action.
        r.backend.setReply("POST", allorderstest::kOnlineDetails,
                           panel ? orderIn(act.before, act.cancelAsked) : orderIn(act.after, "0"));
        if (viaBell)
            r.backend.enqueueReply("POST", allorderstest::kOnlineDetails,
                                   orderIn(act.before, act.cancelAsked));
        if (row.is("answer", "refused with msg"))
            r.backend.setReply("POST", endpoint, FakeReply::envelope(2, "Order already taken"));
        else if (row.is("answer", "refused without msg"))
            r.backend.setReply("POST", endpoint, FakeReply::json({{"code", 2}}));
        else if (row.is("answer", "HTTP 500"))
            r.backend.setReply("POST", endpoint,
                               FakeReply::json({{"code", 2}, {"msg", "Internal error"}}, 500));
        else if (row.is("answer", "HTTP 4xx code 1"))
            r.backend.setReply("POST", endpoint,
                               FakeReply::json({{"code", 1}, {"msg", "ok"}}, 422));
        else if (row.is("answer", "HTTP 4xx code 2"))
            r.backend.setReply("POST", endpoint,
                               FakeReply::json({{"code", 2}, {"msg", "Not allowed"}}, 403));
        else if (row.is("answer", "unreadable reply"))
            r.backend.setReply("POST", endpoint,
                               FakeReply::raw("<html>Bad gateway</html>", "text/html", 200));
        else if (row.is("answer", "dropped"))
            r.backend.setReply("POST", endpoint, FakeReply::dropped());
        else if (row.is("answer", "time-out")) // taken, but too late to count
            r.backend.setReply(
                "POST", endpoint,
                FakeReply::envelope(1, "ok").delayed(std::chrono::milliseconds(1500)));
        else
            r.backend.setReply("POST", endpoint, FakeReply::envelope(1, "ok"));
        if (!till)
            r.backend.setReply("POST", kOrdersPoll, unviewedOrders({id}));
        QVERIFY(pollerHolds(r, till ? QStringList() : QStringList{id}));
        QTRY_VERIFY(r.root->get<SettingProvider>().posSettings().has_value());
        auto& poller = r.root->get<NonPosOrderNotificationProvider>();
        const int printed = r.printer.connections().size();

        // The entry's button for the action.
        QList<QPushButton*> offered;
        view::OrderDetailsPage* details = nullptr;
        view::AllOrdersPage* page = nullptr;
        QPushButton* button = nullptr;
        if (panel) {
            QVERIFY(r.bell());
            if (!r.bell()->panel())
                QTest::mouseClick(r.bell(), Qt::LeftButton);
            QTRY_VERIFY(r.bell()->panel() && r.bell()->panel()->row(id) && !poller.isFetching());
            view::NotificationPanelRow* panelRow = r.bell()->panel()->row(id);
            button = accept ? panelRow->acceptButton() : panelRow->declineButton();
        } else if (viaBell) {
            QVERIFY(r.bell());
            if (!r.bell()->panel())
                QTest::mouseClick(r.bell(), Qt::LeftButton);
            QTRY_VERIFY(r.bell()->panel() && r.bell()->panel()->row(id) && !poller.isFetching());
            // As the back end does: once the details were asked for with "mark_viewed" 1, a look
            // of the bell's that comes after reads the order viewed.
            auto markedViewed = std::make_shared<bool>(false);
            r.backend.setAnswerer(
                [markedViewed,
                 id](const testsupport::RecordedRequest& req) -> std::optional<FakeReply> {
                    if (req.apiPath == allorderstest::kOnlineDetails &&
                        req.queryValue(QStringLiteral("mark_viewed")) == u"1")
                        *markedViewed = true;
                    if (*markedViewed && req.apiPath == kOrdersPoll)
                        return unviewedOrders({id}, true);
                    return std::nullopt;
                });
            const auto scripted = qScopeGuard([&r] { r.backend.setAnswerer({}); });
            QTest::mouseClick(r.bell()->panel()->row(id), Qt::LeftButton, {}, QPoint(20, 12));
            QTRY_VERIFY(qobject_cast<view::OrderDetailsPage*>(r.currentPage()));
            details = qobject_cast<view::OrderDetailsPage*>(r.currentPage());
            QCOMPARE(details->isMobile(), phone);
            QCOMPARE(poller.orders().first().viewed, QStringLiteral("1"));
            // The back end is told too, for this order.
            const auto asked = r.backend.requestsTo(allorderstest::kOnlineDetails);
            QVERIFY(!asked.isEmpty());
            QCOMPARE(asked.last().queryValue(QStringLiteral("id")), id);
            QCOMPARE(asked.last().queryValue(QStringLiteral("mark_viewed")), QStringLiteral("1"));
            // The back end now holds it viewed: a look of the bell's that comes later says so.
            r.backend.setReply("POST", kOrdersPoll, unviewedOrders({id}, true));
            offered = details->actionButtons()->buttons();
            button = actionButtonLabelled(offered, act.label);
        } else {
            page = openDay(r, {id});
            QVERIFY(page);
            QCOMPARE(page->isMobile(), phone);
            page->tabs()->setCurrentIndex(till ? 1 : 0);
            QTRY_COMPARE(page->cards().size(), 1);
            offered = page->cards().first()->actionButtons();
            if (row.is("entry", "details page")) {
                QTest::mouseClick(page->cards().first(), Qt::LeftButton, {}, QPoint(10, 10));
                QTRY_VERIFY(qobject_cast<view::OrderDetailsPage*>(r.currentPage()));
                details = qobject_cast<view::OrderDetailsPage*>(r.currentPage());
                QCOMPARE(details->isMobile(), phone);
                offered = details->actionButtons()->buttons();
            }
            button = actionButtonLabelled(offered, act.label);
        }
        if (till) {
            // Its status would offer the action on an online order; a till order offers none.
            QVERIFY2(offered.isEmpty(), qPrintable(actionButtonTexts(offered).join('|')));
            QTest::qWait(100);
            QVERIFY(r.backend.requestsTo(allorderstest::kAccept).isEmpty());
            QVERIFY(r.backend.requestsTo(allorderstest::kOptions).isEmpty());
            return;
        }
        QVERIFY2(button, qPrintable(actionButtonTexts(offered).join('|')));
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(r.shownDialog());
        QPointer<view::OrderActionDialog> dialog = r.shownDialog();
        const bool future = accept && preOrder;
        QCOMPARE(dialog->futureBox() != nullptr, future);
        // Every row: the dialog's own words, a pre-order's box in place of the accept's question.
        {
            const DialogWording words = dialogWording(row["action"], delivery);
            QStringList wanted{words.title};
            if (future)
                wanted << QStringLiteral("This is a Future Order for 2026-12-24 18:30");
            else {
                wanted << words.message;
                if (!words.field.isEmpty())
                    wanted << words.field;
                if (act.comments)
                    wanted << QStringLiteral("Additional comments (optional)");
            }
            QStringList shown;
            for (const QString& text : OrdersRoot::labelTexts(dialog))
                if (!text.isEmpty())
                    shown << text;
            QCOMPARE(shown, wanted);
            QCOMPARE(dialog->windowTitle(), words.title);
        }
        const QString reason = future ? QStringLiteral("0") : act.reason;
        QCOMPARE(dialog->picker() != nullptr, !reason.isEmpty() && !future);
        if (dialog->picker())
            dialog->picker()->setCurrentIndex(0);
        QCOMPARE(dialog->commentsField() != nullptr, act.comments);
        if (dialog->commentsField())
            dialog->commentsField()->setPlainText(QStringLiteral("  ring twice "));

        // The panel's refresh after an action fails here: the order it shows viewed afterwards
        // is the panel's own doing.
        if (panel)
            r.backend.setReply("POST", kOrdersPoll, FakeReply::json({{"code", 1}}, 500));
        // The day as the back end lists it after the action.
        FakeJson rowAfter = row1;
        rowAfter["status"] = act.after;
        rowAfter["request_cancel"] = "0";
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(FakeJson::array({rowAfter}), 24.5));
        qsizetype lists = r.backend.requestsTo(allorderstest::kList).size();
        qsizetype loads = r.backend.requestsTo(allorderstest::kOnlineDetails).size();
        qsizetype polls = r.backend.requestsTo(kOrdersPoll).size();
        auto bars = std::make_unique<BarWatch>(r);
        const bool cancelled = row.is("choice", "cancel");
        const bool wentThrough = !cancelled && row.is("answer", "went through");
        // An answer that says nothing of the change: the till reads the order once more, and
        // the back end shows it as it was.
        const bool lost = !cancelled &&
                          (row.is("answer", "HTTP 500") || row.is("answer", "unreadable reply") ||
                           row.is("answer", "dropped") || row.is("answer", "time-out"));
        if (lost)
            r.backend.setReply("POST", allorderstest::kOnlineDetails,
                               orderIn(act.before, act.cancelAsked));
        if (cancelled) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY(!r.shownDialog());
        } else {
            const auto wait = r.root->apiClient().defaultTimeout();
            if (row.is("answer", "time-out"))
                r.root->apiClient().setDefaultTimeout(std::chrono::milliseconds(300));
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            QTRY_VERIFY(!r.backend.requestsTo(endpoint).isEmpty());
            if (wentThrough)
                QTRY_VERIFY(!r.shownDialog());
            else
                QTRY_VERIFY(dialog && !dialog->isSubmitting());
            r.root->apiClient().setDefaultTimeout(wait);
        }

        // What went out: `tries` requests, each the same.
        const auto checkSent = [&](int tries) {
            const auto sent = r.backend.requestsTo(endpoint);
            QCOMPARE(sent.size(), qsizetype(tries));
            QVERIFY(r.backend.requestsTo(accept ? allorderstest::kOptions : allorderstest::kAccept)
                        .isEmpty());
            for (const auto& one : sent) {
                QCOMPARE(one.queryValue("order_id"), id);
                QCOMPARE(one.queryValue("reason"), reason);
                if (accept) {
                    QVERIFY(!one.hasQuery("cancel_action"));
                    QVERIFY(!one.hasQuery("notes"));
                } else {
                    QCOMPARE(one.queryValue("cancel_action"), act.key);
                    QCOMPARE(one.queryValue("notes"),
                             act.comments ? QStringLiteral("ring twice") : QString(""));
                }
            }
        };
        const int firstTries = cancelled ? 0 : 1;
        checkSent(firstTries);
        if (QTest::currentTestFailed())
            return;

        if (!wentThrough) {
            if (!cancelled) {
                QCOMPARE(r.shownDialog(), dialog.data()); // open for another try
                QString told = accept ? AllOrdersProvider::kAcceptWentWrong
                                      : AllOrdersProvider::kUpdateWentWrong;
                if (row.is("answer", "refused with msg"))
                    told = QStringLiteral("Order already taken");
                else if (row.is("answer", "refused without msg"))
                    told = accept ? AllOrdersProvider::kAcceptFailed
                                  : AllOrdersProvider::kUpdateFailed;
                else if (lost)
                    told = AllOrdersProvider::kActionNotDone.arg(toCapitalCase(act.before));
                QTRY_COMPARE(bars->texts(), QStringList{told});
                if (dialog->picker())
                    QCOMPARE(dialog->picker()->currentIndex(), 0);
                if (dialog->commentsField())
                    QCOMPARE(dialog->commentsField()->toPlainText(),
                             QStringLiteral("  ring twice "));
            }
            QTest::qWait(150);
            QCOMPARE(r.backend.requestsTo(allorderstest::kList).size(), lists);
            QCOMPARE(r.backend.requestsTo(allorderstest::kOnlineDetails).size(),
                     loads + (lost ? 1 : 0));
            // The bell's own look after opening may still be on its way.
            QTRY_COMPARE(poller.orders().first().viewed, QString(viaBell ? "1" : "0"));
            QTRY_COMPARE(poller.totalNewOrders(), viaBell ? 0 : 1);
            QCOMPARE(bellBadge(r), viaBell ? QString() : QStringLiteral("1"));
            if (details)
                QCOMPARE(actionButtonTexts(details->actionButtons()->buttons()),
                         actionButtonTexts(offered));
            else if (page)
                QCOMPARE(page->cards().first()->badge()->text(), toCapitalCase(act.before));
            QCOMPARE(r.printer.connections().size(), printed);

            // The next try goes through: the same dialog after a failed answer, the entry's
            // button again after Cancel.
            r.backend.setReply("POST", endpoint, FakeReply::envelope(1, "ok"));
            if (lost)
                r.backend.setReply("POST", allorderstest::kOnlineDetails,
                                   panel ? orderIn(act.before, act.cancelAsked)
                                         : orderIn(act.after, "0"));
            if (cancelled) {
                if (panel) {
                    QTRY_VERIFY(r.bell() && !r.bell()->controller()->actionLoadingOrderId());
                    if (!r.bell()->panel())
                        QTest::mouseClick(r.bell(), Qt::LeftButton);
                    QTRY_VERIFY(r.bell()->panel() && r.bell()->panel()->row(id) &&
                                !poller.isFetching());
                    view::NotificationPanelRow* panelRow = r.bell()->panel()->row(id);
                    button = accept ? panelRow->acceptButton() : panelRow->declineButton();
                } else {
                    button = actionButtonLabelled(details ? details->actionButtons()->buttons()
                                                          : page->cards().first()->actionButtons(),
                                                  act.label);
                }
                QVERIFY(button);
                QTest::mouseClick(button, Qt::LeftButton);
                QTRY_VERIFY(r.shownDialog());
                dialog = r.shownDialog();
                if (dialog->picker())
                    dialog->picker()->setCurrentIndex(0);
                if (dialog->commentsField())
                    dialog->commentsField()->setPlainText(QStringLiteral("  ring twice "));
                if (panel)
                    r.backend.setReply("POST", kOrdersPoll, FakeReply::json({{"code", 1}}, 500));
            }
            lists = r.backend.requestsTo(allorderstest::kList).size();
            loads = r.backend.requestsTo(allorderstest::kOnlineDetails).size();
            polls = r.backend.requestsTo(kOrdersPoll).size();
            bars = std::make_unique<BarWatch>(r);
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            QTRY_VERIFY(!r.shownDialog());
            checkSent(firstTries + 1);
            if (QTest::currentTestFailed())
                return;
        }

        // What follows an action that went through, at this entry.
        if (panel) {
            const QString told = accept ? view::NotificationPanelController::kAccepted
                                        : view::NotificationPanelController::kDeclined;
            // The accept's print runs first; on a loaded machine its answer may take a while.
            QTRY_VERIFY2_WITH_TIMEOUT(bars->texts().contains(told),
                                      qPrintable(bars->texts().join('|')), 30000);
            QTRY_VERIFY(r.backend.requestsTo(kOrdersPoll).size() > polls);
            QCOMPARE(poller.orders().size(), 1);
            QCOMPARE(poller.orders().first().viewed, QStringLiteral("1"));
            QCOMPARE(poller.totalNewOrders(), 0);
            QCOMPARE(bellBadge(r), QString());
        } else if (details) {
            // Loaded again, marked viewed; an accept's print loads it once more, unmarked.
            const auto reloads = [&] {
                QList<testsupport::RecordedRequest> marked;
                const auto all = r.backend.requestsTo(allorderstest::kOnlineDetails);
                for (qsizetype i = loads; i < all.size(); ++i)
                    if (all[i].queryValue("mark_viewed") == u"1")
                        marked << all[i];
                return marked;
            };
            QTRY_COMPARE(reloads().size(), 1);
            QCOMPARE(reloads().first().queryValue("id"), id);
            QTRY_VERIFY2(OrdersRoot::labelTexts(details->body()).contains(toCapitalCase(act.after)),
                         qPrintable(OrdersRoot::labelTexts(details->body()).join('|')));
            QTRY_COMPARE(actionButtonTexts(details->actionButtons()->buttons()), act.actionsAfter);
            QCOMPARE(r.currentPage(), details);
            QCOMPARE(r.backend.requestsTo(allorderstest::kList).size(), lists);
        } else {
            QTRY_COMPARE(r.backend.requestsTo(allorderstest::kList).size(), lists + 1);
            QCOMPARE(r.currentPage(), page);
            QTRY_VERIFY(page->cards().size() == 1 &&
                        page->cards().first()->badge()->text() == toCapitalCase(act.after));
        }
        if (!panel) {
            // Nothing here marks it viewed: the bell waits for the back end to say so.
            // The bell's own look after opening may still be on its way.
            QTRY_COMPARE(poller.orders().first().viewed, QString(viaBell ? "1" : "0"));
            QTRY_COMPARE(poller.totalNewOrders(), viaBell ? 0 : 1);
        }
        // An accept prints the order once, when it went through, on the printer set for it;
        // nothing else prints.
        const int prints = accept ? 1 : 0;
        QTRY_COMPARE(r.printer.connections().size(), printed + prints);
        QTest::qWait(200);
        QCOMPARE(r.printer.connections().size(), printed + prints);
        if (prints)
            QVERIFY(escpos::EscPosDecoder::lines(r.printer.connections().last())
                        .join(u'\n')
                        .contains(QStringLiteral("W-") + id));
    }

    // The day's tiles on each tab, whatever states its orders are in, at both widths: each tab
    // counts and adds up its own orders, and the two tabs' sales, read back by the till's own
    // parsing, add up to the banner, the back end's day total of every order it lists.
    void tabsAddUpToTheBanner_data() {
        testsupport::pairRows(
            {{"tab", {"online", "till"}},
             {"declined", {"none", "online", "till"}},
             {"cancelled", {"none", "online", "till"}},
             {"pre-order for another day", {"none", "online", "till"}},
             {"plain", {"none", "one each", "several"}},
             {"amounts", {"sign reference", "sign and blank", "thousands"}},
             // Every order of a tab is of this kind: anything but a till mode is online.
             {"online kind", {"web", "app", "kiosk"}},
             {"till kind", {"pos", "upper-case POS", "phone order"}},
             {"width", {"desktop", "phone"}}},
            [](const PairCase& c) {
                // A day with no order at all keeps the sign of the day before: not this table's.
                return !(c.is("declined", "none") && c.is("cancelled", "none") &&
                         c.is("pre-order for another day", "none") && c.is("plain", "none"));
            },
            {// Kept from the hand-picked table: two online orders and one till order.
             {"online", "none", "none", "none", "one each", "sign reference", "web", "pos",
              "desktop"},
             {"till", "none", "none", "none", "one each", "sign reference", "web", "pos",
              "phone"}});
    }
    void tabsAddUpToTheBanner() {
        QFETCH(PairCase, row);
        const bool phone = row.is("width", "phone");
        OrdersRoot& r = m_shared.at(phone ? 400 : 1280);
        // The day's orders: (online, cents) each, with the row's states.
        struct Placed {
            bool online;
            qint64 cents;
            const char* status;
            bool preOrder;
        };
        QList<Placed> placed;
        qint64 next = 1234'50;
        const auto add = [&](bool online, const char* status, bool preOrder = false) {
            placed.append({online, next, status, preOrder});
            next += 101'17;
        };
        for (const char* state : {"declined", "cancelled"})
            if (!row.is(state, "none"))
                add(row.is(state, "online"), state);
        if (!row.is("pre-order for another day", "none"))
            add(row.is("pre-order for another day", "online"), "pending", true);
        const int plainEach = row.is("plain", "none") ? 0 : row.is("plain", "one each") ? 1 : 3;
        for (int i = 0; i < plainEach; ++i) {
            add(true, "accepted");
            add(false, "completed");
        }
        const auto amountText = [&](qint64 cents) {
            const QString plain = QString::number(cents / 100.0, 'f', 2);
            if (row.is("amounts", "sign and blank"))
                return QStringLiteral("$ ") + plain;
            if (row.is("amounts", "thousands"))
                return QStringLiteral("&#36;") +
                       QLocale(QLocale::English).toString(cents / 100.0, 'f', 2);
            return QStringLiteral("&#36;") + plain;
        };
        FakeJson rows = FakeJson::array();
        qint64 day = 0;
        QStringList ids;
        qint64 tabCents[2] = {0, 0}; // online, till
        int tabCount[2] = {0, 0};
        static int made = 0;
        for (const Placed& p : placed) {
            const QByteArray id = QByteArray::number(7000 + ++made);
            ids << QString::fromLatin1(id);
            const QString tillKind = row["till kind"];
            const std::string mode = p.online ? row["online kind"].toStdString()
                                     : tillKind == u"upper-case POS" ? std::string("POS")
                                                                     : std::string("pos");
            FakeJson json = allorderstest::listRow(id.data(), amountText(p.cents).toUtf8().data(),
                                                   mode.c_str(), p.status);
            // A phone order is taken at the till.
            if (!p.online && tillKind == u"phone order")
                json["is_phone_order"] = "1";
            if (p.preOrder) {
                json["pre_order"] = "1";
                json["delivery_date"] =
                    QDate::currentDate().addDays(3).toString(Qt::ISODate).toStdString();
                json["delivery_time"] = "18:30";
            }
            rows.push_back(json);
            // The back end's day total holds every order it lists, in every state.
            day += p.cents;
            tabCents[p.online ? 0 : 1] += p.cents;
            ++tabCount[p.online ? 0 : 1];
        }
        r.backend.setReply("POST", allorderstest::kList,
                           allorderstest::listReply(rows, double(day) / 100.0));
        view::AllOrdersPage* page = openDay(r, ids);
        QVERIFY(page);
        QCOMPARE(page->isMobile(), phone);
        const auto texts = [&](const char* name) {
            QStringList out;
            for (const QLabel* label : page->content()->findChildren<QLabel*>(name))
                out << label->text();
            return out;
        };
        const auto money = [](qint64 cents) {
            return QStringLiteral("$") + QString::number(cents / 100.0, 'f', 2);
        };
        const int first = row.is("tab", "online") ? 0 : 1;
        double read[2] = {0, 0};
        for (const int tab : {first, 1 - first}) {
            page->tabs()->setCurrentIndex(tab);
            QTRY_COMPARE(page->cards().size(), tabCount[tab]);
            const QString title = tab == 0 ? QStringLiteral("Online orders today")
                                           : QStringLiteral("POS orders today");
            QCOMPARE(texts("metricTitle"), (QStringList{title, QStringLiteral("Sales total")}));
            QCOMPARE(texts("metricValue"),
                     (QStringList{QString::number(tabCount[tab]), money(tabCents[tab])}));
            QCOMPARE(texts("bannerAmount"), QStringList{money(day)});
            QCOMPARE(page->content()->findChild<QLabel*>(QStringLiteral("emptyText")) != nullptr,
                     tabCount[tab] == 0);
            read[tab] = parsePrettyPriceValue(texts("metricValue").value(1));
        }
        const double banner = parsePrettyPriceValue(texts("bannerAmount").value(0));
        QVERIFY2(std::abs(read[0] + read[1] - banner) < 0.005,
                 qPrintable(QStringLiteral("%1 + %2 != %3").arg(read[0]).arg(read[1]).arg(banner)));
    }

    // Signing out through the application, with the bell's panel, the day's list, an order's
    // details (from the bell or from the list) or the table list open, at both widths, and the
    // next user signing in: nothing of the day stays in any state object that holds it (the day
    // list and its total, the details, the bell's orders, count, polling, announced orders, panel
    // and filter, the table lists, the cart), none of it comes back late, and a waiter who signs
    // in next is never polled for.
    void signOutLeavesNothingOfTheDay_data() {
        // What the next user gets may hang on who went out and at which width (a bell built for
        // the last user's type): every such meeting is a row of its own.
        testsupport::strongerRows(
            {{"user out", {"cashier", "waiter"}},
             {"user in", {"cashier", "waiter"}},
             {"open",
              {"home", "bell panel", "all orders", "details from bell", "details from list",
               "table list"}},
             {"filter", {"unviewed", "viewed", "all"}},
             {"width", {"desktop", "phone"}},
             {"via", {"direct call", "drawer Logout"}},
             {"bell sound", {"quiet", "reminder playing"}}},
            {3, {"user out", "user in", "width"}},
            [](const PairCase& c) {
                // Only a cashier's bell reminds, and only of an order nobody has looked at.
                if ((c.is("user out", "waiter") || c.is("open", "details from bell")) &&
                    c.is("bell sound", "reminder playing"))
                    return false;
                // The home's drawer is reached from the home, not from a page above it.
                if (c.is("via", "drawer Logout") && !c.is("open", "home") &&
                    !c.is("open", "bell panel"))
                    return false;
                // A waiter has no bell.
                return !(c.is("user out", "waiter") &&
                         (c.is("open", "bell panel") || c.is("open", "details from bell") ||
                          !c.is("filter", "unviewed")));
            },
            {// Kept from the hand-picked table: the day's list dropped for the next cashier.
             {"cashier", "cashier", "all orders", "unviewed", "desktop", "direct call", "quiet"},
             {"cashier", "cashier", "all orders", "unviewed", "phone", "direct call", "quiet"}});
    }
    void signOutLeavesNothingOfTheDay() {
        QFETCH(PairCase, row);
        const bool phone = row.is("width", "phone");
        OrdersRoot& r = m_shared.at(phone ? 400 : 1280);
        auto& poller = r.root->get<NonPosOrderNotificationProvider>();
        auto& orders = r.root->get<AllOrdersProvider>();
        auto& tables = r.root->get<TableProvider>();
        auto& cart = r.root->get<OrderProvider>();
        // Every row starts with a fresh sign-in of the user it names, whoever the row before
        // left signed in: the user going out is the one the next user follows.
        signInAgain(r, row["user out"], phone);
        if (QTest::currentTestFailed())
            return;
        static int made = 0;
        const QString a = QStringLiteral("5%1").arg(++made * 2, 3, 10, QLatin1Char('0'));
        const QString b = QStringLiteral("5%1").arg(made * 2 + 1, 3, 10, QLatin1Char('0'));
        // The day of the user going out: two online orders, one of them at the till as well,
        // and tables with bills.
        FakeJson rows =
            FakeJson::array({allorderstest::listRow(a.toUtf8().data(), "&#36;24.50"),
                             allorderstest::listRow(b.toUtf8().data(), "&#36;7.00", "pos")});
        r.backend.setReply("POST", allorderstest::kList, allorderstest::listReply(rows, 31.5));
        r.backend.setReply("POST", allorderstest::kDetails, onlineDetails(a));
        r.backend.setReply("POST", allorderstest::kOnlineDetails, onlineDetails(a));
        r.backend.setReply("POST", QStringLiteral("/AvailableTables"),
                           tabletest::tablesReply({tabletest::tableJson("1", "Table 1")}));
        r.backend.setReply("POST", QStringLiteral("/ActiveTables"),
                           tabletest::tablesReply({tabletest::tableJson("3", "Table 3")}));
        testsupport::await(tables.getTables());
        QVERIFY(!tables.jointTables().isEmpty());
        const bool cashierOut = row.is("user out", "cashier");
        // The sounds of this row, the bell's reminder among them; a sound left playing stays on
        // until it is stopped.
        testsupport::FakeAudio audio;
        audio.record.endAfter = std::chrono::milliseconds(1000);
        const bool reminding = row.is("bell sound", "reminder playing");
        QElapsedTimer sounding;
        if (cashierOut) {
            // The bell holds an order, and its panel the filter chosen on it.
            r.backend.setReply("POST", kOrdersPoll, unviewedOrders({a}));
            QVERIFY(pollerHolds(r, {a}));
            QVERIFY(poller.isPolling());
            QVERIFY(r.bell() && !r.bell()->isForWaiter());
            QTest::mouseClick(r.bell(), Qt::LeftButton);
            QTRY_VERIFY(r.bell()->panel() && r.bell()->panel()->row(a));
            const auto filter = row.is("filter", "viewed") ? NonPosOrderNotificationFilter::viewed
                                : row.is("filter", "all")  ? NonPosOrderNotificationFilter::all
                                                          : NonPosOrderNotificationFilter::unviewed;
            QTest::mouseClick(r.bell()->panel()->chip(filter), Qt::LeftButton);
            QCOMPARE(poller.filter(), filter);
            r.bell()->closePanel();
        } else {
            QVERIFY(!poller.isPolling());
        }
        // The day's list, left open when that is what was open.
        {
            view::AllOrdersPage* page = openDay(r, {a, b});
            QVERIFY(page);
            QTRY_COMPARE(page->cards().size(), 1);
            if (row.is("open", "details from list")) {
                QTest::mouseClick(page->cards().first(), Qt::LeftButton, {}, QPoint(10, 10));
                QTRY_VERIFY(qobject_cast<view::OrderDetailsPage*>(r.currentPage()));
            } else if (!row.is("open", "all orders")) {
                r.root->navigator().pop();
            }
        }
        if (row.is("open", "table list")) {
            r.root->navigator().push(app::makeDrawerPage(*r.root, view::DrawerEntry::TableOrders));
            QTest::qWait(100);
        } else if (row.is("open", "bell panel") || row.is("open", "details from bell")) {
            QTRY_VERIFY(r.bell());
            QTest::mouseClick(r.bell(), Qt::LeftButton);
            QTRY_VERIFY(r.bell()->panel() && !poller.isFetching());
            if (row.is("open", "details from bell")) {
                QTest::mouseClick(r.bell()->panel()->chip(NonPosOrderNotificationFilter::all),
                                  Qt::LeftButton);
                QTRY_VERIFY(r.bell()->panel()->row(a));
                QTest::mouseClick(r.bell()->panel()->row(a), Qt::LeftButton, {}, QPoint(20, 12));
                QTRY_VERIFY(qobject_cast<view::OrderDetailsPage*>(r.currentPage()));
            }
        }
        QVERIFY(!orders.todayOrders().isEmpty());
        QVERIFY(cashierOut == !poller.orders().isEmpty());

        // The order left unattended past its reminder: the bell's next look sounds the reminder,
        // which plays on until something stops it.
        if (reminding) {
            static qint64 shift = 0;
            shift = 3600;
            poller.setClock([] { return QDateTime::currentDateTime().addSecs(shift); });
            sounding.start();
            for (int attempt = 0; attempt < 40 && !poller.finalReminderFired(); ++attempt) {
                testsupport::await(poller.refreshNow());
                if (!poller.finalReminderFired())
                    QTest::qWait(50);
            }
            shift = 0;
            QVERIFY(poller.finalReminderFired());
            QTRY_VERIFY2(soundPlaying(audio.record, "success2"),
                         qPrintable(audio.record.events.join('|')));
        }

        // Out: by the call itself, or by the Logout of the drawer the home opens from its menu.
        if (row.is("via", "drawer Logout")) {
            QWidget* home = r.root->home()->currentPage();
            view::DrawerHost* host = nullptr;
            QToolButton* menu = nullptr;
            if (auto* shell = qobject_cast<view::HomeShell*>(home)) {
                host = shell->drawerHost();
                menu = shell->menuButton();
            } else if (auto* bar = qobject_cast<view::BottomNavBarMobile*>(home)) {
                host = bar->drawerHost();
                menu = bar->menuButton();
            }
            QVERIFY(host && menu);
            if (r.bell() && r.bell()->panel())
                r.bell()->closePanel();
            QTest::mouseClick(menu, Qt::LeftButton);
            QTRY_VERIFY(host->isOpen());
            // The drawer the app builds for this width, with its own Logout.
            QCOMPARE(qobject_cast<view::SidebarDrawerMobile*>(host->drawer()) != nullptr, phone);
            QPushButton* logout = host->drawer()->logoutButton();
            QVERIFY(logout);
            QTRY_VERIFY(logout->isVisible());
            QTest::mouseClick(logout, Qt::LeftButton);
        } else {
            QVERIFY(testsupport::await(r.root->home()->signedInHome().logout()));
        }
        QTRY_VERIFY(r.root->home()->currentScreen() == app::FirstScreen::Login ||
                    r.root->home()->currentScreen() == app::FirstScreen::LoginMobile);
        // The bell's sound ends with the user: none plays, and none starts for the next one.
        QVERIFY2(!soundPlaying(audio.record, "success2"),
                 qPrintable(audio.record.events.join('|')));
        const qsizetype playsOut = audio.record.only(QStringLiteral("play success2")).size();
        const qsizetype polls = r.backend.requestsTo(kOrdersPoll).size();
        const qsizetype lists = r.backend.requestsTo(allorderstest::kList).size();
        const auto nothingHeld = [&](const char* when) {
            const QString at = QString::fromLatin1(when);
            QVERIFY2(orders.todayOrders().isEmpty(), qPrintable(at));
            QCOMPARE(orders.totalSale(), 0.0);
            QVERIFY2(!orders.currentOrderDetails().orderData.has_value(), qPrintable(at));
            QVERIFY2(poller.orders().isEmpty(), qPrintable(at));
            QCOMPARE(poller.totalNewOrders(), 0);
            QVERIFY2(!poller.isPanelOpen(), qPrintable(at));
            QCOMPARE(poller.filter(), NonPosOrderNotificationFilter::unviewed);
            QVERIFY2(tables.jointTables().isEmpty() && tables.activeCartTables().isEmpty() &&
                         tables.inactiveCartTables().isEmpty(),
                     qPrintable(at));
            QVERIFY2(cart.onlineCartItems().isEmpty(), qPrintable(at));
        };
        nothingHeld("signed out");
        QVERIFY(!poller.isPolling());
        QVERIFY(!poller.hasPrimed());
        QVERIFY(!poller.nextPollAt().has_value());
        // Nothing of the last user's screens asks again or lands late.
        QTest::qWait(300);
        nothingHeld("a moment after");
        QCOMPARE(r.backend.requestsTo(kOrdersPoll).size(), polls);
        QCOMPARE(r.backend.requestsTo(allorderstest::kList).size(), lists);

        // In: the next user's day has none of the last one's orders and no tables yet.
        const QString c = QStringLiteral("4%1").arg(made, 3, 10, QLatin1Char('0'));
        for (const char* path : {"/AvailableTables", "/ActiveTables"})
            r.backend.setReply("POST", QString::fromLatin1(path),
                               FakeReply::envelope(2, QStringLiteral("No tables")));
        r.backend.setReply("POST", kOrdersPoll, unviewedOrders({a, c}));
        signIn(r, row["user in"], phone);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(orders.todayOrders().isEmpty());
        QCOMPARE(orders.totalSale(), 0.0);
        QVERIFY(tables.jointTables().isEmpty());
        QVERIFY(cart.onlineCartItems().isEmpty());
        // Long enough for the reminder's next sound to come, had it gone on (each sound here
        // lasts a second, then a short gap); the next user's menu sync sounds once.
        if (reminding)
            QTest::qWait(int(
                std::max<qint64>(0, 1000 + 2 * NonPosOrderNotificationProvider::kBurstGap.count() +
                                        300 - sounding.elapsed())));
        QCOMPARE(audio.record.only(QStringLiteral("play success2")).size(), playsOut + 1);
        if (row.is("user in", "cashier")) {
            // Polling starts afresh: the first answer primes, the panel is closed and unfiltered.
            QTRY_VERIFY(poller.isPolling() && poller.orders().size() == 2);
            QVERIFY(poller.hasPrimed());
            QVERIFY(!poller.isPanelOpen());
            QCOMPARE(poller.filter(), NonPosOrderNotificationFilter::unviewed);
            QTRY_VERIFY(r.bell() && r.bell()->badge() == QStringLiteral("2"));
            QVERIFY(!r.bell()->panel());
        } else {
            QTest::qWait(300);
            QVERIFY(!poller.isPolling());
            QCOMPARE(r.backend.requestsTo(kOrdersPoll).size(), polls);
            QVERIFY(poller.orders().isEmpty());
            for (auto* bell : r.root->window()->findChildren<view::NonPosOrderNotificationBell*>())
                QVERIFY(bell->isForWaiter());
        }
    }

private:
    SharedOrdersRoot m_shared;
};

POS_TEST_CLASS(TestOrderActionPairs)
#include "tst_order_action_pairs.moc"
