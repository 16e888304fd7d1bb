// The phone orders against the fake back end over HTTPS and real SQLite files: what each endpoint
// is sent, how the lists read their answers, the lock check, deleting, Proceed, and the phone
// order's upload and ticket (FakePrinter), including a refused upload that Sync sends later with
// the same order id.
#include "cart_fixture.h"
#include "cart_replies.h"
#include "printing_fixture.h"
#include "sync_fixture.h"
#include "test_paths.h"
#include "test_registry.h"

#include "providers/offline_orders/offline_orders_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/phone_order/phone_order_provider.h"
#include "providers/phone_order/phone_order_search_provider.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/phone_order/phone_orders_page.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include <QFile>
#include <QTest>

using carttest::await;
using carttest::CartFixture;
using testsupport::FakeJson;
using testsupport::FakeReply;
using Access = OrderProviderTestAccess;

namespace {

// Builds one list row in the shape the back end sends. The phone is a JSON value rather than a C
// string so that a test can pass nullptr and get a real JSON null, as row("s-1", "Ada", nullptr)
// does; left out, it is an ordinary number as text. The key spellings matter, since the list is
// read by these exact names.
FakeJson row(const char* id, const char* name, FakeJson phone = "0400 000 001") {
    return FakeJson{{"cart_id", id},
                    {"CustomerName", name},
                    {"phone", phone},
                    {"merchant_id", "m-7"},
                    {"client_id", "cl-1"}};
}

// Wraps the rows in an answer of code 1, with the list under "PhoneOrders" inside the details. The
// "numeric cart_id" case of listReplies_data spells the same shape out by hand. Callers that need
// a failing status take this reply and change its status field, which leaves a readable list in
// the body.
FakeReply rows(FakeJson list) {
    return FakeReply::envelope(1, "ok", FakeJson{{"PhoneOrders", std::move(list)}});
}

// The fee is optional because "no fee recorded" and "a fee of 0" are different inputs:
// uploadSources passes an empty one and expects "0" to be sent, while 5 must go out as "5". The
// name, phone and email are fixed, and several tests look for "Ada Lovelace" in the upload, on the
// ticket or in the stored header.
model::PhoneCustomerOfflineModel phoneCustomer(std::optional<double> fee) {
    model::PhoneCustomerOfflineModel c;
    c.name = QStringLiteral("Ada Lovelace");
    c.phone = QStringLiteral("0400 111 222");
    c.email = QStringLiteral("ada@example.test");
    c.address = QStringLiteral("12 Queen St");
    c.deliveryFee = fee;
    return c;
}

// The cart engine and the phone orders' state object over one fixture.
struct PhoneFixture {
    // The provider gets raw pointers into f, and its hooks capture this, so the fixture has to
    // stay where it was built for as long as the provider lives. The cart fixture is made first,
    // in the initializer list, because the services below take their addresses from it.
    explicit PhoneFixture(const QString& user = QStringLiteral("cashier"))
        : f(user) {
        PhoneOrderProvider::Services s;
        s.api = &f.api;
        s.feedback = &f.feedback;
        s.order = &f.order();
        s.customers = &f.customers();
        s.tables = &f.tables();
        s.connectivity = &f.connectivity;
        // Read on each call rather than copied once, so a test can set f.offlineMode after the
        // fixture is built and the provider follows from its next question on.
        s.isOfflineMode = [this] { return f.offlineMode; };
        // The form, the payment dialog and the cart view are replaced by counters. A test can then
        // tell that a step was or was not reached without any window being opened.
        s.openCustomerForm = [this] { ++customerForms; };
        s.openPaymentDialog = [this](bool) { ++paymentDialogs; };
        s.goToCart = [this] { ++cartShown; };
        phone = std::make_unique<PhoneOrderProvider>(s);
    }
    // A cashier's phone cart of one line, kept on this device as the cart engine keeps it; with
    // a customer, as the customer form's Save leaves it.
    void localPhoneCart(const QString& id = QStringLiteral("lc-1"), bool withCustomer = false) {
        // Stores a cart of one line and then loads it, so afterwards it is both a row in the local
        // database and the cart shown. The header stays without a customer unless withCustomer is
        // set. Tests that press Proceed on a local cart set it, because a phone order without a
        // customer leads to the customer form instead of an upload.
        model::CartHeaderSnapshot header;
        if (withCustomer) {
            header.customerName = QStringLiteral("Ada Lovelace");
            header.customerPhone = QStringLiteral("0400 111 222");
        }
        // Being a phone order is a flag of its own beside the category and the type. The type
        // starts as pickup, which acceptedUpload relies on when it turns the cart to delivery
        // before sending.
        header.isPhoneOrder = true;
        header.orderCategory = QStringLiteral("phone");
        header.orderType = QStringLiteral("pickup");
        CartFixture::storeCart(id, {carttest::line("1", "2", "20.00")}, header);
        // QVERIFY returns only from the function it stands in. If the load fails here the test is
        // marked as failed, but the calling test still runs on with whatever cart it has.
        QVERIFY(f.order().loadCartLocally(id));
    }
    // What the till sent about the phone order. The menu follows the cart's order category, so a
    // switch to or from Phone also reads that category's menu: a read, not part of the order.
    QStringList paths() const {
        // Keeps the order of the requests and their repeats, so comparing with a list checks
        // sequence and count as well as the paths. An empty result still allows for menu reads.
        // Tests that need the query or the body ask the back end itself through lastRequest or
        // requestsTo.
        QStringList out;
        for (const auto& r : f.backend.requests())
            if (r.apiPath != QLatin1String("/loadCategory"))
                out << r.apiPath;
        return out;
    }

