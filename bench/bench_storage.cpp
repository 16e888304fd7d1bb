// Storage benchmarks on a generated catalogue of 100,000 items (500 categories of 200):
//  1. caching it through LocalDatabase (categories, items, item details) against a bare SQLiteCpp
//     upsert of the same rows, both in one transaction on a fresh file; prints the ratio;
//  2. item and barcode searches on the cached catalogue, per query (average and worst), a search
//     after a small write through the facade, and a full read of the index, both as a search
//     that reads it itself and after the background read had time to finish.
// Usage: bench_storage [items] (default 100000). Prints results; asserts nothing.

#include "data/local_database.h"
#include "database/app_database.h"
#include "database/converters/record_converters.h"
#include "database/daos/items_dao.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The order type under which the rows are stored and searched. The facade calls and the hand-built
// rows both take it from here, so that the two ways of caching write the same key values and the
// searches find what was cached.
const char* kType = "dinein";

// 40 adjectives; with the 60 nouns below they make 2,400 pairs. The queries in benchSearches() use
// words from both lists, so removing "Smoky", "Golden", "Brisket", "Ramen" or "Latte" would turn a
// query with hits into one without.
const QStringList kAdjectives = {
    "Smoky",   "Crispy", "Spicy",  "Golden", "Tender", "Zesty",   "Creamy", "Grilled",
    "Roasted", "Fresh",  "Sweet",  "Tangy",  "Hearty", "Classic", "Rustic", "Garlic",
    "Honey",   "Lemon",  "Pepper", "Herbed", "Chilli", "Smoked",  "Glazed", "Toasted",
    "Savoury", "Mild",   "Hot",    "Loaded", "Mini",   "Jumbo",   "Double", "Triple",
    "Vegan",   "Garden", "Island", "Nordic", "Alpine", "Coastal", "Urban",  "Royal"};
const QStringList kNouns = {
    "Brisket",  "Chicken",   "Burger",   "Salad",      "Noodles",  "Dumplings",  "Pizza",
    "Taco",     "Wrap",      "Soup",     "Curry",      "Risotto",  "Pasta",      "Steak",
    "Salmon",   "Prawns",    "Tofu",     "Fries",      "Bagel",    "Muffin",     "Pancake",
    "Waffle",   "Sundae",    "Smoothie", "Latte",      "Espresso", "Tea",        "Lemonade",
    "Cola",     "Juice",     "Nachos",   "Quesadilla", "Burrito",  "Ramen",      "Pho",
    "Bibimbap", "Gyoza",     "Sushi",    "Sashimi",    "Tempura",  "Kebab",      "Falafel",
    "Hummus",   "Shawarma",  "Paella",   "Tapas",      "Gnocchi",  "Lasagne",    "Calzone",
    "Focaccia", "Croissant", "Brioche",  "Eclair",     "Tart",     "Cheesecake", "Brownie",
    "Cookie",   "Donut",     "Churros",  "Gelato"};

// The generated input shared by the bare run and the facade run. itemsPerCategory runs parallel to
// categories: the list at position k belongs to the category at position k. The details lie in the
// order the items were generated, one for each item.
struct Catalogue {
    QList<model::CategoryModel> categories;
    std::vector<QList<model::ItemModel>> itemsPerCategory;
    QList<model::ItemDetailsModel> details;
};

