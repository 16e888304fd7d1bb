/*
 * Runs CustomerInfoProvider against a scripted back end and checks what it sends, what it keeps in
 * memory and in the local database, and what the cashier is told. In the table-driven tests a data
 * slot names an operation, a kind of answer or the answer's details, and the expected outcome; the
 * matching test function builds its own Fixture, scripts the answer and awaits the provider call.
 * The Fixture wires the provider to the fake services, and its flags steer them while the test
 * runs. Replies and transport failures have to be in place before the call is made, because the
 * request goes out during it.
 */
#include "test_registry.h"

#include "cart_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

using namespace carttest;
using testsupport::FakeJson;
using testsupport::FakeReply;

namespace {

// Counts every close, so that a dialog closed twice (or another's) shows.
class CountingFeedback : public testsupport::RecordingFeedback {
public:
    // The handle is noted first and then passed on, so the base class still does its own
    // bookkeeping. Repeats are kept: a dialog closed twice leaves two entries, and a comparison
    // with a one-entry list fails.
    void closeLoadingPopup(feedback::PopupHandle handle) override {
        closed.append(handle);
        RecordingFeedback::closeLoadingPopup(handle);
    }
    QList<feedback::PopupHandle> closed;
};

// The callbacks set up in bind() hold a pointer to this object, so a Fixture must stay at one
// address for as long as the provider can call them.
struct Fixture {
    CartFixture cart;
    CountingFeedback feedback;
    // The callbacks read this flag and the next one each time they are asked, so a test can change
    // them after construction without binding again.
    bool connected = true;
    bool delivery = false;
    int reloads = 0;

    Fixture() { bind(); }

    void bind() {
        CustomerInfoProvider::Services services;
        services.api = &cart.api;
        services.feedback = &feedback;
        // Queued mode follows from either cause. With offlineMode true and connected true this
        // gives true while isConnected also gives true, the combination that
        // offlineModeWithConnection depends on.
        services.isQueued = [this] { return cart.offlineMode || !connected; };
        services.isConnected = [this] { return connected; };
        services.isDelivery = [this] { return delivery; };
        // Counts the request and hands back a task that is already finished, so the awaiting save
        // carries on at once and the test can tell how often a reload was asked for.
        services.reloadServerCart = [this] {
            ++reloads;
            return testsupport::finishedTask();
        };
        customers().setServices(services);
    }
    CustomerInfoProvider& customers() { return cart.customers(); }
    // Where nothing listens: the connection is refused, as when the server cannot be reached.
    void unreachable() { cart.api.setBaseAddress(QStringLiteral("127.0.0.1:1")); }
    // A peer whose certificate is not trusted: a failure that is not a lost connection.
    void untrusted() { cart.api.setSslConfiguration(QSslConfiguration::defaultConfiguration()); }
};

// Only the id, first name and e-mail vary. The other fields are fixed, so a difference between two
// customers in a test comes from these three.
FakeJson customerJson(const QString& id, const QString& first, const QString& email) {
    return {{"client_id", id.toStdString()},
            {"first_name", first.toStdString()},
            {"last_name", "Lee"},
            {"email_address", email.toStdString()},
            {"contact_phone", "021 555"},
            {"available_points", 0},
            {"available_points_label", ""}};
}

FakeReply customersReply(const QStringList& names) {
    FakeJson list = FakeJson::array();
    int id = 100;
    for (const QString& name : names)
        list.push_back(customerJson(QString::number(++id), name, name.toLower() + "@ex.com"));
    return FakeReply::envelope(1, QStringLiteral("ok"), FakeJson{{"customers", list}});
}

// Keeps the order of the list, so comparing the result checks the sequence as well as the members.
QStringList names(const QList<model::CustomerDetailsModel>& list) {
    QStringList out;
    for (const model::CustomerDetailsModel& c : list)
        out << c.firstName;
    return out;
}

// Going through the model's own toJson keeps the keys in step with what fromJson reads. The
// merchantInfo test takes this record and erases one key to get an unreadable one.
FakeJson merchantJson(const QString& name) {
    model::MerchantInfo info;
    info.merchantName = name;
    info.ratings = model::Ratings{QStringLiteral("4.5"), QStringLiteral("12")};
    info.paymentList = model::PaymentList{};
    return info.toJson();
}

// The scripted answer of a row: "ok", "refused", "500", "not json", "empty list"; the transport
// failures "unreachable" and "untrusted" are made by the fixture.
FakeReply scripted(const QString& kind, const FakeReply& ok) {
    // A refusal is a well-formed envelope whose code is not 1, so its text can be read and shown,
    // unlike the two raw bodies below.
    if (kind == "refused")
        return FakeReply::envelope(2, QStringLiteral("Not allowed here"));
    if (kind == "500")
        return FakeReply::raw("oops", "text/plain", 500);
    if (kind == "not json")
        return FakeReply::raw("<html>busy</html>", "text/html");
    // Kinds not matched above also end here, such as "missing key", "empty list" and "offline".
    // For the first two the caller has already built the difference into the answer it passes as
    // ok.
    return ok;
}

// Any other kind leaves the fixture as it is, so a test can call this for every row without
// checking first. It has to run before the provider call it is meant to break.
void applyTransport(Fixture& f, const QString& kind) {
    if (kind == "unreachable")
        f.unreachable();
    else if (kind == "untrusted")
        f.untrusted();
}

// The leading keys of every request checked here except the merchant one, which sends no
// pos_user_id. Key lists are compared in order, so inserting a key here shifts the expectation of
// each row that uses it.
const QStringList kIdentity{"pos_keys", "merchant_id", "pos_user_id"};

} // namespace

