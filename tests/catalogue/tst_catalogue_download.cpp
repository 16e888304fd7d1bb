#include "catalogue_fixture.h"
#include "test_registry.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

using namespace cataloguetest;

namespace {

using cataloguetest::kDinein;
const QStringList kTypes = {QStringLiteral("phone"), QStringLiteral("dinein"),
                            QStringLiteral("takeaway")};

FakeJson categories(int count) {
    FakeJson list = FakeJson::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(categoryJson(QString::number(i), QStringLiteral("Category %1").arg(i)));
    return list;
}

QList<model::CategoryModel> categoryModels(int count) {
    return model::readRecordList<model::CategoryModel>(categories(count), "data",
                                                       &model::CategoryModel::fromJson);
}

// One item per category; the reply names no category, so it is filed under the one asked for.
void scriptMenu(CatalogueFixture& f, int categoryCount) {
    f.backend.setReply("GET", "/loadCategory", dataReply(categories(categoryCount)));
    f.backend.setReply("GET", "/loadItemByCategory",
                       dataReply(FakeJson::array({itemJson("1", "Fish &amp; Chips")}))
                           .delayed(std::chrono::milliseconds(20)));
    f.backend.setReply("GET", "/getAllCategory", dataReply(FakeJson::array()));
}

// Holds the global pool's only worker at gates queued in turn, so that work queued behind a gate
// runs only once the gate opens. Opens whatever is still shut when it goes.
class WorkerGates {
public:
    WorkerGates()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
    ~WorkerGates() {
        for (const std::shared_ptr<QSemaphore>& gate : m_gates)
            gate->release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    WorkerGates(const WorkerGates&) = delete;
    WorkerGates& operator=(const WorkerGates&) = delete;

    // Queues a shut gate behind everything queued so far.
    void hold() {
        auto gate = std::make_shared<QSemaphore>();
        m_gates.push_back(gate);
        QThreadPool::globalInstance()->start([gate, reached = m_reached] {
            reached->release();
            gate->acquire();
        });
    }
    // Opens the oldest shut gate once the worker stands at it, then waits until the worker
    // reaches the next gate (so that what was queued between them has run), if there is one.
    bool openNext() {
        if (m_opened >= m_gates.size() || !m_reached->tryAcquire(1, 5000))
            return false;
        m_gates.at(m_opened++)->release();
        if (m_opened < m_gates.size()) {
            if (!m_reached->tryAcquire(1, 5000))
                return false;
            m_reached->release();
        }
        return true;
    }

private:
    int m_threads;
    std::vector<std::shared_ptr<QSemaphore>> m_gates;
    std::shared_ptr<QSemaphore> m_reached = std::make_shared<QSemaphore>();
    size_t m_opened = 0;
};

// Every row of the table as text, timestamps included: a kept menu is the same rows, untouched.
QStringList tableRows(const char* table) {
    SQLite::Statement st(LocalDatabase::database().executor().sqlite(),
                         std::string("SELECT * FROM ") + table + " ORDER BY \"id\"");
    QStringList rows;
    while (st.executeStep()) {
        QStringList cells;
        for (int i = 0; i < st.getColumnCount(); ++i)
            cells << (st.getColumn(i).isNull()
                          ? QStringLiteral("<null>")
                          : QString::fromStdString(st.getColumn(i).getString()));
        rows << cells.join(u'|');
    }
    return rows;
}

struct MenuRows {
    QStringList categories, items, details;
    static MenuRows read() {
        return {tableRows("categories"), tableRows("items"), tableRows("item_details")};
    }
};

// The menu stored before a refresh: categories 1 and 2 for every order category, a soup in
// category 1 with its details.
void storeEarlierMenu() {
    QList<model::CategoryModel> earlier = categoryModels(2);
    for (model::CategoryModel& c : earlier)
        c.categoryName = QStringLiteral("Earlier ") + c.catId;
    model::ItemModel soup = model::ItemModel::fromJson(itemJson("1", "Soup"));
    for (const QString& type : kTypes) {
        LocalDatabase::saveCategories(earlier, type);
        LocalDatabase::saveItems(QStringLiteral("1"), {soup}, type);
        LocalDatabase::saveItemDetails(*soup.itemDetails, type);
    }
}

int categoriesWithItems(const QString& type) {
    return int(LocalDatabase::getCachedCategoryIdsFromHive(type).size());
}

} // namespace

// The background download of the whole catalogue.
class CatalogueDownloadTest : public QObject {
    Q_OBJECT
private slots:
    void twelveCategoriesForced() {
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(400));
        scriptMenu(f, 12);
        QList<double> progress;
        QObject::connect(&f.progress, &DataSyncProgress::changed, &f.progress,
                         [&] { progress << f.progress.progress(); });
        // At each request: how many fetches had ended when it was sent.
        QList<int> endedAtRequest;
        QObject::connect(&f.backend, &testsupport::FakeBackend::requestReceived, &f.backend, [&] {
            if (f.backend.lastRequest().apiPath == QLatin1String("/loadItemByCategory"))
                endedAtRequest << int(std::lround(f.progress.progress() * 36));
        });

