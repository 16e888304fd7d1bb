/*
 * Exercises how a cart is saved to the local database, read back and shown. A test usually stores
 * or builds a cart through the fixture, loads it into the order provider, changes settings,
 * customer or lines, saves, and then compares the stored header and rows with what the provider
 * reports. LocalDatabase is shared static state, so the fixture must exist before anything is
 * stored, and settings are saved before the load or refresh that should use them. The helpers at
 * the top build repeatable customers and lines and read the raw rows back, which lets a partial
 * save be compared with a full one.
 */
#include "cart_fixture.h"
#include "cart_replies.h"
#include "test_registry.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using carttest::CartFixture;
using carttest::line;
using Access = OrderProviderTestAccess;

namespace {

// Only the fee varies between calls, so two results built with the same fee can be compared
// directly, as the restart test does with 4.5.
model::PhoneCustomerOfflineModel phoneCustomer(double fee) {
    model::PhoneCustomerOfflineModel c;
    c.name = QStringLiteral("Ada Lovelace");
    c.phone = QStringLiteral("0400 111 222");
    c.email = QStringLiteral("ada@example.test");
    c.address = QStringLiteral("1 Engine St");
    c.deliveryFee = fee;
    return c;
}

// Every stored line of the cart, each column in SQLite's own literal form (so 2 and 2.0 and '2'
// all differ), in storage order; the lines' own row numbers are left out.
QStringList storedLineRows(const QString& path, const QString& cartId) {
    // A connection of its own, read-only: it sees only what has been committed to the file, not
    // what the provider still holds in memory, and it cannot create a missing file.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    // The column list is read from the table itself, so a column added to the schema later is
    // compared without a change here.
    SQLite::Statement names(db, "SELECT name FROM pragma_table_info('cart_items') WHERE name <> "
                                "'id' ORDER BY cid");
    QStringList quoted;
    // quote() turns NULL into the text NULL. Without it a single null column would make the whole
    // concatenated row null. For columns a and b the select becomes quote("a") || '|' ||
    // quote("b").
    while (names.executeStep())
        quoted << QStringLiteral("quote(\"%1\")").arg(QString::fromStdString(names.getColumn(0)));
    SQLite::Statement rows(db, QStringLiteral("SELECT %1 FROM cart_items WHERE local_cart_id = ? "
                                              "ORDER BY id")
                                   .arg(quoted.join(QStringLiteral(" || '|' || ")))
                                   .toStdString());
    // The id is bound rather than pasted into the text, so ids with punctuation such as
    // split-server:77 need no escaping.
    rows.bind(1, cartId.toStdString());
    QStringList out;
    while (rows.executeStep())
        out << QString::fromStdString(rows.getColumn(0).getString());
    return out;
}

// Adds a line whose content follows from n: the first catalogue argument cycles through 5, 6 and
// 7, the second keeps growing, and the third is "0" for odd n and empty for even. So n = 1 gives
// 6, 11 and "0", while n = 3 gives 5, 13 and "0". The provider must already have a local cart id,
// since the optional is dereferenced unchecked; callers run ensureLocalCartId() first. The result
// tells whether the add was accepted.
bool addLine(OrderProvider& order, int n) {
    const model::ItemModel item = carttest::replies::catalogueItem(
        QString::number(5 + n % 3), QString::number(10 + n), n % 2 ? "0" : "");
    return order.addToCartLocally("7", QString(), item.itemId, &item, *order.currentLocalCartId(),
                                  QStringLiteral("note %1").arg(n), item.prices.first(),
                                  QStringLiteral("1"), nullptr, QString());
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name, which then runs once per row. Each test builds its own CartFixture, so
// none relies on lines or settings left by another.
class CartSnapshotTest : public QObject {
    Q_OBJECT
private slots:
    // The cart's address: the phone customer's, else the server cart's details', else the
    // selected customer's street; blank sources count as none, and with none there is none.
    void addressSources_data() {
        QTest::addColumn<QString>("phone"); // null: no phone customer
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("address"); // null: the cart has no address
        // A default QString is null, while a "" in a row becomes an empty string that is not null.
        // The test relies on that difference: null phone means no phone customer is set at all, ""
        // means one is set with a blank address.
        const QString none;
        QTest::newRow("all three") << "1 Phone St"
                                   << "2 Cart Rd"
                                   << "3 Chosen Ave"
                                   << "1 Phone St";
        QTest::newRow("phone customer without an address") << ""
                                                           << "2 Cart Rd"
                                                           << "3 Chosen Ave"
                                                           << "2 Cart Rd";
        QTest::newRow("no phone customer") << none << "2 Cart Rd"
                                           << "3 Chosen Ave"
                                           << "2 Cart Rd";
        QTest::newRow("only the selected customer") << none << ""
                                                    << "3 Chosen Ave"
                                                    << "3 Chosen Ave";
        QTest::newRow("blank details") << none << "  "
                                       << "3 Chosen Ave"
                                       << "3 Chosen Ave";
        QTest::newRow("phone customer only") << "1 Phone St"
                                             << ""
                                             << ""
                                             << "1 Phone St";
        QTest::newRow("none") << none << ""
                              << "" << none;
    }
    // The first add happens before any source is set and the second after, so the header read at
    // the end must have been refreshed by an ordinary add. No explicit save is made, which also
    // shows that adding a line stores the header.
    void addressSources() {
        QFETCH(QString, phone);
        QFETCH(QString, details);
        QFETCH(QString, street);
        QFETCH(QString, address);
        CartFixture f;
        OrderProvider& o = f.order();
        const QString id = o.ensureLocalCartId();
        QVERIFY(addLine(o, 1));
        // Tested for null rather than empty, so that the row with a blank phone address still sets
        // a phone customer and checks the fall-through to the cart details.
        if (!phone.isNull()) {
            model::PhoneCustomerOfflineModel customer = phoneCustomer(0);
            customer.address = phone;
            f.customers().setPhoneCustomerOfflineData(customer);
        }
        Access::setCartDetailsAddress(o, details);
        model::CustomerDetailsModel chosen;
        chosen.clientId = QStringLiteral("cl-5");
        chosen.street = street;
        f.customers().setSelectedCustomer(chosen);

        QVERIFY(addLine(o, 2));

        const std::optional<model::CartHeaderSnapshot> header =
            LocalDatabase::getCartHeaderById(id);
        // QVERIFY returns from the test on failure, so the dereferences below are reached only
        // with a header present.
        QVERIFY(header);
        QCOMPARE(header->customerAddress.has_value(), !address.isNull());
        const model::Json& payload = header->payloadJson;
        // The address key has to be there even when the cart has no address; it then holds a JSON
        // null, in step with the header's empty optional.
        QVERIFY(payload.contains("customer") && payload["customer"].contains("address"));
        const model::Json stored = payload["customer"]["address"];
        if (address.isNull()) {
            QVERIFY(stored.is_null());
        } else {
            QCOMPARE(*header->customerAddress, address);
            QCOMPARE(stored, model::Json(address.toStdString()));
        }
    }

    // Saves a phone delivery cart with options, add-ons, tax, packaging and a customer fee, then
    // loads it again after a restart. The expected values are taken before the restart, so the
    // reload is measured against what the first session showed.
    void roundTripAcrossARestart() {
        CartFixture f;
        model::PosSettingsModel settings;
        settings.tax = 10;
        settings.taxEnabled = true;
        settings.merchantPackagingEnabled = true;
        settings.merchantPackagingCharges = 2.0;
        // The currency is stored as an HTML character reference; 36 is the code of the dollar
        // sign, so the symbol checked at the end must be the decoded "$".
        settings.currencyCode = QStringLiteral("&#36;");
        LocalDatabase::savePosSettings(settings);
        model::CartItem pizza = line("1", "2", "25.00", QStringLiteral("12.5|Large|7"));
        // The add-on and its quantity sit under the same key, "4", in two separate objects. The
        // reload has to pair them again, which the check on the first sub-item's quantity of 2
        // covers.
        pizza.subItem = model::Json{{"4", {"31|1.50|Olives"}}};
        pizza.addonQty = model::Json{{"4", {"2"}}};
        CartFixture::storeCart(QStringLiteral("seed"), {pizza, line("2", "1", "4.00")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("seed")));
        f.order().togglePhoneOrder(true, true);
        f.order().changeOrderType(OrderType::delivery);
        f.order().changeOrderCategory(OrderCategory::phone);
        f.customers().setPhoneCustomerOfflineData(phoneCustomer(4.5));
        // The totals are refreshed after the customer is set, so that the 4.5 fee is in them
        // before they are saved and copied for comparison.
        f.order().refreshLocalCartSummaries();
        f.order().persistCartSnapshot();

        const QList<model::CartItem> lines = f.order().cartItemList();
        const model::OrderTotalModel totals = f.order().orderTotalModel();
        // The goods come to 25 + 4 = 29 and packaging adds 2. Tax of 10% on 31 is 3.1, and the 4.5
        // delivery fee is added untaxed: 31 + 3.1 + 4.5 = 38.6. Taxing the goods alone would give
        // 38.4.
        QCOMPARE(totals.total, std::optional<double>(38.6));

        f.restart();
        // The provider is fetched through f.order() again after the restart instead of being held
        // in a reference, so nothing here depends on the old object surviving.
        QVERIFY(f.order().loadCartLocally(QStringLiteral("seed")));
        QCOMPARE(f.order().cartItemList(), lines);
        QCOMPARE(f.order().orderTotalModel().total, totals.total);
        QCOMPARE(f.order().orderTotalModel().taxableTotal, totals.taxableTotal);
        QCOMPARE(f.order().orderTotalModel().merchantPackagingCharge, std::optional<double>(2.0));
        QVERIFY(f.order().isPhoneOrder());
        QCOMPARE(f.order().orderType(), OrderType::delivery);
        QCOMPARE(f.order().orderCategory(), OrderCategory::phone);
        QCOMPARE(f.customers().phoneCustomerOfflineData(), phoneCustomer(4.5));
        // The customer is stored with one full name; the first and last names are derived from it
        // on restore.
        QCOMPARE(f.customers().customerFirstName(), QStringLiteral("Ada"));
        QCOMPARE(f.customers().customerLastName(), QStringLiteral("Lovelace"));
        QCOMPARE(f.order().deliveryChargeLabel(), QStringLiteral("Delivery charge (customer)"));
        QCOMPARE(f.order().onlineCartItems().first().subItem.first().addonQty, QStringLiteral("2"));
        QCOMPARE(f.order().currencySymbol(), QStringLiteral("$"));
    }

    // A save writes only the lines that came or went; the stored rows end as a whole rewrite of
    // the same cart leaves them, and the cart on screen is the one a reload after a restart gives.
    void savesEndAsAWholeRewrite_data() {
        QTest::addColumn<QStringList>("steps"); // "add", "remove <line>", "plus <line>", "customer"
        QTest::newRow("adds") << QStringList{"add", "add", "add"};
        QTest::newRow("a line removed from the middle")
            << QStringList{"add", "add", "add", "remove 1", "add"};
        QTest::newRow("a quantity changed") << QStringList{"add", "add", "plus 0", "add"};
        QTest::newRow("the customer changed") << QStringList{"add", "customer", "add"};
        // Indexes refer to the list as it stands at that step. After three adds, "remove 0" leaves
        // the second and third lines, so "remove 1" then takes the original third and only the
        // middle one stays.
        QTest::newRow("the first and last lines removed")
            << QStringList{"add", "add", "add", "remove 0", "remove 1"};
    }
    // Runs the steps with ordinary partial saves into one file, then has the provider save the
    // same cart into a new, empty file, and compares the raw rows of both. The new file has no
    // earlier rows to build on, which makes it the reference.
    void savesEndAsAWholeRewrite() {
        QFETCH(QStringList, steps);
        CartFixture f;
        OrderProvider& o = f.order();
        const QString id = o.ensureLocalCartId();
        // Counts adds and never goes down on a removal, so each added line gets its own n and
        // therefore its own note, and no two lines can be mistaken for each other.
        int added = 0;
        for (const QString& step : steps) {
            const QStringList parts = step.split(QLatin1Char(' '));
            // Steps without a number get index 0, which only "remove" and "plus" make use of.
            const int at = parts.size() > 1 ? parts[1].toInt() : 0;
            if (parts[0] == QLatin1String("add")) {
                QVERIFY(addLine(o, added++));
            } else if (parts[0] == QLatin1String("remove")) {
                QVERIFY(o.removeCartItemLocally(o.cartItemList()[at].localLineId));
            } else if (parts[0] == QLatin1String("plus")) {
                // A copy, because the update below changes the very list this line comes from
                // while its ids are still being passed along.
                const model::CartItem line = o.cartItemList()[at];
                carttest::await(o.updatingOrderCartItemCount("7", at, true, line.itemId, {},
                                                             line.localLineId, ""));
            } else {
                // Any word other than the three above lands here, so a misspelt step would act as
                // a customer change. The cart is saved explicitly, as no line is touched.
                f.customers().setPhoneCustomerOfflineData(phoneCustomer(2.0));
                o.persistCartSnapshot();
            }
        }
        // The second file is opened (and its schema built) before the clock is watched: under a
        // sanitizer that alone can take longer than the second the comparison needs.
        const QString ours = LocalDatabase::database().path();
        QTemporaryDir dir;
        const QString whole = dir.filePath(QStringLiteral("whole.db"));
        auto wholeDatabase = std::make_unique<db::AppDatabase>(whole);
        wholeDatabase->executor();
        // The last add and the whole rewrite in the same second, so that the times the rows
        // carry (whole seconds) can be compared too.
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        while (QDateTime::currentSecsSinceEpoch() == second)
            QThread::msleep(5);
        QVERIFY(addLine(o, added++));
        const QList<model::CartItem> shown = o.cartItemList();
        // Ownership of the prepared database moves to LocalDatabase, and from here on the
        // provider's saves go to that file.
        LocalDatabase::setDatabase(std::move(wholeDatabase));
        o.persistCartSnapshot(); // the first save of this cart in that file writes every line
        // Proves that both writes fell in the same second. On a slow machine the test stops here
        // with a clear cause instead of failing later on differing times in the rows.
        QVERIFY(QDateTime::currentSecsSinceEpoch() == second + 1);

        const QStringList expected = storedLineRows(whole, id);
        // One stored row per line on screen. Without this check, two files that had both lost the
        // same rows would still compare equal.
        QCOMPARE(expected.size(), shown.size());
        QCOMPARE(storedLineRows(ours, id), expected);
        // A restart reads the same lines as the ones shown.
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>(ours));
        const auto reread = LocalDatabase::getCartSnapshotBundle(id);
        QVERIFY(reread);
        QCOMPARE(reread->items, shown);
    }

    // Pins down what a plain cart stores: no adjustments means an empty JSON object rather than
    // null, and the payload holds exactly these five keys.
    void savedCartOfOneLine() {
        CartFixture f;
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        f.order().persistCartSnapshot();
        const auto header = LocalDatabase::getCartHeaderById(QStringLiteral("c1"));
        QVERIFY(header);
        QCOMPARE(header->adjustmentsJson, model::Json::object());
        QStringList keys;
        for (auto it = header->payloadJson.begin(); it != header->payloadJson.end(); ++it)
            keys << QString::fromStdString(it.key());
        // The order of the keys is compared too. They are expected as written, not sorted by name,
        // which would put "customer" first.
        QCOMPARE(keys, QStringList({"order_type", "order_category", "is_phone_order", "order_total",
                                    "customer"}));
        QCOMPARE(header->grandTotal, 10.0);
    }

    // The stored totals must be the very numbers shown, not a second calculation. A rate of 8.875%
    // makes a difference visible: on 20 plus 1 packaging the tax is 1.86375, so rounding in one
    // place and not the other would break the comparison.
    void headerTotalsMatchTheScreen() {
        CartFixture f;
        model::PosSettingsModel settings;
        settings.tax = 8.875;
        settings.taxEnabled = true;
        settings.merchantPackagingEnabled = true;
        settings.merchantPackagingCharges = 1.0;
        LocalDatabase::savePosSettings(settings);
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "20.00")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        const std::optional<double> shown = f.order().orderTotalModel().total;
        f.order().persistCartSnapshot();
        const auto header = LocalDatabase::getCartHeaderById(QStringLiteral("c1"));
        QCOMPARE(std::optional<double>(header->grandTotal), shown);
        QCOMPARE(header->taxTotal, f.order().orderTotalModel().taxableTotal.value());
        QCOMPARE(header->feeTotal, 1.0);
    }