// Qt Test calls a test function once per row of its _data slot, so a Fixture built inside the
// function is new for each row and carries no flags, popups or messages over from the last one.
class CustomerInfoTest : public QObject {
    Q_OBJECT
private slots:
    // Every request's keys in the back end's order, its platform, and values that carry "+" and
    // "&" arriving as typed.
    void requestKeys_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("platform");
        // Shared by both phone-customer rows: the two operations send the same keys in the same
        // order and differ in path and platform value.
        const QStringList phoneKeys =
            kIdentity + QStringList{"phone_order",     "first_name",  "last_name",
                                    "email_address",   "phone",       "device_id",
                                    "device_uiid",     "order_type",  "address",
                                    "device_platform", "code_version"};
        QTest::newRow("merchant info")
            << "merchant"
            << "/getMerchantInfo" << QStringList{"pos_keys",    "merchant_id",     "device_id",
                                                 "device_uiid", "device_platform", "code_version"}
            << "windows";
        QTest::newRow("customer list") << "list"
                                       << "/ListCustomers"
                                       << kIdentity + QStringList{"device_id", "device_uiid",
                                                                  "device_platform", "code_version"}
                                       << "windows";
        // The empty platform is an expected value, not a missing key: device_platform is still in
        // the key list and has to be sent with nothing in it.
        QTest::newRow("register") << "register"
                                  << "/customerRegisters"
                                  << kIdentity + QStringList{"first_name",      "last_name",
                                                             "email_address",   "contact_phone",
                                                             "device_id",       "device_uiid",
                                                             "device_platform", "code_version"}
                                  << "";
        QTest::newRow("phone customer") << "phone"
                                        << "/PhoneCustomerRegisters" << phoneKeys << "";
        QTest::newRow("offline cashier's phone customer")
            << "offline phone"
            << "/PhoneCustomerRegisters_posoffline" << phoneKeys << "windows";
    }

    void requestKeys() {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QStringList, keys);
        QFETCH(QString, platform);
        Fixture f;
        // Makes the isDelivery callback answer true, which is what the order_type check at the end
        // expects to see as "delivery".
        f.delivery = true;
        f.cart.backend.setReply("POST", path, FakeReply::envelope(1, QStringLiteral("Saved")));
        const QString email = QStringLiteral("a+b&c@ex.com");
        const QString phone = QStringLiteral("+64 21 & 5");
        CustomerInfoProvider& c = f.customers();
        if (operation == "merchant")
            await(c.getMerchantInfo());
        else if (operation == "list")
            await(c.getAllCustomers());
        else if (operation == "register")
            await(c.saveCustomer({}, "Ana", "Lee", email, phone));
        else if (operation == "phone")
            await(c.savePhoneCustomer({}, "Ana", "Lee", email, phone, "1 Quay St"));
        else
            await(
                c.savePhoneCustomerOfflineCashierOnly({}, "Ana", "Lee", email, phone, "1 Quay St"));
        const QList<testsupport::RecordedRequest> sent = f.cart.backend.requestsTo(path);
        // Exactly one request: a repeated send would fail here, before sent.first() is read. An
        // empty list stops here too, since QCOMPARE leaves the function on failure.
        QCOMPARE(sent.size(), 1);
        const testsupport::RecordedRequest& r = sent.first();
        QCOMPARE(r.queryKeys(), keys);
        // Checked separately from the value, because an absent key could look the same as the
        // empty platform that two of the rows expect.
        QVERIFY(r.hasQuery(QStringLiteral("device_platform")));
        QCOMPARE(r.queryValue(QStringLiteral("device_platform")), platform);
        QCOMPARE(r.queryValue(QStringLiteral("pos_keys")), QStringLiteral("PK-cart"));
        QCOMPARE(r.queryValue(QStringLiteral("code_version")), QStringLiteral("2.3"));
        if (keys.contains("email_address")) {
            QCOMPARE(r.queryValue(QStringLiteral("email_address")), email);
            // Registration calls the number contact_phone while the phone-customer requests call
            // it phone, so the row's own key list decides which one to read.
            const QString phoneKey = keys.contains("phone") ? "phone" : "contact_phone";
            QCOMPARE(r.queryValue(phoneKey), phone);
        }
        // Holds for the two phone-customer rows, the ones whose keys include order_type.
        if (keys.contains("order_type")) {
            QCOMPARE(r.queryValue(QStringLiteral("order_type")), QStringLiteral("delivery"));
            QCOMPARE(r.queryValue(QStringLiteral("phone_order")), QStringLiteral("1"));
        }
    }

    void merchantInfo_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("name"); // merchantInfo's name afterwards
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stored"); // the answer became the local copy
        // Shown for an answer that cannot be used. A refusal shows the server's own text instead,
        // and an unreachable server shows nothing.
        const QString failed = CustomerInfoProvider::kMerchantInfoFailed;
        QTest::newRow("ok") << "ok"
                            << "Harbour Cafe" << QString() << true;
        QTest::newRow("refused shows msg") << "refused"
                                           << "Before"
                                           << "Not allowed here" << false;
        QTest::newRow("500") << "500"
                             << "Before" << failed << false;
        QTest::newRow("not JSON") << "not json"
                                  << "Before" << failed << false;
        // The envelope is good and has code 1, but the record in it lacks a key. It must be
        // treated as a failure, leaving both the merchant in memory and the local copy untouched.
        QTest::newRow("unreadable record") << "missing key"
                                           << "Before" << failed << false;
        QTest::newRow("unreachable: logged only") << "unreachable"
                                                  << "Before" << QString() << false;
        QTest::newRow("untrusted: shown") << "untrusted"
                                          << "Before" << failed << false;
    }

    void merchantInfo() {
        QFETCH(QString, reply);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(bool, stored);
        Fixture f;
        model::MerchantInfo before;
        before.merchantName = QStringLiteral("Before");
        // Gives the provider a known earlier merchant, so that a failed call can be seen to leave
        // it in place and not to clear it.
        f.customers().setMerchantInfo(before);
        FakeJson data = merchantJson(QStringLiteral("Harbour Cafe"));
        if (reply == "missing key")
            data.erase("address");
        f.cart.backend.setReply("POST", "/getMerchantInfo",
                                scripted(reply, FakeReply::envelope(1, QStringLiteral("ok"),
                                                                    FakeJson{{"data", data}})));
        applyTransport(f, reply);
        // Created after setMerchantInfo, so a signal from that setup call would not be counted.
        // The test expects none from the download, whether it succeeds or fails.
        QSignalSpy announced(&f.customers(), &CustomerInfoProvider::changed);
        await(f.customers().getMerchantInfo());
        QCOMPARE(f.customers().merchantInfo().merchantName, name);
        QCOMPARE(f.feedback.lastMessage(), message);
        // A null message in the row means silence, so such rows must use QString() and not "". An
        // empty but non-null string would make this expect one message and a failure sound.
        QCOMPARE(f.feedback.messages.size(), message.isNull() ? 0 : 1);
        QCOMPARE(f.feedback.sounds.contains(feedback::Sound::Failure), !message.isNull());
        // Without a stored answer the local database is expected to give a merchant with an empty
        // name, not the "Before" that was set in memory only.
        QCOMPARE(LocalDatabase::getMerchantInfo().merchantName,
                 stored ? QStringLiteral("Harbour Cafe") : QString());
        QCOMPARE(announced.size(), 0);
    }

    // Offline mode with a working connection: the merchant comes from the local copy, while the
    // customer list is still downloaded (only the connection counts there).
    void offlineModeWithConnection() {
        Fixture f;
        // The local and remote merchants have different names, so the name seen afterwards tells
        // which source was used.
        LocalDatabase::saveMerchantInfo(model::MerchantInfo::fromJson(merchantJson("Stored")));
        f.cart.offlineMode = true;
        f.cart.backend.setReply("POST", "/getMerchantInfo",
                                FakeReply::envelope(1, "ok", {{"data", merchantJson("Remote")}}));
        f.cart.backend.setReply("POST", "/ListCustomers", customersReply({"Ana", "Bo"}));
        await(f.customers().getMerchantInfo());
        await(f.customers().getAllCustomers());
        QCOMPARE(f.customers().merchantInfo().merchantName, QStringLiteral("Stored"));
        // The right name alone would not rule out a needless download, so the absence of a request
        // is checked as well.
        QCOMPARE(f.cart.backend.requestsTo("/getMerchantInfo").size(), 0);
        QCOMPARE(names(f.customers().customers()), (QStringList{"Ana", "Bo"}));
    }

    void download_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("stored"); // a list was already on this device
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("speaks");
        const QStringList fresh{"Ana", "Bo"};
        const QStringList old{"Old"};
        // Each kind of answer runs twice, with and without a list on the device. That makes 14
        // rows from the seven kinds.
        for (const bool stored : {false, true}) {
            const char* tag = stored ? " (list stored)" : " (none stored)";
            // What must still be shown when the download brings nothing usable: the old list if
            // there was one, otherwise an empty list.
            const QStringList kept = stored ? old : QStringList{};
            QTest::addRow("ok%s", tag) << "ok" << stored << fresh << false;
            QTest::addRow("code 1, no customers%s", tag) << "empty list" << stored << kept << false;
            // A refusal or a body that is not JSON reads as an empty list: silent.
            QTest::addRow("refused%s", tag) << "refused" << stored << kept << false;
            // The failure is spoken of only when there is no list to show. With a stored one the
            // cashier keeps working from it and hears nothing; the same goes for the untrusted
            // rows.
            QTest::addRow("500%s", tag) << "500" << stored << kept << !stored;
            QTest::addRow("not JSON%s", tag) << "not json" << stored << kept << false;
            QTest::addRow("unreachable%s", tag) << "unreachable" << stored << kept << false;
            QTest::addRow("untrusted%s", tag) << "untrusted" << stored << kept << !stored;
        }
    }

    void download() {
        QFETCH(QString, reply);
        QFETCH(bool, stored);
        QFETCH(QStringList, after);
        QFETCH(bool, speaks);
        Fixture f;
        // Id 9 cannot collide with the downloaded ids 101 and 102, so the old row stays a separate
        // customer in the table.
        if (stored)
            LocalDatabase::saveCustomersBatch(
                {model::CustomerDetailsModel::fromJson(customerJson("9", "Old", "old@ex.com"))});
        const FakeReply ok =
            reply == "empty list" ? customersReply({}) : customersReply({"Ana", "Bo"});
        f.cart.backend.setReply("POST", "/ListCustomers", scripted(reply, ok));
        applyTransport(f, reply);
        await(f.customers().getAllCustomers());
        // A stored list shows at once; the download runs behind it.
        if (stored)
            QTRY_COMPARE(f.cart.backend.requestsTo("/ListCustomers").size(),
                         reply == "unreachable" || reply == "untrusted" ? 0 : 1);
        // For a stored list, seeing the request does not mean its answer has been handled, and
        // with a broken transport no request is seen at all. The pause gives the background work
        // time to finish, so that a late change or message is caught. Without a stored list,
        // awaiting the call was enough.
        QTest::qWait(stored ? 300 : 0);
        QCOMPARE(names(f.customers().customers()), after);
        // Stored rows that the answer does not hold stay.
        QStringList table = after;
        // Memory and table differ in this one case: after an "ok" over a stored list the provider
        // shows Ana and Bo, while the table holds Old, Ana and Bo in that order.
        if (stored && reply == "ok")
            table.prepend(QStringLiteral("Old"));
        QCOMPARE(names(LocalDatabase::getAllCustomersFromLocalDB()), table);
        QCOMPARE(f.feedback.messages.size(), speaks ? 1 : 0);
        if (speaks) {
            QCOMPARE(f.feedback.lastMessage(), CustomerInfoProvider::kCustomersFailed);
            QCOMPARE(f.feedback.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
        }
    }

    // Customers that share an e-mail address or have none still get a row each.
    void storedOnePerClient() {
        Fixture f;
        // Two pairs with distinct ids: one shares an address, the other has an empty one. Storage
        // keyed by e-mail would fold the four customers into two.
        FakeJson list = FakeJson::array({customerJson("1", "Ana", "same@ex.com"),
                                         customerJson("2", "Bo", "same@ex.com"),
                                         customerJson("3", "Cy", ""), customerJson("4", "Di", "")});
        f.cart.backend.setReply("POST", "/ListCustomers",
                                FakeReply::envelope(1, "ok", FakeJson{{"customers", list}}));
        await(f.customers().getAllCustomers());
        QCOMPARE(names(f.customers().customers()), (QStringList{"Ana", "Bo", "Cy", "Di"}));
        QStringList ids;
        for (const model::CustomerDetailsModel& c : LocalDatabase::getAllCustomersFromLocalDB())
            ids << c.clientId;
        // The order of rows in the table is not what is tested here, so the ids are sorted before
        // the comparison.
        ids.sort();
        QCOMPARE(ids, (QStringList{"1", "2", "3", "4"}));
    }

    // Two downloads in flight: the newer one's list stays, whatever order the answers come in.
    void overlappingDownloads() {
        Fixture f;
        // Queued answers are meant to go out in the order they are added, so the first request
        // gets the slow "Older" and the second the quick "Newer". The 400 ms delay makes the older
        // answer arrive last.
        f.cart.backend.enqueueReply(
            "POST", "/ListCustomers",
            customersReply({"Older"}).delayed(std::chrono::milliseconds(400)));
        f.cart.backend.enqueueReply("POST", "/ListCustomers", customersReply({"Newer"}));
        bool firstDone = false;
        bool secondDone = false;
        auto first = testsupport::flagWhenDone(f.customers().getAllCustomers(), &firstDone);
        // The second download may start only once the first has reached the back end; otherwise
        // the two could swap their queued answers and the test would prove nothing.
        QTRY_COMPARE(f.cart.backend.requestsTo("/ListCustomers").size(), 1);
        auto second = testsupport::flagWhenDone(f.customers().getAllCustomers(), &secondDone);
        // Both have to finish before the lists are read. Stopping after the second would miss the
        // moment when the late "Older" answer could overwrite the newer list.
        QTRY_VERIFY(firstDone && secondDone);
        QCOMPARE(names(f.customers().customers()), QStringList{"Newer"});
        // The table must not hold "Older" either: the overtaken answer is dropped before it is
        // stored, not merely hidden from view.
        QCOMPARE(names(LocalDatabase::getAllCustomersFromLocalDB()), QStringList{"Newer"});
    }

    // Each registration closes the loading dialog it was given once, and its form only on
    // success.
    void registration_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("reply"); // or "offline" for queued mode
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("succeeds");
        const QString unable = CustomerInfoProvider::kUnableToConnect;
        const QString address = CustomerInfoProvider::kInvalidAddress;
        // The texts that differ by operation: offline is shown in queued mode, broken for a 500, a
        // body that is not JSON or an untrusted peer. The refused and unreachable rows expect the
        // same text from all three operations.
        const struct {
            const char* operation;
            QString offline;
            QString broken;
        } operations[] = {
            {"register", CustomerInfoProvider::kSaveCustomerOffline,
             CustomerInfoProvider::kSaveCustomerFailed},
            {"phone", CustomerInfoProvider::kSavePhoneCustomerOffline, address},
            {"offline phone", CustomerInfoProvider::kSaveOfflinePhoneCustomerOffline, address},
        };
        for (const auto& op : operations) {
            QTest::addRow("%s: ok", op.operation) << op.operation << "ok"
                                                  << "Saved" << true;
            QTest::addRow("%s: refused", op.operation) << op.operation << "refused"
                                                       << "Not allowed here" << false;
            QTest::addRow("%s: 500", op.operation) << op.operation << "500" << op.broken << false;
            QTest::addRow("%s: not JSON", op.operation)
                << op.operation << "not json" << op.broken << false;
            QTest::addRow("%s: unreachable", op.operation)
                << op.operation << "unreachable" << unable << false;
            QTest::addRow("%s: untrusted", op.operation)
                << op.operation << "untrusted" << op.broken << false;
            QTest::addRow("%s: offline mode", op.operation)
                << op.operation << "offline" << op.offline << false;
        }
    }

    void registration() {
        QFETCH(QString, operation);
        QFETCH(QString, reply);
        QFETCH(QString, message);
        QFETCH(bool, succeeds);
        Fixture f;
        // Only the mode changes here; the connection still counts as up. The save must therefore
        // be turned down because of queued mode, before anything is sent.
        f.cart.offlineMode = reply == "offline";
        // An earlier phone customer is planted so that the checks at the end can tell a record
        // that was dropped from one that was never there.
        f.customers().setPhoneCustomerOfflineData(model::PhoneCustomerOfflineModel{.name = "Was"});
        const QString path = operation == "register" ? "/customerRegisters"
                             : operation == "phone"  ? "/PhoneCustomerRegisters"
                                                     : "/PhoneCustomerRegisters_posoffline";
        f.cart.backend.setReply("POST", path,
                                scripted(reply, FakeReply::envelope(1, QStringLiteral("Saved"))));
        applyTransport(f, reply);
        // A second dialog that belongs to someone else. It must still be open at the end, which
        // fails if the provider closes every popup instead of the handle it was given.
        const feedback::PopupHandle other = f.feedback.showLoadingPopup();
        const feedback::PopupHandle mine = f.feedback.showLoadingPopup();
        int formsClosed = 0;
        const CustomerInfoProvider::Closing closing{mine, [&formsClosed] { ++formsClosed; }};
        bool result = false;
        CustomerInfoProvider& c = f.customers();
        if (operation == "register") {
            // This call's result is not used, so the form being closed exactly once stands in for
            // success. The two phone saves report their outcome through the returned value.
            await(c.saveCustomer(closing, "Ana", "", "ana@ex.com", ""));
            result = formsClosed == 1;
        } else if (operation == "phone") {
            result = await(c.savePhoneCustomer(closing, "Ana", "Lee", "", "021", "1 Quay St"));
        } else {
            result = await(c.savePhoneCustomerOfflineCashierOnly(closing, "Ana", "Lee", "", "021",
                                                                 "1 Quay St"))
                         .has_value();
        }
        QCOMPARE(result, succeeds);
        QCOMPARE(f.feedback.closed, QList<feedback::PopupHandle>{mine});
        QCOMPARE(f.feedback.openPopups, QList<feedback::PopupHandle>{other});
        QCOMPARE(formsClosed, succeeds ? 1 : 0);
        QCOMPARE(f.feedback.lastMessage(), message);
        // Checked before the last message's colour is read, and it also catches a failure that is
        // reported twice.
        QCOMPARE(f.feedback.messages.size(), 1);
        QCOMPARE(f.feedback.messages.last().color,
                 succeeds ? feedback::kSuccessGreen : feedback::kDefaultRed);
        QCOMPARE(f.feedback.sounds, QList<feedback::Sound>{succeeds ? feedback::Sound::Success
                                                                    : feedback::Sound::Failure});
        // Nothing is recorded in these three cases: queued mode sends nothing, the refused
        // connection points at another address, and an untrusted peer fails in the TLS handshake,
        // before any HTTP request.
        const bool reaches = reply != "offline" && reply != "unreachable" && reply != "untrusted";
        QCOMPARE(f.cart.backend.requestsTo(path).size(), reaches ? 1 : 0);
        // The phone-customer saves drop the earlier phone customer when they start.
        if (operation == "phone" && reply != "offline")
            QVERIFY(!c.phoneCustomerOfflineData().has_value());
        // The server cart is reloaded once after a saved phone customer and not after a failed
        // one. The other two operations are not checked for this.
        if (operation == "phone")
            QCOMPARE(f.reloads, succeeds ? 1 : 0);
        // By now the planted record is gone, so a value here is the one built from the new answer.
        // Queued mode is left out of this check and of the drop check above.
        if (operation == "offline phone" && reply != "offline")
            QCOMPARE(c.phoneCustomerOfflineData().has_value(), succeeds);
    }

    // The offline cashier's phone customer as built from the answer's details.
    void offlinePhoneRecord_data() {
        QTest::addColumn<bool>("delivery");
        QTest::addColumn<QString>("details"); // JSON text, "" for no details
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("record"); // the record's JSON
        // Mixes the types on purpose: the fee and latitude are text, the longitude and client_id
        // are numbers. The rows using it expect numbers for the first three and client_id as the
        // text "77".
        const QString full = R"({"delivery_fee":"4.50","lat":"-36.84","lng":174.76,"name":"Ana L",)"
                             R"("client_id":77,"email":"ana@ex.com","address":"1 Quay St",)"
                             R"("phone":"021"})";
        // Without delivery the fee in the answer is ignored: "4.50" becomes 0.0, while the other
        // details are taken over.
        QTest::newRow("pickup: no fee")
            << false << full << "Ana"
            << "typed@ex.com"
            << R"({"delivery_fee":0.0,"lat":-36.84,"lng":174.76,"name":"Ana L","client_id":"77",)"
               R"("email":"ana@ex.com","address":"1 Quay St","phone":"021"})";
        QTest::newRow("delivery: fee as text")
            << true << full << "Ana"
            << "typed@ex.com"
            << R"({"delivery_fee":4.5,"lat":-36.84,"lng":174.76,"name":"Ana L","client_id":"77",)"
               R"("email":"ana@ex.com","address":"1 Quay St","phone":"021"})";
        // Text that is no number becomes null for that field alone: "abc" gives a null latitude
        // while "1.5" still gives 1.5. Email, address and phone are absent from the details, so
        // the typed values fill in, and the address keeps its leading spaces.
        QTest::newRow("latitude not a number")
            << true << R"({"delivery_fee":2,"lat":"abc","lng":"1.5","name":"Ana L"})"
            << "Ana"
            << "typed@ex.com"
            << R"({"delivery_fee":2.0,"lat":null,"lng":1.5,"name":"Ana L","client_id":null,)"
               R"("email":"typed@ex.com","address":"  9 Typed Rd","phone":"0800"})";
        // The name falls back to the typed first and last name; with an empty last name the result
        // is "Ana" with no trailing space. A null e-mail in the details and an empty typed one end
        // as null, not as "".
        QTest::newRow("no name: the typed names, trimmed")
            << false << R"({"email":null})"
            << "Ana"
            << ""
            << R"({"delivery_fee":0.0,"lat":null,"lng":null,"name":"Ana","client_id":null,)"
               R"("email":null,"address":"  9 Typed Rd","phone":"0800"})";
        // With no details at all the fee is null even for a delivery, which sets it apart from the
        // 0.0 of a pickup order whose answer did carry details.
        QTest::newRow("no details: the typed values")
            << true << ""
            << "Ana"
            << "typed@ex.com"
            << R"({"delivery_fee":null,"lat":null,"lng":null,"name":"Ana","client_id":null,)"
               R"("email":"typed@ex.com","address":"  9 Typed Rd","phone":"0800"})";
    }

    void offlinePhoneRecord() {
        QFETCH(bool, delivery);
        QFETCH(QString, details);
        QFETCH(QString, firstName);
        QFETCH(QString, email);
        QFETCH(QString, record);
        Fixture f;
        f.delivery = delivery;
        // Written out by hand because "details" sits beside "code" and "msg" at the top level of
        // the answer.
        FakeJson body{{"code", 1}, {"msg", "Saved"}};
        // An empty string is not valid JSON and could not be parsed, so the row without details
        // leaves the key out altogether.
        if (!details.isEmpty())
            body["details"] = FakeJson::parse(details.toStdString());
        f.cart.backend.setReply("POST", "/PhoneCustomerRegisters_posoffline",
                                FakeReply::json(body));
        const std::optional<model::PhoneCustomerOfflineModel> got =
            await(f.customers().savePhoneCustomerOfflineCashierOnly({}, firstName, "", email,
                                                                    "0800", "  9 Typed Rd"));
        // Has to come before got is dereferenced: on failure QVERIFY returns from the function, so
        // the lines below are not reached with an empty optional.
        QVERIFY(got.has_value());
        // The expected text is parsed and dumped as well, so spacing in the row does not matter.
        // Both sides are compared as strings, which makes a mismatch readable in the test output.
        QCOMPARE(QString::fromStdString(got->toJson().dump()),
                 QString::fromStdString(FakeJson::parse(record.toStdString()).dump()));
        // The caller and the provider must end up with the same record, so later readers of the
        // provider see what the save returned.
        QCOMPARE(f.customers().phoneCustomerOfflineData(), got);
        QCOMPARE(f.customers().customerFirstName(), firstName);
    }

    // "/PhoneCustomerRegisters" failing with 500: the form stays open with its loading dialog
    // closed once, and no phone customer is kept.
    void phoneCustomer500KeepsForm() {
        Fixture f;
        // Planted so that the final check shows the failed save dropping the earlier customer, not
        // just failing to add a new one.
        f.customers().setPhoneCustomerOfflineData(model::PhoneCustomerOfflineModel{.name = "Was"});
        f.cart.backend.setReply("POST", "/PhoneCustomerRegisters",
                                FakeReply::raw("down", "text/plain", 500));
        const feedback::PopupHandle loading = f.feedback.showLoadingPopup();
        // Cleared by the closing callback alone, so it stays true as long as the provider leaves
        // the form open for the cashier to correct and send again.
        bool formOpen = true;
        const bool saved = await(f.customers().savePhoneCustomer(
            {loading, [&formOpen] { formOpen = false; }}, "Ana", "", "", "021", "x"));
        QVERIFY(!saved);
        QVERIFY(formOpen);
        QCOMPARE(f.feedback.closed, QList<feedback::PopupHandle>{loading});
        QCOMPARE(f.feedback.lastMessage(), CustomerInfoProvider::kInvalidAddress);
        QVERIFY(!f.customers().phoneCustomerOfflineData().has_value());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code is included below, where the full class definition is already known.
POS_TEST_CLASS(CustomerInfoTest)
#include "tst_customer_info.moc"
