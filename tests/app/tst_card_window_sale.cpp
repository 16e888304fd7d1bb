// One card window per sale, tried as a cashier would through the till's own screens: the cart's
// Pay Now, the payment dialog, the card window as the placement opens it, the drawer's sign-out
// and the offline switch of the Settings page. While the window is open and unpaid no other way
// pays the sale, and the cashier can neither sign out nor switch modes.
#include "../cart/cart_replies.h"
#include "all_pairs.h"
#include "phone_till.h"
#include "split_root.h"
#include "test_registry.h"

#include "app/home.h"
#include "app/navigator.h"
#include "app/signed_in_home.h"
#include "database/tables/orders_table.h"
#include "providers/order/card_payment.h"
#include "providers/order/order_record.h"
#include "ui/loading_layer.h"
#include "view/cart/cart.h"
#include "view/checkout/amount_box.h"
#include "view/checkout/payment_dialog.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/drawer_entries.h"
#include "view/home/sidebar_drawer.h"
#include "view/retail/retail_homepage.h"
#include "view/settings/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

namespace cardsale {

using testsupport::FakeJson;
using testsupport::FakeReply;
using testsupport::PairCase;

// The gateway's page as the split tests play it, which also names the order it was opened for.
class SaleCardWindow : public splitapp::ShareCardWindow {
public:
    QString orderId() const {
        return loads.isEmpty() ? QString() : QUrlQuery(loads.first()).queryItemValue("order_id");
    }
};

inline const QString kSalePaid = card::kPaid;
// The own sale's line id, shared by a copy of its cart kept on the device: the two carts then
// read the same to the letter, and only the cart's id tells them apart.
inline const QString kTwinLine = QStringLiteral("line-11");
// How the till names the open payment of these sales.
inline const QString kOwnPayment = QStringLiteral("A card payment of $25.50 for order 1001");
inline const QString kTablePayment = QStringLiteral("A card payment of $22.50 for order 2002");

inline FakeJson saleOrderDetail(const QString& orderId, const QString& number,
                                const QString& total) {
    FakeJson payload = FakeJson::object();
    payload["payment_provider"] = "windcave";
    payload["grand_total"] = total.toStdString();
    payload["total_w_tax"] = total.toStdString();
    placement::RecordSources none;
    none.now = QDateTime(QDate(2026, 12, 17), QTime(12, 0));
    FakeJson json =
        placement::buildOrderRecordFromLocalPayload(payload, {}, orderId, QStringLiteral("$"), none)
            .toJson();
    json["order_data"]["order_number"] = number.toStdString();
    json["data"]["json_details"] = json["data"]["json_details"].dump();
    return json;
}

inline FakeReply salePlaced(const QString& orderId, const QString& number, const QString& total) {
    FakeJson details = FakeJson::object();
    details["order_number"] = number.toStdString();
    details["order_id"] = orderId.toStdString();
    details["order_detail"] = saleOrderDetail(orderId, number, total);
    return FakeReply::envelope(1, QStringLiteral("Order placed"), details);
}

// The window as the cashier sees it, under POS_TEST_OUTPUT when it is set.
inline void savePicture(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    window->grab().save(
        QDir(folder).filePath(QStringLiteral("card-window-") + file + QStringLiteral(".png")));
}

// A cashier scrolls a button into view before tapping it: on a phone the cart's foot may lie
// below the screen's edge.
inline void tapOn(QWidget* window, QWidget* target) {
    for (QWidget* w = target->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            area->ensureWidgetVisible(target);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      target->mapTo(window, target->rect().center()));
}

// A cashier's till at a width, its card windows played by the test.
struct CardTill : phonetest::PhoneTill {
    QList<QPointer<SaleCardWindow>> windows;
    // The most windows open at one moment, as seen after each step.
    int mostOpen = 0;
    // Windows a guest paid in.
    int windowsPaid = 0;
    bool table = false;
    // Run once when the next window is asked for: the launch is registered and its window not
    // built yet (the first card page still on its way).
    std::function<void()> whileOpening;

    // `retail`: the root builds the retail home (a desktop till only), its Proceed for Pay Now.
    explicit CardTill(int width, bool retail = false)
        : PhoneTill(SignedIn{width}) {
        if (retail) {
            settings->setIsRetailMode(true);
            kill();
            start();
        }
        OrderProviderTestAccess::useCardWindows(
            order(), [this](const card::PaymentWindowSettings&) -> card::PaymentWindow* {
                if (whileOpening)
                    std::exchange(whileOpening, {})();
                auto* window = new SaleCardWindow;
                windows << window;
                return window;
            });
        order().setPaymentOptionsList({splitapp::method(QStringLiteral("cash")),
                                       splitapp::method(QStringLiteral("windcave")),
                                       splitapp::method(QStringLiteral("eftpos"))});
        backend.setReply(
            "POST", "/payNow_pos",
            salePlaced(QStringLiteral("501"), QStringLiteral("1001"), QStringLiteral("25.5")));
        backend.setReply(
            "POST", "/payNow",
            salePlaced(QStringLiteral("602"), QStringLiteral("2002"), QStringLiteral("22.5")));
        // The home's first table loads put away whatever cart is shown: the cart comes after.
        (void)QTest::qWaitFor(
            [this, retail] {
                return !backend
                            .requestsTo(retail ? QStringLiteral("/AvailableTables")
                                               : QStringLiteral("/ActiveTables"))
                            .isEmpty();
            },
            3000);
        settle();
        if (retail)
            QVERIFY(retailHome());
    }

