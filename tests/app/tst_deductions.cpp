// A voucher and redeemed points on a cashier's till as the root builds it, over the fake back
// end and a real database file: whatever path takes a deduction off the cart (the offline switch
// in Settings, the order category switch, the customer cleared, a table's bill looked at, a saved
// cart resumed), the total shown, the order sent or queued and the rows stored agree on what is
// still taken off, and points are never sent for more than they lower the total. Beside it: a
// table's bill keeps its own cart id, a voucher's minimum is checked again as lines go, and a
// resumed cart of another category brings its menu.
#include "app/cart_wiring.h"
#include "app/connectivity_wiring.h"
#include "app/drawer_pages_wiring.h"
#include "app/navigator.h"
#include "database/daos/orders_dao.h"
#include "model/money.h"
#include "phone_till.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/table/table_provider.h"
#include "test_registry.h"
#include "till_pages.h"
#include "ui/confirm_dialog.h"
#include "view/cart/active_orders_cart_item_widget.h"
#include "view/cart/cart_helper.h"
#include "view/customer/customer_choice.h"
#include "view/home/drawer_entries.h"
#include "view/home/order_category_widget.h"
#include "view/settings/settings.h"
#include "view/split_bill/split_bill_screen.h"
#include "view/split_bill/split_share_dialog.h"
#include "view/table/active_orders_page.h"
#include "view/table/table_grid_view.h"

#include "all_pairs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

using phonetest::PhoneTill;
using testsupport::FakeJson;
using testsupport::FakeReply;
using testsupport::PairCase;

namespace deductiontest {

// The customer redeemPoints selects. A sale that still takes points off has to carry this id as
// its client_id.
const QString kClient = QStringLiteral("C-7");
// The cart id tableBill answers with. Finding it in a sale of the device's own lines means the
// table's cart leaked into the main cart.
const QString kTableCart = QStringLiteral("T-9");
// What the canned points answer takes off unless a test passes another worth. It matches 100
// points at 0.05 each, the figures used by redeemPoints and pointsAnswer.
constexpr double kPointsWorth = 5.0;
// Points redeemed on 20.00 that one line's removal leaves worth more than the 10.00 left.
constexpr double kPointsAboveHalf = 15.0;

FakeReply placedAnswer() {
    FakeJson details = FakeJson::object();
    details["order_number"] = "1001";
    details["order_id"] = "501";
    return FakeReply::envelope(1, QStringLiteral("Order placed"), details);
}

// Any kind other than "percent" gives the fixed voucher of 3. Without a minimum, min_order is sent
// as JSON null and not left out.
FakeJson voucherOf(const QString& kind, std::optional<double> minOrder) {
    FakeJson voucher = FakeJson::object();
    voucher["voucher_id"] = 4;
    voucher["merchant_id"] = 9;
    voucher["voucher_name"] = kind == QLatin1String("percent") ? "TEN" : "THREE";
    voucher["voucher_type"] = kind == QLatin1String("percent") ? "percentage" : "fixed";
    voucher["amount"] = kind == QLatin1String("percent") ? 10 : 3;
    voucher["min_order"] = minOrder ? FakeJson(*minOrder) : FakeJson();
    return voucher;
}

// The discount is the one for the subtotal at the time of applying. After an edit the tests expect
// the cart to work out its own figure: applied on 20.00 the percent voucher takes 2.00, and with
// the lines at 30.00 it has to take 3.00 although this answer still says 2.00.
FakeReply voucherAnswer(const QString& kind, double discount, std::optional<double> minOrder) {
    FakeJson details = FakeJson::object();
    details["can_use"] = 1;
    details["discount_amount"] = discount;
    details["voucher"] = voucherOf(kind, minOrder);
    return FakeReply::envelope(1, QStringLiteral("Voucher is valid"), details);
}

// The worth can be raised above what the cart will later hold, which is how the test of points
// exceeding the order gets its 15.00.
FakeReply pointsAnswer(double worth = kPointsWorth) {
    FakeJson details = FakeJson::object();
    details["can_apply"] = true;
    details["discount_amount"] = worth;
    details["redeem_value_one_point"] = 0.05;
    return FakeReply::envelope(1, QStringLiteral("Points redeemed"), details);
}

// A table's bill as "/loadCart_cashier" answers it: one line, under the back end's cart id; with
// `weighed`, a weighed line beside it (its amount is what "Update" changes).
FakeReply tableBill(bool weighed = false) {
    // Two at 4.50 make the 9.00 in the totals further down. Keep the two in step when changing
    // either.
    FakeJson line = FakeJson::parse(
        R"({"item_id":"5","row_id":"r5","item_name":"Soup","qty":2,"normal_price":4.5,)"
        R"("discounted_price":4.5,"sub_item":[]})");
    FakeJson details = FakeJson::object();
    details["cart_id"] = kTableCart.toStdString();
    details["data"] = FakeJson::object();
    details["data"]["item"] = FakeJson::array({line});
    // The totals below stay at 9 with this line too, so a test that asks for the weighed line must
    // not compare the bill's total.
    if (weighed)
        details["data"]["item"].push_back(FakeJson::parse(
            R"({"item_id":"6","row_id":"r6","item_name":"Prawns","qty":1,"normal_price":8,)"
            R"("discounted_price":8,"variable_price":"2","size_words":"Large","size_id":3,)"
            R"("category_id":"7","sub_item":[]})"));
    // The bill itself has no voucher, points, tax or tips. Whatever lowers its 9.00 on screen or
    // in a request can therefore only have come from the device's own cart.
    details["data"]["total"] = FakeJson::parse(
        R"({"subtotal":9,"taxable_total":0,"delivery_charges":0,"total":9,"tax":"0",)"
        R"("tax_label":"GST","tax_amt":"0","curr":"&#36;","mid":"9","discounted_amount":0,)"
        R"("merchant_discount_amount":0,"merchant_packaging_charge":0,"less_voucher":0,)"
        R"("voucher_type":"","tips":"0","tips_percent":"0","cart_tip_percentage":"0",)"
        R"("pts_redeem_amt":0,"voucher_value":"","voucher_types":"","calculation_method":1,)"
        R"("pts_redeem_amt_orig":0,"less_voucher_orig":0,"service_fee":0})");
    // Starts from the app's own empty details, so the answer has the same keys the model writes,
    // and only the table number differs.
    FakeJson cartDetails = cart::emptyCartDetails().toJson();
    cartDetails["table_number"] = "3";
    details["cart_details"] = cartDetails;
    return FakeReply::envelope(1, QStringLiteral("ok"), details);
}

// The id "3" is the one lookAtTableBill taps and the table number in tableBill, so the three have
// to change together.
FakeReply tableList() {
    FakeJson table = {{"id", "3"},
                      {"m_id", "9"},
                      {"m_user_id", "3"},
                      {"name", "Table 3"},
                      {"date_created", "2026-01-01"}};
    return FakeReply::envelope(1, QString(), FakeJson{{"tables", FakeJson::array({table})}});
}

// Gives the dish exactly one price, which is what callers rely on when they pass prices.first() to
// the cart.
model::ItemModel dish(const QString& id, const QString& price) {
    model::ItemModel item;
    item.itemId = id;
    item.catId = QStringLiteral("7");
    item.itemName = QStringLiteral("Dish ") + id;
    item.singleItem = 0;
    model::Price p;
    p.price = price;
    p.size = QStringLiteral("Regular");
    p.sizeId = 1;
    p.variablePrice = QStringLiteral("0");
    item.prices = {p};
    return item;
}

// Empty or unreadable text becomes 0, so a missing amount reads as 0.00 and fails a comparison
// with a real total.
double number(const QString& text) {
    return text.toDouble();
}

// What a sale went out or was kept with: the keys that tell its deductions.
struct SaleSeen {
    double grandTotal = -1;
    // These two flags tell whether the key is there, whatever it holds. A sale sent with an empty
    // voucher_name still counts as one with a voucher.
    bool voucher = false;
    bool points = false;
    double pointsAmount = 0;
    QString clientId;
    QString cartId;
};

// Reads a stored order. Values go through textForm, so an amount kept as a number and one kept as
// a string compare the same, and a key that is absent gives empty text.
SaleSeen fromJson(const model::Json& order) {
    SaleSeen seen;
    auto text = [&order](const char* key) {
        return order.contains(key) ? model::textForm(order[key]) : QString();
    };
    seen.grandTotal = number(text("grand_total"));
    seen.voucher = order.contains("voucher_name");
    seen.points = order.contains("points_apply");
    seen.pointsAmount = number(text("points_amount"));
    seen.clientId = text("client_id");
    seen.cartId = text("cart_id");
    return seen;
}

// Reads the same keys from the query of a sent request, so one set of checks can be run over the
// stored row and the request alike.
SaleSeen fromRequest(const testsupport::RecordedRequest& sent) {
    SaleSeen seen;
    seen.grandTotal = number(sent.queryValue(QStringLiteral("grand_total")));
    seen.voucher = sent.hasQuery(QStringLiteral("voucher_name"));
    seen.points = sent.hasQuery(QStringLiteral("points_apply"));
    seen.pointsAmount = number(sent.queryValue(QStringLiteral("points_amount")));
    seen.clientId = sent.queryValue(QStringLiteral("client_id"));
    seen.cartId = sent.queryValue(QStringLiteral("cart_id"));
    return seen;
}

// The cashier's till shared by the rows of one test function: one root, one back end.
struct DeductionTill {
    // One till is reused by the rows of all the test functions, so anything a row changes on it
    // has to be undone in startRow.
    PhoneTill till{PhoneTill::SignedIn{1280}};
    OrderProvider& order() { return till.order(); }
    QWidget* window() { return till.root->window(); }

