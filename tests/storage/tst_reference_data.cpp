/*
 * Checks how customers, tables, payment options, POS settings and printers are stored and read
 * back, and what the refresh and the sign-out remove or leave. The builders make small models,
 * which the tests save through LocalDatabase and read either with its getters or with direct SQL
 * where the column itself matters, such as a cleared password. Two tests use SQLite triggers to
 * make a delete fail partway and show that nothing was removed. The last test also needs a
 * credential store, which lies outside the database and is cleaned up separately.
 */
#include "database/daos/settings_dao.h"
#include "platform/credential_store.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QCoroTask>
#include <QTest>
#include <QUuid>

using storagetest::header;
using storagetest::line;
using storagetest::StorageFixture;

namespace {

// Password and token are filled in on purpose: a test can only show that they are not stored if
// they were there to begin with. The phone number is the same for every customer, so a search for
// part of it finds them all.
model::CustomerDetailsModel customer(const QString& clientId, const QString& email,
                                     const QString& first = QStringLiteral("Ann")) {
    model::CustomerDetailsModel c;
    c.clientId = clientId;
    c.merchantId = QStringLiteral("m1");
    c.firstName = first;
    c.lastName = QStringLiteral("Lee");
    c.emailAddress = email;
    c.contactPhone = QStringLiteral("0400 123 456");
    c.password = QStringLiteral("secret-hash");
    c.token = QStringLiteral("secret-token");
    c.availablePoints = 12.5;
    return c;
}

// The braces fill the model by position and all the values are strings, so a change in the order
// of its fields would still compile and put them in the wrong places.
model::TableDetailsModel table(const QString& id, const QString& merchant, const QString& name) {
    return model::TableDetailsModel{id, merchant, QStringLiteral("u1"), name, QString()};
}

// isEnabledOffline is not touched, so a test sees what the store makes of an option that says
// nothing about it.
model::PaymentOptionModel option(const QString& code, std::optional<QString> logo = std::nullopt) {
    model::PaymentOptionModel o;
    o.paymentCode = code;
    o.paymentName = code.toUpper();
    o.paymentLogo = logo;
    return o;
}

// The tests that use this item only count item rows, so an id and a name are enough.
model::ItemModel plainItem() {
    model::ItemModel item;
    item.itemId = QStringLiteral("1");
    item.itemName = QStringLiteral("A");
    return item;
}

// Address and USB ids stay nullopt unless given, which the matching test needs to tell a missing
// value from an equal one. The display name is left to the test that is about it.
model::PrinterDataModel printer(const QString& name, model::MyPrinterType type,
                                std::optional<QString> address = std::nullopt,
                                std::optional<QString> vendor = std::nullopt,
                                std::optional<QString> product = std::nullopt) {
    model::PrinterDataModel p;
    p.deviceName = name;
    p.typePrinter = type;
    p.address = address;
    p.vendorId = vendor;
    p.productId = product;
    return p;
}

} // namespace

// A slot with a _data partner runs once for each row, and every run makes its own StorageFixture,
// so one row does not build on the customers or printers of another.
class TestReferenceData : public QObject {
    Q_OBJECT
private slots:
    // With the e-mail address as the key, every customer without one collapsed into one row.
    void customersAreKeyedByClientId() {
        StorageFixture f;
        // Two customers without an address and two sharing one: four client ids must give four
        // rows.
        LocalDatabase::saveCustomersBatch({customer("1", ""), customer("2", ""),
                                           customer("3", "same@x.test"),
                                           customer("4", "same@x.test")});
        QCOMPARE(LocalDatabase::getAllCustomersFromLocalDB().size(), 4);
        // The row id is noted before the second save to show that the customer is updated in
        // place: Bea replaces Ann under the same id and the count stays at 4.
        const qint64 id = f.number("SELECT id FROM customers WHERE client_id = '2'");
        LocalDatabase::saveCustomer(customer("2", "new@x.test", "Bea"));
        QCOMPARE(f.number("SELECT id FROM customers WHERE client_id = '2'"), id);
        QCOMPARE(f.text("SELECT first_name FROM customers WHERE client_id = '2'"),
                 std::optional<QString>("Bea"));
        QCOMPARE(f.number("SELECT COUNT(*) FROM customers"), 4);
    }