// Builds the catalogue in memory before any clock starts. Items are dealt out to the categories in
// turn, so the lists differ in length by one at most, and each item gets a details record
// repeating its texts, prices and barcode.
Catalogue generate(int itemCount) {
    // The fixed seed gives the same names on each run, so timings and hit counts of two runs can
    // be compared.
    std::mt19937 random(42);
    Catalogue c;
    // 100,000 items give 500 categories; fewer than 200 items still give one, which keeps the
    // modulo by this number below defined.
    const int categories = std::max(1, itemCount / 200);
    c.itemsPerCategory.resize(size_t(categories));
    for (int k = 0; k < categories; ++k) {
        model::CategoryModel cat;
        cat.catId = QString::number(1000 + k);
        cat.categoryName = QStringLiteral("Category %1").arg(k);
        cat.categoryDescription = QStringLiteral("All about category %1").arg(k);
        cat.itemCount = QStringLiteral("200");
        c.categories << cat;
    }
    for (int i = 0; i < itemCount; ++i) {
        // The two draws are separate statements so that their order is fixed. As arguments of one
        // call they could be evaluated in either order, and the same seed could then give other
        // names.
        const QString adjective = kAdjectives[int(random() % kAdjectives.size())];
        const QString noun = kNouns[int(random() % kNouns.size())];
        model::ItemModel item;
        item.itemId = QString::number(100000 + i);
        item.catId = c.categories[i % categories].catId;
        // The running number makes the name unique and gives the item number query something to
        // find: item 8503 is named with its two words followed by 8503.
        item.itemName = QStringLiteral("%1 %2 %3").arg(adjective, noun).arg(i);
        item.itemDescription =
            QStringLiteral("House %1 %2, served with seasonal sides and our own sauce")
                .arg(adjective.toLower(), noun.toLower());
        item.itemNameTrans = QString();
        item.itemDescriptionTrans = QString();
        // The number is padded with zeros to 11 digits behind the prefix, 13 digits in all: item
        // 8503 gives 9301000008503.
        item.barcode = QStringLiteral("93%1").arg(qint64(1000000000) + i, 11, 10, QLatin1Char('0'));
        item.photo = QStringLiteral("item_%1.jpg").arg(i);
        item.discount = QString();
        for (int p = 0; p < 2; ++p) {
            model::Price price;
            // Prices repeat after 20 items, and the second size costs 2 more: item 7 gets 12 and
            // 14, item 27 the same.
            price.price = QString::number(5 + (i % 20) + p * 2);
            price.formattedPrice = QStringLiteral("$") + *price.price + QStringLiteral(".00");
            price.size = p == 0 ? QStringLiteral("Regular") : QStringLiteral("Large");
            price.sizeId = p + 1;
            item.prices << price;
        }
        // With 500 categories, item 8503 goes to list 3 (8503 % 500) at position 17 (8503 / 500),
        // which is the item benchSearches() picks as its sample.
        c.itemsPerCategory[size_t(i % categories)] << item;

        // Prices and add-ons must both be set here, because bareRows() reads through these
        // optional fields without asking whether they hold a value.
        model::ItemDetailsModel d = model::ItemDetailsModel::empty();
        d.merchantId = QStringLiteral("M-1");
        d.itemId = item.itemId;
        d.itemName = item.itemName;
        d.itemDescription = item.itemDescription;
        d.prices = item.prices;
        d.photo = item.photo;
        d.barcode = item.barcode;
        d.isVariablePrice = QStringLiteral("0");
        // One add-on group with one entry, so that turning the add-on list into JSON is real work
        // in the measured conversion rather than an empty list.
        model::AddonItem extras;
        extras.subcatId = QStringLiteral("7");
        extras.multiOption = QStringLiteral("multiple");
        model::AddonItemSubItem cheese;
        cheese.subItemId = QStringLiteral("71");
        cheese.subItemName = QStringLiteral("Cheese");
        cheese.price = QStringLiteral("1.50");
        extras.subItem = QList<model::AddonItemSubItem>{cheese};
        d.addonItem = QList<model::AddonItem>{extras};
        c.details << d;
    }
    return c;
}

// Caches the catalogue through the facade and returns the milliseconds taken. The database object
// is handed over to LocalDatabase and stays installed afterwards, since benchSearches() works on
// what is stored here.
double cacheThroughLocalDatabase(const Catalogue& c, const QString& path) {
    LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(path));
    db::AppDatabase& database = LocalDatabase::database();
    database.executor(); // open and create the schema outside the measurement
    QElapsedTimer timer;
    timer.start();
    // One transaction around all the saves, to match the single BEGIN and COMMIT of cacheBare().
    // The clock is read after transaction() has returned, so the work it does at its end is
    // counted too.
    database.transaction([&] {
        LocalDatabase::saveCategories(c.categories, kType);
        for (size_t k = 0; k < c.itemsPerCategory.size(); ++k)
            LocalDatabase::saveItems(c.categories[qsizetype(k)].catId, c.itemsPerCategory[k],
                                     kType);
        // Details go in one call per item, 100,000 calls by default, while the items above go in
        // one call per category.
        for (const model::ItemDetailsModel& d : c.details)
            LocalDatabase::saveItemDetails(d, kType);
    });
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same rows as plain values, ready to bind.
struct BareRows {
    // Each inner vector is one row, its values in the order of the column list that cacheBare()
    // gives to upsertSql(). The time of writing is not among them; runAll() adds it as the last
    // parameter.
    std::vector<std::vector<std::string>> categories;
    std::vector<std::vector<std::string>> items;
    std::vector<std::vector<std::string>> details;
};

