/*
 * Checks how CatItemProvider talks to the back end, what it shows, what it stores in LocalDatabase
 * and what it tells the user. Where a test has a matching _data function, Qt Test runs it once per
 * row, so a new case usually means a new row there. Tests that need the provider build their own
 * CatalogueFixture, script replies on its fake back end, and await a provider call. They then
 * compare four things: the requests sent, the provider's state, the rows in the local database,
 * and the recorded sounds and messages. Several tests depend on the order in which replies arrive,
 * so their waits between calls must stay where they are.
 */
#include "catalogue_fixture.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>
#include <SQLiteCpp/Database.h>

using namespace cataloguetest;
using testsupport::FakeReply;


namespace {

using cataloguetest::kDinein;

// Two readable items with ids 1 and 2. Rows that send this list unchanged and succeed expect 2
// shown, 2 saved and 2 details, so adding an item here changes those numbers.
FakeJson twoItems() {
    return FakeJson::array({itemJson("1", "Fish &amp; Chips"), itemJson("2", "Lemonade")});
}

// Tells only whether the sound occurred at all. Tests that need it exactly once count the entries
// in f.feedback.sounds instead.
bool played(const testsupport::RecordingFeedback& f, feedback::Sound sound) {
    return f.sounds.contains(sound);
}

} // namespace

