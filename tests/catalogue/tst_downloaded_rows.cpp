#include "catalogue_fixture.h"
#include "demo_catalogue.h"
#include "test_registry.h"

#include <SQLiteCpp/Statement.h>

#include <QTest>

using namespace cataloguetest;

namespace {

const QStringList kRowOrderTypes = {QStringLiteral("phone"), QStringLiteral("dinein"),
                                    QStringLiteral("takeaway")};

// Items that take the less common roads of the row mapping: no details at all; details without a
// merchant (filed under the signed-in one), with empty lists and a cooking reference that is not a
// map (both stored as NULL); details with texts outside ASCII and with every JSON column filled.
FakeJson oddItems() {
    FakeJson bare = itemJson("9001", "Plain water", "&#36;1.00", false);
    FakeJson unowned = itemJson("9002", "Crème brûlée — « maison »");
    unowned["item_details"]["addon_item"] = FakeJson::array();
    unowned["item_details"]["cooking_ref"] = FakeJson::array();
    unowned["item_details"]["item_description"] = "Caramel, 100% sucre";
    FakeJson full = itemJson("9003", "Gnocchi");
    full["item_details"]["merchant_id"] = "own-merchant";
    full["item_details"]["ingredients"] = {{"1", "Potato"}, {"2", "Sage"}};
    full["item_details"]["gallery"] = FakeJson::array({"g1.jpg", "g2.jpg"});
    full["item_details"]["dish_list"] = FakeJson::array({{{"id", 4}}});
    full["item_details"]["cooking_ref"] = {{"7", "Al dente"}};
    full["item_details"]["multiple_price"] = true;
    full["item_details"]["is_variable_price"] = "2";
    return FakeJson::array({bare, unowned, full});
}

// One category's list as the back end sends it: the demo menu's busiest category (sizes,
// discounts, add-on groups of every kind, cooking references, a variable price) and the odd items.
FakeJson categoryItems(QString* catId) {
    const demobackend::DemoCatalogue menu = demobackend::DemoCatalogue::sample();
    FakeJson best = FakeJson::array();
    for (const auto& category : menu.categories()) {
        const QString id = QString::fromStdString(category["cat_id"].get<std::string>());
        const std::optional<model::Json> items = menu.itemsOf(id, QStringLiteral("takeaway"));
        if (items && items->size() > best.size()) {
            best = FakeJson::parse(items->dump());
            *catId = id;
        }
    }
    for (const FakeJson& odd : oddItems())
        best.push_back(odd);
    return best;
}

// Every catalogue row with the storage class of each value, in a fixed order; the row ids and
// write times aside (only their storage class is kept).
QStringList storedRows() {
    QStringList out;
    SQLite::Database& db = LocalDatabase::database().executor().sqlite();
    for (const char* sql :
         {"SELECT * FROM items ORDER BY order_cat_type, cat_id, item_id",
          "SELECT * FROM item_details ORDER BY order_cat_type, merchant_id, item_id"}) {
        SQLite::Statement st(db, sql);
        while (st.executeStep()) {
            QStringList row;
            for (int c = 0; c < st.getColumnCount(); ++c) {
                const std::string name = st.getColumnName(c);
                const SQLite::Column column = st.getColumn(c);
                const QString kind = column.isNull()      ? QStringLiteral("null")
                                     : column.isInteger() ? QStringLiteral("integer")
                                     : column.isFloat()   ? QStringLiteral("real")
                                                          : QStringLiteral("text");
                QString value = QString::fromStdString(name) + u':' + kind;
                if (name != "id" && name != "created_at" && name != "updated_at" &&
                    !column.isNull())
                    value += u'=' + QString::fromStdString(column.getString());
                row << value;
            }
            out << row.join(QStringLiteral(" | "));
        }
    }
    return out;
}

} // namespace

// What the download stores, now that its rows are made on a worker, is what the catalogue's
// plain writes store for the same records.
class DownloadedRowsTest : public QObject {
    Q_OBJECT
private slots:
    void downloadStoresTheRowsOfThePlainWrites() {
        QString catId;
        const FakeJson items = categoryItems(&catId);
        QVERIFY(items.size() > 5);

        QStringList plain;
        {
            CatalogueFixture f;
            const ParsedItems parsed = parseItems(model::Json::parse(items.dump()), catId);
            QVERIFY(parsed.skipped.isEmpty());
            for (const QString& type : kRowOrderTypes) {
                LocalDatabase::saveItems(catId, parsed.items, type);
                for (const model::ItemModel& item : parsed.items)
                    if (item.itemDetails)
                        LocalDatabase::saveItemDetails(*item.itemDetails, type);
            }
            plain = storedRows();
        }

        CatalogueFixture f;
        FakeJson category = categoryJson(catId, QStringLiteral("Mains"));
        f.backend.setReply("GET", "/loadCategory", dataReply(FakeJson::array({category})));
        f.backend.setReply("GET", "/loadItemByCategory", dataReply(items));
        f.backend.setReply("GET", "/getAllCategory", dataReply(FakeJson::array()));
        await(f.catalogue->getCategories(true, true, QStringLiteral("dinein"), true, true));
        QCOMPARE(f.backend.requestsTo("/loadItemByCategory").size(), 3);
        const QStringList downloaded = storedRows();

        // Three order types of every item; the details of the demo items name their own order
        // type, so they are one row each, the odd items' one per order type.
        QCOMPARE(f.rows("items"), qint64(3 * items.size()));
        QVERIFY(f.rows("item_details") > qint64(items.size()));
        QVERIFY(plain.join(u'\n').contains(QStringLiteral("merchant_id:text=m-7")));
        QVERIFY(plain.join(u'\n').contains(QStringLiteral("addon_item_json:null")));
        QCOMPARE(downloaded.size(), plain.size());
        for (qsizetype i = 0; i < plain.size(); ++i)
            QCOMPARE(downloaded.at(i), plain.at(i));
    }
};

POS_TEST_CLASS(DownloadedRowsTest)
#include "tst_downloaded_rows.moc"