    // Declared before the provider on purpose. Members are destroyed in reverse order, so the
    // provider goes first, while the objects it points to still exist.
    CartFixture f;
    std::unique_ptr<PhoneOrderProvider> phone;
    int customerForms = 0;
    int paymentDialogs = 0;
    int cartShown = 0;
};

// Turns an upload body into text that can be compared with a stored file. It works on a copy, so
// the recorded request keeps its real ids, and masks the three varying fields in each order of the
// array. The indented dump puts fields on lines of their own, which lets acceptedUpload compare
// line by line.
QString goldenBody(const FakeJson& body) {
    FakeJson copy = body;
    // The computer name and the id differ on every machine and run.
    for (auto& order : copy["orders"]) {
        order["device_id"] = "<device>";
        order["device_uiid"] = "<device>";
        order["local_order_id"] = "<uuid>";
    }
    return QString::fromStdString(copy.dump(2));
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Apart from decide, each test builds its own PhoneFixture. A call stored in a
// variable such as first keeps running while the test goes on; awaiting it later collects its
// result, and this is how double taps and late answers are played.
class PhoneOrdersTest : public QObject {
    Q_OBJECT
private slots:
    // Each endpoint's query keys, in order.
    void queryKeys_data() {
        // The path column also chooses the action that queryKeys runs. The keys column is compared
        // as a whole list, so a key that is added, dropped or moved fails the row.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("keys");
        // Shared by the plain list and the search, which go to the same endpoint. The search only
        // appends its own key at the end.
        const QStringList list{"pos_keys",    "merchant_id",     "pos_user_id",  "device_id",
                               "device_uiid", "device_platform", "code_version", "phone_order"};
        QTest::newRow("list") << "/ActivePhoneOrders" << list;
        // Not a path but a marker: queryKeys sees it, runs the search provider and then expects
        // the request at /ActivePhoneOrders.
        QTest::newRow("search") << "search" << (QStringList(list) << "search");
        // The lock check sends cart_id before the device keys, while releasing and deleting send
        // it last. The two orders are therefore written out separately rather than built from one
        // list.
        QTest::newRow("lock") << "/checkIfPhoneOrderLocked"
                              << QStringList{"pos_keys",        "merchant_id",  "pos_user_id",
                                             "cart_id",         "device_id",    "device_uiid",
                                             "device_platform", "code_version", "lang"};
        // Releasing and deleting send the same keys in the same order, so one list serves both
        // rows.
        const QStringList release{"pos_keys",     "merchant_id", "pos_user_id",
                                  "device_id",    "device_uiid", "device_platform",
                                  "code_version", "lang",        "cart_id"};
        QTest::newRow("release") << "/unlock_cart_phoneorder" << release;
        QTest::newRow("delete") << "/removeCart_phoneorder" << release;
        QTest::newRow("upload") << "/sync_offline_request_phoneorder"
                                << QStringList{"device_id",    "device_uiid", "device_platform",
                                               "code_version", "lang",        "pos_keys",
                                               "merchant_id",  "pos_user_id"};
    }
    void queryKeys() {
        QFETCH(QString, path);
        PhoneFixture p;
        p.f.backend.setReply("POST", "/ActivePhoneOrders", rows(FakeJson::array()));
        // Code 2 refuses the lock, so no cart load follows it. The refused delete further down
        // likewise ends with its single request. Both matter because the test demands exactly one
        // path in the end.
        p.f.backend.setReply("POST", "/checkIfPhoneOrderLocked", FakeReply::envelope(2, "no"));
        p.f.backend.setReply("POST", "/unlock_cart_phoneorder", FakeReply::envelope(1, "ok"));
        p.f.backend.setReply("POST", "/removeCart_phoneorder", FakeReply::envelope(2, "no"));
        p.f.backend.setReply("POST", "/sync_offline_request_phoneorder",
                             FakeReply::envelope(1, "ok"));
        // The path the back end should have seen. It is the row's own path except for the search
        // row, which replaces it below.
        QString sent = path;
        if (path == "/ActivePhoneOrders") {
            await(p.phone->getPhoneOrders(PhoneOrderListType::online));
        } else if (path == "search") {
            PhoneOrderSearchProvider search(&p.f.api, &p.f.feedback);
            await(search.searchItems(QStringLiteral("Ada")));
            sent = QStringLiteral("/ActivePhoneOrders");
            QCOMPARE(p.f.backend.lastRequest().queryValue("search"), QStringLiteral("Ada"));
        } else if (path == "/checkIfPhoneOrderLocked") {
            await(p.phone->checkIfPhoneOrderLocked(QStringLiteral("s-1")));
        } else if (path == "/unlock_cart_phoneorder") {
            QVERIFY(await(p.phone->unlockPhoneCart(QStringLiteral("s-1"))));
        } else if (path == "/removeCart_phoneorder") {
            await(p.phone->deletePhoneCart(QStringLiteral("s-1"), false));
        } else {
            // The upload is built from the cart on screen, so a local phone cart has to be stored
            // and loaded before the ticket step is called. The empty services mean that no print
            // hook is given.
            p.localPhoneCart();
            await(p.f.order().handleWaiterOrderOrPhoneOrderPrint({}));
        }
        // One request and no other, menu reads aside. This also makes sure that lastRequest,
        // checked next, is not some follow-up call.
        QCOMPARE(p.paths(), QStringList{sent});
        QTEST(p.f.backend.lastRequest().queryKeys(), "keys");
        QCOMPARE(p.f.backend.lastRequest().queryValue("pos_keys"), QStringLiteral("PK-cart"));
    }

    // How a list answer lands: rows, messages, and what a broken answer keeps.
    void listReplies_data() {
        // The sound column holds a Sound as an int, plus two marks of its own: -1 where no sound
        // is checked, and -2 for the row whose status and expectations are filled in by
        // listReplies. An empty message means that nothing may be told to the cashier.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("sound");
        QTest::newRow("rows, null phone") << rows(FakeJson::array({row("s-1", "Ada", nullptr)}))
                                          << QStringList{"s-1"} << QString() << -1;
        // Code 1 without a list and code 2 show the same message and an empty list. Only the sound
        // tells them apart: success for the first, failure for the second.
        QTest::newRow("code 1 without PhoneOrders")
            << FakeReply::envelope(1, "ok", FakeJson::object()) << QStringList{}
            << PhoneOrderProvider::kNoOrdersToday << int(feedback::Sound::Success);
        QTest::newRow("code 2") << FakeReply::envelope(2, "none") << QStringList{}
                                << PhoneOrderProvider::kNoOrdersToday
                                << int(feedback::Sound::Failure);
        // A row that does not read fails the load and keeps the rows shown before.
        QTest::newRow("numeric cart_id")
            << FakeReply::json(FakeJson{
                   {"code", 1},
                   {"msg", "ok"},
                   {"details",
                    {{"PhoneOrders", FakeJson::array({row("s-2", "Bo"), {{"cart_id", 7}}})}}}})
            << QStringList{"old"} << PhoneOrderProvider::kLoadFailed
            << int(feedback::Sound::Failure);
        // Carries code 1 in the body, so only the HTTP status can make it fail. The -2 makes
        // listReplies set status 500 and expect the old row, the load-failed message and the
        // failure sound.
        QTest::newRow("status 500")
            << FakeReply::envelope(1, "ok").delayed({}) << QStringList{} << QString() << -2;
        // A client error whose body reads as the list: the status decides, the rows stay.
        FakeReply clientError = rows(FakeJson::array({row("s-9", "Cy")}));
        // The body still lists "s-9". If the code in the body were believed over the status, that
        // row would replace "old" and the comparison of ids would fail.
        clientError.status = 400;
        QTest::newRow("status 400 with code 1")
            << clientError << QStringList{"old"} << PhoneOrderProvider::kLoadFailed
            << int(feedback::Sound::Failure);
    }
    void listReplies() {
        QFETCH(FakeReply, reply);
        QFETCH(QStringList, ids);
        QFETCH(QString, message);
        QFETCH(int, sound);
        PhoneFixture p;
        // A list shown before.
        p.f.backend.enqueueReply("POST", "/ActivePhoneOrders",
                                 rows(FakeJson::array({row("old", "Old")})));
        // The first queued answer fills the list with "old". Queued answers are used up in order,
        // one for each request, so the reply under test serves the second load.
        await(p.phone->getPhoneOrders(PhoneOrderListType::online));
        // Drops what the first load told, so the checks below see only the messages and sounds of
        // the second one.
        p.f.feedback.messages.clear();
        p.f.feedback.sounds.clear();
        if (sound == -2) {
            reply.status = 500;
            ids = QStringList{"old"};
            message = PhoneOrderProvider::kLoadFailed;
            sound = int(feedback::Sound::Failure);
        }
        p.f.backend.enqueueReply("POST", "/ActivePhoneOrders", reply);
        await(p.phone->getPhoneOrders(PhoneOrderListType::online));
        QStringList shown;
        // Collected in list order, so the comparison covers which rows are shown, how many there
        // are and in what sequence.
        for (const PhoneOrderModel& r : p.phone->phoneOrders())
            shown << r.cartId;
        QCOMPARE(shown, ids);
        QVERIFY(!p.phone->isLoadingPhoneOrders());
        if (message.isEmpty()) {
            QVERIFY(p.f.feedback.messages.isEmpty());
            // A null phone must be read as a present but empty text. A missing value would fall
            // back to "x", which is not empty, and fail here. Only the "rows, null phone" case has
            // an empty message, so it alone reaches this line.
            QVERIFY(p.phone->phoneOrders().first().phone.value_or("x").isEmpty());
        } else {
            QCOMPARE(p.f.feedback.lastMessage(), message);
            QVERIFY(p.f.feedback.sounds.contains(feedback::Sound(sound)));
        }
    }

    // An older load answered after a newer one does not replace its rows.
    void olderLoadNeverOverwrites() {
        // The first load is answered after 400 ms and the second at once. With the second started
        // about 100 ms in, "fast" lands first and "slow" arrives some 300 ms later, when it must
        // be thrown away.
        PhoneFixture p;
        p.f.backend.enqueueReply(
            "POST", "/ActivePhoneOrders",
            rows(FakeJson::array({row("slow", "Slow")})).delayed(std::chrono::milliseconds(400)));
        p.f.backend.enqueueReply("POST", "/ActivePhoneOrders",
                                 rows(FakeJson::array({row("fast", "Fast")})));
        auto first = p.phone->getPhoneOrders(PhoneOrderListType::online);
        // Lets the event loop run so that the first request reaches the back end and takes the
        // slow answer. Without the pause it would not be certain which request gets which reply.
        QTest::qWait(100);
        await(p.phone->getPhoneOrders(PhoneOrderListType::online));
        // The older load has to be finished before the rows are checked. Otherwise the test could
        // pass simply because the late answer had not arrived yet.
        await(std::move(first));
        QCOMPARE(p.phone->phoneOrders().size(), 1);
        QCOMPARE(p.phone->phoneOrders().first().cartId, QStringLiteral("fast"));
    }

    // The list a page opens on, and a load without a type while the online list is shown.
    void defaultListType_data() {
        QTest::addColumn<bool>("pending");
        QTest::newRow("none waiting") << false;
        QTest::newRow("one waiting") << true;
    }
    void defaultListType() {
        QFETCH(bool, pending);
        PhoneFixture p;
        if (pending) {
            // One stored cart with the phone flag and the pending status is enough for the page to
            // start on the offline list. Without it the start is the online list.
            model::CartHeaderSnapshot header;
            header.isPhoneOrder = true;
            header.status = QStringLiteral("phone_order_pending");
            CartFixture::storeCart(QStringLiteral("lc-9"), {carttest::line("1", "1", "5.00")},
                                   header);
        }
        await(p.phone->initializeDefaultListType());
        QCOMPARE(p.phone->listType(),
                 pending ? PhoneOrderListType::offline : PhoneOrderListType::online);
        QCOMPARE(p.phone->hasPendingPhoneOrders(), pending);
        if (!pending)
            return;
        // The pending order is still stored here, so working the default out again would give the
        // offline list. Loading without a type must keep the online list that was chosen, which
        // the last comparison checks.
        await(p.phone->setListType(PhoneOrderListType::online));
        p.f.backend.setReply("POST", "/ActivePhoneOrders", rows(FakeJson::array()));
        await(p.phone->getPhoneOrders());
        QCOMPARE(p.phone->listType(), PhoneOrderListType::online);
    }

    // The lock check's refusals leave the cart as it was; its popup closes by handle.
    void lockCheck_data() {
        // The message column is the beginning of the expected text, not the whole of it, since the
        // "not JSON" message goes on with details of the error. An empty msg from the back end
        // must fall back to "Order is locked".
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("code 2, empty msg") << FakeReply::envelope(2, "") << "Order is locked";
        QTest::newRow("code 2 with msg")
            << FakeReply::envelope(2, "Open on till 2") << "Open on till 2";
        QTest::newRow("not JSON") << FakeReply::raw("<html>busy</html>", "text/html")
                                  << "Error checking order status: ";
        QTest::newRow("status 503") << FakeReply::envelope(1, "ok", nullptr).delayed({})
                                    << PhoneOrderProvider::kLockCheckFailed;
    }
    void lockCheck() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        PhoneFixture p;
        // The 503 row is recognised by its expected message. Its body carries code 1, so the
        // refusal can come only from the status set here.
        if (message == PhoneOrderProvider::kLockCheckFailed)
            reply.status = 503;
        p.localPhoneCart(QStringLiteral("shown"));
        p.f.backend.setReply("POST", "/checkIfPhoneOrderLocked", reply);
        // Messages are counted before the tap and only later ones are looked at, so news from
        // setting up the cart cannot satisfy the check.
        const qsizetype toldBefore = p.f.feedback.messages.size();
        await(p.phone->onPhoneOrderTap(PhoneOrderModel{QStringLiteral("s-1"), "Ada", {}, {}, {}}));
        // The menu read that follows the phone cart's category may tell its own news meanwhile.
        QStringList told;
        for (qsizetype i = toldBefore; i < p.f.feedback.messages.size(); ++i)
            told << p.f.feedback.messages.at(i).text;
        // Any of the new messages may match, because a menu read can speak before or after the
        // lock check. On failure the texts are printed, joined by bars.
        QVERIFY2(std::any_of(told.cbegin(), told.cend(),
                             [&message](const QString& text) { return text.startsWith(message); }),
                 qPrintable(told.join(QLatin1String(" | "))));
        // From here on the refusal must leave no trace: no popup still open, the same single line,
        // the same local cart id, no switch to the cart view and no cart load.
        QVERIFY(p.f.feedback.openPopups.isEmpty());
        QCOMPARE(p.f.order().onlineCartItems().size(), 1);
        QCOMPARE(p.f.order().currentLocalCartId(), std::optional<QString>(QStringLiteral("shown")));
        QCOMPARE(p.cartShown, 0);
        QVERIFY(!p.paths().contains("/loadCart"));
    }

    // Opening over a cart with lines asks first; a declined question sends nothing, and a
    // pending phone order shown in the cart is never deleted by the discard.
    void openOverLinesAsksFirst() {
        // Runs the same tap twice over a pending order shown in the cart, first declined and then
        // accepted. The second half relies on the first having changed nothing.
        PhoneFixture p;
        model::CartHeaderSnapshot header;
        header.isPhoneOrder = true;
        CartFixture::storeCart(QStringLiteral("pend"), {carttest::line("1", "1", "5.00")}, header);
        LocalDatabase::CartHeaderMeta meta;
        meta.status = QStringLiteral("phone_order_pending");
        LocalDatabase::updateCartHeaderMeta(QStringLiteral("pend"), meta);
        // The pending order is loaded into the cart, so what the second tap discards is a cart
        // whose stored row still waits to be sent.
        QVERIFY(p.f.order().loadCartLocally(QStringLiteral("pend")));
        p.f.feedback.confirmAnswers = {false};
        await(p.phone->onPhoneOrderTap(PhoneOrderModel{QStringLiteral("s-1"), "Ada", {}, {}, {}}));
        QCOMPARE(p.f.feedback.confirmations.size(), 1);
        // The question comes before the lock check. Had the order been reversed, a declined tap
        // would already have locked the order on the back end.
        QVERIFY(p.paths().isEmpty());
        QCOMPARE(p.f.order().onlineCartItems().size(), 1);

        p.f.backend.setReply("POST", "/checkIfPhoneOrderLocked", FakeReply::envelope(1, "ok"));
        p.f.backend.setReply(
            "POST", "/loadCart",
            carttest::replies::cartReply(
                FakeJson::array({carttest::replies::serverLine("5", 1, 4)}), "s-1"));
        p.f.feedback.confirmAnswers = {true};
        await(p.phone->onPhoneOrderTap(PhoneOrderModel{QStringLiteral("s-1"), "Ada", {}, {}, {}}));
        // Accepting the question empties the cart on screen, but the stored row is the only copy
        // of an order not yet sent, so it has to survive.
        QVERIFY(LocalDatabase::getCartHeaderById(QStringLiteral("pend")).has_value());
        QCOMPARE(p.cartShown, 1);
        // Polled because the cart load may go out after the tap itself has finished.
        QTRY_VERIFY(p.paths().contains("/loadCart"));
    }

    // A locked cart whose load then fails is released.
    void failedLoadReleasesLock_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("HTTP 500 with code 1") << 500;
        QTest::newRow("HTTP 400 with code 1") << 400;
    }
    void failedLoadReleasesLock() {
        QFETCH(int, status);
        PhoneFixture p;
        p.f.backend.setReply("POST", "/checkIfPhoneOrderLocked", FakeReply::envelope(1, "ok"));
        p.f.backend.setReply("POST", "/loadCart", FakeReply::envelope(1, "ok").delayed({}));
        // A complete, readable cart of one line, spoiled only by its status. A loader that looked
        // at the body alone would accept it and leave the order locked.
        FakeReply broken = carttest::replies::cartReply(
            FakeJson::array({carttest::replies::serverLine("5", 1, 4)}), "s-1");
        broken.status = status;
        p.f.backend.setReply("POST", "/loadCart", broken);
        p.f.backend.setReply("POST", "/unlock_cart_phoneorder", FakeReply::envelope(1, "ok"));
        await(p.phone->onPhoneOrderTap(PhoneOrderModel{QStringLiteral("s-1"), "Ada", {}, {}, {}}));
        // The release can follow after the tap has returned, so it is waited for. The cart_id then
        // has to be the order that was just locked.
        QTRY_VERIFY(p.paths().contains("/unlock_cart_phoneorder"));
        QCOMPARE(p.f.backend.requestsTo("/unlock_cart_phoneorder").first().queryValue("cart_id"),
                 QStringLiteral("s-1"));
    }

