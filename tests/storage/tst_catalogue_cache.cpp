/*
 * Checks the stored catalogue (items, categories and item details) and above all the in-memory
 * search copy of the items. Data goes in through LocalDatabase or, on purpose, past it with raw
 * SQL; search results are then compared with what the table itself gives through scannedIds and
 * barcodeIds. The copy is kept per order type and follows writes in place, by reading the table
 * anew, or by a background read started after the database opens. Its read counters tell which of
 * these happened. The background tests depend on when the event loop runs, so the order of
 * reopening, warming up, writing and settling matters.
 */
#include "database/daos/items_dao.h"
#include "database/daos/settings_dao.h"
#include "database/schema/errors.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <stdexcept>

using storagetest::StorageFixture;

namespace {

// Builds an item with a single price; description and barcode are optional. Omitting the barcode
// on a repeated save is therefore also a change to the stored item, not just a shorter way to
// write it.
model::ItemModel item(const QString& id, const QString& name,
                      std::optional<QString> description = std::nullopt,
                      std::optional<QString> barcode = std::nullopt) {
    model::ItemModel m;
    m.itemId = id;
    // Never expected back: saving files an item under the category passed to the call, and a test
    // checks that this value is not what gets stored.
    m.catId = QStringLiteral("ignored");
    m.itemName = name;
    m.itemDescription = description;
    m.barcode = barcode;
    model::Price p;
    p.price = QStringLiteral("5");
    p.size = QStringLiteral("Regular");
    p.sizeId = 1;
    m.prices = {p};
    return m;
}

model::CategoryModel category(const QString& id, const QString& name) {
    model::CategoryModel c;
    c.catId = id;
    c.categoryName = name;
    // The starting count, so that a category whose count was not updated can be told from one that
    // was.
    c.itemCount = QStringLiteral("0");
    return c;
}

// Keeps order and repeats, so comparing two of these lists also catches a wrong order or an item
// listed twice.
QStringList ids(const QList<model::ItemModel>& items) {
    QStringList out;
    for (const model::ItemModel& i : items)
        out << i.itemId;
    return out;
}

// The items are picked for the search rules: 3 and 7 share "123" in their barcodes, 4 holds a
// literal percent sign and underscore, 5 a sharp s, 6 a Greek letter and translated texts. Tests
// refer to some of them by position and expect ids in this order, so new items belong at the end,
// and the expected lists need checking with them.
QList<model::ItemModel> sampleCatalogue() {
    QList<model::ItemModel> items = {
        item("1", "Chicken Wings", "Crispy, with sauce"),
        item("2", "Crème Brûlée", "Vanilla custard"),
        item("3", "ÉCLAIR", std::nullopt, "ABC-123"),
        item("4", "Fries 100%", "Salted_potato"),
        item("5", "Straße Burger", "Beef", "4006381333931"),
        item("6", "Green Tea", "Ω special"),
        item("7", "Chicken Burger", std::nullopt, "123"),
    };
    // Index 5 is item "6". Its translated texts are not in its name or description, so a hit on
    // "verde" can only come from the translation.
    items[5].itemNameTrans = QStringLiteral("Té verde");
    items[5].itemDescriptionTrans = QStringLiteral("Infusión");
    return items;
}

// The item ids, in storage order, that the plain SQL forms of the two searches give.
QStringList scannedIds(StorageFixture& f, const QString& query, const QString& type) {
    // One entry per table row: an item filed in two categories is listed twice, and the search is
    // held to the same.
    QStringList out;
    for (const db::Item& row : f.db().itemsDao().searchItemsScan(query, type))
        out << row.itemId;
    return out;
}

// The reference for barcode searches: plain equality in SQL, so whole codes with their exact
// capitals, ordered by row id because the search is to answer in storage order.
QStringList barcodeIds(StorageFixture& f, const QString& barcode, const QString& type) {
    SQLite::Statement st(f.sqlite(), "SELECT item_id FROM items WHERE barcode = ? AND "
                                     "order_cat_type = ? ORDER BY id");
    // bind copies the text, so the temporary std::string may go away before the statement runs.
    // bindNoCopy would not allow that.
    st.bind(1, barcode.toStdString());
    st.bind(2, type.toStdString());
    QStringList out;
    while (st.executeStep())
        out << QString::fromStdString(st.getColumn(0).getString());
    return out;
}

// The row id of a dine-in item, used to sort listings into storage order. Item id alone would not
// do, since the same item may be stored in several categories. Gives -1 when there is no such row.
qint64 rowId(StorageFixture& f, const model::ItemModel& item) {
    SQLite::Statement st(f.sqlite(), "SELECT id FROM items WHERE item_id = ? AND cat_id = ? AND "
                                     "order_cat_type = 'dinein'");
    st.bind(1, item.itemId.toStdString());
    st.bind(2, item.catId.toStdString());
    return st.executeStep() ? st.getColumn(0).getInt64() : -1;
}

// The writes that the search copy must follow, each run after both order categories were
// searched once.
enum class Write {
    NewItem,
    RenamedFirstItem,
    SameItemInASecondCategory,
    SameRowTwiceInOneBatch,
    OtherOrderType,
    InsideACommittedTransaction,
    RolledBackTransaction,
    // A transaction inside another one: the inner part is undone while the outer part is kept, so
    // the copy must lose some of the changes it saw and keep others.
    RolledBackSavepointInACommittedTransaction,
    AllDeletedThenOneSaved,
    WholeCatalogueAgain,
    // The row is changed by raw SQL and only the table's name is reported, so the copy learns that
    // something changed but not what.
    UnannouncedByTheDao,
};

// Performs one of the listed writes on top of the sample catalogue. The new texts mostly contain
// "Burger" and the barcode 777, which the callers search for, so a missed write or one that should
// have been undone changes their results.
void runWrite(StorageFixture& f, Write write) {
    // Runs the body in a transaction and throws at its end, so that the transaction is rolled
    // back. The exception comes out of transaction() and is caught here. Called inside another
    // transaction, it undoes only the inner part and the outer one can still commit.
    const auto undone = [&](auto&& body) {
        try {
            f.db().transaction([&] {
                body();
                throw std::runtime_error("undo");
            });
        } catch (const std::runtime_error&) {
        }
    };
    switch (write) {
    case Write::NewItem:
        LocalDatabase::saveItems("2", {item("8", "Veggie Burger", std::nullopt, "777")}, "dinein");
        break;
    case Write::RenamedFirstItem:
        // Item 1 was "Chicken Wings", so the searches for "chicken" and "wings" must stop finding
        // it while "burger" and 777 must start to.
        LocalDatabase::saveItems("1", {item("1", "Beef Burger", std::nullopt, "777")}, "dinein");
        break;
    case Write::SameItemInASecondCategory:
        // The category is part of what identifies a row, so this adds a second row for item 7. A
        // search for barcode 123 then gives the item twice.
        LocalDatabase::saveItems("2", {item("7", "Chicken Burger", std::nullopt, "123")}, "dinein");
        break;
    case Write::SameRowTwiceInOneBatch:
        // Both entries name the same item, category and type and so land on one row, the second
        // updating what the first wrote. A copy that added each entry as it came would hold the
        // item twice and still answer to barcode 1.
        LocalDatabase::saveItems("1",
                                 {item("5", "Tofu Burger", std::nullopt, "1"),
                                  item("5", "Lentil Burger", std::nullopt, "777")},
                                 "dinein");
        break;
    case Write::OtherOrderType:
        // Touches the takeaway rows only; the dine-in results must stay as they were.
        LocalDatabase::saveItems("1", {item("99", "Burger to go", std::nullopt, "777")},
                                 "takeaway");
        break;
    case Write::InsideACommittedTransaction:
        // One save changes a stored item and the other adds a new one, both before a single
        // commit.
        f.db().transaction([&] {
            LocalDatabase::saveItems("1", {item("2", "Burger Brûlée", std::nullopt, "777")},
                                     "dinein");
            LocalDatabase::saveItems("3", {item("9", "Burger Deluxe")}, "dinein");
        });
        break;
    case Write::RolledBackTransaction:
        // The same mixture of a changed and a new item as in the committed case, but undone:
        // "Chicken Wings" must be back and "deluxe" must find nothing.
        undone([] {
            LocalDatabase::saveItems("1", {item("1", "Burger Wings", std::nullopt, "777")},
                                     "dinein");
            LocalDatabase::saveItems("3", {item("9", "Burger Deluxe")}, "dinein");
        });
        break;
    case Write::RolledBackSavepointInACommittedTransaction:
        f.db().transaction([&] {
            // This save belongs to the outer transaction and stays. After the inner rollback
            // "deluxe" still finds item 9, while "royale" finds nothing and item 1 has its old
            // name.
            LocalDatabase::saveItems("3", {item("9", "Burger Deluxe", std::nullopt, "777")},
                                     "dinein");
            undone([] {
                LocalDatabase::saveItems("1", {item("1", "Burger Wings")}, "dinein");
                LocalDatabase::saveItems("3", {item("10", "Burger Royale")}, "dinein");
            });
        });
        break;
    case Write::AllDeletedThenOneSaved:
        // The copy has to be emptied and then take one new row, without bringing back any dine-in
        // item from before the deletion.
        LocalDatabase::deleteItems();
        LocalDatabase::saveItems("1", {item("8", "Veggie Burger", std::nullopt, "777")}, "dinein");
        break;
    case Write::WholeCatalogueAgain: {
        QList<model::ItemModel> many;
        // Gives the ids 1000 to 2499 and the barcodes B0 to B1499. The callers look up B1499, the
        // last of them, so a batch applied only in part would be noticed.
        for (int i = 0; i < 1500; ++i)
            many << item(QString::number(1000 + i), QStringLiteral("Burger %1").arg(i),
                         std::nullopt, QStringLiteral("B%1").arg(i));
        many << item("1", "Chicken Burger", std::nullopt, "777");
        LocalDatabase::saveItems("1", many, "dinein");
        break;
    }
    case Write::UnannouncedByTheDao:
        // Bypasses the DAO, so no item is handed to the search copy that it could apply.
        f.exec("UPDATE items SET item_name = 'Burger Tea', barcode = '777' WHERE item_id = '6'");
        // Needed after raw SQL: without this note the copy would have no sign that the table
        // changed and could go on answering from old rows.
        f.db().noteWrite(QStringLiteral("items"));
        break;
    }
}

// Many plain rows, so that a read of the order category takes a while.
QList<model::ItemModel> filler(int count) {
    QList<model::ItemModel> out;
    for (int i = 0; i < count; ++i)
        out << item(QStringLiteral("f%1").arg(i), QStringLiteral("Filler dish %1").arg(i),
                    QStringLiteral("Slow cooked"), QStringLiteral("F%1").arg(i));
    return out;
}

// A new database object on the same file, as at the next start of the application.
void reopen(StorageFixture& f) {
    // Replacing the database object also replaces its DAOs and their search copy, so references
    // taken from the old one must not be used after this call.
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
    f.db().executor();
}

// Runs the event loop until no background read of the search copy is pending.
bool settled(StorageFixture& f) {
    // Events are processed once before the first look at busy(), so that work the opening only
    // queued gets started. Otherwise the copy could look idle simply because nothing had begun.
    QCoreApplication::processEvents();
    const db::ItemSearchIndex& index = f.db().itemsDao().searchIndex();
    // Keeps the event loop running while it waits, which the background work needs to deliver its
    // result. Gives false if the copy is still busy after 10 seconds, so callers must check the
    // result.
    return QTest::qWaitFor([&] { return !index.busy(); }, 10000);
}

// Every search of the order categories gives what the SQL forms give.
void compareWithScans(StorageFixture& f, const QStringList& types) {
    // The searches cover both the texts that runWrite brings in and those it takes away, so a
    // stale row shows as well as a missing one. Queries that match nothing for a given write are
    // still useful: both sides must then be empty.
    for (const QString& type : types) {
        for (const QString query : {"", "burger", "chicken", "deluxe", "royale", "wings", "BRÛLÉE",
                                    "777", "b14", "dish 123", "F2999"}) {
            QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive(query, false, type)),
                     scannedIds(f, query, type));
        }
        // The flag true selects the barcode search, which is compared with plain equality in SQL
        // and not with the text scan.
        for (const QString barcode : {"777", "123", "1", "B1499", "ABC-123", "F17"}) {
            QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive(barcode, true, type)),
                     barcodeIds(f, barcode, type));
        }
    }
}

} // namespace

