/*
 * Checks the rules that the table objects add on top of plain writes. A cart line lives twice in
 * its row, as columns and as the JSON payload, and updateLine has to change both while it matches
 * on cart and line id together. Orders are written with upsert on their local id, where a repeated
 * recording must not undo an upload, and customers are upserted on the client id. The helpers
 * build rows with fixed values, and the expected numbers in the cases follow from those, so the
 * two have to be changed together.
 */
#include "database_fixture.h"
#include "model/cart_item_model.h"
#include "test_registry.h"

#include <QTest>

using namespace dbtest;

namespace {

// The line that the edit cases start from: one soup at 10.00 without discount. Amounts are texts
// here, and the price text carries two more parts after the amount, which an edit has to hand over
// as well. variablePrice stays unset.
model::CartItem soup(const QString& cart, const QString& lineId) {
    model::CartItem item;
    item.categoryId = QStringLiteral("7");
    item.itemId = QStringLiteral("42");
    item.itemName = QStringLiteral("Soup");
    item.price = QStringLiteral("10.00|Large|3");
    item.qty = QStringLiteral("1");
    item.totalPrice = QStringLiteral("10.00");
    item.discount = QStringLiteral("0.00");
    item.localCartId = cart;
    item.localLineId = lineId;
    return item;
}

// A stored line as the cart store writes it: columns and the whole line as payload.
void storeLine(db::CartItemsTable& items, const model::CartItem& item) {
    // The numbers 10.0, 1 and 10.0 repeat the texts set by soup(). For an item with other amounts,
    // columns and payload would disagree from the start.
    db::CartItemsCompanion c = db::CartItemsCompanion::insert({.categoryId = item.categoryId,
                                                               .itemId = item.itemId,
                                                               .itemName = item.itemName,
                                                               .price = 10.0,
                                                               .qty = 1,
                                                               .totalPrice = 10.0});
    // The whole price text goes into the descriptor column, while the price column holds just the
    // number.
    c.priceDescriptor = item.price;
    c.localCartId = item.localCartId;
    c.localLineId = item.localLineId;
    c.payloadJson = item.toJson();
    items.insert(c);
}

// Returns the keys in the order in which the object yields them, so comparing two lists also finds
// keys that moved. The argument must be an object, as other JSON values have no keys.
QStringList keysOf(const db::Json& object) {
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// A second call conflicts with the first on the local order id L1 and differs in customer, total
// and time. It carries synced = false, the status queued and the offline numbers, which are the
// values that must not reach a row already uploaded.
db::OrdersCompanion recording(const QString& customer, const QString& total) {
    return db::OrdersCompanion{.orderId = "local_L1",
                               .localOrderId = "L1",
                               .orderNumber = "offline-L1",
                               .orderType = "takeaway",
                               .orderCategory = "takeaway",
                               .localCartId = "c1",
                               .customer = customer,
                               .status = "queued",
                               .totalWTax = total,
                               .synced = false,
                               .orderDataJson = db::Json{{"local_order_id", "L1"}},
                               .updatedAt = QDateTime::currentDateTime()};
}

// Last name, merchant and phone are the same for all, so rows differ in id, first name and
// address. The address may be empty text, which is a value and passes the required-field check.
db::CustomersCompanion customer(const char* clientId, const char* firstName, const char* email) {
    return db::CustomersCompanion::insert({.clientId = clientId,
                                           .merchantId = "m1",
                                           .firstName = firstName,
                                           .lastName = "Lee",
                                           .emailAddress = email,
                                           .contactPhone = "0400 000 000"});
}

} // namespace

// The table-level guards: a cart line edit reaches the line's payload and stays in its own cart,
// an uploaded order stays uploaded when it is written again, and customers are keyed on their id.
class TestTableGuards : public QObject {
    Q_OBJECT

private slots:
    void lineEditReachesThePayload_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("totalPrice"); // the payload texts after the edit
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("variablePrice");
        // Two at 10.00 less 1.00 discount make 19.00. The price text stays as it was because the
        // edit gives no new one.
        QTest::newRow("quantity and discount") << "qty"
                                               << "19.00"
                                               << "2"
                                               << "1.00"
                                               << "10.00|Large|3"
                                               << "";
        // The amounts agree with each other: 3.00 times 2.50 is 7.50. Quantity stays at 1, and the
        // price text is replaced as a whole.
        QTest::newRow("variable price") << "variable"
                                        << "7.50"
                                        << "1"
                                        << "0.00"
                                        << "3.00|kg|9"
                                        << "2.50";
        // The amount changes both in the number and at the head of the price text; the parts Large
        // and 3 come through unchanged.
        QTest::newRow("price override") << "price"
                                        << "12.00"
                                        << "1"
                                        << "0.00"
                                        << "12.00|Large|3"
                                        << "";
        // As a double, 0.1 + 0.2 is 0.30000000000000004; the payload must get the text 0.30 and
        // not those digits.
        QTest::newRow("total alone, rounded to cents") << "total"
                                                       << "0.30"
                                                       << "1"
                                                       << "0.00"
                                                       << "10.00|Large|3"
                                                       << "";
    }

