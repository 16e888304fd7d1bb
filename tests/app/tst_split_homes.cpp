// A split bill with a share already taken, seen from every home a cashier can be on: the
// restaurant home and the retail home, at desktop and phone width, online, in offline mode and
// without a connection. The homes are the ones the root builds for a signed-in cashier.
#include "all_pairs.h"
#include "app/checkout_wiring.h"
#include "app/drawer_pages_wiring.h"
#include "providers/split_bill/stored_split.h"
#include "split_root.h"
#include "test_paths.h"
#include "test_registry.h"
#include "view/cart/cart.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/checkout/checkout_dialogs.h"
#include "view/checkout/payment_dialog.h"
#include "view/drawer_pages/drawer_pages_deps.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/retail/retail_homepage.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>

using namespace splitapp;
using testsupport::PairCase;

namespace {

void tapInWindowOf(QWidget* target) {
    // A button below the fold of a narrow panel is pressed as the cashier does after scrolling.
    if (auto* button = qobject_cast<QAbstractButton*>(target);
        button && target->visibleRegion().isEmpty()) {
        button->click();
        return;
    }
    QWidget* window = target->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      target->mapTo(window, target->rect().center()));
}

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

// The home's cart on screen: at phone width the cart tab is opened first.
void showCartOf(SplitRoot& r, const PairCase& row) {
    QWidget* window = r.root->window();
    if (phoneWidth(row)) {
        view::BottomNavBarMobile* bar = nullptr;
        QTRY_VERIFY((bar = window->findChild<view::BottomNavBarMobile*>()) != nullptr);
        tapInWindowOf(bar->cartTab());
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

view::SplitBillCheckoutBase* openSplitScreen() {
    view::SplitBillCheckoutBase* screen = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            screen = view::CartHelper::lastSplitScreen();
            return screen && !screen->isFinished() && !screen->state().isProcessingPayment();
        },
        5000);
    SplitRoot::settle();
    return screen;
}

// A cashier's home with the three-line cart (90.00) on screen and 45.00 of it taken as Person 1's
// share through the home's "Split Payment", in cash or by card; the split screen is left again,
// or the till is killed and the split continued from the Offline Orders list and then left.
void takeFirstShare(SplitRoot& r, const PairCase& row) {
    r.loadOwnCart();
    showCartOf(r, row);
    QPushButton* split = nullptr;
    QTRY_VERIFY((split = homeSplitButton(r)) != nullptr);
    tapInWindowOf(split);
    QPointer<view::SplitBillCheckoutBase> screen = openSplitScreen();
    QVERIFY(screen);
    if (row.is("share", "card")) {
        QPointer<ShareCardWindow> window = r.payByCard(screen, 1);
        QVERIFY(window);
        window->reach(r.base() + QStringLiteral("/pos/api/windverify_cart?token=T"));
    } else {
        QVERIFY(r.payByCash(screen, 1));
    }
    QTRY_COMPARE(payloadOf(kOwnCart).value("split_payments", model::Json::array()).size(), 1u);
    QTRY_VERIFY(screen && !screen->state().isProcessingPayment());
    r.leave(screen,
            phoneWidth(row) ? QStringLiteral("app bar back") : QStringLiteral("back arrow"));
    QTRY_VERIFY(!screen || screen->isFinished());
    if (row.is("then", "restart, Offline Orders Continue")) {
        r.killAndRestart();
        std::optional<model::CartHeaderSnapshot> listed;
        for (const auto& h : LocalDatabase::getSplitInProgressCarts())
            if (h.localCartId == kOwnCart)
                listed = h;
        QVERIFY(listed);
        const view::DrawerPagesDeps pages = app::drawerPagesDeps(*r.root);
        auto continued = apptest::start(pages.continueSplit(r.root->window(), *listed));
        QPointer<view::SplitBillCheckoutBase> again = openSplitScreen();
        QVERIFY(again);
        QVERIFY(again->state().person(1)->paid);
        r.leave(again,
                phoneWidth(row) ? QStringLiteral("app bar back") : QStringLiteral("back arrow"));
        QTRY_VERIFY(!again || again->isFinished());
        QTRY_VERIFY(continued->done);
        showCartOf(r, row);
    }
    if (row.is("mode", "offline mode"))
        r.settings->setIsOfflineMode(true);
    else if (row.is("mode", "no connection"))
        r.links.report({});
    SplitRoot::settle();
    QTest::qWait(30);
    SplitRoot::settle();
}

const QList<testsupport::PairDimension> kHomeDims{
    {"home", {"restaurant", "retail"}},
    {"width", {"desktop", "phone"}},
    {"mode", {"online", "offline mode", "no connection"}},
    {"share", {"cash", "card"}},
    {"then", {"screen left", "restart, Offline Orders Continue"}}};

} // namespace