// Lets the enum be used as a type of test data column. The macro has to stand outside of any
// namespace, so it comes after the closing brace and not beside the enum.
Q_DECLARE_METATYPE(Write)

class TestCatalogueCache : public QObject {
    Q_OBJECT
private slots:
    // Saving the same list twice must leave two rows, so an item already stored in that category
    // and order type is updated.
    void itemsAreFiledUnderTheGivenCategoryAndType() {
        StorageFixture f;
        const QList<model::ItemModel> items = {item("1", "A"), item("2", "B")};
        LocalDatabase::saveItems("12", items, "takeaway");
        LocalDatabase::saveItems("12", items, "takeaway"); // again: updates, adds nothing
        QCOMPARE(f.number("SELECT COUNT(*) FROM items"), 2);
        QCOMPARE(f.number("SELECT COUNT(*) FROM items WHERE cat_id = '12' AND order_cat_type = "
                          "'takeaway'"),
                 2);
        const auto read = LocalDatabase::getItemsFromHive("12", "takeaway");
        QCOMPARE(ids(read), QStringList({"1", "2"}));
        // The items were built with the category "ignored", and the one given to the save has
        // replaced it.
        QCOMPARE(read[0].catId, QStringLiteral("12"));
        QCOMPARE(read[0].prices, items[0].prices);
        QCOMPARE(read[0].itemDescription, std::optional<QString>(QString())); // "" when none
        // The same category id under another order type is a different shelf and stays empty.
        QVERIFY(LocalDatabase::getItemsFromHive("12", "dinein").isEmpty());
    }