    void resize(int width) {
        window()->resize(width, 800);
        PhoneTill::settle();
    }

    // Back to an empty cart, online, offline mode off, nothing stored of earlier rows.
    void startRow(int width) {
        // Pages and the last sale's notice go first, since a row that failed midway returns early
        // and may have left them open.
        till.closePages();
        closeSuccess();
        // The connection and the mode are restored before the cart is cleared and the category
        // changed, so those two run in the normal online state whatever the earlier row ended in.
        till.setOnline(true);
        till.setOfflineMode(false);
        order().clearCartLocally();
        // An earlier row may have ended on takeaway, and the totals and menus expected by the
        // tests start from dine-in.
        apptest::await(order().handleOnCategoryChange(OrderCategory::dinein, true));
        // Tests compare the number of stored orders with exactly one, so rows of earlier sales
        // must be gone.
        LocalDatabase::database().ordersDao().deleteAllOrders();
        // No table is occupied until lookAtTableBill or a test sets its own answer for the active
        // tables.
        for (const char* path : {"/AvailableTables", "/ActiveTables"})
            till.backend.setReply("POST", path,
                                  FakeReply::envelope(2, QStringLiteral("No tables")));
        till.backend.setReply("POST", "/payNow_pos", placedAnswer());
        // Puts the 5.00 answer back after a row that redeemed points worth 15.00.
        till.backend.setReply("POST", "/applyRedeemPoints_posoffline", pointsAnswer());
        resize(width);
        // Comes after the steps above because they may send requests of their own, and the tests
        // count what was sent from here on.
        till.backend.clearRequests();
        till.told.texts.clear();
    }

    // Two dishes at 10.00 through the cart engine's own add.
    void addLines() {
        // Dishes 11 and 12 at 10.00 bring an empty cart to 20.00. Paths that empty the cart call
        // this again, which is why one base amount serves for all of them.
        for (const QString& id : {QStringLiteral("11"), QStringLiteral("12")})
            addDish(id);
        PhoneTill::settle();
    }
    // QVERIFY inside a helper returns from the helper only. The test is marked as failed, but its
    // body goes on unless it asks currentTestFailed.
    void addDish(const QString& id) {
        const model::ItemModel item = dish(id, QStringLiteral("10.00"));
        QVERIFY(order().addToCartLocally(
            QStringLiteral("7"), QString(), id, &item, order().ensureLocalCartId(), QString(),
            item.prices.first(), QStringLiteral("1"), nullptr, QString()));
    }
    // The first line is looked up afresh on each turn because the list shrinks. Taking lines off
    // one by one differs from clearCartLocally: an applied voucher without a minimum is expected
    // to be on the cart still when lines are added again.
    void removeAllLines() {
        while (!order().onlineCartItems().isEmpty())
            QVERIFY(order().removeCartItemLocally(order().onlineCartItems().first().rowId));
        PhoneTill::settle();
    }

    // Needs lines in the cart and a working connection. The answer is prepared for the subtotal of
    // this moment, for example 2.00 for "percent" on 20.00, and has to be set before the request
    // goes out.
    void applyVoucher(const QString& kind, std::optional<double> minOrder = std::nullopt) {
        const double subtotal = model::roundMoney(order().foodTotal());
        const double discount = kind == QLatin1String("percent") ? subtotal / 10 : 3.0;
        till.backend.setReply("POST", "/applyVoucher_offline",
                              voucherAnswer(kind, discount, minOrder));
        order().setVoucherController(kind == QLatin1String("percent") ? QStringLiteral("TEN")
                                                                      : QStringLiteral("THREE"));
        QVERIFY(apptest::await(order().applyVoucherOfflineCashierOnly(subtotal)).has_value());
        PhoneTill::settle();
    }
    // The customer is selected before the points are redeemed, because the points belong to that
    // customer and must leave with them.
    void redeemPoints(double worth = kPointsWorth) {
        till.backend.setReply("POST", "/applyRedeemPoints_posoffline", pointsAnswer(worth));
        model::CustomerDetailsModel customer;
        customer.clientId = kClient;
        customer.firstName = QStringLiteral("Ana");
        customer.lastName = QStringLiteral("Reyes");
        customer.emailAddress = QStringLiteral("ana@shop.test");
        till.customers().setSelectedCustomer(customer);
        // Taken from the totals before any redemption, so a voucher already applied does not lower
        // the figure passed on.
        const double subtotal = order().orderTotalModel().subtotal.value_or(0.0);
        QVERIFY(
            apptest::await(order().redeemPointsOfflineCashierOnly(QStringLiteral("100"), subtotal))
                .has_value());
        PhoneTill::settle();
    }

    // Settings' offline switch, tapped as the cashier taps it.
    void tapOfflineSwitch(bool on) { apptest::tapOfflineSwitch(*till.root, on); }

    // The home's order category selector: the radio option, or at phone width the dropdown.
    void switchCategory(OrderCategory to) { apptest::switchCategory(*till.root, to); }

    // Clicks the button if one is visible. Where none is on screen it calls the same function the
    // phone's panel uses, so both widths go through one way of clearing.
    void tapClearCustomer() {
        QAbstractButton* clear = nullptr;
        for (auto* button :
             window()->findChildren<QAbstractButton*>(QStringLiteral("clearCustomerButton")))
            if (button->isVisible())
                clear = button;
        if (clear)
            clear->click();
        else
            view::clearCartCustomer(app::cartDeps(*till.root)); // what the phone's panel runs
        PhoneTill::settle();
    }

    // Table orders opened from the drawer, the occupied table tapped, its bill shown, `edit` done
    // on the page (when given), then left.
    void lookAtTableBill(FakeReply answer, bool waitForLines = true,
                         const std::function<void(view::ActiveOrdersPage*)>& edit = {}) {
        // Both answers are in place before the tap, since opening the page and tapping the table
        // set off the requests they serve.
        till.backend.setReply("POST", "/ActiveTables", tableList());
        till.backend.setReply("POST", "/loadCart_cashier", std::move(answer));
        view::ActiveOrdersPage* page =
            apptest::tapTableOnTableOrders(*till.root, QStringLiteral("3"));
        QVERIFY(page);
        // A refused or broken answer brings no lines, so callers expecting one pass false;
        // otherwise this wait would run out and fail the test.
        if (waitForLines)
            QTRY_VERIFY(!order().activeTableCartItems().isEmpty());
        // Waited for in both cases, so that a failed load has also ended and told the cashier
        // before the page is left.
        QTRY_VERIFY(!order().isActiveCartLoading());
        PhoneTill::settle();
        if (edit)
            edit(page);
        till.closePages();
    }