    view::RetailHomepage* retailHome() const {
        for (auto* home : window()->findChildren<view::RetailHomepage*>())
            if (home->isVisible())
                return home;
        return nullptr;
    }

    QWidget* window() const { return root->window(); }

    // The cashier's own cart (one line of 25.50), or a table's bill (22.50).
    void loadSale(bool tableBill) {
        table = tableBill;
        if (!tableBill) {
            saveTwinCart(QStringLiteral("own-sale-1"));
            QVERIFY(order().loadCartLocally(QStringLiteral("own-sale-1")));
        } else {
            FakeJson lines = FakeJson::array();
            lines.push_back(carttest::replies::serverLine("21", 2, 10));
            backend.setReply("POST", "/loadCart", carttest::replies::cartReply(lines, "srv-7"));
            backend.setReply("POST", "/loadCart_cashier",
                             carttest::replies::cartReply(lines, "srv-7"));
            order().enableActiveTableCartMode(true);
            OrderProvider::LoadCartOptions load;
            load.cartId = QStringLiteral("srv-7");
            apptest::await(order().loadCart(load));
        }
        settle();
        QVERIFY(!order().onlineCartItems().isEmpty());
    }

    // A saved cart of the cashier's holding the own sale's one line of 25.50: the own sale
    // itself, or another cart with its very lines.
    static void saveTwinCart(const QString& id) {
        model::CartHeaderSnapshot header;
        header.localCartId = id;
        model::CartItem line;
        line.categoryId = QStringLiteral("7");
        line.itemId = QStringLiteral("11");
        line.itemName = QStringLiteral("Item 11");
        line.price = QStringLiteral("25.50|Regular|1");
        line.qty = QStringLiteral("1");
        line.totalPrice = QStringLiteral("25.50");
        line.localCartId = id;
        line.localLineId = kTwinLine;
        QList<model::CartItem> lines{line};
        LocalDatabase::saveCartSnapshot(header, lines);
    }

    QString payment() const { return table ? kTablePayment : kOwnPayment; }
    QString placePath() const {
        return table ? QStringLiteral("/payNow") : QStringLiteral("/payNow_pos");
    }

    int openWindows() const {
        int n = 0;
        for (const auto& w : windows)
            n += w && !w->gone ? 1 : 0;
        return n;
    }
    void note() {
        settle();
        mostOpen = std::max(mostOpen, openWindows());
    }

    view::PaymentDialog* paymentDialog() const {
        for (auto* dialog : window()->findChildren<view::PaymentDialog*>())
            if (dialog->isVisible() && !dialog->isClosing())
                return dialog;
        return nullptr;
    }

    // Pay Now on the cart (on a phone the cart's tab first); the payment dialog it opened, if
    // any.
    view::PaymentDialog* pressPayNow() {
        if (auto* bar = window()->findChild<view::BottomNavBarMobile*>(); bar && bar->isVisible())
            tapOn(window(), bar->cartTab());
        settle();
        QPushButton* payNow = nullptr;
        if (view::RetailHomepage* retail = retailHome()) {
            payNow = retail->proceedButton();
        } else {
            view::CartPanelBase* cart = nullptr;
            for (auto* panel : window()->findChildren<view::CartPanelBase*>())
                if (panel->isVisible())
                    cart = panel;
            if (!cart)
                return nullptr;
            payNow = cart->findChild<QPushButton*>(QStringLiteral("payNowButton"));
        }
        if (!payNow || !payNow->isVisible())
            return nullptr;
        tapOn(window(), payNow);
        (void)QTest::qWaitFor([this] { return paymentDialog() != nullptr; }, 1500);
        return paymentDialog();
    }

    // "Split Payment" on the home showing the sale (on a phone the cart's tab first); false when
    // the home offers none.
    bool pressSplitPayment() {
        if (auto* bar = window()->findChild<view::BottomNavBarMobile*>(); bar && bar->isVisible())
            tapOn(window(), bar->cartTab());
        settle();
        for (QPushButton* b :
             window()->findChildren<QPushButton*>(QStringLiteral("splitPaymentButton")))
            if (b->isVisible()) {
                tapOn(window(), b);
                settle();
                return true;
            }
        return false;
    }