    // If the list is written in chunks, losing one, such as a shorter last one, would show as a
    // count below 250. The empty list afterwards must leave the rows alone: it adds nothing and is
    // not a request to clear the table.
    void customerBatchStoresEveryChunk() {
        StorageFixture f;
        QList<model::CustomerDetailsModel> many;
        for (int i = 0; i < 250; ++i)
            many << customer(QString::number(i), QStringLiteral("c%1@x.test").arg(i));
        LocalDatabase::saveCustomersBatch(many);
        QCOMPARE(f.number("SELECT COUNT(*) FROM customers"), 250);
        LocalDatabase::saveCustomersBatch({});
        QCOMPARE(f.number("SELECT COUNT(*) FROM customers"), 250);
    }

    void customerReadsBackWithoutSecrets() {
        StorageFixture f;
        model::CustomerDetailsModel c = customer("9", "ann@x.test");
        // A JSON null has to come back as null and not as a text.
        c.authorUrl = model::Json();
        LocalDatabase::saveCustomer(c);
        const auto read = LocalDatabase::getAllCustomersFromLocalDB();
        QCOMPARE(read.size(), 1);
        QVERIFY(read[0].authorUrl.is_null());
        QCOMPARE(read[0].availablePoints, 12.5);
        QCOMPARE(read[0].password, QString());
        QCOMPARE(read[0].token, QString());
        // Looks at the columns themselves, because empty fields in the model could also mean that
        // the secrets were stored and only dropped on reading.
        QCOMPARE(f.number("SELECT COUNT(*) FROM customers WHERE password <> '' OR token <> ''"), 0);
    }

