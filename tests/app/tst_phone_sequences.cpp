// Seeded random runs of a cashier's phone orders over the root's own till, the fake back end and a
// real database file: new carts, edits, Proceed, the customer form's Save, Sync, opening from the
// Offline, Online and saved-cart lists (also right after a restart), connection and offline-mode
// changes, table-list loads (the drawer's Table orders opened and left), a line edited while the
// upload is out, sign-out and sign-in again on a signed-in home, every kind of answer (HTTP 400
// with a code-1 body among them), the connection lost mid-step, and the till killed and started
// again; a phone order paid from the till with "Ready To Pay" on, by cash, its "/payNow_pos"
// answered each way. After every step:
// - the back end holds at most one order per phone cart;
// - a cart the cashier was told is saved or sent is held with the lines it has now, on the back end
//   or on this device under an id the back end does not hold otherwise.
// - every order the back end holds comes to its lines at the test's own prices (an item on offer
//   at the price its tile shows, whatever its discount field says) and, for a delivery, the
//   delivery fee of the customer saved on the form, on its own in "delivery_charge".
// A failure names its seed and its steps; PHONE_SEQ_SEED=<n> runs that seed alone and
// PHONE_SEQ_RUNS=<n> sets how many seeds run.
#include "phone_till.h"
#include "sale_till.h"
#include "test_registry.h"
#include "view/cart/cart.h"
#include "view/cart/cart_item_widget.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/drawer_entries.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include <map>

using phonetest::Answer;
using phonetest::PhoneTill;
using Lines = QList<std::pair<QString, int>>;

namespace {

const Answer kAnswers[] = {Answer::Accepted,   Answer::Accepted,  Answer::Dropped,
                           Answer::TimedOut,   Answer::HttpError, Answer::HttpClientError,
                           Answer::Unreadable, Answer::Refused,   Answer::RefusedNoMsg};

// One order the back end holds.
struct HeldOrder {
    QString phone;
    Lines lines;
    bool delivery = false;
    double deliveryCharge = 0;
    double grandTotal = 0;
};

// The delivery customer's fee, as the back end answers the customer form's Save.
constexpr qint64 kDeliveryFeeCents = 450;
// The item on offer the menu adds: its tile strikes 14.50 through and shows 12.00; its own
// discount field says 1.00 off, which the tile does not show.
const QString kOfferItem = QStringLiteral("60");
constexpr qint64 kOfferCents = 1200;

// What an item sells at by the test's own prices, in cents: every stored dish at 4.50, the
// offer item at its tile's price.
qint64 itemCents(const QString& item) {
    return item == kOfferItem ? kOfferCents : 450;
}
qint64 linesCents(const Lines& lines) {
    qint64 sum = 0;
    for (const auto& [item, qty] : lines)
        sum += itemCents(item) * qty;
    return sum;
}

double jsonAmount(const phonetest::FakeJson& order, const char* key) {
    if (!order.contains(key))
        return 0;
    const phonetest::FakeJson& v = order[key];
    return v.is_string() ? QString::fromStdString(v.get<std::string>()).toDouble()
                         : v.is_number() ? v.get<double>() : -1;
}

// The answers a payment's "/payNow_pos" gets the first time an order id reaches the back end.
const QString kPayAnswers[] = {QStringLiteral("placed"),
                               QStringLiteral("HTTP 500"),
                               QStringLiteral("dropped after made"),
                               QStringLiteral("unreadable"),
                               QStringLiteral("refused"),
                               QStringLiteral("refused, no msg"),
                               QStringLiteral("success without details")};

// Whether the back end made the order under that answer (the worst case of an unreadable one).
bool payAnswerMakes(const QString& kind) {
    return kind == QLatin1String("placed") || kind == QLatin1String("dropped after made") ||
           kind == QLatin1String("unreadable") || kind == QLatin1String("success without details");
}

class Run {
public:
    // Odd seeds run on the signed-in home, where the drawer signs the cashier out.
    explicit Run(quint32 seed)
        : m_seed(seed)
        , m_random(seed)
        , m_till(seed % 2 ? std::optional(PhoneTill::SignedIn{1280}) : std::nullopt) {
        // Which cart an id belongs to is read where the till keeps it while the upload is out.
        QObject::connect(&m_till.backend, &testsupport::FakeBackend::requestReceived,
                         &m_till.backend, [this] { noteIdsOfStoredCarts(); });
        // The merchant's delivery fee, which a delivery customer saved while the till queues
        // pays: the same as the back end's answer for one registered online.
        m_till.backend.setReply("GET", "/getSettings",
                                phonetest::FakeReply::envelope(
                                    1, QStringLiteral("ok"),
                                    phonetest::FakeJson{{"currency_code", "$"},
                                                        {"merchant_delivery_charges", "4.5"}}));
        model::PosSettingsModel settings;
        settings.currencyCode = QStringLiteral("$");
        settings.merchantDeliveryCharges = double(kDeliveryFeeCents) / 100;
        LocalDatabase::savePosSettings(settings);
        m_till.backend.setAnswerer(
            [this](const testsupport::RecordedRequest& r) { return answerPayment(r); });
    }

