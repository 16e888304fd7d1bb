/*
 * Drives the retail homepage, cart and product search as real widgets against a fixture with a
 * scripted back end, and checks what they show, which hooks they call and which requests they
 * send. A typical test scripts the replies, loads a cart, may pick a customer, replaces hooks in
 * f.deps, and then builds the widget and taps it. Each test function makes its own RetailFixture.
 * Much of the work finishes after the tap returns, so results are awaited or polled with the QTRY
 * macros, and a short fixed wait comes before some checks that nothing more has happened.
 */
#include "retail_fixture.h"
#include "test_registry.h"

#include "cart_replies.h"
#include "panel_fixture.h"
#include "providers/cart_panel/voucher_points_routing.h"
#include "providers/order/order_provider_internal.h"
#include "providers/retail/barcode_entry_controller.h"
#include "providers/retail/retail_home_rules.h"
#include "view/cart/voucher_points_hooks.h"
#include "view/retail/retail_cart.h"
#include "view/retail/retail_customer_panel.h"
#include "view/retail/retail_home_products.h"
#include "view/retail/retail_homepage.h"
#include "view/retail/retail_search_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace retailtest;
using view::SearchListItemCard;

namespace {

// Builds the item list of a cart reply with a single line in it. The default variable "0" makes a
// fixed-price line; prefill passes "2.5" to get a line with a typed amount. The item name already
// holds a character reference, which plusMinus relies on.
FakeJson lines(const char* rowId, int qty, const char* variable = "0") {
    FakeJson line = carttest::replies::serverLine("5", qty, 4);
    line["row_id"] = rowId;
    line["item_name"] = "Fish &amp; Chips";
    line["variable_price"] = variable;
    line["category_id"] = "7";
    return FakeJson::array({line});
}

// A server cart (a chosen table's) whose total is `total`.
void serverCart(RetailFixture& f, const FakeJson& items, double total = 22.5) {
    // A table's cart lives on the back end, also for a cashier.
    f.cart.order().enableActiveTableCartMode(true);
    f.cart.tables().selectInactiveTable({.id = QStringLiteral("4"), .name = QStringLiteral("T4")});
    FakeReply reply = carttest::replies::cartReply(items, "c-w");
    FakeJson body = FakeJson::parse(reply.body.toStdString());
    // Overwrites just the grand total in the reply, so a test can ask for a total of 0 on a cart
    // that still has lines.
    body["details"]["data"]["total"]["total"] = total;
    f.cart.backend.setReply("POST", "/loadCart", FakeReply::json(body));
    await(f.cart.order().loadCart(OrderProvider::LoadCartOptions{.tableNo = QStringLiteral("4")}));
    // On failure QCOMPARE returns from this helper and not from the test that called it: the test
    // is marked as failed, but its remaining steps still run.
    QCOMPARE(f.cart.order().onlineCartItems().size(), qsizetype(items.size()));
    // Drops the requests made while loading, so the counts in the tests begin at zero.
    f.cart.backend.clearRequests();
}

// Ana, with 120 points to redeem, as the cart's customer.
void selectCustomerWithPoints(RetailFixture& f) {
    // The available points must be above 0, because a customer without points is offered no redeem
    // input.
    f.cart.customers().setSelectedCustomer(model::CustomerDetailsModel::fromJson(
        FakeJson{{"client_id", "7"},
                 {"first_name", "Ana"},
                 {"available_points", 120},
                 {"available_points_label", "Available points: 120"}}));
}

// Looks through the labels of all top-level windows, as the dialog isn't reachable from the page
// under test. The text must match exactly, and hidden labels are passed over, so a closed dialog
// that still exists doesn't count.
bool dialogShows(const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QLabel* label : top->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
    return false;
}

} // namespace

