// A split whose own order got no answer, and a card share whose till stopped around its charge,
// seen through the homes the root builds for a signed-in cashier: the cashier follows what the
// till says, and the sale ends as one order carrying every share, each share charged once.
#include "all_pairs.h"
#include "app/drawer_pages_wiring.h"
#include "split_root.h"
#include "table_bill.h"
#include "test_registry.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/drawer_pages/drawer_pages_deps.h"
#include "view/drawer_pages/offline_orders_page.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/sidebar_drawer.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScopeGuard>

#include <map>

using namespace splitapp;
using testsupport::FakeJson;
using testsupport::PairCase;

namespace splitdoubt {

// A back end that keeps the orders it made under the till's local order id: an id it holds is
// answered with the order it holds, whichever way it comes again (placement or upload). The
// first placement gets the row's answer.
struct HoldingBackEnd {
    struct Made {
        QString orderId;
        FakeJson paymentDetail;
        int sent = 0;
    };
    std::map<QString, Made> made;
    QString firstAnswer = QStringLiteral("placed");
    bool firstGone = false;
    int next = 601;

    Made& make(const QString& localOrderId, const FakeJson& detail) {
        auto it = made.find(localOrderId);
        if (it == made.end())
            it = made.emplace(localOrderId, Made{QString::number(next++), detail}).first;
        ++it->second.sent;
        return it->second;
    }
    static FakeJson detailOf(const QString& text) {
        return FakeJson::parse(text.toStdString(), nullptr, false);
    }
    static FakeReply held(const Made& m, bool withDetail = true) {
        FakeJson details{{"order_id", m.orderId.toStdString()},
                         {"order_number", m.orderId.toStdString()}};
        if (withDetail)
            details["order_detail"] =
                FakeJson{{"order_id", m.orderId.toStdString()}, {"total", "90.00"}};
        return FakeReply::envelope(1, QStringLiteral("Order placed"), details);
    }
    std::optional<FakeReply> answer(const testsupport::RecordedRequest& r) {
        if (r.apiPath == QLatin1String("/payNow_pos"))
            return placement(r);
        if (r.apiPath == QLatin1String("/sync_offline_request"))
            return upload(r);
        return std::nullopt;
    }
    FakeReply placement(const testsupport::RecordedRequest& r) {
        const QString id = r.queryValue(QStringLiteral("local_order_id"));
        const FakeJson detail = detailOf(r.queryValue(QStringLiteral("payment_detail")));
        if (!firstGone) {
            firstGone = true;
            const QString a = firstAnswer;
            if (a == QLatin1String("HTTP 500")) {
                FakeReply reply = FakeReply::envelope(0, QStringLiteral("Server error"));
                reply.status = 500;
                return reply;
            }
            if (a == QLatin1String("refused with message"))
                return FakeReply::envelope(0, QStringLiteral("Order not accepted"));
            if (a == QLatin1String("refused without message"))
                return FakeReply::envelope(0, QString());
            const Made& m = make(id, detail);
            if (a == QLatin1String("dropped after made"))
                return FakeReply::dropped();
            if (a == QLatin1String("unreadable"))
                return FakeReply::raw("<html>busy</html>", "text/html");
            return held(m, a != QLatin1String("success without order_detail"));
        }
        return held(make(id, detail));
    }
    FakeReply upload(const testsupport::RecordedRequest& r) {
        const FakeJson body = r.jsonBody();
        FakeJson entries = FakeJson::array();
        if (body.is_object() && body.contains("orders"))
            for (const auto& o : body["orders"]) {
                const QString id = QString::fromStdString(o.value("local_order_id", std::string()));
                FakeJson detail = o.contains("payment_detail") ? o["payment_detail"] : FakeJson();
                if (detail.is_string())
                    detail = detailOf(QString::fromStdString(detail.get<std::string>()));
                const Made& m = make(id, detail);
                entries.push_back({{"local_order_id", id.toStdString()},
                                   {"order_id", m.orderId.toStdString()},
                                   {"order_number", m.orderId.toStdString()}});
            }
        return FakeReply::envelope(1, QStringLiteral("Synced"), FakeJson{{"orders", entries}});
    }
    void install(testsupport::FakeBackend& backend) {
        backend.setAnswerer([this](const testsupport::RecordedRequest& r) { return answer(r); });
    }
};

inline bool narrow(const PairCase& row) {
    return row.is("width", "phone");
}

// The home's cart: at phone width its tab is opened first.
void showCart(SplitRoot& r) {
    if (r.width >= 600)
        return;
    if (auto* bar = r.root->window()->findChild<view::BottomNavBarMobile*>()) {
        bar->cartTab()->click();
        SplitRoot::settle();
    }
}

QPushButton* homeButton(SplitRoot& r, const QString& name) {
    for (QPushButton* b : r.root->window()->findChildren<QPushButton*>(name))
        if (b->isVisible())
            return b;
    return nullptr;
}

// Before the root goes: a split screen still closing ends its launch, which lets the next one
// start (one launch at a time).
void splitScreensClosed() {
    (void)QTest::qWaitFor([] { return !view::CartHelper::isOpeningSplitCheckout(); }, 8000);
}

// The split screen a button opened; a loaded machine opens it late.
QPointer<view::SplitBillCheckoutBase> splitScreenOpened() {
    (void)QTest::qWaitFor(
        [] {
            auto* s = view::CartHelper::lastSplitScreen();
            return s && !s->isFinished();
        },
        15000);
    return apptest::waitingSplitScreen();
}

// The cashier's own cart (90.00) on the home, and its split screen opened from the home's
// "Split Payment"; null when a step failed.
QPointer<view::SplitBillCheckoutBase> openOwnSplitFromHome(SplitRoot& r) {
    r.loadOwnCart();
    showCart(r);
    QPushButton* split = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                return (split = homeButton(r, QStringLiteral("splitPaymentButton"))) != nullptr;
            },
            15000))
        return nullptr;
    split->click();
    return splitScreenOpened();
}

