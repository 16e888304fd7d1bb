/*
 * Follows a cart on its way to the customer display: buildCustomerDisplayData turns cart values
 * into texts, CustomerDisplayCartData encodes them as JSON, CustomerDisplayManager writes that to
 * a file, and CustomerDisplayScreen polls the file and draws it. The test classes take these
 * stages in turn and end with starting the display process. Carts and labels are compared as lists
 * of text lines made by render and shown. Writing goes on behind sendCartUpdate, so a test calls
 * waitForWrites before it reads the file. Two tests start real programs that must lie beside the
 * test program.
 */
#include "display_test_support.h"
#include "temp_home.h"
#include "test_paths.h"
#include "test_registry.h"

#include "app/startup.h"
#include "providers/customer_display/customer_display_data_builder.h"
#include "providers/customer_display/customer_display_manager.h"
#include "utils/bounded_json.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

// Lets the type be used as a test-data column in builds_data. The macro has to stand outside any
// namespace and before the first use.
Q_DECLARE_METATYPE(CustomerDisplaySource)

using displaytest::render;
using displaytest::shown;
using displaytest::writeBytes;

namespace {

// The fields are filled by position: name, count, price, add-ons, notes and weight. The amounts
// are finished texts, which nothing in the format adds up or checks.
CustomerDisplayCartData twoLineCart() {
    CustomerDisplayCartData data;
    data.items = {{QStringLiteral("Burger"),
                   2,
                   QStringLiteral("$10.00"),
                   {QStringLiteral("Cheese x1 - $1.00")},
                   QStringLiteral("No onions"),
                   {}},
                  {QStringLiteral("Cola"), 1, QStringLiteral("$2.50"), {}, QString(), {}}};
    data.total = QStringLiteral("$13.50");
    data.breakdown = {{QStringLiteral("Food Total"), QStringLiteral("$13.50")},
                      {QStringLiteral("Tax"), QStringLiteral("$1.00")}};
    return data;
}

// The exact bytes for twoLineCart(), with no spaces and the keys in a fixed order; a change to one
// needs the same change in the other. The empty weight leaves no key in the text.
const QByteArray kTwoLineGolden =
    R"({"items":[{"name":"Burger","qty":2,"price":"$10.00","addons":["Cheese x1 - $1.00"],)"
    R"("notes":"No onions"},{"name":"Cola","qty":1,"price":"$2.50","addons":[],"notes":""}],)"
    R"("total":"$13.50","breakdown":[{"label":"Food Total","value":"$13.50"},)"
    R"({"label":"Tax","value":"$1.00"}]})";

// A file that cannot be opened reads as empty bytes, which decode refuses. A missing file
// therefore shows up as a failed comparison in the tests.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The file's format: the exact text written, and the lenient reading with its hard failures.
class TestCustomerDisplayFormat : public QObject {
    Q_OBJECT
private slots:
    void writesCompactTextInKeyOrder() {
        const CustomerDisplayCartData data = twoLineCart();
        QCOMPARE(data.encode(), kTwoLineGolden);
        QCOMPARE(CustomerDisplayCartData::decode(kTwoLineGolden), std::optional(data));

        // The same bytes reach the file through the manager, even with no display open.
        QTemporaryDir dir;
        // The folder "docs" does not exist yet in the new temporary folder, so the manager has to
        // create it before it can write.
        const QString path = dir.filePath(QStringLiteral("docs/cart.json"));
        CustomerDisplayManager manager({path, QStringLiteral("unused"), {}});
        manager.sendCartUpdate(data);
        manager.waitForWrites();
        // Sending a cart neither needs nor opens a display window.
        QVERIFY(!manager.isOpen());
        QCOMPARE(readAll(path), kTwoLineGolden);
    }