    // A method on the payment dialog (the one on screen, else Pay Now's) and Confirm; for cash
    // the total is tapped in as received. False when no dialog came. `untilAnswered` false
    // leaves the placement running.
    bool payBy(const QString& code, bool untilAnswered = true) {
        view::PaymentDialog* dialog = paymentDialog();
        if (!dialog)
            dialog = pressPayNow();
        if (!dialog)
            return false;
        // A tap redraws the tiles: the one found is tapped and nothing more is read. A dialog
        // still laying itself out may miss the first tap; the cashier taps again.
        for (int attempt = 0;
             attempt == 0 ||
             (attempt < 3 && order().selectedPaymentOptionCode() != code && dialog->isVisible());
             ++attempt) {
            for (QPushButton* tile : dialog->methodTiles()) {
                if (tile->property("paymentCode").toString() == code) {
                    tapOn(window(), tile);
                    break;
                }
            }
            settle();
        }
        if (code != QLatin1String("windcave")) {
            if (auto* total = dialog->findChild<view::AmountBox*>(QStringLiteral("totalDue")))
                tapOn(window(), total);
            settle();
        }
        QPointer<view::PaymentDialog> shown(dialog);
        const QPointer<ui::MessageBar> barBefore = root->qtFeedback().currentMessageBar();
        tapOn(window(), dialog->confirmButton());
        if (!untilAnswered)
            return true;
        // The placement ends with the dialog gone or a refusal on screen, and nothing held.
        (void)QTest::qWaitFor(
            [&] {
                for (const ui::LoadingLayer* layer : window()->findChildren<ui::LoadingLayer*>())
                    if (layer->isVisible())
                        return false;
                ui::MessageBar* bar = root->qtFeedback().currentMessageBar();
                return !shown || shown->isClosing() || !shown->isVisible() ||
                       (bar && bar != barBefore.data());
            },
            3000);
        QTest::qWait(50);
        note();
        return true;
    }

    // Clear on the cart (on a phone the cart's tab first), and Yes on its question.
    bool pressClear() {
        if (auto* bar = window()->findChild<view::BottomNavBarMobile*>(); bar && bar->isVisible())
            tapOn(window(), bar->cartTab());
        settle();
        QPushButton* clear = nullptr;
        for (auto* panel : window()->findChildren<view::CartPanelBase*>())
            if (panel->isVisible())
                if (auto* b = panel->findChild<QPushButton*>(QStringLiteral("clearCartButton"));
                    b && b->isVisible())
                    clear = b;
        if (!clear)
            return false;
        tapOn(window(), clear);
        QPushButton* yes = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    for (QPushButton* b : top->findChildren<QPushButton*>())
                        if (b->isVisible() && b->text() == QLatin1String("Yes"))
                            yes = b;
                return yes != nullptr;
            },
            2000);
        if (!yes)
            return false;
        yes->click();
        settle();
        return true;
    }

    // The card window of the sale, opened through Pay Now.
    SaleCardWindow* openCardWindow() {
        const int before = int(windows.size());
        if (!payBy(QStringLiteral("windcave")))
            return nullptr;
        if (!QTest::qWaitFor([&] { return windows.size() > before && windows.last(); }, 5000))
            return nullptr;
        note();
        return windows.last();
    }

    SaleCardWindow* openWindow() const {
        for (const auto& w : windows)
            if (w && !w->gone)
                return w;
        return nullptr;
    }

    QString base() const { return QStringLiteral("https://") + backend.baseAddress(); }

    // The guest pays in every card window still open.
    void guestPaysEveryOpenWindow() {
        for (const auto& w : windows) {
            if (!w || w->gone)
                continue;
            ++windowsPaid;
            w->reach(base() + QStringLiteral("/pos/api/windverify?token=T"));
            QTest::qWait(30);
            settle();
        }
        QTest::qWait(200);
        closeDialogs();
        note();
    }

    // The error dialog after a window closed unpaid: the cashier taps "Retry Payment", which
    // for a cancelled card goes back to the payment dialog.
    void answerErrorDialog() {
        QPushButton* retry = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QPushButton* b : window()->findChildren<QPushButton*>())
                    if (b->isVisible() && b->text() == QLatin1String("Retry Payment"))
                        retry = b;
                return retry != nullptr;
            },
            2000);
        if (retry)
            tapOn(window(), retry);
        settle();
    }

    // Orders the back end made for another method than the card, and sales completed on the
    // device: money taken without the card.
    int otherPayments() const {
        int n = 0;
        for (const auto& r : backend.requests())
            if ((r.apiPath == QLatin1String("/payNow_pos") ||
                 r.apiPath == QLatin1String("/payNow")) &&
                r.queryValue(QStringLiteral("payment_provider")) != QLatin1String("windcave"))
                ++n;
        for (const db::Order& row : LocalDatabase::getLocalOrders(false))
            if (row.orderDataJson.value("payment_provider", model::Json("")) != "windcave")
                ++n;
        return n;
    }
    int placements() const { return int(backend.requestsTo(placePath()).size()); }

    // The drawer of the home, opened with its menu button.
    view::SidebarDrawer* openDrawer() {
        QWidget* page = root->home()->currentPage();
        QToolButton* menu = nullptr;
        if (auto* shell = qobject_cast<view::HomeShell*>(page))
            menu = shell->menuButton();
        else if (auto* bar = qobject_cast<view::BottomNavBarMobile*>(page))
            menu = bar->menuButton();
        if (!menu)
            return nullptr;
        QTest::mouseClick(menu, Qt::LeftButton);
        settle();
        for (auto* drawer : page->findChildren<view::SidebarDrawer*>())
            if (drawer->isVisible())
                return drawer;
        return nullptr;
    }

    // Settings from the drawer, its offline switch tapped, and back to the home; the page as it
    // was then is pictured under `picture` when one is given.
    bool tapOfflineSwitch(const QString& picture = QString()) {
        view::SidebarDrawer* drawer = openDrawer();
        if (!drawer || !drawer->item(view::DrawerEntry::Settings))
            return false;
        QTest::mouseClick(drawer->item(view::DrawerEntry::Settings), Qt::LeftButton);
        settle();
        auto* page = qobject_cast<view::Settings*>(root->navigator().currentPage());
        if (!page || !page->offlineSwitch())
            return false;
        QTest::mouseClick(page->offlineSwitch(), Qt::LeftButton);
        QTest::qWait(100);
        settle();
        if (!picture.isEmpty())
            savePicture(window(), picture);
        closePages();
        return true;
    }

    bool signOutFromDrawer(bool untilDone = true) {
        view::SidebarDrawer* drawer = openDrawer();
        if (!drawer || !drawer->logoutButton())
            return false;
        QTest::mouseClick(drawer->logoutButton(), Qt::LeftButton);
        if (!untilDone)
            return true;
        (void)QTest::qWaitFor(
            [this] { return signedOut() || root->qtFeedback().currentMessageBar(); }, 3000);
        QTest::qWait(100);
        settle();
        return true;
    }
    bool signedOut() const {
        return root->home()->currentScreen() == app::FirstScreen::Login ||
               root->home()->currentScreen() == app::FirstScreen::LoginMobile;
    }
};

