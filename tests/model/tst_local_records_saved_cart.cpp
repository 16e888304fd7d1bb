/*
 * Checks both directions of a saved cart: a header snapshot turned into column writes, and stored
 * rows turned back into cart lines. A column write can carry a value, clear the column, or be not
 * present so that the stored value stays, and the tests fix which fields follow which rule. Lines
 * are read from their JSON payload first, and the row's columns fill gaps or replace a payload
 * that cannot be read. The current time is passed in as kNow, which lets time stamps be compared
 * exactly.
 */
#include "test_registry.h"
#include "tst_local_records_support.h"

#include "model/pending_cart/cart_header_snapshot.h"

#include <QTest>

using namespace model;
using records1::J;

namespace {

using StringColumn = ColumnWrite<QString>;
using State = StringColumn::State;

// Later than the other dates used here, so a stamp taken from it cannot be mistaken for a stored
// one.
const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0, 0));

// The name, image and ids differ from those in linePayload, so a test can tell from the result
// whether a value came from the column or from the payload.
CartItemRowColumns rowWithPayload(const Json& payload) {
    CartItemRowColumns row;
    row.categoryId = "c";
    row.itemId = "i";
    row.itemName = "Column name";
    row.itemImage = "column.png";
    row.price = 4.0;
    // The line's price text comes from this column when the payload is unreadable; the number in
    // price would lose the parts after the first bar.
    row.priceDescriptor = "4.00|Small|1";
    row.qty = 3;
    row.localCartId = "cart-1";
    row.localLineId = "line-col";
    row.nonTaxable = "0";
    row.totalPrice = 12.0;
    row.payloadJson = payload;
    return row;
}

// A readable payload whose cart and line ids are deliberately not those of the row, which proves
// in bundleLines that the row's ids replace them.
Json linePayload() {
    return J(R"({"category_id":"c","item_id":"i","item_name":"Payload name","photo":"p.png",)"
             R"("price":"4.00|Small|1","qty":"3","local_cart_id":"other","local_line_id":"x"})");
}

} // namespace

// The first slots cover writing and copying the header, the later ones building lines through
// CartSnapshotBundle::fromRows.
class TstRecords1SavedCart : public QObject {
    Q_OBJECT

private slots:
    // The six fields a whole-header save owns: emptied means cleared, never "keep the stored one".
    void clearableColumns_data() {
        QTest::addColumn<QString>("value"); // "<none>" for none
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("written");

        // The state travels as an int, which a test table can hold without registering the enum.
        // No value and an empty text both end as Null, so either one clears the column.
        QTest::newRow("none") << "<none>" << int(State::Null) << "";
        QTest::newRow("empty") << "" << int(State::Null) << "";
        QTest::newRow("value") << "Ann" << int(State::Value) << "Ann";
    }
    void clearableColumns() {
        QFETCH(QString, value);
        QFETCH(int, state);
        QFETCH(QString, written);
        const std::optional<QString> v =
            value == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(value);
        CartHeaderSnapshot header;
        header.localCartId = "cart-1";
        // The six fields get the same value, so one row of the table checks the rule for each of
        // them.
        header.tableNumber = header.customerName = header.customerPhone = v;
        header.customerEmail = header.customerAddress = header.notes = v;
        const CartHeaderWrite w = header.toHeaderWrite(kNow);
        // Points into w, which must stay alive during the loop. A field that joins the clearable
        // group has to be added here and to the assignments above.
        for (const StringColumn* column : {&w.tableNumber, &w.customerName, &w.customerPhone,
                                           &w.customerEmail, &w.customerAddress, &w.notes}) {
            QCOMPARE(int(column->state), state);
            // A cleared column must also carry no text, which is why the two Null rows expect an
            // empty one.
            QCOMPARE(column->value, written);
        }
    }

