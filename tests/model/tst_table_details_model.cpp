/*
 * Tests a record of five text fields that is read strictly: a missing key or a value that is not
 * text raises TypeError, with no default in its place. table() supplies a fresh valid object,
 * which the tests either read and write back or damage in one key.
 */
#include "single_quoted_json.h"
#include "test_registry.h"

#include "model/table_details_model.h"

#include <QTest>

using model::Json;
using model::TableDetailsModel;
using model::TypeError;

namespace {

Json table() {
    return parse("{'id':'5','m_id':'2','m_user_id':'34','name':'Table "
                 "5','date_created':'2024-01-01 10:00:00'}");
}

} // namespace

class TstTableDetailsModel : public QObject {
    Q_OBJECT

private slots:
    void readWriteCopy() {
        const TableDetailsModel read = TableDetailsModel::fromJson(table());
        QCOMPARE(read.name, QStringLiteral("Table 5"));
        // Compares the complete texts, so an extra or missing key would fail too.
        QCOMPARE(read.toJson().dump(), table().dump());
        const TableDetailsModel copy = read.copyWith();
        QCOMPARE(copy, read);
        QCOMPARE(TableDetailsModel::fromJson(read.toJson()), read);
    }

    void readFails_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON; "-" removes the key
        QTest::newRow("id number") << "id"
                                   << "5";
        QTest::newRow("date_created absent") << "date_created"
                                             << "-";
        QTest::newRow("name null") << "name"
                                   << "null";
        QTest::newRow("m_user_id boolean") << "m_user_id"
                                           << "false";
    }
    void readFails() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json input = table();
        // The dash is a marker of this table and not a JSON value, so it has to be caught before
        // parse() sees it.
        if (value == QLatin1String("-"))
            input.erase(key.toStdString());
        else
            input[key.toStdString()] = parse(value);
        QVERIFY_THROWS_EXCEPTION(TypeError, TableDetailsModel::fromJson(input));
    }

    void emptyChoice() {
        const TableDetailsModel choice = TableDetailsModel::selectATable();
        QCOMPARE(choice.name, QStringLiteral("Select a table"));
        // The joined text is empty just when each of the four fields is empty.
        QCOMPARE(choice.id + choice.mId + choice.mUserId + choice.dateCreated, QString());
    }
};

POS_TEST_CLASS(TstTableDetailsModel)
#include "tst_table_details_model.moc"