    // The edited values survive a reload from the payload, and the payload keeps its key order.
    void lineEditReachesThePayload() {
        QFETCH(QString, edit);
        QFETCH(QString, totalPrice);
        QFETCH(QString, qty);
        QFETCH(QString, discount);
        QFETCH(QString, price);
        QFETCH(QString, variablePrice);
        TempDatabase db;
        db::CartItemsTable items(&db.ex());
        storeLine(items, soup("c1", "L1"));
        // Taken before the edit. The variable price case must also end with these same keys, so an
        // edit fills in a key that is already there and adds none.
        const QStringList keysBefore = keysOf(items.findLine("c1", "L1")->payloadJson);

        // Optional fields left unset mean no change; the total is set in each of the branches
        // below.
        db::CartLineEdit e;
        if (edit == QLatin1String("qty")) {
            e.totalPrice = 19.0;
            e.qty = 2;
            e.discount = 1.0;
        } else if (edit == QLatin1String("variable")) {
            e.totalPrice = 7.5;
            e.qty = 1;
            e.variablePrice = QStringLiteral("2.50");
            e.priceDescriptor = QStringLiteral("3.00|kg|9");
        } else if (edit == QLatin1String("price")) {
            e.totalPrice = 12.0;
            e.price = 12.0;
            e.priceDescriptor = QStringLiteral("12.00|Large|3");
        } else {
            e.totalPrice = 0.1 + 0.2;
        }
        // Half a minute ahead, so the stored time cannot be mistaken for the one written at the
        // insert.
        e.updatedAt = QDateTime::currentDateTime().addSecs(30);
        QCOMPARE(items.updateLine("c1", "L1", e), 1);

        const db::CartItemData row = *items.findLine("c1", "L1");
        QCOMPARE(row.totalPrice, e.totalPrice);
        // The fallbacks 1 here and 10.0 for the price are what storeLine wrote: a field missing
        // from the edit must leave its column alone.
        QCOMPARE(row.qty, e.qty.value_or(1));
        QCOMPARE(row.price, e.price.value_or(10.0));
        QCOMPARE(row.priceDescriptor, price);
        // Compared in seconds because the column keeps no fraction, while the current time usually
        // has one.
        QCOMPARE(row.updatedAt.toSecsSinceEpoch(), e.updatedAt.toSecsSinceEpoch());
        QCOMPARE(keysOf(row.payloadJson), keysBefore);
        // Goes the way of a reload, from the payload alone, so an edit that reached nothing but
        // the columns shows up in the texts below.
        const model::CartItem reloaded = model::CartItem::fromJson(row.payloadJson);
        QCOMPARE(reloaded.totalPrice, totalPrice);
        QCOMPARE(reloaded.qty, qty);
        QCOMPARE(reloaded.discount, discount);
        QCOMPARE(reloaded.price, price);
        // An unset variable price counts as empty text, which is how the data rows write it.
        QCOMPARE(reloaded.variablePrice.value_or(QString()), variablePrice);
        QCOMPARE(reloaded.itemName, QStringLiteral("Soup"));
    }

    // A saved cart copied from the working cart keeps the same line ids; editing, finding or
    // deleting a line of one cart never touches the other.
    void lineOperationsStayInTheirCart() {
        TempDatabase db;
        db::CartItemsTable items(&db.ex());
        // Both carts get a line with the id L1, so the line id alone does not identify a row.
        storeLine(items, soup("working", "L1"));
        storeLine(items, soup("saved", "L1"));

        db::CartLineEdit e;
        e.totalPrice = 30.0;
        e.qty = 3;
        // The result is the number of rows changed; matching on the line id alone would give 2.
        QCOMPARE(items.updateLine("working", "L1", e), 1);
        QCOMPARE(items.findLine("working", "L1")->qty, qint64(3));
        const db::CartItemData saved = *items.findLine("saved", "L1");
        QCOMPARE(saved.qty, qint64(1));
        // The payload of the saved line is checked besides its column, since updateLine writes
        // both.
        QCOMPARE(model::CartItem::fromJson(saved.payloadJson).qty, QStringLiteral("1"));

        QCOMPARE(items.deleteLine("working", "L1"), 1);
        QVERIFY(!items.findLine("working", "L1"));
        QVERIFY(items.findLine("saved", "L1"));
        // Editing a line that is gone reports 0 rows; it neither throws nor creates the line
        // again.
        QCOMPARE(items.updateLine("working", "L1", e), 0);
    }