    void customerSearch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty finds all") << "" << QStringList({"1", "2", "3"});
        // SQLite's built-in LIKE and lower() fold only ASCII letters by default, so this row would
        // fail if the search left the matching of Ë and ë to them.
        QTest::newRow("capital letters") << "ZOË" << QStringList({"2"});
        QTest::newRow("e-mail in capitals") << "ANN@" << QStringList({"1"});
        // The shared number is 0400 123 456, which contains 123 4 with the blank included, so all
        // three customers match.
        QTest::newRow("phone part") << "123 4" << QStringList({"1", "2", "3"});
        // As LIKE patterns these two would match every phone number and "Ann".
        QTest::newRow("percent literal") << "0%" << QStringList({"3"});
        QTest::newRow("underscore literal") << "a_n" << QStringList();
    }
    void customerSearch() {
        QFETCH(QString, query);
        StorageFixture f;
        LocalDatabase::saveCustomersBatch({customer("1", "ann@x.test", "Ann"),
                                           customer("2", "z@x.test", "Zoë"),
                                           customer("3", "c@x.test", "Club 50%")});
        QStringList found;
        // The ids are collected in result order, so the comparison checks the sorting as well as
        // the matches.
        for (const auto& c : LocalDatabase::getAllCustomersWithFilter(query))
            found << c.clientId;
        QTEST(found, "expected");
    }

    void tablesUpsertAndDeletes() {
        StorageFixture f;
        LocalDatabase::saveAllActiveTables({table("1", "m1", "T1"), table("2", "m1", "T2")});
        // Saving the same list again must update the two rows and not add two more.
        LocalDatabase::saveAllActiveTables({table("1", "m1", "T1"), table("2", "m1", "T2")});
        QCOMPARE(f.number("SELECT COUNT(*) FROM tables"), 2);
        LocalDatabase::saveInactiveTable(table("1", "m1", "T1"));
        QCOMPARE(f.number("SELECT is_active FROM tables WHERE table_id = '1'"), 0);
        LocalDatabase::saveActiveTable(table("1", "m2", "T1 other merchant"));
        // The delete goes by table id, whatever the row's state: table 1 has just been saved as
        // active for m2, and no row with that id may be left.
        LocalDatabase::deleteSpecificInactiveTable("1");
        QCOMPARE(f.number("SELECT COUNT(*) FROM tables WHERE table_id = '1'"), 0);
        // Only the active T2 remains here, so clearing the inactive tables leaves the count at 1,
        // and clearing the active ones then brings it to 0.
        LocalDatabase::deleteAllInactiveTables();
        QCOMPARE(f.number("SELECT COUNT(*) FROM tables"), 1);
        LocalDatabase::deleteAllActiveTables();
        QCOMPARE(f.number("SELECT COUNT(*) FROM tables"), 0);
    }

    // The back end's list replaces the stored one: a method the merchant removed must not be
    // offered at an offline checkout.
    void paymentOptionsAreReplacedWhole() {
        StorageFixture f;
        LocalDatabase::savePaymentOptions({option("cash"), option("card", "card.png")});
        model::PaymentOptionModel offline = option("voucher");
        offline.isEnabledOffline = 1;
        // card is missing from this second list and must be gone afterwards, while cash is in both
        // lists and voucher is new.
        LocalDatabase::savePaymentOptions({option("cash"), offline});
        const auto stored = LocalDatabase::getPaymentOptions();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].paymentCode, std::optional<QString>("cash"));
        // A logo that was never set reads back as an empty text, not as nullopt, so a reader has
        // to test for emptiness and not just for presence.
        QCOMPARE(stored[0].paymentLogo, std::optional<QString>(QString()));
        // An option that does not say whether it works offline reads back as 0, not as unset.
        QCOMPARE(stored[0].isEnabledOffline, std::optional<qint64>(0));
        QCOMPARE(stored[1].paymentCode, std::optional<QString>("voucher"));
        QCOMPARE(stored[1].isEnabledOffline, std::optional<qint64>(1));
    }

    void posSettingsRoundTrip() {
        StorageFixture f;
        // Before the first save the result is empty, which lets a caller tell settings never
        // stored from stored defaults.
        QVERIFY(!LocalDatabase::getPosSettings());
        model::PosSettingsModel s;
        s.offerPrice = 20.0;
        s.countrySet = QStringLiteral("AU");
        s.currencyCode = QStringLiteral("AUD");
        s.pointsBaseAmount = 1.0;
        s.posUnattendedMinutes = 5;
        // The 250 milliseconds are there to be lost: 10:30:00.250 goes in and 10:30:00 comes back,
        // so times must not be relied on below a second.
        s.validFrom = QDateTime(QDate(2024, 3, 1), QTime(10, 30, 0, 250));
        // One entry goes in and an empty list comes out: this field does not survive being stored.
        s.timeListReady = {model::CarouselOptionModel{}};
        LocalDatabase::savePosSettings(s);
        // The second save must overwrite the first, as the table is to hold a single row of
        // settings.
        LocalDatabase::savePosSettings(s);
        QCOMPARE(f.number("SELECT COUNT(*) FROM pos_settings_table"), 1);
        const auto read = LocalDatabase::getPosSettings();
        QVERIFY(read);
        QCOMPARE(read->offerPrice, 20.0);
        QCOMPARE(read->countrySet, QStringLiteral("AU"));
        QCOMPARE(read->posUnattendedMinutes, 5);
        QCOMPARE(read->validFrom,
                 std::optional<QDateTime>(QDateTime(QDate(2024, 3, 1), QTime(10, 30))));
        QVERIFY(read->timeListReady.isEmpty());
        // The test never sets updatedAt, so the value comes from the store. The presence check has
        // to come first because the right side dereferences it, and the 5 seconds leave room for a
        // slow run.
        QVERIFY(read->updatedAt &&
                read->updatedAt->dateTime.secsTo(QDateTime::currentDateTime()) < 5);
    }

    void printersArePerUserAndKeepTheirName() {
        StorageFixture f;
        model::PrinterDataModel kitchen = printer("USB-1", model::MyPrinterType::usb);
        kitchen.displayName = QStringLiteral("Kitchen");
        LocalDatabase::savePrinterForASpecificUser("7", kitchen);
        // An empty name in a save does not erase the stored one, so Kitchen stays. Clearing it
        // takes updatePrinterDisplayName with nullopt, as further down.
        kitchen.displayName = QString();
        LocalDatabase::savePrinterForASpecificUser("7", kitchen); // rediscovered without a name
        LocalDatabase::savePrinterForASpecificUser(
            "8", printer("NET-1", model::MyPrinterType::network, "10.0.0.9"));
        const auto seven = LocalDatabase::getPrintersListForASpecificUser("7");
        // User and device name together identify a printer, so the repeated save leaves one entry,
        // and user 8's printer is not in this list.
        QCOMPARE(seven.size(), 1);
        QCOMPARE(seven[0].displayName, std::optional<QString>("Kitchen"));
        QCOMPARE(seven[0].address, std::optional<QString>(QString()));
        QCOMPARE(LocalDatabase::getPrintersListForASpecificUser("8").size(), 1);

        LocalDatabase::updatePrinterDisplayName("7", "USB-1", std::nullopt);
        QCOMPARE(LocalDatabase::getPrintersListForASpecificUser("7")[0].displayName, std::nullopt);
        LocalDatabase::updatePrinterDisplayName("7", "unknown", QStringLiteral("x")); // nothing
        LocalDatabase::deleteASpecificPrinterForASpecificUser("7", "USB-1");
        QVERIFY(LocalDatabase::getPrintersListForASpecificUser("7").isEmpty());
    }

    // User 7 has USB-A and USB-Z, both with vendor 42 and product 1, and the network printer NET-1
    // at 10.0.0.9. Each row describes a discovered printer. It counts as saved if that user has
    // one with the same device name, the same vendor and product, or the same address and kind.
    void savedPrinterMatch_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("saved");
        const int usb = int(model::MyPrinterType::usb);
        const int net = int(model::MyPrinterType::network);
        QTest::newRow("same device name") << "7"
                                          << "USB-A" << usb << ""
                                          << ""
                                          << "" << true;
        QTest::newRow("same vendor and product") << "7"
                                                 << "USB-B" << usb << ""
                                                 << "42"
                                                 << "1" << true;
        // Both ids have to agree: vendor 42 fits, but product 2 is not the stored 1.
        QTest::newRow("same vendor, other product") << "7"
                                                    << "USB-B" << usb << ""
                                                    << "42"
                                                    << "2" << false;
        // Missing values must not match each other. NET-1 was saved without USB ids and the USB
        // printers without an address, so treating absent as equal would make this unknown printer
        // look saved.
        QTest::newRow("usb without ids or address") << "7"
                                                    << "USB-C" << usb << ""
                                                    << ""
                                                    << "" << false;
        // Name, vendor and product all fit USB-A, but it belongs to user 7, so user 8 has no
        // match.
        QTest::newRow("other user") << "8"
                                    << "USB-A" << usb << ""
                                    << "42"
                                    << "1" << false;
        // The name differs from NET-1, so the match rests on the address and the kind alone.
        QTest::newRow("same address and kind") << "7"
                                               << "NET-2" << net << "10.0.0.9"
                                               << ""
                                               << "" << true;
        // The address is that of NET-1, but that one is a network printer: an address counts only
        // together with the kind.
        QTest::newRow("same address, other kind")
            << "7"
            << "BT-2" << int(model::MyPrinterType::bluetooth) << "10.0.0.9"
            << ""
            << "" << false;
    }
    void savedPrinterMatch() {
        QFETCH(QString, user);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, address);
        QFETCH(QString, vendor);
        QFETCH(QString, product);
        StorageFixture f;
        LocalDatabase::savePrinterForASpecificUser(
            "7", printer("USB-A", model::MyPrinterType::usb, std::nullopt, "42", "1"));
        // Shares both ids with USB-A, so the lookup for USB-B fits two saved printers and must
        // still answer true instead of failing on more than one result.
        LocalDatabase::savePrinterForASpecificUser(
            "7", printer("USB-Z", model::MyPrinterType::usb, std::nullopt, "42", "1"));
        LocalDatabase::savePrinterForASpecificUser(
            "7", printer("NET-1", model::MyPrinterType::network, "10.0.0.9"));
        // The columns hold plain texts, so an empty cell stands for a missing value. Without this
        // step the rows for missing ids would test empty strings instead of nullopt.
        const auto opt = [](const QString& s) {
            return s.isEmpty() ? std::optional<QString>() : std::optional<QString>(s);
        };
        const model::PrinterDataModel discovered =
            printer(name, model::MyPrinterType(type), opt(address), opt(vendor), opt(product));
        QTEST(LocalDatabase::checkIfADeviceIsSaved(user, discovered), "saved");
    }

    // The refresh runs twice: with the trigger in place it must throw and leave the item and the
    // customer, and once the trigger is dropped it must empty all six tables.
    void refreshEmptiesTheReferenceDataInOneTransaction() {
        StorageFixture f;
        LocalDatabase::saveItems("1", {plainItem()}, "dinein");
        LocalDatabase::saveCustomer(customer("1", "a@x.test"));
        LocalDatabase::savePaymentOptions({option("cash")});
        LocalDatabase::saveActiveTable(table("1", "m1", "T1"));
        // A table that cannot be emptied makes the whole wipe fail: nothing is half gone.
        f.exec("CREATE TRIGGER refuse BEFORE DELETE ON payment_options BEGIN "
               "SELECT RAISE(ABORT, 'refused'); END;");
        QVERIFY_THROWS_EXCEPTION(std::exception, LocalDatabase::refreshLocalData());
        QCOMPARE(f.number("SELECT COUNT(*) FROM items"), 1);
        QCOMPARE(f.number("SELECT COUNT(*) FROM customers"), 1);
        f.exec("DROP TRIGGER refuse;");
        LocalDatabase::refreshLocalData();
        // SQL cannot take a table name as a bound parameter, so the fixed names are inserted into
        // the query text.
        for (const char* t :
             {"categories", "items", "item_details", "tables", "customers", "payment_options"})
            QCOMPARE(f.number(qPrintable(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t))), 0);
    }

    void signOutIsAllOrNothing() {
        StorageFixture f;
        LocalDatabase::saveDeviceId("till-1");
        LocalDatabase::saveOrUpdateOrderSnapshot({.localOrderId = "waiting", .status = "queued"});
        LocalDatabase::saveCustomer(customer("1", "a@x.test"));
        f.exec("CREATE TRIGGER refuse BEFORE DELETE ON reviews BEGIN "
               "SELECT RAISE(ABORT, 'refused'); END;");
        // SQLite runs a delete trigger once per deleted row, so on an empty reviews table the
        // delete would pass. This row is what makes it refuse.
        f.exec("INSERT INTO reviews (review_id, rating) VALUES ('r1', 5);");
        // signOut is asynchronous: its failure reaches this check only because await runs the task
        // to its end and passes the exception on.
        QVERIFY_THROWS_EXCEPTION(std::exception, storagetest::await(LocalDatabase::signOut()));
        // The last step failed, so the queued order and the device id are still there.
        QCOMPARE(LocalDatabase::getPendingOrderCount(), 1);
        QVERIFY(f.db().settingsDao().getValue("deviceId"));
        QCOMPARE(f.number("SELECT COUNT(*) FROM customers"), 1);
    }

    // Fills the store as a till in use would, signs out once and checks each part. The address,
    // merchant key, paper size, receipt switch, printers, split session, queued cart and POS
    // settings stay; the user, device id, active cart, orders and items go.
    void signOutKeepsWhatOutlivesTheUser() {
        StorageFixture f;
        // The random suffix gives this run a store name of its own, so it does not touch the
        // entries of an installed application or of another run.
        platform::CredentialStore store(QStringLiteral("Mirtavo POS test ") +
                                        QUuid::createUuid().toString());
        LocalDatabase::setCredentialStore(&store);
        // LocalDatabase is given the address of a local object, so it must be reset before store
        // is destroyed. The guard is declared after store and therefore runs first, also when a
        // failed check returns early.
        const auto restore = qScopeGuard([&store] {
            LocalDatabase::setCredentialStore(nullptr);
            // The merchant key survives a sign-out and would otherwise stay in the credential
            // store after the test. The guard runs in a destructor, from which an exception would
            // end the program, so a failed removal is swallowed.
            try {
                storagetest::await(store.remove(LocalDatabase::kMerchantKey));
            } catch (...) {
            }
        });

        LocalDatabase::saveBaseUrl("pos.example.test");
        storagetest::await(LocalDatabase::saveMerchantKey("MK-1"));
        model::UserDetailsModel user{"m1", "Cash", "cashier", "PK-1", "", "3"};
        storagetest::await(LocalDatabase::saveUserDetails(user));
        LocalDatabase::saveDeviceId("till-1");
        LocalDatabase::savePaperSize(58);
        LocalDatabase::saveIsThankYouToBePrintedForCashier(false);
        LocalDatabase::savePrinterForASpecificUser("3",
                                                   printer("USB-1", model::MyPrinterType::usb));
        LocalDatabase::ensureSplitSessionHeader("77", "$", "5", 80);
        QList<model::CartItem> lines = {line("1")};
        // The two snapshots have the same lines and differ in the cart id: sign-out must drop
        // active_cart and keep queued-cart.
        LocalDatabase::saveCartSnapshot(header("active_cart"), lines);
        LocalDatabase::saveCartSnapshot(header("queued-cart"), lines);
        LocalDatabase::saveOrUpdateOrderSnapshot({.localOrderId = "w", .status = "queued"});
        LocalDatabase::saveItems("1", {plainItem()}, "dinein");
        LocalDatabase::savePosSettings(model::PosSettingsModel{});

        storagetest::await(LocalDatabase::signOut());

        QCOMPARE(LocalDatabase::getBaseUrl(), QStringLiteral("pos.example.test"));
        QCOMPARE(storagetest::await(LocalDatabase::getMerchantKey()), QStringLiteral("MK-1"));
        QCOMPARE(storagetest::await(LocalDatabase::getUserDetails()), model::UserDetailsModel{});
        // Reads the store directly, because empty user details alone could also come from a
        // missing settings record while the key was still there.
        QCOMPARE(storagetest::await(store.read(LocalDatabase::kPosKeyCredential)), std::nullopt);
        QVERIFY(!f.db().settingsDao().getValue("deviceId"));
        QCOMPARE(LocalDatabase::getPaperSize(), 58);
        QVERIFY(!LocalDatabase::getIsThankYouToBePrintedForCashier());
        QCOMPARE(LocalDatabase::getPrintersListForASpecificUser("3").size(), 1);
        QVERIFY(LocalDatabase::hasActiveSplitSessionForServerCart("77"));
        QVERIFY(LocalDatabase::getCartSnapshotBundle("queued-cart"));
        QVERIFY(!LocalDatabase::getCartHeaderById("active_cart"));
        // The waiting order w goes too: sign-out does not hold back for orders that are not
        // uploaded yet.
        QCOMPARE(f.number("SELECT COUNT(*) FROM orders"), 0);
        QCOMPARE(f.number("SELECT COUNT(*) FROM items"), 0);
        QVERIFY(LocalDatabase::getPosSettings());
    }
};

POS_TEST_CLASS(TestReferenceData)
#include "tst_reference_data.moc"
