/*
 * Checks what the cart storage keeps, drops and refuses, by saving carts through LocalDatabase and
 * reading them back through the same interface, the cart DAO or plain SQL on the fixture.
 * LocalDatabase is called without naming a database, so a test constructs its StorageFixture
 * before the first call and works on that fixture's database. A cart is a header plus lines, and a
 * line is stored twice over, as typed columns and as a JSON payload, so several tests compare both
 * forms. Saves write ids back into the caller's lines, and later calls address a line by those ids
 * together with the cart id.
 */
#include "database/daos/cart_dao.h"
#include "model/uuid.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using storagetest::header;
using storagetest::line;
using storagetest::StorageFixture;

// Qt Test runs the private slots as test functions. A slot whose name ends in _data is no test
// itself: it fills the table of rows with which the function of the same name is run, once per
// row.
class TestCartStore : public QObject {
    Q_OBJECT
private slots:
    // The line arrives without an id, and the save has to put one into the caller's own object,
    // not into a copy. Without that the caller could not name the line in a later edit or removal,
    // which both look it up by cart id and line id.
    void newLineGetsAUuidWrittenBackToTheCallersLine() {
        StorageFixture f;
        model::CartItem l = line("42");
        QVERIFY(l.localLineId.isEmpty());
        LocalDatabase::saveCartItem(l, "cart-1");
        QVERIFY(model::isUuidV4(l.localLineId));
        QCOMPARE(l.localCartId, QStringLiteral("cart-1"));

        // The lookup uses the id the caller now holds, so finding a row at all shows that the
        // column got the same id as the caller's line.
        const auto row = f.db().cartDao().getCartItemByLocalLineId("cart-1", l.localLineId);
        QVERIFY(row);
        QCOMPARE(row->localLineId, l.localLineId);
        // The payload carries the ids as well. Had it been built before the id was assigned, it
        // would hold an empty one while the column held the right one.
        QCOMPARE(QString::fromStdString(row->payloadJson.at("local_line_id").get<std::string>()),
                 l.localLineId);
        QCOMPARE(QString::fromStdString(row->payloadJson.at("local_cart_id").get<std::string>()),
                 QStringLiteral("cart-1"));
    }