    // Columns owned by other writers (sync, order links, creation time) stay as stored when the
    // snapshot does not know them; an empty last error is still a value.
    void keptColumns() {
        CartHeaderSnapshot header;
        header.localCartId = "cart-1";
        CartHeaderWrite w = header.toHeaderWrite(kNow);
        QVERIFY(!w.linkedLocalOrderId.isPresent());
        QVERIFY(!w.lastError.isPresent());
        QVERIFY(!w.syncAttemptedAt.isPresent());
        QVERIFY(!w.syncedAt.isPresent());
        QVERIFY(!w.createdAt.isPresent());
        // updatedAt has no "keep" state: a snapshot without its own time is stamped with the time
        // passed in.
        QCOMPARE(w.updatedAt, kNow);

        const QDateTime created(QDate(2024, 1, 1), QTime(9, 0));
        // Unlike the clearable fields, an empty text is written here as a value and does not
        // become Null.
        header.lastError = "";
        header.createdAt = created;
        // The snapshot's own time, 9:01, wins over kNow once it is set.
        header.updatedAt = created.addSecs(60);
        w = header.toHeaderWrite(kNow);
        QCOMPARE(w.lastError, StringColumn::of(""));
        QCOMPARE(w.createdAt, ColumnWrite<QDateTime>::of(created));
        QCOMPARE(w.updatedAt, created.addSecs(60));
    }

    void copyWith_data() {
        QTest::addColumn<QString>("status");    // "<none>" keeps it
        QTest::addColumn<double>("grandTotal"); // negative keeps it
        QTest::addColumn<QString>("expectedStatus");
        QTest::addColumn<double>("expectedTotal");

        QTest::newRow("payload only") << "<none>" << -1.0 << "split_in_progress" << 30.0;
        QTest::newRow("status") << "split_complete" << -1.0 << "split_complete" << 30.0;
        // Zero is a real total and must replace the 30.0; a test for a non-zero value in copyWith
        // would wrongly keep it.
        QTest::newRow("status and total") << "split_complete" << 0.0 << "split_complete" << 0.0;
    }
    void copyWith() {
        QFETCH(QString, status);
        QFETCH(double, grandTotal);
        QFETCH(QString, expectedStatus);
        QFETCH(double, expectedTotal);
        CartHeaderSnapshot header;
        header.localCartId = "split-server:9";
        header.status = "split_in_progress";
        header.grandTotal = 30.0;
        header.customerName = "Ann";
        header.createdAt = QDateTime(QDate(2024, 1, 1), QTime(9, 0));
        header.updatedAt = QDateTime(QDate(2024, 1, 1), QTime(9, 5));
        const Json payload = J(R"({"split_payments":[]})");
        const CartHeaderSnapshot copy = header.copyWith(
            payload,
            status == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(status),
            grandTotal < 0 ? std::nullopt : std::optional<double>(grandTotal), kNow);

        // Starts from a full copy, so the comparison also notices a field that copyWith drops or
        // changes by mistake, such as customerName.
        CartHeaderSnapshot expected = header;
        expected.payloadJson = payload;
        expected.status = expectedStatus;
        expected.grandTotal = expectedTotal;
        expected.updatedAt = kNow; // a change of the header is stamped
        QCOMPARE(copy, expected);
        QCOMPARE(copy.createdAt, header.createdAt);
    }