std::string s(const QString& text) {
    return text.toStdString();
}
// An absent text becomes an empty one, so the bare rows bind empty text where a model holds
// nothing, not NULL.
std::string s(const std::optional<QString>& text) {
    return text.value_or(QString()).toStdString();
}

// Turns the models into rows of text. The values are matched to columns by position alone, so a
// column added, dropped or moved here needs the same change in the lists in cacheBare(); two
// swapped texts would be stored in each other's columns without an error.
BareRows bareRows(const Catalogue& c) {
    BareRows rows;
    // The position k goes in as the last value, category_order, so the stored order is that of the
    // generated list.
    for (int k = 0; k < c.categories.size(); ++k) {
        const model::CategoryModel& cat = c.categories[k];
        rows.categories.push_back(
            {s(cat.catId), kType, s(cat.categoryName), s(cat.categoryDescription), s(cat.photo),
             s(cat.dish), s(cat.categoryNameTrans), s(cat.categoryDescriptionTrans),
             s(cat.photoUrl), s(cat.dishList), s(cat.itemCount), std::to_string(k)});
    }
    for (size_t k = 0; k < c.itemsPerCategory.size(); ++k) {
        for (const model::ItemModel& i : c.itemsPerCategory[k]) {
            // The price list is copied from the model's QList into a std::vector for the
            // converter. With convertInside this copy is part of the measured time, as is the JSON
            // made from it.
            const std::vector<model::Price> prices(i.prices.begin(), i.prices.end());
            rows.items.push_back(
                {s(i.itemId), s(c.categories[qsizetype(k)].catId), kType, s(i.packagingFee),
                 s(i.packagingIncremental), s(i.itemName), s(i.itemNameTrans), s(i.itemDescription),
                 s(i.itemDescriptionTrans), s(i.discount), s(i.dish), s(i.photo), s(i.photoUrl),
                 s(i.iconDish), s(i.barcode), s(i.cookingRef), std::to_string(i.singleItem),
                 db::PriceListConverter::toSql(prices)});
        }
    }
    // The literals near the end of the row fill dish_list_json, gallery_json and multiple_price,
    // which are not taken from the model. The add-on converter returns an optional text, read
    // directly because generate() gives each details record an add-on list.
    for (const model::ItemDetailsModel& d : c.details) {
        const std::vector<model::Price> prices(d.prices->begin(), d.prices->end());
        const std::vector<model::AddonItem> addons(d.addonItem->begin(), d.addonItem->end());
        rows.details.push_back({s(d.merchantId),
                                d.catId.toStdString(),
                                kType,
                                s(d.packagingFee),
                                s(d.packagingIncremental),
                                s(d.itemId),
                                s(d.itemName),
                                std::to_string(d.singleItem),
                                s(d.itemDescription),
                                s(d.itemNameTrans),
                                s(d.itemDescriptionTrans),
                                d.discount.toStdString(),
                                s(d.photo),
                                db::PriceListConverter::toSql(prices),
                                s(d.cookingRefTrans),
                                *db::NullableAddonListConverter::toSql(addons),
                                s(d.spicydish),
                                s(d.dish),
                                s(d.twoFlavors),
                                s(d.galleryPhoto),
                                s(d.notAvailable),
                                "[]",
                                "[]",
                                "0",
                                s(d.barcode),
                                s(d.isVariablePrice)});
    }
    return rows;
}