    // Expected lines are in the form render gives. Rows that must be refused leave the list empty,
    // because reads() compares it only when decoding succeeded.
    void reads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>("expected");
        // render always ends with a total line, so even an empty cart yields this one.
        const QString none = QStringLiteral("total: ");
        // A count of 0, then an empty name and an empty price, which leave just the two blanks
        // between them.
        const QString blankItem = QStringLiteral("item: 0x  ");
        QTest::newRow("keys missing") << QByteArray("{}") << true << QStringList{none};
        QTest::newRow("keys null") << QByteArray(R"({"items":null,"total":null,"breakdown":null})")
                                   << true << QStringList{none};
        QTest::newRow("item keys missing")
            << QByteArray(R"({"items":[{}],"breakdown":[{}]})") << true
            << QStringList{blankItem, QStringLiteral("row:  | "), none};
        QTest::newRow("item keys null")
            << QByteArray(R"({"items":[{"name":null,"qty":null,"price":null,"addons":null,)"
                          R"("notes":null}],"breakdown":[{"label":null,"value":null}]})")
            << true << QStringList{blankItem, QStringLiteral("row:  | "), none};
        // A count written as text is accepted if it is a whole number. The blank at the end of the
        // expected line stands before the missing price.
        QTest::newRow("qty text 3") << QByteArray(R"({"items":[{"name":"A","qty":"3"}]})") << true
                                    << QStringList{QStringLiteral("item: 3x A "), none};
        // A fractional number is cut to 3, while the same value as text in the next row is not a
        // whole number and gives 0.
        QTest::newRow("qty 3.9") << QByteArray(R"({"items":[{"name":"A","qty":3.9}]})") << true
                                 << QStringList{QStringLiteral("item: 3x A "), none};
        QTest::newRow("qty text 3.9") << QByteArray(R"({"items":[{"name":"A","qty":"3.9"}]})")
                                      << true << QStringList{QStringLiteral("item: 0x A "), none};
        QTest::newRow("qty true") << QByteArray(R"({"items":[{"name":"A","qty":true}]})") << true
                                  << QStringList{QStringLiteral("item: 0x A "), none};
        // Where a text is expected, other kinds are taken as they are written in JSON: 7 becomes
        // "7", false becomes "false" and the list [2] becomes "[2]".
        QTest::newRow("other kinds as text")
            << QByteArray(R"({"items":[{"name":7,"qty":1,"price":2.5,"addons":[1,"x"],)"
                          R"("notes":false}],"total":12.5,"breakdown":[{"label":1,"value":[2]}]})")
            << true << QStringList{QStringLiteral("item: 1x 7 2.5"), QStringLiteral("addon: 1"),
                                   QStringLiteral("addon: x"),       QStringLiteral("notes: false"),
                                   QStringLiteral("row: 1 | [2]"),   QStringLiteral("total: 12.5")};
        QTest::newRow("any key order")
            << QByteArray(R"({"total":"$1.00","items":[{"price":"$1.00","name":"A","qty":1}]})")
            << true
            << QStringList{QStringLiteral("item: 1x A $1.00"), QStringLiteral("total: $1.00")};
        // From here on the text must be refused as a whole. A missing or null list was fine above,
        // but a list of the wrong kind is not.
        QTest::newRow("items not a list")
            << QByteArray(R"({"items":{"name":"A"}})") << false << QStringList();
        QTest::newRow("breakdown not a list")
            << QByteArray(R"({"breakdown":"Tax"})") << false << QStringList();
        QTest::newRow("addons not a list")
            << QByteArray(R"({"items":[{"name":"A","addons":"Cheese"}]})") << false
            << QStringList();
        // One bad element spoils the whole cart, even though the element before it is good.
        QTest::newRow("item not an object")
            << QByteArray(R"({"items":[{"name":"A","qty":1},"B"]})") << false << QStringList();
        QTest::newRow("line not an object")
            << QByteArray(R"({"breakdown":[["Tax","$1"]]})") << false << QStringList();
        QTest::newRow("cut short")
            << kTwoLineGolden.left(kTwoLineGolden.size() / 2) << false << QStringList();
        QTest::newRow("not JSON") << QByteArray("Welcome") << false << QStringList();
        QTest::newRow("a list") << QByteArray("[]") << false << QStringList();
        QTest::newRow("empty") << QByteArray() << false << QStringList();
        // A parser that recursed for each of the 100000 brackets could run out of stack. The
        // reader has to give up at its depth bound and return nothing.
        QTest::newRow("nested too deep") << QByteArray(R"({"items":)") + QByteArray(100000, '[') +
                                                QByteArray(100000, ']') + QByteArray("}")
                                         << false << QStringList();
        // The loop adds kMaxValues + 1 zeros and the closing text one more, so the list alone
        // exceeds the bound however the values around it are counted.
        QByteArray many("{\"items\":[],\"total\":[");
        for (std::size_t i = 0; i <= boundedjson::kMaxValues; ++i)
            many += "0,";
        many += "0]}";
        QTest::newRow("too many values") << many << false << QStringList();
    }
    void reads() {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        QFETCH(QStringList, expected);
        const std::optional<CustomerDisplayCartData> data = CustomerDisplayCartData::decode(text);
        // Compared first, so that the contents are looked at only if decoding went as the row
        // expects.
        QCOMPARE(data.has_value(), readable);
        if (data)
            QCOMPARE(render(*data), expected);
    }
};

// The display's texts built from the cart engine's values.
class TestCustomerDisplayBuilder : public QObject {
    Q_OBJECT