    // Deleting: the loaded cart is refused before any request; a local row that is gone fails;
    // a double tap sends one request.
    void deleting() {
        PhoneFixture p;
        p.localPhoneCart(QStringLiteral("lc-1"));
        // The second argument says where the order lives: true for a row on this device, false for
        // one on the back end. This cart is the one loaded, so the delete is refused and both the
        // row and the back end stay untouched.
        QVERIFY(!await(p.phone->deletePhoneCart(QStringLiteral("lc-1"), true)));
        QCOMPARE(p.f.feedback.lastMessage(), PhoneOrderProvider::kDeleteLoaded);
        QVERIFY(p.paths().isEmpty());
        QVERIFY(LocalDatabase::getCartHeaderById(QStringLiteral("lc-1")).has_value());

        QVERIFY(!await(p.phone->deletePhoneCart(QStringLiteral("gone"), true)));
        QCOMPARE(p.f.feedback.messages.last().text, PhoneOrderProvider::kLocalDeleteMissing);
        // Goes through everything told so far, which covers both refused deletes: neither may
        // claim that the order was deleted.
        for (const auto& shown : p.f.feedback.messages)
            QVERIFY(shown.text != PhoneOrderProvider::kDeleted);

        // The 200 ms delay keeps the first delete open while the second is tried. The second then
        // returns false without sending, and the first still succeeds, which leaves one request in
        // all.
        p.f.backend.setReply("POST", "/removeCart_phoneorder",
                             FakeReply::envelope(1, "ok").delayed(std::chrono::milliseconds(200)));
        p.f.backend.setReply("POST", "/ActivePhoneOrders", rows(FakeJson::array()));
        auto first = p.phone->deletePhoneCart(QStringLiteral("s-1"), false);
        QVERIFY(!await(p.phone->deletePhoneCart(QStringLiteral("s-1"), false)));
        QVERIFY(await(std::move(first)));
        QCOMPARE(p.f.backend.requestsTo("/removeCart_phoneorder").size(), 1);
        QVERIFY(p.f.feedback.openPopups.isEmpty());
    }

    void decide_data() {
        // Together the rows fix an order of precedence. A server cart while queued gives the
        // popup, even when it is ready to pay. Next comes payment, but only if the switch is shown
        // as well as on, and it needs no customer. A missing customer then leads to the form.
        // Last, queued mode saves on the device and online mode sends.
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<int>("step");
        QTest::newRow("server cart offline")
            << true << true << true << true << true << int(PhoneProceedStep::OfflinePopup);
        QTest::newRow("ready to pay, no customer")
            << false << true << true << true << false << int(PhoneProceedStep::PaymentDialog);
        // Ready is true but its switch is hidden, so it must not count. What decides is then the
        // missing customer, hence the form and not the payment dialog.
        QTest::newRow("ready but switch hidden")
            << false << false << true << false << false << int(PhoneProceedStep::CustomerForm);
        QTest::newRow("queued with customer")
            << true << false << false << false << true << int(PhoneProceedStep::SaveLocally);
        QTest::newRow("online with customer")
            << false << false << false << false << true << int(PhoneProceedStep::SendToServer);
        QTest::newRow("server cart online")
            << false << true << false << true << true << int(PhoneProceedStep::SendToServer);
    }
    void decide() {
        QFETCH(bool, queued);
        QFETCH(bool, server);
        QFETCH(bool, ready);
        QFETCH(bool, shown);
        QFETCH(bool, customer);
        QFETCH(int, step);
        // Compared as ints because the expected step travels through the data table as an int. A
        // failure therefore prints the numbers of the steps, not their names.
        QCOMPARE(int(decideProceed(queued, server, ready, shown, customer)), step);
    }

