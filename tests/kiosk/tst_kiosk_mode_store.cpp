/*
 * Checks the kiosk's stored settings: their defaults, their way through the file and back, damaged
 * values, and the notice given when the kiosk flag changes. Each test starts with its own
 * temporary home, so no value comes from an earlier test. KioskModeStore works through the shared
 * PreferenceStore instance, so the tests call reload() or open a second store on the same file to
 * see what was really written.
 */
#include "temp_home.h"
#include "test_registry.h"

#include "data/kiosk_mode_store.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace {

// Writes the preference file by hand, as another version or a damaged disk might have left it.
void writePreferences(const QByteArray& json) {
    // The folder may not exist yet in a new home, so it is made first. The reload at the end is
    // needed because the shared store does not know about a file written behind its back.
    const QString path = platform::PreferenceStore::instance().filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
    file.close();
    platform::PreferenceStore::instance().reload();
}

} // namespace

class TestKioskModeStore : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithNoKeys() {
        testsupport::TempHome home;
        platform::PreferenceStore::instance().reload();
        QCOMPARE(KioskModeStore::isKioskMode(), false);
        QCOMPARE(KioskModeStore::getKioskUsername(), QString());
        QCOMPARE(KioskModeStore::getDefaultPaymentCode(), QString());
        QCOMPARE(KioskModeStore::getSelectedKioskPrinters(), QStringList());
        QCOMPARE(KioskModeStore::getBrandColor(), quint32(0xFFFF5722));
    }

    void brandColorRoundTrips_data() {
        QTest::addColumn<quint32>("argb");
        QTest::newRow("default orange") << quint32(0xFFFF5722);
        QTest::newRow("swatch blue") << quint32(0xFF1E88E5);
        QTest::newRow("half alpha") << quint32(0x801E88E5);
        // Zero is a real colour here and must not be read as "nothing stored", which would give
        // the default orange.
        QTest::newRow("transparent black") << quint32(0x00000000);
    }
    void brandColorRoundTrips() {
        QFETCH(quint32, argb);
        testsupport::TempHome home;
        KioskModeStore::setBrandColor(argb);
        // Read back from the file, as the next start does.
        platform::PreferenceStore::instance().reload();
        QCOMPARE(KioskModeStore::getBrandColor(), argb);
        // A separate store on the same file shows the raw number. With full alpha it exceeds a
        // signed 32-bit integer (0xFFFF5722 is 4294924066), hence the 64-bit comparison.
        platform::PreferenceStore fresh(platform::PreferenceStore::instance().filePath());
        const std::optional<qint64> stored =
            fresh.getInt(QString::fromLatin1(KioskModeStore::kKioskBrandColor));
        QVERIFY(stored.has_value());
        QCOMPARE(*stored, qint64(argb));
    }

    void otherSettingsRoundTrip() {
        testsupport::TempHome home;
        KioskModeStore::setKioskUsername(QStringLiteral("cashier1"));
        KioskModeStore::setDefaultPaymentCode(QStringLiteral("eftpos"));
        // Deliberately not in alphabetical order, so a store that sorted the names would fail.
        KioskModeStore::setSelectedKioskPrinters({QStringLiteral("B"), QStringLiteral("A")});
        platform::PreferenceStore::instance().reload();
        QCOMPARE(KioskModeStore::getKioskUsername(), QStringLiteral("cashier1"));
        QCOMPARE(KioskModeStore::getDefaultPaymentCode(), QStringLiteral("eftpos"));
        QCOMPARE(KioskModeStore::getSelectedKioskPrinters(),
                 (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    }

    void damagedValuesReadAsDefaults_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("colour as text") << QByteArray(R"({"kiosk_brand_color":"x"})");
        QTest::newRow("colour negative") << QByteArray(R"({"kiosk_brand_color":-1})");
        // 2^40 needs more than the 32 bits of a colour; it must give the default and not be cut
        // down to its low bits, which are zero.
        QTest::newRow("colour 2^40") << QByteArray(R"({"kiosk_brand_color":1099511627776})");
        QTest::newRow("colour a list") << QByteArray(R"({"kiosk_brand_color":[1,2]})");
        QTest::newRow("colour a fraction") << QByteArray(R"({"kiosk_brand_color":1.5})");
        QTest::newRow("printers a number") << QByteArray(R"({"kiosk_selected_printers":3})");
        // One wrong entry discards the whole list: the result is empty, not just "A".
        QTest::newRow("printers with a number")
            << QByteArray(R"({"kiosk_selected_printers":["A",3]})");
    }
    void damagedValuesReadAsDefaults() {
        QFETCH(QByteArray, file);
        testsupport::TempHome home;
        writePreferences(file);
        QCOMPARE(KioskModeStore::getBrandColor(), quint32(0xFFFF5722));
        QCOMPARE(KioskModeStore::getSelectedKioskPrinters(), QStringList());
        // Nothing else is disturbed by the damaged key.
        QCOMPARE(KioskModeStore::isKioskMode(), false);
    }

    void sameFlagTwiceNotifiesOnce() {
        testsupport::TempHome home;
        // Sets a known start before the spy listens, so this call is not counted. After that,
        // false to true counts 1, true again adds nothing, and back to false makes 2.
        KioskModeStore::setKioskMode(false);
        QSignalSpy spy(&KioskModeStore::isKioskModeNotifier(), &KioskModeNotifier::changed);
        KioskModeStore::setKioskMode(true);
        KioskModeStore::setKioskMode(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(KioskModeStore::isKioskMode(), true);
        QCOMPARE(spy.count(), 1);
        KioskModeStore::setKioskMode(false);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(KioskModeStore::isKioskModeNotifier().value(), false);
    }

    // Signing out keeps the device a kiosk: none of its keys is among the ones sign-out clears.
    void keysSurviveARestart() {
        testsupport::TempHome home;
        KioskModeStore::setKioskMode(true);
        KioskModeStore::setKioskUsername(QStringLiteral("cashier1"));
        // A new store on the same file stands in for the next start: it can only know the flag if
        // it was written to disk.
        platform::PreferenceStore fresh(platform::PreferenceStore::instance().filePath());
        QCOMPARE(fresh.getBool(QString::fromLatin1(KioskModeStore::kKioskModeActive)),
                 std::optional<bool>(true));
        KioskModeStore::setKioskMode(false);
    }
};

POS_TEST_CLASS(TestKioskModeStore)
#include "tst_kiosk_mode_store.moc"