// Builds the insert-or-update statement. For columns a and b with target "a" the values part is
// (?, ?, ?), the third being updated_at, and on a conflict a, b and updated_at take the new row's
// values. Names are quoted here, but target must arrive already quoted, and SQLite refuses the
// statement unless it names a primary key or unique index of the table.
std::string upsertSql(const char* table, const std::vector<const char*>& columns,
                      const char* target) {
    std::string names, params, updates;
    for (const char* c : columns) {
        names += std::string(names.empty() ? "" : ", ") + "\"" + c + "\"";
        params += params.empty() ? "?" : ", ?";
        // Key columns are in the update list too; on a conflict they are set to the value they
        // already have, so one column list serves for both halves of the statement.
        updates +=
            std::string(updates.empty() ? "" : ", ") + "\"" + c + "\" = excluded.\"" + c + "\"";
    }
    return std::string("INSERT INTO \"") + table + "\" (" + names + ", \"updated_at\") VALUES (" +
           params + ", ?) ON CONFLICT (" + target + ") DO UPDATE SET " + updates +
           ", \"updated_at\" = excluded.\"updated_at\"";
}

// Writes the rows with one prepared statement. The row length must be one less than the number of
// parameters, as the time takes the last place.
void runAll(SQLite::Statement& st, const std::vector<std::vector<std::string>>& rows, qint64 now) {
    for (const auto& row : rows) {
        // SQLite counts parameters from 1. After a category's 12 values p is 13, the place of
        // updated_at.
        int p = 1;
        for (const std::string& value : row)
            st.bind(p++, value);
        st.bind(p, static_cast<int64_t>(now));
        st.exec();
        // A statement that has been run must be reset before new values can be bound. The old
        // bindings stay, but the next row overwrites all of them.
        st.reset();
    }
}

