// A split bill as the root builds it: the launch, the split screen and its share dialog from the
// cart's wiring, the card page of a share in a window of its own, the session in the real
// database, the back end over HTTPS.
#include "app/cart_wiring.h"
#include "app/drawer_pages_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "app_fixture.h"
#include "fake_backend.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/order/card_payment.h"
#include "providers/order/order_provider.h"
#include "test_registry.h"
#include "ui/common_helper.h"
#include "ui/loading_layer.h"
#include "ui/message_bar.h"
#include "ui/qt_user_feedback.h"
#include "view/cart/cart_helper.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/split_bill/split_bill_screen.h"
#include "view/split_bill/split_share_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using apptest::AppFixture;
using testsupport::FakeBackend;
using testsupport::FakeReply;

// Only the card window is swapped: the device has no web engine to show the gateway's page.
struct OrderProviderTestAccess {
    static void useCardWindows(OrderProvider& order, card::PaymentWindowFactory make) {
        order.m_card->screens.createWindow = std::move(make);
    }
};

namespace {

// The gateway's page as the test plays it: the addresses it reaches, or closed by hand.
class ShareCardWindow : public card::PaymentWindow {
public:
    void load(const QUrl& url) override { loads << url; }
    void close() override {
        QMetaObject::invokeMethod(
            this, [this] { closeByHand(); }, Qt::QueuedConnection);
    }
    void closeByHand() {
        if (gone)
            return;
        gone = true;
        emit closed();
    }
    void reach(const QString& address) {
        const QUrl url(address);
        if (allowNavigation(url))
            emit loadFinished(url, true);
    }
    QList<QUrl> loads;
    bool gone = false;
};

const QString kOwnCart = QStringLiteral("own-cart-1");
const QString kTableSession = QStringLiteral("split-server:srv-9");

model::Json shareJson(double amount, int person) {
    return {{"person_id", person},
            {"person_name", "Person " + std::to_string(person)},
            {"amount", amount},
            {"payment_type", "cash"},
            {"paid_at", "2026-12-16T12:00:00.000"}};
}

model::PaymentOptionModel method(const QString& code) {
    model::PaymentOptionModel o;
    o.paymentCode = code;
    o.paymentName = code;
    o.paymentLogo = QString();
    o.isEnabledOffline = 1;
    return o;
}

// A cashier at the root over the fake back end, with a page of the home under the split.
struct SplitRoot {
    AppFixture files;
    FakeBackend backend;
    AppSettingsProvider settings;
    apptest::ScriptedLinks links;
    std::unique_ptr<app::MyApp> root;
    QWidget* host = nullptr;
    QList<QPointer<ShareCardWindow>> windows;
    std::shared_ptr<apptest::Watched> launch;

