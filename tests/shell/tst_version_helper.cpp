/*
 * Checks how the version text, build count and build date are derived from two inputs: a version
 * record supplied by a replaceable function, and a JSON asset on disk. VersionHelper keeps its
 * results in process-wide state, so init points it at a temporary file, resets it and installs a
 * blank record before each test. When all tests are done, cleanupTestCase sets the resource path
 * and an empty record source.
 */
#include "test_registry.h"
#include "utils/version_helper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The build asset is read from a file of the test's own; the version record is replaced.
class TestVersionHelper : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Truncating means a shorter second write leaves no tail of the first. The file is closed, and
    // so flushed, when it goes out of scope, before the caller asks the helper to read it.
    QString writeAsset(const QByteArray& content) {
        const QString path = m_dir.filePath(QStringLiteral("build_count.json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }

    void useRecord(const QString& version, const QString& build) {
        // Captured by copy, because the function is kept and called after this method has
        // returned.
        VersionHelper::setVersionRecordSource([version, build] {
            return VersionHelper::VersionRecord{version, build};
        });
    }

private slots:
    void init() {
        // Rows of one table share m_dir, so an asset left by the row before would otherwise be
        // read by "no asset" and give that row's count instead of 1.
        QFile::remove(m_dir.filePath(QStringLiteral("build_count.json")));
        VersionHelper::setBuildAssetPath(m_dir.filePath(QStringLiteral("build_count.json")));
        VersionHelper::reset();
        useRecord(QString(), QString());
    }
    void cleanupTestCase() {
        VersionHelper::setVersionRecordSource({});
        VersionHelper::setBuildAssetPath(QStringLiteral(":/tools/build_count.json"));
        VersionHelper::reset();
    }

    void buildAsset_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no asset at all
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("date");
        QTest::newRow("top level")
            << QByteArray(R"({"count": 42, "date": "2024-05-01"})") << 42 << "2024-05-01";
        QTest::newRow("digits text in prod")
            << QByteArray(R"({"prod": {"count": "17", "date": "May 2"}})") << 17 << "May 2";
        QTest::newRow("dev") << QByteArray(R"({"dev": {"count": 5}})") << 5 << "";
        // The count comes from the top level, 3 and not 9, while the date missing there is still
        // taken from prod: each field is looked up on its own.
        QTest::newRow("top level before prod")
            << QByteArray(R"({"count": 3, "prod": {"count": 9, "date": "p"}})") << 3 << "p";
        QTest::newRow("prod before dev")
            << QByteArray(R"({"prod": {"count": 8}, "dev": {"count": 2}})") << 8 << "";
        // An unusable count gives the default 1: 5.5 is not rounded to 5 or 6, and 99999999999
        // further down does not fit a 32-bit int.
        QTest::newRow("fraction") << QByteArray(R"({"count": 5.5})") << 1 << "";
        QTest::newRow("letters") << QByteArray(R"({"count": "abc"})") << 1 << "";
        QTest::newRow("flag") << QByteArray(R"({"count": true})") << 1 << "";
        QTest::newRow("too large") << QByteArray(R"({"count": 99999999999})") << 1 << "";
        QTest::newRow("prod not an object") << QByteArray(R"({"prod": "7"})") << 1 << "";
        QTest::newRow("not an object") << QByteArray("[1, 2]") << 1 << "";
        QTest::newRow("bad json") << QByteArray("{count: 4") << 1 << "";
        QTest::newRow("no asset") << QByteArray() << 1 << "";
    }
    void buildAsset() {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QFETCH(QString, date);
        if (!content.isEmpty())
            writeAsset(content);
        QCOMPARE(VersionHelper::getBuildCount(), count);
        QCOMPARE(VersionHelper::getBuildDate(), date);
    }

    void versionText_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QByteArray>("asset");
        QTest::addColumn<QString>("expected");
        QTest::newRow("version and build") << "1.0.0"
                                           << "7" << QByteArray() << "v1.0.0+7";
        // The asset's count of 9 is not used as the build: a version without a build gets no "+"
        // part.
        QTest::newRow("version alone") << "1.0.0"
                                       << "" << QByteArray(R"({"count": 9})") << "v1.0.0";
        // Without a version the asset's count takes its place, giving v42; with no asset either,
        // the default count gives v1.
        QTest::newRow("no version: build count") << ""
                                                 << "" << QByteArray(R"({"count": 42})") << "v42";
        QTest::newRow("nothing at all") << ""
                                        << "" << QByteArray() << "v1";
    }
    void versionText() {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QByteArray, asset);
        QFETCH(QString, expected);
        useRecord(version, build);
        if (!asset.isEmpty())
            writeAsset(asset);
        // Until initialize() runs, the text is the default v1 even though the record and the asset
        // are already in place.
        QCOMPARE(VersionHelper::getVersionInfo().version, QStringLiteral("v1"));
        VersionHelper::initialize();
        QCOMPARE(VersionHelper::getVersionInfo().version, expected);
    }

    void computedOncePerProcess() {
        useRecord(QStringLiteral("2.0"), QStringLiteral("1"));
        VersionHelper::initialize();
        useRecord(QStringLiteral("3.0"), QStringLiteral("1"));
        VersionHelper::initialize();
        // The second initialize() must keep the first result even though the source now says 3.0.
        // This text has no leading v, unlike getVersionInfo().version.
        QCOMPARE(VersionHelper::versionText(), std::optional<QString>(QStringLiteral("2.0+1")));
    }

    void missingAssetIsTriedAgain() {
        // The default 1 must not be kept as the answer, or the asset written next would not be
        // seen.
        QCOMPARE(VersionHelper::getBuildCount(), 1);
        writeAsset(R"({"count": 12, "date": "today"})");
        QCOMPARE(VersionHelper::getBuildCount(), 12);
        // Once read, the record is kept: a later change of the file is not seen.
        writeAsset(R"({"count": 13})");
        QCOMPARE(VersionHelper::getBuildCount(), 12);
        QCOMPARE(VersionHelper::getBuildDate(), QStringLiteral("today"));
    }
};

POS_TEST_CLASS(TestVersionHelper)
#include "tst_version_helper.moc"