    // Pays the main cart whether the sale is sent or queued and returns whether it was placed.
    // Which of the two happened has to be read from the recorded requests.
    bool pay() {
        order().setSelectedPaymentOptionCode(QStringLiteral("cod"));
        const bool placed = apptest::await(order().placeOrderOfflineCashierOnly({}));
        PhoneTill::settle();
        // The notice is closed here so that it does not cover the window in the steps that follow.
        closeSuccess();
        return placed;
    }
    // The sale's success notice is closed with its "Close", as the cashier closes it.
    void closeSuccess() {
        // Does nothing when no dialog or notice is open, so it can be called at the start of a row
        // and repeatedly while waiting.
        till.closeDialogs();
        for (QPushButton* button : window()->findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == QLatin1String("Close"))
                button->click();
        PhoneTill::settle();
    }

    // The Total the cart panel shows, as text; empty when no total is on screen.
    QString shownTotal() {
        // Labels in hidden panels are passed over, as they could hold an older total. At phone
        // width there may be no visible one, and the caller has to allow for the empty text.
        for (QLabel* label : window()->findChildren<QLabel*>(QStringLiteral("totalValue")))
            if (label->isVisible())
                return label->text();
        return QString();
    }
};

// That person's "Pay Now" on the split screen, paid in cash with the due as received.
bool payShareInCash(DeductionTill& t, view::SplitBillCheckoutBase* screen, int person) {
    // The button is found by its object name, such as payButton_2 for person 2. A missing or
    // disabled button gives false, as does a dialog that fails to come up in three seconds.
    auto* pay = screen->findChild<QPushButton*>(QStringLiteral("payButton_%1").arg(person));
    if (!pay || !pay->isEnabled())
        return false;
    pay->click();
    view::SplitPaymentDialog* dialog = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                // A dialog that is closing can still be among the children, so it is skipped in
                // favour of the one just opened.
                for (auto* shown :
                     t.till.root->navigator().findChildren<view::SplitPaymentDialog*>())
                    if (!shown->isClosing())
                        dialog = shown;
                return dialog != nullptr;
            },
            3000))
        return false;
    // Tiles are matched by payment code and not by caption. The caller has to offer an option with
    // the code "cash" beforehand, or nothing is chosen here.
    for (QPushButton* tile : dialog->methodTiles())
        if (tile->property("paymentCode").toString() == QLatin1String("cash"))
            tile->click();
    PhoneTill::settle();
    dialog->confirmButton()->click();
    PhoneTill::settle();
    // True means the payment was confirmed, not that the order went out; the caller waits for the
    // request itself.
    return true;
}

std::unique_ptr<DeductionTill> s_deductionTill;

DeductionTill& sharedTill() {
    // Built on first use, because widgets can only be created once the application object exists,
    // which is not yet so when statics are initialised.
    if (!s_deductionTill)
        s_deductionTill = std::make_unique<DeductionTill>();
    return *s_deductionTill;
}

} // namespace deductiontest

using namespace deductiontest;

class TestDeductions : public QObject {
    Q_OBJECT
private slots:
    // Takes the till down while the application is still running. Left to the static's own
    // destruction, its widgets would outlive the application object.
    void cleanupTestCase() { s_deductionTill.reset(); }