class TstSplitHomes : public QObject {
    Q_OBJECT

private slots:
    // From the first stored share no home offers the whole bill: no "Pay Now" or "Proceed", the
    // split banner with "Open" in their place, and a whole-bill payment started by a button drawn
    // before the share (the retail "Proceed", the payment dialog) is refused: no order is placed
    // and the record of the share stays. "Open" goes on with the split.
    void wholeBillNeverOfferedOverShares_data() {
        testsupport::pairRows(kHomeDims, {},
                              // The retail home of the report: 45.00 taken, then Proceed.
                              {{"retail", "desktop", "online", "cash", "screen left"}});
    }
    void wholeBillNeverOfferedOverShares() {
        QFETCH(PairCase, row);
        SplitRoot r(phoneWidth(row) ? 400 : 1280, SplitRoot::Home{row.is("home", "retail")});
        r.backend.setReply("POST", "/payNow_pos", placedReply());
        takeFirstShare(r, row);
        if (QTest::currentTestFailed())
            return;
        QWidget* window = r.root->window();
        QVERIFY(split::wholeBillRefused(r.order()));
        QCOMPARE(r.order().onlineCartItems().size(), 3);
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
        window->grab().save(QDir(splitHomesPictures())
                                .filePath(QStringLiteral("split-home-%1-%2-%3.png")
                                              .arg(row["home"], row["width"], row["mode"])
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
        QCOMPARE(payloadOf(kOwnCart).value("split_payments", model::Json::array()).size(), 1u);

        // "Open" goes on with the split where it stood.
        tapInWindowOf(open.first());
        QPointer<view::SplitBillCheckoutBase> screen = openSplitScreen();
        QVERIFY(screen);
        QVERIFY(screen->state().person(1)->paid);
        QCOMPARE(screen->state().totalPaid(), split::Cents(4500));
    }

    // Reset with a share taken asks what every other deletion of a split record asks, naming the
    // money: "No" keeps the cart and the record, "Yes" deletes both. A cart with no share stored
    // keeps the plain question.
    void resetNamesTheMoneyTaken_data() {
        testsupport::pairRows({{"home", {"restaurant", "retail"}},
                               {"width", {"desktop", "phone"}},
                               {"mode", {"online", "offline mode", "no connection"}},
                               {"share", {"cash", "card", "none"}},
                               {"then", {"screen left", "restart, Offline Orders Continue"}}},
                              [](const PairCase& c) {
                                  return !(c.is("share", "none") &&
                                           c.is("then", "restart, Offline Orders Continue"));
                              });
    }
    void resetNamesTheMoneyTaken() {
        QFETCH(PairCase, row);
        SplitRoot r(phoneWidth(row) ? 400 : 1280, SplitRoot::Home{row.is("home", "retail")});
        const bool shared = !row.is("share", "none");
        if (shared) {
            takeFirstShare(r, row);
        } else {
            r.loadOwnCart();
            showCartOf(r, row);
            if (row.is("mode", "offline mode"))
                r.settings->setIsOfflineMode(true);
            else if (row.is("mode", "no connection"))
                r.links.report({});
            SplitRoot::settle();
        }
        if (QTest::currentTestFailed())
            return;
        QWidget* window = r.root->window();
        const auto askReset = [&]() -> view::ConfirmDialogFrame* {
            QList<QPushButton*> resets;
            for (QPushButton* b : window->findChildren<QPushButton*>(QStringLiteral("resetButton")))
                if (b->isVisible())
                    resets << b;
            if (resets.size() != 1)
                return nullptr;
            tapInWindowOf(resets.first());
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
        QPointer<view::ConfirmDialogFrame> frame = askReset();
        QVERIFY(frame);
        QStringList texts;
        for (QLabel* label : frame->findChildren<QLabel*>())
            texts << label->text();
        const QString question = texts.join(QLatin1Char(' '));
        window->grab().save(
            QDir(splitHomesPictures())
                .filePath(QStringLiteral("split-reset-%1-%2.png").arg(row["width"], row["share"])));
        const QString named =
            QStringLiteral("This split has already collected $45.00. Delete its record on this "
                           "device?");
        if (shared) {
            QVERIFY2(question.contains(named), qPrintable(question));
            QVERIFY(question.contains(split::kSplitRecordTitle));
        } else {
            QVERIFY2(!question.contains(QStringLiteral("already collected")), qPrintable(question));
            QVERIFY(question.contains(view::CartHelper::kResetQuestion));
        }
        // "No": nothing goes.
        QList<QPushButton*> no = shownButtons(frame, QStringLiteral("No"));
        QCOMPARE(no.size(), 1);
        tapInWindowOf(no.first());
        QTRY_VERIFY(!frame || !frame->isVisible());
        SplitRoot::settle();
        QCOMPARE(r.order().onlineCartItems().size(), 3);
        QVERIFY(LocalDatabase::getCartHeaderById(kOwnCart));
        if (shared)
            QCOMPARE(payloadOf(kOwnCart).value("split_payments", model::Json::array()).size(), 1u);
        // "Yes": the cart and its record go.
        frame = askReset();
        QVERIFY(frame);
        QList<QPushButton*> yes = shownButtons(frame, QStringLiteral("Yes"));
        QCOMPARE(yes.size(), 1);
        tapInWindowOf(yes.first());
        QTRY_VERIFY(r.order().onlineCartItems().isEmpty());
        QTRY_VERIFY(!LocalDatabase::getCartHeaderById(kOwnCart));
        QVERIFY(!split::wholeBillRefused(r.order()));
        QCOMPARE(int(r.backend.requestsTo("/payNow_pos").size()), 0);
    }
};

POS_TEST_CLASS(TstSplitHomes)
#include "tst_split_homes.moc"
