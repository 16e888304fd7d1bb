// A split bill whose bill moves between its shares: a second till removes or adds a line of the
// table's bill, or pays it, while the cashier here takes the shares one by one through the split
// screen the restaurant home opens. The order's placement is then answered in every way the back
// end answers, and the cashier takes one next step and then follows what the till says until
// the sale is finished. The back end is the test's own model of table 3: its bill, the orders it
// made and the carts it emptied.
#include "all_pairs.h"
#include "app/drawer_pages_wiring.h"
#include "providers/split_bill/stored_split.h"
#include "split_root.h"
#include "table_bill.h"
#include "test_registry.h"
#include "till_pages.h"
#include "view/drawer_pages/drawer_pages_deps.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/drawer_entries.h"
#include "ways_off_screen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScopeGuard>

using namespace splitapp;
using split::Cents;
using testsupport::PairCase;

namespace movingbill {

// The back end as a second till sees it: table 3's bill (lines of 30.00), whether an order was
// made from it, and what the till here sent.
struct TableBackEnd {
    int lines = 3;
    bool gone = false;      // paid on another till, or made into an order from here
    int madeHere = 0;       // orders made from the payments sent by this till
    model::Json madeDetail; // the payments of the order made from here
    QString answer;         // how the first placement from here is answered
    int placements = 0;
    bool ownCart = false;

    std::optional<FakeReply> operator()(const testsupport::RecordedRequest& request) {
        if (request.apiPath == QLatin1String("/loadCart") ||
            request.apiPath == QLatin1String("/loadCart_cashier")) {
            if (ownCart)
                return std::nullopt;
            if (gone || lines == 0)
                return FakeReply::envelope(2, QStringLiteral("Cart is empty"));
            return table3Bill(lines);
        }
        const bool table = request.apiPath == QLatin1String("/payNow");
        if (!table && request.apiPath != QLatin1String("/payNow_pos"))
            return std::nullopt;
        ++placements;
        // A cart already made into an order: the back end holds that order and answers with it.
        if (table && gone) {
            if (madeHere > 0)
                return placedReply();
            return FakeReply::envelope(2, QStringLiteral("Cart is empty"));
        }
        const QString kind = placements == 1 ? answer : QStringLiteral("placed");
        const auto made = [&] {
            if (madeHere == 0) {
                ++madeHere;
                QString sent = request.queryValue(QStringLiteral("payment_detail"));
                if (sent.isNull())
                    sent = request.formValue(QStringLiteral("payment_detail"));
                madeDetail = model::Json::parse(sent.toStdString(), nullptr, false);
            }
            if (table)
                gone = true;
        };
        if (kind == QLatin1String("placed")) {
            made();
            return placedReply();
        }
        if (kind == QLatin1String("HTTP 500"))
            return FakeReply::json(testsupport::FakeJson::object(), 500);
        if (kind == QLatin1String("dropped after made")) {
            made();
            return FakeReply::dropped();
        }
        if (kind == QLatin1String("unreadable")) {
            made();
            return FakeReply::raw("<html>gateway</html>", "text/html");
        }
        if (kind == QLatin1String("success without \"order_detail\"")) {
            made();
            return FakeReply::envelope(1, QStringLiteral("Order placed"),
                                       testsupport::FakeJson::object());
        }
        if (kind == QLatin1String("refused with a message"))
            return FakeReply::envelope(0, QStringLiteral("Table is being edited"));
        return FakeReply::envelope(0, QString());
    }
};

bool phone(const PairCase& row) {
    return row.is("width", "phone");
}

QPushButton* shownButton(QWidget* in, const QString& name) {
    for (QPushButton* b : in->findChildren<QPushButton*>(name))
        if (b->isVisible())
            return b;
    return nullptr;
}

void showCart(SplitRoot& r, const PairCase& row) {
    if (!phone(row))
        return;
    if (auto* bar = r.root->window()->findChild<view::BottomNavBarMobile*>()) {
        apptest::tapInWindowOf(bar->cartTab());
        SplitRoot::settle();
    }
}

// The home's split banner's Open.
QPushButton* homeOpen(SplitRoot& r) {
    for (QWidget* banner : r.root->window()->findChildren<QWidget*>(QStringLiteral("splitBanner")))
        if (banner->isVisible())
            for (QPushButton* b : banner->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Open"))
                    return b;
    return nullptr;
}

view::SplitBillCheckoutBase* shownSplit() {
    view::SplitBillCheckoutBase* s = view::CartHelper::lastSplitScreen();
    return s && !s->isFinished() ? s : nullptr;
}

QString bannerText(view::SplitBillCheckoutBase* s, const char* name) {
    if (!s)
        return {};
    auto* banner = s->findChild<QWidget*>(QLatin1String(name));
    if (!banner)
        return {};
    QStringList texts;
    for (QLabel* l : banner->findChildren<QLabel*>())
        texts << l->text();
    return texts.join(QLatin1Char(' '));
}

// One share paid through the screen: cash as its due, or the card page reaching its paid address.
// The due asked for is given back; none when no dialog came.
std::optional<Cents> payShare(SplitRoot& r, view::SplitBillCheckoutBase* s, qint64 person,
                              bool card) {
    const int windowsBefore = int(r.windows.size());
    auto* dialog =
        r.confirmShare(s, person, card ? QStringLiteral("windcave") : QStringLiteral("cash"));
    if (!dialog)
        return std::nullopt;
    const Cents due = dialog->due();
    if (card) {
        if (!QTest::qWaitFor([&] { return r.windows.size() > windowsBefore && r.windows.last(); },
                             5000))
            return std::nullopt;
        r.windows.last()->reach(r.base() + QStringLiteral("/pos/api/windverify_cart?token=T"));
    }
    (void)QTest::qWaitFor(
        [&] {
            return !shownSplit() || (!shownSplit()->state().isProcessingPayment() &&
                                     !shownSplit()->state().isFinalizing());
        },
        8000);
    SplitRoot::settle();
    return due;
}

// The home's "Split Payment" tapped with the cart on screen; the split screen it opened.
QPointer<view::SplitBillCheckoutBase> openSplitFromHome(SplitRoot& r, const PairCase& row) {
    showCart(r, row);
    QPushButton* split = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                return (split = shownButton(r.root->window(),
                                            QStringLiteral("splitPaymentButton"))) != nullptr;
            },
            5000))
        return nullptr;
    apptest::tapInWindowOf(split);
    return apptest::waitingSplitScreen();
}

