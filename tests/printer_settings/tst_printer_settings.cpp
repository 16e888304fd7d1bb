/*
 * Checks PrinterSettingsProvider against a settings table in a fresh home folder: which keys it
 * reads and writes, and what happens when loads, setters, failures and destruction overlap. Home
 * seeds and inspects the table with plain SQL, so the expected rows never pass through the
 * provider. kSections drives the tests that cover the sections one by one. start() runs a
 * coroutine as far as it gets and reports its end in an Outcome. HeldSource parks reads on a Gate,
 * so a test can act in the middle of a load, then open the gate and check the result on the next
 * line.
 */
#include "providers/printer_settings/printer_settings_provider.h"

#include "database/app_database.h"
#include "temp_home.h"
#include "test_registry.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QSignalSpy>
#include <QTest>

#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using Provider = PrinterSettingsProvider;

// A fresh home folder with a fresh settings table for the fixture's lifetime.
class Home {
public:
    // m_home is constructed before this body runs, so the temporary home is in place by the time
    // AppDatabase is created.
    Home() { LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>()); }
    // The body runs before m_home is destroyed, so LocalDatabase lets go of the database while the
    // temporary home still exists.
    ~Home() { LocalDatabase::setDatabase(nullptr); }

    SQLite::Database& sqlite() { return LocalDatabase::database().executor().sqlite(); }
    // A plain INSERT with no replace clause, so a test should store each key once per Home.
    // SQLiteCpp throws if the statement fails.
    void store(const QString& key, const QString& value) {
        SQLite::Statement st(sqlite(), "INSERT INTO settings (key, value) VALUES (?, ?)");
        st.bind(1, key.toStdString());
        st.bind(2, value.toStdString());
        st.exec();
    }
    std::optional<QString> stored(const QString& key) {
        SQLite::Statement st(sqlite(), "SELECT value FROM settings WHERE key = ?");
        st.bind(1, key.toStdString());
        // No row gives nullopt, which keeps "never written" apart from a row holding empty text.
        if (!st.executeStep())
            return std::nullopt;
        return QString::fromStdString(st.getColumn(0).getString());
    }
    int rowCount() {
        SQLite::Statement st(sqlite(), "SELECT COUNT(*) FROM settings");
        // COUNT(*) yields one row even for an empty table, so the result of the step needs no
        // check.
        st.executeStep();
        return st.getColumn(0).getInt();
    }

private:
    testsupport::TempHome m_home;
};

// The sections as the receipt runs from head to foot, with the cashier reader and writer of each.
struct Section {
    // The stem of both kinds of key: "Tax" becomes isTaxToBePrintedForCashier in the table and
    // cashierTax or waiterTax in the provider's maps.
    const char* name;
    bool (Provider::*get)() const;
    QCoro::Task<void> (Provider::*set)(bool);
};
// The order matters: nothingStoredReadsEverySwitchOn compares entry i with entry i of the
// provider's toggle lists.
const Section kSections[] = {
    {"OrderDetailsHeading", &Provider::cashierOrderDetailsHeading,
     &Provider::setCashierOrderDetailsHeading},
    {"PaidNotPaid", &Provider::cashierPaidNotPaid, &Provider::setCashierPaidNotPaid},
    {"TransactionDate", &Provider::cashierTransactionDate, &Provider::setCashierTransactionDate},
    {"OrderId", &Provider::cashierOrderId, &Provider::setCashierOrderId},
    {"CustomerDetails", &Provider::cashierCustomerDetails, &Provider::setCashierCustomerDetails},
    {"OrderType", &Provider::cashierOrderType, &Provider::setCashierOrderType},
    {"PaymentType", &Provider::cashierPaymentType, &Provider::setCashierPaymentType},
    {"LessVoucher", &Provider::cashierLessVoucher, &Provider::setCashierLessVoucher},
    {"Points", &Provider::cashierPoints, &Provider::setCashierPoints},
    {"SubTotal", &Provider::cashierSubTotal, &Provider::setCashierSubTotal},
    {"DeliveryFee", &Provider::cashierDeliveryFee, &Provider::setCashierDeliveryFee},
    {"PackagingFee", &Provider::cashierPackagingFee, &Provider::setCashierPackagingFee},
    {"Tax", &Provider::cashierTax, &Provider::setCashierTax},
    {"Total", &Provider::cashierTotal, &Provider::setCashierTotal},
    {"MerchantDetails", &Provider::cashierMerchantDetails, &Provider::setCashierMerchantDetails},
    {"ThankYou", &Provider::cashierThankYou, &Provider::setCashierThankYou},
};
constexpr int kSectionCount = int(std::size(kSections));

