/*
 * Drives AllOrdersProvider against a scripted back end and checks both what it sends and what it
 * makes of the answers. Most tests are table-driven: a function ending in _data gives the rows,
 * and its namesake runs once per row with a fresh Fixture. The usual course is to script replies,
 * await the provider's call, then compare its getters, the recorded messages and sounds, and the
 * number of changed signals. Tests of overlapping calls use keep() to start a task without waiting
 * and bothDone() to wait for two of them.
 */
#include "all_orders_fixture.h"

#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace allorderstest;

namespace {

// Reduces a list to its ids, so that a failed comparison prints something readable and order of
// rows is checked too.
QStringList idsOf(const QList<model::OrdersModel>& orders) {
    QStringList ids;
    for (const model::OrdersModel& order : orders)
        ids << order.orderId;
    return ids;
}

QString idOf(const std::optional<model::OrderDataModel>& order) {
    return order && order->orderData ? order->orderData->orderId : QStringLiteral("<none>");
}

// Starts a task now and keeps its result for a later look.
template <class T> QCoro::Task<void> keep(QCoro::Task<T> task, std::optional<T>* into) {
    *into = co_await task;
}

// Both tasks are already running when they are handed in, so awaiting them one after the other
// does not put their requests in sequence; it only returns when the slower one is done.
QCoro::Task<void> bothDone(QCoro::Task<void> first, QCoro::Task<void> second) {
    co_await first;
    co_await second;
}

// These four keys close the identity part of each query. queries_data() places them after the
// call's own keys, with mark_viewed as the one key that follows them.
const QStringList kIdentityTail{"device_id", "device_uiid", "device_platform", "code_version"};

enum class Operation {
    List,
    OnlineDetails,
    OnlineDetailsUnviewed,
    Details,
    Accept,
    Options,
    Decline
};

} // namespace

// Lets QTest store the enum in a data column. The macro specialises a Qt template and so has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Operation)

