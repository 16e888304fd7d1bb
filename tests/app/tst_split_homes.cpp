// A split bill with a share already taken, seen from every home a cashier can be on: the
// restaurant home and the retail home, at desktop and phone width, online, in offline mode and
// without a connection, for the device's own cart and for a table's bill taken over from Table
// orders. The homes are the ones the root builds for a signed-in cashier.
#include "all_pairs.h"
#include "app/checkout_wiring.h"
#include "app/drawer_pages_wiring.h"
#include "phone_till.h"
#include "providers/split_bill/stored_split.h"
#include "split_root.h"
#include "table_bill.h"
#include "test_paths.h"
#include "test_registry.h"
#include "till_pages.h"
#include "view/cart/cart.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/checkout/checkout_dialogs.h"
#include "view/checkout/payment_dialog.h"
#include "view/drawer_pages/drawer_pages_deps.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/drawer_entries.h"
#include "view/retail/retail_homepage.h"
#include "view/table/active_orders_page.h"
#include "view/table/table_grid_view.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>

using namespace splitapp;
using testsupport::PairCase;

namespace {

// The buttons of the window a cashier can see now, by their text.
QList<QPushButton*> shownButtons(QWidget* window, const QString& text) {
    QList<QPushButton*> out;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == text)
            out << b;
    return out;
}

// Where the homes' pictures go, beside the test.
QString splitHomesPictures() {
    const QString folder = testsupport::besideTest("pictures");
    QDir().mkpath(folder);
    return folder;
}

bool phoneWidth(const PairCase& row) {
    return row.is("width", "phone");
}

bool tableBillRow(const PairCase& row) {
    return row.has("cart") && row.is("cart", "a table's bill");
}

// Where the split's record is kept: under the cart's local id, or under the table's cart.
QString splitRecordOf(const PairCase& row) {
    return tableBillRow(row) ? kTableSession : kOwnCart;
}

// The shares stored in a split's record; none when there is no record.
size_t sharesStoredIn(const QString& record) {
    const model::Json payload = payloadOf(record);
    return payload.is_object() ? payload.value("split_payments", model::Json::array()).size() : 0u;
}

// The cart the row is about on the home: the device's own three lines, or table 3's bill
// (three lines of 30.00) taken over through the drawer's Table orders and its Proceed.
void loadCartOfRow(SplitRoot& r, const PairCase& row) {
    if (!tableBillRow(row)) {
        r.loadOwnCart();
        return;
    }
    QVERIFY(takeOverTable3(r));
    QVERIFY(r.order().isActiveTableCartMode());
    QCOMPARE(r.order().currentCartId().value_or(QString()), QStringLiteral("srv-9"));
}

// The home's cart on screen: at phone width the cart tab is opened first.
void showCartOf(SplitRoot& r, const PairCase& row) {
    QWidget* window = r.root->window();
    if (phoneWidth(row)) {
        view::BottomNavBarMobile* bar = nullptr;
        QTRY_VERIFY((bar = window->findChild<view::BottomNavBarMobile*>()) != nullptr);
        apptest::tapInWindowOf(bar->cartTab());
        SplitRoot::settle();
    }
}

// The home's own "Split Payment" button.
QPushButton* homeSplitButton(SplitRoot& r) {
    for (QPushButton* b :
         r.root->window()->findChildren<QPushButton*>(QStringLiteral("splitPaymentButton")))
        if (b->isVisible())
            return b;
    return nullptr;
}

// A cashier's home with the three-line cart (90.00) on screen and 45.00 of it taken as Person 1's
// share through the home's "Split Payment", in cash or by card; the split screen is left again,
// or the till is killed and the split continued from the Offline Orders list and then left.
//
// On a table's bill "over a smaller bill" is the table's bill gone down to 30.00 on the back end
// by the time it is continued: the split opens paid in full (more was taken than the bill now
// is), and once left the bill stays on the home with the record of 45.00.
// The cart of `loaded` on the home, shown as `shown` asks, and the split screen opened from the
// home's "Split Payment"; null when a step failed.
QPointer<view::SplitBillCheckoutBase> openSplitFromHome(SplitRoot& r, const PairCase& loaded,
                                                        const PairCase& shown) {
    loadCartOfRow(r, loaded);
    if (QTest::currentTestFailed())
        return nullptr;
    showCartOf(r, shown);
    QPushButton* split = nullptr;
    if (!QTest::qWaitFor([&] { return (split = homeSplitButton(r)) != nullptr; }, 5000))
        return nullptr;
    apptest::tapInWindowOf(split);
    return apptest::waitingSplitScreen();
}