const QList<testsupport::PairDimension> kSecondWayDims{
    {QStringLiteral("second way"),
     {QStringLiteral("Pay Now by card"), QStringLiteral("Pay Now by cash"),
      QStringLiteral("Pay Now by another method"),
      QStringLiteral("local completion with the offline switch"),
      QStringLiteral("Pay Now by cash with the connection lost"), QStringLiteral("Split Payment")}},
    {QStringLiteral("width"), {QStringLiteral("desktop"), QStringLiteral("phone")}},
    {QStringLiteral("cart"), {QStringLiteral("own cart"), QStringLiteral("a table's bill")}},
    {QStringLiteral("entry"),
     {QStringLiteral("cart panel Pay Now"), QStringLiteral("retail home Proceed")}},
    // "still opening": the second way comes while the first card page is on its way.
    {QStringLiteral("window"),
     {QStringLiteral("open"), QStringLiteral("brought forward"), QStringLiteral("closed unpaid"),
      QStringLiteral("paid"), QStringLiteral("still opening")}},
};

const QList<testsupport::PairDimension> kLeaveDims{
    {QStringLiteral("entry"),
     {QStringLiteral("drawer sign-out"), QStringLiteral("offline switch in Settings")}},
    {QStringLiteral("width"), {QStringLiteral("desktop"), QStringLiteral("phone")}},
    // "still opening": the second way comes while the first card page is on its way.
    {QStringLiteral("window"),
     {QStringLiteral("open"), QStringLiteral("brought forward"), QStringLiteral("closed unpaid"),
      QStringLiteral("paid"), QStringLiteral("still opening")}},
    // "while the upload is out": the sale's placement answers while the sign-out uploads the
    // day's queued sales, after the sign-out's first look found no window.
    {QStringLiteral("window opens"),
     {QStringLiteral("before leaving"), QStringLiteral("while the upload is out")}},
};

// The retail home is a desktop till's, for its own cart. Split Payment is tried while the window
// holds the sale: once it is closed the shares are a sale of their own, and once paid the cart
// is gone.
inline bool secondWayRowAllowed(const PairCase& c) {
    if (c.is("second way", "Split Payment") &&
        (c.is("window", "closed unpaid") || c.is("window", "paid")))
        return false;
    return c.is("entry", "cart panel Pay Now") ||
           (c.is("width", "desktop") && c.is("cart", "own cart"));
}