    // One item id may have a row per order type and per category. A lookup by id is limited to the
    // order type and has to choose among the categories.
    void sameItemPerOrderTypeAndCategory() {
        StorageFixture f;
        LocalDatabase::saveItems("1", {item("9", "Dine")}, "dinein");
        LocalDatabase::saveItems("1", {item("9", "Take")}, "takeaway");
        LocalDatabase::saveItems("2", {item("9", "Take again")}, "takeaway");
        QCOMPARE(LocalDatabase::getSpecificItemsByIdFromHive("9", "takeaway").itemName,
                 QStringLiteral("Take")); // the first stored of the two categories
        QCOMPARE(LocalDatabase::getSpecificItemsByIdFromHive("9", "dinein").itemName,
                 QStringLiteral("Dine"));
        // An item that is not stored gives the empty record, not an error, so callers have to
        // recognise it by its content.
        const model::ItemModel missing = LocalDatabase::getSpecificItemsByIdFromHive("9", "phone");
        QCOMPARE(missing, model::ItemModel::empty());
        QCOMPARE(missing.packagingFee, QStringLiteral("0.0"));
        // Rows are counted, not different items: item 9 is in two takeaway categories and counts
        // twice.
        QCOMPARE(LocalDatabase::getAllItemsLengthForTypedCategoriesFromHive("takeaway"), 2);
        QCOMPARE(LocalDatabase::getAllItemsLengthForTypedCategoriesFromHive("phone"), 0);
    }

    // The order of the list given is what must be read back, and 30, 10, 20 is neither ascending
    // nor descending, so sorting by id cannot pass by chance.
    void categoriesKeepTheBackEndsOrder() {
        StorageFixture f;
        LocalDatabase::saveCategories(
            {category("30", "Drinks"), category("10", "Mains"), category("20", "Desserts")},
            "dinein");
        QStringList order;
        for (const auto& c : LocalDatabase::getCategoriesFromHive("dinein"))
            order << c.catId;
        QCOMPARE(order, QStringList({"30", "10", "20"}));
        // A later list in another order is read back in that order.
        LocalDatabase::saveCategories(
            {category("20", "Desserts"), category("10", "Mains"), category("30", "Drinks")},
            "dinein");
        order.clear();
        for (const auto& c : LocalDatabase::getCategoriesFromHive("dinein"))
            order << c.catId;
        QCOMPARE(order, QStringList({"20", "10", "30"}));
        QCOMPARE(f.number("SELECT COUNT(*) FROM categories"), 3);
    }

