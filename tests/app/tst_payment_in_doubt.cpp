// A sale whose payment went out without an answer that settled it stays one sale, unchanged and
// in view, until the back end answers; a sale whose card page is open does not change either.
// Tried as a cashier would, through the till the root builds: whatever the first answer and
// whatever the cashier does next, following the till's own advice ends every sale with exactly
// one order at the back end, for the money taken.
#include "in_doubt_till.h"
#include "table_bill_in_doubt.h"
#include "sale_till.h"
#include "test_registry.h"

#include "all_pairs.h"
#include "data/shared_pref_helper.h"
#include "model/money.h"
#include "providers/offline_orders/offline_orders_provider.h"
#include "providers/order/local_cart_totals.h"
#include "sample_cart_line.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/drawer_pages/offline_order_details_page.h"
#include "view/home/sidebar_drawer.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <map>

using saletest::kSaleCart;
using saletest::SaleTill;
using testsupport::FakeJson;
using testsupport::FakeReply;
using testsupport::PairCase;

namespace indoubt {

const QStringList kFirstAnswers{QStringLiteral("HTTP 500"),
                                QStringLiteral("dropped after the back end made it"),
                                QStringLiteral("time-out"),
                                QStringLiteral("unreadable"),
                                QStringLiteral("success without order_detail"),
                                QStringLiteral("upload code 1 without ids")};
const QStringList kNextSteps{QStringLiteral("Pay Now again"),
                             QStringLiteral("an edit"),
                             QStringLiteral("Clear"),
                             QStringLiteral("Reset"),
                             QStringLiteral("kill and restart"),
                             QStringLiteral("offline then keep for later"),
                             QStringLiteral("offline then Cancel"),
                             QStringLiteral("Sync"),
                             QStringLiteral("sign-out"),
                             QStringLiteral("Ready To Pay off, Proceed")};
const QStringList kSaleKinds{QStringLiteral("plain"), QStringLiteral("phone order paid")};

int widthOf(const PairCase& row) {
    return row.is(QStringLiteral("width"), QStringLiteral("phone")) ? 400 : 1280;
}

// The table's bill as a sale kind of its own: its first answers, the cashier's next steps, the
// method and the width, paired.
void tableBillRows() {
    testsupport::pairRows(
        {{"sale kind", {"table's bill (cashier)"}},
         {"first answer",
          {"placed", "HTTP 500", "dropped after made", "unreadable", "refused with message",
           "refused without message", "success without details"}},
         {"next",
          {"Pay Now again", "an edit", "Clear", "Clear table", "Proceed of a table",
           "kill and restart", "sign-out"}},
         {"method", {"cash", "card"}},
         {"width", {"desktop", "phone"}}});
}

// What the cashier does after the first answer; a bill held is not changed by it.
void tableBillNextStep(TableTill& tt, const QString& next, const QString& method,
                       const QString& before) {
    SaleTill& t = tt.t();
    const bool held = tt.onScreen() && t.windows.isEmpty() && t.order().saleHeldText();
    if (next == QLatin1String("Pay Now again")) {
        if (tt.onScreen())
            t.payNow(methodCode(method));
        t.closePaymentDialogs();
        t.closeDialogs();
    } else if (next == QLatin1String("an edit")) {
        const QList<model::OnlineCartItem> lines = t.order().onlineCartItems();
        if (!lines.isEmpty()) {
            t.told.texts.clear();
            apptest::await(t.order().removeCartItemOnline(0, lines.first().rowId,
                                                          QStringLiteral("3"), false));
            SaleTill::settle();
        }
        if (held) {
            QCOMPARE(tt.billOnScreen(), before);
            QVERIFY2(t.told.texts.join('|').contains(kTableBillAmount),
                     qPrintable(t.told.texts.join('|')));
        }
    } else if (next == QLatin1String("Clear")) {
        tt.till.clearOrReset(false);
    } else if (next == QLatin1String("Clear table")) {
        waysoff::clearTable(t);
    } else if (next == QLatin1String("Proceed of a table")) {
        waysoff::tableOrders(t, false);
    } else if (next == QLatin1String("kill and restart")) {
        t.restart();
    } else if (next == QLatin1String("sign-out")) {
        QString refusal;
        if (tt.till.signOutFromDrawer(&refusal))
            signInAgain(t);
    }
    // Whatever the step, a bill held stays in sight as it was, after a restart too.
    if (held && t.windows.isEmpty() && !tt.table.made) {
        QVERIFY2(tt.onScreen(), "a held bill left the screen");
        QCOMPARE(tt.billOnScreen(), before);
    }
}

} // namespace indoubt

using namespace indoubt;