// Only the sign-out uploads before it goes, and a window that opens during it is open.
inline bool leaveRowAllowed(const PairCase& c) {
    return c.is("window opens", "before leaving") ||
           (c.is("entry", "drawer sign-out") && c.is("window", "open"));
}

// An earlier sale of the day completed on the device and waiting for upload.
inline void queueEarlierSale(const QString& id) {
    LocalDatabase::OrderSnapshot order;
    order.localOrderId = id;
    order.orderType = QStringLiteral("pickup");
    order.status = QStringLiteral("queued");
    order.totalWithTax = QStringLiteral("12.50");
    order.payload = model::Json{
        {"merchant_id", "501"},  {"pos_user_id", "31"},        {"pos_keys", ""},
        {"grand_total", "12.5"}, {"payment_provider", "cash"}, {"items", model::Json::array()}};
    LocalDatabase::saveOrUpdateOrderSnapshot(order);
}

// Brings the first window to the state the row names. "brought forward": an earlier Pay Now by
// card already brought it forward once.
inline void putWindowIn(CardTill& t, SaleCardWindow* first, const QString& state) {
    if (state == QLatin1String("brought forward")) {
        QVERIFY(t.payBy(QStringLiteral("windcave")));
    } else if (state == QLatin1String("closed unpaid")) {
        first->closeByHand();
        t.settle();
        t.answerErrorDialog();
    } else if (state == QLatin1String("paid")) {
        first->reach(t.base() + QStringLiteral("/pos/api/windverify?token=T"));
        ++t.windowsPaid;
        QTRY_VERIFY(t.order().onlineCartItems().isEmpty());
        QTest::qWait(150);
        t.closeDialogs();
    }
    t.note();
}

// The sale's Pay Now by card goes out; before its answer comes the cashier signs out from the
// drawer, with an earlier sale of the day waiting for upload. The sign-out finds no window and
// sends the upload; the window opens while the upload is out. The sign-out is refused naming the
// payment, the window stays payable, and nothing of the day is dropped.
inline void windowOpensWhileTheSignOutUploads(CardTill& t, const QString& picture) {
    queueEarlierSale(QStringLiteral("earlier-1"));
    // The answers come late, in this order, well inside the till's patience.
    t.order().setPlacementTimeout(std::chrono::seconds(10));
    t.root->get<OfflineSyncProvider>().setRequestTimeout(std::chrono::seconds(10));
    t.backend.setReply(
        "POST", "/payNow_pos",
        salePlaced(QStringLiteral("501"), QStringLiteral("1001"), QStringLiteral("25.5"))
            .delayed(std::chrono::milliseconds(900)));
    // The upload is answered with an entry per order it holds: the till learns each one's ids
    // from that one answer.
    t.backend.setAnswerer([](const testsupport::RecordedRequest& r) -> std::optional<FakeReply> {
        if (r.apiPath != QLatin1String("/sync_offline_request"))
            return std::nullopt;
        const testsupport::FakeJson body = r.jsonBody();
        testsupport::FakeJson entries = testsupport::FakeJson::array();
        int next = 901;
        if (body.is_object() && body.contains("orders"))
            for (const auto& o : body["orders"])
                entries.push_back({{"local_order_id", o.value("local_order_id", std::string())},
                                   {"order_id", std::to_string(next)},
                                   {"order_number", std::to_string(1000 + next++)}});
        return FakeReply::envelope(1, QStringLiteral("ok"),
                                   testsupport::FakeJson{{"orders", entries}})
            .delayed(std::chrono::milliseconds(2000));
    });
    QVERIFY(t.payBy(QStringLiteral("windcave"), false));
    QTRY_COMPARE(t.placements(), 1);
    t.told.texts.clear();
    app::SignedInHome& home = t.root->home()->signedInHome();
    QVERIFY(t.signOutFromDrawer(false));
    QTRY_COMPARE(t.backend.requestsTo(QStringLiteral("/sync_offline_request")).size(), 1);
    QVERIFY2(t.openWindows() == 0 && home.isLoggingOut(),
             "the window opened before the sign-out's upload went out");
    QTRY_COMPARE(t.openWindows(), 1);
    QVERIFY2(home.isLoggingOut(), "the upload was answered before the window opened");
    QTRY_VERIFY_WITH_TIMEOUT(!home.isLoggingOut(), 5000);
    QTest::qWait(100);
    t.note();

    QVERIFY2(!t.signedOut(), "signed out over a card window opened during the upload");
    QCOMPARE(SharedPrefHelper::getIsSignedIn(), std::optional<bool>(true));
    QVERIFY2(t.told.saw(card::kOpenBeforeSignOut.arg(kOwnPayment)),
             qPrintable(t.told.texts.join(" | ")));
    savePicture(t.window(), picture);
    // The earlier sale went up once and is still on the device; the sale is still in the cart.
    const QList<db::Order> rows = LocalDatabase::getLocalOrders(std::nullopt);
    bool earlierKept = false;
    for (const db::Order& stored : rows)
        earlierKept =
            earlierKept || (stored.localOrderId == QLatin1String("earlier-1") && stored.synced);
    QVERIFY2(earlierKept, "the earlier sale of the day is not kept as uploaded");
    QVERIFY(!LocalDatabase::hasPendingOrders());
    QCOMPARE(t.order().onlineCartItems().size(), 1);
    QCOMPARE(t.openWindows(), 1);

    // The guest pays in the window; then the sign-out goes.
    t.guestPaysEveryOpenWindow();
    QCOMPARE(t.windowsPaid, 1);
    QTRY_VERIFY(t.order().onlineCartItems().isEmpty());
    QVERIFY(t.signOutFromDrawer());
    QTRY_VERIFY(t.signedOut());
    QCOMPARE(t.backend.requestsTo(QStringLiteral("/sync_offline_request")).size(), 1);
    QCOMPARE(t.placements(), 1);
}

} // namespace cardsale