    // Empty when every step kept what must hold; else why, with the seed and the steps.
    QString play(int steps) {
        for (int i = 0; i < steps; ++i) {
            QElapsedTimer took;
            took.start();
            step();
            if (qEnvironmentVariableIsSet("PHONE_SEQ_TRACE"))
                qInfo().noquote() << m_seed << (m_log.isEmpty() ? QString() : m_log.last())
                                  << took.elapsed() << "ms";
            if (!QTest::currentTestFailed())
                absorbRequests();
            const QString broken = check();
            if (!broken.isEmpty() || QTest::currentTestFailed())
                return QStringLiteral("seed %1: %2\n  steps: %3")
                    .arg(m_seed)
                    .arg(broken.isEmpty() ? QStringLiteral("a check failed") : broken)
                    .arg(m_log.join(QStringLiteral("; ")));
        }
        return {};
    }

private:
    int pick(int n) { return int(m_random.bounded(n)); }
    Answer anyAnswer() { return kAnswers[pick(int(std::size(kAnswers)))]; }
    void log(const QString& text) { m_log << text; }

    QString phoneOf(int cart) const {
        return QStringLiteral("04000000%1").arg(cart, 2, 10, QChar('0'));
    }
    QString idOf(int cart) const { return QStringLiteral("pc-%1").arg(cart); }
    int cartOfPhone(const QString& phone) const {
        for (const auto& [cart, p] : m_phones)
            if (p == phone)
                return cart;
        return -1;
    }
    // The local phone cart shown in the cart panel, -1 when none.
    int openCart() {
        if (!m_till.root)
            return -1;
        const std::optional<QString> local = m_till.order().currentLocalCartId();
        for (const auto& [cart, phone] : m_phones)
            if (local && *local == idOf(cart) && !m_till.order().onlineCartItems().isEmpty())
                return cart;
        return -1;
    }
    Lines panelLines() {
        Lines out;
        for (const model::OnlineCartItem& line : m_till.order().onlineCartItems())
            out << std::pair{line.itemId, int(line.qty)};
        std::sort(out.begin(), out.end());
        return out;
    }

    // One step among those the cashier can take now.
    void step() {
        m_till.closeDialogs();
        m_till.told.texts.clear();
        m_stepAnswer.reset();
        using Step = void (Run::*)();
        QList<Step> can;
        const bool inCart = m_till.order().onlineCartItems().size() > 0;
        QWidget* form = m_till.root->window()->findChild<QWidget*>(QStringLiteral("customerForm"));
        const bool pending = !LocalDatabase::getPendingPhoneOrderCarts().isEmpty();
        if (!inCart)
            can << &Run::newCart << &Run::newCart;
        if (openCart() >= 0)
            can << &Run::edit << &Run::addOffer;
        if (inCart && m_till.order().isPhoneOrder())
            can << &Run::proceed << &Run::proceed;
        if (form && form->isVisible())
            can << &Run::save << &Run::save;
        if (pending)
            can << &Run::sync << &Run::openOffline << &Run::openOffline << &Run::resumeSaved;
        if (!m_held.empty())
            can << &Run::openOnline;
        if (m_till.home && inCart && m_till.order().isPhoneOrder() && openCart() >= 0)
            can << &Run::editWhileTheUploadIsOut << &Run::pay << &Run::pay;
        if (m_till.home)
            can << &Run::signOut;
        can << &Run::switchLinks << &Run::restart << &Run::restartAndResume << &Run::tableLoad;
        (this->*can.at(pick(int(can.size()))))();
    }

    void newCart() {
        if (!m_till.order().onlineCartItems().isEmpty())
            return;
        const int cart = m_nextCart++;
        m_phones[cart] = phoneOf(cart);
        Lines lines{{QStringLiteral("4%1").arg(pick(3)), 1 + pick(3)}};
        if (pick(2))
            lines << std::pair{QStringLiteral("5%1").arg(pick(3)), 1 + pick(3)};
        const bool known = pick(2);
        log(QStringLiteral("new cart %1%2").arg(cart).arg(known ? " with customer" : ""));
        m_till.newPhoneCart(idOf(cart), lines, known ? phoneOf(cart) : QString());
    }