class TestPaymentInDoubt : public QObject {
    Q_OBJECT
private slots:
    // The first answer, what the cashier does next, the sale's deductions, its method and the
    // window's width: following the till's advice, one order per sale for the money taken, and
    // nothing of the sale changes while its payment is in doubt or its card page open.
    void everySaleEndsAsOneOrder_data() {
        // Only a card sale is asked whether to keep it for later: offline, cash completes here.
        // Only a phone order has a "Ready To Pay" to turn off.
        testsupport::pairRows({{"sale kind", kSaleKinds},
                               {"first answer", kFirstAnswers},
                               {"next", kNextSteps},
                               {"deductions", {"none", "voucher and points"}},
                               {"method", {"cash", "card"}},
                               {"width", {"desktop", "phone"}}},
                              [](const PairCase& c) {
                                  return !(c.is("next", "offline then Cancel") &&
                                           c.is("method", "cash")) &&
                                         !(c.is("next", "Ready To Pay off, Proceed") &&
                                           c.is("sale kind", "plain"));
                              });
    }
    void everySaleEndsAsOneOrder() {
        QFETCH(PairCase, row);
        Till till(widthOf(row));
        SaleTill& t = till.t;
        till.be.first = row["first answer"];
        till.be.uploadsWithoutIds = row.is("first answer", "upload code 1 without ids");
        till.newSale(row["sale kind"]);
        if (row.is("deductions", "voucher and points"))
            till.deduct();
        if (QTest::currentTestFailed())
            return;
        const QString total =
            QString::number(t.order().orderTotalModel().total.value_or(0.0), 'f', 2);
        const QString method = row["method"];
        QVERIFY(t.payNow(methodCode(method)));
        t.closePaymentDialogs();
        t.closeDialogs();
        if (row.is("first answer", "upload code 1 without ids")) {
            // The lost attempt goes up with the next upload, which names no order.
            t.syncFromOfflineOrders();
        }

        const QString next = row["next"];
        if (next == QLatin1String("Pay Now again")) {
            if (!t.order().onlineCartItems().isEmpty())
                t.payNow(methodCode(method));
            t.closePaymentDialogs();
        } else if (next == QLatin1String("an edit")) {
            const QString before = till.saleOnScreen();
            const bool held = !t.order().onlineCartItems().isEmpty();
            t.told.texts.clear();
            till.tryEveryEdit();
            if (held) {
                QCOMPARE(till.saleOnScreen(), before);
                const QString amount = QStringLiteral("$") + total;
                QVERIFY2(t.told.saw(heldInDoubt(amount)) || t.told.saw(heldBeingPaid(amount)) ||
                             t.told.texts.join('|').contains(QLatin1String("The back end holds")),
                         qPrintable(t.told.texts.join('|')));
            }
        } else if (next == QLatin1String("Clear") || next == QLatin1String("Reset")) {
            const bool inDoubt = !t.order().onlineCartItems().isEmpty() && t.windows.isEmpty() &&
                                 !SaleTill::unsyncedRows().isEmpty();
            const QString asked = till.clearOrReset(next == QLatin1String("Reset"));
            if (inDoubt) {
                QCOMPARE(asked, takeOffQuestion(QStringLiteral("$") + total));
                QVERIFY(t.order().onlineCartItems().isEmpty());
                QVERIFY2(till.listedStatuses().contains(kAwaiting),
                         qPrintable(till.listedStatuses().join(',')));
            }
        } else if (next == QLatin1String("kill and restart")) {
            t.restart();
        } else if (next == QLatin1String("offline then keep for later")) {
            t.setOnline(false);
            if (!t.order().onlineCartItems().isEmpty()) {
                till.answerWhenAsked(QStringLiteral("Keep for later"));
                t.payNow(methodCode(method));
                till.stopAnswering();
                t.closePaymentDialogs();
                t.closeDialogs();
            }
        } else if (next == QLatin1String("offline then Cancel")) {
            // Declined, the question leaves the sale on screen as it was, still in doubt.
            const bool inDoubt = !t.order().onlineCartItems().isEmpty() && t.windows.isEmpty() &&
                                 !SaleTill::unsyncedRows().isEmpty();
            t.setOnline(false);
            const QString before = till.saleOnScreen();
            if (!t.order().onlineCartItems().isEmpty()) {
                till.answerWhenAsked(QStringLiteral("Cancel"));
                t.payNow(methodCode(method));
                till.stopAnswering();
                t.closePaymentDialogs();
                t.closeDialogs();
            }
            if (inDoubt) {
                const QString amount = QStringLiteral("$") + total;
                QVERIFY2(till.asked.contains(keepForLater(amount)),
                         qPrintable(till.asked.join('|')));
                QCOMPARE(t.order().currentLocalCartId().value_or(QString()), kSaleCart);
                QCOMPARE(till.saleOnScreen(), before);
                t.told.texts.clear();
                till.tryEveryEdit();
                QCOMPARE(till.saleOnScreen(), before);
                QVERIFY2(t.told.saw(heldInDoubtOffline(amount)),
                         qPrintable(t.told.texts.join('|')));
            }
        } else if (next == QLatin1String("Sync")) {
            t.syncFromOfflineOrders();
        } else if (next == QLatin1String("Ready To Pay off, Proceed")) {
            const QString before = till.saleOnScreen();
            const bool held = !t.order().onlineCartItems().isEmpty();
            till.readyToPayOffThenProceed();
            if (held)
                QCOMPARE(till.saleOnScreen(), before);
        } else if (next == QLatin1String("sign-out")) {
            t.signOut();
            SaleTill::settle();
            signInAgain(t);
        }
        if (QTest::currentTestFailed())
            return;
        // Whatever came, the sale is on screen, or listed awaiting an answer, or finished.
        QVERIFY2(till.followAdvice(method), qPrintable(till.endProblems(method, total)));
        const QString problems = till.endProblems(method, total);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // Nothing of the sale is left unpaid out of sight: the cashier can sign out.
        QString refusal;
        QVERIFY2(till.signOutFromDrawer(&refusal), qPrintable(refusal));
    }

    // The till stops at a point of a sale's card payment and starts again: following the till's
    // advice, the card order is charged once and the cashier can sign out, whatever the point and
    // whatever the kind of sale; an order left unpaid is listed, and let go from its cart.
    void killDuringCardPaymentChargesOnce_data() {
        testsupport::pairRows({{"stopped",
                                {"page open", "paid, the page not at its address yet",
                                 "paid address reached, not handled", "paid and handled"}},
                               {"sale kind", kSaleKinds},
                               {"then", {"the till's advice", "let the unpaid order go"}},
                               {"width", {"desktop", "phone"}}});
    }
    void killDuringCardPaymentChargesOnce() {
        QFETCH(PairCase, row);
        Till till(widthOf(row));
        SaleTill& t = till.t;
        till.be.firstGone = true;
        till.newSale(row["sale kind"]);
        if (QTest::currentTestFailed())
            return;
        const QString total =
            QString::number(t.order().orderTotalModel().total.value_or(0.0), 'f', 2);
        QVERIFY(t.payNow(QStringLiteral("windcave")));
        QTRY_VERIFY(!t.windows.isEmpty());
        QCOMPARE(int(till.be.made.size()), 1);
        BackEnd::Made& made = till.be.made.begin()->second;
        const QString stopped = row["stopped"];
        if (stopped == QLatin1String("paid, the page not at its address yet")) {
            // The customer paid on the terminal; the page had not moved on when the till stopped.
            ++made.cardPaid;
        } else if (stopped == QLatin1String("paid address reached, not handled")) {
            ++made.cardPaid;
            // No turn of the event loop between the address and the stop.
            t.windows.last()->reach(QStringLiteral("https://") + t.backend.baseAddress() +
                                    QStringLiteral("/pos/api/windverify"));
        } else if (stopped == QLatin1String("paid and handled")) {
            QVERIFY(till.payOpenCardWindow());
        }
        t.restart();
        if (row.is("then", "let the unpaid order go") && made.cardPaid == 0) {
            // Unpaid, the order waits in sight; its cart's Clear lets it go, nothing charged.
            if (t.order().onlineCartItems().isEmpty()) {
                QVERIFY2(till.listedStatuses().contains(kAwaitingPayment),
                         qPrintable(till.listedStatuses().join(',')));
                QVERIFY(till.continueAwaiting());
            }
            QCOMPARE(t.order().currentLocalCartId().value_or(QString()), kSaleCart);
            QVERIFY(till.clearOrReset(false).startsWith(QLatin1String("The back end keeps")));
            QVERIFY(t.order().onlineCartItems().isEmpty());
            QVERIFY(!till.listedStatuses().contains(kAwaitingPayment));
            QString refusal;
            QVERIFY2(till.signOutFromDrawer(&refusal), qPrintable(refusal));
            QCOMPARE(int(till.be.made.size()), 1);
            QCOMPARE(till.be.made.begin()->second.cardPaid, 0);
            return;
        }
        QVERIFY2(till.followAdvice(QStringLiteral("card")),
                 qPrintable(till.endProblems(QStringLiteral("card"), total)));
        const QString problems = till.endProblems(QStringLiteral("card"), total);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QString refusal;
        QVERIFY2(till.signOutFromDrawer(&refusal), qPrintable(refusal));
    }