// The row's connection: offline mode turned on in Settings, or the link reported down.
void enterModeOfRow(SplitRoot& r, const PairCase& row) {
    if (row.is("mode", "offline mode"))
        r.settings->setIsOfflineMode(true);
    else if (row.is("mode", "no connection"))
        r.links.report({});
    SplitRoot::settle();
    QTest::qWait(30);
    SplitRoot::settle();
}

// The person whose share the row takes first: Person 1 unless the row names another.
qint64 firstPayerOf(const PairCase& row) {
    return row.has("first payer") && row.is("first payer", "Person 2") ? 2 : 1;
}

// That person's share paid in cash, or by card with the page reaching its paid address.
bool payFirstShare(SplitRoot& r, view::SplitBillCheckoutBase* screen, bool card,
                   qint64 person = 1) {
    if (!card)
        return r.payByCash(screen, person);
    QPointer<ShareCardWindow> window = r.payByCard(screen, person);
    if (!window)
        return false;
    window->reach(r.base() + QStringLiteral("/pos/api/windverify_cart?token=T"));
    return true;
}

void takeFirstShare(SplitRoot& r, const PairCase& row) {
    QPointer<view::SplitBillCheckoutBase> screen = openSplitFromHome(r, row, row);
    QVERIFY(screen);
    QVERIFY(payFirstShare(r, screen, row.is("share", "card"), firstPayerOf(row)));
    QTRY_COMPARE(payloadOf(splitRecordOf(row)).value("split_payments", model::Json::array()).size(),
                 1u);
    QTRY_VERIFY(screen && !screen->state().isProcessingPayment());
    r.leave(screen,
            phoneWidth(row) ? QStringLiteral("app bar back") : QStringLiteral("back arrow"));
    QTRY_VERIFY(!screen || screen->isFinished());
    if (row["then"].startsWith(QLatin1String("restart, Offline Orders Continue"))) {
        r.killAndRestart();
        std::optional<model::CartHeaderSnapshot> listed;
        for (const auto& h : LocalDatabase::getSplitInProgressCarts())
            if (h.localCartId == splitRecordOf(row))
                listed = h;
        QVERIFY(listed);
        const view::DrawerPagesDeps pages = app::drawerPagesDeps(*r.root);
        // Over a smaller bill the split opens all the same, paid in full.
        if (row.is("then", "restart, Offline Orders Continue over a smaller bill")) {
            r.backend.setReply("POST", "/loadCart_cashier", table3Bill(1));
            r.backend.setReply("POST", "/loadCart", table3Bill(1));
        }
        auto continued = apptest::start(pages.continueSplit(r.root->window(), *listed));
        QPointer<view::SplitBillCheckoutBase> again = apptest::waitingSplitScreen();
        QVERIFY(again);
        // The stored share is the person's who paid it, whichever that was.
        const qint64 payer = firstPayerOf(row);
        QVERIFY(again->state().person(payer)->paid);
        QVERIFY(!again->state().person(payer == 1 ? 2 : 1)->paid);
        if (auto* close = again->findChild<QPushButton*>(QStringLiteral("closeButton"));
            close && close->isVisible())
            close->click(); // paid in full: its Close
        else
            r.leave(again, phoneWidth(row) ? QStringLiteral("app bar back")
                                           : QStringLiteral("back arrow"));
        QTRY_VERIFY(!again || again->isFinished());
        QTRY_VERIFY(continued->done);
        showCartOf(r, row);
    }
    enterModeOfRow(r, row);
}