    // A deduction dropped on any path goes from the total shown, the stored cart, the order sent
    // or queued and its stored row together; one kept stays in all of them; points go out only
    // with the customer they were redeemed for and never for more than they take off.
    void droppedDeductionGoesEverywhere_data() {
        // The test body compares these words by their exact text, and some by a part of it such as
        // "fixed" or "points". Renaming a value here without the body sends its rows down another
        // branch with no error.
        testsupport::pairRows(
            {{"path",
              {"offline switch", "order-type switch", "customer cleared", "another customer chosen",
               "table load", "resume", "resume with no connection", "resume online with points"}},
             {"deduction",
              {"voucher percent", "voucher fixed", "points", "voucher and points",
               "points worth more than the cart after an edit"}},
             {"then", {"queue the sale offline", "edit a line then pay", "pay online"}},
             {"width", {"desktop", "phone"}}},
            // The phone-size home has no order category selector.
            [](const PairCase& c) {
                // True keeps a row.
                return !(c.is("path", "order-type switch") && c.is("width", "phone"));
            },
            // The issue's own case: 13.00 with both, the switch, queued.
            {{"offline switch", "voucher and points", "queue the sale offline", "desktop"}});
    }
    void droppedDeductionGoesEverywhere() {
        QFETCH(PairCase, row);
        DeductionTill& t = sharedTill();
        // 420 gives the phone layout and 1280 the desktop one.
        t.startRow(row.is("width", "phone") ? 420 : 1280);
        OrderProvider& order = t.order();
        const QString path = row["path"];
        const bool hasVoucher = row["deduction"].startsWith(QLatin1String("voucher"));
        const bool pointsAbove =
            row.is("deduction", "points worth more than the cart after an edit");
        // The long name of the last deduction also contains "points", so it is ruled out first.
        // Its points are gone again before the path starts, and the row then expects no deduction
        // at all.
        const bool hasPoints = !pointsAbove && row["deduction"].contains(QLatin1String("points"));
        const QString voucherKind =
            row["deduction"].contains(QLatin1String("fixed")) ? "fixed" : "percent";

        t.addLines();
        // Kept now because clearing the cart ends its being the current one, and the resume paths
        // need the id to find the stored cart.
        const QString firstId = order.currentLocalCartId().value_or(QString());
        if (hasVoucher)
            t.applyVoucher(voucherKind);
        if (hasPoints)
            t.redeemPoints();
        if (pointsAbove) {
            // 15.00 of points on 20.00; a line goes and 10.00 is left: the points go with a word.
            t.redeemPoints(kPointsAboveHalf);
            QVERIFY(!order.onlineCartDetails().pointsApply.isEmpty());
            t.till.told.texts.clear();
            QVERIFY(order.removeCartItemLocally(order.onlineCartItems().last().rowId));
            PhoneTill::settle();
            QVERIFY(t.till.told.saw(OrderProvider::kPointsAboveOrder));
            QVERIFY(order.onlineCartDetails().pointsApply.isEmpty());
            QCOMPARE(order.orderTotalModel().total.value_or(-1), 10.0);
            // Brings the cart back to 20.00 so that this row shares the totals of the others. The
            // points must stay away although the order would now be large enough for them.
            t.addDish(QStringLiteral("12"));
            PhoneTill::settle();
        }
        // With the percent voucher and points this is 20.00 - 2.00 - 5.00 = 13.00, checked before
        // the path so that a later difference can only come from the path.
        const double before = 20.0 - (hasVoucher ? (voucherKind == "percent" ? 2.0 : 3.0) : 0.0) -
                              (hasPoints ? kPointsWorth : 0.0);
        QCOMPARE(order.orderTotalModel().total.value_or(-1), before);

        // The path.
        if (path == "offline switch") {
            t.tapOfflineSwitch(true);
        } else if (path == "order-type switch") {
            // Points of 5.00 cannot stand on an empty cart, so in this and the next two paths they
            // go with the lines, while the voucher stays and counts again once lines are back.
            t.removeAllLines();
            t.switchCategory(OrderCategory::takeaway);
            t.addLines();
        } else if (path == "customer cleared") {
            t.removeAllLines();
            t.tapClearCustomer();
            t.addLines();
        } else if (path == "another customer chosen") {
            t.removeAllLines();
            model::CustomerDetailsModel other;
            other.clientId = QStringLiteral("C-8");
            other.firstName = QStringLiteral("Ben");
            other.lastName = QStringLiteral("Ortiz");
            other.emailAddress = QStringLiteral("ben@shop.test");
            view::chooseCartCustomer(app::cartDeps(*t.till.root), other); // what the search runs
            PhoneTill::settle();
            t.addLines();
        } else if (path == "table load") {
            t.lookAtTableBill(tableBill());
        } else if (path == "resume") {
            order.clearCartLocally(); // the cart panel's clear keeps the stored cart
            // The cart was stored with its deductions while online. Resuming it in offline mode
            // has to leave them out.
            t.tapOfflineSwitch(true);
            t.till.resumeSaved(firstId);
            QCOMPARE(order.onlineCartItems().size(), 2);
        } else if (path == "resume with no connection" || path == "resume online with points") {
            order.clearCartLocally();
            if (path == "resume with no connection")
                t.till.setOnline(false); // offline mode stays off
            // The two paths differ only in the connection. Points come back in both, the voucher
            // only when online.
            t.till.resumeSaved(firstId);
            QCOMPARE(order.onlineCartItems().size(), 2);
        }

        // What follows.
        const QString then = row["then"];
        // Read after the path, because two of the paths switch offline mode on.
        const bool offlineMode = t.till.settings->isOfflineMode();
        const bool connectionLost = path == "resume with no connection";
        bool queued = offlineMode || connectionLost;
        // With the connection back the sale is sent, but a voucher dropped while it was away does
        // not return.
        if (connectionLost && then == "pay online") {
            t.till.setOnline(true); // the connection is back
            queued = false;
        }
        if (then == "queue the sale offline") {
            if (!offlineMode)
                t.till.setOnline(false); // the connection goes
            queued = true;
        } else if (then == "edit a line then pay") {
            // One more of the first 10.00 dish takes 20.00 to 30.00. Whether the sale is queued
            // stays as the path left it: sent after a table load, queued after the offline switch.
            const model::OnlineCartItem line = order.onlineCartItems().first();
            apptest::await(order.updatingOrderCartItemCount(line.categoryId, 0, true, line.itemId,
                                                            line, line.rowId, QString()));
            PhoneTill::settle();
        } else if (offlineMode) {
            // Reached by "pay online" after a path that switched offline mode on. The sale goes
            // out, yet the deductions dropped by the switch stay off.
            t.till.setOfflineMode(false);
            queued = false;
        }

        // What is still taken off: a voucher survives what leaves the cart kept here and online;
        // points only what keeps their customer.
        const bool keepVoucher = hasVoucher && !queued &&
                                 (path == "order-type switch" || path == "customer cleared" ||
                                  path == "another customer chosen" || path == "table load" ||
                                  path == "resume online with points");
        // Queueing plays no part here, unlike for the voucher: after a table load and a lost
        // connection the points are still taken off while the voucher is not.
        const bool keepPoints =
            hasPoints && (path == "table load" || path == "resume with no connection" ||
                          path == "resume online with points");
        const double base = then == "edit a line then pay" ? 30.0 : 20.0;
        // The percent voucher follows the lines and the points do not. A table load with both,
        // then an edit, gives 30.00 - 3.00 - 5.00 = 22.00.
        const double voucher = keepVoucher ? (voucherKind == "percent" ? base / 10 : 3.0) : 0.0;
        const double expected = base - voucher - (keepPoints ? kPointsWorth : 0.0);

        // On screen and in the cart engine's totals.
        QCOMPARE(order.orderTotalModel().total.value_or(-1), expected);
        QCOMPARE(order.orderTotalModel().lessVoucher.value_or(0), voucher);
        // The amount alone would not show a voucher still held at a discount of zero, so the
        // record is checked as well.
        QCOMPARE(order.appliedVoucher().has_value(), keepVoucher);
        QCOMPARE(!order.onlineCartDetails().pointsApply.isEmpty(), keepPoints);
        // At phone width the total may not be on screen, so an empty text is a failure on the
        // desktop only; a total that is shown has to be right at both widths.
        const QString shown = t.shownTotal();
        if (row.is("width", "desktop"))
            QVERIFY2(!shown.isEmpty(), "the cart panel shows no total");
        if (!shown.isEmpty())
            QVERIFY2(shown.contains(QString::number(expected, 'f', 2)), qPrintable(shown));
        if (path == "offline switch") {
            // What the cashier sees once the switch took the deductions off.
            t.window()->grab().save(
                QDir(QCoreApplication::applicationDirPath())
                    .filePath(QStringLiteral("deductions-dropped-%1.png").arg(row["width"])));
        }
        // The stored cart.
        const QString localId = order.currentLocalCartId().value_or(firstId);
        // Compared before paying, while the cart is still stored as an open one.
        const std::optional<model::CartHeaderSnapshot> header =
            LocalDatabase::getCartHeaderById(localId);
        QVERIFY(header);
        QCOMPARE(header->grandTotal, expected);
        // The stored payload must lose the key itself. A key left behind would bring the deduction
        // back when the cart is resumed.
        QCOMPARE(header->payloadJson.contains("voucher"), keepVoucher);
        QCOMPARE(header->payloadJson.contains("redeem_points_offline"), keepPoints);

        // The sale.
        QVERIFY(t.pay());
        // One row is expected for a sale that was sent as well as for a queued one.
        const std::vector<db::Order> rows =
            LocalDatabase::database().ordersDao().getOrdersFiltered(std::nullopt);
        QCOMPARE(rows.size(), size_t(1));
        // The stored order is always looked at, and the request joins it when there is one, so
        // both have to pass the same checks.
        std::vector<SaleSeen> seen{fromJson(rows.front().orderDataJson)};
        const auto sent = t.till.backend.requestsTo("/payNow_pos");
        QCOMPARE(sent.size(), queued ? 0 : 1);
        if (!queued)
            seen.push_back(fromRequest(sent.first()));
        for (const SaleSeen& sale : seen) {
            QCOMPARE(sale.grandTotal, expected);
            QCOMPARE(sale.voucher, keepVoucher);
            QCOMPARE(sale.points, keepPoints);
            // Points are only worth something with their customer, so amount and client id are
            // checked together.
            if (sale.points) {
                QCOMPARE(sale.pointsAmount, kPointsWorth);
                QCOMPARE(sale.clientId, kClient);
            }
            QVERIFY2(sale.cartId != kTableCart, "a local sale went out as the table's cart");
        }
        t.till.setOnline(true);
    }