    // The upload's sources of "customer_name", "delivery_charge" and "tax".
    void uploadSources_data() {
        // The expected delivery and tax are texts because the upload sends them as JSON strings.
        // The tax is the stored setting itself: 10 goes out as "10" when tax is on and as "0" when
        // it is off, and is not an amount worked out from the cart's 20.00 line.
        QTest::addColumn<bool>("phoneCustomer");
        QTest::addColumn<std::optional<double>>("fee");
        QTest::addColumn<bool>("taxOn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QString>("tax");
        QTest::newRow("phone customer, fee 5, tax on")
            << true << std::optional<double>(5) << true << "Ada Lovelace"
            << "5"
            << "10";
        QTest::newRow("phone customer without fee, tax off")
            << true << std::optional<double>() << false << "Ada Lovelace"
            << "0"
            << "0";
        QTest::newRow("selected customer")
            << false << std::optional<double>() << false << "Grace Hopper"
            << "0"
            << "0";
    }
    void uploadSources() {
        QFETCH(bool, phoneCustomer);
        QFETCH(std::optional<double>, fee);
        QFETCH(bool, taxOn);
        PhoneFixture p;
        // The rate is 10 in every row and only the switch changes, so a "0" in the upload shows
        // that the switch was obeyed and not that no rate was stored.
        model::PosSettingsModel settings;
        settings.tax = 10;
        settings.taxEnabled = taxOn;
        LocalDatabase::savePosSettings(settings);
        if (phoneCustomer) {
            // The leading colons are needed: the bool fetched above has the same name and hides
            // the function inside this test.
            p.f.customers().setPhoneCustomerOfflineData(::phoneCustomer(fee));
        } else {
            // The other source of the name. First and last name are kept apart here and must reach
            // the upload joined by a space, as "Grace Hopper". This customer has no delivery fee,
            // so "0" is expected.
            model::CustomerDetailsModel c;
            c.firstName = QStringLiteral("Grace");
            c.lastName = QStringLiteral("Hopper");
            c.contactPhone = QStringLiteral("0400 999");
            p.f.customers().setSelectedCustomer(c);
        }
        p.localPhoneCart();
        p.f.backend.setReply("POST", "/sync_offline_request_phoneorder",
                             FakeReply::envelope(1, "ok"));
        await(p.f.order().handleWaiterOrderOrPhoneOrderPrint({}));
        const FakeJson order = p.f.backend.lastRequest().jsonBody()["orders"][0];
        // Reads the field strictly as a string, so a value sent as a bare number does not pass for
        // its text form.
        const auto text = [&order](const char* key) {
            return QString::fromStdString(order[key].get<std::string>());
        };
        QTEST(text("customer_name"), "name");
        QTEST(text("delivery_charge"), "delivery");
        QTEST(text("tax"), "tax");
    }

    // The accepted upload: its body (a golden file), the snapshot gone, the ticket names the
    // customer, and the cart emptied.
    void acceptedUpload() {
        PhoneFixture p;
        printtest::PrintingFixture pf;
        // The ticket step looks for the signed-in user's printer, so a fake one that accepts its
        // data is stored under that user's id before anything is sent.
        LocalDatabase::savePrinterForASpecificUser(
            QStringLiteral("u-3"),
            pf.addPrinter(QStringLiteral("Kitchen"), testsupport::FakePrinter::Behaviour::Accept));
        p.f.customers().setPhoneCustomerOfflineData(phoneCustomer(5));
        p.localPhoneCart();
        // Done after the cart was stored as a pickup, so the stored header and the cart in memory
        // differ. The checks at the end make sure that both the upload and the ticket follow the
        // cart in memory.
        p.f.order().changeOrderType(OrderType::delivery);
        p.f.backend.setReply("POST", "/sync_offline_request_phoneorder",
                             FakeReply::envelope(1, "ok"));
        OrderProvider::PhoneTicketServices services;
        // The hook keeps a plain pointer to the printing fixture's provider. The fixture is a
        // local of this test and outlives the awaited ticket step that uses it.
        PrinterProvider* printer = &pf.provider;
        services.printTicket = [printer](model::PrinterDataModel target,
                                         QList<model::OnlineCartItem> lines,
                                         model::OnlineCartTotal total,
                                         model::OnlineCartDetails details, QString sign) {
            // The print call takes no printer of its own, so the target has to be selected first.
            // Without this line the ticket would go to whatever printer was selected before.
            printer->setSelectedPrinter(target);
            return printer->printWaiterOrderDetails(lines, total, details, sign, true);
        };
        const auto outcome = await(p.f.order().handleWaiterOrderOrPhoneOrderPrint(services));
        QCOMPARE(outcome, OrderProvider::PhoneTicketOutcome::Sent);
        const QString actual = goldenBody(p.f.backend.lastRequest().jsonBody());
        QFile golden(testsupport::besideTest(POS_PHONE_GOLDEN_DIR) +
                     QStringLiteral("/phone-order-upload.json"));
        // With this variable set the run writes the golden file instead of comparing with it, so
        // whatever body was sent becomes the expected one. Look at the difference in the file
        // before keeping it.
        if (qEnvironmentVariableIsSet("POS_UPDATE_GOLDEN")) {
            QVERIFY(golden.open(QIODevice::WriteOnly));
            golden.write(actual.toUtf8());
        } else {
            QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
            // Split into lines so that a mismatch is reported at the first differing line rather
            // than as two long texts.
            QCOMPARE(actual.split(u'\n'), QString::fromUtf8(golden.readAll()).split(u'\n'));
        }
        QVERIFY(!LocalDatabase::getCartHeaderById(QStringLiteral("lc-1")));
        QVERIFY(p.f.order().onlineCartItems().isEmpty());
        // The printer receives its bytes in its own time, so the name is waited for. The ticket is
        // read in full only after this wait.
        QTRY_VERIFY(pf.fake(QStringLiteral("Kitchen")).allBytes().contains("Ada Lovelace"));
        QVERIFY(!p.f.customers().phoneCustomerOfflineData());
        // The cart was stored as a pickup and turned to delivery before it was sent: the
        // ticket says what was sent.
        QCOMPARE(p.f.backend.lastRequest().jsonBody()["orders"][0]["transaction_type"], "delivery");
        const QByteArray ticket = pf.fake(QStringLiteral("Kitchen")).allBytes();
        QVERIFY2(ticket.contains("Delivery") && !ticket.contains("Pickup"), ticket.constData());
    }

    // A refused or unanswered upload keeps the cart as a pending phone order with its customer;
    // Sync then sends it with the same order id, and a second press meanwhile is ignored.
    void refusedUploadKeptForSync_data() {
        // Two different failures with one expected result: the back end answers no, or the
        // connection ends without an answer. In the second case the till cannot know whether the
        // order arrived, which is why the id has to stay the same on the next send.
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("refused") << FakeReply::envelope(0, "nope");
        QTest::newRow("reply dropped") << FakeReply::dropped();
    }
    void refusedUploadKeptForSync() {
        QFETCH(FakeReply, reply);
        PhoneFixture p;
        p.f.customers().setPhoneCustomerOfflineData(phoneCustomer(0));
        p.localPhoneCart();
        // The 150 ms delay holds the first press open while the second is made. The second must
        // come back as Ignored at once, and the count of requests then stays at one.
        p.f.backend.enqueueReply("POST", "/sync_offline_request_phoneorder",
                                 reply.delayed(std::chrono::milliseconds(150)));
        auto first = p.f.order().handleWaiterOrderOrPhoneOrderPrint({});
        QCOMPARE(await(p.f.order().handleWaiterOrderOrPhoneOrderPrint({})),
                 OrderProvider::PhoneTicketOutcome::Ignored);
        QCOMPARE(await(std::move(first)), OrderProvider::PhoneTicketOutcome::KeptPending);
        QCOMPARE(p.f.backend.requestsTo("/sync_offline_request_phoneorder").size(), 1);
        // Taken from the body that really left the till. The later upload is compared with this
        // id, so a fresh one made for the retry would fail the test.
        const QString sentId = QString::fromStdString(
            p.f.backend.lastRequest().jsonBody()["orders"][0]["local_order_id"].get<std::string>());
        QVERIFY(!sentId.isEmpty());

        // The row must be marked as pending and not synced, and must carry the customer. The cart
        // was stored without one, so the name can only have been written in by the ticket step.
        const auto header = LocalDatabase::getCartHeaderById(QStringLiteral("lc-1"));
        QVERIFY(header);
        QCOMPARE(header->status, QStringLiteral("phone_order_pending"));
        QVERIFY(!header->synced);
        QCOMPARE(header->customerName.value_or(QString()), QStringLiteral("Ada Lovelace"));
        QVERIFY(p.f.order().onlineCartItems().isEmpty());
        QVERIFY(LocalDatabase::hasPendingPhoneOrders());

        synctest::ScriptedLinks links;
        // A separate sync object over the same api and database, with nothing handed over in
        // memory. What it sends therefore comes from the stored row.
        OfflineSyncProvider sync(p.f.api, &links);
        p.f.backend.enqueueReply("POST", "/sync_offline_request_phoneorder",
                                 FakeReply::envelope(1, "ok"));
        await(sync.syncPhoneOrders());
        const FakeJson resent = p.f.backend.lastRequest().jsonBody()["orders"][0];
        QCOMPARE(QString::fromStdString(resent["local_order_id"].get<std::string>()), sentId);
        QCOMPARE(QString::fromStdString(resent["customer_name"].get<std::string>()),
                 QStringLiteral("Ada Lovelace"));
        QVERIFY(!LocalDatabase::hasPendingPhoneOrders());
    }

    // Proceed's upload: the cart is a pending phone order under the id that leaves before the
    // request does, so a till stopped mid-flight leaves it where Sync finds it; no upload takes
    // it while it is open in the cart, and Sync later sends it under the same id.
    void keptPendingBeforeTheRequestLeaves() {
        PhoneFixture p;
        p.f.customers().setPhoneCustomerOfflineData(phoneCustomer(0));
        p.localPhoneCart(QStringLiteral("lc-1"), true);
        // The connection is dropped only after 400 ms. That leaves a window in which the request
        // is out and unanswered, and the checks in the middle of this test take place inside it.
        p.f.backend.enqueueReply("POST", "/sync_offline_request_phoneorder",
                                 FakeReply::dropped().delayed(std::chrono::milliseconds(400)));
        synctest::ScriptedLinks links;
        OfflineSyncProvider sync(p.f.api, &links);
        // Gives the sync object the cart, so that it can tell which stored order is open at the
        // moment and leave that one out.
        sync.setCartPanel(&p.f.order());
        auto proceed = p.phone->phoneOrderHandlerOnCartProcessOnTap();
        // Once the request has reached the back end the row must already be pending, so the
        // database is read straight away. Polling here and not further down is what proves the
        // order of the two steps.
        QTRY_COMPARE(p.f.backend.requestsTo("/sync_offline_request_phoneorder").size(), 1);
        const QString sentId = QString::fromStdString(
            p.f.backend.lastRequest().jsonBody()["orders"][0]["local_order_id"].get<std::string>());
        const QList<model::CartHeaderSnapshot> listed = LocalDatabase::getPendingPhoneOrderCarts();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().localCartId, QStringLiteral("lc-1"));
        // The id is stored with the row before sending. If it were written only after the answer,
        // a till stopped in between would send the order again under another id.
        QCOMPARE(listed.first().linkedLocalOrderId.value_or(QString()), sentId);
        QCOMPARE(listed.first().customerPhone.value_or(QString()), QStringLiteral("0400 111 222"));
        // Open in the cart: an upload started meanwhile leaves it alone.
        await(sync.syncPhoneOrders());
        QCOMPARE(p.f.backend.requestsTo("/sync_offline_request_phoneorder").size(), 1);
        // Only now does the drop arrive. The cart is then emptied, which also lifts the reason for
        // sync to skip the order, and the next upload raises the count from one to two.
        await(std::move(proceed));
        QCOMPARE(p.f.feedback.lastMessage(), OrderProvider::kPhoneOrderSaved);
        QVERIFY(p.f.order().onlineCartItems().isEmpty());

        p.f.backend.enqueueReply("POST", "/sync_offline_request_phoneorder",
                                 FakeReply::envelope(1, "ok"));
        await(sync.syncPhoneOrders());
        QCOMPARE(p.f.backend.requestsTo("/sync_offline_request_phoneorder").size(), 2);
        QCOMPARE(QString::fromStdString(p.f.backend.lastRequest()
                                            .jsonBody()["orders"][0]["local_order_id"]
                                            .get<std::string>()),
                 sentId);
        QVERIFY(!LocalDatabase::hasPendingPhoneOrders());
    }