        await(f.catalogue->getCategories(true, true, kDinein, true, true));

        const auto fetches = f.backend.requestsTo("/loadItemByCategory");
        QCOMPARE(fetches.size(), 36);
        QCOMPARE(endedAtRequest.size(), 36);
        for (int type = 0; type < 3; ++type) {
            for (int i = 0; i < 12; ++i) {
                QCOMPARE(fetches.at(12 * type + i).queryValue("order_type"), kTypes.at(type));
                // Groups of 5, 5 and 2: a request goes out only once every earlier group has
                // ended, and none of its own group can have ended before the group's first one.
                const int groupStart = 12 * type + (i < 5 ? 0 : i < 10 ? 5 : 10);
                const int groupSize = i < 10 ? 5 : 2;
                const int ended = endedAtRequest.at(12 * type + i);
                QVERIFY2(ended >= groupStart && ended < groupStart + groupSize,
                         qPrintable(QStringLiteral("request %1 went out after %2 ended")
                                        .arg(12 * type + i)
                                        .arg(ended)));
                if (i == 0 || i == 5 || i == 10)
                    QCOMPARE(ended, groupStart);
            }
        }
        QCOMPARE(progress.size(), 38);
        for (int i = 0; i <= 36; ++i)
            QVERIFY2(std::abs(progress.at(i) - i / 36.0) < 1e-9, qPrintable(QString::number(i)));
        QCOMPARE(progress.last(), 1.0);
        for (const QString& type : kTypes)
            QCOMPARE(categoriesWithItems(type), 12);
        QCOMPARE(f.feedback.messages.first().text, CatItemProvider::kSyncStarted);
        QCOMPARE(f.feedback.messages.first().color, feedback::kSuccessGreen);
        QVERIFY(f.feedback.sounds.contains(feedback::Sound::Success2));
        QVERIFY(!f.feedback.sounds.contains(feedback::Sound::Failure));
        const auto end =
            std::find_if(f.feedback.messages.begin(), f.feedback.messages.end(),
                         [](const auto& m) { return m.text == CatItemProvider::kSyncCompleted; });
        QVERIFY(end != f.feedback.messages.end());
        QCOMPARE(end->color, feedback::kSuccessGreen);

        QTest::qWait(150);
        QCOMPARE(f.progress.progress(), 1.0);
        QTRY_COMPARE(f.progress.progress(), -1.0);
        // The first category is opened once the download is done.
        QTRY_COMPARE(f.catalogue->selectedCategoryId(), QStringLiteral("1"));
        QTRY_VERIFY(!f.catalogue->isLoadingCategories());
    }