// The bare loop: one prepared upsert per table, bound value by value, in one transaction.
// `convertInside` false: the row values are made before the clock starts (pure SQLite time);
// true: they are made from the models inside the measured part, as any caching code must
// (texts to UTF-8, price and add-on lists to the stored JSON text).
double cacheBare(const Catalogue& c, const QString& path, bool convertInside) {
    { // the same schema and connection settings, made by the database object
        // The block ends this object's life before the bare connection is opened, so the measured
        // loop does not share the file with it.
        db::AppDatabase schemaOnly(path);
        schemaOnly.executor();
    }
    BareRows rows;
    if (!convertInside)
        rows = bareRows(c);
    // Opened without the create flag: if the step above had left no file, this throws instead of
    // filling a new, empty one.
    SQLite::Database database(path.toStdString(), SQLite::OPEN_READWRITE);
    // WAL mode is remembered in the file, but the synchronous setting belongs to a connection and
    // so has to be given again on this one. FULL makes the commit wait for the disk.
    database.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
    // The three statements are prepared before the clock starts, so parsing the SQL is not in the
    // bare time. The conflict targets name the columns that identify a row, and the fresh file
    // holds none yet, so each row of this run is an insert.
    SQLite::Statement categories(
        database, upsertSql("categories",
                            {"cat_id", "order_cat_type", "category_name", "category_description",
                             "photo", "dish", "category_name_trans", "category_description_trans",
                             "photo_url", "dish_list", "item_count", "category_order"},
                            "\"cat_id\", \"order_cat_type\""));
    SQLite::Statement items(
        database,
        upsertSql("items",
                  {"item_id", "cat_id", "order_cat_type", "packaging_fee", "packaging_incremental",
                   "item_name", "item_name_trans", "item_description", "item_description_trans",
                   "discount", "dish", "photo", "photo_url", "icon_dish", "barcode", "cooking_ref",
                   "single_item", "prices_json"},
                  "\"item_id\", \"cat_id\", \"order_cat_type\""));
    SQLite::Statement details(database,
                              upsertSql("item_details",
                                        {"merchant_id",
                                         "cat_id",
                                         "order_cat_type",
                                         "packaging_fee",
                                         "packaging_incremental",
                                         "item_id",
                                         "item_name",
                                         "single_item",
                                         "item_description",
                                         "item_name_trans",
                                         "item_description_trans",
                                         "discount",
                                         "photo",
                                         "prices_json",
                                         "cooking_ref_trans",
                                         "addon_item_json",
                                         "spicydish",
                                         "dish",
                                         "two_flavors",
                                         "gallery_photo",
                                         "not_available",
                                         "dish_list_json",
                                         "gallery_json",
                                         "multiple_price",
                                         "barcode",
                                         "is_variable_price"},
                                        "\"item_id\", \"order_cat_type\", \"merchant_id\""));
    // One time for all rows, read before the clock starts.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QElapsedTimer timer;
    timer.start();
    // This is the only difference between the two bare runs, so the gap between their times is
    // roughly the cost of turning models into text.
    if (convertInside)
        rows = bareRows(c);
    // Without this each insert would be a transaction of its own, waiting for the disk once per
    // row, and the figure would measure that instead.
    database.exec("BEGIN");
    runAll(categories, rows.categories, now);
    runAll(items, rows.items, now);
    runAll(details, rows.details, now);
    // The commit lies inside the measured time because the wait for the disk happens here.
    database.exec("COMMIT");
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop until the index's background read is installed.
void settle(const db::ItemSearchIndex& index) {
    // Events are run once before busy() is first asked, which gives a read that waits for the
    // event loop the chance to start. The 50 ms bound one pass, not the whole wait: the loop goes
    // on for as long as busy() says so.
    do
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    while (index.busy());
}

// One line of the search table: the printed label, the text searched, and whether it is matched as
// an exact barcode.
struct Query {
    const char* label;
    QString text;
    bool barcode;
};

// Times searches on the database that cacheThroughLocalDatabase() left installed. The order of the
// parts matters: the cold search must come before the event loop runs, and the rounds that write
// come after the query table because they add and rename items and so change the hit counts.
void benchSearches(const Catalogue& c) {
    // With the default size this is item 8503, so the number query below is "8503" and the barcode
    // part is "000008503", the last nine digits.
    const model::ItemModel& some = c.itemsPerCategory[3][17];
    // The estimates in the labels hold for 100,000 items: 100,000 / (40 x 60) is about 42 for a
    // given pair of words, and 100,000 / 60 about 1,667 for a given noun. The first entry is also
    // used for the two cold measurements.
    const QList<Query> queries = {
        {"two words (~40 hits)", QStringLiteral("smoky brisket"), false},
        {"name part in capitals", QStringLiteral("GOLDEN RAMEN"), false},
        {"item number (few hits)", some.itemName.section(' ', 2), false},
        {"barcode part (1 hit)", some.barcode->right(9), false},
        {"no match", QStringLiteral("zzzz"), false},
        {"one word (~1,700 hits)", QStringLiteral("latte"), false},
        {"barcode, exact", *some.barcode, true},
    };
    std::printf("\nsearch over %d items (ms per query: average of 20 runs, worst run; the first "
                "one builds the index)\n",
                int(c.details.size()));
    // The first query after the cache write, before the event loop ran: it reads the index
    // itself (for comparison).
    QElapsedTimer timer;
    timer.start();
    const auto first = LocalDatabase::getFilteredItemsFromHive(queries[0].text, false, kType);
    std::printf("  %-28s %8.2f  (%d hits, cold, reads the index itself)\n", queries[0].label,
                double(timer.nsecsElapsed()) / 1e6, int(first.size()));
    // The same after a write the index was not told about, once the background read finished.
    const db::ItemSearchIndex& index = LocalDatabase::database().itemsDao().searchIndex();
    // Taken before the index is told of a write, so the difference printed below covers all full
    // reads counted from that point on.
    const int readsBefore = index.fullReads();
    // No row is written here; the call merely reports the items table as changed. The data stays
    // the same, so the search after it should find as many items as the cold one did.
    LocalDatabase::database().noteWrite(QStringLiteral("items"));
    timer.restart();
    // Timed apart from the search, so the line below shows what the user's query costs once the
    // reading has been done in the background.
    settle(index);
    const double background = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const auto warm = LocalDatabase::getFilteredItemsFromHive(queries[0].text, false, kType);
    std::printf("  %-28s %8.2f  (%d hits, cold, after the background read of %.1f ms; "
                "%d reads of its own)\n",
                queries[0].label, double(timer.nsecsElapsed()) / 1e6, int(warm.size()), background,
                index.fullReads() - readsBefore);
    // The query runs 20 times in a row. The worst run is kept beside the average, since one slow
    // run, such as one that has to read the index, would hardly show in an average.
    for (const Query& q : queries) {
        constexpr int kRuns = 20;
        qsizetype hits = 0;
        double worst = 0, total = 0;
        for (int run = 0; run < kRuns; ++run) {
            timer.restart();
            hits = LocalDatabase::getFilteredItemsFromHive(q.text, q.barcode, kType).size();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            total += ms;
        }
        std::printf("  %-28s %8.2f  (worst %.2f, %d hits)\n", q.label, total / kRuns, worst,
                    int(hits));
    }
    // A write through the facade keeps the index current: the next search reads nothing anew.
    // Each round changes one item's name and adds one item.
    for (int run = 0; run < 3; ++run) {
        // The renamed item keeps its id, so it meets a row already stored, while "new-0" is an id
        // that generate() does not produce and becomes a new row. Both kinds of change thus go
        // through the index.
        model::ItemModel changed = c.itemsPerCategory[5][size_t(run)];
        changed.itemName = QStringLiteral("Renamed latte %1").arg(run);
        model::ItemModel added = some;
        added.itemId = QStringLiteral("new-%1").arg(run);
        timer.restart();
        LocalDatabase::saveItems(c.categories[5].catId, {changed, added}, kType);
        const double write = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        // The new names contain "latte", so the hit count also shows whether the renamed items
        // have reached the search.
        const auto hits =
            LocalDatabase::getFilteredItemsFromHive(QStringLiteral("latte"), false, kType);
        std::printf("  %-28s %8.2f  (%d hits; the write itself %.2f)\n", "one word after a write",
                    double(timer.nsecsElapsed()) / 1e6, int(hits.size()), write);
    }
    // A write the index was not told about makes a search at once read the table itself.
    for (int run = 0; run < 3; ++run) {
        // The event loop is not run between this and the search, unlike above, so no background
        // read can be installed in time. It is repeated in each round because the search before it
        // has brought the index up to date again.
        LocalDatabase::database().noteWrite(QStringLiteral("items"));
        timer.restart();
        // A text without matches keeps the cost of building results out of the figure, leaving the
        // read itself.
        LocalDatabase::getFilteredItemsFromHive(QStringLiteral("zzzz"), false, kType);
        std::printf("  %-28s %8.2f\n", "full read after other write",
                    double(timer.nsecsElapsed()) / 1e6);
    }
    // For comparison: the same rule as one SQL scan over the table.
    timer.restart();
    // This runs on the table as the write rounds left it, so its hit count can differ a little
    // from that of the same words above.
    const auto scanned =
        LocalDatabase::database().itemsDao().searchItemsScan("smoky brisket", kType);
    std::printf("  %-28s %8.2f  (%d hits, SQL scan for comparison)\n", "two words, scanned",
                double(timer.nsecsElapsed()) / 1e6, int(scanned.size()));
}

} // namespace