    // A table's bill paid by the cashier ("/payNow" of the back end's cart): whatever the first
    // answer and whatever the cashier does next, the bill stays on screen unchanged while the
    // back end may hold its order, and following the till's advice ends it as one order, paid,
    // with nothing said to have gone wrong once it went through and the sign-out reachable.
    void tableBillEndsAsOneOrder_data() { tableBillRows(); }
    void tableBillEndsAsOneOrder() {
        QFETCH(PairCase, row);
        TableTill tt(widthOf(row));
        SaleTill& t = tt.t();
        QVERIFY(tt.takeOver());
        tt.table.first = row["first answer"];
        const QString method = row["method"];
        const QString before = tt.billOnScreen();
        QVERIFY(t.payNow(methodCode(method)));
        t.closePaymentDialogs();
        t.closeDialogs();
        // A lost answer holds the bill as it was until the back end says what became of it.
        const bool lost = row.is("first answer", "HTTP 500") ||
                          row.is("first answer", "dropped after made") ||
                          row.is("first answer", "unreadable");
        if (lost && tt.onScreen())
            QCOMPARE(tt.billOnScreen(), before);
        if (row.is("first answer", "dropped after made") || row.is("first answer", "unreadable"))
            QVERIFY2(!tt.onScreen() || !t.windows.isEmpty() || t.order().saleHeldText(),
                     "the bill left the screen with its order unpaid");
        tableBillNextStep(tt, row["next"], method, before);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(tt.followAdvice(method), qPrintable(tt.endProblems(method)));
        const QString problems = tt.endProblems(method);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // A server phone order's lock that this till took outlives its screen (the till stopped, or
    // the order cleared with no connection): it is given back once the back end can be reached,
    // and the other device may open the order.
    void phoneLockGivenBackOnceReachable_data() {
        testsupport::pairRows({{"how it went", {"kill and restart", "Clear while offline"}},
                               {"width", {"desktop", "phone"}}});
    }
    void phoneLockGivenBackOnceReachable() {
        QFETCH(PairCase, row);
        Till till(widthOf(row));
        SaleTill& t = till.t;
        waysoff::servePhoneOrder(t);
        waysoff::openPhoneOrder(t);
        QTRY_COMPARE(t.order().currentCartId().value_or(QString()), waysoff::kPhoneCart);
        const auto released = [&t] {
            int n = 0;
            for (const auto& r : t.backend.requestsTo(QStringLiteral("/unlock_cart_phoneorder")))
                n += r.queryValue(QStringLiteral("cart_id")) == waysoff::kPhoneCart;
            return n;
        };
        QCOMPARE(released(), 0);
        if (row.is("how it went", "kill and restart")) {
            t.restart();
        } else {
            t.setOnline(false);
            till.clearOrReset(false);
            QVERIFY(t.order().onlineCartItems().isEmpty());
            QTest::qWait(200);
            QCOMPARE(released(), 0);
            t.setOnline(true);
        }
        QTRY_COMPARE(released(), 1);
        // Given back once: a later change of the connection sends nothing more.
        t.setOnline(false);
        t.setOnline(true);
        QTest::qWait(300);
        QCOMPARE(released(), 1);
    }

    // Sign-out over an order the back end made and nobody paid: refused with the step that pays
    // it, wherever the sale is; that step taken, the sale ends as one paid order and the
    // cashier signs out. An unreadable stored order refuses without losing anything.
    void signOutNamesTheStepThatPays_data() {
        // How the sale is paid at the end hangs on all three of the upload's answer, the
        // connection and the method: every combination of them.
        testsupport::strongerRows({{"sale", {"on screen", "put away", "unreadable stored order"}},
                                   {"upload answer", {"with ids", "without ids"}},
                                   {"Pay Now", {"online", "connection lost"}},
                                   {"method", {"cash", "card"}},
                                   {"width", {"desktop", "phone"}}},
                                  {3, {"upload answer", "Pay Now", "method"}},
                                  // An unreadable stored order is never paid from here.
                                  [](const PairCase& c) {
                                      return !c.is("sale", "unreadable stored order") ||
                                             c.is("Pay Now", "online");
                                  });
    }
    void signOutNamesTheStepThatPays() {
        QFETCH(PairCase, row);
        Till till(widthOf(row));
        SaleTill& t = till.t;
        // Nothing is made by the first answer: the sign-out's upload makes the order.
        till.be.first = QStringLiteral("HTTP 500");
        till.be.uploadsWithoutIds = row.is("upload answer", "without ids");
        t.newSaleCart();
        const QString method = row["method"];
        QVERIFY(t.payNow(methodCode(method)));
        t.closePaymentDialogs();
        t.closeDialogs();
        QVERIFY(!t.order().onlineCartItems().isEmpty());
        const QString amount = QStringLiteral("$25.50");
        if (row.is("sale", "put away")) {
            QCOMPARE(till.clearOrReset(false), takeOffQuestion(amount));
            QVERIFY(t.order().onlineCartItems().isEmpty());
        }
        if (row.is("sale", "unreadable stored order")) {
            t.syncFromOfflineOrders();
            QCOMPARE(int(till.be.made.size()), 1);
            LocalDatabase::database().executor().sqlite().exec(
                "UPDATE orders SET total_qty = 'many' WHERE local_cart_id = '" +
                kSaleCart.toStdString() + "'");
        }

        QString refusal;
        if (method == QLatin1String("cash")) {
            // A cash order the back end made is paid: only the sale still on screen holds the
            // sign-out back, until Pay Now finishes it as that order.
            if (row.is("sale", "on screen")) {
                QVERIFY(!till.signOutFromDrawer(&refusal));
                QCOMPARE(refusal, OrderProvider::kHeldPlaced.arg(amount));
                t.setOnline(!row.is("Pay Now", "connection lost"));
                QVERIFY(t.payNow(methodCode(method)));
                t.closePaymentDialogs();
                t.closeDialogs();
                t.setOnline(true);
            }
            QVERIFY2(till.signOutFromDrawer(&refusal), qPrintable(refusal));
            const QString problems = till.endProblems(method, QStringLiteral("25.50"));
            QVERIFY2(problems.isEmpty(), qPrintable(problems));
            return;
        }
        QVERIFY(!till.signOutFromDrawer(&refusal));
        if (row.is("sale", "unreadable stored order")) {
            QCOMPARE(refusal, kUnpaidUnreadable);
            // Nothing was forgotten: the sale and its order are still here, after a restart too.
            t.restart();
            QVERIFY(SharedPrefHelper::getIsSignedIn().value_or(false));
            QCOMPARE(int(LocalDatabase::database()
                             .executor()
                             .sqlite()
                             .execAndGet("SELECT COUNT(*) FROM orders WHERE local_cart_id = '" +
                                         kSaleCart.toStdString() + "'")
                             .getInt()),
                     1);
            QVERIFY(LocalDatabase::getCartHeaderById(kSaleCart).has_value());
            return;
        }
        QCOMPARE(int(till.be.made.size()), 1);
        if (row.is("sale", "on screen")) {
            QCOMPARE(refusal, kUnpaidOnScreen.arg(amount));
        } else {
            QCOMPARE(refusal, kUnpaidListed.arg(amount));
            QVERIFY(till.continueAwaiting());
            QCOMPARE(t.order().currentLocalCartId().value_or(QString()), kSaleCart);
        }
        // Pay Now, as the till said. A card page needs the connection, and says so.
        const bool lost = row.is("Pay Now", "connection lost");
        t.setOnline(!lost);
        t.told.texts.clear();
        QVERIFY(t.payNow(methodCode(method)));
        t.closePaymentDialogs();
        t.closeDialogs();
        if (method == QLatin1String("card")) {
            if (lost) {
                QVERIFY2(t.told.saw(OrderProvider::kHeldCardNeedsConnection.arg(amount)),
                         qPrintable(t.told.texts.join('|')));
                t.setOnline(true);
                QVERIFY(t.payNow(methodCode(method)));
            }
            QVERIFY2(till.payOpenCardWindow(), qPrintable(t.told.texts.join('|')));
        }
        t.setOnline(true);
        const QString problems = till.endProblems(method, QStringLiteral("25.50"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QVERIFY2(till.signOutFromDrawer(&refusal), qPrintable(refusal));
    }

    // A stored order whose request the file holds damaged, beside the others: Offline Orders
    // still lists every order that waits, and the sign-out still names the one unpaid or goes
    // ahead. A request that does not read names no method, so its order is not taken for an
    // unpaid card order; one not uploaded yet still waits. Reading changes nothing stored.
    void damagedStoredRequestHidesNothing_data() {
        testsupport::strongerRows(
            {{"damaged order",
              {"synced cash", "synced card", "synced card awaiting payment", "unsynced"}},
             {"stored request",
              {"malformed text", "empty string", "valid JSON without a provider",
               "valid JSON without a cart id", "valid JSON"}},
             {"read by", {"Offline Orders", "sign-out"}},
             // Beside it, an order that waits: a sale's own, one queued with its cart kept, a
             // phone order's attempt with its cart kept; none of the last two awaits an answer.
             {"others",
              {"none", "a pending cash order", "a card order awaiting payment",
               "a kept queued attempt", "a phone order's attempt"}},
             {"width", {"desktop", "phone"}}},
            {4, {"damaged order", "stored request", "read by", "others"}},
            // Without its cart's id, the request of an order whose cart is kept names no sale.
            [](const PairCase& c) {
                return !(c.is("stored request", "valid JSON without a cart id") &&
                         c.is("damaged order", "synced card awaiting payment"));
            });
    }
    void damagedStoredRequestHidesNothing() {
        QFETCH(PairCase, row);
        Till till(widthOf(row));
        SaleTill& t = till.t;
        const QString damaged = QStringLiteral("damaged-1");
        const bool damagedMade = !row.is("damaged order", "unsynced");
        const bool damagedCard = row["damaged order"].startsWith(QLatin1String("synced card"));
        const bool damagedKept = row.is("damaged order", "synced card awaiting payment");
        storeTillOrder(damaged, damagedCard ? QStringLiteral("windcave") : QStringLiteral("cash"),
                       QStringLiteral("12.50"), damagedMade, damagedKept);
        const QString cash = QStringLiteral("cash-2");
        const QString card = QStringLiteral("card-3");
        if (row.is("others", "a pending cash order"))
            storeTillOrder(cash, QStringLiteral("cash"), QStringLiteral("7.00"), false, false);
        if (row.is("others", "a card order awaiting payment"))
            storeTillOrder(card, QStringLiteral("windcave"), QStringLiteral("30.00"), true, true);
        const QString queued = QStringLiteral("queued-4");
        if (row.is("others", "a kept queued attempt"))
            storeTillOrder(queued, QStringLiteral("cash"), QStringLiteral("8.00"), false, true,
                           KeptAs::Queued);
        const QString phone = QStringLiteral("phone-5");
        if (row.is("others", "a phone order's attempt"))
            storeTillOrder(phone, QStringLiteral("cash"), QStringLiteral("9.00"), false, true,
                           KeptAs::PhoneOrder);

        // The damage, as the file holds it; the damaged order was stored first.
        std::string damage = "order_data_json";
        if (row.is("stored request", "malformed text"))
            damage = R"('{"payment_provider": "windcave", "items": [{"item_id": "42",')";
        else if (row.is("stored request", "empty string"))
            damage = "''";
        else if (row.is("stored request", "valid JSON without a provider"))
            damage = "json_remove(order_data_json, '$.payment_provider')";
        else if (row.is("stored request", "valid JSON without a cart id"))
            damage = "json_remove(order_data_json, '$.local_cart_id')";
        {
            SQLite::Database file(t.f.databasePath().toStdString(), SQLite::OPEN_READWRITE);
            QCOMPARE(file.exec("UPDATE orders SET order_data_json = " + damage +
                               ", created_at = created_at - 60 WHERE local_order_id = '" +
                               damaged.toStdString() + "'"),
                     1);
        }
        const auto storedNow = [](const QString& id) {
            SQLite::Statement read(LocalDatabase::database().executor().sqlite(),
                                   "SELECT order_data_json FROM orders WHERE local_order_id = ?");
            read.bind(1, id.toStdString());
            return read.executeStep() ? read.getColumn(0).getString() : std::string("(gone)");
        };
        const std::string damagedBefore = storedNow(damaged);
        const int storedBefore = LocalDatabase::database()
                                     .executor()
                                     .sqlite()
                                     .execAndGet("SELECT COUNT(*) FROM orders")
                                     .getInt();

        // A card order the back end made waits for its page while its sale is kept; what was
        // not uploaded waits for the upload.
        const bool damagedReadsCard =
            damagedCard && (row.is("stored request", "valid JSON") ||
                            row.is("stored request", "valid JSON without a cart id"));
        QStringList waiting;
        if (row.is("others", "a card order awaiting payment"))
            waiting << card + QStringLiteral(" Awaiting payment 30.00");
        if (row.is("others", "a pending cash order"))
            waiting << cash + QStringLiteral(" Queued 7.00");
        if (row.is("others", "a kept queued attempt"))
            waiting << queued + QStringLiteral(" Pending 8.00");
        if (row.is("others", "a phone order's attempt"))
            waiting << phone + QStringLiteral(" Pending 9.00");
        if (!damagedMade)
            waiting << damaged + QStringLiteral(" Queued 12.50");
        else if (damagedKept && damagedReadsCard)
            waiting << damaged + QStringLiteral(" Awaiting payment 12.50");

        // An order not uploaded yet whose request does not read cannot be sent as it was sold:
        // it stays, waiting, and so does the sign-out.
        const bool damagedReadable = !row.is("stored request", "malformed text") &&
                                     !row.is("stored request", "empty string");
        const bool damagedSent = !damagedMade && damagedReadable;
        if (row.is("read by", "Offline Orders")) {
            auto* page = new view::OfflineOrdersPage(app::drawerPagesDeps(*t.root));
            t.root->navigator().push(page);
            OfflineOrdersProvider& orders = t.root->get<OfflineOrdersProvider>();
            QTRY_VERIFY(orders.isInitialized() && !orders.isLoading() &&
                        !page->showsOrdersSpinner());
            SaleTill::settle();
            till.picture(QStringLiteral("offline-orders-damaged-request"));
            QStringList listed;
            for (int i = 0; i < page->ordersModel()->rowCount(); ++i) {
                const model::OfflineOrderViewModel& order = page->ordersModel()->orderAt(i);
                listed << order.localOrderId + QLatin1Char(' ') +
                              page->ordersModel()
                                  ->index(i)
                                  .data(view::OfflineOrdersListModel::StatusRole)
                                  .toString() +
                              QLatin1Char(' ') + QString::number(order.amount, 'f', 2);
            }
            QCOMPARE(listed, waiting);
            QCOMPARE(page->showsOrdersEmptyState(), waiting.isEmpty());
            if (waiting.isEmpty())
                QCOMPARE(page->emptyLabel()->text(),
                         QStringLiteral("No offline orders match the current filters."));
            t.closePages();
        } else {
            QStringList sent;
            if (row.is("others", "a pending cash order"))
                sent << cash;
            if (row.is("others", "a kept queued attempt"))
                sent << queued;
            if (row.is("others", "a phone order's attempt"))
                sent << phone;
            if (damagedSent)
                sent << damaged;
            QString expected;
            if (!damagedMade && !damagedReadable)
                expected = sent.isEmpty() ? kNothingToUpload : kLeftWaiting;
            else if (row.is("others", "a card order awaiting payment"))
                expected = kUnpaidListed.arg(QStringLiteral("$30.00"));
            else if (damagedKept && damagedReadsCard)
                expected = kUnpaidListed.arg(QStringLiteral("$12.50"));
            QString refusal;
            const bool signedOut = till.signOutFromDrawer(&refusal);
            QCOMPARE(refusal, expected);
            QCOMPARE(signedOut, expected.isEmpty());
            // The back end was sent every order that waited, as it was sold, and nothing else.
            QStringList made;
            for (const auto& [local, m] : till.be.made)
                made << local;
            made.sort();
            sent.sort();
            QCOMPARE(made, sent);
            // Signed out, the till forgets only what the back end holds.
            if (signedOut)
                return;
        }
        // Nothing was lost: every order is still stored, the damaged one as the file held it
        // unless the upload sent it.
        QCOMPARE(LocalDatabase::database()
                     .executor()
                     .sqlite()
                     .execAndGet("SELECT COUNT(*) FROM orders")
                     .getInt(),
                 storedBefore);
        if (!damagedSent)
            QCOMPARE(storedNow(damaged), damagedBefore);
        const std::optional<db::Order> kept =
            LocalDatabase::database().ordersDao().getOrderByLocalOrderId(damaged);
        QVERIFY(kept.has_value());
        QCOMPARE(kept->synced, damagedMade || (damagedSent && row.is("read by", "sign-out")));
    }

    // The stored orders cannot be read from the file, when the page opens or on a reload under
    // the open page: the page says so instead of telling that nothing waits, whatever the filter,
    // and the file keeps every order as it was. Mended and reloaded, the orders show again and
    // the message goes.
    void unreadableOrdersAreNotNothing_data() {
        testsupport::pairRows({{"fails", {"on opening", "on a refresh"}},
                               {"damage", {"a column renamed", "a count stored as text"}},
                               {"filter", {"all", "pending", "synced"}},
                               {"width", {"desktop", "phone"}},
                               {"recovery", {"the damage stays", "mended and reloaded"}}});
    }
    void unreadableOrdersAreNotNothing() {
        QFETCH(PairCase, row);
        Till till(widthOf(row));
        SaleTill& t = till.t;
        const QString waits = QStringLiteral("waits-1");
        const QString sent = QStringLiteral("sent-2");
        storeTillOrder(waits, QStringLiteral("cash"), QStringLiteral("7.00"), false, false);
        storeTillOrder(sent, QStringLiteral("cash"), QStringLiteral("9.50"), true, false);
        const OfflineOrderSyncFilter filter = row.is("filter", "all") ? OfflineOrderSyncFilter::all
                                              : row.is("filter", "pending")
                                                  ? OfflineOrderSyncFilter::pending
                                                  : OfflineOrderSyncFilter::synced;
        QStringList expected;
        if (!row.is("filter", "synced"))
            expected << waits;
        if (!row.is("filter", "pending"))
            expected << sent;
        expected.sort();

        // The file as another connection reads it, and its damage and mend written through one.
        const std::string path = t.f.databasePath().toStdString();
        const auto stored = [&path] {
            SQLite::Database file(path, SQLite::OPEN_READONLY);
            SQLite::Statement read(file, "SELECT * FROM orders ORDER BY id");
            QStringList rows;
            while (read.executeStep()) {
                QStringList values;
                for (int c = 0; c < read.getColumnCount(); ++c)
                    values << QString::fromStdString(read.getColumn(c).getString());
                rows << values.join(QLatin1Char('|'));
            }
            return rows;
        };
        const bool renamed = row.is("damage", "a column renamed");
        const auto write = [&path](const char* sql) {
            SQLite::Database file(path, SQLite::OPEN_READWRITE);
            file.exec(sql);
        };
        const auto damage = [&] {
            write(renamed ? "ALTER TABLE orders RENAME COLUMN total_qty TO total_qty_moved"
                          : "UPDATE orders SET total_qty = 'x' || total_qty");
        };
        const QStringList storedBefore = stored();

        OfflineOrdersProvider& orders = t.root->get<OfflineOrdersProvider>();
        view::OfflineOrdersPage* page = nullptr;
        const auto open = [&] {
            page = qobject_cast<view::OfflineOrdersPage*>(
                app::makeDrawerPage(*t.root, view::DrawerEntry::OfflineOrders));
            QVERIFY(page);
            t.root->navigator().push(page);
            QTRY_VERIFY(orders.isInitialized() && !orders.isLoading() &&
                        !page->showsOrdersSpinner());
            if (!page->filterChip(filter)->isChecked())
                page->filterChip(filter)->click();
            SaleTill::settle();
        };
        const auto listed = [&page] {
            QStringList ids;
            for (int i = 0; i < page->ordersModel()->rowCount(); ++i)
                ids << page->ordersModel()->orderAt(i).localOrderId;
            ids.sort();
            return ids;
        };
        const auto reload = [&] {
            page->refreshButton()->click();
            QTRY_VERIFY(!orders.isLoading());
            SaleTill::settle();
        };
        const QString unreadable =
            QStringLiteral("The stored offline orders could not be read. Restart the app; if "
                           "they still do not show, contact support before signing out.");
        const QStringList nothingWaits{
            view::offline::emptyStateText(OfflineOrderSyncFilter::all, false, QString()),
            view::offline::emptyStateText(OfflineOrderSyncFilter::pending, false, QString())};
        const auto shownTexts = [&t] {
            QStringList texts;
            for (const QLabel* label : t.root->window()->findChildren<QLabel*>())
                if (label->isVisible())
                    texts << label->text();
            return texts;
        };

        if (row.is("fails", "on opening")) {
            damage();
            open();
        } else {
            open();
            QCOMPARE(listed(), expected);
            damage();
            reload();
        }
        if (QTest::currentTestFailed())
            return;
        const QStringList storedDamaged = stored();
        // What the page tells while the read fails, and again after a second attempt.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!page->showsOrdersSpinner());
            const QStringList texts = shownTexts();
            QVERIFY2(texts.contains(unreadable), qPrintable(texts.join(QLatin1String(" / "))));
            for (const QString& text : nothingWaits)
                QVERIFY2(!texts.contains(text), qPrintable(text));
            if (attempt == 0) {
                till.picture(QStringLiteral("offline-orders-unreadable"));
                if (row.is("recovery", "mended and reloaded"))
                    break;
                reload();
            }
        }
        if (row.is("recovery", "mended and reloaded")) {
            write(renamed ? "ALTER TABLE orders RENAME COLUMN total_qty_moved TO total_qty"
                          : "UPDATE orders SET total_qty = CAST(substr(total_qty, 2) AS INTEGER)");
            reload();
            QCOMPARE(listed(), expected);
            QVERIFY(!page->showsOrdersEmptyState());
            QVERIFY(!shownTexts().contains(unreadable));
        }
        t.closePages();
        // Nothing was deleted or changed: the file holds what it held, mended or not.
        QCOMPARE(stored(),
                 row.is("recovery", "mended and reloaded") ? storedBefore : storedDamaged);
        QCOMPARE(storedBefore.size(), 2);
    }

    // A sale in doubt taken off the screen, and another sale on screen: Continue from Offline
    // Orders brings the first back only beside an open card window, which keeps its own sale in
    // sight; over a sale in doubt it is refused, naming why, and that sale stays.
    void continueWaitsForTheSaleOnScreen_data() {
        testsupport::strongerRows({{"on screen", {"in doubt", "card window open"}},
                                   {"put away", {"cash", "card"}},
                                   {"width", {"desktop", "phone"}}},
                                  {3, {"on screen", "put away", "width"}});
    }
    void continueWaitsForTheSaleOnScreen() {
        QFETCH(PairCase, row);
        Till till(widthOf(row));
        SaleTill& t = till.t;
        till.be.first = QStringLiteral("HTTP 500");
        t.newSaleCart();
        QVERIFY(t.payNow(methodCode(row["put away"])));
        t.closePaymentDialogs();
        t.closeDialogs();
        QCOMPARE(till.clearOrReset(false), takeOffQuestion(QStringLiteral("$25.50")));
        const QString other = QStringLiteral("own-2");
        t.newSaleCart(other);
        const bool inDoubt = row.is("on screen", "in doubt");
        if (inDoubt) {
            till.be.first = QStringLiteral("HTTP 500");
            till.be.firstGone = false;
        }
        QVERIFY(t.payNow(methodCode(inDoubt ? QStringLiteral("cash") : QStringLiteral("card"))));
        t.closePaymentDialogs();
        t.closeDialogs();
        QCOMPARE(t.order().currentLocalCartId().value_or(QString()), other);
        t.told.texts.clear();
        QVERIFY(till.continueAwaiting(kSaleCart));
        if (inDoubt) {
            QCOMPARE(t.order().currentLocalCartId().value_or(QString()), other);
            QVERIFY2(t.told.saw(heldInDoubt(QStringLiteral("$25.50"))),
                     qPrintable(t.told.texts.join('|')));
        } else {
            QCOMPARE(t.order().currentLocalCartId().value_or(QString()), kSaleCart);
        }
    }

    // A cash sale of 25.50 answered HTTP 500; a line removed; the connection lost; Pay Now.
    // Nothing changes while the answer is lost, Pay Now offline keeps the attempt as it was, and
    // once online the one order of 25.50 is the sale's.
    void cashAfterHttp500ThenOffline() {
        Till till(1280);
        SaleTill& t = till.t;
        till.be.first = QStringLiteral("HTTP 500");
        t.newSaleCart();
        QVERIFY(t.payNow(QStringLiteral("cash")));
        t.closePaymentDialogs();
        const QString before = till.saleOnScreen();
        for (const model::CartItem& line : t.order().cartItemList())
            if (line.itemId == QLatin1String("22"))
                t.order().removeCartItemLocally(line.localLineId);
        SaleTill::settle();
        QCOMPARE(till.saleOnScreen(), before);
        QVERIFY2(t.told.saw(heldInDoubt(QStringLiteral("$25.50"))),
                 qPrintable(t.told.texts.join('|')));
        t.setOnline(false);
        t.told.texts.clear();
        QVERIFY(t.payNow(QStringLiteral("cash")));
        QVERIFY2(t.order().onlineCartItems().isEmpty(), qPrintable(t.told.texts.join('|')));
        QVERIFY(till.followAdvice(QStringLiteral("cash")));
        const QString problems = till.endProblems(QStringLiteral("cash"), QStringLiteral("25.50"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // A lost answer, then Clear, Reset, or a kill and restart: the sale stays in view (listed
    // awaiting an answer, or on screen), never cleared; on screen again (Continue brings it back)
    // it is as it was and still in doubt, every edit refused; paid, one order takes the voucher
    // and the points once.
    void lostAnswerStaysInView_data() {
        testsupport::pairRows(
            {{"first answer",
              {"dropped after the back end made it", "HTTP 500", "time-out", "unreadable"}},
             {"then", {"Clear", "Reset", "kill and restart"}},
             {"deductions", {"voucher and points", "none"}},
             {"brought back", {"online", "in offline mode"}},
             {"method", {"cash", "card"}},
             {"width", {"desktop", "phone"}}},
            {},
            {{"dropped after the back end made it", "Clear", "voucher and points", "online", "cash",
              "desktop"},
             {"dropped after the back end made it", "kill and restart", "voucher and points",
              "online", "cash", "desktop"},
             {"time-out", "kill and restart", "voucher and points", "in offline mode", "card",
              "phone"}});
    }
    void lostAnswerStaysInView() {
        QFETCH(PairCase, row);
        const QString then = row["then"];
        const QString method = row["method"];
        Till till(widthOf(row));
        SaleTill& t = till.t;
        till.be.first = row["first answer"];
        t.newSaleCart();
        if (row.is("deductions", "voucher and points"))
            till.deduct();
        if (QTest::currentTestFailed())
            return;
        const QString before = till.saleOnScreen();
        const QString total =
            QString::number(t.order().orderTotalModel().total.value_or(0.0), 'f', 2);
        const QString amount = QStringLiteral("$") + total;
        QVERIFY(t.payNow(methodCode(method)));
        t.closePaymentDialogs();
        t.closeDialogs();
        // Offline mode hides the voucher and points controls, and a cart loaded then goes
        // without them: not a held sale, which goes again only as it went.
        const bool offlineBack = row.is("brought back", "in offline mode");
        if (then == QLatin1String("kill and restart")) {
            t.setOfflineMode(offlineBack);
            t.restart(!offlineBack); // nothing is loaded from the back end in offline mode
        } else {
            QCOMPARE(till.clearOrReset(then == QLatin1String("Reset")), takeOffQuestion(amount));
            QVERIFY(t.order().onlineCartItems().isEmpty());
            t.setOfflineMode(offlineBack);
        }
        if (t.order().onlineCartItems().isEmpty()) {
            QVERIFY2(till.listedStatuses().contains(kAwaiting),
                     qPrintable(till.listedStatuses().join(',')));
            QVERIFY(till.continueAwaiting());
        }
        QCOMPARE(t.order().currentLocalCartId().value_or(QString()), kSaleCart);
        QCOMPARE(till.saleOnScreen(), before);
        if (offlineBack) {
            t.setOfflineMode(false);
            SaleTill::settle();
            QCOMPARE(till.saleOnScreen(), before);
        }
        t.told.texts.clear();
        till.tryEveryEdit();
        QCOMPARE(till.saleOnScreen(), before);
        QVERIFY2(t.told.saw(heldInDoubt(amount)), qPrintable(t.told.texts.join('|')));
        QVERIFY(till.followAdvice(method));
        const QString problems = till.endProblems(method, total);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // The voucher and the points went with that one order only.
        if (row.is("deductions", "voucher and points")) {
            int withVoucher = 0;
            for (const auto& r : t.backend.requestsTo(QStringLiteral("/payNow_pos")))
                withVoucher +=
                    r.queryValue(QStringLiteral("voucher_name")) == QLatin1String("THREE");
            QVERIFY(withVoucher >= 1);
        }
        QCOMPARE(int(till.be.made.size()), 1);
    }

    // An HTTP 500, an edit tried (a line removed and put back counts), then Pay Now, answered
    // with the order and no "order_detail": the sale is that order, finished.
    void successWithoutDetailFinishesTheSale() {
        Till till(1280);
        SaleTill& t = till.t;
        till.be.first = QStringLiteral("HTTP 500");
        t.newSaleCart();
        QVERIFY(t.payNow(QStringLiteral("cash")));
        t.closePaymentDialogs();
        const QString before = till.saleOnScreen();
        model::CartItem removed;
        for (const model::CartItem& line : t.order().cartItemList())
            if (line.itemId == QLatin1String("22"))
                removed = line;
        t.order().removeCartItemLocally(removed.localLineId);
        SaleTill::settle();
        QCOMPARE(till.saleOnScreen(), before);
        // The next answer names the order without its details.
        t.backend.setAnswerer(
            [&till](const testsupport::RecordedRequest& r) -> std::optional<FakeReply> {
                if (r.apiPath != QLatin1String("/payNow_pos"))
                    return till.be.answer(r);
                const BackEnd::Made& m =
                    till.be.make(r.queryValue(QStringLiteral("local_order_id")),
                                 r.queryValue(QStringLiteral("local_cart_id")),
                                 r.queryValue(QStringLiteral("payment_provider")),
                                 r.queryValue(QStringLiteral("total_w_tax")));
                return BackEnd::withoutDetail(m);
            });
        t.told.texts.clear();
        QVERIFY(t.payNow(QStringLiteral("cash")));
        QVERIFY2(t.order().onlineCartItems().isEmpty(), qPrintable(t.told.texts.join('|')));
        QCOMPARE(t.order().orderNumber(), QStringLiteral("1777"));
        QVERIFY(till.followAdvice(QStringLiteral("cash")));
        const QString problems = till.endProblems(QStringLiteral("cash"), QStringLiteral("25.50"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // A lost card attempt uploaded by Sync, answered code 1 without ids; Pay Now (card, or the
    // cash tile chosen): the attempt is sent again as itself to learn its id, and the card page
    // opens for the back end's order; one order for the sale, never a device id named.
    void uploadWithoutIdsThenPayNow_data() {
        QTest::addColumn<QString>("tile");
        QTest::newRow("card") << QStringLiteral("windcave");
        QTest::newRow("cash") << QStringLiteral("cash");
    }
    void uploadWithoutIdsThenPayNow() {
        QFETCH(QString, tile);
        Till till(1280);
        SaleTill& t = till.t;
        till.be.first = QStringLiteral("upload code 1 without ids");
        till.be.uploadsWithoutIds = true;
        t.newSaleCart();
        QVERIFY(t.payNow(QStringLiteral("windcave")));
        t.closePaymentDialogs();
        t.syncFromOfflineOrders();
        QVERIFY(SaleTill::unsyncedRows().isEmpty());
        t.told.texts.clear();
        QVERIFY(t.payNow(tile));
        QTRY_VERIFY2(!t.windows.isEmpty(), qPrintable(t.told.texts.join('|')));
        QCOMPARE(QUrlQuery(t.windows.last()->loads.value(0)).queryItemValue("order_id"),
                 QStringLiteral("777"));
        QVERIFY(till.followAdvice(QStringLiteral("card")));
        const QString problems = till.endProblems(QStringLiteral("card"), QStringLiteral("25.50"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // An edit, Clear or Reset while the sale's own card page is open: refused, whichever edit,
    // naming the open card payment (nothing offered to take off); once the page pays, the sale
    // leaves the screen, paid once.
    void editWhileCardPageOpen_data() {
        testsupport::pairRows({{"edit",
                                {"points", "voucher", "quantity", "line", "category", "add voucher",
                                 "add points", "Clear", "Reset"}},
                               {"width", {"desktop", "phone"}}});
    }
    void editWhileCardPageOpen() {
        QFETCH(PairCase, row);
        const QString edit = row["edit"];
        Till till(widthOf(row));
        SaleTill& t = till.t;
        till.be.firstGone = true;
        t.newSaleCart();
        till.deduct();
        const QString before = till.saleOnScreen();
        QVERIFY(t.payNow(QStringLiteral("windcave")));
        QTRY_VERIFY(!t.windows.isEmpty());
        t.told.texts.clear();
        OrderProvider& o = t.order();
        for (const model::CartItem& line : o.cartItemList()) {
            if (edit == QLatin1String("line") && line.itemId == QLatin1String("22"))
                o.removeCartItemLocally(line.localLineId);
            if (edit == QLatin1String("quantity") && line.itemId == QLatin1String("21"))
                o.updateCartItemQuantityLocally(line.localLineId, 3);
        }
        if (edit == QLatin1String("points"))
            apptest::await(o.removeRedeemPoints());
        if (edit == QLatin1String("voucher"))
            apptest::await(o.removeVoucher());
        if (edit == QLatin1String("category"))
            apptest::await(o.handleOnCategoryChange(OrderCategory::takeaway, true));
        if (edit == QLatin1String("add voucher"))
            QVERIFY(!till.addVoucher(QStringLiteral("FIVE"), 5.0));
        if (edit == QLatin1String("add points"))
            QVERIFY(!till.addPoints(200, 4.0));
        if (edit == QLatin1String("Clear") || edit == QLatin1String("Reset"))
            QCOMPARE(till.clearOrReset(edit == QLatin1String("Reset")), QString());
        SaleTill::settle();
        QCOMPARE(till.saleOnScreen(), before);
        QCOMPARE(t.order().currentLocalCartId().value_or(QString()), kSaleCart);
        QVERIFY2(t.told.saw(heldBeingPaid(QStringLiteral("$20.50"))),
                 qPrintable(t.told.texts.join('|')));
        QVERIFY(till.payOpenCardWindow());
        QVERIFY(t.order().onlineCartItems().isEmpty());
        QVERIFY(till.followAdvice(QStringLiteral("card")));
        const QString problems = till.endProblems(QStringLiteral("card"), QStringLiteral("20.50"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
};

POS_TEST_CLASS(TestPaymentInDoubt)
#include "tst_payment_in_doubt.moc"