using namespace cardsale;

class TstCardWindowSale : public QObject {
    Q_OBJECT

private slots:
    // A second way to pay a sale whose card window is open brings that window forward or is
    // refused, naming the open payment: no second window, no second order, and the guest can
    // pay once. Once the window is closed unpaid the sale is paid again in one way; once paid
    // there is nothing left to pay.
    void oneWayToPayWhileTheCardWindowIsOpen_data() {
        testsupport::pairRows(kSecondWayDims, secondWayRowAllowed);
    }
    void oneWayToPayWhileTheCardWindowIsOpen() {
        QFETCH(PairCase, row);
        CardTill t(row.is("width", "phone") ? 400 : 1280, row.is("entry", "retail home Proceed"));
        if (QTest::currentTestFailed())
            return;
        t.loadSale(row.is("cart", "a table's bill"));
        const QString state = row["window"];
        const bool opening = state == QLatin1String("still opening");
        const bool open =
            opening || state == QLatin1String("open") || state == QLatin1String("brought forward");
        int forwardBefore = 0;
        int windowsBefore = 0;
        const QString way = row["second way"];
        const auto secondWay = [&t, &way, open] {
            if (way == QLatin1String("Pay Now by card")) {
                t.payBy(QStringLiteral("windcave"));
            } else if (way == QLatin1String("Pay Now by cash")) {
                t.payBy(QStringLiteral("cash"));
            } else if (way == QLatin1String("Pay Now by another method")) {
                t.payBy(QStringLiteral("eftpos"));
            } else if (way == QLatin1String("Pay Now by cash with the connection lost")) {
                // The sale would be queued for upload: the window holds it all the same.
                t.setOnline(false);
                t.payBy(QStringLiteral("cash"));
                t.setOnline(true);
            } else if (way == QLatin1String("Split Payment")) {
                if (auto* dialog = t.paymentDialog())
                    dialog->dismiss();
                t.settle();
                QVERIFY(t.pressSplitPayment());
            } else {
                if (auto* dialog = t.paymentDialog())
                    dialog->dismiss();
                t.settle();
                QVERIFY(t.tapOfflineSwitch());
                if (open && !t.settings->isOfflineMode()) {
                    QVERIFY2(t.told.saw(card::kOpenBeforeModeSwitch.arg(t.payment())),
                             qPrintable(t.told.texts.join(" | ")));
                    // Even with the stored switch on, the sale is not completed on the device.
                    t.setOfflineMode(true);
                } else {
                    QVERIFY(t.settings->isOfflineMode());
                }
                t.payBy(QStringLiteral("cash"));
            }
        };
        if (opening) {
            t.whileOpening = [&t, &secondWay] {
                t.told.texts.clear();
                secondWay();
                t.note();
            };
        }
        QPointer<SaleCardWindow> first = t.openCardWindow();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(first, "the first Pay Now by card opened no window");
        const QString orderId = first->orderId();
        QVERIFY(!orderId.isEmpty());
        if (!opening) {
            QCOMPARE(t.placements(), 1);
            putWindowIn(t, first, state);
            if (QTest::currentTestFailed())
                return;
            forwardBefore = first ? first->broughtForward : 0;
            windowsBefore = int(t.windows.size());
            t.told.texts.clear();
            secondWay();
            if (QTest::currentTestFailed())
                return;
        } else {
            // The window that was on its way is the only one: nothing else came of the second way.
            windowsBefore = 1;
        }
        t.note();
        QTest::qWait(100);
        t.note();
        // What the second way left, read before the guest pays in whatever window is open.
        const int windowsAfter = int(t.windows.size());
        const bool firstOpen = first && !first->gone;
        const int forwardAfter = first ? first->broughtForward : 0;
        const int placementsAfter = t.placements();
        const int otherAfter = t.otherPayments();
        const bool cartKept = !t.order().onlineCartItems().isEmpty();
        const bool splitScreenAfter = view::CartHelper::lastSplitScreen() &&
                                      !view::CartHelper::lastSplitScreen()->isFinished();
        const QString named = way == QLatin1String("Pay Now by card")
                                  ? card::kAlreadyOpen.arg(t.payment())
                                  : card::kStillOpen.arg(t.payment());
        const bool namedShown = t.told.saw(named);
        if (open && namedShown)
            savePicture(t.window(), row.name());
        if (t.settings->isOfflineMode())
            t.setOfflineMode(false);
        t.guestPaysEveryOpenWindow();

        // The sale was paid once, by a card window or by another method, never both, and never
        // in two windows at one time.
        QCOMPARE(t.windowsPaid + t.otherPayments(), 1);
        QCOMPARE(t.mostOpen, 1);
        QTRY_VERIFY(t.order().onlineCartItems().isEmpty());
        if (open) {
            // Brought forward and named; one window for one order, nothing else taken.
            QCOMPARE(windowsAfter, windowsBefore);
            QVERIFY(firstOpen);
            if (!opening)
                QVERIFY2(forwardAfter > forwardBefore, "the open window was not brought forward");
            QCOMPARE(placementsAfter, 1);
            QCOMPARE(otherAfter, 0);
            QVERIFY2(namedShown, qPrintable(t.told.texts.join(" | ")));
            QVERIFY(cartKept);
            QVERIFY2(!splitScreenAfter, "a split screen opened beside the open card window");
        } else if (state == QLatin1String("closed unpaid") &&
                   way == QLatin1String("Pay Now by card")) {
            // The same order in a new window.
            QCOMPARE(windowsAfter, windowsBefore + 1);
            QCOMPARE(t.windows.last() ? t.windows.last()->orderId() : orderId, orderId);
            QCOMPARE(placementsAfter, 1);
        } else if (state == QLatin1String("paid")) {
            QCOMPARE(windowsAfter, windowsBefore);
            QCOMPARE(placementsAfter, 1);
            QCOMPARE(otherAfter, 0);
        }
    }