    // A run started while the last run's hide is pending keeps its progress on screen: the one
    // hide timer starts again when the later run ends.
    void hideWaitsForTheLaterRun() {
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(300));
        scriptMenu(f, 1);
        await(f.catalogue->getCategories(true, true, kDinein, true, true));
        QCOMPARE(f.progress.progress(), 1.0);
        // Three slow fetches: the first run's hide would fall inside the second run.
        f.backend.setReply("GET", "/loadItemByCategory",
                           dataReply(FakeJson::array({itemJson("1", "Fish")}))
                               .delayed(std::chrono::milliseconds(250)));
        bool done = false;
        auto second = testsupport::flagWhenDone(f.catalogue->getAllItemsAndSaveThem(true), &done);
        QTest::qWait(450);
        QVERIFY(!done);
        QVERIFY(f.progress.progress() >= 0);
        QTRY_VERIFY(done);
        QCOMPARE(f.progress.progress(), 1.0);
        QTRY_COMPARE(f.progress.progress(), -1.0);
    }

    void oneFailingFetch() {
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        scriptMenu(f, 12);
        f.backend.enqueueReply("GET", "/loadItemByCategory",
                               FakeReply::json(FakeJson::object(), 500));
        await(f.catalogue->getCategories(true, true, kDinein, true, true));
        QCOMPARE(f.backend.requestsTo("/loadItemByCategory").size(), 36);
        QCOMPARE(categoriesWithItems(QStringLiteral("phone")), 11);
        QCOMPARE(categoriesWithItems(QStringLiteral("dinein")), 12);
        QCOMPARE(categoriesWithItems(QStringLiteral("takeaway")), 12);
        const auto& last = f.feedback.messages.last();
        QCOMPARE(last.text, CatItemProvider::syncFailedText(1, 36));
        QCOMPARE(last.text,
                 QStringLiteral("Data sync finished: 1 of 36 category downloads failed."));
        QCOMPARE(last.color, feedback::kDefaultRed);
        QVERIFY(f.feedback.sounds.contains(feedback::Sound::Failure));
        QVERIFY(!f.feedback.sounds.contains(feedback::Sound::Success2));
    }

    // A type is skipped only when every category already has items of that type.
    void skipOnlyCompleteTypes() {
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        scriptMenu(f, 3);
        LocalDatabase::saveCategories(categoryModels(3), kDinein);
        await(f.catalogue->getCategories(false, false, kDinein, false));
        const model::ItemModel item = model::ItemModel::fromJson(itemJson("9", "Soup"));
        for (const QString& cat : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
            LocalDatabase::saveItems(cat, {item}, QStringLiteral("phone"));
        // Three items, as many as there are categories, but all in one of them.
        const model::ItemModel other = model::ItemModel::fromJson(itemJson("10", "Bread"));
        const model::ItemModel third = model::ItemModel::fromJson(itemJson("11", "Salad"));
        LocalDatabase::saveItems(QStringLiteral("1"), {item, other, third}, kDinein);

        await(f.catalogue->getAllItemsAndSaveThem(false));
        QStringList types;
        for (const auto& request : f.backend.requestsTo("/loadItemByCategory"))
            types << request.queryValue("order_type");
        QCOMPARE(types,
                 (QStringList{"dinein", "dinein", "dinein", "takeaway", "takeaway", "takeaway"}));
    }

    void noConnectionNoDownload() {
        CatalogueFixture f;
        scriptMenu(f, 2);
        LocalDatabase::saveCategories(categoryModels(2), kDinein);
        await(f.catalogue->getCategories(false, false, kDinein, false));
        f.connectivity.changeConnectivityStatus(false);
        await(f.catalogue->getAllItemsAndSaveThem(true));
        QCOMPARE(f.backend.requests().size(), 0);
        QCOMPARE(f.progress.progress(), -1.0);
        QVERIFY(f.feedback.messages.isEmpty());
    }

    // A second start while one runs waits for it instead of fetching everything again.
    void secondStartJoins() {
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        scriptMenu(f, 2);
        LocalDatabase::saveCategories(categoryModels(2), kDinein);
        await(f.catalogue->getCategories(false, false, kDinein, false));
        bool firstDone = false;
        auto first =
            testsupport::flagWhenDone(f.catalogue->getAllItemsAndSaveThem(true), &firstDone);
        QVERIFY(f.catalogue->isDownloading());
        await(f.catalogue->getAllItemsAndSaveThem(true));
        QVERIFY(firstDone);
        QCOMPARE(f.backend.requestsTo("/loadItemByCategory").size(), 6);
        QVERIFY(!f.catalogue->isDownloading());
    }

    void chunks_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("empty") << 0 << QList<int>{};
        QTest::newRow("five") << 5 << QList<int>{5};
        QTest::newRow("twelve") << 12 << QList<int>{5, 5, 2};
    }
    void chunks() {
        QFETCH(int, length);
        QFETCH(QList<int>, sizes);
        QList<int> list;
        for (int i = 0; i < length; ++i)
            list << i;
        QList<int> got;
        QList<int> joined;
        for (const QList<int>& group : chunked(list)) {
            got << int(group.size());
            joined += group;
        }
        QCOMPARE(got, sizes);
        QCOMPARE(joined, list);
    }
};