    static model::OnlineCartItem line(const QString& name, qint64 qty, double normal,
                                      double discounted) {
        // A discounted price of 0.0 stands for no discount: the rows then expect the normal price
        // on the line.
        model::OnlineCartItem item;
        item.itemName = name;
        item.qty = qty;
        item.normalPrice = normal;
        item.discountedPrice = discounted;
        return item;
    }
    // Count and price are texts, as the cart stores them, which lets the rows try unreadable ones.
    static model::OnlineCartSubItem addon(const QString& qty, const QString& price) {
        model::OnlineCartSubItem sub;
        sub.addonName = QStringLiteral("Cheese");
        sub.addonQty = qty;
        sub.addonPrice = price;
        return sub;
    }
    // One line of $5.00, a subtotal and a total of $5.00, no delivery charge.
    static CustomerDisplaySource base() {
        CustomerDisplaySource s;
        s.totals.sign = QStringLiteral("$");
        s.items = {line(QStringLiteral("A"), 1, 5.0, 0.0)};
        s.totals.foodTotal = 5.0;
        s.totals.totals.subtotal = 5.0;
        s.totals.totals.total = 5.0;
        s.totals.merchantDiscountLabel = QStringLiteral("Discount");
        s.totals.deliveryLabel = QStringLiteral("Delivery charge");
        return s;
    }
    // Puts together the expected lines: the items, the Food Total row, the rows in between and the
    // total. Food Total is fixed at $5.00, so a source used with it must keep foodTotal at 5.0.
    static QStringList rows(QStringList items, QStringList middle = {},
                            QString total = QStringLiteral("$5.00")) {
        QStringList out = items;
        out << QStringLiteral("row: Food Total | $5.00") << middle;
        // A caller that names a Subtotal row supplies everything from there on itself. Otherwise
        // the plain subtotal and a delivery charge of $0.00 follow the middle rows.
        if (!middle.join(QString()).contains(QLatin1String("Subtotal")))
            out << QStringLiteral("row: Subtotal | $5.00")
                << QStringLiteral("row: Delivery charge | $0.00");
        out << QStringLiteral("total: ") + total;
        return out;
    }

private slots:
    void builds_data() {
        QTest::addColumn<CustomerDisplaySource>("source");
        QTest::addColumn<QStringList>("expected");
        const QString lineA = QStringLiteral("item: 1x A $5.00");

        QTest::newRow("normal price when not discounted") << base() << rows({lineA});
        CustomerDisplaySource s = base();
        // Only the line changes to $4.00. Food Total, Subtotal and total stay at $5.00, since they
        // come from the source's totals and are not summed from the lines.
        s.items[0].discountedPrice = 4.0;
        QTest::newRow("discounted price") << s << rows({QStringLiteral("item: 1x A $4.00")});

        s = base();
        // Each add-on shows count times price: 2 x 1.5 = $3.00. The counts "abc" and "1.5" are not
        // whole numbers and become 0, and the price "free" becomes 0 while its count of 1 stays. 3
        // x 0.1 is slightly more than 0.3 in binary, so it must be rounded to read $0.30.
        s.items[0].subItem = {addon(QStringLiteral("2"), QStringLiteral("1.5")),
                              addon(QStringLiteral("abc"), QStringLiteral("1.5")),
                              addon(QStringLiteral("3"), QStringLiteral("0.1")),
                              addon(QStringLiteral("1"), QStringLiteral("free")),
                              addon(QStringLiteral("1.5"), QStringLiteral("2"))};
        s.items[0].orderNotes = QStringLiteral("Well done");
        QTest::newRow("add-ons and notes")
            << s
            << rows({lineA, QStringLiteral("addon: Cheese x2 - $3.00"),
                     QStringLiteral("addon: Cheese x0 - $0.00"),
                     QStringLiteral("addon: Cheese x3 - $0.30"),
                     QStringLiteral("addon: Cheese x1 - $0.00"),
                     QStringLiteral("addon: Cheese x0 - $0.00"),
                     QStringLiteral("notes: Well done")});

        s = base();
        // B was added last and is shown first, with 2 x 3.00 = $6.00 as its price.
        s.items = {line(QStringLiteral("A"), 1, 5.0, 0.0), line(QStringLiteral("B"), 2, 3.0, 0.0)};
        // Each line shows what it comes to beside its count.
        QTest::newRow("newest line first")
            << s << rows({QStringLiteral("item: 2x B $6.00"), lineA});

        // A line reads as on the panel and the printouts: its size after its name, a weighed
        // line its weight and unit in place of a count.
        s = base();
        s.items[0].sizeWords = QStringLiteral("Large");
        QTest::newRow("sized line") << s << rows({QStringLiteral("item: 1x A (Large) $5.00")});
        // A variable price other than zero makes this a weighed line. The same sizeWords now give
        // the unit, in "0.50 kg", instead of a size in brackets after the name.
        s.items[0].variablePrice = QStringLiteral("0.50");
        s.items[0].sizeWords = QStringLiteral("kg");
        QTest::newRow("weighed line") << s << rows({QStringLiteral("item: 0.50 kg A $5.00")});
        // The text is not empty, but its value is zero: the line must be counted again and read
        // 1x.
        s.items[0].variablePrice = QStringLiteral("0");
        s.items[0].sizeWords = QString();
        QTest::newRow("variable price 0 is counted") << s << rows({lineA});

        s = base();
        // The voucher row goes between Food Total and Subtotal, with its amount in brackets
        // because it is taken off. The total stays at $5.00, as the builder shows the total it is
        // given.
        s.totals.totals.lessVoucher = 2.0;
        s.totals.totals.voucherType = QStringLiteral("10%");
        // The back end's "10%" and the till's "10.00%" are one voucher: it reads as the cart's.
        QTest::newRow("percentage voucher as the back end writes it")
            << s << rows({lineA}, {QStringLiteral("row: Less Voucher (10.00%) | ($2.00)")});
        // Type texts can hold HTML entities, and the customer must see "&", not "&amp;".
        s.totals.totals.voucherType = QStringLiteral("Fish &amp; Chips");
        QTest::newRow("voucher label decoded")
            << s << rows({lineA}, {QStringLiteral("row: Less Voucher (Fish & Chips) | ($2.00)")});
        // Without a type the label must not end in an empty pair of brackets.
        s.totals.totals.voucherType = QString();
        QTest::newRow("voucher without a type")
            << s << rows({lineA}, {QStringLiteral("row: Less Voucher | ($2.00)")});
        // The amount decides whether the row appears at all.
        s.totals.totals.lessVoucher = 0.0;
        QTest::newRow("voucher 0, no row") << s << rows({lineA});

        s = base();
        s.totals.totals.discountedAmount = 0.5;
        // The label comes ready-made, percentage included; the builder only adds the amount in
        // brackets.
        s.totals.merchantDiscountLabel = QStringLiteral("Discount (10.00%)");
        QTest::newRow("merchant discount")
            << s << rows({lineA}, {QStringLiteral("row: Discount (10.00%) | ($0.50)")});

        s = base();
        // Points are texts, and "0" is not an empty one. The row has to be left out because of its
        // value.
        s.totals.pointsApply = QStringLiteral("0");
        s.totals.pointsAmount = QStringLiteral("0");
        QTest::newRow("points 0, no row") << s << rows({lineA});
        s.totals.pointsApply = QStringLiteral("150");
        // The amount is shown as the text stands, "1.5", and is not brought to two decimals as the
        // other amounts are.
        s.totals.pointsAmount = QStringLiteral("1.5");
        QTest::newRow("points 150")
            << s << rows({lineA}, {QStringLiteral("row: Points (150) | ($1.5)")});

        s = base();
        // The rows must come in this order: subtotal, packaging, delivery, tax. The figures add up
        // here, 5.00 + 0.75 + 3.00 + 1.00 = 9.75, but the total is set by hand below.
        s.totals.totals.merchantPackagingCharge = 0.75;
        s.totals.deliveryCharge = 3.0;
        s.totals.deliveryLabel = QStringLiteral("Delivery charge (customer)");
        s.totals.totals.taxableTotal = 1.0;
        s.totals.totals.total = 9.75;
        // The tax label is still empty, so the row falls back to "Tax".
        QTest::newRow("packaging, delivery and tax without a label")
            << s
            << rows({lineA},
                    {QStringLiteral("row: Subtotal | $5.00"),
                     QStringLiteral("row: Packaging charge | $0.75"),
                     QStringLiteral("row: Delivery charge (customer) | $3.00"),
                     QStringLiteral("row: Tax | $1.00")},
                    QStringLiteral("$9.75"));
        // The same source again: only the label of the tax row may change.
        s.totals.totals.taxLabel = QStringLiteral("VAT 20%");
        QTest::newRow("tax with its label")
            << s
            << rows({lineA},
                    {QStringLiteral("row: Subtotal | $5.00"),
                     QStringLiteral("row: Packaging charge | $0.75"),
                     QStringLiteral("row: Delivery charge (customer) | $3.00"),
                     QStringLiteral("row: VAT 20% | $1.00")},
                    QStringLiteral("$9.75"));

        s = base();
        // With no lines the breakdown and the total are still built; it is the screen that shows
        // its welcome for an empty cart.
        s.items.clear();
        s.totals.foodTotal = 5.0;
        QTest::newRow("empty cart") << s << rows({});
    }
    void builds() {
        QFETCH(CustomerDisplaySource, source);
        QFETCH(QStringList, expected);
        QCOMPARE(render(buildCustomerDisplayData(source)), expected);
    }
};