    void edit() {
        const int cart = openCart();
        if (cart < 0)
            return;
        const int qty = 1 + pick(5);
        log(QStringLiteral("edit cart %1 to %2").arg(cart).arg(qty));
        m_till.order().updateCartItemQuantityLocally(m_till.order().onlineCartItems().first().rowId,
                                                     qty);
        PhoneTill::settle();
        // The cart keeps every edit as it is made: a cart already saved holds the edit now.
        if (m_promised.contains(cart) && PhoneTill::storedLines(idOf(cart)) == panelLines())
            m_promised[cart] = panelLines();
    }

    // The menu's item on offer added to the open cart, as its tile adds it.
    void addOffer() {
        const int cart = openCart();
        if (cart < 0)
            return;
        log(QStringLiteral("add the offer item to cart %1").arg(cart));
        model::Price price = model::Price::empty();
        price.price = QStringLiteral("14.50");
        price.formattedPrice = QStringLiteral("$14.50");
        price.discountPrice = 12.00;
        price.formattedDiscountPrice = QStringLiteral("$12.00");
        price.discount = QStringLiteral("1.00");
        price.size = QStringLiteral("Regular");
        price.sizeId = 1;
        model::ItemDetailsModel details;
        details.itemId = kOfferItem;
        details.itemName = QStringLiteral("Dish ") + kOfferItem;
        details.discount = QStringLiteral("1.00");
        details.prices = QList<model::Price>{price};
        (void)m_till.order().addToCartLocally(QStringLiteral("7"), QString(), kOfferItem, nullptr,
                                              idOf(cart), QString(), price, QStringLiteral("1"),
                                              &details, QString());
        PhoneTill::settle();
        if (m_promised.contains(cart) && PhoneTill::storedLines(idOf(cart)) == panelLines())
            m_promised[cart] = panelLines();
    }

    // The upload answer of this step, sometimes with the connection lost while it is awaited.
    void scriptUploads(const char* what) {
        const Answer a = anyAnswer();
        m_stepAnswer = a;
        const bool lose = pick(5) == 0;
        log(QStringLiteral("%1 (%2%3)")
                .arg(what, phonetest::answerName(a), lose ? ", connection lost meanwhile" : ""));
        phonetest::FakeReply reply = phonetest::replyFor(a);
        if (lose && reply.delay.count() == 0)
            reply.delay = std::chrono::milliseconds(120);
        m_till.backend.setReply("POST", "/sync_offline_request_phoneorder", reply);
        m_loseOnUpload = lose;
    }

    void proceed() {
        if (!m_till.root || m_till.order().onlineCartItems().isEmpty() ||
            !m_till.order().isPhoneOrder())
            return;
        const int cart = openCart();
        const Lines lines = panelLines();
        scriptUploads("Proceed");
        if (m_loseOnUpload)
            loseLinksOnTheNextUpload();
        m_till.proceed();
        (void)QTest::qWaitFor([this] { return !m_till.root || !m_till.phone().isBusy(); }, 3000);
        QTest::qWait(30);
        afterSend(cart, lines);
    }

    void save() {
        if (!m_till.root)
            return;
        QWidget* form = m_till.root->window()->findChild<QWidget*>(QStringLiteral("customerForm"));
        if (!form || !form->isVisible())
            return;
        const int cart = openCart();
        const Lines lines = panelLines();
        const QString number = cart >= 0 ? phoneOf(cart) : QStringLiteral("0499999999");
        const QList<QLineEdit*> fields = form->findChildren<QLineEdit*>();
        QVERIFY(fields.size() >= 4);
        fields.at(0)->setText(QStringLiteral("Guest"));
        fields.at(3)->setText(number);
        // A delivery: the customer's address, and the back end's fee for it.
        const bool delivery = pick(2);
        if (delivery) {
            if (auto* segment = form->findChild<QPushButton*>(QStringLiteral("deliverySegment")))
                segment->click();
            for (QLineEdit* field : form->findChildren<QLineEdit*>())
                if (field->isVisible() && field->text().isEmpty())
                    field->setText(QStringLiteral("12 Queen St"));
        }
        const bool lose = pick(5) == 0;
        phonetest::FakeJson customer{{"phone", number.toStdString()}, {"name", "Guest"}};
        if (delivery)
            customer["delivery_fee"] = "4.5";
        m_till.backend.setReply("POST", "/PhoneCustomerRegisters_posoffline",
                                phonetest::FakeReply::envelope(1, QStringLiteral("Customer saved"),
                                                               customer)
                                    .delayed(std::chrono::milliseconds(lose ? 150 : 0)));
        scriptUploads(lose ? delivery ? "Save as a delivery, connection lost during it"
                                      : "Save, connection lost during it"
                      : delivery ? "Save as a delivery"
                                 : "Save");
        if (lose) {
            m_connected = false;
            QTimer::singleShot(60, &m_till.links, [this] { m_till.links.report({}); });
        } else if (m_loseOnUpload)
            loseLinksOnTheNextUpload();
        auto* button = form->findChild<QPushButton*>(QStringLiteral("saveButton"));
        QVERIFY(button);
        button->click();
        QTest::qWait(20);
        (void)QTest::qWaitFor([this] { return !m_till.root || !m_till.phone().isBusy(); }, 3000);
        QTest::qWait(30);
        afterSend(cart, lines);
    }

