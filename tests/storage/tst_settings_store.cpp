/*
 * Checks how switches, texts, numbers and JSON records are kept in the key and value table for
 * settings, and what a reader returns when a key is missing, its value is malformed or the table
 * is gone. Malformed values are put in with storeRaw, past the setters. Keys and type labels are
 * checked with direct SQL, since a getter and a setter sharing a wrong key would still agree with
 * each other. POS_RECEIPT_SECTIONS applies a local macro to the receipt sections, so the tests
 * need not list them.
 */
#include "database/daos/settings_dao.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QTest>
#include <QThread>

using storagetest::StorageFixture;

namespace {

// Writes a text as it is, such as yes for a switch. If the key exists, only its value is replaced
// and the other columns stay; excluded is SQLite's name for the row that could not be inserted.
void storeRaw(StorageFixture& f, const QString& key, const QString& value) {
    SQLite::Statement st(f.sqlite(), "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT "
                                     "(key) DO UPDATE SET value = excluded.value");
    // SQLite counts parameters from 1. Binding also means that the quotes in the JSON texts need
    // no escaping.
    st.bind(1, key.toStdString());
    st.bind(2, value.toStdString());
    st.exec();
}

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    // The word true counts in any mix of capitals, but a leading blank, yes or 1 already reads as
    // false.
    void flagsReadTrueOnlyForTheWordTrue_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("True") << "True" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("leading blank") << " true" << false;
        QTest::newRow("empty") << "" << false;
    }
    void flagsReadTrueOnlyForTheWordTrue() {
        QFETCH(QString, stored);
        StorageFixture f;
        storeRaw(f, "isRetailMode", stored);
        QTEST(LocalDatabase::getIsRetailMode(), "expected");
        // A receipt switch reads the text by the same rule.
        storeRaw(f, "isTaxToBePrintedForCashier", stored);
        // With no key this switch reads true, yet with an empty or unknown text it reads false:
        // the default stands in for a missing key, not for a bad value.
        QTEST(LocalDatabase::getIsTaxToBePrintedForCashier(), "expected");
    }

    void missingKeysGiveTheirDefaults() {
        StorageFixture f;
        QVERIFY(!LocalDatabase::getIsOfflineMode());
        QVERIFY(!LocalDatabase::getIsOnMaxHomePage());
        QVERIFY(!LocalDatabase::getIsMaxHomeMode());
        QVERIFY(!LocalDatabase::getIsRetailMode());
// The macro takes two names because POS_RECEIPT_SECTIONS passes two for each section; the setter's
// name matters in POS_FLIP below.
#define POS_CHECK_DEFAULT(Section, CashierSetter)                                                  \
    QVERIFY(LocalDatabase::getIs##Section##ToBePrintedForCashier());                               \
    QVERIFY(LocalDatabase::getIs##Section##ToBePrintedForWaiter());
        POS_RECEIPT_SECTIONS(POS_CHECK_DEFAULT)
#undef POS_CHECK_DEFAULT
        QCOMPARE(LocalDatabase::getPaperSize(), 80);
        QCOMPARE(LocalDatabase::getBaseUrl(), QString());
        QCOMPARE(LocalDatabase::getMerchantInfo(), model::MerchantInfo{});
        QCOMPARE(LocalDatabase::getDefaultPaymentMethod(), model::PaymentOptionModel{});
        QCOMPARE(f.number("SELECT COUNT(*) FROM settings"), 0); // reading wrote nothing
    }

    // Each of the 32 setters writes its own key, so a reader of the key sees what was set.
    void everyReceiptSwitchWritesItsKey() {
        StorageFixture f;
        QStringList written;
// The waiter's switch is read between the two saves, while it should still have its default of
// true. If the cashier's setter wrote the waiter's key, that check would fail. The cashier
// setter's name is a separate parameter, so it may differ from the getter's.
#define POS_FLIP(Section, CashierSetter)                                                           \
    LocalDatabase::saveIs##CashierSetter##ToBePrintedForCashier(false);                            \
    QVERIFY(!LocalDatabase::getIs##Section##ToBePrintedForCashier());                              \
    QVERIFY(LocalDatabase::getIs##Section##ToBePrintedForWaiter());                                \
    LocalDatabase::saveIs##Section##ToBePrintedForWaiter(false);                                   \
    QVERIFY(!LocalDatabase::getIs##Section##ToBePrintedForWaiter());
        POS_RECEIPT_SECTIONS(POS_FLIP)
#undef POS_FLIP
        SQLite::Statement st(f.sqlite(), "SELECT key, value, type FROM settings ORDER BY key");
        while (st.executeStep()) {
            written << QString::fromStdString(st.getColumn(0).getString());
            QCOMPARE(st.getColumn(1).getString(), std::string("false"));
            QCOMPARE(st.getColumn(2).getString(), std::string("bool"));
        }
        // Each section has a cashier and a waiter switch, so 32 keys come from 16 sections. Two
        // setters writing the same key would lower the count.
        QCOMPARE(written.size(), 32);
        // These keys are written out in full, independent of the macro. After a rename, a value
        // stored under the old key would no longer be found and the switch would fall back to its
        // default.
        QVERIFY(written.contains("isLessVoucherToBePrintedForCashier"));
        QVERIFY(written.contains("isOrderDetailsHeadingToBePrintedForWaiter"));
        for (const QString& key : written)
            QVERIFY2(key.startsWith("is") && (key.endsWith("ToBePrintedForCashier") ||
                                              key.endsWith("ToBePrintedForWaiter")),
                     qPrintable(key));
    }

    void modeSwitchesUseTheirKeys() {
        StorageFixture f;
        LocalDatabase::saveIsMaxHomeMode(true);
        LocalDatabase::saveIsOnMaxHomePage(true);
        LocalDatabase::saveIsOfflineMode(true);
        // The double s is part of the stored key. Correcting the spelling in the code alone would
        // make switches already saved read as their default.
        QCOMPARE(f.text("SELECT value FROM settings WHERE key = 'issMaxHomeMode'"),
                 std::optional<QString>("true"));
        QVERIFY(LocalDatabase::getIsMaxHomeMode());
        QVERIFY(LocalDatabase::getIsOnMaxHomePage());
        QVERIFY(LocalDatabase::getIsOfflineMode());
        // Retail mode was not set, so it must still be false; this shows that none of the three
        // saves wrote its key.
        QVERIFY(!LocalDatabase::getIsRetailMode());
    }

    // A text that is not a number gives 80, the same as a missing key, and not the 0 that a failed
    // QString::toInt returns.
    void paperSize_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("58") << "58" << 58;
        QTest::newRow("not a number") << "abc" << 80;
        QTest::newRow("empty") << "" << 80;
    }
    void paperSize() {
        QFETCH(QString, stored);
        StorageFixture f;
        storeRaw(f, "paperSize", stored);
        QTEST(LocalDatabase::getPaperSize(), "expected");
    }

    // Without the table a read fails inside SQLite. Switches and the paper size then give the same
    // defaults as for a missing key, but a caller of getBaseUrl has to expect an exception.
    void switchesFallBackWhenTheStoreFails() {
        StorageFixture f;
        f.exec("DROP TABLE settings;");
        QVERIFY(!LocalDatabase::getIsOfflineMode());
        QVERIFY(LocalDatabase::getIsPointsToBePrintedForWaiter());
        QCOMPARE(LocalDatabase::getPaperSize(), 80);
        // The texts and records let the failure through.
        QVERIFY_THROWS_EXCEPTION(std::exception, LocalDatabase::getBaseUrl());
    }

    // Valid JSON is not enough: a list, an empty object or an object without the needed keys also
    // gives an empty record. The last row must not produce a user who has only the name Ann.
    void unreadableRecordsReadEmpty_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty text") << "";
        QTest::newRow("a list") << "[1, 2]";
        QTest::newRow("empty object") << "{}";
        QTest::newRow("not JSON") << "{user";
        QTest::newRow("missing keys") << "{\"name\": \"Ann\"}";
    }
    void unreadableRecordsReadEmpty() {
        QFETCH(QString, stored);
        StorageFixture f;
        storeRaw(f, "userDetails", stored);
        storeRaw(f, "merchantInfo", stored);
        storeRaw(f, "defaultPaymentOption", stored);
        QCOMPARE(storagetest::await(LocalDatabase::getUserDetails()), model::UserDetailsModel{});
        QCOMPARE(LocalDatabase::getMerchantInfo(), model::MerchantInfo{});
        QCOMPARE(LocalDatabase::getDefaultPaymentMethod(), model::PaymentOptionModel{});
    }

    void recordsRoundTrip() {
        StorageFixture f;
        model::PaymentOptionModel cash;
        cash.paymentCode = QStringLiteral("cash");
        cash.paymentName = QStringLiteral("Cash");
        cash.isEnabledOffline = 1;
        LocalDatabase::saveDefaultPaymentMethod(cash);
        QCOMPARE(LocalDatabase::getDefaultPaymentMethod(), cash);
        // The type column labels the stored text: json for a record, int for the paper size and
        // bool for the switches.
        QCOMPARE(f.text("SELECT type FROM settings WHERE key = 'defaultPaymentOption'"),
                 std::optional<QString>("json"));
        LocalDatabase::savePaperSize(58);
        QCOMPARE(f.text("SELECT type FROM settings WHERE key = 'paperSize'"),
                 std::optional<QString>("int"));
    }

    void savingTwiceKeepsTheFirstCreationTime() {
        StorageFixture f;
        LocalDatabase::saveBaseUrl("one.test");
        // Both times are set back by hand, because two saves within the same second could give
        // equal times and would not show which one was kept. After the next save created_at must
        // still be 1000 and updated_at must be later.
        f.exec("UPDATE settings SET created_at = 1000, updated_at = 1000 WHERE key = 'baseUrl'");
        LocalDatabase::saveBaseUrl("two.test:8443");
        QCOMPARE(LocalDatabase::getBaseUrl(), QStringLiteral("two.test:8443"));
        QCOMPARE(f.number("SELECT COUNT(*) FROM settings WHERE key = 'baseUrl'"), 1);
        QCOMPARE(f.number("SELECT created_at FROM settings WHERE key = 'baseUrl'"), 1000);
        QVERIFY(f.number("SELECT updated_at FROM settings WHERE key = 'baseUrl'") > 1000);
    }
};

POS_TEST_CLASS(TestSettingsStore)
#include "tst_settings_store.moc"