// The writer replaces the file whole, keeps only the newest cart and survives its failures.
class TestCustomerDisplayWriter : public QObject {
    Q_OBJECT
private slots:
    // A second thread reads and decodes the file over and over while this one sends 500 carts. If
    // the writer ever filled the file in place, some read would catch half a cart and fail to
    // decode.
    void readersNeverSeeAPartialFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cart.json"));
        CustomerDisplayManager manager({path, QStringLiteral("unused"), {}});
        // These are atomic because both threads use them. The reader touches nothing else that
        // changes; the cart stays with the sending thread.
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        std::atomic<int> unreadable{0};
        std::thread reader([&] {
            while (!stop.load()) {
                QFile file(path);
                // Until the first write lands there is no file. Such a try is not counted as a
                // read.
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray bytes = file.readAll();
                ++reads;
                if (!CustomerDisplayCartData::decode(bytes))
                    ++unreadable;
            }
        });
        CustomerDisplayCartData data;
        for (int i = 0; i < 500; ++i) {
            data.items.prepend({QStringLiteral("Line %1").arg(i),
                                i,
                                QStringLiteral("$1.00"),
                                {QStringLiteral("Extra x1 - $0.50")},
                                QString(),
                                {}});
            // Caps the cart at 60 lines, so the text stays long enough to write but does not grow
            // with each round.
            if (data.items.size() > 60)
                data.items.removeLast();
            data.total = QStringLiteral("$%1.00").arg(i);
            manager.sendCartUpdate(data);
        }
        // The reader keeps running until the last write has landed, so that write is watched too.
        manager.waitForWrites();
        stop = true;
        // Join before the first check. A failed check returns from the test, and destroying a
        // thread that was not joined ends the whole program.
        reader.join();
        // Without a single read, the zero below would prove nothing.
        QVERIFY2(reads.load() > 0, "the reader never found the file");
        QCOMPARE(unreadable.load(), 0);
        const std::optional<CustomerDisplayCartData> last =
            CustomerDisplayCartData::decode(readAll(path));
        QVERIFY(last);
        // The last round has i = 499. Earlier carts may have been skipped, but the newest one must
        // be in the file.
        QCOMPARE(last->total, QStringLiteral("$499.00"));
        QCOMPARE(*last, data);
    }

    // Without a path of its own the writer uses the documents folder as it is at each write.
    void writesToTheDocumentsFolderOfTheMoment() {
        // The file path is left unset on purpose, which is what makes the manager look up the
        // folder itself.
        CustomerDisplayManager::Options options;
        options.program = QStringLiteral("unused");
        CustomerDisplayManager manager(options);
        for (const QString& total : {QStringLiteral("$1.00"), QStringLiteral("$2.00")}) {
            // Each pass has a new home folder while the manager stays the same. A path remembered
            // from the first pass would make the second one fail.
            testsupport::TempHome home;
            const QString expected =
                QDir(home.path())
                    .filePath(QStringLiteral("Documents/customer_display_cart_data.json"));
            QCOMPARE(manager.filePath(), expected);
            CustomerDisplayCartData data = twoLineCart();
            data.total = total;
            manager.sendCartUpdate(data);
            manager.waitForWrites();
            QCOMPARE(CustomerDisplayCartData::decode(readAll(expected)), std::optional(data));
        }
    }

    void failedWriteIsLoggedAndTheNextChangeWrites() {
        QTemporaryDir dir;
        // A file where the folder should be: the first write cannot land.
        const QString folder = dir.filePath(QStringLiteral("Documents"));
        // A plain file now has the name of the folder that the path needs, so the folder cannot be
        // created.
        QVERIFY(writeBytes(folder, "not a folder"));
        const QString path = QDir(folder).filePath(QStringLiteral("cart.json"));
        CustomerDisplayManager manager({path, QStringLiteral("unused"), {}});
        // Has to be set before the write that causes the warning. It also makes the warning
        // compulsory: the test fails if the message does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^CustomerDisplayManager: failed saving cart update: .+")));
        manager.sendCartUpdate(twoLineCart());
        manager.waitForWrites();
        QVERIFY(!QFile::exists(path));

        // With the obstacle gone the same manager must write again, so one failure may not leave
        // its writer stopped.
        QVERIFY(QFile::remove(folder));
        CustomerDisplayCartData next = twoLineCart();
        // A different total makes this a changed cart. The test says nothing about sending the
        // failed cart again unchanged.
        next.total = QStringLiteral("$14.00");
        manager.sendCartUpdate(next);
        manager.waitForWrites();
        QCOMPARE(CustomerDisplayCartData::decode(readAll(path)), std::optional(next));
    }

    void killedWriterLeavesAReadableFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cart.json"));
        QProcess child;
        // The child is given the path of the file and keeps writing carts to it until it is
        // stopped from outside.
        child.start(testsupport::besideTest(DISPLAY_WRITER_CHILD), {path});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(10000));
        // The child prints this after its first write has landed, so from here on a file must
        // exist.
        QCOMPARE(child.readLine().trimmed(), QByteArray("writing"));
        // Gives the child time to be busy with many writes, so that the kill is likely to fall
        // into the middle of one.
        QTest::qWait(300);
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished(5000));
        // Shows that the child was still writing when it was killed; had it returned by itself, it
        // would have proved nothing.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const std::optional<CustomerDisplayCartData> left =
            CustomerDisplayCartData::decode(readAll(path));
        QVERIFY(left);
        // Every cart the child sends has at least one line, so an empty one would mean that data
        // was lost.
        QVERIFY(!left->items.isEmpty());
    }
};