    // The counts come in another order than the categories and with an id that is not stored.
    // Pairing by position would give 11 to category 1; pairing by id gives 7 to category 2 and 11
    // to category 5, skips 99 and leaves the rest at "0".
    void itemCountsArePairedByCategoryId() {
        StorageFixture f;
        LocalDatabase::saveCategories({category("1", "A"), category("2", "B"), category("3", "C"),
                                       category("4", "D"), category("5", "E")},
                                      "dinein");
        model::CategoryWithItemCount second{"2", "B", "7"};
        model::CategoryWithItemCount fifth{"5", "E", "11"};
        model::CategoryWithItemCount unknown{"99", "Z", "4"};
        // The update runs in the background, so it has to be awaited before the categories are
        // read, or the old counts could still be there.
        testsupport::await(LocalDatabase::updateCategoriesItemCountInBackground(
            {fifth, unknown, second}, "dinein"));
        QStringList counts;
        for (const auto& c : LocalDatabase::getCategoriesFromHive("dinein"))
            counts << c.itemCount;
        QCOMPARE(counts, QStringList({"0", "7", "0", "0", "11"}));
    }

    // For details that are not cached the id asked for is not echoed: the item id is an empty
    // text, whereas the order type is the one in the request. The cooking choices and add-ons have
    // no value at all.
    void detailsOfAnUncachedItemAreTheEmptyRecord() {
        StorageFixture f;
        const model::ItemDetailsModel d = LocalDatabase::getItemDetailsFromHive("404", "takeaway");
        QCOMPARE(d.itemId, std::optional<QString>(QString()));
        QCOMPARE(d.orderCatType, std::optional<QString>("takeaway"));
        QCOMPARE(d.isVariablePrice, std::optional<QString>(QString()));
        QCOMPARE(d.singleItem, 1);
        QCOMPARE(d.packagingFee, QStringLiteral("0.0"));
        QVERIFY(!d.cookingRef && !d.addonItem);
    }

    void detailsRoundTripAndDefaults() {
        StorageFixture f;
        model::ItemDetailsModel d = model::ItemDetailsModel::empty();
        d.merchantId = QStringLiteral("m1");
        d.itemId = QStringLiteral("55");
        d.itemName = QStringLiteral("Pizza");
        // Left without a value on purpose: it is read back as "1". The order type, also unset
        // below, is read back as the one passed to the save.
        d.isVariablePrice = std::nullopt;
        d.cookingRef = model::Json{{"0", "Rare"}, {"1", "Well done"}};
        d.orderCatType = std::nullopt;
        LocalDatabase::saveItemDetails(d, "dinein");
        const model::ItemDetailsModel read = LocalDatabase::getItemDetailsFromHive("55", "dinein");
        QCOMPARE(read.itemName, std::optional<QString>("Pizza"));
        QCOMPARE(read.isVariablePrice, std::optional<QString>("1"));
        QCOMPARE(read.cookingRef, d.cookingRef);
        QCOMPARE(read.merchantId, std::optional<QString>("m1"));
        QCOMPARE(read.orderCatType, std::optional<QString>("dinein"));
    }

    // "/loadItemDetails" gives details without a merchant id; they are the signed-in merchant's.
    void detailsWithoutMerchantIdGoUnderTheSignedInMerchant() {
        StorageFixture f;
        // The merchant id is taken from these stored user details when the item details bring
        // none, so they have to be in place before the save.
        f.db().settingsDao().saveJson("userDetails", {{"merchant_id", "M-77"},
                                                      {"name", "Cash"},
                                                      {"type", "cashier"},
                                                      {"pos_key", ""},
                                                      {"contact_email", ""},
                                                      {"pos_user_id", "3"}});
        model::ItemDetailsModel d = model::ItemDetailsModel::empty();
        d.merchantId = std::nullopt;
        d.itemId = QStringLiteral("8");
        d.itemName = QStringLiteral("Soup");
        LocalDatabase::saveItemDetails(d, "phone");
        QCOMPARE(f.text("SELECT merchant_id FROM item_details WHERE item_id = '8'"),
                 std::optional<QString>("M-77"));
        // Saving it again updates the same row.
        d.itemName = QStringLiteral("Soup of the day");
        // The merchant id is looked up again and gives M-77 as before. Were it left empty or
        // different, the save could not be matched to the first row and would add a second one.
        LocalDatabase::saveItemDetails(d, "phone");
        QCOMPARE(f.number("SELECT COUNT(*) FROM item_details"), 1);
        QCOMPARE(LocalDatabase::getItemDetailsFromHive("8", "phone").itemName,
                 std::optional<QString>("Soup of the day"));
    }