    explicit SplitRoot(int width = 1280) {
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        apptest::await(settings.load());
        root = apptest::rootOn(backend, settings, false, links);
        root->window()->resize(width, 800);
        root->show();
        host = new QWidget;
        root->navigator().push(host);
        OrderProviderTestAccess::useCardWindows(
            order(), [this](const card::PaymentWindowSettings&) -> card::PaymentWindow* {
                auto* window = new ShareCardWindow;
                windows << window;
                return window;
            });
        order().setPaymentOptionsList(
            {method(QStringLiteral("cash")), method(QStringLiteral("windcave"))});
    }
    ~SplitRoot() {
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    OrderProvider& order() { return root->get<OrderProvider>(); }
    QString base() const { return QStringLiteral("https://") + backend.baseAddress(); }

    // The cashier's own cart on screen: three lines of 30.00.
    void loadOwnCart() {
        model::CartHeaderSnapshot header;
        header.localCartId = kOwnCart;
        QList<model::CartItem> lines;
        for (const char* id : {"11", "12", "13"}) {
            model::CartItem l;
            l.categoryId = QStringLiteral("7");
            l.itemId = QString::fromLatin1(id);
            l.itemName = QStringLiteral("Item ") + l.itemId;
            l.price = QStringLiteral("30.00|Regular|1");
            l.qty = QStringLiteral("1");
            l.totalPrice = QStringLiteral("30.00");
            lines << l;
        }
        LocalDatabase::saveCartSnapshot(header, lines);
        QVERIFY(order().loadCartLocally(kOwnCart));
    }

    // "Split Payment" as the cart panel starts it; the screen it opened.
    view::SplitBillCheckoutBase* openSplit() {
        view::CartHelper helper(app::cartDeps(*root));
        launch = apptest::start(helper.openSplitPaymentCheckout(host, false, false));
        if (!QTest::qWaitFor([] { return view::CartHelper::lastSplitScreen() != nullptr; }, 5000))
            return nullptr;
        settle();
        return view::CartHelper::lastSplitScreen();
    }

    view::SplitPaymentDialog* shareDialog() const {
        for (auto* dialog : root->navigator().findChildren<view::SplitPaymentDialog*>())
            if (!dialog->isClosing())
                return dialog;
        return nullptr;
    }

    // Pay of that person, the card tile and Confirm: the share's card window.
    ShareCardWindow* payByCard(view::SplitBillCheckoutBase* screen, qint64 person) {
        auto* pay = screen->findChild<QPushButton*>(QStringLiteral("payButton_%1").arg(person));
        if (!pay || !pay->isEnabled())
            return nullptr;
        pay->click();
        view::SplitPaymentDialog* dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = shareDialog()) != nullptr; }, 3000))
            return nullptr;
        for (QPushButton* tile : dialog->methodTiles())
            if (tile->property("paymentCode").toString() == QLatin1String("windcave"))
                tile->click();
        settle();
        dialog->confirmButton()->click();
        if (!QTest::qWaitFor([this] { return !windows.isEmpty() && windows.last(); }, 5000))
            return nullptr;
        return windows.last();
    }

    QString shownMessage() const {
        ui::MessageBar* bar = root->qtFeedback().currentMessageBar();
        return bar ? bar->text() : QString();
    }

    // The screens redraw on the next turn of the event loop; what they replaced goes after it.
    static void settle() {
        for (int i = 0; i < 2; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

model::Json payloadOf(const QString& id) {
    const auto header = LocalDatabase::getCartHeaderById(id);
    return header ? header->payloadJson : model::Json();
}

} // namespace

class TstSplitWiring : public QObject {
    Q_OBJECT

private slots:
    // A card share paid while its screen changed or went: the guest's money is stored for the
    // person the dialog was opened for, its note cleared, and the split resumes with it.
    void cardShareStoredForItsPerson_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("back arrow") << "back";
        QTest::newRow("phone app bar back") << "phone";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Reset Split") << "reset";
    }
    void cardShareStoredForItsPerson() {
        QFETCH(QString, how);
        const bool phone = how == QLatin1String("phone");
        SplitRoot r(phone ? 400 : 1280);
        r.loadOwnCart();
        QCOMPARE(r.order().orderTotalModel().total.value_or(0.0), 90.0);
        QPointer<view::SplitBillCheckoutBase> screen = r.openSplit();
        QVERIFY(screen);
        QCOMPARE(qobject_cast<view::SplitBillCheckoutScreenMobile*>(screen.data()) != nullptr,
                 phone);
        screen->findChild<QPushButton*>(QStringLiteral("peoplePlus"))->click();
        r.settle();
        QCOMPARE(screen->state().peopleCount(), 3);
        QPointer<ShareCardWindow> window = r.payByCard(screen, 3);
        QVERIFY(window);
        r.settle();

        if (how == QLatin1String("reset")) {
            auto* reset = screen->findChild<QPushButton*>(QStringLiteral("resetSplit"));
            QVERIFY(reset);
            QVERIFY(!reset->isEnabled());
            screen->state().resetSplit();
        } else if (how == QLatin1String("back")) {
            screen->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
        } else if (phone) {
            screen->findChild<ui::AppBar*>()->backButton()->click();
        } else {
            QTest::keyClick(screen.data(), Qt::Key_Escape);
        }
        if (how != QLatin1String("reset")) {
            QTRY_VERIFY(screen.isNull());
            QTRY_VERIFY(r.launch->done);
        }

        window->reach(r.base() + QStringLiteral("/pos/api/windverify_cart?token=T"));
        QTRY_VERIFY(payloadOf(kOwnCart).contains("split_payments"));
        const model::Json payload = payloadOf(kOwnCart);
        QCOMPARE(payload["split_payments"].size(), 1u);
        QCOMPARE(payload["split_payments"][0]["person_name"], "Person 3");
        QCOMPARE(payload["split_payments"][0]["amount"].get<double>(), 30.0);
        QCOMPARE(payload["split_payments"][0]["payment_type"], "windcave");
        QVERIFY(!payload.contains("split_pending_card"));
        if (screen) {
            QTRY_VERIFY(!screen->state().isProcessingPayment());
            QCOMPARE(screen->state().peopleCount(), 3);
            QVERIFY(screen->state().person(3)->paid);
            QCOMPARE(screen->state().remaining(), split::Cents(6000));
            screen->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
            QTRY_VERIFY(r.launch->done);
        }
        // Continued later, the split knows Person 3 paid.
        const auto ctx = apptest::await(r.order().prepareSplitPaymentLaunch());
        QVERIFY(ctx);
        QCOMPARE(ctx->splitPayments.size(), 1);
        QCOMPARE(ctx->splitPayments.first().personId, 3);
        QVERIFY(!ctx->pendingCardNotice);
    }

    // The first card share of the cashier's own cart, not paid: the cart is the cart it was, not
    // a split of nothing that the offline orders list and logout would stop at.
    void unpaidFirstCardShareLeavesNoSplit_data() {
        QTest::addColumn<QString>("result"); // "" closes the window by hand
        QTest::newRow("declined") << "/pos/api/windcaveRespCardDeclined";
        QTest::newRow("cancelled") << "/pos/api/windcaveRespCancelled";
        QTest::newRow("closed") << "";
    }
    void unpaidFirstCardShareLeavesNoSplit() {
        QFETCH(QString, result);
        SplitRoot r;
        r.loadOwnCart();
        const auto before = LocalDatabase::getCartHeaderById(kOwnCart);
        QVERIFY(before);
        QVERIFY(!before->payloadJson.contains("is_split_order"));
        QPointer<view::SplitBillCheckoutBase> screen = r.openSplit();
        QVERIFY(screen);
        QPointer<ShareCardWindow> window = r.payByCard(screen, 1);
        QVERIFY(window);
        // While the guest pays, the charge is noted.
        QCOMPARE(LocalDatabase::getSplitInProgressCarts().size(), 1);
        if (result.isEmpty()) {
            window->closeByHand();
        } else {
            window->reach(r.base() + result);
            view::ConfirmDialogFrame* error = nullptr;
            QTRY_VERIFY((error = r.root->window()->findChild<view::ConfirmDialogFrame*>()));
            error->finish(true);
        }
        QTRY_VERIFY(!screen->state().isProcessingPayment());
        const auto after = LocalDatabase::getCartHeaderById(kOwnCart);
        QVERIFY(after);
        QCOMPARE(after->status, before->status);
        QVERIFY(!after->payloadJson.contains("is_split_order"));
        QVERIFY(!after->payloadJson.contains("split_pending_card"));
        QVERIFY(LocalDatabase::getSplitInProgressCarts().isEmpty());
        QVERIFY(screen->state().splitPayments().isEmpty());
    }

    // A split resumed with a card charge whose answer never came names the person and amount.
    void resumedPendingCardBanner() {
        SplitRoot r;
        r.loadOwnCart();
        QVERIFY(LocalDatabase::saveSplitPaymentToCart(kOwnCart, shareJson(30.0, 1), "$", "equal", 3,
                                                      "", 90.0));
        LocalDatabase::saveSplitPendingCard(kOwnCart, QStringLiteral("Person 2"), 30.0, "$", "",
                                            90.0);
        QPointer<view::SplitBillCheckoutBase> screen = r.openSplit();
        QVERIFY(screen);
        screen->redrawNow();
        auto* banner = screen->findChild<QWidget*>(QStringLiteral("pendingCardBanner"));
        QVERIFY(banner);
        const QString text = banner->findChild<QLabel*>(QStringLiteral("bannerText"))->text();
        QVERIFY2(text.contains(QStringLiteral("Person 2")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("$30.00")), qPrintable(text));
        QVERIFY(screen->state().person(1)->paid);
    }

    // A table's split continued from the offline orders while the back end cannot be reached:
    // nothing opens over the cart on screen, nothing is offered for deletion, the session stays.
    void offlineTableContinuationDecidesNothing_data() {
        QTest::addColumn<bool>("ownCart");
        QTest::newRow("own cart on screen") << true;
        QTest::newRow("empty cart") << false;
    }
    void offlineTableContinuationDecidesNothing() {
        QFETCH(bool, ownCart);
        SplitRoot r;
        if (ownCart)
            r.loadOwnCart();
        QVERIFY(LocalDatabase::saveSplitPaymentToCart(kTableSession, shareJson(12.5, 1), "$",
                                                      "equal", 2, "4", 40.0));
        r.backend.setReply("POST", "/loadCart_cashier", FakeReply::dropped());
        r.backend.setReply("POST", "/loadCart", FakeReply::dropped());
        const auto lines = r.order().onlineCartItems();
        const auto total = r.order().orderTotalModel().total;
        const auto cartId = r.order().currentCartId();
        const auto header = LocalDatabase::getCartHeaderById(kTableSession);
        QVERIFY(header);
        const view::DrawerPagesDeps pages = app::drawerPagesDeps(*r.root);
        auto done = apptest::start(pages.continueSplit(r.host, *header));
        QTRY_VERIFY(done->done);
        r.settle();
        QVERIFY(!view::CartHelper::lastSplitScreen());
        QVERIFY(!r.root->window()->findChild<view::ConfirmDialogFrame*>());
        QCOMPARE(r.backend.requestsTo("/loadCart").size() +
                     r.backend.requestsTo("/loadCart_cashier").size(),
                 1);
        QCOMPARE(r.shownMessage(), OrderProvider::kLoadCartFailed);
        QCOMPARE(r.order().onlineCartItems().size(), lines.size());
        QCOMPARE(r.order().orderTotalModel().total, total);
        QCOMPARE(r.order().currentCartId(), cartId);
        QVERIFY(!r.order().isActiveTableCartMode());
        const model::Json payload = payloadOf(kTableSession);
        QVERIFY(payload.contains("split_payments"));
        QCOMPARE(payload["split_payments"].size(), 1u);
    }
};

POS_TEST_CLASS(TstSplitWiring)
#include "tst_split_wiring.moc"