    // The payload's name and photo win when they are not empty, otherwise the column is used. With
    // both empty, or a NULL image, the result is an empty text and not an error.
    void bundleLines_data() {
        QTest::addColumn<QString>("payloadName");
        QTest::addColumn<QString>("columnName");
        QTest::addColumn<QString>("payloadPhoto");
        QTest::addColumn<QString>("columnImage"); // "<none>" for NULL
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedPhoto");

        QTest::newRow("payload wins") << "Soup"
                                      << "Col"
                                      << "p.png"
                                      << "c.png"
                                      << "Soup"
                                      << "p.png";
        QTest::newRow("column fills") << ""
                                      << "Col"
                                      << ""
                                      << "c.png"
                                      << "Col"
                                      << "c.png";
        QTest::newRow("both empty") << ""
                                    << ""
                                    << ""
                                    << "<none>"
                                    << ""
                                    << "";
        QTest::newRow("empty image") << ""
                                     << "Col"
                                     << ""
                                     << ""
                                     << "Col"
                                     << "";
    }
    // Changes only the name and photo on both sides, so the rest of the payload stays readable and
    // the fallback is tested field by field.
    void bundleLines() {
        QFETCH(QString, payloadName);
        QFETCH(QString, columnName);
        QFETCH(QString, payloadPhoto);
        QFETCH(QString, columnImage);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedPhoto);
        Json payload = linePayload();
        payload["item_name"] = payloadName.toStdString();
        payload["photo"] = payloadPhoto.toStdString();
        CartItemRowColumns row = rowWithPayload(payload);
        row.itemName = columnName;
        row.itemImage = columnImage == QLatin1String("<none>")
                            ? std::nullopt
                            : std::optional<QString>(columnImage);
        // One row with a default header is enough, since the lines take their cart id from the row
        // and not from the header.
        const CartSnapshotBundle bundle = CartSnapshotBundle::fromRows({}, {row});
        QCOMPARE(bundle.items.size(), 1);
        QCOMPARE(bundle.items[0].itemName, expectedName);
        QCOMPARE(bundle.items[0].photo, expectedPhoto);
        // The row's ids always win over the payload's.
        QCOMPARE(bundle.items[0].localCartId, QStringLiteral("cart-1"));
        QCOMPARE(bundle.items[0].localLineId, QStringLiteral("line-col"));
    }

    // One damaged line must not make the whole saved cart unloadable.
    void unreadablePayloadIsRebuiltFromColumns_data() {
        QTest::addColumn<QString>("payload");
        // Lacks even the category and item ids, so nothing in the payload can be used.
        QTest::newRow("empty (unparsable text)") << "{}";
        // Valid JSON with a wrong type: the price of a cart line has to be a text such as "4", so
        // the number 4 makes the payload unreadable. The notes row does the same with an
        // optional-looking field.
        QTest::newRow("price a number") << R"({"category_id":"c","item_id":"i","price":4})";
        QTest::newRow("notes a number")
            << R"({"category_id":"c","item_id":"i","price":"4","notes":1})";
    }
    void unreadablePayloadIsRebuiltFromColumns() {
        QFETCH(QString, payload);
        const CartItemRowColumns good = rowWithPayload(linePayload());
        const CartItemRowColumns bad = rowWithPayload(J(payload));
        // Has to be set before fromRows runs. It also demands the warning: Qt Test fails the test
        // if no matching message arrives, so a line that is rebuilt silently is noticed.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("line-col of cart cart-1 has an unreadable"));
        // The bad row stands between two good ones, which shows that reading goes on after it and
        // that the lines keep their order.
        const CartSnapshotBundle bundle = CartSnapshotBundle::fromRows({}, {good, bad, good});
        QCOMPARE(bundle.items.size(), 3);
        const CartItem& rebuilt = bundle.items[1];
        QCOMPARE(rebuilt.itemName, QStringLiteral("Column name"));
        QCOMPARE(rebuilt.price, QStringLiteral("4.00|Small|1"));
        QCOMPARE(rebuilt.qty, QStringLiteral("3"));
        // The column numbers are turned into the texts a cart line uses: the total 12.0 gets two
        // decimals, while the quantity 3 becomes plain "3".
        QCOMPARE(rebuilt.totalPrice, QStringLiteral("12.00"));
        QCOMPARE(rebuilt.localLineId, QStringLiteral("line-col"));
        // The neighbouring line still takes its name from its payload, so the fallback to columns
        // is limited to the damaged row.
        QCOMPARE(bundle.items[0].itemName, QStringLiteral("Payload name"));
    }

    // A cart without rows is valid: the bundle has an empty list, and the header is handed through
    // unchanged.
    void emptyCartGivesNoLines() {
        CartHeaderSnapshot header;
        header.localCartId = "cart-1";
        const CartSnapshotBundle bundle = CartSnapshotBundle::fromRows(header, {});
        QVERIFY(bundle.items.isEmpty());
        QCOMPARE(bundle.header, header);
    }
};

POS_TEST_CLASS(TstRecords1SavedCart)
#include "tst_local_records_saved_cart.moc"
