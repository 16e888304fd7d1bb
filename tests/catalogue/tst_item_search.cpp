/*
 * Checks the item searches of SearchProvider and RetailSearchProvider against a small menu written
 * straight into the local cache. Each test builds the fixture, fills the cache, awaits searches
 * and then reads the provider's results, query and state. Where timing or failure matters,
 * SearchProvider is given a source function that delays or fails a chosen call; elsewhere the
 * providers use their own source. One data-driven test compares the results, their order included,
 * with a plain SQL scan of the same table.
 */
#include "catalogue_fixture.h"
#include "test_registry.h"

#include "providers/search/retail_search_provider.h"
#include "providers/search/search_provider.h"

#include "database/daos/items_dao.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

#include <stdexcept>

using namespace cataloguetest;

namespace {

using cataloguetest::kDinein;

QStringList names(const QList<model::ItemModel>& items) {
    QStringList out;
    for (const model::ItemModel& item : items)
        out << item.itemName;
    return out;
}

// Three items in category 7. "ab" matches the first two and "abc" just the first, which lets a
// test tell the two answers apart. Flat White gets a second price, a copy of the first with
// another size, and the retail barcode search is expected to list it twice, once per size.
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

// The parameters are taken by value because the coroutine may suspend for 150 ms, by which time
// references into the caller could be gone. The cache is read after the wait, so a late answer
// reflects the cache as it is then.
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
    // The counter lives in the test and is captured by reference, so it must outlive the provider;
    // the tests declare it first for that reason. Call 1 is late, call 2 and later ones answer
    // without the timer.
    return [&asked](QString query, bool barcode, QString type) {
        return cacheAnswer(++asked == 1, std::move(query), barcode, std::move(type));
    };
}

// Being a coroutine, it does not throw at the call: the exception is kept in the task and comes
// out where the task is awaited.
QCoro::Task<QList<model::ItemModel>> cacheAnswerOrFailure(bool fail, QString query, bool barcode,
                                                          QString type) {
    if (fail)
        throw std::runtime_error("disk I/O error");
    co_return LocalDatabase::getFilteredItemsFromHive(query, barcode, type);
}

// A larger menu with names, descriptions and barcodes to match in several places, in two
// categories.
void cacheVariedMenu() {
    // Item i has id 100 + i and the word at i % 8. Item 1 is "Pasta 1" with id 101 and goes to
    // category 7, as odd numbers do; item 8 is "Salad 8" with id 108 in category 8. Every third
    // item has a description and every fifth a photo, so some rows lack either.
    const QStringList words{"Salad", "Pasta", "Soup", "Éclair", "Tart", "Stew", "Sushi", "Bread"};
    QList<model::ItemModel> first;
    QList<model::ItemModel> second;
    for (int i = 0; i < 40; ++i) {
        FakeJson json = itemJson(QString::number(100 + i),
                                 QStringLiteral("%1 %2").arg(words[i % words.size()]).arg(i));
        if (i % 3 == 0)
            json["item_description"] = "with a side of bread";
        if (i % 5 == 0)
            json["photo_url"] = ("https://img.example/" + std::to_string(i) + ".png");
        (i % 2 ? first : second) << model::ItemModel::fromJson(json);
    }
    LocalDatabase::saveItems(QStringLiteral("7"), first, kDinein);
    LocalDatabase::saveItems(QStringLiteral("8"), second, kDinein);
}

// What a result shows and carries, one line per item.
QString shown(const QString& itemId, const QString& catId, const QString& name,
              const std::optional<QString>& barcode, const std::optional<QString>& photo,
              const QList<model::Price>& prices) {
    // Missing values get a visible mark, so a lost value differs from an empty one when lines are
    // compared: a price of 8.00 without formatted text becomes "8.00/-".
    QStringList priceTexts;
    for (const model::Price& price : prices)
        priceTexts << price.price.value_or("-") + QLatin1Char('/') +
                          price.formattedPrice.value_or("-");
    return QStringList{itemId,
                       catId,
                       name,
                       barcode.value_or("<none>"),
                       photo.value_or("<none>"),
                       priceTexts.join(QLatin1Char(','))}
        .join(QLatin1Char('|'));
}

QStringList shownItems(const QList<model::ItemModel>& items) {
    QStringList out;
    for (const model::ItemModel& item : items)
        out << shown(item.itemId, item.catId, item.itemName, item.barcode, item.photoUrl,
                     item.prices);
    return out;
}

// The same search as one plain scan of the table in SQL.
QStringList plainScan(const QString& query) {
    QStringList out;
    // The lines are built from database rows rather than item models, and their order is the order
    // the provider's results must have.
    for (const db::Item& row : LocalDatabase::database().itemsDao().searchItemsScan(query, kDinein))
        out << shown(row.itemId, row.catId, row.itemName, row.barcode, row.photoUrl,
                     QList<model::Price>(row.pricesJson.begin(), row.pricesJson.end()));
    return out;
}

} // namespace