    // While the own sale's card window is open the cashier resumes another saved cart that holds
    // the very same lines: the guest paying in the window pays the first sale, and the other
    // sale stays on screen to be paid, whatever the width.
    void paidWindowLeavesAnotherSaleWithTheSameLines_data() {
        testsupport::pairRows(
            {{"width", {"desktop", "phone"}}, {"other sale", {"resumed from Saved carts"}}});
    }
    void paidWindowLeavesAnotherSaleWithTheSameLines() {
        QFETCH(PairCase, row);
        CardTill t(row.is("width", "phone") ? 400 : 1280);
        CardTill::saveTwinCart(QStringLiteral("twin-sale-2"));
        t.loadSale(false);
        QPointer<SaleCardWindow> first = t.openCardWindow();
        QVERIFY(first);
        const auto lines = [&t] {
            QStringList out;
            for (const model::OnlineCartItem& line : t.order().onlineCartItems())
                out << QString::fromStdString(line.toJson().dump());
            return out;
        };
        const QStringList sameLines = lines();
        t.resumeSaved(QStringLiteral("twin-sale-2"));
        QCOMPARE(t.order().currentLocalCartId().value_or(QString()), QStringLiteral("twin-sale-2"));
        // The very same lines and total: only the cart's own id tells the two sales apart.
        QCOMPARE(lines(), sameLines);
        QCOMPARE(t.order().orderTotalModel().total.value_or(0.0), 25.5);
        t.guestPaysEveryOpenWindow();
        QCOMPARE(t.windowsPaid, 1);
        QVERIFY(t.told.saw(kSalePaid));
        // The other sale is still on screen, unpaid, as the cashier left it.
        QCOMPARE(t.order().currentLocalCartId().value_or(QString()), QStringLiteral("twin-sale-2"));
        QCOMPARE(t.order().onlineCartItems().size(), 1);
        const std::optional<model::CartHeaderSnapshot> twin =
            LocalDatabase::getCartHeaderById(QStringLiteral("twin-sale-2"));
        QVERIFY(twin);
        QCOMPARE(twin->status, QStringLiteral("active"));
        QCOMPARE(t.placements(), 1);
    }