class TestAllOrdersProvider : public QObject {
    Q_OBJECT
private slots:
    // Each call sends its keys in the back end's order with the signed-in identity; none sends
    // "lang".
    void queries_data() {
        // The names given here must match those in the QFETCH lines of queries(), type included.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("keys");
        // A null text means that the key must be absent, while "0" and "1" are the values expected
        // when it is sent.
        QTest::addColumn<QString>("markViewed");
        const QStringList head{"pos_keys", "merchant_id", "pos_user_id"};
        QTest::newRow("list") << Operation::List << kList << head + kIdentityTail << QString();
        QTest::newRow("online details")
            << Operation::OnlineDetails << kOnlineDetails
            << head + QStringList{"id"} + kIdentityTail + QStringList{"mark_viewed"} << "1";
        // The same endpoint and keys as the row before; only the value of mark_viewed differs, so
        // looking at an order without marking it is told apart by value and not by a missing key.
        QTest::newRow("online details, left unviewed")
            << Operation::OnlineDetailsUnviewed << kOnlineDetails
            << head + QStringList{"id"} + kIdentityTail + QStringList{"mark_viewed"} << "0";
        QTest::newRow("list details")
            << Operation::Details << kDetails
            << head + QStringList{"id"} + kIdentityTail + QStringList{"mark_viewed"} << "1";
        QTest::newRow("accept") << Operation::Accept << kAccept
                                << head + QStringList{"order_id", "reason"} + kIdentityTail
                                << QString();
        QTest::newRow("options") << Operation::Options << kOptions
                                 << head +
                                        QStringList{"order_id", "cancel_action", "reason",
                                                    "notes"} +
                                        kIdentityTail
                                 << QString();
        // Declining has no endpoint of its own: it goes to the options path with the same keys,
        // and queries() checks that cancel_action says "decline".
        QTest::newRow("decline") << Operation::Decline << kOptions
                                 << head +
                                        QStringList{"order_id", "cancel_action", "reason",
                                                    "notes"} +
                                        kIdentityTail
                                 << QString();
    }
    void queries() {
        QFETCH(Operation, operation);
        QFETCH(QString, path);
        QFETCH(QStringList, keys);
        QFETCH(QString, markViewed);
        Fixture f;
        // A refusal is enough, as only the request is examined. It also keeps the test free of
        // order data that would have to be readable.
        f.backend.setReply("POST", path, FakeReply::envelope(2, "no"));
        AllOrdersProvider& p = *f.provider;
        const QString id = QStringLiteral("501");
        switch (operation) {
        case Operation::List:
            await(p.getAllOrdersOfTodayForCashier());
            break;
        case Operation::OnlineDetails:
            await(p.getNonPosOrderDetailsForCashier(nullptr, id));
            break;
        case Operation::OnlineDetailsUnviewed:
            // The third argument switches the loading popup, the fourth decides mark_viewed; the
            // calls above leave both at their defaults.
            await(p.getNonPosOrderDetailsForCashier(nullptr, id, false, false));
            break;
        case Operation::Details:
            await(p.getOrdersDetailsForCashier(nullptr, id));
            break;
        case Operation::Accept:
            await(p.acceptOrder(nullptr, id, QStringLiteral("20")));
            break;
        case Operation::Options:
            await(p.orderOptions(QStringLiteral("complete_order"), nullptr, id, QString()));
            break;
        case Operation::Decline:
            await(p.declineOrder(nullptr, id, QStringLiteral("busy"), QStringLiteral("sorry")));
            break;
        }
        const auto sent = f.backend.requestsTo(path);
        // Exactly one request is expected even though the answer is a refusal. QCOMPARE leaves the
        // function on a mismatch, so first() below is not reached with an empty list.
        QCOMPARE(sent.size(), 1);
        const testsupport::RecordedRequest& r = sent.first();
        QCOMPARE(r.method, QByteArray("POST"));
        // The parameters travel in the URL's query although the method is POST, so the body has to
        // stay empty.
        QVERIFY(r.body.isEmpty());
        // Compares names and order together; a key that is added, dropped or moved fails here
        // before its value is looked at.
        QCOMPARE(r.queryKeys(), keys);
        QCOMPARE(r.queryValue("pos_keys"), QStringLiteral("PK-orders"));
        QCOMPARE(r.queryValue("merchant_id"), QStringLiteral("m-7"));
        QCOMPARE(r.queryValue("pos_user_id"), QStringLiteral("u-3"));
        QCOMPARE(r.queryValue("device_id"), Fixture::deviceId());
        QCOMPARE(r.queryValue("device_uiid"), Fixture::deviceId());
        QCOMPARE(r.queryValue("device_platform"), QStringLiteral("windows"));
        QCOMPARE(r.queryValue("code_version"), QStringLiteral("2.3"));
        // The order's id is called "id" by the details calls and "order_id" by the status actions,
        // and the list has neither, so each name is checked only where it occurs.
        if (r.hasQuery("id"))
            QCOMPARE(r.queryValue("id"), id);
        if (r.hasQuery("order_id"))
            QCOMPARE(r.queryValue("order_id"), id);
        // Ties presence to the null convention of the data rows: a null markViewed demands that
        // the key is missing.
        QCOMPARE(r.hasQuery("mark_viewed"), !markViewed.isNull());
        if (!markViewed.isNull())
            QCOMPARE(r.queryValue("mark_viewed"), markViewed);
        if (operation == Operation::Options) {
            QCOMPARE(r.queryValue("cancel_action"), QStringLiteral("complete_order"));
            // A null QString equals an empty one in a comparison, so the presence of the key is
            // checked apart from its value. Blank reason and notes are still sent, not left out.
            QVERIFY(r.hasQuery("reason"));
            QCOMPARE(r.queryValue("reason"), QString(""));
            QVERIFY(r.hasQuery("notes"));
            QCOMPARE(r.queryValue("notes"), QString(""));
        }
        if (operation == Operation::Decline)
            QCOMPARE(r.queryValue("cancel_action"), QStringLiteral("decline"));
        // The text given to acceptOrder() as its last argument, "20" here, travels under the key
        // "reason".
        if (operation == Operation::Accept)
            QCOMPARE(r.queryValue("reason"), QStringLiteral("20"));
    }

    // What a person types reaches the back end as typed, whatever the query's own characters.
    void reasonAndNotesArriveUnchanged() {
        Fixture f;
        f.backend.setReply("POST", kOptions, FakeReply::envelope(1, "ok"));
        const QString reason = QStringLiteral("out of stock + closed & #1 = late");
        // Each character has a meaning in a query: a plus can be read as a blank, an ampersand
        // ends the value, a hash starts the fragment, and the typed "%20" must not turn into a
        // blank. The accented letter covers encoding beyond ASCII.
        const QString notes = QStringLiteral("a+b&c=d#e %20 é");
        QVERIFY(await(f.provider->declineOrder(nullptr, QStringLiteral("9"), reason, notes)));
        const testsupport::RecordedRequest r = f.backend.lastRequest();
        QCOMPARE(r.queryValue("reason"), reason);
        QCOMPARE(r.queryValue("notes"), notes);
        // This key comes after notes in the query, so it would be lost if an unescaped hash in the
        // notes cut the rest off.
        QCOMPARE(r.queryValue("device_platform"), QStringLiteral("windows"));
    }