    // A table's bill looked at on Table orders stays the table's, whatever the answer and
    // whatever the cashier changes on it there: a local sale afterwards goes out under no table
    // cart and under its own local ids, and a refusal always says something.
    void tableBillStaysApart_data() {
        testsupport::pairRows({{"answer",
                                {"accepted", "HTTP 500", "HTTP 404 with code 1", "dropped",
                                 "unreadable", "refused", "refused, no msg"}},
                               {"main cart", {"local lines", "empty"}},
                               // An edit on the bill: a weighed line's "Update", a line's delete
                               // (the bill's lines have no +/-).
                               {"edit on the bill", {"none", "Update", "delete"}},
                               {"width", {"desktop", "phone"}}},
                              // Only a bill on screen can be edited.
                              [](const PairCase& c) {
                                  // Keeps the rows without an edit and those whose bill was
                                  // accepted. In the others no bill comes up, so there would be no
                                  // line to edit.
                                  return c.is("edit on the bill", "none") ||
                                         c.is("answer", "accepted");
                              });
    }
    void tableBillStaysApart() {
        QFETCH(PairCase, row);
        DeductionTill& t = sharedTill();
        t.startRow(row.is("width", "phone") ? 420 : 1280);
        OrderProvider& order = t.order();
        const bool lines = row.is("main cart", "local lines");
        if (lines)
            t.addLines();
        // Empty when the main cart has no lines, and then not compared later.
        const QString ownId = order.currentLocalCartId().value_or(QString());
        const QString answer = row["answer"];
        const QString edit = row["edit on the bill"];
        // The weighed line is added for the edit rows only, because "Update" needs a line that has
        // that button.
        FakeReply reply = tableBill(edit != "none");
        // For both HTTP errors only the status changes and the body stays a good bill with code 1.
        // The load has to fail on the status and not take the bill from the body.
        if (answer == "HTTP 500") {
            reply.status = 500;
        } else if (answer == "HTTP 404 with code 1") {
            reply.status = 404;
        } else if (answer == "dropped") {
            reply = FakeReply::dropped();
        } else if (answer == "unreadable") {
            reply = FakeReply::raw("<html>busy</html>", "text/html");
        } else if (answer == "refused") {
            // A refusal with a message has to show that message; the one without falls back to the
            // general text.
            reply = FakeReply::envelope(0, QStringLiteral("Table is locked"));
        } else if (answer == "refused, no msg") {
            reply = FakeReply::envelope(0, QString());
        }
        // The back end names the bill's cart in its answer to an edit, as it does on a load.
        const FakeReply edited = FakeReply::envelope(
            1, QStringLiteral("done"), FakeJson{{"cart_id", kTableCart.toStdString()}});
        // An answer naming the table's cart is what could put that id on the main cart, so both
        // edit requests return it.
        t.till.backend.setReply("POST", "/addToCart_cashier", edited);
        t.till.backend.setReply("POST", "/removeCartItem_cahier_for_waiterorder", edited);
        const auto editBill = [&t, &edit](view::ActiveOrdersPage* page) {
            const QString path = edit == "Update"
                                     ? QStringLiteral("/addToCart_cashier")
                                     : QStringLiteral("/removeCartItem_cahier_for_waiterorder");
            // Ends up with the last matching line. Any line will do for a delete, while "Update"
            // takes only one that has the button, which is the weighed line.
            view::CartItemWidget* line = nullptr;
            for (auto* shown : page->findChildren<view::ActiveOrdersCartItemWidget*>())
                if (edit == "delete" || shown->updateButton())
                    line = shown;
            QVERIFY2(line, "no line of the bill to edit");
            if (edit == "Update") {
                line->quantityEntry()->setText(QStringLiteral("2.5"));
                QTest::mouseClick(line->updateButton(), Qt::LeftButton);
            } else {
                QTest::mouseClick(line->deleteButton(), Qt::LeftButton);
            }
            // The request is waited for before the loading flags. Asked at once, the flags could
            // still be down because the edit had not begun.
            QTRY_COMPARE(t.till.backend.requestsTo(path).size(), 1);
            QTRY_VERIFY(!t.order().isActiveCartUpdateCountLoading());
            QTRY_VERIFY(!t.order().isActiveCartDeletionLoading());
            QTRY_VERIFY(!t.order().isActiveCartLoading());
            PhoneTill::settle();
        };
        if (edit == "none")
            t.lookAtTableBill(reply, answer == "accepted");
        else
            t.lookAtTableBill(reply, true, editBill);
        // The checks inside lookAtTableBill and editBill return from those only, so the test stops
        // here when one of them failed.
        if (QTest::currentTestFailed())
            return;

        // The main cart must have no server cart id, whether it is absent or empty, since that id
        // would go out with the next local sale.
        QVERIFY2(!order.currentCartId() || order.currentCartId()->isEmpty(),
                 qPrintable(order.currentCartId().value_or(QString())));
        // The table's id is kept in its own place after the page is left, and a failed load leaves
        // none there.
        QCOMPARE(order.activeTableCartId().value_or(QString()),
                 answer == "accepted" ? kTableCart : QString());
        if (lines)
            QCOMPARE(order.currentLocalCartId().value_or(QString()), ownId);
        if (answer == "refused")
            QVERIFY(t.till.told.saw(QStringLiteral("Table is locked")));
        else if (answer != "accepted")
            QVERIFY(t.till.told.saw(OrderProvider::kLoadActiveCartFailed));
        // Catches the refusal without a message being passed on as blank text.
        for (const QString& text : t.till.told.texts)
            QVERIFY2(!text.trimmed().isEmpty(), "an empty message bar came up");

        // An empty main cart has nothing to sell, so those rows end with the checks above.
        if (lines) {
            QVERIFY(t.pay());
            const auto sent = t.till.backend.requestsTo("/payNow_pos");
            QCOMPARE(sent.size(), 1);
            // The query must not have the key at all, not even with an empty value.
            QVERIFY2(!sent.first().hasQuery(QStringLiteral("cart_id")),
                     qPrintable(sent.first().queryValue(QStringLiteral("cart_id"))));
            QVERIFY(sent.first().queryValue(QStringLiteral("table_number")) != "3");
            QCOMPARE(sent.first().queryValue(QStringLiteral("local_cart_id")), ownId);
            const auto rows = LocalDatabase::database().ordersDao().getOrdersFiltered(std::nullopt);
            QCOMPARE(rows.size(), size_t(1));
            const SaleSeen stored = fromJson(rows.front().orderDataJson);
            // The stored row may hold some cart id, so it is only required not to be the table's;
            // the local id below has to match exactly.
            QVERIFY2(stored.cartId != kTableCart, qPrintable(stored.cartId));
            QCOMPARE(
                model::textForm(rows.front().orderDataJson.value("local_cart_id", model::Json())),
                ownId);
        }
    }