    // A table's bill is a cart kept on the back end: while its card window is open the cashier
    // tries to clear the cart on screen. The sale is being paid, so it stays as it is, named;
    // the guest paying in the window pays that bill, and it leaves the screen: nothing of it is
    // offered to be paid twice.
    void paidWindowSettlesItsServerCart_data() {
        testsupport::pairRows({{"width", {"desktop", "phone"}},
                               {"cart", {"a table's bill, Clear while its window is open"}}});
    }
    void paidWindowSettlesItsServerCart() {
        QFETCH(PairCase, row);
        CardTill t(row.is("width", "phone") ? 400 : 1280);
        t.loadSale(true);
        const QString firstLocal = t.order().currentLocalCartId().value_or(QString());
        const qsizetype linesBefore = t.order().onlineCartItems().size();
        QPointer<SaleCardWindow> first = t.openCardWindow();
        QVERIFY(first);
        if (auto* dialog = t.paymentDialog())
            dialog->dismiss();
        t.settle();
        const std::optional<QString> serverCart = t.order().currentCartId();
        t.told.texts.clear();
        QVERIFY2(!t.pressClear(), "Clear asked to clear a sale whose card window is open");
        QVERIFY2(t.told.saw(OrderProvider::kHeldBeingPaid.arg(QStringLiteral("$22.50"))),
                 qPrintable(t.told.texts.join(" | ")));
        QCOMPARE(t.order().currentLocalCartId().value_or(QString()), firstLocal);
        QCOMPARE(t.order().onlineCartItems().size(), linesBefore);
        QCOMPARE(t.order().currentCartId(), serverCart);
        t.guestPaysEveryOpenWindow();
        QCOMPARE(t.windowsPaid, 1);
        QTRY_VERIFY2(t.order().onlineCartItems().isEmpty(),
                     "the paid bill is still on screen to be paid again");
        QCOMPARE(t.placements(), 1);
    }

    // Signing out and the offline switch wait for an open card window, naming its payment; a
    // window can never be paid after its cashier signed out.
    void signOutAndModeSwitchWaitForTheCardWindow_data() {
        // The refusal as the phone's drawer shows it.
        testsupport::pairRows(kLeaveDims, leaveRowAllowed,
                              {{"drawer sign-out", "phone", "open", "before leaving"}});
    }
    void signOutAndModeSwitchWaitForTheCardWindow() {
        QFETCH(PairCase, row);
        CardTill t(row.is("width", "phone") ? 400 : 1280);
        t.loadSale(false);
        if (row.is("window opens", "while the upload is out")) {
            windowOpensWhileTheSignOutUploads(t, row.name());
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(t.mostOpen, 1);
            return;
        }
        const QString state = row["window"];
        const bool opening = state == QLatin1String("still opening");
        const bool open =
            opening || state == QLatin1String("open") || state == QLatin1String("brought forward");
        const auto leave = [&t, &row, open] {
            if (row.is("entry", "drawer sign-out")) {
                QVERIFY(t.signOutFromDrawer());
                if (open) {
                    QVERIFY2(!t.signedOut(), "signed out over an open card window");
                    QCOMPARE(SharedPrefHelper::getIsSignedIn(), std::optional<bool>(true));
                    QVERIFY2(t.told.saw(card::kOpenBeforeSignOut.arg(kOwnPayment)),
                             qPrintable(t.told.texts.join(" | ")));
                    savePicture(t.window(), row.name());
                } else {
                    QTRY_VERIFY(t.signedOut());
                }
            } else {
                QVERIFY(t.tapOfflineSwitch(open ? row.name() : QString()));
                if (open) {
                    QVERIFY2(!t.settings->isOfflineMode(),
                             "offline mode on over an open card window");
                    QVERIFY2(t.told.saw(card::kOpenBeforeModeSwitch.arg(kOwnPayment)),
                             qPrintable(t.told.texts.join(" | ")));
                } else {
                    QVERIFY(t.settings->isOfflineMode());
                }
            }
        };
        if (opening) {
            // The cashier leaves while the first card page is on its way.
            t.whileOpening = [&t, &leave] {
                t.told.texts.clear();
                leave();
            };
        }
        QPointer<SaleCardWindow> first = t.openCardWindow();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(first || (opening && t.signedOut()));
        if (!opening) {
            putWindowIn(t, first, state);
            if (QTest::currentTestFailed())
                return;
            if (auto* dialog = t.paymentDialog())
                dialog->dismiss();
            t.settle();
            t.told.texts.clear();
            leave();
            if (QTest::currentTestFailed())
                return;
        }
        t.note();
        // Signed out, no window is left to pay in; signed in, the open one still takes the
        // guest's card, once.
        if (t.signedOut()) {
            QTRY_COMPARE(t.openWindows(), 0);
            t.told.texts.clear();
            for (const auto& w : t.windows)
                if (w)
                    w->reach(t.base() + QStringLiteral("/pos/api/windverify?token=T"));
            QTest::qWait(200);
            QVERIFY(!t.told.saw(kSalePaid));
        } else if (open) {
            QCOMPARE(t.openWindows(), 1);
            t.guestPaysEveryOpenWindow();
            QCOMPARE(t.windowsPaid, 1);
        }
        QCOMPARE(t.mostOpen, 1);
    }
};

POS_TEST_CLASS(TstCardWindowSale)
#include "tst_card_window_sale.moc"