    // What the cashier was told about the cart that was sent or kept.
    void afterSend(int cart, const Lines& lines) {
        PhoneTill::settle();
        const bool saved = m_till.told.saw(OrderProvider::kPhoneOrderSaved) ||
                           m_till.told.saw(PhoneOrderProvider::kSentToPhoneOrders);
        if (saved && cart >= 0)
            m_promised[cart] = lines;
        if (saved && cart < 0 && m_serverCart >= 0)
            m_promised[m_serverCart] = lines;
        if (saved)
            log(QStringLiteral("  told saved"));
        m_serverCart = -1;
    }

    void loseLinksOnTheNextUpload() {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&m_till.backend, &testsupport::FakeBackend::requestReceived,
                                       &m_till.backend, [this, connection] {
                                           if (m_till.backend.requests().last().apiPath ==
                                               QLatin1String("/sync_offline_request_phoneorder")) {
                                               QObject::disconnect(*connection);
                                               m_connected = false;
                                               m_till.links.report({});
                                           }
                                       });
        m_guards << connection;
    }
    void sync() {
        if (!m_till.root)
            return;
        const bool offlineList = pick(2);
        scriptUploads(offlineList ? "Sync from the Offline list" : "Sync from the Online list");
        if (m_loseOnUpload)
            loseLinksOnTheNextUpload();
        m_till.backend.setReply("POST", "/ActivePhoneOrders", onlineRows());
        m_till.syncFromPage(offlineList ? PhoneOrderListType::offline : PhoneOrderListType::online);
        QTest::qWait(30);
    }

    phonetest::FakeReply onlineRows() const {
        phonetest::FakeJson rows = phonetest::FakeJson::array();
        for (const auto& [id, held] : m_held)
            rows.push_back({{"cart_id", ("srv-" + held.phone).toStdString()},
                            {"CustomerName", "Guest"},
                            {"phone", held.phone.toStdString()},
                            {"merchant_id", "M-1"},
                            {"client_id", "cl"}});
        return phonetest::FakeReply::envelope(1, QStringLiteral("ok"),
                                              phonetest::FakeJson{{"PhoneOrders", rows}});
    }

    // One of the phone orders waiting on this device, "" when none.
    QString anyPending() {
        const QList<model::CartHeaderSnapshot> pending = LocalDatabase::getPendingPhoneOrderCarts();
        return pending.isEmpty() ? QString() : pending.at(pick(int(pending.size()))).localCartId;
    }
    void openOffline() {
        if (const QString id = anyPending(); !id.isEmpty()) {
            log(QStringLiteral("open %1 from the Offline list").arg(id));
            m_till.openFromList(PhoneOrderListType::offline, id);
        }
    }
    void resumeSaved() {
        if (const QString id = anyPending(); !id.isEmpty()) {
            log(QStringLiteral("resume %1 from the saved carts").arg(id));
            m_till.resumeSaved(id);
        }
    }

    void openOnline() {
        if (!m_till.root || m_held.empty() || m_till.phone().isBusy())
            return;
        auto it = m_held.begin();
        std::advance(it, pick(int(m_held.size())));
        const HeldOrder held = it->second;
        const int cart = cartOfPhone(held.phone);
        log(QStringLiteral("open the server order of cart %1 from the Online list").arg(cart));
        m_till.backend.setReply("POST", "/ActivePhoneOrders", onlineRows());
        m_till.backend.setReply("POST", "/checkIfPhoneOrderLocked",
                                phonetest::FakeReply::envelope(1, QStringLiteral("ok")));
        m_till.backend.setReply("POST", "/unlock_cart_phoneorder",
                                phonetest::FakeReply::envelope(1, QStringLiteral("ok")));
        m_till.backend.setReply("POST", "/loadCart",
                                phonetest::serverCartReply(QStringLiteral("srv-") + held.phone,
                                                           held.lines, held.phone));
        if (m_till.openFromList(PhoneOrderListType::online, QStringLiteral("srv-") + held.phone)) {
            (void)QTest::qWaitFor([this] { return !m_till.order().onlineCartItems().isEmpty(); },
                                  1000);
            if (!m_till.order().onlineCartItems().isEmpty())
                m_serverCart = cart;
        }
    }

