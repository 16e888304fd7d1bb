#pragma once

// A cashier's split bill as the root builds it, shared by the split tests of the application: the
// root over FakeBackend, the cashier's own cart on the real database, the card page of a share
// in a window the test plays, and a till that can be killed and started again on the same file.
#include "app/cart_wiring.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "app_fixture.h"
#include "data/shared_pref_helper.h"
#include "fake_backend.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/order/card_payment.h"
#include "providers/order/order_provider.h"
#include "ui/common_helper.h"
#include "ui/message_bar.h"
#include "ui/qt_user_feedback.h"
#include "view/cart/cart_helper.h"
#include "view/split_bill/split_bill_screen.h"
#include "view/split_bill/split_share_dialog.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Only the card window is swapped: the device has no web engine to show the gateway's page.
struct OrderProviderTestAccess {
    static void useCardWindows(OrderProvider& order, card::PaymentWindowFactory make) {
        order.m_card->screens.createWindow = std::move(make);
    }
};

namespace splitapp {

using testsupport::FakeBackend;
using testsupport::FakeReply;

// The gateway's page as the test plays it: the addresses it reaches, or closed by hand.
class ShareCardWindow : public card::PaymentWindow {
public:
    void load(const QUrl& url) override { loads << url; }
    void bringForward() override { ++broughtForward; }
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
    int broughtForward = 0;
    bool gone = false;
};

inline const QString kOwnCart = QStringLiteral("own-cart-1");
inline const QString kTableSession = QStringLiteral("split-server:srv-9");

inline model::Json shareJson(double amount, int person) {
    return {{"person_id", person},
            {"person_name", "Person " + std::to_string(person)},
            {"amount", amount},
            {"payment_type", "cash"},
            {"paid_at", "2026-12-16T12:00:00.000"}};
}

inline model::PaymentOptionModel method(const QString& code) {
    model::PaymentOptionModel o;
    o.paymentCode = code;
    o.paymentName = code;
    o.paymentLogo = QString();
    o.isEnabledOffline = 1;
    return o;
}

inline const QString kHeldWhilePaying = split::SplitBillCheckoutStateMixin::kHeldWhilePaying;

// The back end's answer to a placed order.
inline FakeReply placedReply() {
    testsupport::FakeJson details = testsupport::FakeJson::object();
    details["order_number"] = "1001";
    details["order_id"] = "501";
    return FakeReply::envelope(1, QStringLiteral("Order placed"), details);
}

// The payments sent with the order (the one "/payNow_pos" request), and what they come to.
inline model::Json sentPaymentDetail(const FakeBackend& backend) {
    const auto sent = backend.requestsTo("/payNow_pos");
    if (sent.size() != 1)
        return model::Json();
    return model::Json::parse(
        sent.first().queryValue(QStringLiteral("payment_detail")).toStdString(), nullptr, false);
}
inline split::Cents centsOf(const model::Json& detail) {
    split::Cents sum = 0;
    if (detail.is_array())
        for (const auto& entry : detail)
            sum += split::roundedCents(entry.value("amount", 0.0));
    return sum;
}

inline model::Json payloadOf(const QString& id) {
    const auto header = LocalDatabase::getCartHeaderById(id);
    return header ? header->payloadJson : model::Json();
}

// A cashier at the root over the fake back end, with a page of the home under the split.
struct SplitRoot {
    apptest::AppFixture files;
    FakeBackend backend;
    apptest::ScriptedLinks links;
    std::unique_ptr<AppSettingsProvider> settings;
    std::unique_ptr<app::MyApp> root;
    QWidget* host = nullptr;
    QList<QPointer<ShareCardWindow>> windows;
    std::shared_ptr<apptest::Watched> launch;
    int width = 1280;
    // The due the last share dialog asked for: what the till charges, read as it opened.
    split::Cents lastDue = 0;

    // Signed in: the home the root chooses (restaurant or retail) instead of a page of the test.
    struct Home {
        bool retail = false;
    };
    std::optional<Home> home;

    explicit SplitRoot(int windowWidth = 1280, std::optional<Home> signedInHome = std::nullopt)
        : width(windowWidth)
        , home(signedInHome) {
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        if (home) {
            apptest::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
            SharedPrefHelper::setIsSignedIn(true);
            SharedPrefHelper::setInitialDataSynced(true);
            for (const char* path : {"/AvailableTables", "/ActiveTables"})
                backend.setReply("POST", path, FakeReply::envelope(2, QStringLiteral("No tables")));
            backend.setReply("GET", "/getSettings",
                             FakeReply::envelope(1, QStringLiteral("ok"),
                                                 testsupport::FakeJson{{"currency_code", "$"}}));
            backend.setReply("POST", "/getallordersexceptposToday/",
                             FakeReply::envelope(6, QStringLiteral("none")));
        }
        start();
    }
    ~SplitRoot() { stop(); }