// For the section "Tax" and the role "Cashier" this gives isTaxToBePrintedForCashier. The role
// needs its capital letter here, while the provider's map keys start with it in lower case.
QString settingsKey(const Section& section, const char* role) {
    return QStringLiteral("is%1ToBePrintedFor%2")
        .arg(QLatin1String(section.name), QLatin1String(role));
}

// How a coroutine ended, seen from outside.
struct Outcome {
    // Set on failure as well as on success, so a test that expects success must look at error too.
    bool done = false;
    std::optional<QString> error;
};
// Both parameters are taken by value and so live in the coroutine frame. They stay valid after
// start() has returned and the coroutine is still suspended.
QCoro::Task<void> track(QCoro::Task<void> task, std::shared_ptr<Outcome> outcome) {
    try {
        co_await task;
    } catch (const std::exception& e) {
        // The text is copied because the exception object is gone once the handler ends.
        outcome->error = QString::fromUtf8(e.what());
    }
    outcome->done = true;
}
std::shared_ptr<Outcome> start(QCoro::Task<void> task) {
    auto outcome = std::make_shared<Outcome>();
    // QCoro tasks start eagerly, so track() runs inside this call up to its first real suspension.
    // Dropping the task object on return does not cancel the coroutine, which fills in the shared
    // outcome later.
    auto running = track(std::move(task), outcome);
    return outcome;
}

