// Every way the cart on screen leaves it, or another cart takes its place, asks the sale's payment
// first. A sale the back end may hold is taken off the screen and stays listed with Continue; one
// whose card window is open stays; a card order nobody paid can be let go; nothing is discarded
// as a plain cart. Tried through the till the root builds, then the cashier follows the till's own
// advice without taking a card payment: one order per sale, no card charged, the sign-out free.
#include "in_doubt_till.h"
#include "test_registry.h"
#include "ways_off_screen.h"

#include "all_pairs.h"
#include "data/kiosk_mode_store.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "providers/table/table_provider.h"
#include "sample_cart_line.h"
#include "ui/common_helper.h"
#include "ui/confirm_dialog.h"
#include "view/kiosk/kiosk_password_gate.h"
#include "view/kiosk/kiosk_setup_page.h"
#include "view/split_bill/split_bill_screen.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using saletest::kSaleCart;
using saletest::SaleTill;
using testsupport::FakeJson;
using testsupport::FakeReply;
using testsupport::PairCase;

namespace salegate {

using indoubt::Till;

const QString kOtherCart = QStringLiteral("own-2");
const QString kListedOrder = QStringLiteral("other-1");

int gateWidth(const PairCase& row) {
    return row.is(QStringLiteral("width"), QStringLiteral("phone")) ? 400 : 1280;
}

// The sale's attempt went out unanswered and the Sync's upload made its order: a cash order
// is the back end's, and only Pay Now finishes it here.
const QString kMadeByUpload = QStringLiteral("made by an upload, still on screen");
const QStringList kHeld{QStringLiteral("in doubt, nothing made"),
                        QStringLiteral("in doubt, made"),
                        QStringLiteral("card page open"),
                        QStringLiteral("card page ended unpaid"),
                        QStringLiteral("card order unpaid after a restart"),
                        kMadeByUpload};
const QString kKioskStarted = QStringLiteral("kiosk entry, the staff gate passed");
// The ways a till with the offline switch on still offers, and those that ask the gate's
// question over a sale in doubt.
const QStringList kOfflineWays{QStringLiteral("Clear"),         QStringLiteral("Reset"),
                               QStringLiteral("Resume"),
                               QStringLiteral("Continue"),      QStringLiteral("the mode switch"),
                               QStringLiteral("sign-out"),      QStringLiteral("kill and restart")};
const QStringList kAskingWays{QStringLiteral("Clear"),
                              QStringLiteral("Reset"),
                              QStringLiteral("Clear table"),
                              QStringLiteral("a table's Proceed"),
                              QStringLiteral("a phone order opened"),
                              QStringLiteral("Continue Split"),
                              QStringLiteral("kiosk entry"),
                              kKioskStarted,
                              QStringLiteral("the mode switch")};
// While the gate's question is open, the Sync uploads the attempt and the back end makes (or
// answers with) its order.
const QString kUploadUnder = QStringLiteral("the Sync's upload");
const QStringList kWays{QStringLiteral("Clear"),
                        QStringLiteral("Reset"),
                        QStringLiteral("Clear table"),
                        QStringLiteral("a table's Proceed"),
                        QStringLiteral("a phone order opened"),
                        QStringLiteral("Continue Split"),
                        QStringLiteral("Resume"),
                        QStringLiteral("Continue"),
                        QStringLiteral("kiosk entry"),
                        kKioskStarted,
                        QStringLiteral("the mode switch"),
                        QStringLiteral("sign-out"),
                        QStringLiteral("kill and restart")};

struct GateTill {
    Till till;
    SaleTill& t;
    explicit GateTill(int width)
        : till(width)
        , t(till.t) {}

    bool saleOnScreen() { return t.order().currentLocalCartId() == kSaleCart; }
    // What the sign-out said instead of signing out.
    QString signOutRefusal;
    bool signedIn() const { return SharedPrefHelper::getIsSignedIn().value_or(false); }

