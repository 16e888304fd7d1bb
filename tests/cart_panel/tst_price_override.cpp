/*
 * Checks how PriceOverrideProvider::updatePrice gives one cart line a new price, both on a cart
 * kept on the device and on a table cart that goes through the back end. The tests pick the path
 * by switching table mode on the order provider, and most of them call update(), which awaits the
 * provider and counts its requests to close the dialog. Local cases then read the line from the
 * order provider; back-end cases set a fake reply beforehand and inspect the requests sent. A
 * success returns true and closes the dialog once, while a refusal or failure returns false and
 * leaves it open.
 */
#include "cart_fixture.h"
#include "cart_replies.h"
#include "printing_fixture.h"

#include "model/money.h"
#include "providers/price_override/price_override_provider.h"

#include "all_pairs.h"
#include "build_pace.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using carttest::await;
using carttest::CartFixture;
using testsupport::FakeReply;

namespace {

// Used both to set the fake reply and to look up the requests sent, so the two cannot drift apart.
const QString kPath = QStringLiteral("/updateCartPrice");

// A cashier's cart kept on this device, its one line named "LL1".
void localCart(CartFixture& f) {
    // Two units with a total of 20.00. The local line id has to be set before the cart is stored,
    // because update() names the line by "LL1".
    model::CartItem line = carttest::line("1", "2", "20.00");
    line.localLineId = QStringLiteral("LL1");
    CartFixture::storeCart(QStringLiteral("L-1"), {line});
    QVERIFY(f.order().loadCartLocally(QStringLiteral("L-1")));
}

// What one updatePrice call left behind. The closes are counted instead of flagged, so that a
// dialog closed twice would show as well.
struct Run {
    bool result = false;
    int closes = 0;
};

// Makes the call with a fixed count of "2" and row "LL1", so the tests vary only the price and, if
// needed, the cart id. Tests that need another count call the provider directly.
Run update(CartFixture& f, PriceOverrideProvider& p, const QString& price,
           const QString& cartId = QStringLiteral("c-7")) {
    Run run;
    // The callback writes to a local through a reference. This holds because await returns only
    // once the task has finished, while run is still alive.
    run.result = await(p.updatePrice(cartId, false, QStringLiteral("2"), QStringLiteral("LL1"),
                                     price, [&run] { ++run.closes; }));
    return run;
}

} // namespace

class TestPriceOverride : public QObject {
    Q_OBJECT
private slots:
    // A cashier's local cart: the line takes the new total; nothing is sent.
    void localLineTakesTheNewTotal() {
        CartFixture f;
        localCart(f);
        PriceOverrideProvider p(f.feedback, f.api, f.order());
        // The blanks around the text must be dropped and the amount kept with two decimals: " 15 "
        // becomes "15.00". It is the new total of the line, not a unit price, since the line has
        // two units.
        const Run run = update(f, p, QStringLiteral(" 15 "));
        QVERIFY(run.result);
        QCOMPARE(run.closes, 1);
        QCOMPARE(f.order().cartItemList().first().totalPrice, QStringLiteral("15.00"));
        QCOMPARE(f.feedback.lastMessage(), PriceOverrideProvider::kUpdated);
        QCOMPARE(f.feedback.messages.last().color, feedback::kSuccessGreen);
        QVERIFY(f.feedback.openPopups.isEmpty());
        QVERIFY(f.backend.requests().isEmpty());
    }