// The display screen over a file: what it shows and how often it redraws.
class TestCustomerDisplayScreen : public QObject {
    Q_OBJECT
private slots:
    void polls_data() {
        // Each step writes its bytes to the file (none: the file is removed), then one poll runs.
        QTest::addColumn<QList<QByteArray>>("steps");
        // Counts the drawing done when the screen is created, so a row that changes nothing
        // expects 1 and each change of the shown cart adds one.
        QTest::addColumn<int>("redraws");
        QTest::addColumn<QStringList>("expected");
        const QStringList welcome{QStringLiteral("welcome: Welcome!")};
        // The fourth piece uses j as its delimiter because its text contains a bracket followed by
        // a quote, which would end a plain raw string too early.
        const QByteArray cart =
            R"({"items":[{"name":"Burger","qty":3,"price":"$15.00","addons":["Cheese x1 - $1.00",)"
            R"("Bacon x2 - $3.00"],"notes":"No onions"},{"name":"Cola","qty":1,"price":"$2.50",)"
            R"("addons":[],"notes":""}],"total":"$21.50","breakdown":[{"label":"Food Total",)"
            R"j("value":"$21.50"},{"label":"Less Voucher","value":"($1.00)"},{"label":"Subtotal",)j"
            R"("value":"$20.50"}]})";
        // The labels in layout order. The screen puts "+ " before each add-on and sets the notes
        // in italics, which shown marks at the end of the line.
        const QStringList cartShown{QStringLiteral("title: Your Order"),
                                    QStringLiteral("itemQty: 3x"),
                                    QStringLiteral("itemName: Burger"),
                                    QStringLiteral("itemPrice: $15.00"),
                                    QStringLiteral("addon: + Cheese x1 - $1.00"),
                                    QStringLiteral("addon: + Bacon x2 - $3.00"),
                                    QStringLiteral("notes: No onions (italic)"),
                                    QStringLiteral("itemQty: 1x"),
                                    QStringLiteral("itemName: Cola"),
                                    QStringLiteral("itemPrice: $2.50"),
                                    QStringLiteral("breakdownLabel: Food Total"),
                                    QStringLiteral("breakdownValue: $21.50"),
                                    QStringLiteral("breakdownLabel: Less Voucher"),
                                    QStringLiteral("breakdownValue: ($1.00)"),
                                    QStringLiteral("breakdownLabel: Subtotal"),
                                    QStringLiteral("breakdownValue: $20.50"),
                                    QStringLiteral("totalLabel: Total"),
                                    QStringLiteral("totalValue: $21.50")};

        QTest::newRow("no file") << QList<QByteArray>{} << 1 << welcome;
        // The null array tells polls() to remove the file. The last cart stays on the screen and
        // nothing is redrawn, so the count remains 2.
        QTest::newRow("file removed") << QList<QByteArray>{cart, QByteArray()} << 2 << cartShown;
        QTest::newRow("lines, add-ons, notes and breakdown in order")
            << QList<QByteArray>{cart} << 2 << cartShown;
        // A poll that finds the same text again must not redraw.
        QTest::newRow("identical text twice") << QList<QByteArray>{cart, cart} << 2 << cartShown;
        // The half file is polled twice and skipped both times. Only the complete one is drawn,
        // which makes 1 + 1 = 2.
        QTest::newRow("cut, then complete")
            << QList<QByteArray>{cart.left(cart.size() / 2), cart.left(cart.size() / 2), cart} << 2
            << cartShown;
        // The lines decide: without any, the welcome is shown even though there is a total and a
        // tax row. The screen still redraws, as its data has changed.
        QTest::newRow("empty items with a total")
            << QList<QByteArray>{R"({"items":[],"total":"$5.00","breakdown":[{"label":"Tax",)"
                                 R"("value":"$1.00"}]})"}
            << 2 << welcome;
        // One drawing at the start, one for the cart and one for the return to the welcome make 3.
        QTest::newRow("emptied after a cart")
            << QList<QByteArray>{cart, R"({"items":[],"total":"$0.00","breakdown":[]})"} << 3
            << welcome;
        // A bad file after a good one leaves the good one shown.
        const QList<QByteArray> bad{cart.left(cart.size() - 1),
                                    R"({"items":{"name":"A"}})",
                                    R"({"items":[{"name":"A","qty":1},"B"]})",
                                    R"({"items":[{"name":"A","addons":"x"}]})",
                                    "not JSON",
                                    "[1,2]",
                                    QByteArray(R"({"items":)") + QByteArray(100000, '[') +
                                        QByteArray(100000, ']') + "}"};
        // Row names for the list above, matched by position. An entry added to one needs its
        // counterpart at the same place in the other.
        const char* names[] = {
            "cut short", "items an object", "element not an object",          "addons a text",
            "not JSON",  "not an object",   "nested beyond the bounded parse"};
        // The good cart comes first each time, so 2 redraws mean that the bad file was passed over
        // without touching the screen.
        for (qsizetype i = 0; i < bad.size(); ++i)
            QTest::newRow(names[i]) << QList<QByteArray>{cart, bad[i]} << 2 << cartShown;
        // A well-formed cart, but padded past what the screen reads: skipped, not shown.
        const QByteArray other = R"({"items":[{"name":"Huge","qty":1}]})";
        // Blanks after the end are valid JSON, so only its size can keep this file out: it is
        // longer than the limit by the length of the cart text.
        QTest::newRow("larger than the screen reads")
            << QList<QByteArray>{cart,
                                 other + QByteArray(view::CustomerDisplayScreen::kMaxDataFileBytes,
                                                    ' ')}
            << 2 << cartShown;
        // Padded to exactly kMaxDataFileBytes, and shown: the limit itself is still allowed. The
        // cart has neither a price nor a total, so those labels stay empty.
        QTest::newRow("just within what the screen reads")
            << QList<QByteArray>{cart,
                                 other + QByteArray(view::CustomerDisplayScreen::kMaxDataFileBytes -
                                                        other.size(),
                                                    ' ')}
            << 3
            << QStringList{QStringLiteral("title: Your Order"), QStringLiteral("itemQty: 1x"),
                           QStringLiteral("itemName: Huge"),    QStringLiteral("itemPrice: "),
                           QStringLiteral("totalLabel: Total"), QStringLiteral("totalValue: ")};
    }
    void polls() {
        QFETCH(QList<QByteArray>, steps);
        QFETCH(int, redraws);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cart.json"));
        // The timer never fires during the test: every poll is the test's own.
        view::CustomerDisplayScreen screen(path, 3600 * 1000);
        QCOMPARE(screen.filePath(), path);
        // The timer already runs once the screen is created; no separate call starts it.
        QVERIFY(screen.pollTimer()->isActive());
        screen.resize(1280, 800);
        for (const QByteArray& step : steps) {
            // Null and empty differ here: a null array removes the file, while an empty but
            // non-null one would write a file of no bytes.
            if (step.isNull())
                QFile::remove(path);
            else
                QVERIFY(writeBytes(path, step));
            screen.poll();
        }
        // Checked once after the last step, so a wrong picture in between shows up only through
        // the redraw count.
        QCOMPARE(shown(screen), expected);
        QCOMPARE(screen.redrawCount(), redraws);
        QCOMPARE(screen.windowTitle(), QString());
    }