    // This device's voucher and points are its own cart's: a table taken into table mode from
    // Table orders (its Proceed, its Continue Split) or from Offline Orders' Continue carries
    // none of them, on screen or in what is sent for the bill. They go from the device's cart as
    // the table comes in, from its stored record too: a Proceed discards that cart after asking,
    // a continued split leaves it stored at its full price.
    void tableTakenCarriesNoOwnDeduction_data() {
        testsupport::pairRows(
            {{"deduction", {"voucher", "points", "voucher and points"}},
             {"taken by",
              {"Table orders Proceed", "Table orders Continue Split", "Offline Orders Continue"}},
             {"width", {"desktop", "phone"}}});
    }
    void tableTakenCarriesNoOwnDeduction() {
        QFETCH(PairCase, row);
        DeductionTill& t = sharedTill();
        t.startRow(row.is("width", "phone") ? 420 : 1280);
        OrderProvider& order = t.order();
        const QString session = LocalDatabase::splitSessionIdForServerCart(kTableCart);
        // The session id is made from the same cart id in each row and startRow does not remove
        // sessions. A share left from an earlier row would change what remains to be paid.
        LocalDatabase::deleteSplitSession(session);
        model::PaymentOptionModel cash;
        // payShareInCash picks its tile by this code, so the list has to offer it before the split
        // screen opens.
        cash.paymentCode = QStringLiteral("cash");
        cash.paymentName = QStringLiteral("cash");
        cash.paymentLogo = QString();
        cash.isEnabledOffline = 1;
        order.setPaymentOptionsList({cash});

        // The device's own cart: 20.00 with its deductions.
        t.addLines();
        const QString ownId = order.currentLocalCartId().value_or(QString());
        const bool voucher = row["deduction"].contains(QLatin1String("voucher"));
        const bool points = row["deduction"].contains(QLatin1String("points"));
        if (voucher)
            t.applyVoucher(QStringLiteral("percent"));
        if (points)
            t.redeemPoints();
        QCOMPARE(order.orderTotalModel().total.value_or(-1),
                 20.0 - (voucher ? 2.0 : 0.0) - (points ? kPointsWorth : 0.0));
        PhoneTill::settle();

        // Table 3's bill of 9.00; a continued split has 4.50 of it taken in cash.
        const QString taken = row["taken by"];
        // Two of the three ways continue a split already begun; Proceed alone takes the whole
        // bill.
        const bool split = taken != "Table orders Proceed";
        t.till.backend.setReply("POST", "/ActiveTables", tableList());
        t.till.backend.setReply("POST", "/loadCart_cashier", tableBill());
        // The bill is set for both load addresses, because taking the table over may use another
        // one than looking at it on Table orders.
        t.till.backend.setReply("POST", "/loadCart", tableBill());
        t.till.backend.setReply("POST", "/payNow", placedAnswer());
        if (split) {
            // Person 1 has paid 4.50 of the 9.00 shared equally by two, which leaves 4.50 for
            // person 2 to pay below.
            const model::Json share = {{"person_id", 1},
                                       {"person_name", "Person 1"},
                                       {"amount", 4.5},
                                       {"payment_type", "cash"},
                                       {"paid_at", "2026-12-16T12:00:00.000"}};
            QVERIFY(
                LocalDatabase::saveSplitPaymentToCart(session, share, "$", "equal", 2, "3", 9.0));
        }
        std::shared_ptr<apptest::Watched> continued;
        if (taken == "Offline Orders Continue") {
            const auto header = LocalDatabase::getCartHeaderById(session);
            QVERIFY(header);
            // Started without waiting for its end, as the split screen it opens has to be paid
            // first. Its completion is checked after that screen has finished.
            continued = apptest::start(
                app::drawerPagesDeps(*t.till.root).continueSplit(t.window(), *header));
        } else {
            view::ActiveOrdersPage* page =
                apptest::tapTableOnTableOrders(*t.till.root, QStringLiteral("3"));
            QVERIFY(page);
            // The button's text shows that the stored split was found, or that there is none, so
            // waiting for it also waits for the bill.
            QTRY_VERIFY(page->checkoutButton() && page->checkoutButton()->isEnabled() &&
                        page->checkoutButton()->text() ==
                            (split ? QLatin1String("Continue Split") : QLatin1String("Proceed")));
            QTest::mouseClick(page->checkoutButton(), Qt::LeftButton);
            if (!split) {
                // Asked whether the cart on screen goes, the cashier says yes.
                (void)QTest::qWaitFor(
                    [&order] {
                        for (QWidget* window : QApplication::topLevelWidgets())
                            if (auto* ask = qobject_cast<ui::ConfirmDialog*>(window);
                                ask && ask->isVisible())
                                ask->accept();
                        // The wait polls this function, so a question that comes up late is still
                        // answered. A timeout is ignored here because the mode is checked again
                        // below.
                        return order.isActiveTableCartMode();
                    },
                    5000);
            }
        }
        // A guarded pointer, since the screen may be deleted when it finishes; it then turns null
        // and the later checks read that as finished.
        QPointer<view::SplitBillCheckoutBase> screen;
        if (split) {
            screen = apptest::waitingSplitScreen();
            QVERIFY(screen);
            // 9.00 less the 4.50 already taken, counted in cents.
            QCOMPARE(screen->state().remaining(), split::Cents(450));
        }
        QTRY_VERIFY(order.isActiveTableCartMode());
        QTRY_COMPARE(order.onlineCartItems().size(), 1);
        PhoneTill::settle();

        // The bill: the back end's total, nothing of this device's taken off it.
        QCOMPARE(order.currentCartId().value_or(QString()), kTableCart);
        // Carried over, the points would bring this to 4.00 and the ten percent voucher to 8.10.
        QCOMPARE(order.orderTotalModel().total.value_or(-1), 9.0);
        QCOMPARE(order.orderTotalModel().lessVoucher.value_or(0), 0.0);
        QVERIFY(!order.appliedVoucher());
        QVERIFY(order.onlineCartDetails().pointsApply.isEmpty());
        // The redemption's own record has to be empty too, as the cart details above hold only
        // what is shown of it.
        QVERIFY(!order.redeemPointsOfflineData().discountAmount);

        // The device's own cart.
        const auto own = LocalDatabase::getCartHeaderById(ownId);
        // A continued split leaves the device's cart behind at 20.00 with both lines and no
        // deduction keys; after a Proceed its record must be gone.
        if (split) {
            QVERIFY(own);
            QCOMPARE(own->grandTotal, 20.0);
            QVERIFY(!own->payloadJson.contains("voucher"));
            QVERIFY(!own->payloadJson.contains("redeem_points_offline"));
            QCOMPARE(PhoneTill::storedLines(ownId).size(), 2);
        } else {
            QVERIFY2(!own, "the cart discarded for the table is still stored");
        }

        // What is sent for the bill.
        if (split) {
            // Person 1 is already paid, so person 2's share completes the bill and sends the
            // order.
            QVERIFY(payShareInCash(t, screen, 2));
        } else {
            QVERIFY(t.pay());
        }
        // A table's split goes out as the table's order.
        const char* placed = split ? "/payNow" : "/payNow_pos";
        // Waited for, because the split screen sends its order after the confirming click has
        // returned.
        QTRY_COMPARE(t.till.backend.requestsTo(placed).size(), 1);
        const auto request = t.till.backend.requestsTo(placed).first();
        const SaleSeen sent = fromRequest(request);
        // The order carries the whole bill of 9.00, not the 4.50 share paid last.
        QCOMPARE(sent.grandTotal, 9.0);
        QVERIFY(!sent.voucher);
        QVERIFY(!sent.points);
        QCOMPARE(sent.cartId, kTableCart);
        (void)QTest::qWaitFor(
            [&] {
                // The success notice keeps the screen open and may come up at any time during the
                // wait, so closing it is tried on each poll.
                t.closeSuccess();
                return !screen || screen->isFinished();
            },
            5000);
        QVERIFY(!screen || screen->isFinished());
        if (continued)
            QTRY_VERIFY(continued->done);
        t.till.closePages();
    }

    // A voucher with a minimum order is taken off only while the lines reach it, whatever its
    // kind and however the lines went down; when it goes the cashier is told, and the total, the
    // stored cart and the sale agree.
    void voucherMinimumCheckedAgain_data() {
        // The edit leaves 15.00, so these values sit on the limit and just past it: a minimum of
        // 15.00 is still reached, 15.01 no longer is. The texts also appear in the expected
        // message, which is why they have two decimals.
        testsupport::pairRows({{"voucher", {"percent", "fixed"}},
                               {"minimum", {"none", "15.00", "15.01", "18.00"}},
                               {"edit", {"remove a line", "lower a quantity"}},
                               {"then", {"pay online", "queue the sale offline"}}});
    }
    void voucherMinimumCheckedAgain() {
        QFETCH(PairCase, row);
        DeductionTill& t = sharedTill();
        t.startRow(1280);
        OrderProvider& order = t.order();
        const std::optional<double> minimum = row.is("minimum", "none")
                                                  ? std::nullopt
                                                  : std::optional<double>(number(row["minimum"]));
        const bool removeLine = row.is("edit", "remove a line");
        // 20.00: 10.00 and two 5.00 lines, or 10.00 and one line of two at 5.00.
        auto add = [&order](const QString& id, const QString& price, const QString& qty) {
            const model::ItemModel item = dish(id, price);
            return order.addToCartLocally(QStringLiteral("7"), QString(), id, &item,
                                          order.ensureLocalCartId(), QString(), item.prices.first(),
                                          qty, nullptr, QString());
        };
        QVERIFY(add(QStringLiteral("11"), QStringLiteral("10.00"), QStringLiteral("1")));
        if (removeLine) {
            QVERIFY(add(QStringLiteral("12"), QStringLiteral("5.00"), QStringLiteral("1")));
            QVERIFY(add(QStringLiteral("13"), QStringLiteral("5.00"), QStringLiteral("1")));
        } else {
            QVERIFY(add(QStringLiteral("12"), QStringLiteral("5.00"), QStringLiteral("2")));
        }
        PhoneTill::settle();
        // Applied at 20.00, where each of the minimums is reached.
        t.applyVoucher(row["voucher"], minimum);
        QVERIFY(order.appliedVoucher());
        // Only messages caused by the edit may count for the check further down.
        t.till.told.texts.clear();

        // 20.00 down to 15.00.
        const int last = int(order.onlineCartItems().size()) - 1;
        // A copy, because the edit changes the list it comes from. In both cart layouts the last
        // line is the one that gives up 5.00.
        const model::OnlineCartItem line = order.onlineCartItems().at(last);
        if (removeLine) {
            QVERIFY(order.removeCartItemLocally(line.rowId));
        } else {
            // The false lowers the quantity, here from two to one at 5.00.
            apptest::await(order.updatingOrderCartItemCount(
                QStringLiteral("7"), last, false, line.itemId, line, line.rowId, QString()));
        }
        PhoneTill::settle();
        const double subtotal = 15.0;
        QCOMPARE(cart::cartSubtotal(order.cartItemList()), subtotal);
        // Reaching the minimum exactly is enough.
        const bool kept = !minimum || *minimum <= subtotal;
        QCOMPARE(order.appliedVoucher().has_value(), kept);
        // On 15.00 the percent voucher takes 1.50 and leaves 13.50, the fixed one takes 3.00 and
        // leaves 12.00. A dropped voucher leaves the full 15.00.
        const double voucher = kept ? (row.is("voucher", "percent") ? 1.5 : 3.0) : 0.0;
        QCOMPARE(order.orderTotalModel().lessVoucher.value_or(0), voucher);
        QCOMPARE(order.orderTotalModel().total.value_or(-1), subtotal - voucher);
        const QString told = OrderProvider::kVoucherBelowMinimum.arg(
            QStringLiteral("$") + (minimum ? row["minimum"] : QString()));
        // The message has to appear when the voucher goes and must not appear when it stays.
        QCOMPARE(t.till.told.saw(told), !kept);
        const auto header =
            LocalDatabase::getCartHeaderById(order.currentLocalCartId().value_or(QString()));
        QVERIFY(header);
        QCOMPARE(header->grandTotal, subtotal - voucher);
        QCOMPARE(header->payloadJson.contains("voucher"), kept);

        const bool queued = row.is("then", "queue the sale offline");
        if (queued)
            t.till.setOnline(false);
        // A kept fixed voucher, for example, gives 12.00 on a sale that is sent and 15.00 on one
        // that is queued.
        const double due = queued ? subtotal : subtotal - voucher; // the voucher goes offline
        QVERIFY(t.pay());
        const auto rows = LocalDatabase::database().ordersDao().getOrdersFiltered(std::nullopt);
        QCOMPARE(rows.size(), size_t(1));
        const SaleSeen stored = fromJson(rows.front().orderDataJson);
        QCOMPARE(stored.grandTotal, due);
        QCOMPARE(stored.voucher, kept && !queued);
        t.till.setOnline(true);
    }

