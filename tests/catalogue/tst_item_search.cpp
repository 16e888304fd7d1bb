#include "catalogue_fixture.h"
#include "test_registry.h"

#include "providers/search/retail_search_provider.h"
#include "providers/search/search_provider.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

#include <stdexcept>

using namespace cataloguetest;

namespace {

const QString kDinein = QStringLiteral("dinein");

QStringList names(const QList<model::ItemModel>& items) {
    QStringList out;
    for (const model::ItemModel& item : items)
        out << item.itemName;
    return out;
}

void cacheMenu() {
    QList<model::ItemModel> items;
    items << model::ItemModel::fromJson(itemJson("1", "Abc Soup"))
          << model::ItemModel::fromJson(itemJson("2", "Abd Fries"));
    FakeJson sized = itemJson("3", "Flat White");
    sized["prices"].push_back(sized["prices"][0]);
    sized["prices"][1]["size"] = "Large";
    items << model::ItemModel::fromJson(sized);
    LocalDatabase::saveItems(QStringLiteral("7"), items, kDinein);
}

QCoro::Task<QList<model::ItemModel>> cacheAnswer(bool late, QString query, bool barcode,
                                                 QString type) {
    if (late) {
        QTimer timer;
        timer.start(std::chrono::milliseconds(150));
        co_await timer;
    }
    co_return LocalDatabase::getFilteredItemsFromHive(query, barcode, type);
}

// The cache's own answers, the first one for "ab" held back until a later search has finished.
ItemSearchSource slowFirstAnswer(int& asked) {
    return [&asked](QString query, bool barcode, QString type) {
        return cacheAnswer(++asked == 1, std::move(query), barcode, std::move(type));
    };
}

QCoro::Task<QList<model::ItemModel>> cacheAnswerOrFailure(bool fail, QString query, bool barcode,
                                                          QString type) {
    if (fail)
        throw std::runtime_error("disk I/O error");
    co_return LocalDatabase::getFilteredItemsFromHive(query, barcode, type);
}

} // namespace

class ItemSearchTest : public QObject {
    Q_OBJECT
private slots:
    // Typing "ab" then "abc" with the first answer late: the last search's answer stays.
    void latestSearchWins() {
        CatalogueFixture f;
        cacheMenu();
        int asked = 0;
        SearchProvider search(slowFirstAnswer(asked));
        bool firstDone = false;
        auto first = testsupport::flagWhenDone(search.searchItems(QStringLiteral("ab"), kDinein),
                                               &firstDone);
        await(search.searchItems(QStringLiteral("ABC"), kDinein));
        QCOMPARE(names(search.searchedItems()), QStringList{"Abc Soup"});
        QTRY_VERIFY(firstDone);
        QCOMPARE(names(search.searchedItems()), QStringList{"Abc Soup"});
        QCOMPARE(search.query(), QStringLiteral("ABC"));
        QVERIFY(search.isSearching());

        search.stopSearching();
        QCOMPARE(search.query(), QString());
        QVERIFY(!search.isSearching());
        QCOMPARE(search.searchedItems().size(), 1);
        search.logout();
        QVERIFY(search.searchedItems().isEmpty());
    }

    // A search that fails shows no results, also when the one before found some.
    void failedSearchShowsNothing() {
        CatalogueFixture f;
        cacheMenu();
        int calls = 0;
        SearchProvider search([&calls](QString query, bool barcode, QString type) {
            return cacheAnswerOrFailure(++calls > 1, std::move(query), barcode, std::move(type));
        });
        await(search.searchItems(QStringLiteral("abc"), kDinein));
        QCOMPARE(search.searchedItems().size(), 1);
        await(search.searchItems(QStringLiteral("abd"), kDinein));
        QVERIFY(search.searchedItems().isEmpty());
        QVERIFY(search.isSearching());
    }

    void retailModes_data() {
        QTest::addColumn<bool>("textMode");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("barcode, exact")
            << false << "943" << QStringList{"Flat White", "Flat White"};
        QTest::newRow("barcode, partial") << false << "94" << QStringList{};
        QTest::newRow("text") << true << "fries" << QStringList{"Abd Fries"};
        QTest::newRow("text, part of a barcode") << true << "942" << QStringList{"Abd Fries"};
    }
    void retailModes() {
        QFETCH(bool, textMode);
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        CatalogueFixture f;
        cacheMenu();
        RetailSearchProvider search;
        search.setModeSwitchDelay(std::chrono::milliseconds(1));
        if (textMode) {
            search.changeSearchWithoutBarcode(true);
            QTRY_VERIFY(search.hasFocus());
        }
        await(search.searchItems(query, kDinein));
        QCOMPARE(names(search.searchedItems()), found);
        QVERIFY(search.isSearching());
    }

    // Switching the mode empties the field and its results 100 ms later and focuses it again.
    void retailModeSwitch() {
        CatalogueFixture f;
        cacheMenu();
        RetailSearchProvider search;
        search.setSearchText(QStringLiteral("943"));
        await(search.searchItems(QStringLiteral("943"), kDinein));
        QCOMPARE(search.searchedItems().size(), 2);
        QSignalSpy released(&search, &RetailSearchProvider::focusReleased);
        QSignalSpy requested(&search, &RetailSearchProvider::focusRequested);
        QElapsedTimer clock;
        clock.start();
        search.changeSearchWithoutBarcode(true);
        QCOMPARE(released.size(), 1);
        QVERIFY(!search.hasFocus());
        QVERIFY(search.searchWithoutBarcode());
        QCOMPARE(search.searchedItems().size(), 2);
        QTRY_COMPARE(requested.size(), 1);
        QVERIFY(clock.elapsed() >= 95);
        QVERIFY(search.searchedItems().isEmpty());
        QCOMPARE(search.searchText(), QString());
        QVERIFY(search.hasFocus());
        QVERIFY(!search.isSearching());
    }

    void retailLogoutForgets() {
        CatalogueFixture f;
        cacheMenu();
        RetailSearchProvider search;
        search.setSearchText(QStringLiteral("943"));
        await(search.searchItems(QStringLiteral("943"), kDinein));
        search.logout();
        QVERIFY(search.searchedItems().isEmpty());
        QCOMPARE(search.searchText(), QString());
        QVERIFY(!search.isSearching());
    }
};

POS_TEST_CLASS(ItemSearchTest)
#include "tst_item_search.moc"