    void switchLinks() {
        if (!m_till.root)
            return;
        switch (pick(3)) {
        case 0:
            m_connected = !m_connected;
            log(m_connected ? "connection back" : "connection lost");
            m_till.setOnline(m_connected);
            break;
        case 1:
            log(m_till.settings->isOfflineMode() ? "offline mode off" : "offline mode on");
            m_till.setOfflineMode(!m_till.settings->isOfflineMode());
            break;
        default:
            m_connected = true;
            log("connection back");
            m_till.setOnline(true);
        }
    }

    void restart() {
        log("the till is killed and started again");
        m_till.kill();
        m_till.start();
        m_till.setOnline(m_connected);
        m_serverCart = -1;
    }

    // A restart, then the cashier takes a cart up again from one of the lists.
    void restartAndResume() {
        restart();
        const QString id = anyPending();
        const int list = pick(3);
        if (list == 0 && !id.isEmpty()) {
            log(QStringLiteral("open %1 from the Offline list").arg(id));
            m_till.openFromList(PhoneOrderListType::offline, id);
        } else if (list == 1 && !id.isEmpty()) {
            log(QStringLiteral("resume %1 from the saved carts").arg(id));
            m_till.resumeSaved(id);
        } else {
            openOnline();
        }
    }

    // The drawer's Table orders opened and left: the tables are loaded again.
    void tableLoad() {
        if (!m_till.root || m_till.phone().isBusy())
            return;
        log("Table orders opened and left");
        QWidget* page = app::makeDrawerPage(*m_till.root, view::DrawerEntry::TableOrders);
        m_till.root->navigator().push(page);
        QTest::qWait(80);
        m_till.root->navigator().close(page);
        PhoneTill::settle();
    }

