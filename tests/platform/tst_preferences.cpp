#include "data/shared_pref_helper.h"
#include "platform/preference_store.h"
#include "temp_home.h"
#include "test_registry.h"

#include <QFile>
#include <QTest>

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void freshInstallDefaults()
    {
        testsupport::TempHome home;
        QCOMPARE(SharedPrefHelper::getIsSignedIn(), std::nullopt);
        QCOMPARE(SharedPrefHelper::getInitialDataSynced(), false);
        QCOMPARE(SharedPrefHelper::getMapsApiKey(), std::nullopt);
        QCOMPARE(SharedPrefHelper::getMapsCountry(), std::nullopt);
    }

    void signOutWritesFalseNotNone()
    {
        testsupport::TempHome home;
        SharedPrefHelper::setIsSignedIn(true);
        SharedPrefHelper::setInitialDataSynced(true);
        SharedPrefHelper::signOut();
        QCOMPARE(SharedPrefHelper::getIsSignedIn(), std::optional<bool>(false));
        QCOMPARE(SharedPrefHelper::getInitialDataSynced(), false);
    }

    void valuesSurviveANewProcess()
    {
        testsupport::TempHome home;
        SharedPrefHelper::setMapsCountry(QStringLiteral("nz"));
        SharedPrefHelper::setIsSignedIn(true);
        // A second store over the same file stands for the next start of the program.
        platform::PreferenceStore reread(platform::PreferenceStore::instance().filePath());
        QCOMPARE(reread.getString(QStringLiteral("mapsCountryKey")), std::optional<QString>("nz"));
        QCOMPARE(reread.getBool(QStringLiteral("isSignedIn")), std::optional<bool>(true));
    }

    void unreadableFileReadsEmptyAndIsReplacedOnWrite_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{not json");
        QTest::newRow("json list") << QByteArray("[1,2]");
        QTest::newRow("empty") << QByteArray();
    }
    void unreadableFileReadsEmptyAndIsReplacedOnWrite()
    {
        QFETCH(QByteArray, content);
        testsupport::TempHome home;
        const QString path = platform::PreferenceStore::instance().filePath();
        {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        platform::PreferenceStore::instance().reload();
        QCOMPARE(SharedPrefHelper::getIsSignedIn(), std::nullopt);
        SharedPrefHelper::setIsSignedIn(true);
        platform::PreferenceStore reread(path);
        QCOMPARE(reread.getBool(QStringLiteral("isSignedIn")), std::optional<bool>(true));
    }

    void failedWriteIsReportedAndNotKept()
    {
        testsupport::TempHome home;
        // A folder where the file should be makes every write fail.
        const QString path = platform::PreferenceStore::instance().filePath();
        QVERIFY(QDir().mkpath(path));
        platform::PreferenceStore::instance().reload();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, SharedPrefHelper::setIsSignedIn(true));
        QCOMPARE(SharedPrefHelper::getIsSignedIn(), std::nullopt);
    }
};
POS_TEST_CLASS(TestPreferences)
#include "tst_preferences.moc"