    // The way off the screen, as the cashier takes it; the questions it asked.
    QString leaveBy(const QString& way) {
        QString refusal;
        if (way == QLatin1String("Clear"))
            return till.clearOrReset(false);
        if (way == QLatin1String("Reset"))
            return till.clearOrReset(true);
        if (way == QLatin1String("Clear table"))
            return waysoff::clearTable(t);
        if (way == QLatin1String("a table's Proceed"))
            return waysoff::tableOrders(t, false);
        if (way == QLatin1String("Continue Split"))
            return waysoff::tableOrders(t, true);
        if (way == QLatin1String("a phone order opened"))
            return waysoff::openPhoneOrder(t);
        if (way == QLatin1String("Resume")) {
            t.resumeSaved(kOtherCart);
            return QString();
        }
        if (way == QLatin1String("Continue")) {
            if (!till.continueAwaiting(kListedOrder + QStringLiteral("-cart")))
                return QStringLiteral("no Continue");
            return QString();
        }
        if (way == QLatin1String("kiosk entry"))
            return waysoff::kioskEntry(t);
        if (way == kKioskStarted)
            return waysoff::kioskEntry(t, true);
        if (way == QLatin1String("the mode switch"))
            return waysoff::modeSwitch(t);
        if (way == QLatin1String("sign-out")) {
            till.signOutFromDrawer(&refusal);
            signOutRefusal = refusal;
            return QString();
        }
        // Offline, the start asks the back end for nothing.
        t.restart(!t.settings->isOfflineMode());
        return QString();
    }

    // The card window left open is closed unpaid: the customer went.
    bool closeOpenCardPage() {
        for (auto& w : t.windows)
            if (w && !w->loads.isEmpty() && !w->gone) {
                t.closeCardPageUnpaid(w);
                return true;
            }
        return false;
    }

    // Online, the cashier does as the till says without taking a card: a card page is closed
    // unpaid, a card order nobody paid is let go, a sale in doubt is paid again as it went (cash
    // taken, a card page opened), whatever else is on screen is cleared, what waits is brought
    // back or synced; then signs out. Empty when it ended signed out; else what stood in the way.
    QString finishWithoutACard() {
        t.setOfflineMode(false);
        t.setOnline(true);
        QString last;
        for (int step = 0; step < 14 && signedIn(); ++step) {
            SaleTill::settle();
            if (closeOpenCardPage())
                continue;
            if (!t.order().onlineCartItems().isEmpty() && t.cartPanel()) {
                const QString asked = till.clearOrReset(false);
                last = asked;
                const bool stillHere = !t.order().onlineCartItems().isEmpty();
                // Taken off instead of paid, Continue brings it back; refused, the refusal
                // named Pay Now: either way the attempt is paid as it went.
                if (stillHere || (asked.startsWith(QLatin1String("No answer yet")) &&
                                  till.continueAwaiting(kSaleCart))) {
                    t.payNow(indoubt::methodCode(placementMethod()));
                    t.closePaymentDialogs();
                    t.closeDialogs();
                }
                continue;
            }
            if (till.continueAwaiting())
                continue;
            if (!SaleTill::unsyncedRows().isEmpty()) {
                t.syncFromOfflineOrders();
                continue;
            }
            QString refusal;
            if (till.signOutFromDrawer(&refusal))
                return QString();
            last = refusal;
        }
        return signedIn() ? QStringLiteral("still signed in; last: ") + last : QString();
    }

    // The method the sale's attempt went out with.
    QString placementMethod() const {
        for (const auto& [local, m] : till.be.made)
            if (m.localCartId == kSaleCart)
                return m.method == QLatin1String("windcave") ? QStringLiteral("card")
                                                             : QStringLiteral("cash");
        return m_method;
    }
    QString m_method;

};


} // namespace salegate

using namespace salegate;