    // A file left by an earlier run is shown at once; later changes arrive through the timer.
    void showsTheFileAtOnceAndFollowsIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cart.json"));
        CustomerDisplayManager manager({path, QStringLiteral("unused"), {}});
        manager.sendCartUpdate(twoLineCart());
        manager.waitForWrites();
        view::CustomerDisplayScreen screen(path, 50);
        // No event has been handled since the screen was created, so the data must have been read
        // while creating it and not by the timer.
        QCOMPARE(screen.data(), twoLineCart());
        CustomerDisplayCartData next = twoLineCart();
        next.items.prepend({QStringLiteral("Fries"), 1, QStringLiteral("$3.00"), {}, QString(), {}});
        manager.sendCartUpdate(next);
        manager.waitForWrites();
        // QTRY_COMPARE runs the event loop, which the 50 ms timer needs to fire and pick up the
        // new file.
        QTRY_COMPARE(screen.data(), next);

        // Pictures to look at, at the desktop and the phone width.
        const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT");
        // Pictures are saved only if the environment variable names a folder; an ordinary run
        // skips this.
        if (!folder.isEmpty() && QDir().mkpath(folder)) {
            for (const int width : {1280, 420}) {
                screen.resize(width, 800);
                QVERIFY(screen.grab().save(
                    QDir(folder).filePath(QStringLiteral("customer-display-%1.png").arg(width))));
            }
        }
    }
};