    // The list's answers, after a first answer that held order "A" at &#36;.
    void listReplies_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("message");
        QTest::addColumn<feedback::Sound>("sound");
        // Length of the list handed to the caller, which can differ from what the provider holds:
        // after a failure the caller gets 0 orders while "A" stays in the provider.
        QTest::addColumn<int>("returned");
        // What a failed load must leave behind: the order of the first answer, together with its
        // total of 12.5.
        const QStringList kept{"A"};
        const auto failed = AllOrdersProvider::kListFailed;
        const auto none = AllOrdersProvider::kNoOrdersToday;
        using feedback::Sound;
        // The total is the answer's own 30.25 and not the sum of the rows, which would be 8.00.
        // The two rows write their sign differently, and the expected one is that of the first
        // row.
        QTest::newRow("code 1 with orders")
            << listReply(FakeJson::array({listRow("B", "$ 7.00"), listRow("C", "&#36;1.00")}),
                         30.25)
            << QStringList{"B", "C"} << 30.25 << "$" << QString() << Sound::Silence << 2;
        // An empty list is a valid answer: it replaces "A" and resets the total without a message.
        // With no row to read a sign from, the earlier sign stays.
        QTest::newRow("code 1 with an empty list")
            << listReply(FakeJson::array(), 0) << QStringList{} << 0.0 << "&#36;" << QString()
            << Sound::Silence << 0;
        // A missing "data" also empties the list, but the cashier is told that there are no
        // orders, with the success sound. The total becomes 0 even though the answer says 4.
        QTest::newRow("code 1 without data")
            << FakeReply::json({{"code", 1}, {"msg", "ok"}, {"details", {{"total_sale", 4}}}})
            << QStringList{} << 0.0 << "&#36;" << none << Sound::Success << 0;
        // A refusal keeps the old list. The back end's own text "Closed today" is not shown; the
        // fixed no-orders message takes its place, this time with the failure sound.
        QTest::newRow("other code with msg") << FakeReply::envelope(3, "Closed today") << kept
                                             << 12.5 << "&#36;" << none << Sound::Failure << 0;
        // An absent "msg" reads as ""; one that is there and not a text is a broken answer.
        QTest::newRow("other code without msg") << FakeReply::json({{"code", 3}}) << kept << 12.5
                                                << "&#36;" << none << Sound::Failure << 0;
        // The missing "msg" does not stand in the way of a good list: the orders are taken over
        // silently, as with a complete answer.
        QTest::newRow("code 1 with orders without msg")
            << FakeReply::json(
                   {{"code", 1},
                    {"details",
                     {{"total_sale", 7}, {"data", FakeJson::array({listRow("B", "$ 7.00")})}}}})
            << QStringList{"B"} << 7.0 << "$" << QString() << Sound::Silence << 1;
        QTest::newRow("code 1 without data or msg")
            << FakeReply::json({{"code", 1}, {"details", {{"total_sale", 4}}}}) << QStringList{}
            << 0.0 << "&#36;" << none << Sound::Success << 0;
        // From here on the answers are broken rather than refused, which selects the other
        // message, kListFailed. The list inside this one is well formed, so the type of "msg"
        // alone makes it fail.
        QTest::newRow("msg as a number")
            << FakeReply::json({{"code", 1},
                                {"msg", 5},
                                {"details", {{"total_sale", 1}, {"data", FakeJson::array()}}}})
            << kept << 12.5 << "&#36;" << failed << Sound::Failure << 0;
        // An explicit null is not treated like an absent key: it counts as a value of the wrong
        // type.
        QTest::newRow("msg null")
            << FakeReply::json({{"code", 1},
                                {"msg", nullptr},
                                {"details", {{"total_sale", 1}, {"data", FakeJson::array()}}}})
            << kept << 12.5 << "&#36;" << failed << Sound::Failure << 0;
        // The text "1" is not accepted for the number 1, so this is a broken answer and not a
        // success.
        QTest::newRow("code as text")
            << FakeReply::json({{"code", "1"},
                                {"msg", "ok"},
                                {"details", {{"total_sale", 1}, {"data", FakeJson::array()}}}})
            << kept << 12.5 << "&#36;" << failed << Sound::Failure << 0;
        QTest::newRow("total sale as text")
            << listReply(FakeJson::array({listRow("B", "&#36;7.00")}), "7.00") << kept << 12.5
            << "&#36;" << failed << Sound::Failure << 0;
        // One unreadable entry rejects the whole answer. The readable row "B" must not appear, and
        // the total must not become 9 while the list stays old.
        QTest::newRow("an entry that does not read keeps the list")
            << listReply(FakeJson::array({listRow("B", "&#36;7.00"), FakeJson("broken")}), 9)
            << kept << 12.5 << "&#36;" << failed << Sound::Failure << 0;
        QTest::newRow("status 500") << listReply(FakeJson::array({listRow("B", "&#36;7.00")}))
                                           .json(FakeJson{{"code", 1}}, 500)
                                    << kept << 12.5 << "&#36;" << failed << Sound::Failure << 0;
        QTest::newRow("not JSON") << FakeReply::raw("<html>busy</html>", "text/html") << kept
                                  << 12.5 << "&#36;" << failed << Sound::Failure << 0;
        // The connection ends without an answer, and the result is the same as for an unreadable
        // one.
        QTest::newRow("dropped") << FakeReply::dropped() << kept << 12.5 << "&#36;" << failed
                                 << Sound::Failure << 0;
    }
    void listReplies() {
        QFETCH(FakeReply, reply);
        QFETCH(QStringList, ids);
        QFETCH(double, total);
        QFETCH(QString, sign);
        QFETCH(QString, message);
        QFETCH(feedback::Sound, sound);
        QFETCH(int, returned);
        Fixture f;
        // Queued replies are served in order: the first load gets order "A", the second gets the
        // answer under test.
        f.backend.enqueueReply("POST", kList,
                               listReply(FakeJson::array({listRow("A", "&#36;12.50")})));
        f.backend.enqueueReply("POST", kList, reply);
        AllOrdersProvider& p = *f.provider;
        QCOMPARE(idsOf(await(p.getAllOrdersOfTodayForCashier())), QStringList{"A"});
        QVERIFY(f.feedback.messages.isEmpty());
        // Attached after the first load, so it counts only the signals of the second.
        QSignalSpy changed(&p, &AllOrdersProvider::changed);
        const QList<model::OrdersModel> got = await(p.getAllOrdersOfTodayForCashier());
        // The returned list and the provider's own are checked separately, because a failed load
        // returns nothing but keeps what was there.
        QCOMPARE(got.size(), returned);
        QCOMPARE(idsOf(p.todayOrders()), ids);
        QCOMPARE(p.totalSale(), total);
        QCOMPARE(p.listCurrencySign(), sign);
        // One signal per load, whether it succeeded or failed, so a page redraws once and can
        // leave its loading state.
        QCOMPARE(changed.size(), 1);
        // Null stands for "no message expected"; in that case there must be no sound either.
        if (message.isNull()) {
            QVERIFY(f.feedback.messages.isEmpty());
            QVERIFY(f.feedback.sounds.isEmpty());
        } else {
            QCOMPARE(f.feedback.messages.size(), 1);
            QCOMPARE(f.feedback.lastMessage(), message);
            QCOMPARE(f.feedback.messages.last().color, feedback::kDefaultRed);
            QCOMPARE(f.feedback.sounds, QList<feedback::Sound>{sound});
        }
    }

    // Two list loads overlap and the first answers last: the second's list stays.
    void latestListLoadWins() {
        Fixture f;
        // The delay of 400 ms holds the first answer back until the second one, sent at once, has
        // arrived.
        f.backend.enqueueReply("POST", kList,
                               listReply(FakeJson::array({listRow("old", "&#36;1.00")}), 1)
                                   .delayed(std::chrono::milliseconds(400)));
        f.backend.enqueueReply("POST", kList,
                               listReply(FakeJson::array({listRow("new", "&#163;2.00")}), 2));
        std::optional<QList<model::OrdersModel>> first, second;
        AllOrdersProvider& p = *f.provider;
        auto a = keep(p.getAllOrdersOfTodayForCashier(), &first);
        // Waits until the first request has reached the back end. Without this the second call
        // might take the delayed reply from the queue and the test would prove nothing.
        QTRY_COMPARE(f.backend.requestsTo(kList).size(), 1);
        auto b = keep(p.getAllOrdersOfTodayForCashier(), &second);
        await(bothDone(std::move(a), std::move(b)));
        QCOMPARE(idsOf(p.todayOrders()), QStringList{"new"});
        // List, total and sign are all checked, so a late first answer cannot overwrite just one
        // of them with its 1.00 or its dollar sign.
        QCOMPARE(p.totalSale(), 2.0);
        QCOMPARE(p.listCurrencySign(), QStringLiteral("&#163;"));
        QVERIFY(second.has_value());
        QCOMPARE(idsOf(*second), QStringList{"new"});
        // The overtaken call must still finish; what it returns is left open here.
        QVERIFY(first.has_value());
    }

    // The details answers, after a first load that brought order "P".
    void detailsReplies_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("loaded");
        const FakeJson order = detailsWith("Q", FakeJson::array(), FakeJson::array());
        // A copy, so the good order stays usable for the other rows. Its "json_details" is a text
        // cut off in the middle, which makes only the inner JSON unreadable.
        FakeJson brokenLines = order;
        brokenLines["data"]["json_details"] = "[{";
        QTest::newRow("code 1") << detailsReply(order) << true;
        // Unlike the status actions, a details load does not show the back end's text:
        // detailsReplies() expects the fixed kDetailsFailed message for each row marked false.
        QTest::newRow("other code with msg") << FakeReply::envelope(2, "Order not found") << false;
        QTest::newRow("other code without msg") << FakeReply::json({{"code", 2}}) << false;
        QTest::newRow("code as text")
            << FakeReply::json({{"code", "1"}, {"msg", "ok"}, {"details", {{"data", order}}}})
            << false;
        // A success code without an order counts as a failure, since there is nothing to show.
        QTest::newRow("code 1 without data")
            << FakeReply::json({{"code", 1}, {"msg", "ok"}, {"details", FakeJson::object()}})
            << false;
        QTest::newRow("lines that do not read") << detailsReply(brokenLines) << false;
        QTest::newRow("status 502") << FakeReply::json({{"code", 1}}, 502) << false;
        QTest::newRow("not JSON") << FakeReply::raw("oops", "text/plain") << false;
        QTest::newRow("dropped") << FakeReply::dropped() << false;
    }
    void detailsReplies() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, loaded);
        Fixture f;
        // The first load leaves "P" in the provider, which shows afterwards whether a failed load
        // has left the previous order alone.
        f.backend.enqueueReply(
            "POST", kDetails, detailsReply(detailsWith("P", FakeJson::array(), FakeJson::array())));
        f.backend.enqueueReply("POST", kDetails, reply);
        AllOrdersProvider& p = *f.provider;
        QCOMPARE(idOf(await(p.getOrdersDetailsForCashier(nullptr, "P"))), QStringLiteral("P"));
        // A feedback of its own, passed with the second call only, so its counts do not include
        // the first load.
        testsupport::RecordingFeedback screen;
        QSignalSpy changed(&p, &AllOrdersProvider::changed);
        const auto got = await(p.getOrdersDetailsForCashier(&screen, "Q"));
        QCOMPARE(got.has_value(), loaded);
        // A failed load returns no order, yet the provider goes on showing "P".
        QCOMPARE(idOf(p.currentOrderDetails()), loaded ? QStringLiteral("Q") : QStringLiteral("P"));
        QCOMPARE(screen.popupsShown, 1);
        // The popup has to be closed on each path, success and failure alike; one left open would
        // block the screen.
        QVERIFY(screen.openPopups.isEmpty());
        QCOMPARE(changed.size(), 1);
        // With a feedback passed in, messages belong there; the provider's own must stay silent.
        QVERIFY(f.feedback.messages.isEmpty());
        if (loaded) {
            QCOMPARE(idOf(got), QStringLiteral("Q"));
            QVERIFY(screen.messages.isEmpty());
        } else {
            QCOMPARE(screen.messages.size(), 1);
            QCOMPARE(screen.lastMessage(), AllOrdersProvider::kDetailsFailed);
            QCOMPARE(screen.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
        }
    }

    // A load without the popup opens none.
    void quietLoadShowsNoPopup() {
        Fixture f;
        f.backend.setReply("POST", kOnlineDetails, FakeReply::envelope(2, "no"));
        // The null feedback makes the message fall back to the one the provider was built with.
        // Only the popup is suppressed by the third argument; the failure is still reported.
        QVERIFY(!await(f.provider->getNonPosOrderDetailsForCashier(nullptr, "1", false, false)));
        QCOMPARE(f.feedback.popupsShown, 0);
        QCOMPARE(f.feedback.lastMessage(), AllOrdersProvider::kDetailsFailed);
    }

    // A load for A overtaken by one for B: the page shows B, and each caller gets its own order.
    void detailsLoadOvertaken() {
        Fixture f;
        // "A" is asked for first and answered last, 400 ms late, so it arrives when "B" is already
        // the current order.
        f.backend.enqueueReply("POST", kOnlineDetails,
                               detailsReply(detailsWith("A", FakeJson::array(), FakeJson::array()))
                                   .delayed(std::chrono::milliseconds(400)));
        f.backend.enqueueReply(
            "POST", kOnlineDetails,
            detailsReply(detailsWith("B", FakeJson::array(), FakeJson::array())));
        AllOrdersProvider& p = *f.provider;
        // Doubly optional: the outer level says whether the call has finished, the inner one
        // whether it brought an order.
        std::optional<std::optional<model::OrderDataModel>> a, b;
        auto first = keep(p.getNonPosOrderDetailsForCashier(nullptr, "A", false, false), &a);
        // Makes sure that the delayed reply is taken by the load for "A" before the load for "B"
        // starts.
        QTRY_COMPARE(f.backend.requestsTo(kOnlineDetails).size(), 1);
        auto second = keep(p.getNonPosOrderDetailsForCashier(nullptr, "B", false, false), &b);
        await(bothDone(std::move(first), std::move(second)));
        // The late answer still goes to the caller that asked for it, but it must not replace the
        // shared current order checked last.
        QCOMPARE(idOf(*a), QStringLiteral("A"));
        QCOMPARE(idOf(*b), QStringLiteral("B"));
        QCOMPARE(idOf(p.currentOrderDetails()), QStringLiteral("B"));
    }

    // Lines take the catalogue's name and picture and their details' totals; a short or empty
    // details list never reads past its end.
    void enrichedLines_data() {
        QTest::addColumn<FakeJson>("orderDetails");
        QTest::addColumn<QStringList>("totals");
        // The line totals follow from item plus add-ons: 8.00 + 1.00 + 0.50 gives 9.50, 4.00 has
        // no add-ons, and "$ 2.5" loses its sign and is written with two decimals as 2.50.
        const FakeJson full =
            FakeJson::array({detailEntry("&#36;8.00", FakeJson::array({"&#36;1.00", "&#36;0.50"})),
                             detailEntry("&#36;4.00"), detailEntry("$ 2.5")});
        QTest::newRow("one entry per line") << full << QStringList{"9.50", "4.00", "2.50"};
        // Lines two and three have no entry. The second also has no total of its own and gets
        // 0.00; the third keeps the 6.00 from its cart line.
        QTest::newRow("fewer entries than lines")
            << FakeJson::array({full[0]}) << QStringList{"9.50", "0.00", "6.00"};
        FakeJson emptyItem = full;
        emptyItem[1]["item"] = FakeJson::array();
        // Entries belong to lines by position, so an empty one still takes up its place: the
        // second line gets 0.00 and the third keeps reading the third entry, 2.50.
        QTest::newRow("an entry without items") << emptyItem << QStringList{"9.50", "0.00", "2.50"};
    }
    void enrichedLines() {
        QFETCH(FakeJson, orderDetails);
        QFETCH(QStringList, totals);
        Fixture f;
        // Item 1402 is in the catalogue without a picture, and 9999 is left out altogether, which
        // gives the three cases checked below.
        Fixture::stockMenu({{"1401", "https://img.test/1401.png"}, {"1402", ""}});
        const FakeJson lines =
            FakeJson::array({cartLine("1401"), cartLine("1402"), cartLine("9999", "6.00")});
        f.backend.setReply("POST", kOnlineDetails,
                           detailsReply(detailsWith("7", lines, orderDetails)));
        const auto got = await(f.provider->getNonPosOrderDetailsForCashier(nullptr, "7"));
        // Guards the dereferences that follow; QVERIFY leaves the test when the order or its data
        // is missing.
        QVERIFY(got && got->data);
        const QList<model::CartItem>& l = got->data->itemsDetailsList;
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0].itemName, QStringLiteral("Menu 1401"));
        QCOMPARE(l[0].photo, QStringLiteral("https://img.test/1401.png"));
        QCOMPARE(l[1].itemName, QStringLiteral("Menu 1402"));
        // A known item without a picture gets this fixed text, while an unknown item gets an empty
        // picture.
        QCOMPARE(l[1].photo, QStringLiteral("Url Holder"));
        // The order's own name, "as ordered", is not used as a fallback for an item that the
        // catalogue lacks.
        QCOMPARE(l[2].itemName, QString(""));
        QCOMPARE(l[2].photo, QString(""));
        QStringList got_totals;
        for (const model::CartItem& line : l)
            got_totals << line.totalPrice;
        QCOMPARE(got_totals, totals);
        // The caller's copy and the provider's current order must agree after the names, pictures
        // and totals were filled in.
        QCOMPARE(f.provider->currentOrderDetails(), *got);
    }

    void detailsSign_data() {
        QTest::addColumn<FakeJson>("total");
        QTest::addColumn<QString>("sign");
        QTest::newRow("pounds") << FakeJson("&#163;34.95") << "&#163;";
        // The sign is the part before the amount, and the blank between them does not belong to
        // it.
        QTest::newRow("sign and blank") << FakeJson("NZ$ 3.00") << "NZ$";
        // A default FakeJson is null, which detailsSign() takes as the request to remove the
        // total. The sign then falls back to the dollar entity.
        QTest::newRow("absent") << FakeJson() << "&#36;";
    }
    void detailsSign() {
        QFETCH(FakeJson, total);
        QFETCH(QString, sign);
        Fixture f;
        FakeJson order = detailsWith("5", FakeJson::array(), FakeJson::array());
        // The key is erased, not set to null, so that the test covers an absent total.
        if (total.is_null())
            order["total_details"].erase("total");
        else
            order["total_details"]["total"] = total;
        f.backend.setReply("POST", kOnlineDetails, detailsReply(order));
        QVERIFY(await(f.provider->getNonPosOrderDetailsForCashier(nullptr, "5", true, false)));
        QCOMPARE(f.provider->detailsCurrencySign(), sign);
    }

    // The status actions' answers, for both endpoints.
    void statusReplies_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("message");
        // Both endpoints go through the same answers; they differ only in the fallback text used
        // when a refusal brings none of its own.
        for (const bool accept : {true, false}) {
            const char* name = accept ? "accept" : "options";
            const QString refused =
                accept ? AllOrdersProvider::kAcceptFailed : AllOrdersProvider::kUpdateFailed;
            // An answer that says nothing of the change makes the till read the order; this back
            // end cannot show it, so the cashier is told the change is unknown.
            const QString wrong = AllOrdersProvider::kActionUnknown;
            QTest::addRow("%s code 1", name)
                << accept << FakeReply::envelope(1, "done") << true << QString();
            // A clear refusal is shown in the back end's own words, in contrast to the list and
            // details loads, which replace them.
            QTest::addRow("%s other code with msg", name)
                << accept << FakeReply::envelope(4, "Order already taken") << false
                << "Order already taken";
            // With no text to show, the action's fixed message is used: kAcceptFailed or
            // kUpdateFailed.
            QTest::addRow("%s other code without msg", name)
                << accept << FakeReply::json({{"code", 4}}) << false << refused;
            // The text "1" is not a readable code, so it proves neither success nor refusal and
            // leads to the unknown message.
            QTest::addRow("%s code as text", name)
                << accept << FakeReply::json({{"code", "1"}, {"msg", "ok"}}) << false << wrong;
            QTest::addRow("%s status 500", name)
                << accept << FakeReply::json({{"code", 1}}, 500) << false << wrong;
            QTest::addRow("%s not JSON", name)
                << accept << FakeReply::raw("<b>down</b>", "text/html") << false << wrong;
            // After a lost connection the back end may or may not have made the change, so
            // claiming a plain failure would be wrong.
            QTest::addRow("%s dropped", name) << accept << FakeReply::dropped() << false << wrong;
        }
    }
    void statusReplies() {
        QFETCH(bool, accept);
        QFETCH(FakeReply, reply);
        QFETCH(bool, result);
        QFETCH(QString, message);
        Fixture f;
        // Only the action's own path gets a reply; nothing is scripted for reading the order
        // afterwards.
        f.backend.setReply("POST", accept ? kAccept : kOptions, reply);
        testsupport::RecordingFeedback dialog;
        const bool got =
            accept ? await(f.provider->acceptOrder(&dialog, "3", "15"))
                   : await(f.provider->orderOptions("delay_order", &dialog, "3", "10", "soon"));
        QCOMPARE(got, result);
        // The dialog's feedback was passed in, so the provider's own must receive nothing.
        QVERIFY(f.feedback.messages.isEmpty());
        if (message.isNull()) {
            QVERIFY(dialog.messages.isEmpty());
            QVERIFY(dialog.sounds.isEmpty());
        } else {
            // One message in total: the attempt to read the order back must not add a second one
            // of its own.
            QCOMPARE(dialog.messages.size(), 1);
            QCOMPARE(dialog.lastMessage(), message);
            QCOMPARE(dialog.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
        }
    }

    // A load that was under way when the user signed out lands nowhere: the next user sees no
    // orders, no details, and no message of the old user's answer.
    void signOutDropsLoadsUnderWay_data() {
        QTest::addColumn<bool>("details");
        QTest::addColumn<bool>("answered"); // the late answer is a success, else a failure
        QTest::newRow("list answered") << false << true;
        QTest::newRow("list failed") << false << false;
        QTest::newRow("details answered") << true << true;
        QTest::newRow("details failed") << true << false;
    }
    void signOutDropsLoadsUnderWay() {
        QFETCH(bool, details);
        QFETCH(bool, answered);
        Fixture f;
        // Long enough for logout() to run while the answer is still on its way.
        const auto late = std::chrono::milliseconds(400);
        if (details)
            f.backend.setReply(
                "POST", kOnlineDetails,
                (answered ? detailsReply(detailsWith("D", FakeJson::array(), FakeJson::array()))
                          : FakeReply::envelope(2, "gone"))
                    .delayed(late));
        else
            f.backend.setReply("POST", kList,
                               (answered
                                    ? listReply(FakeJson::array({listRow("A", "&#36;1.00")}), 9)
                                    : FakeReply::envelope(3, "Closed"))
                                   .delayed(late));
        AllOrdersProvider& p = *f.provider;
        std::optional<QList<model::OrdersModel>> list;
        std::optional<std::optional<model::OrderDataModel>> order;
        QCoro::Task<void> running =
            details ? keep(p.getNonPosOrderDetailsForCashier(nullptr, "D", false, false), &order)
                    : keep(p.getAllOrdersOfTodayForCashier(), &list);
        // The request has to be out before signing out; otherwise the test would cover a load that
        // was never sent.
        QTRY_COMPARE(f.backend.requests().size(), 1);
        // Attached before logout(), so it catches a signal from signing out as well as one from
        // the late answer.
        QSignalSpy changed(&p, &AllOrdersProvider::changed);
        p.logout();
        // Waits for the late answer to be dealt with. Checking right after logout() would pass
        // even if the old user's orders came back a moment later.
        await(std::move(running));
        QVERIFY(p.todayOrders().isEmpty());
        QCOMPARE(p.totalSale(), 0.0);
        // Signing out clears the signs to empty, not to the dollar entity that an order without a
        // total gets.
        QCOMPARE(p.listCurrencySign(), QString(""));
        QCOMPARE(p.detailsCurrencySign(), QString(""));
        QCOMPARE(p.currentOrderDetails(), model::OrderDataModel{});
        QVERIFY(f.feedback.messages.isEmpty());
        // The old user's failure must not be heard either, so sounds are checked along with
        // messages.
        QVERIFY(f.feedback.sounds.isEmpty());
        QCOMPARE(changed.size(), 0);
    }

    // Signing out forgets everything without a redraw.
    void logoutForgetsQuietly() {
        Fixture f;
        f.backend.setReply("POST", kList, listReply(FakeJson::array({listRow("A", "&#36;1")})));
        f.backend.setReply("POST", kOnlineDetails,
                           detailsReply(detailsWith("D", FakeJson::array(), FakeJson::array())));
        AllOrdersProvider& p = *f.provider;
        // Both loads complete first, so that list, total, signs and current order hold something
        // for logout() to clear.
        await(p.getAllOrdersOfTodayForCashier());
        QVERIFY(await(p.getNonPosOrderDetailsForCashier(nullptr, "D", false, false)));
        // Attached after the loads, whose own signals would otherwise be counted.
        QSignalSpy changed(&p, &AllOrdersProvider::changed);
        p.logout();
        QVERIFY(p.todayOrders().isEmpty());
        QCOMPARE(p.totalSale(), 0.0);
        QCOMPARE(p.listCurrencySign(), QString(""));
        QCOMPARE(p.detailsCurrencySign(), QString(""));
        // The current order goes back to a default-constructed one; the getter has no separate
        // state for "none".
        QCOMPARE(p.currentOrderDetails(), model::OrderDataModel{});
        QCOMPARE(changed.size(), 0);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the .moc include after this line is needed to
// bring in its generated meta-object code.
POS_TEST_CLASS(TestAllOrdersProvider)
#include "tst_all_orders_provider.moc"