    // A cart whose send went out without an answer: opening it says it waits for Sync and loads
    // nothing; with it in the cart, Proceed and the customer form's Save, online or queued, send
    // and store nothing over it and say so. The stored cart keeps what went out, under its id.
    // A till stopped while the send was out leaves the same stored cart and nothing in memory.
    void sentUnansweredCartStoresNothing_data() {
        // Three actions, in two modes, after two kinds of interruption make twelve rows, with
        // names such as "Save, queued, after a till stopped mid-send".
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("stoppedMidSend");
        for (const bool stopped : {false, true})
            for (const bool queued : {false, true})
                for (const char* action : {"open", "Proceed", "Save"})
                    QTest::addRow("%s, %s%s", action, queued ? "queued" : "online",
                                  stopped ? ", after a till stopped mid-send" : "")
                        << QString::fromLatin1(action) << queued << stopped;
    }
    void sentUnansweredCartStoresNothing() {
        QFETCH(QString, action);
        QFETCH(bool, queued);
        QFETCH(bool, stoppedMidSend);
        PhoneFixture p;
        p.f.customers().setPhoneCustomerOfflineData(phoneCustomer(0));
        p.localPhoneCart(QStringLiteral("lc-1"), true);
        if (stoppedMidSend) {
            // Writes by hand what a stopped till leaves behind: the pending status and the id
            // already given to the order. The cart in memory is then let go, so the database is
            // the only place that knows about the send.
            LocalDatabase::CartHeaderMeta sent = cart::pendingPhoneOrderMeta();
            sent.linkedLocalOrderId = QStringLiteral("order-sent-1");
            LocalDatabase::updateCartHeaderMeta(QStringLiteral("lc-1"), sent);
            p.f.order().releaseLocalCartId(cart::SaleIdentity::Release::PutAway);
            p.f.order().clearCartLocally();
        } else {
            // The other way to the same state: a real send whose connection drops, after which the
            // engine itself has stored the status and the id.
            p.f.backend.enqueueReply("POST", "/sync_offline_request_phoneorder",
                                     FakeReply::dropped());
            QCOMPARE(await(p.f.order().handleWaiterOrderOrPhoneOrderPrint({})),
                     OrderProvider::PhoneTicketOutcome::KeptPending);
        }
        const QString sentId =
            LocalDatabase::getCartHeaderById(QStringLiteral("lc-1"))->linkedLocalOrderId.value();
        // Queued mode is switched on only after the setup, because the send above has to go out
        // online in both modes.
        p.f.offlineMode = queued;
        // Forgets the setup's upload, so the empty list of paths at the end speaks only for the
        // action under test. The back end would accept an upload from here on, so that emptiness
        // does not come from a failure.
        p.f.backend.clearRequests();
        p.f.backend.setReply("POST", "/sync_offline_request_phoneorder",
                             FakeReply::envelope(1, "ok"));
        p.f.backend.setReply(
            "POST", "/PhoneCustomerRegisters_posoffline",
            FakeReply::envelope(1, "Customer saved", FakeJson{{"phone", "0400 111 222"}}));
        p.f.feedback.messages.clear();
        if (action == QLatin1String("open")) {
            await(p.phone->onPhoneOrderTap(
                PhoneOrderModel{QStringLiteral("lc-1"), "Ada", {}, {}, {}}));
            QCOMPARE(p.f.feedback.lastMessage(), cart::kPhoneOrderAwaitsSync);
            QCOMPARE(p.cartShown, 0);
        } else {
            // As it stood in the cart when its send went out, opened from a list: the category
            // held and the ready-to-pay switch offered.
            QVERIFY(p.f.order().loadCartLocally(QStringLiteral("lc-1")));
            // Puts both switches in the opposite of their expected end state. The checks after the
            // action can then tell a real reset from values that were never touched.
            p.f.order().toggleEditPhoneOrderSwitch(false);
            p.f.order().setShowReadyToPaySwitch(true);
            if (action == QLatin1String("Proceed")) {
                await(p.phone->phoneOrderHandlerOnCartProcessOnTap());
            } else {
                PhoneCustomerSave v;
                v.firstName = QStringLiteral("Ada");
                v.contact = QStringLiteral("0400 111 222");
                await(p.phone->onSaveCustomerInfoDialogSaveTap(v));
            }
            QCOMPARE(p.f.feedback.lastMessage(), PhoneOrderProvider::kSentBeforeUnanswered);
            QCOMPARE(p.customerForms, 0);
            // The emptied cart is a new one: its category can change and it offers no switch.
            QVERIFY(p.f.order().editPhoneOrderSwitch());
            QVERIFY(!p.f.order().showReadyToPaySwitch());
        }
        // The message about a saved order must not appear among those told, since nothing new was
        // stored by this action.
        for (const auto& m : p.f.feedback.messages)
            QVERIFY(m.text != OrderProvider::kPhoneOrderSaved);
        QVERIFY(p.paths().isEmpty());
        QVERIFY(p.f.order().onlineCartItems().isEmpty());
        // The stored cart is compared with what went out: same status, same id, and the one line
        // with quantity "2" from localPhoneCart. An overwrite from the emptied cart or from the
        // form would show here.
        const auto kept = LocalDatabase::getCartSnapshotBundle(QStringLiteral("lc-1"));
        QVERIFY(kept);
        QCOMPARE(kept->header.status, QStringLiteral("phone_order_pending"));
        QCOMPARE(kept->header.linkedLocalOrderId.value_or(QString()), sentId);
        QCOMPARE(kept->items.size(), 1);
        QCOMPARE(kept->items.first().qty, QStringLiteral("2"));
    }

