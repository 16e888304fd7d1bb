/*
 * Checks that category records survive a read from JSON and a write back, and that values of the
 * wrong kind are refused. Several tests start from one complete category, change or remove a
 * single key, then compare the record or its written form. Table texts use single quotes, which
 * parse() and dumped() translate, so an apostrophe inside a value would break the text.
 */
#include "single_quoted_json.h"
#include "test_registry.h"

#include "model/category_model.h"

#include <QTest>

using model::CategoryModel;
using model::CategoryWithItemCount;
using model::Json;
using model::TypeError;

namespace {

// Holds the ten keys in the order toJson() writes them, because readAndWrite() compares dumped
// texts.
Json fullCategory() {
    return parse(
        "{'cat_id':'3','category_name':'Pizza','category_description':'Wood fired','photo':'p.jpg',"
        "'dish':'','category_name_trans':'','category_description_trans':'',"
        "'photo_url':'https://img.example/p.jpg','dish_list':'1,2','item_count':'12'}");
}

} // namespace

class TstCategoryModel : public QObject {
    Q_OBJECT

private slots:
    void readAndWrite() {
        const CategoryModel category = CategoryModel::fromJson(fullCategory());
        QCOMPARE(category.catId, QStringLiteral("3"));
        QCOMPARE(category.photoUrl, QStringLiteral("https://img.example/p.jpg"));
        QCOMPARE(category.dishList, QStringLiteral("1,2"));
        QCOMPARE(category.toJson().dump(), fullCategory().dump());
        QCOMPARE(CategoryModel::fromJson(category.toJson()), category);
    }

    // An absent count reads as empty text and is written back as "", not left out. The item_count
    // rows of readFails() show that null gets no such tolerance.
    void itemCountMayBeAbsent() {
        Json input = fullCategory();
        input.erase("item_count");
        const CategoryModel category = CategoryModel::fromJson(input);
        QCOMPARE(category.itemCount, QString());
        QCOMPARE(category.toJson()["item_count"], Json(""));
    }

    void readFails_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON; "-" removes the key

        QTest::newRow("item_count null") << "item_count"
                                         << "null";
        QTest::newRow("item_count number") << "item_count"
                                           << "12";
        // Digits must arrive as text: 3 is refused where "3" is read, with no conversion.
        QTest::newRow("cat_id number") << "cat_id"
                                       << "3";
        QTest::newRow("category_description absent") << "category_description"
                                                     << "-";
        QTest::newRow("category_description null") << "category_description"
                                                   << "null";
        QTest::newRow("photo_url absent") << "photo_url"
                                          << "-";
        // The dish list is one text here, such as "1,2", so a real JSON list is the wrong kind
        // even when empty.
        QTest::newRow("dish_list list") << "dish_list"
                                        << "[]";
        QTest::newRow("category_name_trans boolean") << "category_name_trans"
                                                     << "false";
    }
    void readFails() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json input = fullCategory();
        // This must come before parse(), because "-" is not JSON.
        if (value == QLatin1String("-"))
            input.erase(key.toStdString());
        else
            input[key.toStdString()] = parse(value);
        QVERIFY_THROWS_EXCEPTION(TypeError, CategoryModel::fromJson(input));
    }

    void emptyCategory() {
        const Json written = CategoryModel{}.toJson();
        // A field added to the written form raises this count, and must default to empty text to
        // pass the loop.
        QCOMPARE(written.size(), std::size_t(10));
        for (const auto& [key, value] : written.items())
            QCOMPARE(value, Json(""));
    }

    void itemCount_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("fails");
        QTest::newRow("texts") << "{'cat_id':'3','category_name':'Pizza','item_count':'12'}"
                               << false;
        QTest::newRow("count as number")
            << "{'cat_id':'3','category_name':'Pizza','item_count':12}" << true;
        // CategoryModel forgives a missing count; this record does not.
        QTest::newRow("count absent") << "{'cat_id':'3','category_name':'Pizza'}" << true;
        QTest::newRow("name null")
            << "{'cat_id':'3','category_name':null,'item_count':'1'}" << true;
    }
    void itemCount() {
        QFETCH(QString, input);
        QFETCH(bool, fails);
        const Json json = parse(input);
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(TypeError, CategoryWithItemCount::fromJson(json));
        } else {
            const CategoryWithItemCount count = CategoryWithItemCount::fromJson(json);
            // The expected count is fixed, so another accepted row must also carry 12.
            QCOMPARE(count.itemCount, QStringLiteral("12"));
            // Comparing texts also proves that nothing beyond the three input keys is written.
            QCOMPARE(dumped(count.toJson()), input);
        }
    }
};

POS_TEST_CLASS(TstCategoryModel)
#include "tst_category_model.moc"