    // Three ways to have no object to edit: text broken off in the middle, valid JSON of another
    // kind, and no text at all.
    void lineEditLeavesAnUnreadablePayloadAlone_data() {
        QTest::addColumn<QString>("payload");
        QTest::newRow("not JSON") << "{\"qty\":";
        QTest::newRow("a list") << "[1,2]";
        QTest::newRow("empty text") << "";
    }

    void lineEditLeavesAnUnreadablePayloadAlone() {
        QFETCH(QString, payload);
        TempDatabase db;
        db::CartItemsTable items(&db.ex());
        storeLine(items, soup("c1", "L1"));
        // Written with plain SQL because the companion refuses a payload that is not an object.
        // There is no WHERE since the table holds this one line.
        SQLite::Statement damage(db.ex().sqlite(), "UPDATE cart_items SET payload_json = ?");
        damage.bind(1, payload.toStdString());
        damage.exec();

        db::CartLineEdit e;
        e.totalPrice = 20.0;
        e.qty = 2;
        // The edit still succeeds for the columns; the payload is left out of it and is not
        // rebuilt from them.
        QCOMPARE(items.updateLine("c1", "L1", e), 1);
        // Read as raw text, because reading through the table object would hide what is really
        // stored.
        QCOMPARE(db.quoted(QStringLiteral("SELECT payload_json FROM cart_items")), payload);
        QCOMPARE(items.findLine("c1", "L1")->qty, qint64(2));
    }

    void lineEditRefusesAmountsThatAreNotFinite() {
        TempDatabase db;
        db::CartItemsTable items(&db.ex());
        storeLine(items, soup("c1", "L1"));
        db::CartLineEdit e;
        // Neither value is an amount: SQLite would turn the NaN into NULL, and JSON has no number
        // for either of them.
        e.totalPrice = std::numeric_limits<double>::infinity();
        e.discount = std::numeric_limits<double>::quiet_NaN();
        try {
            items.updateLine("c1", "L1", e);
            QFAIL("the edit was written");
        } catch (const db::InvalidDataError& error) {
            // Both fields are named in one exception, so the check does not stop at the first bad
            // value.
            QCOMPARE(error.fields(), (QStringList{"totalPrice", "discount"}));
        }
        QCOMPARE(items.findLine("c1", "L1")->totalPrice, 10.0);
    }

    // The columns after uploaded are what the row must hold once the order has been recorded a
    // second time.
    void writingAnOrderAgain_data() {
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("orderNumber");
        QTest::newRow("waiting order takes the new recording") << false << false << "queued"
                                                               << "local_L1"
                                                               << "offline-L1";
        // 5001 and 512 are the numbers that the simulated upload writes. The second recording
        // brings local_L1 and offline-L1, and these must not replace them.
        QTest::newRow("uploaded order stays uploaded") << true << true << "synced"
                                                       << "5001"
                                                       << "512";
    }