    // A saved cart of another order category brings that category's menu with it; one of the
    // same category leaves the menu as it is.
    void resumedCategoryBringsItsMenu_data() {
        // Rows where both are the same category check that a resume leaves the right menu in
        // place.
        testsupport::pairRows({{"saved as", {"takeaway", "dinein"}},
                               {"shown before", {"dinein", "takeaway"}},
                               {"width", {"desktop", "phone"}}});
    }
    void resumedCategoryBringsItsMenu() {
        QFETCH(PairCase, row);
        DeductionTill& t = sharedTill();
        t.startRow(row.is("width", "phone") ? 420 : 1280);
        OrderProvider& order = t.order();
        CatItemProvider& catalogue = t.till.root->get<CatItemProvider>();
        // Each category's menu: its own category, its own price of the same dish.
        for (OrderCategory kind : {OrderCategory::dinein, OrderCategory::takeaway}) {
            model::CategoryModel category;
            // The id carries the category's name, so the first id in the catalogue tells which
            // menu is loaded.
            category.catId = lowerCaseName(kind) + QStringLiteral("-mains");
            category.categoryName = QStringLiteral("Mains");
            LocalDatabase::saveCategories({category}, lowerCaseName(kind));
            LocalDatabase::saveItems(category.catId,
                                     {dish(QStringLiteral("11"), kind == OrderCategory::dinein
                                                                     ? QStringLiteral("10.00")
                                                                     : QStringLiteral("8.00"))},
                                     lowerCaseName(kind));
        }
        const OrderCategory saved =
            row.is("saved as", "takeaway") ? OrderCategory::takeaway : OrderCategory::dinein;
        const OrderCategory shown =
            row.is("shown before", "takeaway") ? OrderCategory::takeaway : OrderCategory::dinein;
        // The cart is built in the category it is saved under, cleared so that only its stored
        // copy is left, and the other category is then shown.
        apptest::await(order.handleOnCategoryChange(saved, true));
        t.addLines();
        const QString id = order.currentLocalCartId().value_or(QString());
        order.clearCartLocally();
        apptest::await(order.handleOnCategoryChange(shown, true));
        PhoneTill::settle();
        // Makes sure the menu really is the one shown before; otherwise the checks after the
        // resume could pass without any change.
        QCOMPARE(catalogue.categoryList().value(0).catId,
                 lowerCaseName(shown) + QStringLiteral("-mains"));

        t.till.resumeSaved(id);
        QCOMPARE(order.orderCategory(), saved);
        // The order's category is right as soon as the cart is resumed, while the menu may follow
        // a little later and is waited for.
        QTRY_COMPARE(catalogue.categoryList().value(0).catId,
                     lowerCaseName(saved) + QStringLiteral("-mains"));
        // The selected category has to move too, since an id from the former menu does not exist
        // in the new one.
        QTRY_COMPARE(catalogue.selectedCategoryId(),
                     lowerCaseName(saved) + QStringLiteral("-mains"));
    }