    // The connection drops while the customer is saved online: the ticket step keeps the
    // cashier's cart as a pending phone order with its customer and says so.
    void connectionLostDuringTheSave() {
        PhoneFixture p;
        CustomerInfoProvider::Services services;
        services.api = &p.f.api;
        services.feedback = &p.f.feedback;
        // Asked through the fixture at the moment of use, so the customer provider sees the
        // connection change that this test makes halfway through.
        services.isQueued = [&p] { return p.phone->isQueued(); };
        services.isConnected = [&p] { return p.f.connectivity.isConnected(); };
        p.f.customers().setServices(services);
        p.localPhoneCart();
        // The delay of 300 ms keeps the registration open long enough to cut the connection while
        // it is out. Its answer still arrives and is a success, so the save goes on to the ticket
        // step.
        p.f.backend.setReply(
            "POST", "/PhoneCustomerRegisters_posoffline",
            FakeReply::envelope(1, "Customer saved",
                                FakeJson{{"phone", "0400 111 222"}, {"name", "Ada Lovelace"}})
                .delayed(std::chrono::milliseconds(300)));
        PhoneCustomerSave v;
        v.firstName = QStringLiteral("Ada");
        v.lastName = QStringLiteral("Lovelace");
        v.contact = QStringLiteral("0400 111 222");
        auto saving = p.phone->onSaveCustomerInfoDialogSaveTap(v);
        // The connection may be cut only after the registration has left. Cutting it earlier would
        // make this an ordinary offline save.
        QTRY_COMPARE(p.f.backend.requestsTo("/PhoneCustomerRegisters_posoffline").size(), 1);
        p.f.connectivity.changeConnectivityStatus(false);
        await(std::move(saving));
        // The ticket step must notice the lost connection by itself and not even try the upload.
        // The customer typed into the form then has to be found in the stored row, which was
        // created without one.
        QVERIFY(p.f.backend.requestsTo("/sync_offline_request_phoneorder").isEmpty());
        QCOMPARE(p.f.feedback.lastMessage(), OrderProvider::kPhoneOrderSaved);
        const QList<model::CartHeaderSnapshot> kept = LocalDatabase::getPendingPhoneOrderCarts();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().localCartId, QStringLiteral("lc-1"));
        QCOMPARE(kept.first().customerPhone.value_or(QString()), QStringLiteral("0400 111 222"));
        QCOMPARE(kept.first().customerName.value_or(QString()), QStringLiteral("Ada Lovelace"));
        QVERIFY(p.f.order().onlineCartItems().isEmpty());
    }

    // A failed load keeps the rows shown only when they are of the same list.
    void failedLoadOfTheOtherList_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("sameList");
        FakeReply status500 = FakeReply::envelope(1, "ok");
        status500.status = 500;
        // A client error whose body is a readable list of another cart.
        FakeReply status400 = rows(FakeJson::array({row("s-7", "Bo")}));
        status400.status = 400;
        const FakeReply notJson = FakeReply::raw("<html>busy</html>", "text/html");
        // Two starting lists and three kinds of failure give six rows. The status 400 body is a
        // readable list with "s-7", so it would show up if it were wrongly accepted.
        for (bool same : {false, true}) {
            const char* lists = same ? "online after online" : "online after offline";
            QTest::addRow("%s, status 500", lists) << status500 << same;
            QTest::addRow("%s, status 400 with code 1", lists) << status400 << same;
            QTest::addRow("%s, not JSON", lists) << notJson << same;
        }
    }
    void failedLoadOfTheOtherList() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, sameList);
        PhoneFixture p;
        // A pending cart on this device gives the offline list its one row, so both starting lists
        // show exactly one row before the failing load.
        model::CartHeaderSnapshot header;
        header.isPhoneOrder = true;
        header.status = QStringLiteral("phone_order_pending");
        CartFixture::storeCart(QStringLiteral("lc-9"), {carttest::line("1", "1", "5.00")}, header);
        if (sameList)
            p.f.backend.enqueueReply("POST", "/ActivePhoneOrders",
                                     rows(FakeJson::array({row("s-1", "Ada")})));
        const PhoneOrderListType first =
            sameList ? PhoneOrderListType::online : PhoneOrderListType::offline;
        await(p.phone->setListType(first));
        await(p.phone->getPhoneOrders(first));
        QCOMPARE(p.phone->phoneOrders().size(), 1);
        const QString shown = p.phone->phoneOrders().first().cartId;
        p.f.backend.enqueueReply("POST", "/ActivePhoneOrders", reply);
        // Switching from the offline list to the online one starts a load of its own, which meets
        // the failing answer. When the online list is already shown nothing switches, so the load
        // is asked for explicitly below.
        await(p.phone->setListType(PhoneOrderListType::online));
        if (sameList)
            await(p.phone->getPhoneOrders(PhoneOrderListType::online));
        QCOMPARE(p.f.feedback.lastMessage(), PhoneOrderProvider::kLoadFailed);
        // One row stays when the same list failed to reload. None stays after a switch, because
        // rows of the offline list under the online heading would be taken for server orders.
        QCOMPARE(p.phone->phoneOrders().size(), sameList ? 1 : 0);
        if (sameList)
            QCOMPARE(p.phone->phoneOrders().first().cartId, shown);
    }

    // Opening a phone order over an opened server phone order lets the first one go once the
    // second may be opened; opening the same one again keeps it.
    void openingOverAServerOrderReleasesIt_data() {
        // The released column lists the cart ids given back. The first order may be let go only
        // when the new one was granted, so a refused lock leaves it empty, and so does tapping the
        // order that is already open.
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("lockRefused");
        QTest::addColumn<QStringList>("released");
        QTest::newRow("another order") << "s-2" << false << QStringList{"s-1"};
        QTest::newRow("another order, locked") << "s-2" << true << QStringList{};
        QTest::newRow("the same order again") << "s-1" << false << QStringList{};
    }
    void openingOverAServerOrderReleasesIt() {
        QFETCH(QString, next);
        QFETCH(bool, lockRefused);
        QFETCH(QStringList, released);
        PhoneFixture p;
        p.f.backend.setReply("POST", "/checkIfPhoneOrderLocked", FakeReply::envelope(1, "ok"));
        p.f.backend.setReply("POST", "/unlock_cart_phoneorder", FakeReply::envelope(1, "ok"));
        p.f.backend.setReply(
            "POST", "/loadCart",
            carttest::replies::cartReply(
                FakeJson::array({carttest::replies::serverLine("5", 1, 4)}), "s-1"));
        // The first opening starts from an empty cart. It ends with "s-1" loaded from the back end
        // and held by this till, which is the state the second tap meets.
        await(p.phone->onPhoneOrderTap(PhoneOrderModel{QStringLiteral("s-1"), "Ada", {}, {}, {}}));
        QTRY_COMPARE(p.f.order().onlineCartItems().size(), 1);
        QVERIFY(p.phone->isServerPhoneCart());
        p.f.backend.clearRequests();
        // Replaced only now, because the first order had to pass the same lock check in order to
        // be opened.
        if (lockRefused)
            p.f.backend.setReply("POST", "/checkIfPhoneOrderLocked", FakeReply::envelope(2, ""));
        p.f.feedback.confirmAnswers = {true};
        await(p.phone->onPhoneOrderTap(PhoneOrderModel{next, "Bo", {}, {}, {}}));
        // A fixed wait, since two of the rows expect that nothing is released and an absence
        // cannot be polled for. It gives a late request time to show itself.
        QTest::qWait(300);
        QStringList sent;
        for (const auto& r : p.f.backend.requestsTo("/unlock_cart_phoneorder"))
            sent << r.queryValue("cart_id");
        QCOMPARE(sent, released);
    }

    // Save of the form in queued mode: a pickup order carries no delivery fee, a delivery order
    // the stored POS settings' fee.
    void queuedSaveDeliveryFee_data() {
        QTest::addColumn<OrderType>("type");
        QTest::addColumn<double>("fee");
        QTest::newRow("pickup") << OrderType::pickup << 0.0;
        QTest::newRow("delivery") << OrderType::delivery << 4.5;
    }
    void queuedSaveDeliveryFee() {
        QFETCH(OrderType, type);
        QFETCH(double, fee);
        PhoneFixture p;
        // The fee of 4.5 is stored for both rows, so the 0 expected for pickup shows that the
        // order type was respected and not that no fee was set.
        model::PosSettingsModel settings;
        settings.merchantDeliveryCharges = 4.5;
        LocalDatabase::savePosSettings(settings);
        p.f.offlineMode = true;
        p.localPhoneCart();
        p.f.order().changeOrderType(type);
        // Taken after the order type is set and before the customer is chosen, so the only thing
        // that may change the total from here is the fee.
        const double before = p.f.order().orderTotalModel().total.value_or(-1);
        std::optional<double> recorded;
        // The screen's Total the moment the customer is chosen, before the order is placed: it
        // carries the fee already.
        std::optional<double> shownTotal;
        // The customer is cleared again once the order is put away, so the values have to be
        // caught when the signal comes. The test on shownTotal keeps the first reading, and later
        // changes do not replace it.
        QObject::connect(&p.f.customers(), &CustomerInfoProvider::changed, &p.f.customers(),
                         [&p, &recorded, &shownTotal] {
                             if (const auto& c = p.f.customers().phoneCustomerOfflineData();
                                 c && !shownTotal) {
                                 recorded = c->deliveryFee;
                                 shownTotal = p.f.order().orderTotalModel().total;
                             }
                         });
        PhoneCustomerSave v;
        v.firstName = QStringLiteral("Ada");
        v.contact = QStringLiteral("0400 111 222");
        v.address = QStringLiteral("12 Queen St");
        await(p.phone->onSaveCustomerInfoDialogSaveTap(v));
        QVERIFY(recorded.has_value());
        QCOMPARE(*recorded, fee);
        QVERIFY(shownTotal.has_value());
        // For delivery the total must have grown by 4.5 at that moment; for pickup it must be the
        // same as before. A total that took in the fee only when the order was placed would fail
        // here.
        QCOMPARE(*shownTotal, before + fee);
        QVERIFY(p.paths().isEmpty());
        QCOMPARE(LocalDatabase::getPendingPhoneOrderCarts().size(), 1);
    }

    // A refused upload from Proceed says where the order is: kept on this device.
    void refusedProceedSaysSaved() {
        PhoneFixture p;
        p.f.customers().setPhoneCustomerOfflineData(phoneCustomer(0));
        p.localPhoneCart(QStringLiteral("lc-1"), true);
        p.f.backend.setReply("POST", "/sync_offline_request_phoneorder",
                             FakeReply::envelope(0, "nope"));
        // With a customer on the cart and the till online, Proceed goes straight to the upload.
        // The back end answers code 0, so the message must speak of the saved order and not of one
        // sent.
        await(p.phone->phoneOrderHandlerOnCartProcessOnTap());
        QCOMPARE(p.f.backend.requestsTo("/sync_offline_request_phoneorder").size(), 1);
        // The menu read that the phone cart's category started may fail after it, on a slow
        // build: only what was said of the order counts.
        QStringList said;
        for (const auto& shown : p.f.feedback.messages)
            if (shown.text != CatItemProvider::kCategoriesFailed)
                said << shown.text;
        QVERIFY(!said.isEmpty());
        QCOMPARE(said.last(), OrderProvider::kPhoneOrderSaved);
        QVERIFY(!said.contains(PhoneOrderProvider::kSentToPhoneOrders));
        QVERIFY(p.phone->hasPendingPhoneOrders());
    }

    // A server phone order is released only after its ticket step has printed and cleared.
    void serverCartReleasedAfterItsTicket() {
        PhoneFixture p;
        FakeReply cart = carttest::replies::cartReply(
            FakeJson::array({carttest::replies::serverLine("5", 1, 4)}), "s-1");
        {
            // Adds a phone number to the ready-made cart answer. It gives the server cart a
            // customer, without which Proceed would stop at the customer form and never reach the
            // ticket.
            FakeJson body = FakeJson::parse(cart.body.toStdString());
            body["details"]["cart_details"]["phones"] = "0400 111 222";
            cart = FakeReply::json(body);
        }
        p.f.backend.setReply("POST", "/loadCart", cart);
        p.f.backend.setReply("POST", "/unlock_cart_phoneorder", FakeReply::envelope(1, "ok"));
        // Marks the cart as a phone order before the load, since the test calls the cart engine
        // directly and skips the tap on the list that would lead there.
        Access::setPhoneOrder(p.f.order(), true);
        await(p.f.order().loadCart(OrderProvider::LoadCartOptions{.cartId = QStringLiteral("s-1"),
                                                                  .isPhoneOrderLocal = true}));
        QCOMPARE(p.f.order().onlineCartItems().size(), 1);
        printtest::PrintingFixture pf;
        LocalDatabase::savePrinterForASpecificUser(
            QStringLiteral("u-3"),
            pf.addPrinter(QStringLiteral("Kitchen"), testsupport::FakePrinter::Behaviour::Accept));
        bool printed = false;
        bool releasedBeforePrint = false;
        // The fixture's own provider has no print hook. It is removed so that the one built below,
        // over the same cart, is the only one acting on it.
        p.phone.reset();
        PhoneOrderProvider::Services s;
        s.api = &p.f.api;
        s.feedback = &p.f.feedback;
        s.order = &p.f.order();
        s.customers = &p.f.customers();
        s.tables = &p.f.tables();
        s.connectivity = &p.f.connectivity;
        s.isOfflineMode = [] { return false; };
        // Prints nothing: it takes 300 ms and sets the flag when it is done. That delay is the
        // time in which a release sent too early would be caught.
        s.ticket.printTicket = [&printed](model::PrinterDataModel, QList<model::OnlineCartItem>,
                                          model::OnlineCartTotal, model::OnlineCartDetails,
                                          QString) {
            return testsupport::flagWhenDone(testsupport::sleep(std::chrono::milliseconds(300)),
                                             &printed);
        };
        PhoneOrderProvider phone(s);
        // Checked at the moment each request arrives, because the order of printing and releasing
        // can no longer be seen once both are done. The flags are declared before the provider, so
        // they outlive this connection.
        QObject::connect(&p.f.backend, &testsupport::FakeBackend::requestReceived, &phone, [&] {
            if (p.f.backend.lastRequest().apiPath == "/unlock_cart_phoneorder" && !printed)
                releasedBeforePrint = true;
        });
        await(phone.phoneOrderHandlerOnCartProcessOnTap());
        QTRY_COMPARE(p.f.backend.requestsTo("/unlock_cart_phoneorder").size(), 1);
        QVERIFY(printed);
        QVERIFY(!releasedBeforePrint);
    }

    // Proceed on a server phone order: printed, then released; a double press sends once and
    // the message tells where the order went.
    void proceedServerCart() {
        PhoneFixture p;
        FakeReply cart = carttest::replies::cartReply(
            FakeJson::array({carttest::replies::serverLine("5", 1, 4)}), "s-1");
        {
            // The phone and the name make the loaded cart one that has its customer, so both
            // presses go past the form.
            FakeJson body = FakeJson::parse(cart.body.toStdString());
            body["details"]["cart_details"]["phones"] = "0400 111 222";
            body["details"]["cart_details"]["client_name"] = "Ada Lovelace";
            cart = FakeReply::json(body);
        }
        p.f.backend.setReply("POST", "/loadCart", cart);
        Access::setPhoneOrder(p.f.order(), true);
        await(p.f.order().loadCart(OrderProvider::LoadCartOptions{.cartId = QStringLiteral("s-1"),
                                                                  .isPhoneOrderLocal = true}));
        QCOMPARE(p.f.order().onlineCartItems().size(), 1);
        model::LoadCartDetailsModel details = p.f.order().loadCartDetailsModel();
        QVERIFY(details.cartDetails);
        // Removes the cart load from the record, so the comparison below covers only what the two
        // presses sent.
        p.f.backend.clearRequests();
        p.f.backend.setReply("POST", "/unlock_cart_phoneorder", FakeReply::envelope(1, "ok"));
        auto first = p.phone->phoneOrderHandlerOnCartProcessOnTap();
        await(p.phone->phoneOrderHandlerOnCartProcessOnTap());
        await(std::move(first));
        // A single release and nothing else. The order already lives on the back end, so no upload
        // may appear, and the second press must not add another release.
        QTRY_COMPARE(p.paths(), QStringList{"/unlock_cart_phoneorder"});
        QVERIFY(p.f.order().onlineCartItems().isEmpty());
    }

    // Save of the customer form pressed twice while the first save runs: one registration, one
    // upload, one closed form, one order kept.
    void saveTwice_data() {
        QTest::addColumn<bool>("queued");
        QTest::newRow("online: registered, then uploaded") << false;
        QTest::newRow("queued: kept on this device") << true;
    }
    void saveTwice() {
        QFETCH(bool, queued);
        PhoneFixture p;
        // The customer provider needs its own services for the registration to be sent. The queued
        // answer comes from the phone provider, so both agree on the mode that the row has set.
        CustomerInfoProvider::Services services;
        services.api = &p.f.api;
        services.feedback = &p.f.feedback;
        services.isQueued = [&p] { return p.phone->isQueued(); };
        services.isConnected = [] { return true; };
        p.f.customers().setServices(services);
        p.f.offlineMode = queued;
        p.localPhoneCart();
        // The delay keeps the first online save running while the second press comes in. In queued
        // mode this answer is not used at all, as the check for empty paths shows.
        p.f.backend.setReply("POST", "/PhoneCustomerRegisters_posoffline",
                             FakeReply::envelope(1, "Customer saved", FakeJson::object())
                                 .delayed(std::chrono::milliseconds(300)));
        p.f.backend.setReply("POST", "/sync_offline_request_phoneorder",
                             FakeReply::envelope(1, "ok"));
        // Held in shared storage, as the form's own close hook holds its dialog: a hook
        // destroyed twice on the way shows here.
        const auto closed = std::make_shared<int>(0);
        // Makes a fresh set of values for each press. Both carry a hook on the same counter, so a
        // second closing of the form would count to 2.
        const auto values = [closed] {
            PhoneCustomerSave v;
            v.firstName = QStringLiteral("Ada");
            v.lastName = QStringLiteral("Lovelace");
            v.contact = QStringLiteral("0400 111 222");
            v.closeForm = [closed] { ++*closed; };
            return v;
        };
        auto first = p.phone->onSaveCustomerInfoDialogSaveTap(values());
        await(p.phone->onSaveCustomerInfoDialogSaveTap(values()));
        await(std::move(first));
        QCOMPARE(*closed, 1);
        // Two owners must be left: the variable itself and the copy held by the lambda that makes
        // the values. A higher number would mean that a hook was kept somewhere, a lower one that
        // it was released twice.
        QCOMPARE(closed.use_count(), 2);
        if (queued) {
            QVERIFY(p.paths().isEmpty());
            const QList<model::CartHeaderSnapshot> kept =
                LocalDatabase::getPendingPhoneOrderCarts();
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.first().customerPhone.value_or(QString()),
                     QStringLiteral("0400 111 222"));
        } else {
            // Each step of the save is counted on its own, since a second press could slip through
            // at the registration as well as at the upload.
            QCOMPARE(p.f.backend.requestsTo("/PhoneCustomerRegisters_posoffline").size(), 1);
            QCOMPARE(p.f.backend.requestsTo("/sync_offline_request_phoneorder").size(), 1);
            QCOMPARE(p.f.feedback.lastMessage(), PhoneOrderProvider::kSentToPhoneOrders);
        }
        QVERIFY(p.f.order().onlineCartItems().isEmpty());
    }
};