// What the catalogue sends, and how it reads every kind of reply.
class CatalogueProviderTest : public QObject {
    Q_OBJECT
private slots:
    void queryKeys_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("categories")
            << "/loadCategory" << QStringList{"pos_keys", "merchant_id", "code_version"}
            << QStringList{"PK-cat", "m-7", "2.3"};
        // The category "7" passed to getItems must come out as cat_id, ahead of the order type and
        // the three values that identify the shop and the program.
        QTest::newRow("items") << "/loadItemByCategory"
                               << QStringList{"cat_id", "order_type", "pos_keys", "merchant_id",
                                              "code_version"}
                               << QStringList{"7", "dinein", "PK-cat", "m-7", "2.3"};
        // The call passes the category first and the item second, but the request must carry
        // item_id=55 before cat_id=7. Two different numbers are used so that swapped arguments
        // show up.
        QTest::newRow("item details")
            << "/loadItemDetails" << QStringList{"item_id",  "cat_id",      "order_type",
                                                 "pos_keys", "merchant_id", "code_version"}
            << QStringList{"55", "7", "dinein", "PK-cat", "m-7", "2.3"};
        QTest::newRow("item counts")
            << "/getAllCategory" << QStringList{"pos_keys", "merchant_id", "code_version"}
            << QStringList{"PK-cat", "m-7", "2.3"};
    }
    // The path column both picks the provider call and filters the recorded requests. The last
    // branch takes any path not named above it, so a row for a new endpoint needs its own branch.
    void queryKeys() {
        QFETCH(QString, path);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, values);
        CatalogueFixture f;
        CatItemProvider& c = *f.catalogue;
        if (path == QLatin1String("/loadCategory"))
            await(c.getCategories(false, false, kDinein, false));
        else if (path == QLatin1String("/loadItemByCategory"))
            await(c.getItems(QStringLiteral("7"), false, kDinein));
        else if (path == QLatin1String("/loadItemDetails"))
            await(c.getItemDetails(QStringLiteral("7"), QStringLiteral("55"), kDinein));
        else
            await(c.updateCategoriesItemCount(kDinein));
        const auto sent = f.backend.requestsTo(path);
        // QCOMPARE leaves the test function when it fails, so the calls to first() below run only
        // when there is exactly one request.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        // Comparing lists checks the order as well as the contents: the same keys in another order
        // fail.
        QCOMPARE(sent.first().queryKeys(), keys);
        QStringList got;
        for (const auto& [key, value] : sent.first().query)
            got << value;
        QCOMPARE(got, values);
    }

    // Each row gives a reply to a request for category 7 and what must follow from it. In these
    // rows either at least one item is shown with no failure, or nothing is shown or saved and the
    // failure is signalled; no row mixes the two.
    void itemReplies_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("saved");        // items cached under the requested category
        QTest::addColumn<int>("savedDetails"); // item details cached
        QTest::addColumn<bool>("failure");     // failure sound and the list marked empty
        QTest::addColumn<QString>("message");
        FakeJson cat7 = {{"cat_id", "7"}};
        // The provider's own text, expected when the reply cannot be used as a whole. A reply that
        // is well formed but has no data brings its own text instead.
        const QString failed = CatItemProvider::kItemsFailed;
        QTest::newRow("200 with data") << dataReply(twoItems(), cat7) << 2 << 2 << 2 << false << "";
        // Code 2 gives the same outcome as a plain success because data is present, and the text
        // "whatever" must not reach the user.
        QTest::newRow("code 2 with data")
            << FakeReply::envelope(2, "whatever", {{"cat_id", "7"}, {"data", twoItems()}}) << 2 << 2
            << 2 << false << "";
        QTest::newRow("200 without data")
            << noDataReply("Sold out today") << 0 << 0 << 0 << true << "Sold out today";
        // The body holds two perfectly readable items, yet none may be shown: the HTTP status 500
        // decides before the contents do.
        QTest::newRow("500") << FakeReply::json(FakeJson{{"details", {{"data", twoItems()}}}}, 500)
                             << 0 << 0 << 0 << true << failed;
        QTest::newRow("not JSON") << FakeReply::raw("<html>busy</html>", "text/html") << 0 << 0 << 0
                                  << true << failed;
        QTest::newRow("details not a map")
            << FakeReply::envelope(1, "ok", FakeJson::array({twoItems()})) << 0 << 0 << 0 << true
            << failed;
        // Of four entries, the number 5 and the text "x" are dropped and the two maps stay, so one
        // bad entry does not cost the user the whole category.
        QTest::newRow("a non-map entry is skipped")
            << dataReply(FakeJson::array({itemJson("1", "A"), 5, "x", itemJson("2", "B")}), cat7)
            << 2 << 2 << 2 << false << "";
        // The empty third argument makes item 2 one without prices, so only item 1 is left to be
        // shown, saved and stored with details.
        QTest::newRow("an item without prices is skipped")
            << dataReply(FakeJson::array({itemJson("1", "A"), itemJson("2", "B", "")}), cat7) << 1
            << 1 << 1 << false << "";
        // The item and its details are judged separately. With a text where the details belong,
        // the item is still shown and saved (1 and 1), but no details row is written (0).
        QTest::newRow("unreadable details keep their item")
            << dataReply(FakeJson::array({[] {
                             FakeJson item = itemJson("1", "A");
                             item["item_details"] = "broken";
                             return item;
                         }()}),
                         cat7)
            << 1 << 1 << 0 << false << "";
        QTest::newRow("no cat_id: the requested category")
            << dataReply(twoItems()) << 2 << 2 << 2 << false << "";
        QTest::newRow("sign, blank and amount")
            << dataReply(FakeJson::array({itemJson("1", "A", "$ 12.00")})) << 1 << 1 << 1 << false
            << "";
        // A wrong type at this level is not skipped like a bad entry. The number 7 is not taken
        // for the text "7", so the reply fails as a whole although both of its items are readable.
        QTest::newRow("cat_id not a text")
            << dataReply(twoItems(), {{"cat_id", 7}}) << 0 << 0 << 0 << true << failed;
        // Both entries are of kinds that other rows skip without complaint. With nothing left
        // after skipping, the result counts as a failure with sound and empty list, but the
        // message stays blank.
        QTest::newRow("only unreadable entries")
            << dataReply(FakeJson::array({5, itemJson("2", "B", "")}), cat7) << 0 << 0 << 0 << true
            << "";
    }
    void itemReplies() {
        QFETCH(FakeReply, reply);
        QFETCH(int, shown);
        QFETCH(int, saved);
        QFETCH(int, savedDetails);
        QFETCH(bool, failure);
        QFETCH(QString, message);
        CatalogueFixture f;
        // Nothing has been stored in this test beforehand, so although the call below may use the
        // cache it has to go to the back end and receives this reply.
        f.backend.setReply("GET", "/loadItemByCategory", reply);
        const QList<model::ItemModel> result =
            await(f.catalogue->getItems(QStringLiteral("7"), true, kDinein));
        QCOMPARE(f.catalogue->itemsList().size(), shown);
        QCOMPARE(result.size(), shown);
        // Read back by category 7 and dine-in, which also proves that a reply without cat_id was
        // filed under the category that was asked for.
        QCOMPARE(LocalDatabase::getItemsFromHive(QStringLiteral("7"), kDinein).size(), saved);
        // Counts the whole table, not just this category's rows, so it holds only while nothing
        // else in the test stores item details.
        QCOMPARE(CatalogueFixture::rows("item_details"), qint64(savedDetails));
        QCOMPARE(f.catalogue->isItemListEmpty(), failure);
        QCOMPARE(played(f.feedback, feedback::Sound::Failure), failure);
        // The check above only shows that the sound was present; this one also rules out playing
        // it twice for one failed reply.
        QCOMPARE(f.feedback.sounds.count(feedback::Sound::Failure), failure ? 1 : 0);
        QCOMPARE(f.feedback.lastMessage(), message);
        // The loading flag must be down after every kind of reply, failures included.
        QVERIFY(!f.catalogue->isLoadingItems());
        // Calling first() on an empty list is not allowed, and the category and currency sign are
        // only compared when there is an item to take them from.
        if (shown > 0) {
            QCOMPARE(f.catalogue->itemsList().first().catId, QStringLiteral("7"));
            QCOMPARE(f.catalogue->itemCurrencySign(), QStringLiteral("$"));
        }
    }

    // The first stored category's items are read ahead while nothing is selected yet; its first
    // selection shows exactly what a plain read shows. The list read ahead is taken only for
    // that category and order type, and not once an item was written after it was read.
    void firstCategoryReadAhead_data() {
        // Names what happens between the reading ahead and the selection of category 7; an empty
        // text means nothing happens.
        QTest::addColumn<QString>("before");
        // The expected value of itemsReadAheadTaken(): 1 when the prepared list was used, 0 when
        // category 7 had to be read from the database in the ordinary way.
        QTest::addColumn<int>("taken");
        QTest::newRow("first selection") << "" << 1;
        QTest::newRow("items written since") << "write" << 0;
        QTest::newRow("another category first") << "other category" << 0;
        QTest::newRow("another order type first") << "other type" << 0;
    }
    void firstCategoryReadAhead() {
        QFETCH(QString, before);
        QFETCH(int, taken);
        CatalogueFixture f;
        const QString takeaway = QStringLiteral("takeaway");
        const QList<model::CategoryModel> categories = {
            model::CategoryModel::fromJson(categoryJson("7", "Mains")),
            model::CategoryModel::fromJson(categoryJson("8", "Drinks"))};
        LocalDatabase::saveCategories(categories, kDinein);
        const auto item = [](const char* id, const char* name) {
            return model::ItemModel::fromJson(itemJson(id, name));
        };
        LocalDatabase::saveItems(QStringLiteral("7"), {item("1", "Pie"), item("2", "Stew")},
                                 kDinein);
        LocalDatabase::saveItems(QStringLiteral("8"), {item("3", "Tea")}, kDinein);
        // The same category holds a different item for takeaway, so a list prepared for the wrong
        // order type would show up as "4/Pie to go".
        LocalDatabase::saveItems(QStringLiteral("7"), {item("4", "Pie to go")}, takeaway);
        // This call starts the reading ahead, so the categories and items above must already be
        // stored and the event under test must come after it.
        await(f.catalogue->getCategories(false, true, kDinein, false));

        if (before == QLatin1String("write"))
            LocalDatabase::saveItems(QStringLiteral("7"), {item("5", "Soup")}, kDinein);
        else if (before == QLatin1String("other category"))
            await(f.catalogue->getItems(QStringLiteral("8"), true, kDinein));
        else if (before == QLatin1String("other type"))
            await(f.catalogue->getItems(QStringLiteral("7"), true, takeaway));

        const QList<model::ItemModel> shown =
            await(f.catalogue->getItems(QStringLiteral("7"), true, kDinein));
        // Reduces each item to its id and name, such as "1/Pie", so that a mismatch in contents or
        // order is easy to read in the test output.
        const auto ids = [](const QList<model::ItemModel>& items) {
            QStringList out;
            for (const model::ItemModel& i : items)
                out << i.itemId + QLatin1Char('/') + i.itemName;
            return out;
        };
        // The expectation is a direct read of the database rather than a fixed list, so the check
        // holds in every row, including the one that writes an item in between.
        QCOMPARE(ids(shown), ids(LocalDatabase::getItemsFromHive(QStringLiteral("7"), kDinein)));
        QCOMPARE(ids(f.catalogue->itemsList()), ids(shown));
        QCOMPARE(f.catalogue->itemsReadAheadTaken(), taken);
        // Covers every step so far: loading the categories, reading ahead and each selection were
        // answered from local data alone.
        QCOMPARE(f.backend.requests().size(), 0);

        // Taken once: a later selection reads again.
        LocalDatabase::saveItems(QStringLiteral("7"), {item("6", "Bread")}, kDinein);
        QCOMPARE(ids(await(f.catalogue->getItems(QStringLiteral("7"), true, kDinein))),
                 ids(LocalDatabase::getItemsFromHive(QStringLiteral("7"), kDinein)));
        // The counter keeps its value, 1 in the first row and 0 in the others, so this second
        // selection did not use a prepared list.
        QCOMPARE(f.catalogue->itemsReadAheadTaken(), taken);
    }

    // A cached category reads locally; a failed read of the cache counts as empty.
    void cachedItemsNeedNoRequest() {
        CatalogueFixture f;
        model::ItemModel item = model::ItemModel::fromJson(itemJson("1", "A", "NZ$ 4.00"));
        LocalDatabase::saveItems(QStringLiteral("7"), {item}, kDinein);
        // Taken before the selection so that the comparison below proves exactly one step. An
        // extra step would mean the list was announced as changed more than once for a single
        // selection.
        const int version = f.catalogue->itemsListVersion();
        await(f.catalogue->getItems(QStringLiteral("7"), true, kDinein));
        QCOMPARE(f.backend.requests().size(), 0);
        QCOMPARE(f.catalogue->itemsList().size(), 1);
        QCOMPARE(f.catalogue->itemsListVersion(), version + 1);
        QCOMPARE(f.catalogue->itemCurrencySign(), QStringLiteral("NZ$"));
        QVERIFY(f.feedback.sounds.isEmpty());

        // Without the table both the read before the request and the save after the reply fail.
        // The failed read leads to one request, and the failed save leads to the message checked
        // at the end.
        LocalDatabase::database().executor().execute("DROP TABLE items");
        f.backend.setReply("GET", "/loadItemByCategory", dataReply(twoItems(), {{"cat_id", "8"}}));
        await(f.catalogue->getItems(QStringLiteral("8"), true, kDinein));
        QCOMPARE(f.backend.requestsTo("/loadItemByCategory").size(), 1);
        QCOMPARE(f.catalogue->itemsList().size(), 2); // shown although it could not be cached
        QCOMPARE(f.feedback.lastMessage(), CatItemProvider::kItemsFailed);
    }

    // The item is opened under category 9 while some replies name category 7, so shownCategory
    // tells which of the two won: the reply's cat_id when there is one, otherwise the category
    // that was asked for.
    void detailReplies_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("shownId");
        QTest::addColumn<QString>("shownCategory");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        const FakeJson details = {
            {"item_id", "55"}, {"item_name", "Ribeye"}, {"addon_item", false}};
        const QString failed = CatItemProvider::kItemDetailsFailed;
        QTest::newRow("200 with data") << dataReply(details, {{"cat_id", "7"}}) << "55"
                                       << "7" << true << false << ""
                                       << "";
        QTest::newRow("code 2 with data")
            << FakeReply::envelope(2, "x", {{"cat_id", "7"}, {"data", details}}) << "55"
            << "7" << true << false << ""
            << "";
        QTest::newRow("no cat_id: the requested category") << dataReply(details) << "55"
                                                           << "9" << true << false << ""
                                                           << "";
        // Both texts come from the reply: "Gone" becomes the title and "Removed today" the
        // message. The failures in the rows below show the provider's own message and no title.
        QTest::newRow("200 without data") << noDataReply("Gone", "Removed today") << ""
                                          << "9" << false << true << "Removed today"
                                          << "Gone";
        QTest::newRow("500") << FakeReply::json(FakeJson::object(), 500) << ""
                             << "9" << false << true << failed << "";
        QTest::newRow("not JSON") << FakeReply::raw("oops", "text/plain") << ""
                                  << "9" << false << true << failed << "";
        QTest::newRow("details not a map") << FakeReply::envelope(1, "ok", "text") << ""
                                           << "9" << false << true << failed << "";
        // The details are readable but wrapped in a list, which is refused as a whole rather than
        // opening the first entry.
        QTest::newRow("data not a map") << dataReply(FakeJson::array({details})) << ""
                                        << "9" << false << true << failed << "";
    }
    void detailReplies() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, shownId);
        QFETCH(QString, shownCategory);
        QFETCH(bool, saved);
        QFETCH(bool, failure);
        QFETCH(QString, message);
        QFETCH(QString, title);
        CatalogueFixture f;
        f.backend.setReply("GET", "/loadItemDetails", reply);
        // Created before the selection, so that it records the one change signal expected for the
        // whole opening, whether it succeeds or fails.
        QSignalSpy changed(f.catalogue.get(), &CatItemProvider::changed);
        await(f.catalogue->selectItem(QStringLiteral("9"), QStringLiteral("55")));
        QCOMPARE(changed.size(), 1);
        const model::ItemDetailsModel& shown = f.catalogue->itemDetails();
        QCOMPARE(shown.itemId.value_or(QString()), shownId);
        // After a failure no item is shown, so the category in those rows is not compared.
        if (!shownId.isEmpty())
            QCOMPARE(shown.catId, shownCategory);
        // Looked up by the item id and order type alone, without a category. When nothing was
        // kept, the model comes back without an item id, which is compared as an empty text.
        const model::ItemDetailsModel cached =
            LocalDatabase::getItemDetailsFromHive(QStringLiteral("55"), kDinein);
        QCOMPARE(cached.itemId.value_or(QString()), saved ? QStringLiteral("55") : QString());
        QCOMPARE(played(f.feedback, feedback::Sound::Failure), failure);
        QCOMPARE(f.feedback.lastMessage(), message);
        QCOMPARE(f.feedback.messages.isEmpty() ? QString() : f.feedback.messages.last().title,
                 title);

        // Opened again: the cache answers, or the back end is asked again when nothing was kept.
        await(f.catalogue->selectItem(QStringLiteral("9"), QStringLiteral("55")));
        // The count covers both openings: 1 when the first reply was stored and served the second
        // time, 2 when a failure left nothing to reuse. A failed reply is therefore never
        // remembered.
        QCOMPARE(f.backend.requestsTo("/loadItemDetails").size(), saved ? 1 : 2);
    }

    // A stored row that cannot be read makes the cache read fail: that counts as nothing cached,
    // so the back end is asked, and the person at the till sees no message for it.
    void unreadableCacheCountsAsEmpty_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("categories") << "categories";
        QTest::newRow("item details") << "item details";
    }
    void unreadableCacheCountsAsEmpty() {
        QFETCH(QString, what);
        CatalogueFixture f;
        // Direct access to SQLite is needed to damage a stored row, because the save functions
        // take typed models and could not write a text into these fields.
        SQLite::Database& sqlite = LocalDatabase::database().executor().sqlite();
        if (what == "categories") {
            LocalDatabase::saveCategories(
                {model::CategoryModel::fromJson(categoryJson("5", "Old"))}, kDinein);
            sqlite.exec("UPDATE categories SET category_order = 'first'");
            // Proves that the stored row really makes the read throw, so the request that follows
            // is caused by a failed read and not by an empty table.
            QVERIFY_THROWS_EXCEPTION(std::exception, LocalDatabase::getCategoriesFromHive(kDinein));
            f.backend.setReply("GET", "/loadCategory",
                               dataReply(FakeJson::array({categoryJson("1", "Starters")})));
            const QList<model::CategoryModel> shown =
                await(f.catalogue->getCategories(false, true, kDinein, false, true));
            QCOMPARE(f.backend.requestsTo("/loadCategory").size(), 1);
            QCOMPARE(shown.size(), 1);
            QCOMPARE(f.catalogue->categoryList().size(), 1);
            QCOMPARE(f.catalogue->categoryList().first().categoryName, QStringLiteral("Starters"));
            // Polls because the loading flag may drop a little after the call has finished.
            QTRY_VERIFY(!f.catalogue->isLoadingCategories());
        } else {
            model::ItemDetailsModel stored = model::ItemDetailsModel::fromJson(
                {{"item_id", "55"}, {"item_name", "Stale"}, {"addon_item", false}});
            LocalDatabase::saveItemDetails(stored, kDinein);
            sqlite.exec("UPDATE item_details SET single_item = 'one'");
            QVERIFY_THROWS_EXCEPTION(std::exception, LocalDatabase::getItemDetailsFromHive(
                                                         QStringLiteral("55"), kDinein));
            f.backend.setReply(
                "GET", "/loadItemDetails",
                dataReply({{"item_id", "55"}, {"item_name", "Ribeye"}, {"addon_item", false}}));
            await(f.catalogue->selectItem(QStringLiteral("9"), QStringLiteral("55")));
            // If the damaged row had been used there would be no request and the name would be
            // "Stale"; one request and "Ribeye" show that the reply took its place.
            QCOMPARE(f.backend.requestsTo("/loadItemDetails").size(), 1);
            QCOMPARE(f.catalogue->itemDetails().itemName.value_or(QString()),
                     QStringLiteral("Ribeye"));
        }
        QCOMPARE(f.feedback.messages.size(), 0);
        QVERIFY(!played(f.feedback, feedback::Sound::Failure));
    }

    // The last argument false means select only: no request is sent and the details are reset to
    // empty.
    void selectWithoutDetails() {
        CatalogueFixture f;
        await(f.catalogue->selectItem(QStringLiteral("9"), QStringLiteral("55"), false));
        QCOMPARE(f.backend.requests().size(), 0);
        QCOMPARE(f.catalogue->itemDetails(), model::ItemDetailsModel::empty());

        // An item chosen without details still overtakes an earlier opening that waits.
        const FakeJson slow = {{"item_id", "1"}, {"item_name", "Slow"}, {"addon_item", false}};
        f.backend.setReply("GET", "/loadItemDetails",
                           dataReply(slow).delayed(std::chrono::milliseconds(300)));
        bool slowDone = false;
        auto opening = testsupport::flagWhenDone(
            f.catalogue->selectItem(QStringLiteral("7"), QStringLiteral("1")), &slowDone);
        // Waits until the slow request has left, so that the next selection overtakes one that is
        // truly under way. The fixed delay of 300 ms leaves time for it.
        QTRY_COMPARE(f.backend.requestsTo("/loadItemDetails").size(), 1);
        await(f.catalogue->selectItem(QStringLiteral("9"), QStringLiteral("55"), false));
        QTRY_VERIFY(slowDone);
        // Checked only after the slow opening has ended. Before that, the details would be empty
        // even if the late answer were going to overwrite them.
        QCOMPARE(f.catalogue->itemDetails(), model::ItemDetailsModel::empty());
    }

    // A slow answer for an item left behind is cached, never shown over the newer one.
    void overtakenReplies() {
        CatalogueFixture f;
        const FakeJson first = {{"item_id", "1"}, {"item_name", "Slow"}, {"addon_item", false}};
        const FakeJson second = {{"item_id", "2"}, {"item_name", "Fast"}, {"addon_item", false}};
        // The replies are queued in the order of the requests: the first request, for item 1, gets
        // the slow one and the second, for item 2, the fast one.
        f.backend.enqueueReply("GET", "/loadItemDetails",
                               dataReply(first).delayed(std::chrono::milliseconds(400)));
        f.backend.enqueueReply("GET", "/loadItemDetails", dataReply(second));
        bool slowDone = false;
        auto slow = testsupport::flagWhenDone(
            f.catalogue->selectItem(QStringLiteral("7"), QStringLiteral("1")), &slowDone);
        // Without this wait the request for item 2 could go out first and receive the slow reply
        // meant for item 1.
        QTRY_COMPARE(f.backend.requestsTo("/loadItemDetails").size(), 1);
        await(f.catalogue->selectItem(QStringLiteral("7"), QStringLiteral("2")));
        QCOMPARE(f.catalogue->itemDetails().itemName.value_or(QString()), QStringLiteral("Fast"));
        QTRY_VERIFY(slowDone);
        // The same comparison as before the wait, now that the late answer has arrived: it must
        // not have replaced "Fast".
        QCOMPARE(f.catalogue->itemDetails().itemName.value_or(QString()), QStringLiteral("Fast"));
        // The late answer is not wasted, since it is stored under its own id 1 for the next
        // opening.
        QCOMPARE(LocalDatabase::getItemDetailsFromHive(QStringLiteral("1"), kDinein)
                     .itemName.value_or(QString()),
                 QStringLiteral("Slow"));

        // The same for the items of a category left behind.
        f.backend.enqueueReply(
            "GET", "/loadItemByCategory",
            dataReply(FakeJson::array({itemJson("1", "Slow")}), {{"cat_id", "1"}})
                .delayed(std::chrono::milliseconds(400)));
        // The newer category answers with no data, so the right result on screen is an empty list.
        // This is the harder case, because a late list of one item could easily be taken for the
        // missing contents.
        f.backend.enqueueReply("GET", "/loadItemByCategory", noDataReply("Nothing in this one"));
        bool slowItemsDone = false;
        auto slowItems = testsupport::flagWhenDone(
            f.catalogue->selectCategoryAndFetchItems(0, QStringLiteral("1"), true), &slowItemsDone);
        QTRY_COMPARE(f.backend.requestsTo("/loadItemByCategory").size(), 1);
        await(f.catalogue->selectCategoryAndFetchItems(1, QStringLiteral("2"), true));
        QTRY_VERIFY(slowItemsDone);
        QVERIFY(f.catalogue->itemsList().isEmpty());
        QVERIFY(f.catalogue->isItemListEmpty());
        // The one failure sound belongs to category 2 and its reply without data; the late reply
        // for category 1 adds none.
        QCOMPARE(f.feedback.sounds.count(feedback::Sound::Failure), 1);
        QCOMPARE(LocalDatabase::getItemsFromHive(QStringLiteral("1"), kDinein).size(), 1);
    }

    void currencySigns_data() {
        QTest::addColumn<QString>("formatted"); // "-" for an item without prices; "~" absent
        QTest::addColumn<QString>("sign");
        // HTML character references are resolved before the amount is cut off: "&#36;12.50"
        // becomes "$12.50" and then "$".
        QTest::newRow("reference and amount") << "&#36;12.50"
                                              << "$";
        QTest::newRow("sign, blank, amount") << "$ 12.00"
                                             << "$";
        QTest::newRow("named reference") << "&euro;9.00"
                                         << "\u20ac";
        // The sign may have several characters: everything before the blank and the amount is
        // kept, letters included.
        QTest::newRow("letters and blank") << "NZ$ 4.00"
                                           << "NZ$";
        QTest::newRow("no prices") << "-"
                                   << "$";
        QTest::newRow("no formatted text") << "~"
                                           << "$";
    }
    void currencySigns() {
        QFETCH(QString, formatted);
        QFETCH(QString, sign);
        model::ItemModel item;
        // "-" leaves the list of prices empty, while "~" adds a price whose formatted text was
        // never set. Both must fall back to "$".
        if (formatted != QLatin1String("-")) {
            model::Price price;
            if (formatted != QLatin1String("~"))
                price.formattedDiscountPrice = formatted;
            item.prices = {price};
        }
        QCOMPARE(itemCurrencySignOf(item), sign);
    }

    // Who asks for the categories, with which flags, and what that does.
    void callerFlags_data() {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("forceSync");
        QTest::addColumn<bool>("isOnline");
        QTest::addColumn<bool>("saveAll");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("savedForEveryType");
        QTest::addColumn<int>("listed");
        QTest::newRow("category strip, cached")
            << true << false << true << false << true << 0 << false << 1;
        QTest::newRow("category strip, empty cache")
            << false << false << true << false << true << 1 << false << 2;
        QTest::newRow("category change offline, empty cache")
            << false << false << false << false << false << 0 << false << 0;
        // A forced load goes to the back end although the caller passes isOnline as false and a
        // list is stored, because the connection itself is up.
        QTest::newRow("forceSync while offline flag")
            << true << true << false << false << true << 1 << true << 2;
        QTest::newRow("staged refresh") << true << true << true << true << true << 1 << true << 2;
        // Without a connection a forced load sends nothing and returns an empty list, even though
        // one category is stored.
        QTest::newRow("staged refresh, no connection")
            << true << true << true << true << false << 0 << false << 0;
        // With nothing stored, saveAll alone is enough to save the downloaded list for the other
        // order types as well, even without forceSync.
        QTest::newRow("saving load, empty cache")
            << false << false << false << true << true << 1 << true << 2;
    }
    void callerFlags() {
        QFETCH(bool, cached);
        QFETCH(bool, forceSync);
        QFETCH(bool, isOnline);
        QFETCH(bool, saveAll);
        QFETCH(bool, connected);
        QFETCH(int, requests);
        QFETCH(bool, savedForEveryType);
        QFETCH(int, listed);
        CatalogueFixture f;
        // Shortens the wait before the loading flag drops, so that the last check of each row does
        // not slow the test down.
        f.catalogue->setProgressHideDelay(std::chrono::milliseconds(1));
        // The state of the connection is set separately from the isOnline argument, since the rows
        // test cases where the two disagree.
        f.connectivity.changeConnectivityStatus(connected);
        if (cached)
            LocalDatabase::saveCategories(
                {model::CategoryModel::fromJson(categoryJson("5", "Old"))}, kDinein);
        f.backend.setReply("GET", "/loadCategory",
                           dataReply(FakeJson::array(
                               {categoryJson("1", "Starters"), categoryJson("2", "Mains")})));
        // A forced or saving load goes on to fetch items and counts, so those endpoints get
        // replies here too. They carry no contents, which keeps them from affecting the category
        // numbers.
        f.backend.setReply("GET", "/loadItemByCategory", noDataReply());
        f.backend.setReply("GET", "/getAllCategory", dataReply(FakeJson::array()));
        const QList<model::CategoryModel> result =
            await(f.catalogue->getCategories(forceSync, isOnline, kDinein, saveAll, true));
        QCOMPARE(f.backend.requestsTo("/loadCategory").size(), requests);
        QCOMPARE(result.size(), listed);
        // The "Old" category was stored for dine-in only, so any rows found for these two types
        // must come from the download: 2 when it was saved for every type, otherwise 0.
        for (const char* type : {"phone", "takeaway"})
            QCOMPARE(LocalDatabase::getCategoriesFromHive(QString::fromLatin1(type)).size(),
                     savedForEveryType ? 2 : 0);
        // A forced or saving download ends with the item download and counts, then the flag.
        const int downloads = savedForEveryType ? 1 : 0;
        QCOMPARE(f.backend.requestsTo("/getAllCategory").size(), downloads);
        QTRY_VERIFY(!f.catalogue->isLoadingCategories());
    }

    // "/getAllCategory": counts stored by category id, and announced, by the time the update
    // ends; no data leaves the items on screen.
    void itemCounts() {
        CatalogueFixture f;
        LocalDatabase::saveCategories({model::CategoryModel::fromJson(categoryJson("1", "A")),
                                       model::CategoryModel::fromJson(categoryJson("2", "B"))},
                                      kDinein);
        f.backend.enqueueReply(
            "GET", "/getAllCategory",
            dataReply(FakeJson::array(
                {{{"cat_id", "2"}, {"category_name", "B"}, {"item_count", "14"}}})));
        // Ties the connection below to this method: Qt drops it when the watcher is destroyed, so
        // the lambda cannot run later with a reference to a flag that no longer exists.
        QObject watcher;
        bool categoriesAnnounced = false;
        QObject::connect(&LocalDatabase::database(), &db::AppDatabase::tablesChanged, &watcher,
                         [&categoriesAnnounced](const QSet<QString>& tables) {
                             // The signal may come several times with different tables, so the
                             // flag is only ever raised and a later signal cannot clear it.
                             categoriesAnnounced = categoriesAnnounced ||
                                                   tables.contains(QStringLiteral("categories"));
                         });
        await(f.catalogue->updateCategoriesItemCount(kDinein));
        // The count was sent for id 2, which is the second category stored. Finding "14" at index
        // 1 shows it was matched by id and not by its place in the reply, where it came first.
        QCOMPARE(LocalDatabase::getCategoriesFromHive(kDinein).at(1).itemCount,
                 QStringLiteral("14"));
        QVERIFY(categoriesAnnounced);

        f.backend.enqueueReply(
            "GET", "/getAllCategory",
            dataReply(
                FakeJson::array({{{"cat_id", "1"}, {"category_name", "A"}, {"item_count", 3}}})));
        await(f.catalogue->updateCategoriesItemCount(kDinein));
        // The count came as the number 3 instead of a text, so the reply is refused: category 1
        // keeps its empty count and the user gets the failure message and sound.
        QCOMPARE(LocalDatabase::getCategoriesFromHive(kDinein).at(0).itemCount, QString());
        QCOMPARE(f.feedback.lastMessage(), CatItemProvider::kItemCountFailed);
        QVERIFY(played(f.feedback, feedback::Sound::Failure));

        f.backend.setReply("GET", "/loadItemByCategory", dataReply(twoItems()));
        await(f.catalogue->getItems(QStringLiteral("1"), false, kDinein));
        // The refused count above left a failure sound behind; clearing the record makes the final
        // check speak for the next update alone.
        f.feedback.sounds.clear();
        f.backend.enqueueReply("GET", "/getAllCategory", noDataReply("No counts", "Later"));
        await(f.catalogue->updateCategoriesItemCount(kDinein));
        QCOMPARE(f.catalogue->itemsList().size(), 2);
        QVERIFY(!f.catalogue->isItemListEmpty());
        QCOMPARE(f.feedback.messages.last().title, QStringLiteral("No counts"));
        // A reply without counts shows its title but stays silent, unlike the malformed one before
        // it, and the two items on screen remain.
        QVERIFY(f.feedback.sounds.isEmpty());
    }
};

// The class is defined in a source file, so the moc output is included right after it; that
// include has to stay below the class because the generated code needs its full definition.
POS_TEST_CLASS(CatalogueProviderTest)
#include "tst_catalogue_provider.moc"