class RetailScreensTest : public QObject {
    Q_OBJECT
private slots:
    void proceed_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("paymentOpened");
        QTest::addColumn<bool>("offlineForm");
        QTest::addColumn<bool>("negativeDialog");
        QTest::newRow("empty") << "cashier" << false << 0.0 << true << retail::kAddItems << 0
                               << false << false;
        // An empty QString in the message column stands for no message at all: the waiter's tap
        // has to be silent.
        QTest::newRow("waiter") << "waiter" << true << 22.5 << true << QString() << 0 << false
                                << false;
        QTest::newRow("online") << "cashier" << true << 22.5 << true << QString() << 1 << false
                                << false;
        QTest::newRow("total 0") << "cashier" << true << 0.0 << true << QString() << 0 << false
                                 << true;
        QTest::newRow("queued") << "cashier" << true << 22.5 << false << QString() << 1 << true
                                << false;
    }

    // "Proceed": refused on an empty cart, nothing for a waiter, the payment dialog with the
    // whole total due (its offline form while queued), or the message dialog for a total of 0.
    void proceed() {
        QFETCH(QString, user);
        QFETCH(bool, withLines);
        QFETCH(double, total);
        QFETCH(bool, connected);
        QFETCH(QString, message);
        QFETCH(int, paymentOpened);
        QFETCH(bool, offlineForm);
        QFETCH(bool, negativeDialog);
        RetailFixture f(user);
        int opened = 0;
        bool offline = false;
        double dueAtOpen = -1;
        // Stands in for the payment dialog and records how it was opened. The amount due is read
        // inside the hook, which shows that the page sets it before opening the dialog and not
        // afterwards.
        f.deps.openRetailPayment = [&](QWidget*, bool isOfflineMode) {
            ++opened;
            offline = isOfflineMode;
            dueAtOpen = f.cart.order().amountDue();
        };
        if (withLines)
            serverCart(f, lines("r1", 2), total);
        // The connection changes after the cart has been loaded, so the queued row works on a cart
        // that is already there.
        f.cart.connectivity.changeConnectivityStatus(connected);
        auto* page = f.show(new view::RetailHomepage(f.deps, false, true));
        page->rebuildBottomBar();
        // The button depends on the lines alone here: it is present for the waiter too, and absent
        // on the empty cart.
        QCOMPARE(page->proceedButton() != nullptr, withLines);
        // Called directly instead of clicking, because the empty cart has no button to click and
        // the refusal message must be tested all the same.
        await(page->pressProceed());
        QCOMPARE(f.cart.feedback.lastMessage(), message);
        QCOMPARE(opened, paymentOpened);
        // The recorded values mean something only if the hook ran; otherwise dueAtOpen is still
        // -1.
        if (opened) {
            QCOMPARE(offline, offlineForm);
            QCOMPARE(dueAtOpen, total);
        }
        // Polls until the dialog's state matches, giving it time to appear. In rows that expect no
        // dialog this passes at once when none is visible.
        QTRY_COMPARE(dialogShows(retail::kNegativeTotal), negativeDialog);
    }

    void redeem_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // A null string, as opposed to an empty one, marks the rows in which nothing may be sent;
        // redeem tests it with isNull.
        const QString none;
        QTest::newRow("letters") << "abc" << none;
        QTest::newRow("blanks") << "   " << none;
        QTest::newRow("zero") << "0" << none;
        QTest::newRow("negative") << "-5" << none;
        QTest::newRow("fraction") << "2.5" << none;
        // Blanks around the number are removed before sending: " 40 " goes out as "40".
        QTest::newRow("whole number") << " 40 "
                                      << "40";
    }

    // "Redeem" sends a whole number above 0 only.
    void redeem() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        RetailFixture f;
        QString got;
        int calls = 0;
        // Takes the place of the real operation, so the test sees the points text exactly as the
        // page hands it over and nothing goes to the back end.
        f.deps.cart.redeemPoints = [&](QWidget*, bool, QString points, double) {
            ++calls;
            got = points;
        };
        serverCart(f, lines("r1", 2));
        selectCustomerWithPoints(f);
        auto* page = f.show(new view::RetailHomepage(f.deps, false, true));
        page->rebuildBottomBar();
        // Stops the test here if the input is missing, since the lines below use the pointer.
        QVERIFY(page->pointsInput());
        // The page adds a space after the customer's own label text, which ends in "120".
        QCOMPARE(page->pointsLabel()->text(), QStringLiteral("Available points: 120 "));
        page->pointsInput()->setText(typed);
        QTest::mouseClick(page->redeemButton(), Qt::LeftButton);
        QCOMPARE(calls, sent.isNull() ? 0 : 1);
        QCOMPARE(got, sent);
        // Each refused entry must tell the user why, and the accepted one must leave no message.
        QCOMPARE(f.cart.feedback.lastMessage(),
                 sent.isNull() ? cartpanel::kRedeemInvalid : QString());
    }

    // The bottom bar of an empty cart: delivery shown as $0.00, no action but the settings'.
    void emptyBottomBar() {
        RetailFixture f;
        auto* page = f.show(new view::RetailHomepage(f.deps, true, true));
        QVERIFY(!page->proceedButton() && !page->resetButton() && !page->splitButton());
        QVERIFY(!page->pointsInput() && !page->voucherInput());
        bool delivery = false;
        const OrderProvider& order = f.cart.order();
        // Label and currency sign come from the order provider, so the check holds whatever their
        // wording. The result is or-ed over the rows, which means one matching row is enough.
        for (const cartpanel::TotalsRow& row : page->totalsRows())
            delivery = delivery || (row.label == order.deliveryChargeLabel() &&
                                    row.value == order.currencySymbol() + QStringLiteral("0.00"));
        QVERIFY(delivery);
        using L = retail::StartupLoad;
        // The same list, in the same order, as startupLoads returns for true and false in the
        // rules test.
        QCOMPARE(page->startedLoads(), (QList<L>{L::Tables, L::MerchantInfo, L::PaymentOptions,
                                                 L::Categories, L::Refresh, L::Bluetooth}));
        // The picture is saved for a person to look at; nothing compares it.
        page->grab().save(shotPath(QStringLiteral("retail-home-empty-1280")));
    }

    // Plus and minus hand the line's row to the cart engine: the back end gets the new count.
    void plusMinus_data() {
        QTest::addColumn<bool>("plus");
        QTest::addColumn<QString>("qty");
        // The line starts at 3, so plus must send 4 and minus 2: the request carries the new
        // count, not the step.
        QTest::newRow("plus") << true << "4";
        QTest::newRow("minus") << false << "2";
    }

    void plusMinus() {
        QFETCH(bool, plus);
        QFETCH(QString, qty);
        RetailFixture f;
        serverCart(f, lines("r7", 3));
        f.cart.backend.setReply("POST", "/addToCart", FakeReply::envelope(1, QStringLiteral("ok")));
        auto* cart = f.show(new view::RetailCart(f.deps.cart, &f.window));
        QCOMPARE(cart->lineWidgets().size(), 1);
        view::RetailCartItem* line = cart->lineWidgets().first();
        // Read before the tap and from the provider, so the request is checked against the row id
        // the cart really holds and not against the literal given to the helper.
        const QString line0RowId = f.cart.order().onlineCartItems().first().rowId;
        QVERIFY(!line0RowId.isEmpty());
        QTest::mouseClick(plus ? line->plusButton() : line->minusButton(), Qt::LeftButton);
        // The request goes out some time after the click returns, so the count is polled.
        QTRY_COMPARE(f.cart.backend.requestsTo(QStringLiteral("/addToCart")).size(), 1);
        const auto sent = f.cart.backend.requestsTo(QStringLiteral("/addToCart")).first();
        QCOMPARE(sent.formValue(QStringLiteral("qty")), qty);
        QCOMPARE(sent.formValue(QStringLiteral("row")), line0RowId);
        // The name is shown as stored, its character reference undecoded.
        QVERIFY(cart->lineWidgets().first()->nameLabel()->text().contains(
            QStringLiteral("Fish &amp;amp; Chips")));
    }

    // Three fast plus taps while the line's update is slow: one update.
    void plusWhileUpdating() {
        RetailFixture f;
        serverCart(f, lines("r7", 3));
        // The 300 ms delay keeps the first update open while the other two taps arrive.
        f.cart.backend.setReply(
            "POST", "/addToCart",
            FakeReply::envelope(1, QStringLiteral("ok")).delayed(std::chrono::milliseconds(300)));
        auto* cart = f.show(new view::RetailCart(f.deps.cart, &f.window));
        view::RetailCartItem* line = cart->lineWidgets().first();
        // The three calls run back to back without returning to the event loop in this test, so
        // the second and third can't be helped by a reply that has already come in.
        line->pressPlusMinus(true);
        line->pressPlusMinus(true);
        line->pressPlusMinus(true);
        const QString rowId = f.cart.order().onlineCartItems().first().rowId;
        // The guard is kept per row id and must be on right after the taps. The next line waits
        // for it to be released.
        QVERIFY(f.cart.order().isRowCountUpdating(rowId));
        QTRY_VERIFY(!f.cart.order().isRowCountUpdating(rowId));
        // Gives a request that was wrongly held back time to go out before the count is taken.
        QTest::qWait(100);
        QCOMPARE(f.cart.backend.requestsTo(QStringLiteral("/addToCart")).size(), 1);
        // Once the update and its reload have ended, the next tap goes through.
        cart->rebuild();
        // The line is fetched again because the rebuild may have replaced the widget that the
        // older pointer refers to.
        cart->lineWidgets().first()->pressPlusMinus(true);
        QTRY_COMPARE(f.cart.backend.requestsTo(QStringLiteral("/addToCart")).size(), 2);
    }

    void prefill_data() {
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("text");
        QTest::newRow("quantity 1") << 1 << "2.5";
        QTest::newRow("quantity 2") << 2 << "5.0";
    }

    // A variable-priced line: the entry holds the amount, there is no plus or minus.
    void prefill() {
        QFETCH(int, qty);
        QFETCH(QString, text);
        RetailFixture f;
        // The variable price "2.5" is what makes this a variable-priced line. For a quantity of 2
        // the entry must show 2.5 x 2 as "5.0".
        serverCart(f, lines("r8", qty, "2.5"));
        auto* cart = f.show(new view::RetailCart(f.deps.cart, &f.window));
        view::RetailCartItem* line = cart->lineWidgets().first();
        QCOMPARE(line->quantityEntry()->text(), text);
        // A null pointer here means the button was never made for this line, not that it is
        // hidden.
        QVERIFY(!line->plusButton());
    }

    // A retail line reads no settings: it draws before they are loaded.
    void drawsBeforeSettingsLoad() {
        RetailFixture f;
        AppSettingsProvider notLoaded;
        view::CartDeps deps = f.deps.cart;
        // Only this copy of the deps points at the unloaded provider. The provider is declared
        // before the line widget, so it outlives it.
        deps.appSettings = &notLoaded;
        model::OnlineCartItem item = model::OnlineCartItem::fromJson(lines("r1", 2)[0]);
        // A stack widget with a parent has to be declared after the fixture that owns the window.
        // It is then destroyed first and leaves its parent; in the other order the window would
        // delete an object it doesn't own.
        view::RetailCartItem line(item, &f.window, 0, 8, 8, deps);
        // Checked after the line is built, so it also shows that drawing the line didn't load the
        // settings.
        QVERIFY(!notLoaded.isLoaded());
        QVERIFY(line.plusButton());
        QVERIFY(line.minusButton());
        QVERIFY(line.deleteButton());
    }

    // A double tap on a result row adds the item once; the list hides at the first tap.
    void doubleTapAddsOnce() {
        RetailFixture f;
        auto* products = f.show(new view::RetailHomeProducts(f.deps, &f.window));
        products->applySizes(1280, 800);
        products->searchBar()->modeBox()->setChecked(true);
        QTest::qWait(150);
        QTest::keyClicks(products->searchBar()->field(), QStringLiteral("Tee"));
        QTRY_VERIFY(products->resultsList());
        QCOMPARE(products->resultRows().size(), 3); // one per size
        products->grab().save(shotPath(QStringLiteral("retail-results-1280")));
        // The second of the three size rows, which is why the cart line expected below is "Tee /
        // Medium".
        SearchListItemCard* row = products->resultRows().at(1);
        QTest::mouseClick(row, Qt::LeftButton);
        // Clicks the same pointer again, so the first tap must not delete the row on the spot,
        // even though the list is already gone from the widget's point of view.
        QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(!products->resultsList());
        QCOMPARE(products->searchBar()->field()->text(), QString());
        QTRY_COMPARE(f.cart.order().onlineCartItems().size(), qsizetype(1));
        // Waits for the addition to finish and then a little longer, so that a second one would
        // have shown up by the time the cart is checked.
        QTRY_VERIFY(!f.cart.order().isAdditionLoading());
        QTest::qWait(50);
        QCOMPARE(f.lineNames(), QStringList{"Tee / Medium"});
        // A second addition of the same item could merge into the existing line, so one line isn't
        // proof enough; the quantity must be 1 as well.
        QCOMPARE(f.cart.order().onlineCartItems().first().qty, 1);
    }

    // A row's price lines: an offer strikes the regular text above the discounted one.
    void resultRows() {
        RetailFixture f;
        f.search.changeSearchWithoutBarcode(true);
        QTest::qWait(150);
        auto* products = f.show(new view::RetailHomeProducts(f.deps, &f.window));
        // The search is awaited, so its result rows can be read straight away without polling.
        await(f.search.searchItems(QStringLiteral("o"), kDinein));
        QStringList texts;
        for (SearchListItemCard* row : products->resultRows())
            texts << row->entry().itemName + QLatin1Char(':') + row->priceTexts().join('|');
        // An offer gives two price texts, regular first and discounted second, joined here by a
        // bar.
        QVERIFY(texts.contains(QStringLiteral("Honey:Jar $5.00|Jar $4.00")));
        // A single text with no bar, as this row isn't on offer. The repeated 100 is part of the
        // expected text.
        QVERIFY(texts.contains(QStringLiteral("Olives:$4.00 per 100 100 g")));
        // The item without prices is never listed.
        for (SearchListItemCard* row : products->resultRows())
            QVERIFY(row->entry().itemName != QStringLiteral("Gift Card"));
    }

    // "Use Voucher" and "Redeem" route as the cart panels do: the till's own cart online to the
    // offline-cashier operations (the back end only prices it), a table's cart, or any cart once
    // queued, to the server operations, which refuse in queued mode themselves. The queued rows
    // tap while the buttons are still on screen, as when the connection drops under a finger.
    void voucherAndPointsRouting_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("cart");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("path"); // null: nothing is sent
        const QString none;
        // Makes eight rows, four states for each of the two buttons. The row names are put
        // together at run time, hence addRow with a format string.
        for (const char* button : {"voucher", "points"}) {
            const bool voucher = QLatin1String(button) == QLatin1String("voucher");
            const QString offlinePath = voucher ? QStringLiteral("/applyVoucher_offline")
                                                : QStringLiteral("/applyRedeemPoints_posoffline");
            const QString serverPath =
                voucher ? QStringLiteral("/applyVoucher") : QStringLiteral("/applyRedeemPoints");
            QTest::addRow("%s, till cart online", button)
                << button << "till" << false << true << offlinePath;
            QTest::addRow("%s, table cart online", button)
                << button << "table" << false << false << serverPath;
            // A queued till cart is the case where the route changes: local while online, but
            // server once queued, and then the operation itself refuses and sends nothing.
            QTest::addRow("%s, till cart queued", button)
                << button << "till" << true << false << none;
            QTest::addRow("%s, table cart queued", button)
                << button << "table" << true << false << none;
        }
    }
    void voucherAndPointsRouting() {
        QFETCH(QString, button);
        QFETCH(QString, cart);
        QFETCH(bool, queued);
        QFETCH(bool, local);
        QFETCH(QString, path);
        const bool voucher = button == QLatin1String("voucher");
        RetailFixture f;
        // The hooks as the application binds them, each tap's route noted on the way.
        view::bindVoucherPoints(f.deps.cart);
        QList<bool> routes;
        // Copies the bound hook before replacing it. The wrapper captures that copy by value;
        // calling through f.deps.cart instead would make it call itself without end.
        const auto applyVoucher = f.deps.cart.applyVoucher;
        f.deps.cart.applyVoucher = [&routes, applyVoucher](QWidget* w, bool goLocal, QString text,
                                                           double subtotal) {
            routes << goLocal;
            applyVoucher(w, goLocal, text, subtotal);
        };
        const auto redeemPoints = f.deps.cart.redeemPoints;
        f.deps.cart.redeemPoints = [&routes, redeemPoints](QWidget* w, bool goLocal, QString points,
                                                           double subtotal) {
            routes << goLocal;
            redeemPoints(w, goLocal, points, subtotal);
        };
        if (cart == QLatin1String("till")) {
            // Puts the till's cart in local storage and loads it from there, so no back-end cart
            // is involved. The table case goes through serverCart instead.
            carttest::CartFixture::storeCart(QStringLiteral("L-1"),
                                             {carttest::line("11", "2", "20.00", "10.00|1 L|1")});
            QVERIFY(f.cart.order().loadCartLocally(QStringLiteral("L-1")));
        } else {
            serverCart(f, lines("r1", 2));
        }
        selectCustomerWithPoints(f);
        const QStringList paths{"/applyVoucher_offline", "/applyVoucher",
                                "/applyRedeemPoints_posoffline", "/applyRedeemPoints"};
        // All four paths get a normal reply, so a tap sent down the wrong one is recorded and
        // counted like the right one.
        for (const QString& each : paths)
            f.cart.backend.setReply("POST", each, FakeReply::envelope(1, QStringLiteral("ok")));
        const model::UserDetailsModel user = await(LocalDatabase::getUserDetails());
        auto* page = f.show(new view::RetailHomepage(f.deps, false, true));
        page->rebuildBottomBar();
        QLineEdit* input = voucher ? page->voucherInput() : page->pointsInput();
        QPushButton* pressed = voucher ? page->voucherButton() : page->redeemButton();
        // Both widgets must exist before the connection drops, because the queued rows use these
        // same pointers afterwards.
        QVERIFY(input && pressed);
        input->setText(voucher ? QStringLiteral("SAVE10") : QStringLiteral("40"));
        // Forgets whatever was sent while the cart and page were set up, so the counts below
        // belong to the tap.
        f.cart.backend.clearRequests();
        if (queued)
            f.cart.connectivity.changeConnectivityStatus(false);
        // Asked after the connection change and before the tap, so the cart panels' rule judges
        // the same state that the retail page will see.
        const bool panelsGoLocal = cartpanel::voucherPointsGoLocal(f.cart.order(), user);

        pressed->click();

        // Checked without waiting: click() runs its handlers before it returns, so the wrapper has
        // already noted the route. The list must hold exactly one entry, which also rules out a
        // double call.
        QCOMPARE(routes, QList<bool>{local});
        // Ties the table to the cart panels: if their routing rule changes, this fails even where
        // the retail page still follows the table.
        QCOMPARE(local, panelsGoLocal);
        if (path.isNull()) {
            // No request is expected, so there is nothing to poll for; the wait lets a stray one
            // show up before the counts at the end.
            QTest::qWait(50);
            QVERIFY(f.cart.feedback.lastMessage().contains(
                QStringLiteral("unavailable while Offline mode is active")));
        } else {
            QTRY_COMPARE(f.cart.backend.requestsTo(path).size(), 1);
        }
        // A null path equals none of the four, so in the queued rows every path must have zero
        // requests. Otherwise the expected one is skipped and the other three must be untouched.
        for (const QString& each : paths)
            if (each != path)
                QCOMPARE(f.cart.backend.requestsTo(each).size(), 0);
    }
};

POS_TEST_CLASS(RetailScreensTest)
#include "tst_retail_screens.moc"
