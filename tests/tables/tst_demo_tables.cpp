// The demo back end's tables: adding, deleting and moving them as the till asks.
#include "demo_table_cart.h"
#include "test_registry.h"

#include <QTest>

using demobackend::Json;
using Pairs = QList<std::pair<QString, QString>>;

namespace {

// Each instance holds its own merchant and tables, so a change made through one Demo is seen by
// its later requests and by no other test row.
struct Demo {
    demobackend::DemoMerchant merchant = demobackend::DemoMerchant::sample();
    demobackend::DemoTableCarts tables;

    // Sends the first sample user's key ahead of the caller's own pairs. A request that gets no
    // answer comes back as a default Json, so the caller sees a missing code or details, not a
    // separate error.
    Json ask(const QString& path, Pairs own = {}) {
        Pairs q = {{QStringLiteral("pos_keys"), merchant.users.first().posKey}};
        q += own;
        const auto answer = tables.answer(merchant, path, q, {});
        return answer ? answer->body : Json();
    }
    QStringList names(const QString& path) {
        QStringList out;
        const Json answer = ask(path);
        // Keeps the order of the answer, so the comparisons with the occupied tables check order
        // as well as content.
        for (const Json& t : answer["details"]["tables"])
            out << QString::fromStdString(t["name"].get<std::string>());
        return out;
    }
};

} // namespace

class DemoTablesTest : public QObject {
    Q_OBJECT
private slots:
    void sampleTables() {
        Demo demo;
        QCOMPARE(demo.names("/ActiveTables"),
                  QStringList({"Table 3", "Table 5", "Table 7", "Table 8"}));
        // Six free tables is the starting point for the counts in changes_data: 7 after an add, 5
        // after a delete, 6 after a refusal or a move.
        QCOMPARE(demo.names("/AvailableTables").size(), 6);
        const Json five = demo.ask("/loadCart_cashier", {{"table_number", "5"}})["details"];
        // The voucher type and the points are compared as JSON strings; a number 200 would not
        // equal Json("200").
        QCOMPARE(five["data"]["total"]["voucher_type"], Json("10%"));
        QCOMPARE(five["cart_details"]["points_apply"], Json("200"));
        QVERIFY(five["data"]["total"]["discounted_amount"].get<double>() > 0);
        const Json seven = demo.ask("/loadCart", {{"table_number", "7"}})["details"];
        QVERIFY(seven["data"]["total"]["discounted_amount"].get<double>() > 0);
        // The bill the split walk shares three ways.
        const Json eight = demo.ask("/loadCart", {{"table_number", "8"}})["details"];
        QCOMPARE(eight["cart_id"], Json("table-8"));
        QCOMPARE(eight["data"]["total"]["total"].get<double>(), 100.0);
    }

    // The occupied and free columns describe both lists after the request, so a refused change has
    // to show the starting values again.
    void changes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Pairs>("query");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("occupied");
        QTest::addColumn<int>("free");
        const QStringList busy{"Table 3", "Table 5", "Table 7", "Table 8"};
        QTest::newRow("add") << "/saveTable" << Pairs{{"name", "Terrace"}} << 1 << busy << 7;
        // The name is typed in lower case: a name differing from a listed one only in case is
        // refused with code 2.
        QTest::newRow("add a taken name")
            << "/saveTable" << Pairs{{"name", "table 4"}} << 2 << busy << 6;
        QTest::newRow("delete a free table")
            << "/deleteTable" << Pairs{{"id", "4"}} << 1 << busy << 5;
        QTest::newRow("delete an occupied table")
            << "/deleteTable" << Pairs{{"id", "3"}} << 2 << busy << 6;
        // Table 3 becomes free as Table 1 becomes occupied, so the free count stays 6 and only the
        // occupied names show the move.
        QTest::newRow("move to a free table")
            << "/UpdateTable" << Pairs{{"table_number", "1"}, {"old_table_number", "3"}} << 1
            << QStringList{"Table 1", "Table 5", "Table 7", "Table 8"} << 6;
        QTest::newRow("move to an occupied table")
            << "/UpdateTable" << Pairs{{"table_number", "5"}, {"old_table_number", "3"}} << 2
            << busy << 6;
    }
    void changes() {
        QFETCH(QString, path);
        QFETCH(Pairs, query);
        Demo demo;
        const Json answer = demo.ask(path, query);
        QTEST(answer["code"].get<int>(), "code");
        // The type is tested first because get<std::string>() throws on a value that is not a
        // string. Refusals need a text too, not just successes.
        QVERIFY(answer["msg"].is_string() && !answer["msg"].get<std::string>().empty());
        QTEST(demo.names("/ActiveTables"), "occupied");
        QTEST(int(demo.names("/AvailableTables").size()), "free");
    }
};

POS_TEST_CLASS(DemoTablesTest)
#include "tst_demo_tables.moc"