    // The expected rows are written out: one case rule (simple case folding, so "É" finds "é"
    // but "SS" does not find "ß"), literal "%" and "_", no match across two fields.
    void searchFollowsTheRule_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("part of a name") << "chick" << QStringList{"1", "7"};
        QTest::newRow("capitals") << "CHICKEN" << QStringList{"1", "7"};
        QTest::newRow("accented capitals fold") << "ÉCLAIR" << QStringList{"3"};
        QTest::newRow("accented small letters fold") << "éclair" << QStringList{"3"};
        QTest::newRow("accented word") << "BRÛLÉE" << QStringList{"2"};
        // "SS" and the sharp s would match only under full case folding, where one letter may
        // become two. Simple folding maps letter to letter, so this finds nothing.
        QTest::newRow("sharp s is no double s") << "STRASSE" << QStringList{};
        QTest::newRow("sharp s itself") << "straße" << QStringList{"5"};
        QTest::newRow("capital sharp s word") << "STRAßE" << QStringList{"5"};
        QTest::newRow("greek capital") << "ω SPECIAL" << QStringList{"6"};
        QTest::newRow("translated name") << "verde" << QStringList{"6"};
        QTest::newRow("translated description") << "INFUSIÓN" << QStringList{"6"};
        QTest::newRow("description") << "custard" << QStringList{"2"};
        // In a LIKE pattern a bare percent sign stands for any text and would find all seven
        // items; as a literal it occurs in item 4 only.
        QTest::newRow("percent is literal") << "100%" << QStringList{"4"};
        QTest::newRow("lone percent") << "%" << QStringList{"4"};
        // Matches inside "Salted_potato". As a pattern character the underscore would stand for
        // any single letter.
        QTest::newRow("underscore is literal") << "d_p" << QStringList{"4"};
        QTest::newRow("lone underscore") << "_" << QStringList{"4"};
        // Finds the part in "ABC-123" and the whole of "123". The long barcode of item 5 has no
        // "123" in it.
        QTest::newRow("barcode part") << "123" << QStringList{"3", "7"};
        QTest::newRow("barcode letters fold") << "abc-1" << QStringList{"3"};
        // Item 1 has a name ending in "Wings" and a description starting with "Crispy". If the
        // fields were joined without a separator, this text would match across them.
        QTest::newRow("across two fields finds nothing") << "wingscrispy" << QStringList{};
        QTest::newRow("empty finds all") << "" << QStringList{"1", "2", "3", "4", "5", "6", "7"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void searchFollowsTheRule() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        StorageFixture f;
        LocalDatabase::saveItems("1", sampleCatalogue(), "dinein");
        // A takeaway item that matches the "chick" queries, and also the empty one, so a search
        // that ignored the order type would return 99 as well.
        LocalDatabase::saveItems("1", {item("99", "Chicken other type")}, "takeaway");
        // Expected ids are also checked for order: matches come back in storage order and are not
        // ranked.
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive(query, false, "dinein")), expected);
        // The SQL scan agrees with the index.
        QStringList scanned;
        for (const db::Item& row : f.db().itemsDao().searchItemsScan(query, "dinein"))
            scanned << row.itemId;
        QCOMPARE(scanned, expected);
    }

    // The same input means two things depending on the flag: as a barcode it must equal the whole
    // code with its capitals, as a text it may be any part of the code and its case is ignored. So
    // "123" finds item 7 alone, or 3 and 7.
    void barcodeSearchIsExact() {
        StorageFixture f;
        LocalDatabase::saveItems("1", sampleCatalogue(), "dinein");
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("123", true, "dinein")),
                 QStringList({"7"}));
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("abc-123", true, "dinein")),
                 QStringList());
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("ABC-123", true, "dinein")),
                 QStringList({"3"}));
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("123", false, "dinein")),
                 QStringList({"3", "7"}));
    }

    // The index must never answer from rows that changed, were deleted or were rolled back.
    void searchFollowsEveryWrite() {
        StorageFixture f;
        LocalDatabase::saveItems("1", sampleCatalogue(), "dinein");
        // This first search also matters for what follows: the later writes then meet a copy that
        // has already been filled and could go stale.
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("burger", false, "dinein")),
                 QStringList({"5", "7"}));
        // Item 7 loses "Burger" from its name and must leave the result, although its row is still
        // there.
        LocalDatabase::saveItems("1", {item("7", "Chicken Sandwich")}, "dinein");
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("burger", false, "dinein")),
                 QStringList({"5"}));
        LocalDatabase::saveItems("2", {item("8", "Veggie Burger", std::nullopt, "777")}, "dinein");
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("burger", false, "dinein")),
                 QStringList({"5", "8"}));
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("777", true, "dinein")),
                 QStringList({"8"}));

        try {
            f.db().transaction([&] {
                LocalDatabase::saveItems("3", {item("9", "Burger Deluxe")}, "dinein");
                // Seen inside the transaction...
                QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("deluxe", false, "dinein")),
                         QStringList({"9"}));
                // Forces the rollback. The copy has just answered with item 9 inside the
                // transaction, so it has to give up a row that it already showed.
                throw std::runtime_error("undo");
            });
        } catch (const std::runtime_error&) {
        }
        // ...and gone with it.
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("deluxe", false, "dinein")),
                 QStringList());

        // The empty query below lists whatever the copy holds, so it would show a single leftover
        // row.
        LocalDatabase::deleteItems();
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("", false, "dinein")), QStringList());
    }

    // A search hands back the same records as the category list, whatever the stored price list
    // looks like: written by this application, or in any other shape a file may hold.
    void searchGivesTheStoredRecords_data() {
        QTest::addColumn<QString>("prices");
        // A null text, unlike "[]", means that the stored price list is left as the save wrote it.
        QTest::newRow("as written") << QString();
        QTest::newRow("empty list") << "[]";
        // The blanks and the absent keys differ from the form the application writes, so a reader
        // made for that form alone would not cope with it.
        QTest::newRow("blanks and missing keys") << R"([ {"price": "5", "size": "Large"} ])";
        QTest::newRow("number for a text form")
            << R"([{"price":5,"formatted_price":null,"discount":null,"discount_price":null,)"
               R"("formatted_discount_price":null,"size":null,"size_id":null,"size_trans":null,)"
               R"("variableprice":0.5}])";
        QTest::newRow("escapes and text beyond ASCII")
            << R"([{"price":"5","formatted_price":"€5.00","discount":""10%"",)"
               R"("discount_price":4.5,"formatted_discount_price":"€4.50","size":"Grande",)"
               R"("size_id":2,"size_trans":null,"variableprice":null}])";
        // 1e2 and 2.0 are whole in value but written as real numbers, also where a whole number is
        // expected.
        QTest::newRow("real number for a whole one")
            << R"([{"price":"5","formatted_price":"$5","discount":null,"discount_price":1e2,)"
               R"("formatted_discount_price":null,"size":"S","size_id":2.0,"size_trans":null,)"
               R"("variableprice":"0"}])";
        QTest::newRow("text for a number")
            << R"([{"price":"5","formatted_price":"$5","discount":null,"discount_price":"4",)"
               R"("formatted_discount_price":null,"size":"S","size_id":1,"size_trans":null,)"
               R"("variableprice":"0"}])";
        // 1e999 is well-formed as a JSON number but larger than a double can hold.
        QTest::newRow("number out of range")
            << R"([{"price":"5","formatted_price":"$5","discount":null,"discount_price":1e999,)"
               R"("formatted_discount_price":null,"size":"S","size_id":1,"size_trans":null,)"
               R"("variableprice":"0"}])";
        // A complete list followed by one more character; a reader that stops at the closing
        // bracket would not notice it.
        QTest::newRow("trailing text")
            << R"([{"price":"5","formatted_price":"$5","discount":null,"discount_price":null,)"
               R"("formatted_discount_price":null,"size":"S","size_id":1,"size_trans":null,)"
               R"("variableprice":"0"}]x)";
        QTest::newRow("not JSON") << "price: 5";
    }
    void searchGivesTheStoredRecords() {
        QFETCH(QString, prices);
        StorageFixture f;
        QList<model::ItemModel> catalogue = sampleCatalogue();
        // Sets price fields that item() leaves empty, so the first item ends with two different
        // prices and covers more of the record in the comparison.
        model::Price offer;
        offer.price = QStringLiteral("7.5");
        offer.formattedPrice = QStringLiteral("$7.50");
        offer.discountPrice = 6.25;
        offer.size = QStringLiteral("Large");
        offer.sizeId = 2;
        offer.variablePrice = QStringLiteral("0.5");
        catalogue[0].prices << offer;
        catalogue[0].photoUrl = QStringLiteral("https://img.example/1.png");
        catalogue[0].cookingRef = QStringLiteral("well done");
        catalogue[0].singleItem = 0;
        catalogue[0].packagingFee = QStringLiteral("0.50");
        LocalDatabase::saveItems("1", catalogue, "dinein");
        if (!prices.isNull()) {
            // Overwrites the price list of all rows before this test makes its first search. The
            // text is bound as a parameter, so its quotes need no escaping.
            SQLite::Statement st(f.sqlite(), "UPDATE items SET prices_json = ?");
            st.bind(1, prices.toStdString());
            st.exec();
        }
        // The category list is the yardstick here, not a fixed result. It is read outside of any
        // try block, so an odd price list must not make it throw either.
        const QList<model::ItemModel> stored = LocalDatabase::getItemsFromHive("1", "dinein");
        QCOMPARE(stored.size(), catalogue.size());
        // Once the stored text was replaced the saved prices are no longer the expected ones, and
        // only the agreement of list and search counts.
        if (prices.isNull())
            QCOMPARE(stored[0].prices, catalogue[0].prices);
        QCOMPARE(LocalDatabase::getFilteredItemsFromHive("", false, "dinein"), stored);
        // Position 4 is item 5, the one with this barcode; the whole record is compared, not just
        // its id.
        QCOMPARE(LocalDatabase::getFilteredItemsFromHive("4006381333931", true, "dinein"),
                 QList<model::ItemModel>{stored[4]});
    }

    // Retail results have one entry per price instead of one per item. The three prices of item 1
    // give three entries, and item 2, which has none, still gives one with an empty price list.
    void retailSearchGivesOneEntryPerPrice() {
        StorageFixture f;
        model::ItemModel sized = item("1", "Cola");
        model::Price small, medium, large;
        small.price = "1";
        small.size = "S";
        medium.price = "2";
        medium.size = "M";
        large.price = "3";
        large.size = "L";
        sized.prices = {small, medium, large};
        model::ItemModel plain = item("2", "Cola Zero");
        plain.prices.clear();
        LocalDatabase::saveItems("1", {sized, plain}, "dinein");
        LocalDatabase::saveItems("2", {sized}, "dinein"); // the same item in a second category
        const auto entries = LocalDatabase::getFilteredRetailItemsFromHive("cola", false, "dinein");
        // Three entries for item 1 and one for item 2. Repeating item 1 for its second category
        // would make seven.
        QCOMPARE(entries.size(), 4);
        QCOMPARE(ids(entries), QStringList({"1", "1", "1", "2"}));
        QCOMPARE(entries[1].prices, QList<model::Price>{medium});
        QCOMPARE(entries[3].prices, QList<model::Price>{});
    }

    // After each write the search gives what the table holds, as the plain SQL forms read it, in
    // storage order; the in-memory copy reads the table anew only where a write could not be
    // applied to it in place (a rollback, a whole catalogue, a write it was not told about).
    void searchFollowsWritesInPlace_data() {
        QTest::addColumn<Write>("write");
        // Says whether the copy may go back to the table. The results have to be right either way;
        // this column pins down the cost, so that a write that can be applied in place does not
        // quietly start to cause a full read.
        QTest::addColumn<bool>("readsAnew");
        QTest::newRow("new item") << Write::NewItem << false;
        QTest::newRow("first item renamed") << Write::RenamedFirstItem << false;
        QTest::newRow("same item in a second category")
            << Write::SameItemInASecondCategory << false;
        QTest::newRow("same row twice in one batch") << Write::SameRowTwiceInOneBatch << false;
        QTest::newRow("other order type") << Write::OtherOrderType << false;
        QTest::newRow("inside a committed transaction")
            << Write::InsideACommittedTransaction << false;
        // After a rollback the copy may have taken in rows that no longer exist, so a new read is
        // expected here, as for the savepoint below.
        QTest::newRow("rolled-back transaction") << Write::RolledBackTransaction << true;
        QTest::newRow("rolled-back savepoint, outer committed")
            << Write::RolledBackSavepointInACommittedTransaction << true;
        QTest::newRow("all deleted, then one saved") << Write::AllDeletedThenOneSaved << false;
        QTest::newRow("whole catalogue again") << Write::WholeCatalogueAgain << true;
        QTest::newRow("write not through the DAO") << Write::UnannouncedByTheDao << true;
    }
    void searchFollowsWritesInPlace() {
        QFETCH(Write, write);
        QFETCH(bool, readsAnew);
        StorageFixture f;
        LocalDatabase::saveItems("1", sampleCatalogue(), "dinein");
        LocalDatabase::saveItems("1", {item("99", "Chicken to go", std::nullopt, "123")},
                                 "takeaway");
        // Both order types are searched before the counter is noted. Otherwise their first reads
        // would come after the write and be counted as caused by it.
        LocalDatabase::getFilteredItemsFromHive("", false, "dinein");
        LocalDatabase::getFilteredItemsFromHive("", false, "takeaway");
        const int readsBefore = f.db().itemsDao().searchIndex().fullReads();

        runWrite(f, write);

        // Both types are checked after each write, since a change to one must show there and leave
        // the other alone.
        for (const QString type : {"dinein", "takeaway"}) {
            for (const QString query :
                 {"", "burger", "chicken", "deluxe", "royale", "wings", "BRÛLÉE", "777", "b14"}) {
                QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive(query, false, type)),
                         scannedIds(f, query, type));
            }
            for (const QString barcode : {"777", "123", "1", "B1499", "ABC-123"}) {
                QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive(barcode, true, type)),
                         barcodeIds(f, barcode, type));
            }
        }
        // The listings are the stored rows, not only the right ids.
        QCOMPARE(LocalDatabase::getFilteredItemsFromHive("", false, "dinein"), [&] {
            QList<model::ItemModel> all;
            for (const QString cat : {"1", "2", "3"})
                all << LocalDatabase::getItemsFromHive(cat, "dinein");
            // The lists come one category after the other, but the search answers in storage
            // order, so they are sorted by row id.
            std::stable_sort(all.begin(), all.end(), [&](const auto& a, const auto& b) {
                return rowId(f, a) < rowId(f, b);
            });
            return all;
        }());
        // Checked in both directions: where false is expected a single full read fails the test,
        // and where true is expected there must be at least one.
        QCOMPARE(f.db().itemsDao().searchIndex().fullReads() > readsBefore, readsAnew);
    }

    // After the database opened, the search copy is read in the background: no search reads the
    // table itself, whether it comes after the read or while it is still under way.
    void openedDatabaseIsReadInTheBackground_data() {
        QTest::addColumn<bool>("searchAtOnce");
        QTest::newRow("search after the read") << false;
        QTest::newRow("search during the read waits for it") << true;
    }
    void openedDatabaseIsReadInTheBackground() {
        QFETCH(bool, searchAtOnce);
        StorageFixture f;
        LocalDatabase::saveItems("1", sampleCatalogue(), "dinein");
        // The large category makes the read long enough for a search to arrive while it is still
        // going on.
        LocalDatabase::saveItems("4", filler(3000), "dinein");
        LocalDatabase::saveItems("1", {item("99", "Chicken to go", std::nullopt, "123")},
                                 "takeaway");
        // The new database object starts with an empty copy and with its counters at zero, so the
        // numbers below belong to this opening alone.
        reopen(f);
        // In the first branch the read is started directly and the searches follow at once,
        // without an event loop in between. In the second the loop runs until the read is done, as
        // in a running application.
        if (searchAtOnce)
            f.db().itemsDao().warmUpSearch(); // what the opening queued, without the event loop
        else
            QVERIFY(settled(f));
        compareWithScans(f, {"dinein", "takeaway"});
        const db::ItemSearchIndex& index = f.db().itemsDao().searchIndex();
        // Zero shows that an early search waited for the background result and did not read the
        // table on its own.
        QCOMPARE(index.fullReads(), 0);
        // One background read for each of the two order types stored here.
        QCOMPARE(index.backgroundReads(), 2);
    }

    // A write made while a background read is under way is never lost: the read it may miss is
    // dropped, and once the background work settled the searches give the table's rows without
    // reading it themselves.
    void searchFollowsWritesMadeDuringABackgroundRead_data() {
        QTest::addColumn<Write>("write");
        QTest::newRow("new item") << Write::NewItem;
        QTest::newRow("first item renamed") << Write::RenamedFirstItem;
        QTest::newRow("other order type") << Write::OtherOrderType;
        QTest::newRow("inside a committed transaction") << Write::InsideACommittedTransaction;
        QTest::newRow("rolled-back transaction") << Write::RolledBackTransaction;
        QTest::newRow("rolled-back savepoint, outer committed")
            << Write::RolledBackSavepointInACommittedTransaction;
        QTest::newRow("all deleted, then one saved") << Write::AllDeletedThenOneSaved;
        QTest::newRow("whole catalogue again") << Write::WholeCatalogueAgain;
        QTest::newRow("write not through the DAO") << Write::UnannouncedByTheDao;
    }
    void searchFollowsWritesMadeDuringABackgroundRead() {
        QFETCH(Write, write);
        StorageFixture f;
        LocalDatabase::saveItems("1", sampleCatalogue(), "dinein");
        LocalDatabase::saveItems("4", filler(3000), "dinein");
        LocalDatabase::saveItems("1", {item("99", "Chicken to go", std::nullopt, "123")},
                                 "takeaway");
        // The copy starts empty, so the write that follows meets a read in progress and not a
        // filled copy as in the test of writes in place.
        reopen(f);
        f.db().itemsDao().warmUpSearch(); // under way while the write runs
        runWrite(f, write);
        // A read that the write has overtaken is dropped and has to be repeated, so the results
        // are compared only after the background work has come to rest.
        QVERIFY(settled(f));
        const db::ItemSearchIndex& index = f.db().itemsDao().searchIndex();
        compareWithScans(f, {"dinein", "takeaway"});
        // Holds for the rollbacks and the whole catalogue as well, which do cost a full read when
        // the copy is already filled: here the background work takes care of them.
        QCOMPARE(index.fullReads(), 0);
    }

    // Closing the database while background work is pending neither crashes nor waits for a
    // whole read.
    void closingDuringABackgroundReadIsClean_data() {
        QTest::addColumn<bool>("readUnderWay");
        QTest::newRow("read under way") << true;
        QTest::newRow("read only queued") << false;
    }
    void closingDuringABackgroundReadIsClean() {
        QFETCH(bool, readUnderWay);
        StorageFixture f;
        // Many more rows than in the other tests, so that closing really falls into the read and
        // waiting for its end would take time.
        LocalDatabase::saveItems("4", filler(10000), "dinein");
        reopen(f);
        // The first branch starts the read itself. The second only reports a write, and as the
        // event loop does not run before the closing, whatever it queued is still pending.
        if (readUnderWay)
            f.db().itemsDao().warmUpSearch();
        else
            f.db().noteWrite(QStringLiteral("items"));
        QElapsedTimer timer;
        timer.start();
        // Giving up the database object closes it. The time limit below covers this call, so it
        // may stop a read in progress but not sit through it.
        LocalDatabase::setDatabase(nullptr);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCoreApplication::processEvents(); // what was queued for the closed database is dropped
        // The file is whole and opens again.
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        QCOMPARE(f.number("SELECT COUNT(*) FROM items"), 10000);
        // F9999 belongs to the last filler row, so finding it shows that the reopened file can be
        // searched to its end.
        QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("F9999", true, "dinein")),
                 QStringList({"f9999"}));
    }

    // A stored value that the listing reads by a rule of its own gives the search the same record
    // as the category list, or the same failure.
    void searchReadsOddStoredValuesAsTheListDoes_data() {
        // The update is an unfinished statement; the test adds the condition that limits it to
        // item 3.
        QTest::addColumn<QString>("update");
        // True where the value cannot be read as its field requires. The search and the category
        // list must then fail with the same exception type.
        QTest::addColumn<bool>("fails");
        // A real number in a whole-number field is still readable, unlike the text in the next
        // row.
        QTest::newRow("real single_item") << "UPDATE items SET single_item = 7.9" << false;
        QTest::newRow("text single_item") << "UPDATE items SET single_item = 'many'" << true;
        QTest::newRow("blob barcode") << "UPDATE items SET barcode = X'41424331'" << false;
        QTest::newRow("blob name") << "UPDATE items SET item_name = X'4368c3a97a'" << false;
    }
    void searchReadsOddStoredValuesAsTheListDoes() {
        QFETCH(QString, update);
        QFETCH(bool, fails);
        StorageFixture f;
        LocalDatabase::saveItems("1", sampleCatalogue(), "dinein");
        // Fills the copy with the old values first. The odd value then has to reach a copy that
        // already exists, which is why the write is reported after the raw update.
        LocalDatabase::getFilteredItemsFromHive("", false, "dinein");
        f.exec((update + QStringLiteral(" WHERE item_id = '3'")).toUtf8().constData());
        f.db().noteWrite(QStringLiteral("items"));
        if (fails) {
            // The empty query returns every dine-in row and therefore has to read item 3 as a
            // record.
            QVERIFY_THROWS_EXCEPTION(db::FormatError,
                                     LocalDatabase::getFilteredItemsFromHive("", false, "dinein"));
            QVERIFY_THROWS_EXCEPTION(db::FormatError,
                                     LocalDatabase::getItemsFromHive("1", "dinein"));
            // Searches that do not meet the row still work.
            QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive("burger", false, "dinein")),
                     QStringList({"5", "7"}));
            // The remaining checks need the category list, which throws in this case.
            return;
        }
        const QList<model::ItemModel> stored = LocalDatabase::getItemsFromHive("1", "dinein");
        QCOMPARE(LocalDatabase::getFilteredItemsFromHive("", false, "dinein"), stored);
        // Compared with the SQL scan because a blob may be matched differently from a text;
        // whatever the scan finds is what the search must find.
        for (const QString query : {"abc1", "chéz", "éclair"})
            QCOMPARE(ids(LocalDatabase::getFilteredItemsFromHive(query, false, "dinein")),
                     scannedIds(f, query, "dinein"));
    }

    // An empty list is a valid input: it neither fails nor leaves a row behind.
    void emptyListsWriteNothing() {
        StorageFixture f;
        LocalDatabase::saveItems("1", {}, "dinein");
        LocalDatabase::saveCategories({}, "dinein");
        // Neither count can be negative, so a sum of zero means that both tables are empty.
        QCOMPARE(f.number("SELECT COUNT(*) FROM items") +
                     f.number("SELECT COUNT(*) FROM categories"),
                 0);
    }
};

POS_TEST_CLASS(TestCatalogueCache)
#include "tst_catalogue_cache.moc"