    // Proceed with the upload answered late; meanwhile the cashier changes a line.
    void editWhileTheUploadIsOut() {
        const int cart = openCart();
        if (cart < 0 || !m_till.order().isPhoneOrder())
            return;
        const Lines lines = panelLines();
        const Answer a = anyAnswer();
        m_stepAnswer = a;
        log(QStringLiteral("Proceed (%1, late), a line of cart %2 deleted on screen meanwhile")
                .arg(phonetest::answerName(a))
                .arg(cart));
        phonetest::FakeReply reply = phonetest::replyFor(a);
        reply.delay = std::max(reply.delay, std::chrono::milliseconds(300));
        m_till.backend.setReply("POST", "/sync_offline_request_phoneorder", reply);
        const auto before = m_till.backend.requestsTo("/sync_offline_request_phoneorder").size();
        const auto run = apptest::start(m_till.phone().phoneOrderHandlerOnCartProcessOnTap());
        (void)QTest::qWaitFor(
            [&] {
                return run->done ||
                       m_till.backend.requestsTo("/sync_offline_request_phoneorder").size() >
                           before;
            },
            2000);
        // The cashier taps a line's delete in the cart on screen, where the screen lets a tap
        // through.
        QWidget* window = m_till.root->window();
        for (view::CartPanelBase* panel : window->findChildren<view::CartPanelBase*>()) {
            if (!panel->isVisible() || panel->lineWidgets().isEmpty())
                continue;
            auto* remove = panel->lineWidgets().first()->findChild<QPushButton*>(
                QStringLiteral("deleteLineButton"));
            if (remove && remove->isVisible() && !remove->visibleRegion().isEmpty())
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                                  remove->mapTo(window, remove->rect().center()));
            break;
        }
        (void)QTest::qWaitFor([&] { return run->done; }, 5000);
        QTest::qWait(30);
        afterSend(cart, lines);
        // A change the till did keep is what the saved cart now holds.
        if (m_promised.contains(cart) && openCart() == cart &&
            PhoneTill::storedLines(idOf(cart)) == panelLines())
            m_promised[cart] = panelLines();
    }

    // "Ready To Pay" on and Pay Now by cash on the cart shown; this step's answer goes to an
    // order id the back end does not hold yet, one it holds is answered with its order.
    void pay() {
        const int cart = openCart();
        if (cart < 0 || !m_till.home || !m_till.order().isPhoneOrder())
            return;
        m_payAnswer = kPayAnswers[pick(int(std::size(kPayAnswers)))];
        log(QStringLiteral("Ready To Pay, Pay Now by cash on cart %1 (%2)").arg(cart).arg(*m_payAnswer));
        m_till.order().setPaymentOptionsList({splitapp::method(QStringLiteral("cash"))});
        m_till.order().setShowReadyToPaySwitch(true);
        m_till.order().toggleReadyToPay(true);
        PhoneTill::settle();
        saletest::payNowOn(m_till, QStringLiteral("cash"));
        for (auto* dialog : m_till.root->window()->findChildren<view::PaymentDialog*>())
            if (dialog->isVisible() && dialog->closeButton())
                dialog->closeButton()->click();
        PhoneTill::settle();
        m_payAnswer.reset();
    }

    // The order a paid sale's request makes, once per local order id; its id.
    QString makePaid(const QString& id, const QString& cartId, const testsupport::FakeJson& sent) {
        const bool itemized = sent.is_object() && sent.contains("items") && sent["items"].is_array();
        const Lines lines = itemized ? PhoneTill::sentLines(sent) : Lines{};
        if (const auto held = m_paidIds.find(id); held != m_paidIds.end()) {
            // A sale's payment goes again only as it went: the order held is that sale.
            if (itemized && lines != m_paid.at(id).lines)
                m_sentAsOther = QStringLiteral("order %1 sent again with %2, it holds %3")
                                    .arg(held->second, linesText(lines),
                                         linesText(m_paid.at(id).lines));
            return held->second;
        }
        const QString orderId = QString::number(5000 + int(m_paidIds.size()));
        m_paidIds[id] = orderId;
        int cart = -1;
        for (const auto& [c, phone] : m_phones)
            if (idOf(c) == cartId)
                cart = c;
        m_paid[id] = HeldOrder{cart >= 0 ? m_phones.at(cart) : QStringLiteral("?"), lines};
        return orderId;
    }

    std::optional<testsupport::FakeReply> answerPayment(const testsupport::RecordedRequest& r) {
        if (r.apiPath == QLatin1String("/sync_offline_request")) {
            // The queued orders an upload carries are made as they reach the back end.
            const testsupport::FakeJson body = r.jsonBody();
            testsupport::FakeJson entries = testsupport::FakeJson::array();
            if (body.is_object() && body.contains("orders"))
                for (const auto& o : body["orders"]) {
                    const QString id = saletest::uploadedText(o, "local_order_id");
                    const QString orderId =
                        makePaid(id, saletest::uploadedText(o, "local_cart_id"), o);
                    entries.push_back({{"local_order_id", id.toStdString()},
                                       {"order_id", orderId.toStdString()},
                                       {"order_number", orderId.toStdString()}});
                }
            return testsupport::FakeReply::envelope(1, QStringLiteral("Synced"),
                                                    testsupport::FakeJson{{"orders", entries}});
        }
        if (r.apiPath != QLatin1String("/payNow_pos"))
            return std::nullopt;
        const QString id = r.queryValue(QStringLiteral("local_order_id"));
        const QString total = r.queryValue(QStringLiteral("total_w_tax"));
        if (m_paidIds.count(id)) {
            const QString orderId =
                makePaid(id, r.queryValue(QStringLiteral("local_cart_id")), r.jsonBody());
            return saletest::orderAnswer(orderId, orderId, total, QStringLiteral("cash"));
        }
        const QString kind = m_payAnswer.value_or(QStringLiteral("placed"));
        if (payAnswerMakes(kind)) {
            const QString orderId =
                makePaid(id, r.queryValue(QStringLiteral("local_cart_id")), r.jsonBody());
            if (kind == QLatin1String("placed"))
                return saletest::orderAnswer(orderId, orderId, total, QStringLiteral("cash"));
            if (kind == QLatin1String("dropped after made"))
                return testsupport::FakeReply::dropped();
            if (kind == QLatin1String("unreadable"))
                return testsupport::FakeReply::raw("<html>busy</html>", "text/html");
            return testsupport::FakeReply::envelope(
                1, QStringLiteral("Order placed"),
                testsupport::FakeJson{{"order_id", orderId.toStdString()},
                                      {"order_number", orderId.toStdString()}});
        }
        if (kind == QLatin1String("HTTP 500")) {
            testsupport::FakeReply reply =
                testsupport::FakeReply::envelope(0, QStringLiteral("Server error"));
            reply.status = 500;
            return reply;
        }
        return kind == QLatin1String("refused")
                   ? testsupport::FakeReply::envelope(0, QStringLiteral("Order not accepted"))
                   : testsupport::FakeReply::envelope(2, QString());
    }

    // The drawer's Logout. Once it lets the cashier go (after its sync), the cashier signs in
    // again and the till starts on the same file.
    void signOut() {
        if (!m_till.root || !m_till.home || m_till.phone().isBusy())
            return;
        scriptUploads("sign-out");
        QWidget* window = m_till.root->window();
        view::DrawerHost* host = nullptr;
        if (auto* shell = window->findChild<view::HomeShell*>(); shell && shell->isVisible())
            host = shell->drawerHost();
        else if (auto* bar = window->findChild<view::BottomNavBarMobile*>())
            host = bar->drawerHost();
        if (!host)
            return;
        host->open();
        PhoneTill::settle();
        QPushButton* logout = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (auto* b : window->findChildren<QPushButton*>(QStringLiteral("logoutButton")))
                    if (b->isVisible())
                        logout = b;
                return logout != nullptr;
            },
            2000);
        if (!logout)
            return;
        logout->click();
        (void)QTest::qWaitFor([] { return !SharedPrefHelper::getIsSignedIn().value_or(false); },
                              3000);
        QTest::qWait(50);
        if (SharedPrefHelper::getIsSignedIn().value_or(false)) {
            log("  sign-out refused");
            if (host)
                host->close();
            PhoneTill::settle();
            return;
        }
        log("  signed out; signed in again");
        m_till.kill();
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        apptest::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
        SharedPrefHelper::setIsSignedIn(true);
        SharedPrefHelper::setInitialDataSynced(true);
        m_till.start();
        m_till.setOnline(m_connected);
        m_serverCart = -1;
    }

    void noteIdsOfStoredCarts() {
        for (const model::CartHeaderSnapshot& header : LocalDatabase::getCartHeaders())
            if (header.linkedLocalOrderId && !header.linkedLocalOrderId->isEmpty())
                m_idCart[*header.linkedLocalOrderId] = header.localCartId;
    }
    int cartOfOrder(const QString& id, const QString& phone) const {
        const auto found = m_idCart.find(id);
        if (found != m_idCart.end())
            for (const auto& [cart, p] : m_phones)
                if (idOf(cart) == found->second)
                    return cart;
        return cartOfPhone(phone);
    }

    // The back end takes in what reached it, as the real one does: a repeated order id is
    // answered with the order it already holds.
    void absorbRequests() {
        const QList<testsupport::RecordedRequest> all = m_till.backend.requests();
        for (qsizetype i = m_seen; i < all.size(); ++i) {
            const testsupport::RecordedRequest& r = all.at(i);
            if (r.apiPath != QLatin1String("/sync_offline_request_phoneorder"))
                continue;
            if (!m_stepAnswer || !phonetest::backEndTookIt(*m_stepAnswer))
                continue;
            const phonetest::FakeJson body = r.jsonBody();
            if (!body.is_object() || !body.contains("orders"))
                continue;
            for (const auto& order : body["orders"]) {
                const QString id = order.contains("local_order_id")
                                       ? QString::fromStdString(order["local_order_id"])
                                       : QStringLiteral("none-%1").arg(m_unnamed++);
                if (m_held.count(id))
                    continue;
                const int cart = cartOfOrder(id, QString::fromStdString(order["phone_no"]));
                const std::string kind = order.value("transaction_type", std::string());
                m_held[id] = HeldOrder{cart >= 0 ? m_phones.at(cart) : QStringLiteral("?"),
                                       PhoneTill::sentLines(order),
                                       kind.find("delivery") != std::string::npos,
                                       jsonAmount(order, "delivery_charge"),
                                       jsonAmount(order, "grand_total")};
            }
        }
        m_seen = all.size();
    }

    static QString linesText(const Lines& lines) {
        QStringList out;
        for (const auto& [item, qty] : lines)
            out << QStringLiteral("%1x%2").arg(qty).arg(item);
        return out.join(QLatin1Char(','));
    }
    QString describeHeld() const {
        QStringList out;
        for (const auto& [id, held] : m_held)
            out << QStringLiteral("[%1 %2: %3]").arg(id.left(8), held.phone, linesText(held.lines));
        return out.join(QLatin1Char(' '));
    }

    QString check() {
        if (!m_sentAsOther.isEmpty())
            return m_sentAsOther;
        // A phone order paid from the till is an order of that phone's sale too.
        std::map<QString, HeldOrder> all = m_held;
        all.insert(m_paid.begin(), m_paid.end());
        std::map<QString, int> perPhone;
        for (const auto& [id, held] : all)
            if (++perPhone[held.phone] > 1)
                return QStringLiteral("the back end holds a second order for %1").arg(held.phone);
        // What each order comes to by the test's own prices, its delivery fee included.
        for (const auto& [id, held] : m_held) {
            const qint64 fee = held.delivery ? kDeliveryFeeCents : 0;
            const qint64 want = linesCents(held.lines) + fee;
            if (std::llround(held.deliveryCharge * 100) != fee ||
                std::llround(held.grandTotal * 100) != want)
                return QStringLiteral("the order for %1 (%2%3) carries delivery %4 and a total of "
                                      "%5; by the menu it comes to %6 with a fee of %7")
                    .arg(held.phone, linesText(held.lines),
                         held.delivery ? QStringLiteral(", delivery") : QString())
                    .arg(held.deliveryCharge)
                    .arg(held.grandTotal)
                    .arg(double(want) / 100)
                    .arg(double(fee) / 100);
        }
        for (const auto& [cart, lines] : m_promised) {
            const QString phone = m_phones.at(cart);
            std::optional<QString> heldId;
            for (const auto& [id, held] : all)
                if (held.phone == phone)
                    heldId = id;
            const auto header = LocalDatabase::getCartHeaderById(idOf(cart));
            const bool pendingHere =
                header && header->status == QLatin1String("phone_order_pending");
            if (heldId && all.at(*heldId).lines == lines)
                continue;
            // Paid from the till, its order waits on this device for the back end: held here.
            bool waitsHere = false;
            for (const db::Order& row : LocalDatabase::getLocalOrders(false)) {
                const model::Json& sent = row.orderDataJson;
                waitsHere = waitsHere ||
                            (row.localCartId.value_or(QString()) == idOf(cart) &&
                             sent.is_object() && sent.contains("items") &&
                             sent["items"].is_array() && PhoneTill::sentLines(sent) == lines);
            }
            if (waitsHere)
                continue;
            if (pendingHere && PhoneTill::storedLines(idOf(cart)) == lines) {
                const QString linked = header->linkedLocalOrderId.value_or(QString());
                if (linked.isEmpty() || !m_held.count(linked))
                    continue;
                return QStringLiteral("cart %1 waits here with lines its id's order on the back "
                                      "end does not have")
                    .arg(cart);
            }
            return QStringLiteral("cart %1 was told saved and its lines are lost (told %2; back "
                                  "end holds %3)")
                .arg(cart)
                .arg(linesText(lines), describeHeld());
        }
        return {};
    }

    quint32 m_seed;
    QRandomGenerator m_random;
    PhoneTill m_till;
    QStringList m_log;
    std::map<int, QString> m_phones;
    std::map<int, Lines> m_promised;
    std::map<QString, HeldOrder> m_held;
    // The orders "/payNow_pos" made, by the local order id they went out with, and their ids.
    std::map<QString, HeldOrder> m_paid;
    std::map<QString, QString> m_paidIds;
    std::optional<QString> m_payAnswer;
    QString m_sentAsOther;
    std::map<QString, QString> m_idCart;
    std::optional<Answer> m_stepAnswer;
    QList<std::shared_ptr<QMetaObject::Connection>> m_guards;
    qsizetype m_seen = 0;
    int m_unnamed = 0;
    int m_nextCart = 1;
    int m_serverCart = -1;
    bool m_connected = true;
    bool m_loseOnUpload = false;
};

} // namespace