    void start() {
        settings = std::make_unique<AppSettingsProvider>();
        apptest::await(settings->load());
        if (home && settings->isRetailMode() != home->retail)
            settings->setIsRetailMode(home->retail);
        const auto tableLoads = backend.requestsTo("/ActiveTables").size();
        root = apptest::rootOn(backend, *settings, home.has_value(), links);
        root->window()->resize(width, 800);
        root->show();
        if (home) {
            // The home's first loads (tables, payment methods) come first: what follows is the
            // cashier's.
            if (!settings->isOfflineMode() && !links.current.isEmpty())
                (void)QTest::qWaitFor(
                    [&] { return backend.requestsTo("/ActiveTables").size() > tableLoads; }, 5000);
            QTest::qWait(50);
            host = root->window();
        } else {
            host = new QWidget;
            root->navigator().push(host);
        }
        OrderProviderTestAccess::useCardWindows(
            order(), [this](const card::PaymentWindowSettings&) -> card::PaymentWindow* {
                auto* window = new ShareCardWindow;
                windows << window;
                return window;
            });
        if (home)
            LocalDatabase::savePaymentOptions(
                {method(QStringLiteral("cash")), method(QStringLiteral("windcave"))});
        order().setPaymentOptionsList(
            {method(QStringLiteral("cash")), method(QStringLiteral("windcave"))});
    }
    void stop() {
        root.reset();
        settings.reset();
        launch.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The till dies where it stands: the file keeps what was written up to now and nothing that
    // the old root's teardown would write; a new till starts on it.
    void killAndRestart() {
        const QString path = files.databasePath();
        const QString kept = path + QStringLiteral(".killed");
        LocalDatabase::setDatabase(nullptr);
        QFile::remove(kept);
        QFile::copy(path, kept);
        stop();
        windows.clear();
        LocalDatabase::setDatabase(nullptr);
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QString::fromLatin1(suffix));
        QFile::copy(kept, path);
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        start();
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

    // Pay of that person (or "Pay balance" for person 0), the method's tile and Confirm.
    // With received, that text in the dialog's received field instead of the due.
    view::SplitPaymentDialog* confirmShare(view::SplitBillCheckoutBase* screen, qint64 person,
                                           const QString& code,
                                           const std::optional<QString>& received = {}) {
        const QString name = person == 0 ? QStringLiteral("payBalanceButton")
                                         : QStringLiteral("payButton_%1").arg(person);
        auto* pay = screen->findChild<QPushButton*>(name);
        if (!pay || !pay->isEnabled())
            return nullptr;
        pay->click();
        view::SplitPaymentDialog* dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = shareDialog()) != nullptr; }, 3000))
            return nullptr;
        lastDue = dialog->due();
        for (QPushButton* tile : dialog->methodTiles())
            if (tile->property("paymentCode").toString() == code)
                tile->click();
        settle();
        if (received) {
            QLineEdit* field = dialog->receivedField();
            if (!field)
                return nullptr;
            field->setText(*received);
        }
        dialog->confirmButton()->click();
        return dialog;
    }

    // The share's card window.
    ShareCardWindow* payByCard(view::SplitBillCheckoutBase* screen, qint64 person) {
        const int before = int(windows.size());
        if (!confirmShare(screen, person, QStringLiteral("windcave")))
            return nullptr;
        if (!QTest::qWaitFor([&] { return windows.size() > before && windows.last(); }, 5000))
            return nullptr;
        return windows.last();
    }

    // Cash with the due as received.
    bool payByCash(view::SplitBillCheckoutBase* screen, qint64 person) {
        if (!confirmShare(screen, person, QStringLiteral("cash")))
            return false;
        settle();
        return true;
    }

    // The ways a cashier tries to leave the split screen.
    void leave(view::SplitBillCheckoutBase* screen, const QString& how) {
        if (how == QLatin1String("back arrow"))
            screen->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
        else if (how == QLatin1String("app bar back"))
            screen->findChild<ui::AppBar*>()->backButton()->click();
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(screen, Qt::Key_Escape);
        else if (how == QLatin1String("window close"))
            root->window()->close();
        settle();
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

} // namespace splitapp