// Runs the two bare measurements first and the facade last, because the facade's database must
// still be installed when the searches start. The three runs use separate files, so none of them
// meets rows stored by another.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    std::printf("generating %d items...\n", count);
    const Catalogue catalogue = generate(count);

    // BENCH_ONLY_OURS=1 skips the bare run (for profiling the facade alone).
    const bool onlyOurs = qEnvironmentVariableIsSet("BENCH_ONLY_OURS");
    const double pure = onlyOurs ? 1.0 : cacheBare(catalogue, dir.filePath("pure.db"), false);
    const double bare = onlyOurs ? 1.0 : cacheBare(catalogue, dir.filePath("bare.db"), true);
    const double ours = cacheThroughLocalDatabase(catalogue, dir.filePath("ours.db"));
    std::printf("\ncaching %d categories, %d items, %d item details in one transaction\n",
                int(catalogue.categories.size()), count, count);
    std::printf("  bare upsert, values made beforehand   %9.1f ms (SQLite alone)\n", pure);
    std::printf("  bare upsert, values made from models  %9.1f ms\n", bare);
    std::printf("  LocalDatabase                         %9.1f ms\n", ours);
    // The budget is held against the bare run that converts the models itself, as the facade has
    // to do that work too. It is printed for the reader; a higher ratio does not change the exit
    // code.
    std::printf("  ratio to the bare upsert              %9.2f x (budget 1.5)\n", ours / bare);
    std::printf("  ratio to SQLite alone                 %9.2f x\n", ours / pure);

    benchSearches(catalogue);
    // Lets go of the database while the temporary folder still exists; the folder and the files in
    // it are removed when dir goes out of scope at the end of main.
    LocalDatabase::setDatabase(nullptr);
    return 0;
}