// Holds coroutines until it is opened; opening resumes them at once, in the order they came.
class Gate {
public:
    auto wait() {
        struct Awaiter {
            Gate& gate;
            // Once the gate is open, waiting no longer suspends. A retry after open() therefore
            // runs straight through.
            bool await_ready() const noexcept { return gate.m_open; }
            void await_suspend(std::coroutine_handle<> handle) { gate.m_waiting.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }
    void open() {
        // Set before anything is resumed, so a coroutine that waits again while it is being
        // resumed passes through instead of parking for good.
        m_open = true;
        // The list is moved out first because a resumed coroutine may call wait() on this gate,
        // and growing the vector during the loop would invalidate its iterators.
        auto waiting = std::move(m_waiting);
        for (auto handle : waiting)
            handle.resume();
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

// The settings table, read at once, whose answers arrive only when the test opens the gate: a
// load stays in flight for as long as the test needs.
class HeldSource : public PrinterSettingsSource {
public:
    Gate gate;
    // When false, reads answer without touching the gate, for tests that need a finished load
    // first.
    bool holding = true;
    // Counts calls of readPaperSize, including those that later fail. The tests use it to tell how
    // many loads really reached the source.
    int paperReads = 0;
    std::optional<QString> failRead;
    std::optional<QString> failWrite;

    QCoro::Task<int> readPaperSize() override {
        ++paperReads;
        // Read before the wait, so the answer is a snapshot from when the load began. A value
        // written while the gate is shut would not show up in it.
        const int value = LocalDatabase::getPaperSize();
        if (holding)
            co_await gate.wait();
        // Checked after the wait, so the failure arrives late, when several callers may already
        // depend on the load.
        if (failRead)
            throw std::runtime_error(failRead->toStdString());
        co_return value;
    }
    QCoro::Task<bool> readToggle(const PrinterToggle& toggle) override {
        // The toggle is used only before the wait, so a suspended read no longer needs the
        // reference it was given.
        const bool value = toggle.getter();
        if (holding)
            co_await gate.wait();
        co_return value;
    }
    QCoro::Task<void> writeToggle(const PrinterToggle& toggle, bool value) override {
        // Thrown before the setter runs, so a failed write leaves the table untouched. As this is
        // a coroutine, the exception reaches whoever awaits the task.
        if (failWrite)
            throw std::runtime_error(failWrite->toStdString());
        toggle.setter(value);
        co_return;
    }
};

// A failed check here is recorded but returns only from this helper, so the calling test carries
// on with its next line.
void loadAtOnce(Provider& provider) {
    const auto loaded = start(provider.load());
    QVERIFY(loaded->done);
    QCOMPARE(loaded->error, std::nullopt);
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Each test declares its own Home ahead of the provider, so nothing carries over
// and the provider is destroyed while the database is still set.
class TestPrinterSettingsProvider : public QObject {
    Q_OBJECT
private slots:
    void nothingStoredReadsEverySwitchOn() {
        Home home;
        Provider provider;
        for (const Section& section : kSections)
            QVERIFY2((provider.*section.get)(), section.name);
        // The defaults must hold even before a load: all cashier switches on and a paper size of
        // 80.
        QCOMPARE(provider.paperSize(), 80);
        QVERIFY(!provider.isLoaded());

        QSignalSpy changed(&provider, &Provider::changed);
        loadAtOnce(provider);
        QVERIFY(provider.isLoaded());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.paperSize(), 80);
        QCOMPARE(provider.cashierValues().size(), kSectionCount);
        QCOMPARE(provider.waiterValues().size(), kSectionCount);
        for (const Section& section : kSections) {
            QVERIFY2((provider.*section.get)(), section.name);
            // Section has no waiter getters, so the waiter side is read through the map. A missing
            // key would read as false and fail the check.
            QVERIFY(provider.waiterValues().value(QStringLiteral("waiter") + section.name));
        }
        // The settings page lists the switches from the receipt's head to its foot.
        for (int i = 0; i < kSectionCount; ++i) {
            QCOMPARE(Provider::cashierToggles().at(i).key,
                     QStringLiteral("cashier") + kSections[i].name);
            QCOMPARE(Provider::waiterToggles().at(i).key,
                     QStringLiteral("waiter") + kSections[i].name);
        }
        // Loading defaults must not write them back.
        QCOMPARE(home.rowCount(), 0);
    }

    void storedSwitchReadsBack_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("role");
        for (int i = 0; i < kSectionCount; ++i) {
            // Two rows for each section, so a key that mixes up the roles fails under a name such
            // as "Tax Waiter".
            for (const char* role : {"Cashier", "Waiter"})
                QTest::addRow("%s %s", kSections[i].name, role) << i << QString::fromLatin1(role);
        }
    }
    // One switch stored off, every other one absent: only that switch reads off, in its role.
    void storedSwitchReadsBack() {
        QFETCH(int, section);
        QFETCH(QString, role);
        Home home;
        home.store(settingsKey(kSections[section], role.toLatin1().constData()),
                   QStringLiteral("false"));
        home.store(QStringLiteral("paperSize"), QStringLiteral("58"));
        Provider provider;
        loadAtOnce(provider);

        QCOMPARE(provider.paperSize(), 58);
        // For the role "Waiter" and the section "Tax" this is "waiterTax", the one key expected to
        // be false across both maps.
        const QString offKey = role.toLower() + kSections[section].name;
        for (const auto* values : {&provider.cashierValues(), &provider.waiterValues()}) {
            QCOMPARE(values->size(), kSectionCount);
            for (auto it = values->cbegin(); it != values->cend(); ++it)
                QVERIFY2(it.value() == (it.key() != offKey), qPrintable(it.key()));
        }
        // The cashier getters must agree with the map. In a Waiter row all of them stay true.
        for (int i = 0; i < kSectionCount; ++i)
            QCOMPARE((provider.*kSections[i].get)(), !(role == "Cashier" && i == section));
    }

    void setterWritesItsOwnKey_data() {
        QTest::addColumn<int>("section");
        for (int i = 0; i < kSectionCount; ++i)
            QTest::addRow("%s", kSections[i].name) << i;
    }
    // Each setter writes the settings key of its own section, and only that one, which the next
    // start reads back. The voucher setter's own name differs from its key.
    void setterWritesItsOwnKey() {
        QFETCH(int, section);
        Home home;
        {
            // The inner scope ends the first provider, so the one after it can know the switch
            // only from the table.
            Provider provider;
            loadAtOnce(provider);
            QSignalSpy changed(&provider, &Provider::changed);
            // With an empty table every switch loads as on, so false is a real change for each
            // section.
            const auto written = start((provider.*kSections[section].set)(false));
            QVERIFY(written->done);
            QCOMPARE(written->error, std::nullopt);
            QCOMPARE(changed.count(), 1);
            QVERIFY(!(provider.*kSections[section].get)());
            QCOMPARE(home.stored(settingsKey(kSections[section], "Cashier")), u"false"_qs);
            // One row in total, together with the expected key just found, shows that no other key
            // was written.
            QCOMPARE(home.rowCount(), 1);
        }
        Provider nextStart;
        loadAtOnce(nextStart);
        for (int i = 0; i < kSectionCount; ++i)
            QCOMPARE((nextStart.*kSections[i].get)(), i != section);
    }

    void setterWithTheCurrentValue_data() {
        QTest::addColumn<bool>("loadFirst");
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("writes");
        QTest::newRow("loaded, same value") << true << true << false;
        QTest::newRow("loaded, new value") << true << false << true;
        // Before a load the stored value is unknown, so the write happens.
        QTest::newRow("not loaded, default value") << false << true << true;
    }
    void setterWithTheCurrentValue() {
        QFETCH(bool, loadFirst);
        QFETCH(bool, value);
        QFETCH(bool, writes);
        Home home;
        Provider provider;
        if (loadFirst)
            loadAtOnce(provider);
        QSignalSpy changed(&provider, &Provider::changed);
        QVERIFY(start(provider.setCashierTax(value))->done);
        // The table starts empty, so the row count shows whether the setter wrote. The signal is
        // expected exactly when a write happens, even if the value in memory stays the same, as in
        // the last data row.
        QCOMPARE(home.rowCount(), writes ? 1 : 0);
        QCOMPARE(changed.count(), writes ? 1 : 0);
        QCOMPARE(provider.cashierTax(), value);
    }

    // A setter before any load must not stand in for the load: the switches stored off earlier
    // still read off once the receipt loads.
    void setterBeforeLoadStillLetsTheLoadRead() {
        Home home;
        home.store(QStringLiteral("isTaxToBePrintedForCashier"), QStringLiteral("false"));
        home.store(QStringLiteral("isTotalToBePrintedForWaiter"), QStringLiteral("false"));
        home.store(QStringLiteral("paperSize"), QStringLiteral("58"));
        Provider provider;
        QVERIFY(start(provider.setCashierThankYou(false))->done);
        QVERIFY(!provider.cashierThankYou());
        // Writing one switch must not mark the provider as loaded, or the load below would have
        // nothing to do.
        QVERIFY(!provider.isLoaded());

        loadAtOnce(provider);
        QVERIFY(provider.isLoaded());
        QVERIFY(!provider.cashierTax());
        QVERIFY(!provider.cashierThankYou());
        // Total is stored off for the waiter only, so the cashier's switch must stay on.
        QVERIFY(provider.cashierTotal());
        QVERIFY(!provider.waiterValues().value(QStringLiteral("waiterTotal")));
        QCOMPARE(provider.paperSize(), 58);
    }

    void secondLoadJoinsTheRunningOne() {
        Home home;
        home.store(QStringLiteral("isPointsToBePrintedForCashier"), QStringLiteral("false"));
        auto source = std::make_shared<HeldSource>();
        Provider provider(source);
        QSignalSpy changed(&provider, &Provider::changed);

        const auto first = start(provider.load());
        const auto second = start(provider.load());
        QVERIFY(provider.isLoading());
        QVERIFY(!first->done);
        QVERIFY(!second->done);
        // Both calls are pending, yet the source was asked once: the second caller waits on the
        // first read.
        QCOMPARE(source->paperReads, 1);

        // open() resumes the waiting coroutines inside this call, so both outcomes can be checked
        // without an event loop.
        source->gate.open();
        QVERIFY(first->done);
        QVERIFY(second->done);
        QCOMPARE(first->error, std::nullopt);
        QCOMPARE(second->error, std::nullopt);
        QVERIFY(!provider.isLoading());
        QVERIFY(!provider.cashierPoints());
        QCOMPARE(changed.count(), 1);

        // Loaded: no further read.
        QVERIFY(start(provider.load())->done);
        QCOMPARE(source->paperReads, 1);
    }

    void failedLoadReachesEveryCallerAndIsTriedAgain() {
        Home home;
        home.store(QStringLiteral("isTaxToBePrintedForCashier"), QStringLiteral("false"));
        auto source = std::make_shared<HeldSource>();
        source->failRead = QStringLiteral("disk I/O error");
        Provider provider(source);
        QSignalSpy changed(&provider, &Provider::changed);

        const auto first = start(provider.load());
        const auto second = start(provider.load());
        // The gate stays open from here on, so the retry further down is not held.
        source->gate.open();
        QCOMPARE(first->error, u"disk I/O error"_qs);
        QCOMPARE(second->error, u"disk I/O error"_qs);
        QVERIFY(!provider.isLoaded());
        QVERIFY(!provider.isLoading());
        // The table says off, but the load failed before its values were taken over, so the switch
        // still shows its default.
        QVERIFY(provider.cashierTax());
        QCOMPARE(changed.count(), 0);

        source->failRead.reset();
        loadAtOnce(provider);
        // One read for the two callers that shared the failed load, and one for the retry.
        QCOMPARE(source->paperReads, 2);
        QVERIFY(!provider.cashierTax());
    }

    void setterDuringLoadWaitsForIt_data() {
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("writes");
        QTest::newRow("switched off") << false << true;
        // The load brings the value the setter asks for: nothing left to write.
        QTest::newRow("as stored") << true << false;
    }
    // The load has read the tax switch on, and its answer is still on its way when the user
    // switches tax. The switch must end as the user set it, in memory and on disk.
    void setterDuringLoadWaitsForIt() {
        QFETCH(bool, value);
        QFETCH(bool, writes);
        Home home;
        auto source = std::make_shared<HeldSource>();
        Provider provider(source);
        QSignalSpy changed(&provider, &Provider::changed);

        const auto loading = start(provider.load());
        const auto setting = start(provider.setCashierTax(value));
        // The setter must wait for the load. If it wrote at once, the older snapshot could then
        // overwrite the user's choice in memory.
        QVERIFY(!setting->done);
        QCOMPARE(home.rowCount(), 0);

        source->gate.open();
        QVERIFY(loading->done);
        QVERIFY(setting->done);
        QCOMPARE(setting->error, std::nullopt);
        QCOMPARE(provider.cashierTax(), value);
        // Where nothing is written the key must be absent, not stored as "true", since the switch
        // was on by default.
        QCOMPARE(home.stored(QStringLiteral("isTaxToBePrintedForCashier")),
                 writes ? std::optional<QString>(value ? u"true"_qs : u"false"_qs) : std::nullopt);
        // The load signals once and a setter that writes signals once more, giving 2. A setter
        // with nothing to change leaves it at 1.
        QCOMPARE(changed.count(), writes ? 2 : 1);
    }

    void failedWriteLeavesTheSwitchAsItWas() {
        Home home;
        auto source = std::make_shared<HeldSource>();
        // The load has to finish at once, as this test is about the write alone.
        source->holding = false;
        Provider provider(source);
        loadAtOnce(provider);
        QSignalSpy changed(&provider, &Provider::changed);
        source->failWrite = QStringLiteral("database is locked");

        const auto setting = start(provider.setCashierSubTotal(false));
        QCOMPARE(setting->error, u"database is locked"_qs);
        // The switch in memory must not run ahead of the table: no new value and no signal after a
        // failed write.
        QVERIFY(provider.cashierSubTotal());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(home.rowCount(), 0);
    }

    // The root goes away while the settings are still being read (the window closes at start).
    void destroyedWhileLoading() {
        Home home;
        auto source = std::make_shared<HeldSource>();
        auto provider = std::make_unique<Provider>(source);
        const auto loading = start(provider->load());
        const auto setting = start(provider->setCashierTax(false));
        // Both coroutines are still suspended here. The test's own shared_ptr keeps the source and
        // its gate alive, so they can still be resumed.
        provider.reset();
        source->gate.open();
        // Both callers must come to an end rather than hang, and the pending setter must not write
        // after the provider has gone.
        QVERIFY(loading->done);
        QVERIFY(setting->done);
        QCOMPARE(home.rowCount(), 0);
    }
};

POS_TEST_CLASS(TestPrinterSettingsProvider)
#include "tst_printer_settings.moc"