const QList<testsupport::PairDimension> kHomeDims{
    {"home", {"restaurant", "retail"}},
    {"width", {"desktop", "phone"}},
    {"mode", {"online", "offline mode", "no connection"}},
    {"share", {"cash", "card"}},
    {"then",
     {"screen left", "restart, Offline Orders Continue",
      "restart, Offline Orders Continue over a smaller bill"}},
    {"cart", {"own cart", "a table's bill"}},
    {"first payer", {"Person 1", "Person 2"}}};

// A table is taken over from the restaurant home's Table orders; only a table's bill can shrink
// on the back end.
bool splitHomeRowAllowed(const PairCase& c) {
    if (c.is("cart", "a table's bill") && c.is("home", "retail"))
        return false;
    if (c.is("then", "restart, Offline Orders Continue over a smaller bill") &&
        !c.is("cart", "a table's bill"))
        return false;
    return true;
}

} // namespace

class TstSplitHomes : public QObject {
    Q_OBJECT

private slots:
    // From the first stored share no home offers the whole bill: no "Pay Now" or "Proceed", the
    // split banner with "Open" in their place, and a whole-bill payment started by a button drawn
    // before the share (the retail "Proceed", the payment dialog) is refused: no order is placed
    // and the record of the share stays. "Open" goes on with the split.
    void wholeBillNeverOfferedOverShares_data() {
        // A phone's cart panel can miss the stored shares only after a restart, for one cart or
        // the other: every meeting of width, what came after the share and the cart is held.
        testsupport::strongerRows(
            kHomeDims, {3, {"width", "then", "cart"}}, splitHomeRowAllowed,
            // The retail home of the report: 45.00 taken, then Proceed.
            {{"retail", "desktop", "online", "cash", "screen left", "own cart", "Person 1"}});
    }
    void wholeBillNeverOfferedOverShares() {
        QFETCH(PairCase, row);
        SplitRoot r(phoneWidth(row) ? 400 : 1280, SplitRoot::Home{row.is("home", "retail")});
        r.backend.setReply("POST", "/payNow_pos", placedReply());
        takeFirstShare(r, row);
        if (QTest::currentTestFailed())
            return;
        QWidget* window = r.root->window();
        const bool smaller = row.is("then", "restart, Offline Orders Continue over a smaller bill");
        QVERIFY(split::wholeBillRefused(r.order()));
        QCOMPARE(r.order().onlineCartItems().size(), smaller ? 1 : 3);
        for (const char* whole : {"Pay Now", "Proceed"})
            QVERIFY2(shownButtons(window, QString::fromLatin1(whole)).isEmpty(),
                     qPrintable(QStringLiteral("\"%1\" is offered with 45.00 taken").arg(whole)));
        QWidget* banner = nullptr;
        for (QWidget* w : window->findChildren<QWidget*>(QStringLiteral("splitBanner")))
            if (w->isVisible())
                banner = w;
        QVERIFY2(banner, "no split banner on the home");
        QList<QPushButton*> open;
        for (QPushButton* b : banner->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Open"))
                open << b;
        QCOMPARE(open.size(), 1);
        window->grab().save(
            QDir(splitHomesPictures())
                .filePath(QStringLiteral("split-home-%1-%2-%3-%4.png")
                              .arg(row["home"], row["width"], row["mode"], row["cart"])
                              .remove(QLatin1Char('\''))
                              .replace(QLatin1Char(' '), QLatin1Char('-'))));

        // A whole-bill payment asked for all the same: the retail home's Proceed as a button
        // drawn before the share would run it, else the payment dialog the panels open.
        const int ordersBefore = int(r.backend.requestsTo("/payNow_pos").size());
        auto* retailHome = window->findChild<view::RetailHomepage*>();
        if (retailHome && retailHome->isVisible()) {
            auto proceed = apptest::start(retailHome->pressProceed());
            QTRY_VERIFY(proceed->done);
        } else {
            view::CheckoutDialogs dialogs(app::checkoutContext(*r.root));
            auto paying = apptest::start(dialogs.createPaymentPopup(window, false, false));
            QTest::qWait(50);
        }
        SplitRoot::settle();
        view::PaymentDialog* dialog = window->findChild<view::PaymentDialog*>();
        QVERIFY2(!dialog || !dialog->isVisible(), "the whole bill's payment dialog opened");
        QCOMPARE(r.shownMessage(), split::kSplitInProgressNotice);
        QCOMPARE(int(r.backend.requestsTo("/payNow_pos").size()), ordersBefore);
        QCOMPARE(payloadOf(splitRecordOf(row)).value("split_payments", model::Json::array()).size(),
                 1u);

        // "Open" goes on with the split where it stood; over a bill smaller than what was taken
        // it says why it cannot.
        apptest::tapInWindowOf(open.first());
        QPointer<view::SplitBillCheckoutBase> screen = apptest::waitingSplitScreen();
        QVERIFY(screen);
        if (smaller) {
            // Over a bill smaller than what was taken the split opens paid in full: its Place
            // order sends the bill, the rest given back as change.
            QCOMPARE(screen->state().billTotal(), split::Cents(3000));
            QVERIFY(screen->state().canPlaceOrder());
            QCOMPARE(int(r.backend.requestsTo("/payNow_pos").size()), ordersBefore);
            r.leave(screen, phoneWidth(row) ? QStringLiteral("app bar back")
                                            : QStringLiteral("back arrow"));
            return;
        }
        QVERIFY(screen->state().person(firstPayerOf(row))->paid);
        QCOMPARE(screen->state().totalPaid(), split::Cents(4500));
    }

    // Reset with a share taken is refused, naming the money and the step that finishes the split:
    // the cart and the record of the money stay. A cart with no share stored keeps the plain
    // question: "No" keeps the cart, "Yes" clears it.
    void resetNamesTheMoneyTaken_data() {
        testsupport::pairRows({{"home", {"restaurant", "retail"}},
                               {"width", {"desktop", "phone"}},
                               {"mode", {"online", "offline mode", "no connection"}},
                               {"share", {"cash", "card", "none"}},
                               {"then",
                                {"screen left", "restart, Offline Orders Continue",
                                 "restart, Offline Orders Continue over a smaller bill"}},
                               {"cart", {"own cart", "a table's bill"}}},
                              [](const PairCase& c) {
                                  return splitHomeRowAllowed(c) &&
                                         !(c.is("share", "none") && !c.is("then", "screen left"));
                              });
    }
    void resetNamesTheMoneyTaken() {
        QFETCH(PairCase, row);
        SplitRoot r(phoneWidth(row) ? 400 : 1280, SplitRoot::Home{row.is("home", "retail")});
        const bool shared = !row.is("share", "none");
        const bool table = tableBillRow(row);
        const QString record = splitRecordOf(row);
        if (shared) {
            takeFirstShare(r, row);
        } else {
            loadCartOfRow(r, row);
            showCartOf(r, row);
            if (row.is("mode", "offline mode"))
                r.settings->setIsOfflineMode(true);
            else if (row.is("mode", "no connection"))
                r.links.report({});
            SplitRoot::settle();
        }
        if (QTest::currentTestFailed())
            return;
        const int lines =
            row.is("then", "restart, Offline Orders Continue over a smaller bill") ? 1 : 3;
        QWidget* window = r.root->window();
        const auto askReset = [&]() -> view::ConfirmDialogFrame* {
            QList<QPushButton*> resets;
            for (QPushButton* b : window->findChildren<QPushButton*>(QStringLiteral("resetButton")))
                if (b->isVisible())
                    resets << b;
            if (resets.size() != 1)
                return nullptr;
            apptest::tapInWindowOf(resets.first());
            view::ConfirmDialogFrame* frame = nullptr;
            (void)QTest::qWaitFor(
                [&] {
                    frame = window->findChild<view::ConfirmDialogFrame*>();
                    return frame && frame->isVisible();
                },
                3000);
            SplitRoot::settle();
            return frame;
        };
        if (shared) {
            QList<QPushButton*> resets;
            for (QPushButton* b : window->findChildren<QPushButton*>(QStringLiteral("resetButton")))
                if (b->isVisible())
                    resets << b;
            QCOMPARE(resets.size(), 1);
            const phonetest::ToldTexts told;
            apptest::tapInWindowOf(resets.first());
            QTRY_VERIFY2(told.saw(split::resetRefusedOverShares(QStringLiteral("$45.00"))),
                         qPrintable(told.texts.join(QLatin1Char('|'))));
            SplitRoot::settle();
            auto* asked = window->findChild<view::ConfirmDialogFrame*>();
            QVERIFY2(!asked || !asked->isVisible(), "a reset over money taken was asked about");
            QCOMPARE(r.order().onlineCartItems().size(), lines);
            QCOMPARE(payloadOf(record).value("split_payments", model::Json::array()).size(), 1u);
            QCOMPARE(int(r.backend.requestsTo("/clearCart").size()), 0);
            return;
        }
        QPointer<view::ConfirmDialogFrame> frame = askReset();
        QVERIFY(frame);
        QStringList texts;
        for (QLabel* label : frame->findChildren<QLabel*>())
            texts << label->text();
        const QString question = texts.join(QLatin1Char(' '));
        window->grab().save(QDir(splitHomesPictures())
                                .filePath(QStringLiteral("split-reset-%1-%2-%3.png")
                                              .arg(row["width"], row["share"], row["cart"])
                                              .remove(QLatin1Char('\''))
                                              .replace(QLatin1Char(' '), QLatin1Char('-'))));
        QVERIFY2(!question.contains(QStringLiteral("already collected")), qPrintable(question));
        QVERIFY(question.contains(view::CartHelper::kResetQuestion));
        // "No": nothing goes.
        QList<QPushButton*> no = shownButtons(frame, QStringLiteral("No"));
        QCOMPARE(no.size(), 1);
        apptest::tapInWindowOf(no.first());
        QTRY_VERIFY(!frame || !frame->isVisible());
        SplitRoot::settle();
        QCOMPARE(r.order().onlineCartItems().size(), lines);
        if (!table || shared)
            QVERIFY(LocalDatabase::getCartHeaderById(record));
        if (shared)
            QCOMPARE(payloadOf(record).value("split_payments", model::Json::array()).size(), 1u);
        // "Yes": the cart and its record go; a table's bill is emptied on the back end first.
        r.backend.setReply("POST", "/clearCart", FakeReply::envelope(1, QStringLiteral("Cleared")));
        r.backend.setReply("POST", "/loadCart_cashier",
                           FakeReply::envelope(2, QStringLiteral("Cart is empty")));
        r.backend.setReply("POST", "/loadCart",
                           FakeReply::envelope(2, QStringLiteral("Cart is empty")));
        frame = askReset();
        QVERIFY(frame);
        QList<QPushButton*> yes = shownButtons(frame, QStringLiteral("Yes"));
        QCOMPARE(yes.size(), 1);
        apptest::tapInWindowOf(yes.first());
        QTRY_VERIFY(r.order().onlineCartItems().isEmpty());
        QTRY_VERIFY(!LocalDatabase::getCartHeaderById(record));
        QCOMPARE(int(r.backend.requestsTo("/clearCart").size()), table ? 1 : 0);
        QVERIFY(!split::wholeBillRefused(r.order()));
        QCOMPARE(int(r.backend.requestsTo("/payNow_pos").size()), 0);
    }

    // A table's split under way (only its people counted, or a share taken in cash or by card)
    // is continued from Table orders with the page's own "Continue Split", whatever the main cart
    // holds then: the split of that table's bill opens where it stood, and the device's own cart
    // is still stored when the split screen is left.
    void tableOrdersContinuesTheTablesSplit_data() {
        // "no share": the first person's card was being charged when the till died; no share is
        // stored, only the note of the charge.
        testsupport::pairRows(
            {{"split", {"no share", "a cash share", "a card share"}},
             {"width", {"desktop", "phone"}},
             {"main cart", {"empty after a restart", "own cart after a restart"}}});
    }
    void tableOrdersContinuesTheTablesSplit() {
        QFETCH(PairCase, row);
        SplitRoot r(phoneWidth(row) ? 400 : 1280, SplitRoot::Home{false});
        const PairCase table({"cart", "width"}, {"a table's bill", row["width"]});
        QPointer<view::SplitBillCheckoutBase> screen = openSplitFromHome(r, table, row);
        QVERIFY(screen);
        const bool share = !row.is("split", "no share");
        screen->findChild<QPushButton*>(QStringLiteral("peoplePlus"))->click();
        SplitRoot::settle();
        QCOMPARE(screen->state().peopleCount(), 3);
        if (share) {
            QVERIFY(payFirstShare(r, screen, row.is("split", "a card share")));
            QTRY_VERIFY(screen && !screen->state().isProcessingPayment());
            QTRY_COMPARE(sharesStoredIn(kTableSession), 1u);
            r.leave(screen, phoneWidth(row) ? QStringLiteral("app bar back")
                                            : QStringLiteral("back arrow"));
            QTRY_VERIFY(!screen || screen->isFinished());
        } else {
            QVERIFY(r.payByCard(screen, 1));
            QTRY_VERIFY(LocalDatabase::getCartHeaderById(kTableSession));
            QCOMPARE(sharesStoredIn(kTableSession), 0u);
        }

        r.killAndRestart();
        const bool own = row.is("main cart", "own cart after a restart");
        if (own) {
            r.loadOwnCart();
            QCOMPARE(r.order().currentLocalCartId().value_or(QString()), kOwnCart);
        } else {
            QVERIFY(r.order().onlineCartItems().isEmpty());
        }
        view::ActiveOrdersPage* page = openTable3OnTableOrders(r);
        QVERIFY(page);
        QTRY_COMPARE(page->checkoutButton()->text(), QStringLiteral("Continue Split"));
        page->window()->grab().save(
            QDir(splitHomesPictures())
                .filePath(QStringLiteral("table-orders-continue-split-%1-%2.png")
                              .arg(row["width"], row["split"])
                              .replace(QLatin1Char(' '), QLatin1Char('-'))));
        QTest::mouseClick(page->checkoutButton(), Qt::LeftButton);
        QPointer<view::SplitBillCheckoutBase> again = apptest::waitingSplitScreen();
        QVERIFY(again);
        QCOMPARE(r.order().currentCartId().value_or(QString()), QStringLiteral("srv-9"));
        if (share)
            QCOMPARE(again->state().peopleCount(), 3); // a count is kept once money is taken
        QCOMPARE(again->state().totalPaid(), split::Cents(share ? 3000 : 0));
        QCOMPARE(bool(again->state().person(1)->paid), share);
        again->window()->grab().save(
            QDir(splitHomesPictures())
                .filePath(QStringLiteral("table-split-continued-%1-%2.png")
                              .arg(row["width"], row["split"])
                              .replace(QLatin1Char(' '), QLatin1Char('-'))));
        r.leave(again,
                phoneWidth(row) ? QStringLiteral("app bar back") : QStringLiteral("back arrow"));
        QTRY_VERIFY(!again || again->isFinished());
        SplitRoot::settle();
        // Left, the table's bill goes from the main cart; the device's own cart is still stored
        // and the table's record stays for the rest of its split.
        QTRY_VERIFY(!r.order().isActiveTableCartMode());
        if (own) {
            const auto stored = LocalDatabase::getCartSnapshotBundle(kOwnCart);
            QVERIFY(stored);
            QCOMPARE(stored->items.size(), 3);
        }
        QCOMPARE(sharesStoredIn(kTableSession), share ? 1u : 0u);
        QCOMPARE(int(r.backend.requestsTo("/payNow_pos").size()), 0);
    }
};

POS_TEST_CLASS(TstSplitHomes)
#include "tst_split_homes.moc"