// The page's Sync and delete over the same fixture.
class PhoneOrdersPageTest : public QObject {
    Q_OBJECT
private slots:
    // Sync runs once from the tap: a second tap while it runs sends nothing.
    void syncSingleFlight() {
        // Stores a waiting phone order without opening it in the cart. The cart stays empty, so
        // nothing but the running sync can stop the second tap.
        PhoneFixture p;
        model::CartHeaderSnapshot header;
        header.isPhoneOrder = true;
        CartFixture::storeCart(QStringLiteral("lc-5"), {carttest::line("1", "1", "5.00")}, header);
        LocalDatabase::CartHeaderMeta meta;
        meta.status = QStringLiteral("phone_order_pending");
        LocalDatabase::updateCartHeaderMeta(QStringLiteral("lc-5"), meta);
        synctest::ScriptedLinks links;
        OfflineSyncProvider sync(p.f.api, &links);
        OfflineOrdersProvider offline;
        PhoneOrderSearchProvider search(&p.f.api, &p.f.feedback);
        p.f.backend.setReply("POST", "/ActivePhoneOrders", rows(FakeJson::array()));
        // The 300 ms delay keeps the first sync open during the second tap. The message in this
        // answer is also the text the cashier must see at the end.
        p.f.backend.setReply("POST", "/sync_offline_request_phoneorder",
                             FakeReply::envelope(1, "Phone orders synced successfully")
                                 .delayed(std::chrono::milliseconds(300)));
        // The page only borrows these objects. They are declared before it and so are destroyed
        // after it.
        view::PhoneOrdersPage page(
            {p.phone.get(), &search, &p.f.order(), &offline, &sync, &p.f.feedback, {}, {}});
        auto first = page.handleSync();
        await(page.handleSync());
        await(std::move(first));
        QCOMPARE(p.f.backend.requestsTo("/sync_offline_request_phoneorder").size(), 1);
        QVERIFY(!LocalDatabase::hasPendingPhoneOrders());
        QCOMPARE(p.f.feedback.lastMessage(), QStringLiteral("Phone orders synced successfully"));
    }

