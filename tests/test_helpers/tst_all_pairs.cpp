/*
 * Checks the tables allPairs builds against brute force: the full product of the dimensions is
 * expanded, filtered through the constraint, and turned into sets of string keys that the table's
 * own keys must cover. The helpers in the anonymous namespace do that counting without calling
 * allPairs, so both sides of a comparison are computed independently. Rows travel as plain value
 * lists in dimension order, and a column's index stands for its dimension throughout. Other tests
 * cover fixed rows, repeatable output, case names and feeding a data table.
 */
#include "all_pairs.h"
#include "test_registry.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using testsupport::allPairs;
using testsupport::PairCase;
using testsupport::PairConstraint;
using testsupport::PairDimension;

// QTest::addColumn and QFETCH carry these types through Qt's meta-type system. The macro has to
// stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(QList<testsupport::PairDimension>)
Q_DECLARE_METATYPE(testsupport::PairConstraint)
Q_DECLARE_METATYPE(testsupport::Strength)

namespace {

// The order here is the column order of every row, so the fixed rows further down must list
// action, entry, width, kind and answer in that sequence. The full product is 5 * 3 * 2 * 4 * 8 =
// 960 rows.
const QList<PairDimension> kOnlineAction{
    {"action", {"accept", "decline", "ready", "delay", "cancel"}},
    {"entry", {"bell panel", "list card", "details page"}},
    {"width", {"desktop", "phone"}},
    {"kind", {"normal", "pre-order", "delivery", "till order"}},
    {"answer",
     {"went through", "cancelled", "refused", "refused without msg", "HTTP 500", "HTTP 404",
      "dropped", "time-out"}}};

// Every value of the full product, for checking the table against a brute-force count.
QList<QStringList> product(const QList<PairDimension>& dims) {
    // Starts with one empty row, not with no rows: each pass extends the rows it finds, so an
    // empty list would stay empty. Two dimensions of 2 and 3 values grow it from 1 to 2 to 6 rows.
    // A dimension without values empties the product.
    QList<QStringList> rows{{}};
    for (const PairDimension& d : dims) {
        QList<QStringList> next;
        for (const QStringList& row : rows)
            for (const QString& v : d.values)
                next << (QStringList(row) << v);
        rows = next;
    }
    return rows;
}

// The rows of the full product the constraint lets through.
QList<QStringList> allowedRowsOf(const QList<PairDimension>& dims, const PairConstraint& allowed) {
    QStringList names;
    for (const PairDimension& d : dims)
        names << d.name;
    // An empty constraint refuses nothing, and it is tested before the call so that it is not
    // invoked. For the online actions the till order rule removes 4 actions * 3 entries * 2 widths
    // * 8 answers = 192 rows and leaves 768.
    QList<QStringList> rows;
    for (const QStringList& row : product(dims))
        if (!allowed || allowed(PairCase(names, row)))
            rows << row;
    return rows;
}

// The column indexes are part of the key, so the same text in two columns stays distinct. Callers
// pass the lower index first, which gives each pair one spelling, such as "0=accept|2=phone".
QString pairKey(int i, const QString& a, int j, const QString& b) {
    return QStringLiteral("%1=%2|%3=%4").arg(i).arg(a).arg(j).arg(b);
}

// The inner loop starts at i, not i + 1, so a value is also paired with itself and single values
// are checked along with the pairs. A row of 5 columns yields 15 keys.
QSet<QString> pairsIn(const QList<QStringList>& rows) {
    QSet<QString> out;
    for (const QStringList& row : rows)
        for (int i = 0; i < row.size(); ++i)
            for (int j = i; j < row.size(); ++j)
                out << pairKey(i, row.at(i), j, row.at(j));
    return out;
}

// Every combination of values of the columns in `columns` that some row holds.
QSet<QString> combinationsIn(const QList<QStringList>& rows, const QList<int>& columns) {
    // Keys follow the order of `columns`, so two results can be compared only when both were made
    // with the same list.
    QSet<QString> out;
    for (const QStringList& row : rows) {
        QStringList parts;
        for (int c : columns)
            parts << QStringLiteral("%1=%2").arg(c).arg(row.at(c));
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

// Every set of `size` of the given columns.
QList<QList<int>> subsetsOf(const QList<int>& columns, int size) {
    // The one subset of size 0 is the empty one. Returning a list that holds it, not an empty
    // list, gives the recursion something to prepend to.
    if (size == 0)
        return {{}};
    QList<QList<int>> out;
    // Each subset is built from its first column plus a smaller subset of the columns after it, so
    // none appears twice in another order. The bound stops when too few columns are left: 3 of {0,
    // 1, 2, 3} gives 012, 013, 023 and 123. A size above the column count gives no subsets.
    for (int i = 0; i + size <= columns.size(); ++i)
        for (QList<int> rest : subsetsOf(columns.mid(i + 1), size - 1)) {
            rest.prepend(columns.at(i));
            out << rest;
        }
    return out;
}

// Constraints return true for a row that may stay. This one refuses a till order with any action
// but cancel, and needs dimensions named "kind" and "action".
bool tillOrderHasNoActions(const PairCase& c) {
    return !(c.is("kind", "till order") && !c.is("action", "cancel"));
}

bool waiterHasNoBell(const PairCase& c) {
    return !(c.is("user", "waiter") && c.is("entry", "bell panel"));
}

} // namespace

// QtTest runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its table. The tests share no state beyond the constant dimensions, so their order does
// not matter.
class TestAllPairs : public QObject {
    Q_OBJECT

private slots:
    // Every pair of values (and every single value) that some allowed row can hold is in the
    // table, no refused row is, and the table is smaller than the full product.
    void everyPairPresent_data() {
        QTest::addColumn<QList<PairDimension>>("dims");
        QTest::addColumn<PairConstraint>("allowed");
        QTest::newRow("one dimension")
            << QList<PairDimension>{{"width", {"desktop", "phone"}}} << PairConstraint();
        QTest::newRow("two dimensions, the full product")
            << QList<PairDimension>{{"width", {"desktop", "phone"}},
                                    {"answer", {"ok", "HTTP 500", "dropped"}}}
            << PairConstraint();
        // The constraint is wrapped in PairConstraint in the rows below because a data row's
        // values must match the column's type exactly; a bare function name would not.
        QTest::newRow("online order actions") << kOnlineAction << PairConstraint();
        QTest::newRow("online order actions, a till order has only cancel")
            << kOnlineAction << PairConstraint(tillOrderHasNoActions);
        QTest::newRow("a waiter has no bell")
            << QList<PairDimension>{{"user", {"cashier", "waiter"}},
                                    {"entry", {"bell panel", "list card", "details page"}},
                                    {"width", {"desktop", "phone"}},
                                    {"answer", {"ok", "HTTP 500", "HTTP 404", "dropped"}}}
            << PairConstraint(waiterHasNoBell);
    }
    void everyPairPresent() {
        QFETCH(QList<PairDimension>, dims);
        QFETCH(PairConstraint, allowed);
        const QList<PairCase> cases = allPairs(dims, allowed);

        const QList<QStringList> allowedRows = allowedRowsOf(dims, allowed);
        QList<QStringList> tableRows;
        for (const PairCase& c : cases) {
            QVERIFY2(allowedRows.contains(c.values()), qPrintable("refused row: " + c.name()));
            tableRows << c.values();
        }
        // Wanted pairs come from the allowed rows, not from the full product, so a pair that the
        // constraint makes impossible, such as till order with accept, is not demanded.
        const QSet<QString> wanted = pairsIn(allowedRows);
        const QSet<QString> have = pairsIn(tableRows);
        for (const QString& pair : wanted)
            QVERIFY2(have.contains(pair), qPrintable("missing pair " + pair));
        // A set drops repeats, so equal sizes mean that no row is in the table twice.
        QCOMPARE(QSet<QStringList>(tableRows.begin(), tableRows.end()).size(), tableRows.size());
        // Pairs need at least the two largest dimensions' product; a greedy table stays near it.
        if (dims.size() > 2)
            QVERIFY2(
                cases.size() * 2 < allowedRows.size(),
                qPrintable(
                    QStringLiteral("%1 rows of %2").arg(cases.size()).arg(allowedRows.size())));
        // Answer and action alone need 8 * 5 = 40 rows, also under the till order rule, since the
        // other kinds still allow every action. The limit of 48 leaves room for 8 more.
        if (dims.first().name == QLatin1String("action"))
            QVERIFY2(cases.size() <= 48, qPrintable(QString::number(cases.size())));
    }

    // With a stronger demand: every combination of that many values of the named dimensions that
    // some allowed row holds is in the table (counted against the full product), every pair of
    // all dimensions still is, and no refused row is.
    void everyTripleOfTheNamedPresent_data() {
        QTest::addColumn<QList<PairDimension>>("dims");
        QTest::addColumn<testsupport::Strength>("strength");
        QTest::addColumn<PairConstraint>("allowed");
        QTest::newRow("online order actions, triples of four")
            << kOnlineAction << testsupport::Strength{3, {"action", "kind", "entry", "width"}}
            << PairConstraint();
        // Names the same four dimensions in another order than the row above, so the result must
        // not depend on how they are listed.
        QTest::newRow("online order actions, triples of four, a till order has only cancel")
            << kOnlineAction << testsupport::Strength{3, {"width", "entry", "kind", "action"}}
            << PairConstraint(tillOrderHasNoActions);
        QTest::newRow("triples of three, a waiter has no bell")
            << QList<PairDimension>{{"user", {"cashier", "waiter"}},
                                    {"entry", {"bell panel", "list card", "details page"}},
                                    {"width", {"desktop", "phone"}},
                                    {"answer", {"ok", "HTTP 500", "HTTP 404", "dropped"}}}
            << testsupport::Strength{3, {"user", "entry", "answer"}}
            << PairConstraint(waiterHasNoBell);
        QTest::newRow("all four of four, a till order has only cancel")
            << kOnlineAction << testsupport::Strength{4, {"action", "kind", "entry", "width"}}
            << PairConstraint(tillOrderHasNoActions);
    }
    void everyTripleOfTheNamedPresent() {
        QFETCH(QList<PairDimension>, dims);
        QFETCH(testsupport::Strength, strength);
        QFETCH(PairConstraint, allowed);
        const QList<PairCase> cases = allPairs(dims, allowed, {}, strength);

        QStringList names;
        for (const PairDimension& d : dims)
            names << d.name;
        const QList<QStringList> allowedRows = allowedRowsOf(dims, allowed);
        QList<QStringList> tableRows;
        for (const PairCase& c : cases) {
            QVERIFY2(allowedRows.contains(c.values()), qPrintable("refused row: " + c.name()));
            tableRows << c.values();
        }
        QCOMPARE(QSet<QStringList>(tableRows.begin(), tableRows.end()).size(), tableRows.size());
        const QSet<QString> pairs = pairsIn(tableRows);
        for (const QString& pair : pairsIn(allowedRows))
            QVERIFY2(pairs.contains(pair), qPrintable("missing pair " + pair));
        // Translates names to column indexes. Each name in the strength must be one of the
        // dimensions, because indexOf gives -1 otherwise and that is no valid column. Sorting
        // turns width, entry, kind, action from 2, 1, 3, 0 into 0, 1, 2, 3.
        QList<int> named;
        for (const QString& name : strength.over)
            named << int(names.indexOf(name));
        std::sort(named.begin(), named.end());
        // Each subset of the named columns is checked by itself. Strength 3 over four names gives
        // 4 subsets, strength 4 gives one.
        for (const QList<int>& set : subsetsOf(named, strength.of)) {
            const QSet<QString> have = combinationsIn(tableRows, set);
            for (const QString& combination : combinationsIn(allowedRows, set))
                QVERIFY2(have.contains(combination),
                         qPrintable("missing combination " + combination));
        }
        // Still far below the full product, and a stronger table is no smaller than the pairs.
        QVERIFY2(
            cases.size() < allowedRows.size(),
            qPrintable(QStringLiteral("%1 rows of %2").arg(cases.size()).arg(allowedRows.size())));
        // The looser bound above is needed for the waiter case: its triples alone take 2 * 3 * 4 -
        // 4 = 20 rows, already half of the 40 allowed.
        QVERIFY(cases.size() >= allPairs(dims, allowed).size());
        // The same rows on every run.
        QCOMPARE(allPairs(dims, allowed, {}, strength), cases);
    }

    // Fixed rows keep their place ahead of a stronger table too.
    void fixedRowsStayInAStrongerTable() {
        const QList<QStringList> fixed{
            {"decline", "details page", "phone", "pre-order", "HTTP 404"}};
        const QList<PairCase> cases =
            allPairs(kOnlineAction, tillOrderHasNoActions, fixed, {3, {"action", "kind", "entry"}});
        QCOMPARE(cases.first().values(), fixed.first());
        // The generated rows must not repeat the fixed one.
        QCOMPARE(cases.count(cases.first()), 1);
    }

    void sameRowsOnEveryRun() {
        const QList<PairCase> first = allPairs(kOnlineAction, tillOrderHasNoActions);
        for (int run = 0; run < 3; ++run)
            QCOMPARE(allPairs(kOnlineAction, tillOrderHasNoActions), first);
    }

    void fixedRowsComeFirstAndStay() {
        const QList<QStringList> fixed{
            {"decline", "details page", "phone", "pre-order", "HTTP 404"},
            {"accept", "bell panel", "desktop", "normal", "dropped"}};
        const QList<PairCase> cases = allPairs(kOnlineAction, {}, fixed);
        // More than two rows means some were generated after the fixed ones, and it makes the two
        // lookups below valid.
        QVERIFY(cases.size() > 2);
        QCOMPARE(cases.at(0).values(), fixed.at(0));
        QCOMPARE(cases.at(1).values(), fixed.at(1));
        // The fixed rows' pairs are not asked for again by the generated rows alone, but every
        // pair is still in the table as a whole.
        QList<QStringList> rows;
        for (const PairCase& c : cases)
            rows << c.values();
        // Without a constraint the two sets must be equal, not just one inside the other.
        QCOMPARE(pairsIn(rows), pairsIn(product(kOnlineAction)));
    }

    void namesReadAsASentence() {
        const QList<PairCase> cases =
            allPairs({{"width", {"desktop", "phone"}}, {"answer", {"HTTP 500", "dropped"}}});
        QStringList names;
        for (const PairCase& c : cases)
            names << c.name();
        // Sorted because row order is not what is tested here. Capitals sort before small letters,
        // so "HTTP 500" precedes "dropped".
        names.sort();
        QCOMPARE(names,
                 (QStringList{"width desktop, answer HTTP 500", "width desktop, answer dropped",
                              "width phone, answer HTTP 500", "width phone, answer dropped"}));
        // The result can be dereferenced without a check against end() because the comparison
        // above has already ended the test if this name is absent.
        const PairCase c = *std::find_if(cases.begin(), cases.end(), [](const PairCase& x) {
            return x.name() == QLatin1String("width phone, answer HTTP 500");
        });
        QCOMPARE(c["width"], QStringLiteral("phone"));
        QVERIFY(c.is("answer", "HTTP 500"));
        QVERIFY(!c.is("answer", "dropped"));
        // The index is the value's position in its own dimension's list: phone is second of
        // desktop and phone, HTTP 500 is first of its two.
        QCOMPARE(c.index("width"), 1);
        QCOMPARE(c.index("answer"), 0);
    }

    // The rows reach a _data() table as a column of cases named by their values.
    void feedsATable_data() {
        testsupport::pairRows({{"width", {"desktop", "phone"}},
                               {"user", {"cashier", "waiter"}},
                               {"entry", {"bell panel", "list card"}}},
                              [](const PairCase& c) {
                                  return !(c.is("user", "waiter") && c.is("entry", "bell panel"));
                              });
    }
    void feedsATable() {
        // The fetched name must match the column that pairRows adds, which is "row".
        QFETCH(PairCase, row);
        QVERIFY(QString::fromUtf8(QTest::currentDataTag()) == row.name());
        QVERIFY(!(row.is("user", "waiter") && row.is("entry", "bell panel")));
    }
};

POS_TEST_CLASS(TestAllPairs)
#include "tst_all_pairs.moc"