// A row ends with no split screen of its till left open: the next row's launch starts free.
void leaveSplit(SplitRoot& r) {
    for (int i = 0; i < 3 && shownSplit(); ++i) {
        if (!shownSplit()->state().canLeave())
            (void)QTest::qWaitFor([] { return !shownSplit() || shownSplit()->state().canLeave(); },
                                  8000);
        if (shownSplit())
            r.leave(shownSplit(), QStringLiteral("Escape"));
    }
    (void)QTest::qWaitFor([] { return !view::CartHelper::isOpeningSplitCheckout(); }, 5000);
    SplitRoot::settle();
}

// Everything the split screen says in red or as information now.
QString screenTexts(view::SplitBillCheckoutBase* s) {
    return bannerText(s, "errorBanner") + QLatin1Char(' ') + bannerText(s, "infoBanner");
}

} // namespace movingbill

class TstSplitMovingBill : public QObject {
    Q_OBJECT

private slots:
    // Person 1 pays a third of the bill; the bill moves on another till; the cashier then pays
    // what the screen offers. No share is charged above what is left of the bill as it stands,
    // the placement's answer of any kind ends, following the till's own advice, in one order
    // that carries every share (the excess given back as change), no record of money taken is
    // deleted while its bill is open, the sale leaves the screen and the sign-out is free.
    void sharesFollowTheBill_data() {
        testsupport::pairRows(
            {{"cart", {"own cart", "a table's bill"}},
             {"between", {"nothing", "a line removed", "a line added", "paid on another till"}},
             {"share", {"cash", "card"}},
             {"answer",
              {"placed", "HTTP 500", "dropped after made", "unreadable",
               "success without \"order_detail\"", "refused with a message",
               "refused without a message"}},
             {"next", {"Place order", "the screen left then Open", "a restart then Continue"}},
             {"width", {"desktop", "phone"}}},
            [](const PairCase& c) {
                return c.is("cart", "a table's bill") || c.is("between", "nothing");
            });
    }
    void sharesFollowTheBill() {
        QFETCH(PairCase, row);
        SplitRoot r(movingbill::phone(row) ? 400 : 1280, SplitRoot::Home{false});
        const auto leaveAtTheEnd = qScopeGuard([&r] { movingbill::leaveSplit(r); });
        auto backEnd = std::make_shared<movingbill::TableBackEnd>();
        const bool table = row.is("cart", "a table's bill");
        backEnd->ownCart = !table;
        backEnd->answer = row["answer"];
        r.backend.setAnswerer(
            [backEnd](const testsupport::RecordedRequest& request) { return (*backEnd)(request); });
        if (table) {
            QVERIFY(takeOverTable3(r));
        } else {
            r.loadOwnCart();
        }
        QPointer<view::SplitBillCheckoutBase> s = movingbill::openSplitFromHome(r, row);
        QVERIFY(s);
        s->findChild<QPushButton*>(QStringLiteral("peoplePlus"))->click();
        SplitRoot::settle();
        QCOMPARE(s->state().peopleCount(), 3);

        // Person 1 pays a third; then the second till moves the bill.
        const bool card = row.is("share", "card");
        Cents taken = 0;
        const auto first = movingbill::payShare(r, s, 1, card);
        QVERIFY(first);
        QCOMPARE(*first, Cents(3000));
        taken += *first;
        QTRY_COMPARE(payloadOf(table ? kTableSession : kOwnCart)
                         .value("split_payments", model::Json::array())
                         .size(),
                     1u);
        if (row.is("between", "a line removed"))
            backEnd->lines = 2;
        else if (row.is("between", "a line added"))
            backEnd->lines = 4;
        else if (row.is("between", "paid on another till"))
            backEnd->gone = true;
        const Cents billNow =
            row.is("between", "paid on another till") ? 0 : Cents(3000) * backEnd->lines;

        // The cashier pays what the screen offers, in turn; each due is what is left at most.
        for (const qint64 person : {qint64(2), qint64(3), qint64(0)}) {
            if (!s || s->isFinished())
                break;
            const QString name = person ? QStringLiteral("payButton_%1").arg(person)
                                        : QStringLiteral("payBalanceButton");
            auto* pay = s->findChild<QPushButton*>(name);
            if (!pay || !pay->isEnabled() || !pay->isVisible())
                continue;
            const Cents left = std::max<Cents>(0, billNow - taken);
            const auto due = movingbill::payShare(r, s, person, card);
            if (!due) {
                // No dialog: the till refused to charge, and says why and what to do.
                QVERIFY2(s && !movingbill::bannerText(s, "errorBanner").isEmpty(),
                         "a share was neither charged nor refused with a reason");
                continue;
            }
            QVERIFY2(*due <= left,
                     qPrintable(QStringLiteral("Person %1 charged %2 with %3 left of the bill")
                                    .arg(person)
                                    .arg(split::centsText(*due), split::centsText(left))));
            taken += *due;
        }
        QVERIFY2(taken <= std::max(billNow, Cents(3000)),
                 qPrintable(QStringLiteral("%1 taken for a bill of %2")
                                .arg(split::centsText(taken), split::centsText(billNow))));
        // A refusal says what to do.
        if (s && !s->isFinished()) {
            const QString red = movingbill::bannerText(s, "errorBanner");
            QVERIFY2(red.isEmpty() || red.contains(QLatin1String("ress "), Qt::CaseInsensitive),
                     qPrintable(QStringLiteral("a refusal names no step: \"%1\"").arg(red)));
        }
        if (row["answer"].startsWith(QLatin1String("refused")) &&
            !row.is("between", "paid on another till"))
            QVERIFY2(!r.shownMessage().trimmed().isEmpty(), "a refusal showed an empty message");

        // The row's next step, then what the till says, until the sale is finished.
        if (row.is("next", "the screen left then Open") && s && !s->isFinished()) {
            r.leave(s, movingbill::phone(row) ? QStringLiteral("app bar back")
                                              : QStringLiteral("back arrow"));
            movingbill::showCart(r, row);
            // The home draws its split banner once it has read the kept split again.
            QPushButton* open = nullptr;
            (void)QTest::qWaitFor([&] { return (open = movingbill::homeOpen(r)) != nullptr; },
                                  5000);
            if (open) {
                apptest::tapInWindowOf(open);
                s = apptest::waitingSplitScreen();
            }
        } else if (row.is("next", "a restart then Continue")) {
            r.killAndRestart();
            std::optional<model::CartHeaderSnapshot> listed;
            for (const auto& h : LocalDatabase::getSplitInProgressCarts())
                if (h.localCartId == (table ? kTableSession : kOwnCart))
                    listed = h;
            if (listed) {
                const view::DrawerPagesDeps pages = app::drawerPagesDeps(*r.root);
                auto continued = apptest::start(pages.continueSplit(r.root->window(), *listed));
                // A question to delete the record of the money taken is answered No.
                waysoff::answerQuestions(
                    [&] { return continued->done || movingbill::shownSplit(); }, false, 8000);
                s = movingbill::shownSplit() ? apptest::waitingSplitScreen() : nullptr;
            }
        }
        for (int step = 0; step < 6 && s && !s->isFinished(); ++step) {
            if (QPushButton* place =
                    movingbill::shownButton(s, QStringLiteral("placeOrderButton"))) {
                place->click();
            } else if (auto* pay = s->findChild<QPushButton*>(QStringLiteral("payBalanceButton"));
                       pay && pay->isVisible() && pay->isEnabled()) {
                const auto due = movingbill::payShare(r, s, 0, card);
                if (due)
                    taken += *due;
            } else {
                break;
            }
            (void)QTest::qWaitFor(
                [&] { return !s || s->isFinished() || !s->state().isFinalizing(); }, 8000);
            SplitRoot::settle();
        }

        if (row.is("between", "paid on another till") && table) {
            // The bill is paid elsewhere: nothing more was charged here, no order is made from
            // here, and the record of the share taken stays, naming the money to give back.
            QCOMPARE(taken, Cents(3000));
            QCOMPARE(backEnd->madeHere, 0);
            QCOMPARE(payloadOf(kTableSession).value("split_payments", model::Json::array()).size(),
                     1u);
            if (s && !s->isFinished())
                QVERIFY2(movingbill::bannerText(s, "errorBanner")
                             .contains(QLatin1String("Give back the $30.00")),
                         qPrintable(movingbill::bannerText(s, "errorBanner")));
            return;
        }
        // One order, carrying every share less the change given back, for the bill.
        QVERIFY2(!s || s->isFinished(),
                 qPrintable(QStringLiteral("the split is still on screen: \"%1\"")
                                .arg(movingbill::screenTexts(s))));
        QCOMPARE(backEnd->madeHere, 1);
        QCOMPARE(centsOf(backEnd->madeDetail), billNow);
        const Cents change = taken - billNow;
        QVERIFY2(change >= 0, "less taken than the bill");
        if (change > 0)
            QVERIFY2(r.shownMessage().contains(
                         QStringLiteral("Give back $%1 as change").arg(split::centsText(change))),
                     qPrintable(r.shownMessage()));
        // The sale is off the screen and no split is left listed; the sign-out is free.
        QTRY_VERIFY(r.order().onlineCartItems().isEmpty());
        QVERIFY(!split::wholeBillRefused(r.order()));
        for (const auto& h : LocalDatabase::getSplitInProgressCarts())
            QVERIFY2(h.localCartId != kTableSession && h.localCartId != kOwnCart,
                     "the finished split is still listed in progress");
    }