// Opening the display: once per run, again after a failed start, and the real display process.
class TestCustomerDisplayOpening : public QObject {
    Q_OBJECT
private slots:
    void opensOnce_data() {
        QTest::addColumn<QList<bool>>("outcomes"); // of the starts, in order
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("open");
        QTest::newRow("two calls, one start") << QList<bool>{true} << 2 << 1 << true;
        // The first call fails, the second starts the display and the third finds it open: 3
        // calls, 2 attempts.
        QTest::newRow("failed, then started") << QList<bool>{false, true} << 3 << 2 << true;
        QTest::newRow("failing every time") << QList<bool>{false, false} << 2 << 2 << false;
    }
    void opensOnce() {
        QFETCH(QList<bool>, outcomes);
        QFETCH(int, calls);
        QFETCH(int, attempts);
        QFETCH(bool, open);
        QTemporaryDir dir;
        QList<QStringList> started;
        CustomerDisplayManager::Options options;
        options.filePath = dir.filePath(QStringLiteral("cart.json"));
        options.program = QStringLiteral("/opt/till/mirtavo-pos");
        // Stands in for starting a process: it records the command and answers with the outcome
        // planned for this attempt. It uses local variables by reference, so they are declared
        // before the manager.
        options.starter = [&](const QString& program, const QStringList& args) {
            started.append(QStringList{program} + args);
            CustomerDisplayManager::StartOutcome outcome;
            // The command was appended just above, so size - 1 is the index of this attempt. A
            // start beyond the planned ones succeeds, and the count of attempts then gives it
            // away.
            outcome.started = outcomes.value(started.size() - 1, true);
            // The process id and the error are filled in for every outcome. The manager must go by
            // started alone, or a failed start would leave it with a window id.
            outcome.pid = 4242;
            outcome.error = QStringLiteral("no such program");
            return outcome;
        };
        CustomerDisplayManager manager(options);
        // One warning is expected for each planned failure, and all of them must be announced
        // before the calls below. A missing warning fails the test.
        for (bool outcome : outcomes) {
            if (!outcome)
                QTest::ignoreMessage(QtWarningMsg, "CustomerDisplayManager: failed to open "
                                                   "customer display window: no such program");
        }
        // Repeated calls stand for a user opening the display again and again during one run.
        for (int i = 0; i < calls; ++i)
            manager.openOrShow();
        QCOMPARE(started.size(), attempts);
        // Every attempt must use the same command; the JSON argument is what tells the program to
        // run as the display.
        for (const QStringList& command : started)
            QCOMPARE(command, (QStringList{QStringLiteral("/opt/till/mirtavo-pos"),
                                           QStringLiteral("--window-argument"),
                                           QStringLiteral("{\"role\":\"customer_display\"}")}));
        QCOMPARE(manager.isOpen(), open);
        QCOMPARE(manager.windowPid(), open ? std::optional<qint64>(4242) : std::nullopt);
    }