// The split banner's Open on the home.
QPushButton* homeOpen(SplitRoot& r) {
    for (QWidget* banner : r.root->window()->findChildren<QWidget*>(QStringLiteral("splitBanner")))
        if (banner->isVisible())
            for (auto* b : banner->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Open"))
                    return b;
    return nullptr;
}

view::SplitBillCheckoutBase* openScreen(SplitRoot& r) {
    for (auto* s : r.root->navigator().findChildren<view::SplitBillCheckoutBase*>())
        if (!s->isFinished())
            return s;
    return nullptr;
}

// The question on screen, if any.
QPointer<view::ConfirmDialogFrame> question(SplitRoot& r) {
    for (auto* frame : r.root->window()->findChildren<view::ConfirmDialogFrame*>())
        if (frame->isVisible() && !frame->isFinished())
            return frame;
    return nullptr;
}
QString questionText(view::ConfirmDialogFrame* frame) {
    QStringList texts;
    for (QLabel* label : frame->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(QLatin1Char(' '));
}

// The share of a person paid as the row says: cash, or a card page that reaches its paid
// address.
bool payShare(SplitRoot& r, QPointer<view::SplitBillCheckoutBase> screen, qint64 person,
              bool card) {
    if (!screen)
        return false;
    const qsizetype before = screen->state().splitPayments().size();
    if (!card) {
        if (!r.payByCash(screen, person))
            return false;
    } else {
        QPointer<ShareCardWindow> window = r.payByCard(screen, person);
        if (!window)
            return false;
        window->reach(r.base() + QStringLiteral("/pos/api/windverify_cart?token=T"));
    }
    // The last share places the order, whose answer may close the screen.
    const bool stored = QTest::qWaitFor(
        [&] {
            return !screen || (screen->state().splitPayments().size() > before &&
                               !screen->state().isProcessingPayment());
        },
        5000);
    SplitRoot::settle();
    if (screen)
        screen->redrawNow();
    return stored;
}

// The drawer's Logout: true once signed out; `refusal` is the message shown instead.
bool signOut(SplitRoot& r, QString* refusal) {
    view::DrawerHost* host = nullptr;
    QWidget* window = r.root->window();
    if (auto* shell = window->findChild<view::HomeShell*>(); shell && shell->isVisible())
        host = shell->drawerHost();
    else if (auto* bar = window->findChild<view::BottomNavBarMobile*>())
        host = bar->drawerHost();
    if (!host)
        return false;
    host->open();
    SplitRoot::settle();
    QPushButton* logout = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (auto* b :
                 r.root->window()->findChildren<QPushButton*>(QStringLiteral("logoutButton")))
                if (b->isVisible())
                    logout = b;
            return logout != nullptr;
        },
        3000);
    if (!logout)
        return false;
    const QString before = r.shownMessage();
    logout->click();
    (void)QTest::qWaitFor(
        [&] {
            return !SharedPrefHelper::getIsSignedIn().value_or(false) ||
                   (!r.shownMessage().isEmpty() && r.shownMessage() != before);
        },
        8000);
    SplitRoot::settle();
    *refusal = SharedPrefHelper::getIsSignedIn().value_or(false) ? r.shownMessage() : QString();
    if (host && host->isVisible())
        host->close();
    SplitRoot::settle();
    return !SharedPrefHelper::getIsSignedIn().value_or(false);
}