    // Sync with lines in the cart refuses and sends nothing; deleting a row of the offline list
    // deletes the local phone order without asking the back end.
    void syncRefusedWithLinesAndLocalDelete() {
        // Uses two carts: "lc-5" waits to be sent, while "shown" is open and not pending. The
        // offline list therefore has one row, and deleting it must leave the open cart alone.
        PhoneFixture p;
        model::CartHeaderSnapshot header;
        header.isPhoneOrder = true;
        header.status = QStringLiteral("phone_order_pending");
        CartFixture::storeCart(QStringLiteral("lc-5"), {carttest::line("1", "1", "5.00")}, header);
        p.localPhoneCart(QStringLiteral("shown"));
        synctest::ScriptedLinks links;
        OfflineSyncProvider sync(p.f.api, &links);
        OfflineOrdersProvider offline;
        PhoneOrderSearchProvider search(&p.f.api, &p.f.feedback);
        // The back end would accept both the upload and the delete, so the empty list of paths
        // shows that the page never asked and not that it was turned down.
        p.f.backend.setReply("POST", "/sync_offline_request_phoneorder",
                             FakeReply::envelope(1, "ok"));
        p.f.backend.setReply("POST", "/removeCart_phoneorder", FakeReply::envelope(1, "ok"));
        view::PhoneOrdersPage page(
            {p.phone.get(), &search, &p.f.order(), &offline, &sync, &p.f.feedback, {}, {}});
        await(p.phone->getPhoneOrders(PhoneOrderListType::offline));
        QCOMPARE(p.phone->listType(), PhoneOrderListType::offline);
        await(page.handleSync());
        QCOMPARE(p.f.feedback.lastMessage(), view::PhoneOrdersPage::kClearCartFirst);
        QVERIFY(p.f.feedback.sounds.contains(feedback::Sound::Failure));
        QVERIFY(p.paths().isEmpty());
        // A refused sync must not touch the waiting order, which the second half of this test then
        // deletes.
        QVERIFY(LocalDatabase::getCartHeaderById(QStringLiteral("lc-5")).has_value());

        QCOMPARE(page.shownRows().size(), 1);
        QCOMPARE(page.shownRows().first().cartId, QStringLiteral("lc-5"));
        // The index counts in shownRows, which was just checked to hold "lc-5" at 0. The cast
        // gives null for any other kind of dialog, and the next line catches that before it is
        // used.
        auto* dialog = qobject_cast<view::ConfirmDialogFrame*>(page.askDelete(0));
        QVERIFY(dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
        // The click only starts the delete, so the missing row and the message are both waited
        // for.
        QTRY_VERIFY(!LocalDatabase::getCartHeaderById(QStringLiteral("lc-5")).has_value());
        QTRY_COMPARE(p.f.feedback.lastMessage(), PhoneOrderProvider::kDeleted);
        QVERIFY(p.paths().isEmpty());
        QVERIFY(!p.phone->hasPendingPhoneOrders());
        QVERIFY(LocalDatabase::getCartHeaderById(QStringLiteral("shown")).has_value());
    }

    // A short list shows no scroll bar at all; a long one scrolls under a thin indicator.
    void listScrollBar_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("bar");
        QTest::newRow("no rows") << 0 << false;
        QTest::newRow("two rows") << 2 << false;
        QTest::newRow("forty rows") << 40 << true;
    }
    void listScrollBar() {
        QFETCH(int, count);
        QFETCH(bool, bar);
        PhoneFixture p;
        synctest::ScriptedLinks links;
        OfflineSyncProvider sync(p.f.api, &links);
        OfflineOrdersProvider offline;
        PhoneOrderSearchProvider search(&p.f.api, &p.f.feedback);
        // Gives each row its own id, from "s-0" to "s-39" in the longest case, so that the number
        // of rows shown can match the number sent.
        FakeJson list = FakeJson::array();
        for (int i = 0; i < count; ++i)
            list.push_back(row(("s-" + std::to_string(i)).c_str(), "Ada"));
        p.f.backend.setReply("POST", "/ActivePhoneOrders", rows(list));
        view::PhoneOrdersPage page(
            {p.phone.get(), &search, &p.f.order(), &offline, &sync, &p.f.feedback, {}, {}});
        // The fixed size decides the result: two rows have to fit into a height of 700 and forty
        // must not. Changing it, or the height of a row, can change which cases need a bar.
        page.resize(1280, 700);
        // The page must really be shown, because isVisible is false for a child of a hidden window
        // and the short lists would then pass for the wrong reason.
        page.show();
        QTRY_COMPARE(page.shownRows().size(), count);
        // Leaves the layout time to settle after the rows appear, so that a bar which shows up
        // late is not missed in the cases expecting none.
        QTest::qWait(50);
        auto* scroll = page.findChild<QScrollArea*>();
        QVERIFY(scroll);
        QScrollBar* vertical = scroll->verticalScrollBar();
        QTRY_COMPARE(vertical->isVisible(), bar);
        if (bar)
            QVERIFY2(vertical->width() <= 6, qPrintable(QString::number(vertical->width())));
    }

    // A search row comes from the back end: deleting it asks the back end even while the
    // offline list is shown.
    void searchRowDeletesOnServer() {
        PhoneFixture p;
        synctest::ScriptedLinks links;
        OfflineSyncProvider sync(p.f.api, &links);
        OfflineOrdersProvider offline;
        PhoneOrderSearchProvider search(&p.f.api, &p.f.feedback);
        // Answers the search with "s-9", while the order waiting on this device is "lc-6". The two
        // ids keep the sources apart.
        p.f.backend.setReply("POST", "/ActivePhoneOrders",
                             rows(FakeJson::array({row("s-9", "Ada")})));
        p.f.backend.setReply("POST", "/removeCart_phoneorder", FakeReply::envelope(1, "ok"));
        // A phone order waits here, so the page shows the offline list under the search.
        model::CartHeaderSnapshot header;
        header.isPhoneOrder = true;
        CartFixture::storeCart(QStringLiteral("lc-6"), {carttest::line("1", "1", "5.00")}, header);
        LocalDatabase::CartHeaderMeta meta;
        meta.status = QStringLiteral("phone_order_pending");
        LocalDatabase::updateCartHeaderMeta(QStringLiteral("lc-6"), meta);
        // The search is finished before the page is built, so the page opens with results to show
        // over its list.
        await(search.searchItems(QStringLiteral("Ada")));
        view::PhoneOrdersPage page(
            {p.phone.get(), &search, &p.f.order(), &offline, &sync, &p.f.feedback, {}, {}});
        QTRY_VERIFY(!p.phone->isLoadingPhoneOrders() && p.f.backend.requests().size() >= 1);
        // The offline list is the one chosen underneath, so a delete that went by the list type
        // would look for a local row. The request to the back end at the end shows that the origin
        // of the row decides.
        QCOMPARE(p.phone->listType(), PhoneOrderListType::offline);
        QCOMPARE(page.shownRows().size(), 1);
        auto* dialog = qobject_cast<view::ConfirmDialogFrame*>(page.askDelete(0));
        QVERIFY(dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
        QTRY_COMPARE(p.f.backend.requestsTo("/removeCart_phoneorder").size(), 1);
    }
};

// Both classes use Q_OBJECT inside a .cpp file, so the generated file included at the end is
// needed for their slots and signals to be known. A further test class in this file needs its own
// line here.
POS_TEST_CLASS(PhoneOrdersTest)
POS_TEST_CLASS(PhoneOrdersPageTest)
#include "tst_phone_orders.moc"