    // With one screen the display opens at its own size.
    void oneScreenOpensAtItsOwnSize() {
        QTemporaryDir dir;
        const std::unique_ptr<QWidget> window =
            app::createCustomerDisplayWindow(dir.filePath(QStringLiteral("cart.json")));
        app::showCustomerDisplayWindow(*window);
        // The window system may still change the size while the window is being shown, so it is
        // read only once the window is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->size(), QSize(1024, 768));
        QVERIFY(!window->isFullScreen());
    }

    // A program that cannot start is reported through the real starter.
    void missingProgramIsLogged() {
        QTemporaryDir dir;
        // Nothing called "none" exists in the new temporary folder. The empty last field sets no
        // starter, so the manager uses its own.
        CustomerDisplayManager manager(
            {dir.filePath(QStringLiteral("cart.json")), dir.filePath(QStringLiteral("none")), {}});
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^CustomerDisplayManager: failed to open customer display "
                                 "window: .+")));
        manager.openOrShow();
        // A start that failed must not count as an open display.
        QVERIFY(!manager.isOpen());
    }

    // The program started as the display shows the file, touches no database or preferences, and
    // ends when asked to.
    void realDisplayProcess() {
        // Created first, since the path of the data file is worked out from the home folder.
        testsupport::TempHome home;
        const QString file = CustomerDisplayManager::dataFile();
        QVERIFY(file.startsWith(home.path()));
        // The path must use forward slashes on every platform.
        QVERIFY(!file.contains(QLatin1Char('\\')));
        QVERIFY(writeBytes(file, kTwoLineGolden));
        CustomerDisplayManager::StartOutcome outcome;
        QProcess display;
        // Starts from the test's own environment and changes only the platform, so that the
        // display needs no desktop to draw on.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        display.setProcessEnvironment(env);
        display.setProcessChannelMode(QProcess::ForwardedChannels);
        display.start(testsupport::besideTest(POS_PROGRAM),
                      CustomerDisplayManager::windowArguments());
        QVERIFY(display.waitForStarted(10000));
        // Long enough to have polled the file several times.
        QVERIFY(!display.waitForFinished(2000));
        QCOMPARE(display.state(), QProcess::Running);
        QStringList written;
        // Hidden entries are included, since settings are often kept in files and folders whose
        // names start with a dot.
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            written << QDir(home.path()).relativeFilePath(it.next());
        // The one file left in the home folder is the one the test wrote. Any database, preference
        // or cache file made by the display would appear here as an extra entry.
        QCOMPARE(written, QStringList{QDir(home.path()).relativeFilePath(file)});
        // Asks the program to close, where kill would force it. It has to react within ten
        // seconds.
        display.terminate();
        QVERIFY(display.waitForFinished(10000));
    }
};

// Moc's output for these classes is included below them, as Q_OBJECT is used in a .cpp file.
POS_TEST_CLASS(TestCustomerDisplayFormat)
POS_TEST_CLASS(TestCustomerDisplayBuilder)
POS_TEST_CLASS(TestCustomerDisplayWriter)
POS_TEST_CLASS(TestCustomerDisplayScreen)
POS_TEST_CLASS(TestCustomerDisplayOpening)
#include "tst_customer_display.moc"