// Offline Orders' Sync.
void syncFromOfflineOrders(SplitRoot& r) {
    auto* page = new view::OfflineOrdersPage(app::drawerPagesDeps(*r.root));
    r.root->navigator().push(page);
    SplitRoot::settle();
    apptest::await(page->handleSync());
    SplitRoot::settle();
    r.root->navigator().close(page);
    SplitRoot::settle();
}

} // namespace splitdoubt

using namespace splitdoubt;

class TstSplitInDoubt : public QObject {
    Q_OBJECT

    // What the till says, followed: Place order on an open split screen, the home's Open, a
    // refusal's named step. Returns what the till said that named no working step.
    QString followAdvice(SplitRoot& r, HoldingBackEnd& held) {
        Q_UNUSED(held);
        for (int step = 0; step < 8; ++step) {
            SplitRoot::settle();
            if (QPointer<view::ConfirmDialogFrame> frame = question(r)) {
                const QString text = questionText(frame);
                // The record of the money taken is never given up.
                frame->finish(false);
                SplitRoot::settle();
                if (text.contains(QLatin1String("already collected")))
                    return QStringLiteral("the till offers only to delete the record: ") + text;
                continue;
            }
            if (QPointer<view::SplitBillCheckoutBase> s = openScreen(r)) {
                (void)QTest::qWaitFor(
                    [&] {
                        return !s ||
                               (!s->state().isFinalizing() && !s->state().isProcessingPayment());
                    },
                    8000);
                SplitRoot::settle();
                if (!s)
                    continue;
                s->redrawNow();
                SplitRoot::settle();
                auto* place = s->findChild<QPushButton*>(QStringLiteral("placeOrderButton"));
                if (place && place->isVisible() && place->isEnabled()) {
                    place->click();
                    (void)QTest::qWaitFor([&] { return !s || !s->state().isFinalizing(); }, 8000);
                    SplitRoot::settle();
                    continue;
                }
                QStringList offered;
                for (auto* b : s->findChildren<QPushButton*>())
                    if (b->isVisible())
                        offered << b->text();
                return QStringLiteral(
                           "the split screen stays open with no Place order; it offers ") +
                       offered.join(QStringLiteral(", ")) + QStringLiteral("; it says ") +
                       r.shownMessage();
            }
            if (r.order().onlineCartItems().isEmpty())
                return QString();
            showCart(r);
            const QString said = r.shownMessage();
            if (QPushButton* open = homeOpen(r)) {
                open->click();
                // It opens the split, or finishes one an upload settled.
                const auto moved = [&] {
                    return openScreen(r) != nullptr || r.order().onlineCartItems().isEmpty();
                };
                (void)QTest::qWaitFor(moved, 15000);
                if (moved())
                    continue;
                return QStringLiteral("the home's Open did not open the split: ") +
                       r.shownMessage();
            }
            return QStringLiteral("the sale stays on the home with nothing to finish it: ") + said;
        }
        return QStringLiteral("advice ran out");
    }

private slots:
    void lostPlacementFinishesFromTheHome_data() {
        testsupport::pairRows(
            {{"cart", {"own cart"}},
             {"share", {"cash", "card"}},
             {"answer",
              {"HTTP 500", "dropped after made", "placed", "unreadable",
               "success without order_detail", "refused with message", "refused without message"}},
             {"next",
              {"Place order", "the screen left then the home's buttons", "a restart then Continue",
               "a restart then Open", "Sync", "sign-out"}},
             {"width", {"desktop", "phone"}}},
            {},
            {{"own cart", "cash", "HTTP 500", "the screen left then the home's buttons", "desktop"},
             {"own cart", "cash", "dropped after made", "Sync", "desktop"},
             {"own cart", "cash", "HTTP 500", "sign-out", "phone"}});
    }
    // Every share taken, the split's own order gets the row's answer; the cashier goes on as the
    // row says and then does what the till says. At the end the back end holds one order
    // carrying every share, the record of the shares was never offered for deletion, the sale is
    // off the screen and off the lists, and the sign-out is free.
    void lostPlacementFinishesFromTheHome() {
        QFETCH(PairCase, row);
        SplitRoot r(splitdoubt::narrow(row) ? 390 : 1280, SplitRoot::Home{});
        const auto closed = qScopeGuard(splitScreensClosed);
        HoldingBackEnd held;
        held.firstAnswer = row["answer"];
        held.install(r.backend);
        const bool card = row.is("share", "card");

        QPointer<view::SplitBillCheckoutBase> screen = openOwnSplitFromHome(r);
        QVERIFY(screen);
        QVERIFY(payShare(r, screen, 1, card));
        QVERIFY(payShare(r, screen, 2, false));
        QTRY_VERIFY(r.backend.requestsTo("/payNow_pos").size() == 1);
        QTRY_VERIFY(!screen || !screen->state().isFinalizing());
        SplitRoot::settle();

        const QString next = row["next"];
        const auto leaveScreen = [&] {
            if (QPointer<view::SplitBillCheckoutBase> s = openScreen(r)) {
                r.leave(s, splitdoubt::narrow(row) ? QStringLiteral("app bar back")
                                                   : QStringLiteral("back arrow"));
                QTRY_VERIFY(!s || s->isFinished());
            }
            SplitRoot::settle();
        };
        if (next != QLatin1String("Place order"))
            leaveScreen();
        if (QTest::currentTestFailed())
            return;
        if (next == QLatin1String("the screen left then the home's buttons") &&
            !r.order().onlineCartItems().isEmpty()) {
            // Each of the home's buttons either works or names a step that does.
            showCart(r);
            for (const char* name : {"resetButton", "clearCartButton", "splitPaymentButton"}) {
                QPushButton* b = homeButton(r, QLatin1String(name));
                if (!b)
                    continue;
                b->click();
                SplitRoot::settle();
                QTest::qWait(30);
                // A question is answered No: the record of the money taken stays.
                if (QPointer<view::ConfirmDialogFrame> frame = question(r)) {
                    frame->finish(false);
                    SplitRoot::settle();
                    continue;
                }
                if (QPointer<view::SplitBillCheckoutBase> s = openScreen(r)) {
                    leaveScreen();
                    continue;
                }
                const QString said = r.shownMessage();
                QVERIFY2(!said.contains(QLatin1String("Pay Now")), qPrintable(said));
            }
        } else if (next.startsWith(QLatin1String("a restart"))) {
            r.killAndRestart();
            held.install(r.backend);
            if (next == QLatin1String("a restart then Continue")) {
                std::optional<model::CartHeaderSnapshot> listed;
                for (const auto& h : LocalDatabase::getSplitInProgressCarts())
                    if (h.localCartId == kOwnCart)
                        listed = h;
                if (listed) {
                    auto continued = apptest::start(
                        app::drawerPagesDeps(*r.root).continueSplit(r.root->window(), *listed));
                    QTRY_VERIFY(continued->done || openScreen(r));
                }
            } else if (LocalDatabase::getCartHeaderById(kOwnCart)) {
                QVERIFY(r.order().loadCartLocally(kOwnCart));
            }
        } else if (next == QLatin1String("Sync")) {
            syncFromOfflineOrders(r);
        } else if (next == QLatin1String("sign-out")) {
            QString refusal;
            if (signOut(r, &refusal)) {
                // Signed out: nothing of the sale may be left to lose.
                QCOMPARE(int(held.made.size()), 1);
                return;
            }
            QVERIFY2(!refusal.contains(QLatin1String("Pay Now")), qPrintable(refusal));
        }
        if (QTest::currentTestFailed())
            return;

        const QString stuck = followAdvice(r, held);
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck));
        // One order, carrying every share.
        QCOMPARE(int(held.made.size()), 1);
        const FakeJson detail = held.made.begin()->second.paymentDetail;
        QVERIFY2(detail.is_array() && detail.size() == 2, detail.dump().c_str());
        QCOMPARE(centsOf(detail), split::Cents(9000));
        // Off the screen and off the lists.
        QVERIFY(r.order().onlineCartItems().isEmpty());
        QVERIFY(!homeOpen(r));
        QVERIFY(LocalDatabase::getSplitInProgressCarts().isEmpty());
        QVERIFY(!LocalDatabase::getCartHeaderById(kOwnCart));
        // The sign-out is free.
        QString refusal;
        QVERIFY2(signOut(r, &refusal), qPrintable(refusal));
        QCOMPARE(int(held.made.size()), 1);
    }

    void cardShareChargedOnceAfterARestart_data() {
        testsupport::pairRows(
            {{"card page",
              {"paid then killed at once", "killed with the page open", "closed by hand"}},
             {"guest's card", {"charged", "not charged"}},
             {"next payer", {"Person 1", "Person 2"}},
             {"width", {"desktop", "phone"}}},
            [](const PairCase& c) {
                // Only a page killed while open leaves the charge unknown to the till.
                if (c.has("card page") && c.has("guest's card") &&
                    !c.is("card page", "killed with the page open"))
                    return c.is("guest's card", c.is("card page", "closed by hand")
                                                    ? QStringLiteral("not charged")
                                                    : QStringLiteral("charged"));
                return true;
            },
            {{"paid then killed at once", "charged", "Person 1", "desktop"},
             {"killed with the page open", "charged", "Person 2", "phone"},
             {"killed with the page open", "not charged", "Person 1", "desktop"}});
    }
    // Person 1 pays by card and the till stops around the page; after the restart the cashier
    // goes on from the home's Open as the screen says: a charge whose result is unknown is
    // settled by the cashier's answer after checking the terminal (its person's Pay waits for
    // it, whoever pays next), and every other share is paid by card. In the end each person's
    // card was charged once, and the one order carries both shares.
    void cardShareChargedOnceAfterARestart() {
        QFETCH(PairCase, row);
        SplitRoot r(splitdoubt::narrow(row) ? 390 : 1280, SplitRoot::Home{});
        const auto closed = qScopeGuard(splitScreensClosed);
        HoldingBackEnd held;
        held.install(r.backend);
        const QString paid = QStringLiteral("/pos/api/windverify_cart?token=T");
        QMap<qint64, int> charges;

        QPointer<view::SplitBillCheckoutBase> screen = openOwnSplitFromHome(r);
        QVERIFY(screen);
        QPointer<ShareCardWindow> window = r.payByCard(screen, 1);
        QVERIFY(window);
        const bool guestCharged = row.is("guest's card", "charged");
        if (row.is("card page", "paid then killed at once")) {
            window->reach(r.base() + paid);
        } else if (row.is("card page", "closed by hand")) {
            window->closeByHand();
            QTRY_VERIFY(!screen || !screen->state().isProcessingPayment());
        }
        if (guestCharged)
            ++charges[1];
        r.killAndRestart();
        held.install(r.backend);
        QVERIFY(r.order().loadCartLocally(kOwnCart));
        showCart(r);

        const qint64 nextPayer = row.is("next payer", "Person 2") ? 2 : 1;
        bool settledNote = false;
        for (int step = 0; step < 10 && !r.order().onlineCartItems().isEmpty(); ++step) {
            SplitRoot::settle();
            screen = openScreen(r);
            if (!screen) {
                QPushButton* open = homeOpen(r);
                if (!open)
                    open = homeButton(r, QStringLiteral("splitPaymentButton"));
                QVERIFY2(open, qPrintable(r.shownMessage()));
                open->click();
                screen = splitScreenOpened();
                QVERIFY2(screen, qPrintable(r.shownMessage()));
                continue;
            }
            QTRY_VERIFY(!screen || (!screen->state().isProcessingPayment() &&
                                    !screen->state().isFinalizing()));
            if (!screen)
                continue;
            screen->redrawNow();
            SplitRoot::settle();
            // A note of the unknown charge: its person's Pay waits for the cashier's answer.
            QPushButton* charged = nullptr;
            QPushButton* notCharged = nullptr;
            for (auto* b : screen->findChildren<QPushButton*>())
                if (b->isVisible() &&
                    b->property("person").toString() == QLatin1String("Person 1")) {
                    if (b->objectName() == QLatin1String("cardNoteCharged"))
                        charged = b;
                    else if (b->objectName() == QLatin1String("cardNoteNotCharged"))
                        notCharged = b;
                }
            if (charged || notCharged) {
                QVERIFY(charged && notCharged);
                QCOMPARE(charged->text(), QStringLiteral("Charged: record $45.00 by card"));
                QCOMPARE(notCharged->text(), QStringLiteral("Not charged: take it again"));
                auto* pay1 = screen->findChild<QPushButton*>(QStringLiteral("payButton_1"));
                QVERIFY(!pay1 || !pay1->isEnabled());
                auto* balance = screen->findChild<QPushButton*>(QStringLiteral("payBalanceButton"));
                QVERIFY(!balance || !balance->isVisible() || !balance->isEnabled());
                if (nextPayer == 2 && !screen->state().person(2)->paid) {
                    // Person 2 pays first; the note stays with Person 1.
                    QPointer<ShareCardWindow> w2 = r.payByCard(screen, 2);
                    QVERIFY(w2);
                    w2->reach(r.base() + paid);
                    ++charges[2];
                    QTRY_VERIFY(!screen || !screen->state().isProcessingPayment());
                    const model::Json payload = payloadOf(kOwnCart);
                    QVERIFY2(payload.dump().find("\"person_name\":\"Person 1\"") !=
                                 std::string::npos,
                             payload.dump().c_str());
                    continue;
                }
                (guestCharged ? charged : notCharged)->click();
                settledNote = true;
                SplitRoot::settle();
                continue;
            }
            auto* place = screen->findChild<QPushButton*>(QStringLiteral("placeOrderButton"));
            if (place && place->isVisible() && place->isEnabled()) {
                place->click();
                continue;
            }
            // Whoever the screen offers pays by card.
            qint64 payer = 0;
            for (qint64 id : {nextPayer, qint64(1), qint64(2)})
                if (auto* pay =
                        screen->findChild<QPushButton*>(QStringLiteral("payButton_%1").arg(id));
                    !payer && pay && pay->isVisible() && pay->isEnabled())
                    payer = id;
            QVERIFY2(payer != 0, "the screen offers nothing to pay");
            QPointer<ShareCardWindow> w = r.payByCard(screen, payer);
            QVERIFY(w);
            w->reach(r.base() + paid);
            ++charges[payer];
            QTRY_VERIFY(!screen || !screen->state().isProcessingPayment());
        }
        Q_UNUSED(settledNote);
        // Each person's card was charged once, and the one order carries both shares.
        QCOMPARE(charges.value(1), 1);
        QCOMPARE(charges.value(2), 1);
        QTRY_VERIFY(r.order().onlineCartItems().isEmpty());
        QCOMPARE(int(held.made.size()), 1);
        const FakeJson detail = held.made.begin()->second.paymentDetail;
        QVERIFY2(detail.is_array() && detail.size() == 2, detail.dump().c_str());
        QCOMPARE(centsOf(detail), split::Cents(9000));
        QVERIFY(LocalDatabase::getSplitInProgressCarts().isEmpty());
    }
};

POS_TEST_CLASS(TstSplitInDoubt)
#include "tst_split_in_doubt.moc"