// The staged refresh of all local data and its progress.
class DataRefreshTest : public QObject {
    Q_OBJECT
private slots:
    void progressFormulas_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<double>("overall");
        QTest::addColumn<double>("download");
        QTest::addColumn<QString>("stage"); // "" for none
        QTest::addColumn<int>("completed");
        QTest::addColumn<bool>("menu");
        const QStringList fiveDone = {"begin",    "complete", "complete",
                                      "complete", "complete", "complete"};
        QTest::newRow("menu stage at half the download")
            << fiveDone + QStringList{"start:menu", "download:0.5"} << 5.5 / 6 << 0.5
            << "RefreshStage.menu" << 5 << true;
        QTest::newRow("negative download progress leaves the refresh")
            << fiveDone + QStringList{"start:menu", "download:0.5", "download:-1"} << 5.5 / 6
            << -1.0 << "RefreshStage.menu" << 5 << true;
        QTest::newRow("last stage completed")
            << fiveDone + QStringList{"complete"} << 1.0 << -1.0 << "" << 6 << false;
        QTest::newRow("empty beginRefresh")
            << QStringList{"beginEmpty"} << -1.0 << -1.0 << "" << 0 << false;
        QTest::newRow("download outside the menu stage")
            << QStringList{"begin", "download:0.5"} << 0.0 << 0.5 << "RefreshStage.tables" << 0
            << false;
        QTest::newRow("a stage under way")
            << QStringList{"begin", "complete", "complete", "stage:0.05"} << 2.05 / 6 << -1.0
            << "RefreshStage.merchantProfile" << 2 << false;
        QTest::newRow("stage progress is clamped") << QStringList{"begin", "stage:3"} << 1.0 / 6
                                                   << -1.0 << "RefreshStage.tables" << 0 << false;
        QTest::newRow("end keeps the download's progress")
            << QStringList{"download:0.3", "begin", "end"} << -1.0 << 0.3 << "" << 0 << false;
        QTest::newRow("stage steps outside a refresh do nothing")
            << QStringList{"start:menu", "stage:0.5", "complete"} << -1.0 << -1.0 << "" << 0
            << false;
    }
    void progressFormulas() {
        QFETCH(QStringList, steps);
        QFETCH(double, overall);
        QFETCH(double, download);
        QFETCH(QString, stage);
        QFETCH(int, completed);
        QFETCH(bool, menu);
        DataSyncProgress p;
        QSignalSpy changed(&p, &DataSyncProgress::changed);
        const QList<RefreshStage> six = {
            RefreshStage::tables,         RefreshStage::customers, RefreshStage::merchantProfile,
            RefreshStage::paymentOptions, RefreshStage::settings,  RefreshStage::menu};
        for (const QString& step : steps) {
            const QString value = step.section(QLatin1Char(':'), 1);
            if (step == QLatin1String("begin"))
                p.beginRefresh(six);
            else if (step == QLatin1String("beginEmpty"))
                p.beginRefresh({});
            else if (step == QLatin1String("complete"))
                p.completeRefreshStage(p.currentStage().value_or(RefreshStage::tables));
            else if (step == QLatin1String("end"))
                p.endRefresh();
            else if (step.startsWith(QLatin1String("start")))
                p.startRefreshStage(RefreshStage::menu);
            else if (step.startsWith(QLatin1String("download")))
                p.updateProgress(value.toDouble());
            else if (step.startsWith(QLatin1String("stage")))
                p.updateRefreshStageProgress(value.toDouble());
        }
        QVERIFY2(std::abs(p.overallProgress() - overall) < 1e-9,
                 qPrintable(QString::number(p.overallProgress())));
        QCOMPARE(p.progress(), download);
        QCOMPARE(p.currentStage() ? refreshStageText(*p.currentStage()) : QString(), stage);
        QCOMPARE(p.completedStages(), completed);
        QCOMPARE(p.isMenuStage(), menu);
        // Each step announces, except the stage steps while no refresh runs.
        const bool idle =
            QTest::currentDataTag() == QLatin1String("stage steps outside a refresh do nothing");
        QCOMPARE(changed.size(), idle ? 0 : steps.size());
    }

    // Every stage in order; the pill rises from 0 to 1 and the refresh then ends.
    void stagesInOrder() {
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        scriptMenu(f, 2);
        QStringList ran;
        for (RefreshStage stage :
             {RefreshStage::tables, RefreshStage::customers, RefreshStage::merchantProfile,
              RefreshStage::paymentOptions, RefreshStage::settings})
            f.catalogue->setStageAction(stage, [&ran, stage] {
                ran << refreshStageText(stage);
                return testsupport::finishedTask();
            });
        QList<double> overall;
        QObject::connect(&f.progress, &DataSyncProgress::changed, &f.progress,
                         [&] { overall << f.progress.overallProgress(); });
        await(f.catalogue->refreshAllLocalData());
        QCOMPARE(ran, (QStringList{"RefreshStage.tables", "RefreshStage.customers",
                                   "RefreshStage.merchantProfile", "RefreshStage.paymentOptions",
                                   "RefreshStage.settings"}));
        // The hide timer of the download may still announce after the refresh has ended.
        const qsizetype end = overall.indexOf(-1.0);
        QVERIFY(end > 0);
        for (qsizetype i = end; i < overall.size(); ++i)
            QCOMPARE(overall.at(i), -1.0);
        overall.resize(end + 1);
        QCOMPARE(overall.first(), 0.0);
        const auto seen = [&overall](double value) {
            return std::any_of(overall.begin(), overall.end(),
                               [value](double v) { return std::abs(v - value) < 1e-9; });
        };
        QVERIFY(seen(0.05 / 6));
        QVERIFY(seen(4.05 / 6));
        QVERIFY(seen(5.5 / 6)); // the menu stage's download half done
        QCOMPARE(overall.at(overall.size() - 2), 1.0);
        QCOMPARE(overall.last(), -1.0);
        for (int i = 1; i < overall.size() - 1; ++i)
            QVERIFY(overall.at(i) >= overall.at(i - 1));
        QCOMPARE(categoriesWithItems(QStringLiteral("takeaway")), 2);
        QVERIFY(!f.catalogue->isRefreshing());
    }

    void unhandledStageError() {
        CatalogueFixture f;
        scriptMenu(f, 2);
        bool settingsRan = false;
        f.catalogue->setStageAction(RefreshStage::tables, []() -> QCoro::Task<void> {
            throw std::runtime_error("table list unreadable");
            co_return;
        });
        f.catalogue->setStageAction(RefreshStage::settings, [&] {
            settingsRan = true;
            return testsupport::finishedTask();
        });
        await(f.catalogue->refreshAllLocalData());
        QCOMPARE(f.feedback.lastMessage(), CatItemProvider::kRefreshFailed);
        QCOMPARE(f.feedback.sounds.size(), 1);
        QVERIFY(f.feedback.sounds.first() == feedback::Sound::Failure);
        QCOMPARE(f.progress.overallProgress(), -1.0);
        QVERIFY(!f.progress.isRefreshing());
        QVERIFY(!settingsRan);
        QCOMPARE(f.backend.requestsTo("/loadCategory").size(), 0);
    }

    // "/loadCategory" failing: the old catalogue stays for selling offline, rows and all.
    void menuStageFailureKeepsCatalogue() {
        CatalogueFixture f;
        LocalDatabase::saveCategories(categoryModels(2), kDinein);
        model::ItemModel item = model::ItemModel::fromJson(itemJson("1", "Soup"));
        LocalDatabase::saveItems(QStringLiteral("1"), {item}, kDinein);
        LocalDatabase::saveItemDetails(*item.itemDetails, kDinein);
        model::TableDetailsModel table;
        table.id = QStringLiteral("4");
        table.name = QStringLiteral("Table 4");
        LocalDatabase::saveActiveTable(table);
        await(f.catalogue->getCategories(false, false, kDinein, false));
        const qint64 before[] = {CatalogueFixture::rows("categories"),
                                 CatalogueFixture::rows("items"),
                                 CatalogueFixture::rows("item_details")};
        f.backend.setReply("GET", "/loadCategory", FakeReply::json(FakeJson::object(), 500));
        await(f.catalogue->refreshAllLocalData());
        QCOMPARE(CatalogueFixture::rows("categories"), before[0]);
        QCOMPARE(CatalogueFixture::rows("items"), before[1]);
        QCOMPARE(CatalogueFixture::rows("item_details"), before[2]);
        QCOMPARE(f.catalogue->categoryList().size(), 2);
        QCOMPARE(f.feedback.lastMessage(), CatItemProvider::kCategoriesFailed);
        QCOMPARE(f.progress.overallProgress(), -1.0);

        // Answered with data: only the catalogue is replaced; the tables stay.
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        scriptMenu(f, 1);
        await(f.catalogue->refreshAllLocalData());
        QCOMPARE(CatalogueFixture::rows("categories"), 3);
        QCOMPARE(LocalDatabase::getCategoriesFromHive(kDinein).size(), 1);
        QCOMPARE(LocalDatabase::getItemsFromHive(QStringLiteral("1"), kDinein).size(), 1);
        QCOMPARE(CatalogueFixture::rows("tables"), 1);
    }

    // The downloaded items are written away from the screen's thread; the item search must still
    // answer from the new menu, not from its copy of the old one.
    void searchFindsTheRefreshedMenu() {
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        scriptMenu(f, 2);
        await(f.catalogue->refreshAllLocalData());
        const auto names = [](const QString& query) {
            QStringList out;
            for (const model::ItemModel& item :
                 LocalDatabase::getFilteredItemsFromHive(query, false, kDinein))
                out << item.itemName + u'@' + item.catId;
            out.sort();
            return out;
        };
        QCOMPARE(names(QStringLiteral("fish")),
                 QStringList({"Fish &amp; Chips@1", "Fish &amp; Chips@2"}));

        f.backend.setReply("GET", "/loadItemByCategory",
                           dataReply(FakeJson::array({itemJson("5", "Lamb Tagine")})));
        await(f.catalogue->refreshAllLocalData());
        QCOMPARE(names(QStringLiteral("fish")), QStringList());
        QCOMPARE(names(QStringLiteral("tagine")), QStringList({"Lamb Tagine@1", "Lamb Tagine@2"}));
    }

    // The catalogue wiped while the download waits for its answers (a sign-out, a full reload):
    // what arrives afterwards belongs to what was wiped and is not stored.
    void wipeDuringTheDownloadKeepsItsRowsOut() {
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        scriptMenu(f, 2);
        f.backend.setReply("GET", "/loadItemByCategory",
                           dataReply(FakeJson::array({itemJson("1", "Fish &amp; Chips")}))
                               .delayed(std::chrono::milliseconds(300)));
        QCoro::Task<void> refresh = f.catalogue->refreshAllLocalData();
        QTRY_VERIFY(!f.backend.requestsTo("/loadItemByCategory").isEmpty());
        LocalDatabase::refreshLocalData();
        // Only the answers already on their way carry items (the later ones and the items of the
        // first category, loaded at the end, are refused).
        f.backend.setReply("GET", "/loadItemByCategory", FakeReply::json(FakeJson::object(), 500));
        await(std::move(refresh));
        QCOMPARE(CatalogueFixture::rows("items"), 0);
        QCOMPARE(CatalogueFixture::rows("item_details"), 0);
        QVERIFY(std::any_of(f.feedback.messages.begin(), f.feedback.messages.end(),
                            [](const testsupport::RecordingFeedback::Message& m) {
                                return m.text == CatItemProvider::syncFailedText(6, 6) +
                                                     QStringLiteral(" ") +
                                                     CatItemProvider::kStoredMenuKept;
                            }));
    }

    // The refresh builds the new menu beside the stored one: when any category's items fail to
    // arrive, the stored menu stays exactly as it was, for selling offline; when all of them
    // arrive, the new menu takes its place whole.
    void refreshReplacesTheMenuOnlyWhole_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("one category's items answered 500") << "500";
        QTest::newRow("one category's items unreadable") << "unreadable";
        QTest::newRow("every category's items arrive") << "";
    }
    void refreshReplacesTheMenuOnlyWhole() {
        QFETCH(QString, failure);
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        storeEarlierMenu();
        await(f.catalogue->getCategories(false, false, kDinein, false));
        const MenuRows before = MenuRows::read();
        QCOMPARE(before.items.size(), 3);

        // The new menu: categories 1 and 3, a tagine in each.
        FakeJson fresh = FakeJson::array({categoryJson("1", "Mains"), categoryJson("3", "Sides")});
        f.backend.setReply("GET", "/loadCategory", dataReply(fresh));
        f.backend.setReply("GET", "/getAllCategory", dataReply(FakeJson::array()));
        f.backend.setReply("GET", "/loadItemByCategory",
                           dataReply(FakeJson::array({itemJson("5", "Lamb Tagine")})));
        if (failure == "500")
            f.backend.enqueueReply("GET", "/loadItemByCategory",
                                   FakeReply::json(FakeJson::object(), 500));
        else if (failure == "unreadable")
            f.backend.enqueueReply(
                "GET", "/loadItemByCategory",
                dataReply(FakeJson::array({itemJson("6", "Stew")}), FakeJson{{"cat_id", 12}}));
        await(f.catalogue->refreshAllLocalData());
        QCOMPARE(f.backend.requestsTo("/loadItemByCategory").size(), 6);

        const MenuRows after = MenuRows::read();
        if (!failure.isEmpty()) {
            QCOMPARE(after.categories, before.categories);
            QCOMPARE(after.items, before.items);
            QCOMPARE(after.details, before.details);
            // The screen shows the stored menu again, and says so.
            QCOMPARE(f.catalogue->categoryList().size(), 2);
            QCOMPARE(f.catalogue->categoryList().first().categoryName, QStringLiteral("Earlier 1"));
            QCOMPARE(f.feedback.lastMessage(), CatItemProvider::syncFailedText(1, 6) +
                                                   QStringLiteral(" ") +
                                                   CatItemProvider::kStoredMenuKept);
            QTRY_COMPARE(f.catalogue->itemsList().size(), 1);
            QCOMPARE(f.catalogue->itemsList().first().itemName, QStringLiteral("Soup"));
            return;
        }
        for (const QString& type : kTypes) {
            QStringList names;
            for (const model::CategoryModel& c : LocalDatabase::getCategoriesFromHive(type))
                names << c.categoryName;
            QCOMPARE(names, QStringList({"Mains", "Sides"}));
            for (const QString& cat : {QStringLiteral("1"), QStringLiteral("3")}) {
                const QList<model::ItemModel> items = LocalDatabase::getItemsFromHive(cat, type);
                QCOMPARE(items.size(), 1);
                QCOMPARE(items.first().itemName, QStringLiteral("Lamb Tagine"));
            }
            QCOMPARE(LocalDatabase::getItemsFromHive(QStringLiteral("2"), type).size(), 0);
            QCOMPARE(LocalDatabase::getItemDetailsFromHive(QStringLiteral("1"), type)
                         .itemId.value_or(QString()),
                     QString());
            QCOMPARE(LocalDatabase::getItemDetailsFromHive(QStringLiteral("5"), type)
                         .itemName.value_or(QString()),
                     QStringLiteral("Lamb Tagine"));
        }
        QCOMPARE(after.categories.size(), 6);
        QCOMPARE(after.items.size(), 6);
        QCOMPARE(after.details.size(), 3);
        QCOMPARE(f.feedback.lastMessage(), CatItemProvider::kSyncCompleted);
        QCOMPARE(f.catalogue->categoryList().first().categoryName, QStringLiteral("Mains"));
        QTRY_COMPARE(f.catalogue->itemsList().size(), 1);
        QCOMPARE(f.catalogue->itemsList().first().itemName, QStringLiteral("Lamb Tagine"));
    }

    // Once the refresh has stored the new menu, its first category is shown from a list read on
    // a worker; a category chosen while that read runs stays chosen and shows its own items.
    void firstCategoryShownAfterRefresh_data() {
        QTest::addColumn<QString>("chosenMeanwhile");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("readAhead");
        QTest::newRow("nothing chosen meanwhile") << "" << "1" << 1;
        QTest::newRow("another category chosen meanwhile") << "2" << "2" << 0;
    }
    void firstCategoryShownAfterRefresh() {
        QFETCH(QString, chosenMeanwhile);
        QFETCH(QString, shown);
        QFETCH(int, readAhead);
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        scriptMenu(f, 2);
        CatItemProvider* catalogue = f.catalogue.get();
        if (!chosenMeanwhile.isEmpty())
            QObject::connect(catalogue, &CatItemProvider::downloadFinished, catalogue,
                             [catalogue, chosenMeanwhile] {
                                 catalogue->selectCategoryAndFetchItems(1, chosenMeanwhile);
                             });
        await(catalogue->refreshAllLocalData());
        // Whatever still reads has ended and been handed over.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);

        QCOMPARE(catalogue->selectedCategoryId(), shown);
        QCOMPARE(catalogue->itemsList().size(), 1);
        QCOMPARE(catalogue->itemsList().first().catId, shown);
        QCOMPARE(catalogue->itemsList().first().itemName, QStringLiteral("Fish &amp; Chips"));
        QCOMPARE(catalogue->itemsReadAheadTaken(), readAhead);
        QCOMPARE(f.backend.requestsTo("/loadItemByCategory").size(), 6);
    }

    // Two refreshes in a row, the first one's list of its first category read only after the
    // second download has ended: that late list selects nothing, and what is shown is the
    // second download's, from its own list, read on a worker and not on the UI thread.
    void latestRefreshShowsFirstCategory() {
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        scriptMenu(f, 2);
        CatItemProvider* catalogue = f.catalogue.get();
        // One worker, held at two gates in turn: the first refresh's read queues behind the
        // first gate, the second refresh's behind the second.
        WorkerGates gates;
        gates.hold();
        await(catalogue->refreshAllLocalData());
        QVERIFY(catalogue->itemsList().isEmpty());
        gates.hold();
        f.backend.setReply("GET", "/loadItemByCategory",
                           dataReply(FakeJson::array({itemJson("1", "Lamb Tagine")})));
        await(catalogue->refreshAllLocalData());
        QCOMPARE(f.backend.requestsTo("/loadItemByCategory").size(), 12);
        QVERIFY(catalogue->itemsList().isEmpty());

        // The first refresh's read ends; the second's waits behind the next gate.
        QVERIFY(gates.openNext());
        QTest::qWait(50);
        QCOMPARE(catalogue->itemsReadAheadTaken(), 0);
        QVERIFY(catalogue->itemsList().isEmpty());

        QVERIFY(gates.openNext());
        QThreadPool::globalInstance()->waitForDone();
        QTRY_COMPARE(catalogue->itemsReadAheadTaken(), 1);
        QCOMPARE(catalogue->selectedCategoryId(), QStringLiteral("1"));
        QCOMPARE(catalogue->itemsList().size(), 1);
        QCOMPARE(catalogue->itemsList().first().catId, QStringLiteral("1"));
        QCOMPARE(catalogue->itemsList().first().itemName, QStringLiteral("Lamb Tagine"));
    }

    void secondRefreshJoins() {
        CatalogueFixture f;
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        scriptMenu(f, 1);
        int tableLoads = 0;
        f.catalogue->setStageAction(RefreshStage::tables, [&] {
            ++tableLoads;
            return testsupport::finishedTask();
        });
        auto first = f.catalogue->refreshAllLocalData();
        await(f.catalogue->refreshAllLocalData());
        QCOMPARE(tableLoads, 1);
        QCOMPARE(f.backend.requestsTo("/loadCategory").size(), 1);
    }
};

POS_TEST_CLASS(CatalogueDownloadTest)
POS_TEST_CLASS(DataRefreshTest)
#include "tst_catalogue_download.moc"