    // Texts that are no price, and prices not above 0, are refused on every path before anything
    // is changed or sent.
    void refusedPrices_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("tableCart");
        for (const char* text :
             {"0", "-3", "0.00", "abc", "nan", "inf", "NaN", "Infinity", "-Infinity", ""}) {
            // The text goes into the row name, so each price gives two distinct rows, such as
            // "local -3" and "server -3".
            QTest::addRow("local %s", text) << QString::fromLatin1(text) << false;
            QTest::addRow("server %s", text) << QString::fromLatin1(text) << true;
        }
    }
    void refusedPrices() {
        QFETCH(QString, price);
        QFETCH(bool, tableCart);
        CartFixture f;
        // The local cart is loaded in the table rows too, so the unchanged total of 20.00 can be
        // checked on both paths.
        localCart(f);
        OrderProviderTestAccess::setTableMode(f.order(), tableCart);
        PriceOverrideProvider p(f.feedback, f.api, f.order());
        const Run run = update(f, p, price);
        QVERIFY(!run.result);
        // The dialog stays open after a refusal, so the cashier can correct the text.
        QCOMPARE(run.closes, 0);
        QCOMPARE(f.feedback.lastMessage(), PriceOverrideProvider::kNotPositive);
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        QVERIFY(f.feedback.openPopups.isEmpty());
        QCOMPARE(f.order().cartItemList().first().totalPrice, QStringLiteral("20.00"));
        QVERIFY(f.backend.requests().isEmpty());
    }

    // Only a cashier's carts offer the pencil; anyone else is refused and nothing is sent.
    void waiterIsRefused() {
        CartFixture f(QStringLiteral("waiter"));
        PriceOverrideProvider p(f.feedback, f.api, f.order());
        // 9 is a valid price, so the refusal can come only from the user's role. That is why
        // kFailed is expected and not kNotPositive.
        const Run run = update(f, p, QStringLiteral("9"));
        QVERIFY(!run.result);
        QCOMPARE(f.feedback.lastMessage(), PriceOverrideProvider::kFailed);
        QCOMPARE(f.feedback.sounds.last(), feedback::Sound::Failure);
        QVERIFY(f.backend.requests().isEmpty());
    }

    // A cashier's table cart asks the back end, in the order and with the values it expects.
    void requestKeys() {
        CartFixture f;
        OrderProviderTestAccess::setTableMode(f.order(), true);
        // Code 2 ends the update after this one request. Code 1 would go on to reload the cart,
        // for which this test sets no reply.
        f.backend.setReply("POST", kPath, FakeReply::envelope(2, "Nope"));
        PriceOverrideProvider p(f.feedback, f.api, f.order());
        // Must exist before the call to catch what is logged during it. The last check then makes
        // sure that the value of pos_keys was not written to the log.
        printtest::LogCapture logs;
        update(f, p, QStringLiteral(" 12.5 "), QString());
        const auto sent = f.backend.requestsTo(kPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().queryKeys(),
                 (QStringList{"pos_keys", "merchant_id", "pos_user_id", "phone_order", "cart_id",
                              "row", "updated_price", "quantity", "is_variable", "device_id",
                              "device_uiid", "device_platform", "code_version"}));
        QCOMPARE(sent.first().queryValue("pos_keys"), QStringLiteral("PK-cart"));
        QCOMPARE(sent.first().queryValue("phone_order"), QStringLiteral("1"));
        // The call passed no cart id, and this number is sent in its place.
        QCOMPARE(sent.first().queryValue("cart_id"), QStringLiteral("99999"));
        QCOMPARE(sent.first().queryValue("row"), QStringLiteral("LL1"));
        // Trimmed but not padded: " 12.5 " goes out as "12.5", whereas the local path keeps two
        // decimals.
        QCOMPARE(sent.first().queryValue("updated_price"), QStringLiteral("12.5"));
        QCOMPARE(sent.first().queryValue("quantity"), QStringLiteral("2"));
        // Comes from the false that update() passes as the second argument.
        QCOMPARE(sent.first().queryValue("is_variable"), QStringLiteral("0"));
        QVERIFY(sent.first().queryValue("device_id").endsWith(QStringLiteral("_u-3")));
        QVERIFY(sent.first().hasQuery("device_platform"));
        QCOMPARE(sent.first().queryValue("device_platform"), QString(""));
        QCOMPARE(sent.first().queryValue("code_version"), QStringLiteral("2.3"));
        // Although this is a POST, all the values travel in the query.
        QVERIFY(sent.first().body.isEmpty());
        QVERIFY(logs.levelsOf(QStringLiteral("PK-cart")).isEmpty());
    }

    // The back end's answers: code 1 reloads the cart and closes the dialog; anything else
    // leaves the dialog open with a red message.
    void serverAnswers_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("message");
        // 0 keeps the fixture's own time-out; only the last row shortens it.
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("code 1") << FakeReply::envelope(1, "Price changed") << true
                                << "Price changed" << 0;
        QTest::newRow("code 2") << FakeReply::envelope(2, "Row is locked") << false
                                << "Row is locked" << 0;
        // The body says code 1, so this row fails if the provider looks at the body without
        // heeding the HTTP status.
        QTest::newRow("status 500")
            << FakeReply::json(testsupport::FakeJson{{"code", 1}, {"msg", "ok"}}, 500) << false
            << PriceOverrideProvider::kCouldNot << 0;
        QTest::newRow("code not a number") << FakeReply::json({{"code", "one"}, {"msg", "x"}})
                                           << false << PriceOverrideProvider::kCouldNot << 0;
        QTest::newRow("unreachable")
            << FakeReply::dropped() << false << PriceOverrideProvider::kCouldNot << 0;
        // Time enough for the back end to read the request on a busy machine; the answer comes
        // long after the till has given up.
        const auto timeout = testsupport::paced(std::chrono::milliseconds(1000));
        // The late answer carries code 1, so a provider that waited for it would report success
        // and fail the row. If paced() returns 1000 ms unchanged, the answer is due after 20 s.
        QTest::newRow("time-out") << FakeReply::envelope(1, "late").delayed(timeout * 20) << false
                                  << PriceOverrideProvider::kCouldNot << int(timeout.count());
    }
    void serverAnswers() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(int, timeoutMs);
        CartFixture f;
        OrderProviderTestAccess::setTableMode(f.order(), true);
        OrderProviderTestAccess::setCurrentCartId(f.order(), QStringLiteral("c-7"));
        if (timeoutMs > 0)
            f.api.setDefaultTimeout(std::chrono::milliseconds(timeoutMs));
        f.backend.setReply("POST", kPath, reply);
        // Both cart paths get the same one-line reply, because the check below accepts a reload
        // through any path that begins with /loadCart.
        f.backend.setReply("POST", "/loadCart_cashier",
                           carttest::replies::cartReply(testsupport::FakeJson::array(
                               {carttest::replies::serverLine("5", 1, 15)})));
        f.backend.setReply("POST", "/loadCart",
                           carttest::replies::cartReply(testsupport::FakeJson::array(
                               {carttest::replies::serverLine("5", 1, 15)})));
        PriceOverrideProvider p(f.feedback, f.api, f.order());
        // Connected before the call so that no signal is missed. One signal is expected in every
        // row, whether the update succeeds or fails.
        QSignalSpy changed(&p, &PriceOverrideProvider::changed);

        const Run run = update(f, p, QStringLiteral("15"));

        QTEST(run.result, "result");
        QCOMPARE(run.closes, run.result ? 1 : 0);
        QCOMPARE(f.feedback.lastMessage(), message);
        QCOMPARE(f.feedback.messages.last().color,
                 run.result ? feedback::kSuccessGreen : feedback::kDefaultRed);
        QVERIFY(f.feedback.openPopups.isEmpty());
        QCOMPARE(changed.count(), 1);
        QStringList paths;
        for (const auto& request : f.backend.requests())
            paths.append(request.apiPath);
        QVERIFY2(!paths.isEmpty(), "the back end got no request");
        QCOMPARE(paths.first(), kPath);
        // After a success the second request has to be the cart reload; after a failure no reload
        // may follow. The size is tested first because a failed update may leave only one path in
        // the list.
        QCOMPARE(paths.size() > 1 && paths[1].startsWith(QStringLiteral("/loadCart")), run.result);
        if (run.result)
            QCOMPARE(f.order().onlineCartItems().size(), 1);
    }
    // The pencil's amount over a counted line it does not divide, through the provider as the
    // cart line's pencil calls it with the line's count: kept on this device the line comes to
    // the amount typed, its count unchanged and each unit in whole cents; a table's cart on the
    // back end is sent the amount as typed with the line's own count.
    void amountOverACountedLine_data() {
        // The amounts are chosen against the counts. 10.00 over 30 units is 0.333... and over 7
        // units 1.428..., so no unit price in whole cents gives it exactly, while 9.99 over 3 is
        // 3.33 without a rest. 100 raises the price of each line instead of lowering it.
        testsupport::pairRows({{"route", {"local cart", "table cart on the back end"}},
                               {"line", {"30 x 1.00", "3 x 10.00", "7 x 2.50"}},
                               {"typed", {"10.00", " 10 ", "9.99", "100"}}});
    }
    void amountOverACountedLine() {
        QFETCH(testsupport::PairCase, row);
        CartFixture f;
        // Splits the row text at the blanks: "30 x 1.00" gives the count "30" from part 0 and the
        // unit price 1.00 from part 2.
        const QString count = row["line"].section(u' ', 0, 0);
        const double unitBefore = row["line"].section(u' ', 2, 2).toDouble();
        const QString typed = row["typed"];
        const double amount = typed.trimmed().toDouble();
        const bool local = row.is("route", "local cart");
        if (local) {
            // For "30 x 1.00" this makes a line with count "30", total "30.00" and price
            // "1.00|Regular|1". The unit price is the first field of that text, which is where it
            // is read back below.
            model::CartItem line = carttest::line(
                "1", count, model::fixedDecimals(unitBefore * count.toDouble(), 2),
                model::fixedDecimals(unitBefore, 2) + QStringLiteral("|Regular|1"));
            line.localLineId = QStringLiteral("LL1");
            CartFixture::storeCart(QStringLiteral("L-1"), {line});
            QVERIFY(f.order().loadCartLocally(QStringLiteral("L-1")));
        } else {
            OrderProviderTestAccess::setTableMode(f.order(), true);
            OrderProviderTestAccess::setCurrentCartId(f.order(), QStringLiteral("c-7"));
            f.backend.setReply("POST", kPath, FakeReply::envelope(1, "Price changed"));
            // The reload returns the line at its old price, which is enough here: on this path
            // only the values sent are checked.
            const FakeReply cart = carttest::replies::cartReply(testsupport::FakeJson::array(
                {carttest::replies::serverLine("1", count.toInt(), unitBefore)}));
            f.backend.setReply("POST", "/loadCart_cashier", cart);
            f.backend.setReply("POST", "/loadCart", cart);
        }
        PriceOverrideProvider p(f.feedback, f.api, f.order());
        // Calls the provider directly, since update() would always pass a count of "2".
        QVERIFY(await(p.updatePrice(QStringLiteral("c-7"), false, count, QStringLiteral("LL1"),
                                    typed, [] {})));
        if (!local) {
            const auto sent = f.backend.requestsTo(kPath);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().queryValue("updated_price"), typed.trimmed());
            QCOMPARE(sent.first().queryValue("quantity"), count);
            return;
        }
        QVERIFY(f.backend.requests().isEmpty());
        const model::CartItem changed = f.order().cartItemList().first();
        QCOMPARE(changed.qty, count);
        QCOMPARE(changed.totalPrice, model::fixedDecimals(amount, 2));
        const double unit = changed.price.section(u'|', 0, 0).toDouble();
        // The unit price times 100 has to be a whole number. The tolerance takes up binary
        // rounding: 0.29 * 100, for example, comes to slightly less than 29 in a double.
        QVERIFY2(std::abs(unit * 100 - std::round(unit * 100)) < 1e-6, qPrintable(changed.price));
        // Whatever the rounded unit price leaves over must be balanced by the line's discount. For
        // 10.00 over 30 units, a unit of 0.34 gives 10.20, and a discount of 0.20 brings it back
        // to 10.00.
        QVERIFY2(std::abs(unit * count.toDouble() - changed.discount.toDouble() - amount) < 1e-6,
                 qPrintable(changed.price + u' ' + changed.discount));
        // As the cart panel shows it and as it is kept.
        const QList<model::OnlineCartItem> shown = f.order().onlineCartItems();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(QString::number(shown[0].qty), count);
        // The shown price need not be in whole cents, but count times price must come within half
        // a cent of the amount. A shown 0.33 for 10.00 over 30 units would give 9.90 and fail.
        QVERIFY2(std::abs(shown[0].discountedPrice * double(shown[0].qty) - amount) < 0.005,
                 qPrintable(QStringLiteral("shown %1 x %2").arg(shown[0].qty).arg(
                     shown[0].discountedPrice)));
        // Read back from the database, so the test also fails if the change was made only in
        // memory.
        const auto stored = LocalDatabase::getCartSnapshotBundle(QStringLiteral("L-1"));
        QVERIFY(stored && stored->items.size() == 1);
        QCOMPARE(stored->items[0].totalPrice, model::fixedDecimals(amount, 2));
        QCOMPARE(stored->items[0].price, changed.price);
    }
};

POS_TEST_CLASS(TestPriceOverride)
#include "tst_price_override.moc"