    // Seeded sequences of what a cashier does to a cart with a voucher and points on it; after
    // every step the total shown, the engine's records, the stored cart and (after a sale) the
    // order stored agree, and nothing is taken off that nothing backs. A failure names its seed
    // and its steps.
    void deductionSequences_data() {
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : {11u, 29u, 47u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void deductionSequences() {
        QFETCH(quint32, seed);
        DeductionTill& t = sharedTill();
        t.startRow(1280);
        OrderProvider& order = t.order();
        // The standard fixes the numbers this generator gives for a seed, so a failing seed
        // replays the same draws on any platform.
        std::mt19937 random(seed);
        QStringList steps;
        // Each add uses an id not used before in the sequence, so it makes a new line and does not
        // raise the quantity of another.
        int nextItem = 20;
        double paidTotal = -1;
        // Takes the remainder and not a standard distribution, whose results differ between
        // libraries. Adding, removing or reordering a call to it changes everything a seed does
        // from that point on.
        const auto pick = [&random](int n) { return int(random() % quint32(n)); };
        // Returns the byte array itself, so the pointer taken with constData() stays valid until
        // the check using it is done.
        const auto failure = [&steps, seed](const char* what) {
            return QStringLiteral("%1; seed %2; steps: %3")
                .arg(QString::fromUtf8(what))
                .arg(seed)
                .arg(steps.join(QStringLiteral(", ")))
                .toUtf8();
        };
        // A step that does not fit the present state is skipped with continue and not listed, so a
        // sequence may have fewer than 28 real steps.
        for (int step = 0; step < 28; ++step) {
            // Read again on each turn, as earlier steps switch the mode and the connection.
            const bool offlineMode = t.till.settings->isOfflineMode();
            const bool connected = t.till.root->get<ConnectivityProvider>().isConnected();
            const bool lines = !order.onlineCartItems().isEmpty();
            paidTotal = -1;
            // Adding a line has two of the eleven numbers, so it comes up twice as often as any
            // other step and the cart keeps filling.
            switch (pick(11)) {
            case 0:
            case 1: {
                const QString id = QString::number(nextItem++);
                // A lone 4.00 dish is worth less than the 5.00 of points and less than the minimum
                // of 12.00, so removing lines often crosses both limits.
                const model::ItemModel item =
                    dish(id, pick(2) ? QStringLiteral("10.00") : QStringLiteral("4.00"));
                steps << QStringLiteral("add ") + item.prices.first().price.value_or(QString());
                order.addToCartLocally(QStringLiteral("7"), QString(), id, &item,
                                       order.ensureLocalCartId(), QString(), item.prices.first(),
                                       QStringLiteral("1"), nullptr, QString());
                break;
            }
            case 2:
                if (!lines)
                    continue;
                steps << QStringLiteral("remove a line");
                order.removeCartItemLocally(
                    order.onlineCartItems().at(pick(int(order.onlineCartItems().size()))).rowId);
                break;
            case 3: {
                if (!lines)
                    continue;
                const int index = pick(int(order.onlineCartItems().size()));
                const model::OnlineCartItem line = order.onlineCartItems().at(index);
                // A line with a quantity below two can only go up, so "minus" never takes a line
                // away; removing is a step of its own.
                const bool up = line.qty < 2 || pick(2);
                steps << (up ? QStringLiteral("plus") : QStringLiteral("minus"));
                apptest::await(order.updatingOrderCartItemCount(
                    QStringLiteral("7"), index, up, line.itemId, line, line.rowId, QString()));
                break;
            }
            case 4: {
                // Applying asks the back end, so it needs a connection and offline mode off, and a
                // cart holds one voucher at a time.
                if (!lines || offlineMode || !connected || order.appliedVoucher())
                    continue;
                const QString kind = pick(2) ? QStringLiteral("percent") : QStringLiteral("fixed");
                const std::optional<double> minimum =
                    pick(2) ? std::nullopt : std::optional<double>(12.0);
                const double subtotal = model::roundMoney(cart::cartSubtotal(order.cartItemList()));
                if (minimum && subtotal < *minimum)
                    continue; // the back end would refuse it
                steps << QStringLiteral("voucher ") + kind + (minimum ? " min 12" : "");
                t.applyVoucher(kind, minimum);
                break;
            }
            case 5: {
                // Same conditions as for the voucher, here with no points redeemed yet.
                if (!lines || offlineMode || !connected ||
                    !order.redeemPointsOfflineData().pointsApply.value_or(QString()).isEmpty())
                    continue;
                if (order.orderTotalModel().subtotal.value_or(0.0) < kPointsWorth)
                    continue; // worth more than the order: the back end would refuse it
                steps << QStringLiteral("points");
                t.redeemPoints();
                break;
            }
            case 6:
                steps << (offlineMode ? QStringLiteral("offline mode off")
                                      : QStringLiteral("offline switch on"));
                if (offlineMode)
                    t.till.setOfflineMode(false);
                else
                    t.tapOfflineSwitch(true);
                break;
            case 7:
                steps << (connected ? QStringLiteral("connection lost")
                                    : QStringLiteral("connection back"));
                t.till.setOnline(!connected);
                break;
            case 8:
                // The category is switched on an empty cart only; with lines in it the step clears
                // the customer instead.
                if (lines) {
                    steps << QStringLiteral("clear customer");
                    t.tapClearCustomer();
                } else {
                    steps << QStringLiteral("category switch");
                    t.switchCategory(order.orderCategory() == OrderCategory::dinein
                                         ? OrderCategory::takeaway
                                         : OrderCategory::dinein);
                }
                break;
            case 9: {
                if (!lines)
                    continue;
                steps << QStringLiteral("park and resume");
                // The id has to be read before the clear, after which the cart is no longer the
                // current one.
                const QString id = order.currentLocalCartId().value_or(QString());
                order.clearCartLocally();
                t.till.resumeSaved(id);
                break;
            }
            case 10: {
                if (!lines)
                    continue;
                steps << QStringLiteral("pay");
                // Leaves this sale as the only stored order, so the row read below must be its
                // own.
                LocalDatabase::database().ordersDao().deleteAllOrders();
                t.till.backend.clearRequests();
                // Total, deductions and queueing are read before paying, because the sale empties
                // the cart they belong to.
                paidTotal = order.orderTotalModel().total.value_or(-1);
                const bool voucher = order.appliedVoucher().has_value();
                const bool points = !order.onlineCartDetails().pointsApply.isEmpty();
                const bool queued = order.shouldQueueOrders();
                QVERIFY2(t.pay(), failure("the sale was not placed").constData());
                const auto rows =
                    LocalDatabase::database().ordersDao().getOrdersFiltered(std::nullopt);
                QVERIFY2(rows.size() == 1, failure("not one stored order").constData());
                const SaleSeen sale = fromJson(rows.front().orderDataJson);
                // qFuzzyCompare is relative and does not work when one side is 0, so both sides
                // are raised by 1. A cart can come down to 0.00 here.
                QVERIFY2(qFuzzyCompare(sale.grandTotal + 1, paidTotal + 1),
                         failure("the order's total is not the total shown").constData());
                QVERIFY2(sale.voucher == (voucher && !queued), failure("voucher keys").constData());
                QVERIFY2(sale.points == points, failure("points keys").constData());
                if (sale.points)
                    QVERIFY2(sale.clientId == kClient,
                             failure("points without their customer").constData());
                // Continues the loop, not the switch: the cart is sold, and the checks for an open
                // cart are passed over.
                continue;
            }
            }
            PhoneTill::settle();
            t.till.closePages();

            // What must hold after every step.
            const double subtotal = model::roundMoney(cart::cartSubtotal(order.cartItemList()));
            // Refers to the engine's own record after the step, so it shows a voucher the step has
            // just dropped as gone.
            const std::optional<model::VoucherModel>& voucher = order.appliedVoucher();
            double expectedVoucher = 0;
            if (voucher) {
                const bool percent =
                    voucher->voucherType.value_or(QString()).contains(QLatin1String("percentage"));
                // The fixed voucher cannot take off more than the lines are worth, so on an
                // emptied cart it counts as 0.
                expectedVoucher =
                    percent ? model::roundMoney(subtotal / 10) : std::min(3.0, subtotal);
                QVERIFY2(!voucher->minOrder || subtotal >= *voucher->minOrder,
                         failure("a voucher below its minimum").constData());
            }
            const bool points = !order.onlineCartDetails().pointsApply.isEmpty();
            // What the cart details show and what the redemption recorded are kept apart, and
            // dropping one without the other would let the points return.
            QVERIFY2(points == order.redeemPointsOfflineData().discountAmount.has_value(),
                     failure("points shown without their record, or the other way").constData());
            // Asks about the mode only. A lost connection alone does not take the points off, so
            // it is not tested here.
            if (t.till.settings->isOfflineMode())
                QVERIFY2(!voucher && !points, failure("a deduction in offline mode").constData());
            if (points)
                QVERIFY2(t.till.customers().selectedCustomer().clientId == kClient,
                         failure("points without their customer").constData());
            const double afterVoucher = std::max(0.0, subtotal - expectedVoucher);
            // Lines of 8.00 less the fixed 3.00 leave 5.00, which the points may just use up. The
            // small margin absorbs rounding of the doubles.
            if (points)
                QVERIFY2(kPointsWorth <= afterVoucher + 1e-9,
                         failure("points worth more than they lower").constData());
            // The checks above hold for an empty cart too; the ones below need a shown total and a
            // stored cart.
            if (order.onlineCartItems().isEmpty())
                continue;
            const double expected = model::roundMoney(afterVoucher - (points ? kPointsWorth : 0));
            QVERIFY2(qFuzzyCompare(order.orderTotalModel().total.value_or(-1) + 1, expected + 1),
                     failure("the total shown").constData());
            QVERIFY2(qFuzzyCompare(order.orderTotalModel().lessVoucher.value_or(0) + 1,
                                   expectedVoucher + 1),
                     failure("the voucher discount shown").constData());
            const QString shown = t.shownTotal();
            // Looks for the amount within the label, whose text may hold more than the number. The
            // sequence runs at desktop width, so a total has to be visible.
            QVERIFY2(shown.contains(QString::number(expected, 'f', 2)),
                     failure("the Total label").constData());
            const auto header =
                LocalDatabase::getCartHeaderById(order.currentLocalCartId().value_or(QString()));
            // Compared only when the current cart has a stored record.
            if (header) {
                QVERIFY2(qFuzzyCompare(header->grandTotal + 1, expected + 1),
                         failure("the stored cart's total").constData());
                QVERIFY2(header->payloadJson.contains("voucher") == voucher.has_value(),
                         failure("the stored cart's voucher").constData());
                QVERIFY2(header->payloadJson.contains("redeem_points_offline") == points,
                         failure("the stored cart's points").constData());
            }
        }
        t.till.setOnline(true);
    }
};

POS_TEST_CLASS(TestDeductions)
#include "tst_deductions.moc"