class TestPhoneSequences : public QObject {
    Q_OBJECT
private slots:
    // Blocks of seeds, each a row of its own: a broken seed fails its block, and the other
    // blocks still run.
    void holdsAfterEveryStep_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        const int runs = qEnvironmentVariableIsSet("PHONE_SEQ_RUNS")
                             ? qEnvironmentVariableIntValue("PHONE_SEQ_RUNS")
                             : 200;
        constexpr int kBlock = 10;
        int row = 0;
        for (int from = 1; from <= runs; from += kBlock) {
            const int to = std::min(runs, from + kBlock - 1);
            if (testsupport::inThisPart(row++))
                QTest::addRow("seeds %d-%d", from, to) << from << to;
        }
    }
    void holdsAfterEveryStep() {
        QFETCH(int, from);
        QFETCH(int, to);
        bool ok = false;
        const quint32 only = qEnvironmentVariableIntValue("PHONE_SEQ_SEED", &ok);
        if (ok && from != 1)
            QSKIP("one seed replayed, in the first block");
        const quint32 first = ok ? only : quint32(from);
        const quint32 last = ok ? only : quint32(to);
        for (quint32 seed = first; seed <= last; ++seed) {
            Run run(seed);
            const QString broken = run.play(12);
            if (!broken.isEmpty())
                QFAIL(qPrintable(broken));
        }
    }
};

POS_TEST_CLASS(TestPhoneSequences)
#include "tst_phone_sequences.moc"