    // Recording the same local order again updates its row; once uploaded, the row keeps its
    // upload state, so the sync never sends it a second time.
    void writingAnOrderAgain() {
        QFETCH(bool, uploaded);
        QFETCH(bool, synced);
        QFETCH(QString, status);
        QFETCH(QString, orderId);
        QFETCH(QString, orderNumber);
        TempDatabase db;
        db::OrdersTable orders(&db.ex());
        // The conflict target has to be a column with a unique key of its own, which
        // local_order_id has; SQLite rejects an upsert on anything else.
        const db::ColumnSet byLocalId{orders.localOrderId()};
        const qint64 id = orders.upsert(recording("Ann", "9.00"), byLocalId);
        const QDateTime syncedAt = QDateTime::fromSecsSinceEpoch(1700000000);
        if (uploaded) {
            // Stands for the upload: the listed columns change and the rest of the recording
            // stays. The result 1 makes sure that the row was found.
            QCOMPARE(orders.update(db::OrdersCompanion{.orderId = "5001",
                                                       .orderNumber = "512",
                                                       .status = "synced",
                                                       .synced = true,
                                                       .syncedAt = syncedAt},
                                   "\"local_order_id\" = ?", "L1"),
                     1);
        }
        orders.upsert(recording("Bob", "12.00"), byLocalId);

        QCOMPARE(orders.count(""), qint64(1));
        const db::Order row = *orders.selectOne("WHERE \"local_order_id\" = ?", "L1");
        // The same id shows that the row was updated in place and not deleted and inserted again.
        QCOMPARE(row.id, id);
        QCOMPARE(row.synced, synced);
        QCOMPARE(row.status, status);
        QCOMPARE(row.orderId, orderId);
        QCOMPARE(row.orderNumber, orderNumber);
        // A recording leaves syncedAt absent, so it is set just where the upload happened and must
        // survive the second write.
        QCOMPARE(row.syncedAt.has_value(), uploaded);
        // Customer and total follow the new recording in both cases: an upload protects the upload
        // state, not the rest of the order.
        QCOMPARE(row.customer, QStringLiteral("Bob"));
        QCOMPARE(row.totalWTax, QStringLiteral("12.00"));
    }

    void customersAreKeyedOnTheirId() {
        TempDatabase db;
        db::CustomersTable customers(&db.ex());
        const db::ColumnSet byClient{customers.clientId()};
        // Neither customer has an address. With a key on the address, the second upsert would run
        // into the first row.
        customers.upsert(customer("c1", "Ann", ""), byClient);
        customers.upsert(customer("c2", "Ben", ""), byClient);
        QCOMPARE(customers.count(""), qint64(2)); // two customers without an e-mail address

        // Kept to show that the next upsert of c1 changes Ann's row and does not make a new one.
        const qint64 annId = customers.selectOne("WHERE \"client_id\" = ?", "c1")->id;
        customers.upsert(customer("c1", "Anna", "ann@example.com"), byClient);
        QCOMPARE(customers.count(""), qint64(2));
        const db::Customer ann = *customers.selectOne("WHERE \"client_id\" = ?", "c1");
        QCOMPARE(ann.id, annId);
        QCOMPARE(ann.firstName, QStringLiteral("Anna"));
        QCOMPARE(customers.selectOne("WHERE \"client_id\" = ?", "c2")->firstName,
                 QStringLiteral("Ben"));

        // A plain insert has no conflict clause, so a known client id is an error here, where
        // upsert would update.
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, customers.insert(customer("c2", "Ben", "")));
        customers.insert(customer("c3", "Cy", "ann@example.com")); // a shared address is allowed
        QCOMPARE(customers.count(""), qint64(3));
    }

    // Each row names a real column; the names go into the SQL text as they are, since SQLite
    // cannot bind identifiers.
    void booleanColumnsHoldOnlyZeroOrOne_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("orders.synced") << "orders"
                                       << "synced";
        QTest::newRow("cart_headers.is_phone_order") << "cart_headers"
                                                     << "is_phone_order";
        QTest::newRow("cart_headers.has_queued_order") << "cart_headers"
                                                       << "has_queued_order";
        QTest::newRow("tables.is_active") << "tables"
                                          << "is_active";
        QTest::newRow("printers.state") << "printers"
                                        << "state";
        QTest::newRow("item_details.multiple_price") << "item_details"
                                                     << "multiple_price";
        QTest::newRow("pos_settings_table.apply_tax") << "pos_settings_table"
                                                      << "apply_tax";
    }

    void booleanColumnsHoldOnlyZeroOrOne() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        TempDatabase db;
        // A CHECK is tested for rows that are written. On an empty table the UPDATE below would
        // match nothing and pass, so a row has to exist first.
        withTable(table, &db.ex(), [&](auto t) {
            if constexpr (decltype(t)::hasCompanion)
                t.insert(withRequiredValues<typename decltype(t)::Companion>());
        });
        QVERIFY_THROWS_EXCEPTION(
            SQLite::Exception, db.exec(QStringLiteral("UPDATE %1 SET %2 = 2").arg(table, column)));
        // The same statement with 1 goes through, which shows that the refusal above was due to
        // the value 2 and not to the statement or the names in it.
        db.exec(QStringLiteral("UPDATE %1 SET %2 = 1").arg(table, column));
    }
};

// The name in the macro must match the class above; the .moc include follows it because the
// generated code needs the complete class.
POS_TEST_CLASS(TestTableGuards)
#include "tst_table_guards.moc"