    // With a share of the table's bill taken, the cart panel's delete of a line that would bring
    // the bill below what was collected is refused, naming the step that finishes the split; the
    // home's Reset keeps the record of the money and names Open; Open then finishes the split.
    void billKeptAboveTheMoneyTaken_data() {
        testsupport::pairRows({{"width", {"desktop", "phone"}},
                               {"share", {"cash", "card"}},
                               {"action", {"line deleted", "Reset"}}});
    }
    void billKeptAboveTheMoneyTaken() {
        QFETCH(PairCase, row);
        SplitRoot r(movingbill::phone(row) ? 400 : 1280, SplitRoot::Home{false});
        const auto leaveAtTheEnd = qScopeGuard([&r] { movingbill::leaveSplit(r); });
        auto backEnd = std::make_shared<movingbill::TableBackEnd>();
        backEnd->answer = QStringLiteral("placed");
        r.backend.setAnswerer(
            [backEnd](const testsupport::RecordedRequest& request) { return (*backEnd)(request); });
        r.backend.setReply("POST", "/clearCart", FakeReply::envelope(1, QStringLiteral("ok")));
        for (const char* path : {"/removeCartItem", "/removeCartItem_cahier_for_waiterorder"})
            r.backend.setReply("POST", path, FakeReply::envelope(1, QStringLiteral("Deleted")));
        QVERIFY(takeOverTable3(r));
        QPointer<view::SplitBillCheckoutBase> s = movingbill::openSplitFromHome(r, row);
        QVERIFY(s);
        // Two people: 45.00 taken, more than one line's 30.00 leaves.
        QVERIFY(movingbill::payShare(r, s, 1, row.is("share", "card")));
        QTRY_COMPARE(payloadOf(kTableSession).value("split_payments", model::Json::array()).size(),
                     1u);
        r.leave(s, movingbill::phone(row) ? QStringLiteral("app bar back")
                                          : QStringLiteral("back arrow"));
        QTRY_VERIFY(!s || s->isFinished());
        movingbill::showCart(r, row);
        QTRY_COMPARE(r.order().onlineCartItems().size(), 3);
        // Two lines go: 30.00 is left of the bill, below the 45.00 taken.
        if (row.is("action", "line deleted")) {
            backEnd->lines = 2;
            auto removed = apptest::start(r.order().removeCartItemOnline(
                0, r.order().onlineCartItems().at(0).rowId, QStringLiteral("3"), false));
            QTRY_VERIFY(removed->done);
            SplitRoot::settle();
            auto again = apptest::start(r.order().removeCartItemOnline(
                0, r.order().onlineCartItems().at(0).rowId, QStringLiteral("3"), false));
            QTRY_VERIFY(again->done);
            SplitRoot::settle();
            QVERIFY2(r.shownMessage().contains(QLatin1String("Press Open")),
                     qPrintable(r.shownMessage()));
            QCOMPARE(int(r.backend.requestsTo("/removeCartItem").size()) +
                         int(r.backend.requestsTo("/removeCartItem_cahier_for_waiterorder").size()),
                     1);
        } else {
            QPushButton* reset = nullptr;
            QTRY_VERIFY(
                (reset = movingbill::shownButton(r.root->window(), QStringLiteral("resetButton"))));
            apptest::tapInWindowOf(reset);
            SplitRoot::settle();
            QTest::qWait(100);
            SplitRoot::settle();
            // A question that would delete the record is answered as the cashier who wants
            // the table cleared would: Yes.
            for (QPushButton* yes : r.root->window()->findChildren<QPushButton*>())
                if (yes->isVisible() && yes->text() == QLatin1String("Yes"))
                    yes->click();
            SplitRoot::settle();
            QTest::qWait(200);
            QCOMPARE(r.backend.requestsTo("/clearCart").size(), 0);
            QCOMPARE(payloadOf(kTableSession).value("split_payments", model::Json::array()).size(),
                     1u);
            QVERIFY2(r.shownMessage().contains(QLatin1String("Press Open")),
                     qPrintable(r.shownMessage()));
        }
        // Open finishes it: the order for the bill with every share.
        QPushButton* open = movingbill::homeOpen(r);
        QVERIFY(open);
        apptest::tapInWindowOf(open);
        s = apptest::waitingSplitScreen();
        QVERIFY(s);
        QVERIFY(movingbill::payShare(r, s, 2, false));
        QTRY_VERIFY(!s || s->isFinished());
        QCOMPARE(backEnd->madeHere, 1);
        QCOMPARE(centsOf(backEnd->madeDetail), Cents(3000) * backEnd->lines);
        QTRY_VERIFY(r.order().onlineCartItems().isEmpty());
    }
};

POS_TEST_CLASS(TstSplitMovingBill)
#include "tst_split_moving_bill.moc"