// In each test the fixture is declared before the provider, so it is destroyed after it.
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
        // Not awaited here: the search for "ab" is still waiting on its timer when the next one
        // starts and finishes. Its answer would hold two items, so taking it over would change the
        // list checked below.
        auto first = testsupport::flagWhenDone(search.searchItems(QStringLiteral("ab"), kDinein),
                                               &firstDone);
        await(search.searchItems(QStringLiteral("ABC"), kDinein));
        QCOMPARE(names(search.searchedItems()), QStringList{"Abc Soup"});
        // Runs the event loop until the late search has ended; the second look at the results
        // proves nothing before that.
        QTRY_VERIFY(firstDone);
        QCOMPARE(names(search.searchedItems()), QStringList{"Abc Soup"});
        QCOMPARE(search.query(), QStringLiteral("ABC"));
        QVERIFY(search.isSearching());

        // Stopping clears the query and the searching state but leaves the results; it takes
        // logout to empty them.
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
        // One hit first, so that the empty list after the second call comes from the failure and
        // not from a provider that never had results.
        await(search.searchItems(QStringLiteral("abc"), kDinein));
        QCOMPARE(search.searchedItems().size(), 1);
        await(search.searchItems(QStringLiteral("abd"), kDinein));
        QVERIFY(search.searchedItems().isEmpty());
        QVERIFY(search.isSearching());
    }

    // The home search's results, found off the UI thread and decoded as asked for, are a plain
    // scan's, in its order, also after writes that leave the stored order unlike the copy's.
    void searchEqualsAPlainScan_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("renameFirst"); // an item saved again after the copy was read
        QTest::newRow("every item") << "" << false;
        QTest::newRow("one letter") << "s" << false;
        QTest::newRow("another case") << "PASTA" << false;
        // SQLite's built-in LIKE folds the case of ASCII letters only, so this query would show a
        // search and a scan that treat É differently.
        QTest::newRow("beyond ASCII, folded") << "éCLAIR" << false;
        QTest::newRow("in the description") << "side of" << false;
        QTest::newRow("in the barcode") << "9411" << false;
        QTest::newRow("no match") << "zzz" << false;
        QTest::newRow("the last item only") << "bread 39" << false;
        // The digit stands in the names numbered 3, 13, 23 and 30 to 39, so the hits have gaps
        // between them.
        QTest::newRow("scattered items") << "3" << false;
        QTest::newRow("item saved again, every item") << "" << true;
        QTest::newRow("item saved again, its new name") << "renamed" << true;
        QTest::newRow("item saved again, a letter") << "a" << true;
    }
    void searchEqualsAPlainScan() {
        QFETCH(QString, query);
        QFETCH(bool, renameFirst);
        CatalogueFixture f;
        cacheVariedMenu();
        SearchProvider search;
        await(search.searchItems(QStringLiteral("x"), kDinein)); // the copy is read
        if (renameFirst) {
            // The copy appends it at its end; the table keeps its row, first of category 7.
            LocalDatabase::saveItems(
                QStringLiteral("7"),
                {model::ItemModel::fromJson(itemJson("101", "Renamed Pasta salad"))}, kDinein);
        }
        // Created after the first search, so that the signals of that search are not counted.
        QSignalSpy announced(&search, &SearchProvider::changed);
        await(search.searchItems(query, kDinein));
        QCOMPARE(announced.size(), 1); // the grid is drawn once per answer
        QVERIFY(search.isSearching());
        QCOMPARE(search.query(), query);
        const QStringList expected = plainScan(query);
        QCOMPARE(shownItems(search.searchedItems()), expected);
        QCOMPARE(search.searchedCount(), expected.size());
        // One at a time, as the tiles ask for them.
        QStringList oneByOne;
        // Goes from the last index to the first, so that asking for an item cannot rely on the
        // ones before it having been asked for; prepend restores the order for the comparison.
        for (qsizetype i = search.searchedCount() - 1; i >= 0; --i) {
            const model::ItemModel* item = search.searchedItemAt(i);
            QVERIFY(item);
            oneByOne.prepend(shownItems({*item}).first());
        }
        QCOMPARE(oneByOne, expected);
        QVERIFY(!search.searchedItemAt(search.searchedCount()));
    }

    // Leaving the search while an answer is on its way: the late answer does not bring it back.
    void stoppedSearchDropsTheLateAnswer() {
        CatalogueFixture f;
        cacheMenu();
        int asked = 0;
        SearchProvider search(slowFirstAnswer(asked));
        bool done = false;
        auto late =
            testsupport::flagWhenDone(search.searchItems(QStringLiteral("ab"), kDinein), &done);
        // The search is still suspended in its 150 ms wait here, so its answer arrives after the
        // stop.
        search.stopSearching();
        QTRY_VERIFY(done);
        QVERIFY(!search.isSearching());
        QCOMPARE(search.query(), QString());
        QCOMPARE(search.searchedCount(), 0);
    }

    void retailModes_data() {
        QTest::addColumn<bool>("textMode");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("barcode, exact")
            << false << "943" << QStringList{"Flat White", "Flat White"};
        // Barcode mode needs the whole code: "94" finds nothing although 943 begins with it. Text
        // mode also looks inside barcodes, hence the hit for "942".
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
        // The switch finishes later and empties the results then. Waiting for the focus to return
        // keeps it from wiping the search that follows.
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
        // The old results stay until the delay has passed; just the focus and the mode change at
        // once.
        QCOMPARE(search.searchedItems().size(), 2);
        QTRY_COMPARE(requested.size(), 1);
        // Qt's coarse timers may be off by 5%, so a 100 ms delay can end after 95 ms.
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
        // The checks follow without running the event loop, so logout has to clear results, text
        // and state before it returns, unlike the delayed mode switch.
        search.logout();
        QVERIFY(search.searchedItems().isEmpty());
        QCOMPARE(search.searchText(), QString());
        QVERIFY(!search.isSearching());
    }
};

POS_TEST_CLASS(ItemSearchTest)
#include "tst_item_search.moc"