class TestSaleGate : public QObject {
    Q_OBJECT
private slots:
    // A held sale and each way off the screen: the sale stays on screen, unchanged, or leaves
    // it only as its own question says (kept and listed with Continue, or an unpaid card order
    // let go); a refusal names a step. Then the till's advice ends it with one order, no card
    // charged, and the sign-out free.
    void everyWayOffTheScreen_data() {
        testsupport::pairRows(
            {{"held", kHeld},
             {"way", kWays},
             {"method", {"cash", "card"}},
             {"deductions", {"none", "voucher and points"}},
             {"width", {"desktop", "phone"}},
             {"offline switch", {"off", "on"}},
             {"under the question", {"nothing", kUploadUnder}}},
            [](const PairCase& c) {
                const bool inDoubt = c["held"].startsWith(QLatin1String("in doubt"));
                // Only a card sale has a card page; the kiosk and the retail home are set up
                // from a desktop's drawer; the offline switch leaves the ways that need no back
                // end. Only an attempt in doubt can change while a question over it is open,
                // and only the Sync of a till online makes its order.
                return (c.is("method", "card") || inDoubt || c.is("held", kMadeByUpload)) &&
                       !(c.is("width", "phone") &&
                         (c["way"].startsWith(QLatin1String("kiosk entry")) ||
                          c.is("way", "the mode switch"))) &&
                       (c.is("offline switch", "off") || kOfflineWays.contains(c["way"])) &&
                       (c.is("under the question", "nothing") ||
                        (inDoubt && c.is("offline switch", "off") &&
                         kAskingWays.contains(c["way"])));
            },
            {});
    }
    void everyWayOffTheScreen() {
        QFETCH(PairCase, row);
        const QString held = row["held"];
        const QString way = row["way"];
        const QString method = row["method"];
        GateTill g(gateWidth(row));
        SaleTill& t = g.t;
        g.m_method = method;
        if (way == QLatin1String("Resume"))
            indoubt::storeKeptCart(kOtherCart);
        if (way == QLatin1String("Continue"))
            indoubt::storeTillOrder(kListedOrder, QStringLiteral("windcave"),
                                    QStringLiteral("12.50"), true, true);
        if (way == QLatin1String("a table's Proceed") || way == QLatin1String("Continue Split"))
            waysoff::serveTable3(t, way == QLatin1String("Continue Split"));
        if (way == QLatin1String("a phone order opened"))
            waysoff::servePhoneOrder(t);
        if (held.startsWith(QLatin1String("in doubt")) || held == kMadeByUpload)
            g.till.be.first = held == QLatin1String("in doubt, made")
                                  ? QStringLiteral("dropped after the back end made it")
                                  : QStringLiteral("HTTP 500");
        else
            g.till.be.firstGone = true;

        t.newSaleCart();
        if (row.is("deductions", "voucher and points"))
            g.till.deduct();
        if (QTest::currentTestFailed())
            return;
        const QString before = g.till.saleOnScreen();
        const QString total =
            QString::number(t.order().orderTotalModel().total.value_or(0.0), 'f', 2);
        const QString amount = QStringLiteral("$") + total;
        QVERIFY(t.payNow(indoubt::methodCode(method)));
        if (held.startsWith(QLatin1String("card"))) {
            QTRY_VERIFY(!t.windows.isEmpty());
            if (held == QLatin1String("card page ended unpaid"))
                t.closeCardPageUnpaid(t.windows.last());
            if (held == QLatin1String("card order unpaid after a restart")) {
                t.restart();
                QVERIFY2(g.till.continueAwaiting(kSaleCart),
                         qPrintable(g.till.listedStatuses().join(',')));
            }
        } else {
            t.closePaymentDialogs();
            t.closeDialogs();
        }
        if (held == kMadeByUpload) {
            t.syncFromOfflineOrders();
            QCOMPARE(int(g.till.be.made.size()), 1);
        }
        QVERIFY(g.saleOnScreen());
        QCOMPARE(g.till.saleOnScreen(), before);
        const bool offline = row.is("offline switch", "on");
        if (offline) {
            t.setOfflineMode(true);
            SaleTill::settle();
        }
        const bool changedUnder = row.is("under the question", kUploadUnder);
        if (changedUnder)
            waysoff::underTheQuestion = [&t] {
                apptest::await(t.root->get<OfflineSyncProvider>().syncOfflineOrders());
                SaleTill::settle();
            };

        if (way == QLatin1String("Clear table")) {
            waysoff::giveTable(t);
        }
        t.told.texts.clear();
        g.till.storedNames.clear();
        const QString asked = g.leaveBy(way);
        // A question that did not come takes nothing under it to the next run.
        const bool questionCame = !waysoff::underTheQuestion;
        waysoff::underTheQuestion = nullptr;
        if (way == QLatin1String("Continue Split"))
            waysoff::forgetTable3Split();
        QVERIFY2(!asked.startsWith(QLatin1String("no ")), qPrintable(asked));
        if (way == kKioskStarted && KioskModeStore::isKioskMode()) {
            // The first guest starts from an empty cart of the kiosk's own; the cashier's sale
            // is not it. The cashier leaves the kiosk as the next start finds it.
            QVERIFY2(t.order().onlineCartItems().isEmpty(),
                     qPrintable(QStringLiteral("the guest's cart holds: ") +
                                g.till.saleOnScreen()));
            QVERIFY(!g.saleOnScreen());
            KioskModeStore::setKioskMode(false);
            t.restart();
        }
        // Clear table that took the sale off lets its table go too: the next sale is not
        // table 4's.
        if (way == QLatin1String("Clear table") && !g.saleOnScreen())
            QVERIFY(!TableProvider::isTableChosen(
                t.root->get<TableProvider>().selectedInactiveTableName()));
        const bool signedOut = !g.signedIn();
        // Signed out, nothing of the sale may be left unpaid on the back end.
        if (signedOut) {
            const QString problems = g.till.endProblems(method, total, Till::Card::NeverCharged);
            QVERIFY2(problems.isEmpty() && method == QLatin1String("cash"),
                     qPrintable(QStringLiteral("signed out over it: ") + problems));
            return;
        }
        const bool letGo = asked.contains(QLatin1String("The back end keeps"));
        const bool takenOff = asked.contains(indoubt::takeOffQuestion(amount));
        if (held == QLatin1String("card page open"))
            QVERIFY2(!letGo && !takenOff, qPrintable(asked));
        const bool inDoubt = held.startsWith(QLatin1String("in doubt"));
        // A sale in doubt is taken off by each way that asks, offline too, unless its state
        // changed under the question: then that answer wins and the sale stays as it now is.
        if (inDoubt && kAskingWays.contains(way)) {
            QVERIFY2(asked.contains(indoubt::takeOffQuestion(amount)),
                     qPrintable(QStringLiteral("asked: ") + asked + QStringLiteral("; told: ") +
                                t.told.texts.join('|')));
            if (changedUnder) {
                // Made now, it is not taken off: it stays, or a card order nobody paid is let
                // go through its own question.
                QVERIFY(questionCame);
                QVERIFY2(g.saleOnScreen() || (method == QLatin1String("card") && letGo),
                         qPrintable(QStringLiteral("taken off after the upload made it; "
                                                   "asked: ") +
                                    asked + QStringLiteral("; listed: ") +
                                    g.till.listedStatuses().join(',')));
            } else if (way != kKioskStarted) {
                QVERIFY(!g.saleOnScreen());
            }
        }
        // A cash order the back end made is paid: no way lets it go or takes it off, each names
        // Pay Now, and Pay Now finishes it here as that one order.
        const bool cashMade = held == kMadeByUpload && method == QLatin1String("cash");
        if (cashMade && way != QLatin1String("kill and restart")) {
            QVERIFY2(!letGo && !takenOff, qPrintable(asked));
            QVERIFY2(g.saleOnScreen(), qPrintable(asked));
            const QString said = OrderProvider::kHeldPlaced.arg(amount);
            QVERIFY2(t.told.saw(said) || asked.contains(said) || g.signOutRefusal == said,
                     qPrintable(QStringLiteral("asked: ") + asked + QStringLiteral("; told: ") +
                                t.told.texts.join('|')));
        }
        // A way off the screen takes a held sale away only through the gate's own question; a
        // saved cart or a listed order comes in its place only beside an open card window.
        const bool bringsBack = way == QLatin1String("Resume") || way == QLatin1String("Continue");
        if (!g.saleOnScreen() && way != QLatin1String("kill and restart")) {
            if (held == QLatin1String("card page open"))
                QVERIFY2(bringsBack, qPrintable(QStringLiteral("left beside its open card page; "
                                                               "told: ") +
                                                t.told.texts.join('|')));
            else if (bringsBack)
                QFAIL("a saved cart or a listed order came in place of a held sale");
            else
                QVERIFY2(takenOff || letGo, qPrintable(QStringLiteral("left without the "
                                                                      "gate's question; asked: ") +
                                                       asked));
        }
        // The sign-out refused names what ends the sale; over an unpaid card order, letting it
        // go as well as paying it.
        if (way == QLatin1String("sign-out")) {
            // The drawer's helper keeps the refusals that start "The "; an open card window's
            // starts with the payment's name.
            const QString refusal =
                g.signOutRefusal.isEmpty()
                    ? t.told.texts.filter(QStringLiteral("before signing out")).value(0)
                    : g.signOutRefusal;
            QVERIFY2(refusal.contains(QLatin1String("Pay Now")) ||
                         refusal.contains(QLatin1String("window")),
                     qPrintable(refusal));
            if (held == QLatin1String("card page ended unpaid") ||
                held == QLatin1String("card order unpaid after a restart"))
                QVERIFY2(refusal.contains(QLatin1String("Clear")), qPrintable(refusal));
        }
        if (g.saleOnScreen()) {
            // Still here: as it was, and it was told why, naming what finishes it.
            QCOMPARE(g.till.saleOnScreen(), before);
            if (way != QLatin1String("kill and restart")) {
                bool named = false;
                for (const QString& text : t.told.texts)
                    named = named || text.contains(QLatin1String("Pay Now")) ||
                            text.contains(QLatin1String("window"));
                QVERIFY2(named, qPrintable(t.told.texts.join('|')));
            }
        } else if (letGo) {
            // Let go as the cashier agreed: no longer listed, its order unpaid on the back end.
            QVERIFY(!LocalDatabase::getCartHeaderById(kSaleCart));
            const QStringList listed = g.till.listedStatuses();
            QVERIFY2(!listed.contains(indoubt::kAwaitingPayment) ||
                         way == QLatin1String("Continue"),
                     qPrintable(listed.join(',')));
        } else {
            // Off the screen, never discarded: its stored cart is kept and Offline Orders lists it
            // with Continue, or its card window pays it where it is.
            QVERIFY2(LocalDatabase::getCartHeaderById(kSaleCart).has_value(),
                     qPrintable(QStringLiteral("discarded; asked: ") + asked));
            const bool windowOpen =
                held == QLatin1String("card page open") && way != QLatin1String("kill and restart");
            // A cash order the back end made is paid: after a restart it is no longer waited on.
            if (!windowOpen && !cashMade) {
                const QStringList listed = g.till.listedStatuses();
                QVERIFY2(listed.contains(indoubt::kAwaiting) ||
                             listed.contains(indoubt::kAwaitingPayment),
                         qPrintable(listed.join(',') + QStringLiteral("; asked: ") + asked));
            }
        }
        if (cashMade && g.saleOnScreen()) {
            t.setOfflineMode(false);
            QVERIFY(t.payNow(indoubt::methodCode(method)));
            t.closePaymentDialogs();
            t.closeDialogs();
            QVERIFY(!g.saleOnScreen());
            QVERIFY(t.order().onlineCartItems().isEmpty());
            QCOMPARE(int(g.till.be.made.size()), 1);
            QCOMPARE(t.order().orderNumber(), g.till.be.made.begin()->second.number);
        }
        const QString stuck = g.finishWithoutACard();
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck + QStringLiteral("; told: ") +
                                             t.told.texts.mid(t.told.texts.size() - 40).join('|')));
        const QString problems = g.till.endProblems(method, total, Till::Card::NeverCharged);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The till stopped while a placement waited for its answer: after the restart the sale is
    // listed awaiting an answer, with Continue, and paid once from there.
    void killWhileTheAnswerIsAwaited_data() {
        testsupport::pairRows({{"method", {"cash", "card"}},
                               {"back end", {"made it", "made nothing"}},
                               {"width", {"desktop", "phone"}}});
    }
    void killWhileTheAnswerIsAwaited() {
        QFETCH(PairCase, row);
        const QString method = row["method"];
        Till till(gateWidth(row));
        SaleTill& t = till.t;
        // The answer comes long after the till stopped.
        t.backend.setAnswerer(
            [&till, &row](const testsupport::RecordedRequest& r) -> std::optional<FakeReply> {
                if (r.apiPath != QLatin1String("/payNow_pos") || till.be.firstGone)
                    return till.be.answer(r);
                till.be.firstGone = true;
                if (row.is("back end", "made it"))
                    till.be.make(r.queryValue(QStringLiteral("local_order_id")),
                                 r.queryValue(QStringLiteral("local_cart_id")),
                                 r.queryValue(QStringLiteral("payment_provider")),
                                 r.queryValue(QStringLiteral("total_w_tax")));
                return FakeReply::dropped().delayed(std::chrono::seconds(30));
            });
        t.newSaleCart();
        QVERIFY(t.payNow(indoubt::methodCode(method), false));
        QTRY_VERIFY(!t.backend.requestsTo(QStringLiteral("/payNow_pos")).isEmpty());
        t.restart();
        if (t.order().currentLocalCartId() != kSaleCart) {
            const QStringList listed = till.listedStatuses();
            QVERIFY2(listed.contains(indoubt::kAwaiting), qPrintable(listed.join(',')));
            QVERIFY(till.continueAwaiting(kSaleCart));
        }
        QCOMPARE(till.saleOnScreen(), QStringLiteral("21x2,22x1=25.50"));
        QVERIFY(till.followAdvice(method));
        const QString problems = till.endProblems(method, QStringLiteral("25.50"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
};

POS_TEST_CLASS(TestSaleGate)
#include "tst_sale_gate.moc"