    // A cart line holds its amounts as texts, while the table has typed columns for them. A row
    // gives the four input texts and then the column values expected from them.
    void lineColumnsFollowTheLine_data() {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("nonTaxable");
        QTest::addColumn<qint64>("storedQty");
        QTest::addColumn<double>("storedPrice");
        QTest::addColumn<bool>("discountNull");
        QTest::addColumn<QString>("storedNonTaxable");
        // The number is the part of the price text before the first bar: "12.50|Large|3" gives
        // 12.5. The empty discount ends as no value, but the empty non-taxable text ends as "0".
        QTest::newRow("descriptor with size") << "2"
                                              << "12.50|Large|3"
                                              << ""
                                              << "" << qint64(2) << 12.5 << true << "0";
        // Without a bar the whole text is the price, so "7" gives 7.0. Here the discount has a
        // text and so its column has a value.
        QTest::newRow("bare price") << "3"
                                    << "7"
                                    << "1.5"
                                    << "1" << qint64(3) << 7.0 << false << "1";
        // A price part that is not a number is stored as 0.0 and does not make the save fail. The
        // full text is still kept in the descriptor column.
        QTest::newRow("unreadable price") << "1"
                                          << "abc|Large|3"
                                          << ""
                                          << "0" << qint64(1) << 0.0 << true << "0";
        // The quantity column takes whole numbers; "2.5" does not read as one and gives 0, neither
        // 2 nor 3. The price beside it is read independently and stays 4.0.
        QTest::newRow("fractional qty") << "2.5"
                                        << "4|S|1"
                                        << ""
                                        << "" << qint64(0) << 4.0 << true << "0";
    }
    void lineColumnsFollowTheLine() {
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, nonTaxable);
        StorageFixture f;
        model::CartItem l = line("1", qty, price);
        l.discount = discount;
        l.nonTaxable = nonTaxable;
        LocalDatabase::saveCartItem(l, "c");
        const auto row = f.db().cartDao().getCartItemByLocalLineId("c", l.localLineId);
        QVERIFY(row);
        // QTEST fetches the named column as the type of the value on its left, so a field whose
        // type changes needs the same change in addColumn.
        QTEST(row->qty, "storedQty");
        QTEST(row->price, "storedPrice");
        // The descriptor is compared with the untouched input, since the number alone would lose
        // the parts after the bar.
        QCOMPARE(row->priceDescriptor, price);
        QTEST(!row->discount.has_value(), "discountNull");
        QTEST(row->nonTaxable, "storedNonTaxable");
        // Empty optional texts leave their columns without a value.
        QVERIFY(!row->row && !row->tableNumber && !row->variablePrice);
    }

    void snapshotRoundTripsHeaderAndLinesInOrder() {
        StorageFixture f;
        model::CartHeaderSnapshot h = header("cart-A");
        h.customerName = QStringLiteral("Ann");
        // The nested object shows that the header payload is kept as a whole JSON tree, not just
        // its top-level texts.
        h.payloadJson = {{"order_type", "pickup"}, {"voucher", {{"code", "X"}}}};
        QList<model::CartItem> lines = {line("1"), line("2"), line("3")};
        LocalDatabase::saveCartSnapshot(h, lines);
        for (const model::CartItem& l : lines)
            QVERIFY(model::isUuidV4(l.localLineId));

        // The comparison below is made against the caller's list after the save, when its lines
        // already carry the ids they were given. It goes index by index, so lines returned in
        // another order would fail.
        const auto bundle = LocalDatabase::getCartSnapshotBundle("cart-A");
        QVERIFY(bundle);
        QCOMPARE(bundle->header.customerName, std::optional<QString>("Ann"));
        QCOMPARE(bundle->header.payloadJson, h.payloadJson);
        QVERIFY(bundle->header.createdAt.has_value());
        QCOMPARE(bundle->items.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(bundle->items[i], lines[i]);
    }

    void snapshotSaveIsOneTransaction() {
        StorageFixture f;
        QList<model::CartItem> first = {line("1"), line("2")};
        LocalDatabase::saveCartSnapshot(header("cart-T"), first);

        // The second line cannot be stored (an amount that is not a number): the header change
        // and the removal of the old lines must not take effect either.
        model::CartHeaderSnapshot changed = header("cart-T");
        // 99 differs from the 12.5 that header() fills in, so a header written ahead of the
        // failing line and left there would show up in the check below.
        changed.grandTotal = 99;
        QList<model::CartItem> broken = {line("3"), line("4")};
        broken[1].totalPrice = QStringLiteral("NaN");
        QVERIFY_THROWS_EXCEPTION(std::exception, LocalDatabase::saveCartSnapshot(changed, broken));

        const auto bundle = LocalDatabase::getCartSnapshotBundle("cart-T");
        QVERIFY(bundle);
        QCOMPARE(bundle->header.grandTotal, 12.5);
        QCOMPARE(bundle->items.size(), 2);
        // Item ids 1 and 2, not 3 and 4, show that the old lines are back and that the storable
        // first line of the failed save is not there.
        QCOMPARE(bundle->items[0].itemId, QStringLiteral("1"));
        QCOMPARE(bundle->items[1].itemId, QStringLiteral("2"));
    }

    void emptyCartIdIsRefusedAndNothingChanges() {
        StorageFixture f;
        QList<model::CartItem> lines = {line("1")};
        LocalDatabase::saveCartSnapshot(header("cart-keep"), lines);
        // The counts are taken after one cart was stored, so the refused save is shown both to add
        // nothing and to remove nothing.
        const qint64 headers = f.number("SELECT COUNT(*) FROM cart_headers");
        const qint64 items = f.number("SELECT COUNT(*) FROM cart_items");
        QList<model::CartItem> more = {line("2")};
        // Written as try and catch because the message is compared too; QFAIL is reached when the
        // save returns without throwing and ends the test as failed.
        try {
            LocalDatabase::saveCartSnapshot(header(""), more);
            QFAIL("an empty local cart id must be refused");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("localCartId is required to persist a cart snapshot."));
        }
        QVERIFY(more[0].localLineId.isEmpty()); // refused before anything was touched
        QCOMPARE(f.number("SELECT COUNT(*) FROM cart_headers"), headers);
        QCOMPARE(f.number("SELECT COUNT(*) FROM cart_items"), items);
    }

    // Saving a header with no lines removes the cart, header included, where one might expect a
    // header without lines. Removing the last line by its id is different: there the header stays
    // and the bundle comes back with no items.
    void emptyLineListDeletesTheCart() {
        StorageFixture f;
        QList<model::CartItem> lines = {line("1")};
        LocalDatabase::saveCartSnapshot(header("cart-E"), lines);
        // The list has to be a named variable: the save writes ids into it, so it cannot be given
        // a temporary.
        QList<model::CartItem> none;
        LocalDatabase::saveCartSnapshot(header("cart-E"), none);
        QVERIFY(!LocalDatabase::getCartHeaderById("cart-E"));
        QCOMPARE(f.number("SELECT COUNT(*) FROM cart_items WHERE local_cart_id = 'cart-E'"), 0);
    }

    // A snapshot save replaces what describes the order, so a value missing from the new header is
    // cleared in the table. The last sync error and the creation time are outside that rule and
    // survive the save.
    void wholeHeaderSaveClearsRemovedCustomerButKeepsSyncFields() {
        StorageFixture f;
        model::CartHeaderSnapshot h = header("cart-C");
        h.customerName = QStringLiteral("Ann");
        h.customerPhone = QStringLiteral("555");
        h.tableNumber = QStringLiteral("4");
        h.notes = QStringLiteral("no onions");
        QList<model::CartItem> lines = {line("1")};
        LocalDatabase::saveCartSnapshot(h, lines);
        // The error is stored through the meta update and is never set on the second header.
        // Finding it afterwards shows that the whole save did not overwrite it with nothing.
        LocalDatabase::updateCartHeaderMeta("cart-C", {.lastError = QStringLiteral("offline")});
        const QDateTime created = *LocalDatabase::getCartHeaderById("cart-C")->createdAt;

        // The engine's next save: the customer was removed, the table and note cleared.
        model::CartHeaderSnapshot next = header("cart-C");
        // The name is given as a null text, while phone, table and notes are simply not set again.
        // Both ways have to end as no value in the table.
        next.customerName = QString();
        LocalDatabase::saveCartSnapshot(next, lines);
        const auto stored = LocalDatabase::getCartHeaderById("cart-C");
        QVERIFY(stored);
        QCOMPARE(stored->customerName, std::nullopt);
        QCOMPARE(stored->customerPhone, std::nullopt);
        QCOMPARE(stored->tableNumber, std::nullopt);
        QCOMPARE(stored->notes, std::nullopt);
        QCOMPARE(stored->lastError, std::optional<QString>("offline"));
        QCOMPARE(stored->createdAt, std::optional<QDateTime>(created));
    }

    void unreadableLinePayloadIsRebuiltFromItsColumns() {
        StorageFixture f;
        QList<model::CartItem> lines = {line("1"), line("2", "3", "4.00|Small|9")};
        LocalDatabase::saveCartSnapshot(header("cart-R"), lines);
        // A payload that no longer reads as a line (a strict key of the wrong kind).
        f.exec("UPDATE cart_items SET payload_json = '{\"category_id\": 7}' WHERE item_id = '2'");
        // One unreadable payload must cost neither the bundle nor the line. The first line still
        // comes from its payload; the second takes quantity, price text and line id from its
        // columns, so the quantity 3 is turned back into the text "3".
        const auto bundle = LocalDatabase::getCartSnapshotBundle("cart-R");
        QVERIFY(bundle);
        QCOMPARE(bundle->items.size(), 2);
        QCOMPARE(bundle->items[0], lines[0]);
        const model::CartItem& rebuilt = bundle->items[1];
        QCOMPARE(rebuilt.itemId, QStringLiteral("2"));
        QCOMPARE(rebuilt.qty, QStringLiteral("3"));
        QCOMPARE(rebuilt.price, QStringLiteral("4.00|Small|9"));
        QCOMPARE(rebuilt.localLineId, lines[1].localLineId);
    }

    // Saving a single line does not create a header. Such a line stays in the table, but the
    // bundle is absent as a whole and not returned with a made-up header.
    void bundleNeedsAHeader() {
        StorageFixture f;
        model::CartItem l = line("1");
        LocalDatabase::saveCartItem(l, "orphan");
        QVERIFY(!LocalDatabase::getCartSnapshotBundle("orphan"));
        QVERIFY(!LocalDatabase::getCartHeaderById("orphan"));
    }

    // Copies of a cart share line ids; an edit or a removal stays in its own cart, and an edit
    // reaches the stored payload so that a reload shows it.
    void lineEditsStayInTheirCartAndReachThePayload() {
        StorageFixture f;
        QList<model::CartItem> original = {line("1")};
        LocalDatabase::saveCartSnapshot(header("cart-1"), original);
        // The copy is taken after the first save and so already has a line id. The second save
        // keeps that id and does not make a new one, which is how two carts come to share it and
        // why lookups need the cart id too.
        QList<model::CartItem> copy = original;
        LocalDatabase::saveCartSnapshot(header("cart-2"), copy);
        const QString lineId = original[0].localLineId;
        QCOMPARE(copy[0].localLineId, lineId);

        // The new values are numbers, but a line holds texts: quantity 4 reads back as "4", the
        // total 50.0 as "50.00" and the discount 1.5 as "1.50".
        LocalDatabase::updateCartItemByLocalLineId("cart-2", lineId, 50.0,
                                                   {.qty = 4, .discount = 1.5});
        const auto edited = LocalDatabase::getCartSnapshotBundle("cart-2");
        QCOMPARE(edited->items[0].qty, QStringLiteral("4"));
        QCOMPARE(edited->items[0].totalPrice, QStringLiteral("50.00"));
        QCOMPARE(edited->items[0].discount, QStringLiteral("1.50"));
        const auto untouched = LocalDatabase::getCartSnapshotBundle("cart-1");
        QCOMPARE(untouched->items[0], original[0]);

        LocalDatabase::deleteCartItemByLocalLineId("cart-1", lineId);
        QCOMPARE(LocalDatabase::getCartSnapshotBundle("cart-1")->items.size(), 0);
        QCOMPARE(LocalDatabase::getCartSnapshotBundle("cart-2")->items.size(), 1);

        // A line that is not there: nothing happens.
        LocalDatabase::updateCartItemByLocalLineId("cart-1", lineId, 1.0);
        QCOMPARE(f.number("SELECT COUNT(*) FROM cart_items WHERE local_cart_id = 'cart-1'"), 0);
    }

    // The meta update is a partial write: fields left out of its argument keep their stored
    // values. That is the opposite of a snapshot save, which clears what the new header lacks.
    void headerMetaWritesOnlyWhatIsGiven() {
        StorageFixture f;
        model::CartHeaderSnapshot h = header("cart-M");
        h.customerName = QStringLiteral("Ann");
        // The time is set back by an hour, so the check for less than 5 seconds below passes only
        // if a write stamped the current time.
        h.updatedAt = QDateTime::currentDateTime().addSecs(-3600);
        QList<model::CartItem> lines = {line("1")};
        LocalDatabase::saveCartSnapshot(h, lines);
        LocalDatabase::updateCartHeaderMeta("cart-M", {.lastError = QStringLiteral("e1")});

        // A null name counts as not given here and leaves "Ann" in place. Only a snapshot save can
        // remove the customer.
        LocalDatabase::updateCartHeaderMeta("cart-M", {.customerName = QString()});
        auto stored = LocalDatabase::getCartHeaderById("cart-M");
        QCOMPARE(stored->customerName, std::optional<QString>("Ann"));
        QCOMPARE(stored->lastError, std::optional<QString>("e1"));
        QVERIFY(stored->updatedAt->secsTo(QDateTime::currentDateTime()) < 5);

        LocalDatabase::updateCartHeaderMeta(
            "cart-M", {.status = QStringLiteral("queued"), .hasQueuedOrder = true});
        stored = LocalDatabase::getCartHeaderById("cart-M");
        QCOMPARE(stored->status, QStringLiteral("queued"));
        QVERIFY(stored->hasQueuedOrder);
        QCOMPARE(stored->grandTotal, 12.5);

        // No header, or no id: nothing happens and nothing fails.
        LocalDatabase::updateCartHeaderMeta("missing", {.status = QStringLiteral("x")});
        LocalDatabase::updateCartHeaderMeta("", {.status = QStringLiteral("x")});
        QVERIFY(!LocalDatabase::getCartHeaderById("missing"));
    }

    void pendingPhoneOrderCartsNeedAllThreeConditions() {
        StorageFixture f;
        // Stores a cart that differs from the others just in the three conditions under test. The
        // order of the calls matters too, because the last check expects the newest cart first.
        auto save = [](const QString& id, bool phone, const QString& status, bool synced) {
            model::CartHeaderSnapshot h = header(id);
            h.isPhoneOrder = phone;
            h.status = status;
            h.synced = synced;
            QList<model::CartItem> lines = {line("1")};
            LocalDatabase::saveCartSnapshot(h, lines);
        };
        QVERIFY(!LocalDatabase::hasPendingPhoneOrders());
        // The next three carts fail one condition each: the status, the synced flag and the phone
        // flag. Together they would reveal a query that left one of them out.
        save("other-status", true, "queued", false);
        save("synced", true, "phone_order_pending", true);
        save("not-phone", false, "phone_order_pending", false);
        QVERIFY(!LocalDatabase::hasPendingPhoneOrders());
        save("pending", true, "phone_order_pending", false);
        const auto pending = LocalDatabase::getPendingPhoneOrderCarts();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending[0].localCartId, QStringLiteral("pending"));
        QVERIFY(LocalDatabase::hasPendingPhoneOrders());
        // The unsynced list holds all but the synced one, newest first.
        const auto unsynced = LocalDatabase::getCartHeaders();
        // Four carts were saved and one is synced, which leaves three. The pending one was saved
        // last and so comes first.
        QCOMPARE(unsynced.size(), 3);
        QCOMPARE(unsynced[0].localCartId, QStringLiteral("pending"));
    }

    // The call takes no id; it works on the cart stored under "active_cart", and other carts keep
    // both header and lines.
    void deleteWholeCartRemovesOnlyActiveCart() {
        StorageFixture f;
        QList<model::CartItem> a = {line("1")};
        LocalDatabase::saveCartSnapshot(header("active_cart"), a);
        QList<model::CartItem> b = {line("2")};
        LocalDatabase::saveCartSnapshot(header("other"), b);
        LocalDatabase::deleteWholeCart();
        QVERIFY(!LocalDatabase::getCartHeaderById("active_cart"));
        QCOMPARE(f.number("SELECT COUNT(*) FROM cart_items WHERE local_cart_id = 'active_cart'"),
                 0);
        QVERIFY(LocalDatabase::getCartSnapshotBundle("other"));
    }

    void watchedHeadersFollowCommittedWrites() {
        StorageFixture f;
        const auto watch = LocalDatabase::watchCartHeaders();
        // The watcher has its value as soon as it is made, before the event loop runs, and the spy
        // is attached after that, so it counts later re-runs only.
        QCOMPARE(watch->value().size(), 0);
        QSignalSpy changed(watch.get(), &db::QueryWatcher::changed);

        QList<model::CartItem> lines = {line("1")};
        LocalDatabase::saveCartSnapshot(header("w1"), lines);
        LocalDatabase::saveCartSnapshot(header("w2"), lines);
        // The change is announced from the event loop, so the test has to wait for it; right after
        // the saves the value could still be the old one.
        QVERIFY(changed.wait(1000));
        QCOMPARE(changed.count(), 1); // two writes in one pass of the event loop: one re-run
        QCOMPARE(watch->value().size(), 2);

        // A write to another table does not wake it.
        LocalDatabase::saveBaseUrl("x");
        QVERIFY(!changed.wait(100));

        // The watched list holds unsynced headers, so marking w1 as synced takes it off the list,
        // from two to one.
        LocalDatabase::updateCartHeaderMeta("w1", {.synced = true});
        QVERIFY(changed.wait(1000));
        QCOMPARE(watch->value().size(), 1);
    }
};

POS_TEST_CLASS(TestCartStore)
#include "tst_cart_store.moc"