    // The header is shared with the split payment and order queue code, which store their own
    // fields in it. A cart save has to merge into that header and not replace it.
    void aSaveKeepsWhatOtherWritersStored() {
        CartFixture f;
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "30.00")});
        // An equal split of 30 between three, hence 10 for one share.
        const model::Json share = {{"amount", 10.0}, {"method", "cash"}};
        QVERIFY(LocalDatabase::saveSplitPaymentToCart(QStringLiteral("c1"), share,
                                                      QStringLiteral("$"), QStringLiteral("equal"),
                                                      3, QString(), 30.0));
        LocalDatabase::CartHeaderMeta meta;
        meta.status = QStringLiteral("queued");
        meta.queueReason = QStringLiteral("offline_mode");
        meta.hasQueuedOrder = true;
        LocalDatabase::updateCartHeaderMeta(QStringLiteral("c1"), meta);
        // Read after both writers have run and before the provider loads the cart, so it holds
        // their fields untouched by a save.
        const model::Json before =
            LocalDatabase::getCartHeaderById(QStringLiteral("c1"))->payloadJson;

        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        f.order().persistCartSnapshot();
        // The second save starts from what the first one wrote, so a field that survives one save
        // but not a repeat is caught as well.
        f.order().persistCartSnapshot();

        const auto after = LocalDatabase::getCartHeaderById(QStringLiteral("c1"));
        QCOMPARE(after->status, QStringLiteral("queued"));
        QCOMPARE(after->queueReason, QStringLiteral("offline_mode"));
        QVERIFY(after->hasQueuedOrder);
        int foreignKeys = 0;
        for (auto it = before.begin(); it != before.end(); ++it) {
            // These two keys are rebuilt from the cart on each save and may differ; the remaining
            // keys must come through unchanged.
            if (it.key() == "order_total" || it.key() == "customer")
                continue;
            ++foreignKeys;
            QVERIFY2(after->payloadJson.contains(it.key()), it.key().c_str());
            QCOMPARE(after->payloadJson[it.key()], it.value());
        }
        // Guards against a loop that compared nothing, which would otherwise pass.
        QVERIFY(foreignKeys > 0);
    }

    // A save also decides whether the stored copy should exist at all. An emptied cart and one
    // that became a table's cart lose theirs. The last two rows differ only in the id, so it is
    // the id that lets a split-bill copy stay stored in table mode.
    void whatASaveDoesWithTheStoredCopy_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("tableMode");
        QTest::addColumn<bool>("emptyLines");
        QTest::addColumn<bool>("kept");
        QTest::newRow("last line removed") << "c1" << false << true << false;
        QTest::newRow("became a table's cart") << "c1" << true << false << false;
        QTest::newRow("split-bill copy of a table's cart")
            << "split-server:77" << true << false << true;
    }
    void whatASaveDoesWithTheStoredCopy() {
        QFETCH(QString, id);
        QFETCH(bool, tableMode);
        QFETCH(bool, emptyLines);
        QFETCH(bool, kept);
        CartFixture f;
        CartFixture::storeCart(id, {line("1", "1", "10.00")});
        QVERIFY(f.order().loadCartLocally(id));
        Access::setTableMode(f.order(), tableMode);
        // The lines are cleared directly, bypassing removeCartItemLocally(), so the outcome comes
        // from the explicit save below and not from a save made by a removal.
        if (emptyLines)
            Access::lines(f.order()).clear();
        f.order().persistCartSnapshot();
        QCOMPARE(LocalDatabase::getCartSnapshotBundle(id).has_value(), kept);
    }

    void aFailedSaveIsReported() {
        CartFixture f;
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        // Dropped after the load, so that the load succeeds and only the save has something to
        // fail on.
        LocalDatabase::database().executor().sqlite().exec("DROP TABLE cart_items");
        QVERIFY_THROWS_EXCEPTION(std::exception, f.order().persistCartSnapshot());
        // The same failure takes two routes: persistCartSnapshot() throws to its caller, while
        // scheduleCartPersistence() lets no exception out and tells the user by message and sound.
        // Both are checked straight after the call, so the report must be made before it returns.
        f.order().scheduleCartPersistence();
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kSaveFailed);
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
    }

    // The payload's customer has a name only, so the phone customer has to be put together from
    // the header's own columns. The fee stays unset rather than becoming 0, because none was
    // stored.
    void restoredPhoneCartWithoutStoredCustomer() {
        CartFixture f;
        model::CartHeaderSnapshot h;
        h.isPhoneOrder = true;
        h.orderCategory = QStringLiteral("phone");
        h.customerName = QStringLiteral("Grace Brewster Hopper");
        h.customerPhone = QStringLiteral("555");
        h.payloadJson = {{"customer", {{"name", "Grace Brewster Hopper"}}}};
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")}, h);
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        const auto phone = f.customers().phoneCustomerOfflineData();
        QVERIFY(phone);
        QCOMPARE(phone->name, h.customerName);
        QCOMPARE(phone->phone, h.customerPhone);
        QCOMPARE(phone->deliveryFee, std::nullopt);
        // The name is split at its first space, so whatever follows "Grace" belongs to the last
        // name.
        QCOMPARE(f.customers().customerLastName(), QStringLiteral("Brewster Hopper"));
        QCOMPARE(f.order().onlineCartDetails().clientName, QStringLiteral("Grace Brewster Hopper"));
    }

    // The fee belongs to the customer: 10 + 5 = 15 while one is set, and 10 again once the
    // checkout context is cleared and the totals refreshed. The label loses its "(customer)"
    // suffix along with it.
    void aRemovedDeliveryFeeIsNoLongerCharged() {
        CartFixture f;
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        f.customers().setPhoneCustomerOfflineData(phoneCustomer(5.0));
        f.order().refreshLocalCartSummaries();
        QCOMPARE(f.order().orderTotalModel().total, std::optional<double>(15.0));
        f.customers().clearCheckoutContext();
        f.order().refreshLocalCartSummaries();
        QCOMPARE(f.order().orderTotalModel().total, std::optional<double>(10.0));
        QCOMPARE(f.order().deliveryChargeLabel(), QStringLiteral("Delivery charge"));
    }

    // Here the fee comes from the stored adjustments and no customer exists, yet it is still
    // charged: 10 + 3 = 13. Clearing the cart must drop it as well, or the next cart would inherit
    // it.
    void aStoredFeeWithoutItsCustomerStaysCharged() {
        CartFixture f;
        model::CartHeaderSnapshot h;
        h.adjustmentsJson = {{"delivery_fee", 3.0}};
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")}, h);
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        QCOMPARE(f.order().orderTotalModel().total, std::optional<double>(13.0));
        f.order().clearCartLocally();
        QCOMPARE(f.order().resolvedDeliveryCharge(), std::nullopt);
    }

    void theTaxLabelFollowsTheRate() {
        CartFixture f;
        model::PosSettingsModel settings;
        settings.tax = 10;
        settings.taxEnabled = true;
        LocalDatabase::savePosSettings(settings);
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        QCOMPARE(f.order().orderTotalModel().taxLabel, std::optional<QString>("Tax (10.0%)"));
        settings.tax = 5;
        LocalDatabase::savePosSettings(settings);
        // The new rate reaches the label through this refresh, without loading the cart again. The
        // rate is printed with one decimal, so 5 appears as 5.0%.
        f.order().refreshLocalCartSummaries();
        QCOMPARE(f.order().orderTotalModel().taxLabel, std::optional<QString>("Tax (5.0%)"));
    }

    // Points count whole steps of the base amount: 99.99 / 10 is 9.999, which earns 9 points at a
    // rate of 1 and is not rounded up to 10. Raising the minimum spend to 100 puts the order one
    // cent short, and the label becomes an empty string, not an absent value.
    void earnedPointsLabel() {
        CartFixture f;
        model::PosSettingsModel settings;
        settings.pointsEnabled = true;
        settings.pointsBaseAmount = 10;
        settings.pointsRate = 1;
        LocalDatabase::savePosSettings(settings);
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "99.99")});
        QVERIFY(f.order().loadCartLocally(QStringLiteral("c1")));
        QCOMPARE(f.order().loadCartDetailsModel().ptsLabelEarn,
                 std::optional<QString>("This order earned 9 points"));
        settings.pointsMinSpend = 100;
        LocalDatabase::savePosSettings(settings);
        f.order().refreshLocalCartSummaries();
        QCOMPARE(f.order().loadCartDetailsModel().ptsLabelEarn, std::optional<QString>(""));
    }

    void unreadableCartIsReported() {
        CartFixture f;
        model::CartHeaderSnapshot h;
        // A word where a number is expected makes the stored adjustments unreadable. The load must
        // then return false and say so, instead of showing a cart with the fee silently left out.
        h.adjustmentsJson = {{"service_fee", "two"}};
        CartFixture::storeCart(QStringLiteral("c1"), {line("1", "1", "10.00")}, h);
        QVERIFY(!f.order().loadCartLocally(QStringLiteral("c1")));
        QCOMPARE(f.feedback.lastMessage(), OrderProvider::kLoadFailed);
        // A cart that is not stored loads as an empty cart.
        QVERIFY(f.order().loadCartLocally(QStringLiteral("missing")));
        QVERIFY(f.order().cartItemList().isEmpty());
    }
};

// The class is declared in a .cpp file, so the code moc generates for Q_OBJECT has to be included
// here, after the full class definition, or the test would not link.
POS_TEST_CLASS(CartSnapshotTest)
#include "tst_cart_snapshot.moc"
