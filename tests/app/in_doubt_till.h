#pragma once

// A plain sale's till whose payment answers are lost, and the back end behind it that makes an
// order once per local order id: the texts the cashier reads, the ways the till lets a sale be
// cleared, listed, brought back and signed out from, and the check of what the back end holds
// once the cashier followed the till's advice.
#include "sale_till.h"

#include "data/shared_pref_helper.h"
#include "model/money.h"
#include "sample_cart_line.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/drawer_pages/offline_order_details_page.h"
#include "view/home/sidebar_drawer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

#include <map>

namespace indoubt {

using saletest::kSaleCart;
using saletest::SaleTill;
using testsupport::FakeJson;
using testsupport::FakeReply;

// The till's texts, as the cashier reads them.
inline QString heldInDoubt(const QString& amount) {
    return QStringLiteral("No answer yet for the payment of %1. The sale cannot change until the "
                          "back end answers: press Pay Now to send it again as it was.")
        .arg(amount);
}
inline QString heldBeingPaid(const QString& amount) {
    return QStringLiteral("The card payment of %1 is open in its window. Finish or close it there "
                          "before changing the sale.")
        .arg(amount);
}
inline QString takeOffQuestion(const QString& amount) {
    return QStringLiteral("No answer yet for the payment of %1. It is taken off the screen and "
                          "stays under Offline Orders, awaiting an answer; it will be sent again "
                          "as it was.")
        .arg(amount);
}
inline QString heldInDoubtOffline(const QString& amount) {
    return QStringLiteral("No answer yet for the payment of %1. The sale cannot change until the "
                          "back end answers: press Pay Now to keep it as it was, and it is sent "
                          "again once online.")
        .arg(amount);
}
inline QString keepForLater(const QString& amount) {
    return QStringLiteral("No answer yet for the payment of %1. There is no connection to ask the "
                          "back end. Keep it for later: it stays under Offline Orders, awaiting an "
                          "answer, and is sent again as it was once online.")
        .arg(amount);
}
// Why the cashier may not sign out yet (%1: the amount).
inline const QString kUnpaidOnScreen = QStringLiteral(
    "The back end holds the order for the payment of %1, not paid yet. Before signing out, press "
    "Pay Now to pay it by card, or Clear to let it go unpaid.");
inline const QString kUnpaidListed = QStringLiteral(
    "The back end holds the order for the payment of %1, not paid yet. Before signing out, open "
    "it under Offline Orders and press Continue, then Pay Now to pay it by card, or Clear to let "
    "it go unpaid.");
inline const QString kUnpaidUnreadable =
    QStringLiteral("The stored orders could not be read, so signing out could lose an unpaid "
                   "order. Restart the app and sign out again.");
// Why the sign-out's upload leaves orders waiting: none it could send, or some it could not.
inline const QString kNothingToUpload = QStringLiteral("No offline orders to sync.");
inline const QString kLeftWaiting =
    QStringLiteral("Could not sync pending orders. Please try again.");
inline const QStringList kUploadRefusals{kNothingToUpload, kLeftWaiting};
inline const QString kAwaiting = QStringLiteral("Awaiting an answer");
// A sale the back end made whose card page has not paid it, its cart still kept.
inline const QString kAwaitingPayment = QStringLiteral("Awaiting payment");
// Advice that can finish nothing, or that makes the stale order, and names that are no order's.
inline const QStringList kDeadEnds{QStringLiteral("Pay it while online"),
                                   QStringLiteral("before it changed"),
                                   QStringLiteral("Sync orders and try again"),
                                   QStringLiteral("The changed cart was not placed"),
                                   QStringLiteral("offline-"),
                                   QStringLiteral("local_")};

inline QString methodCode(const QString& method) {
    return method == QLatin1String("card") ? QStringLiteral("windcave") : QStringLiteral("cash");
}

// How a kept cart stands beside its order: a sale's own, a sale queued to be uploaded, or a
// phone order's.
enum class KeptAs { Sale, Queued, PhoneOrder };

// A cart of this till kept and not on screen, 1 x 7.00 of the flat white; linked to the order
// `linked` when one is named.
inline void storeKeptCart(const QString& cart, const QString& linked = QString(),
                          KeptAs as = KeptAs::Sale) {
    model::CartHeaderSnapshot header;
    header.localCartId = cart;
    header.orderCategory = QStringLiteral("dinein");
    header.status = QStringLiteral("active");
    model::CartItem line = synctest::flatWhiteLine();
    line.localCartId = cart;
    line.localLineId = cart + QStringLiteral("-42");
    QList<model::CartItem> lines{line};
    header.itemCount = int(lines.size());
    LocalDatabase::saveCartSnapshot(header, lines);
    LocalDatabase::CartHeaderMeta meta;
    if (!linked.isEmpty())
        meta.linkedLocalOrderId = linked;
    if (as == KeptAs::Queued) {
        meta.status = QStringLiteral("pending");
        meta.hasQueuedOrder = true;
    }
    if (as == KeptAs::PhoneOrder) {
        meta.status = QStringLiteral("phone_order_pending");
        meta.isPhoneOrder = true;
    }
    LocalDatabase::updateCartHeaderMeta(cart, meta);
}

// A stored order as the till keeps it: its request, paid with `method` for `total`; made by the
// back end when `made`; and when `kept`, its sale's cart kept here with its lines, linked to it
// (as `as` says). A queued or phone order's attempt is stored as the placement records it,
// pending; others as queued.
inline void storeTillOrder(const QString& id, const QString& method, const QString& total,
                           bool made, bool kept, KeptAs as = KeptAs::Sale) {
    const QString cart = id + QStringLiteral("-cart");
    FakeJson sent = FakeJson::object();
    sent["local_order_id"] = id.toStdString();
    sent["local_cart_id"] = cart.toStdString();
    sent["currency_sign"] = "$";
    sent["payment_provider"] = method.toStdString();
    sent["grand_total"] = total.toStdString();
    sent["total_w_tax"] = total.toStdString();
    sent["transaction_type"] = "pickup";
    sent["items"] =
        FakeJson::array({FakeJson{{"item_id", "42"}, {"qty", "1"}, {"price", "4.5|Regular|1"}}});
    LocalDatabase::OrderSnapshot order;
    order.localOrderId = id;
    order.localCartId = cart;
    order.currencySign = QStringLiteral("$");
    order.orderType = QStringLiteral("pickup");
    order.orderCategory = QStringLiteral("takeaway");
    order.customer = QStringLiteral("Walk-in");
    order.status = as == KeptAs::Sale ? QStringLiteral("queued") : QStringLiteral("pending");
    order.totalWithTax = total;
    order.payload = sent;
    LocalDatabase::saveOrUpdateOrderSnapshot(order);
    if (made)
        LocalDatabase::markOrderSynced(id, QStringLiteral("N-") + id, sent,
                                       QStringLiteral("server-") + id);
    if (kept)
        storeKeptCart(cart, id, as);
}

// The back end as the till meets it: it makes an order once per local order id, from the first
// request that reaches it under that id, and answers a later one with the order it holds. Its
// first answer to a placement is the one the row names; its uploads answer with an entry per order,
// or with code 1 and no ids at all.
struct BackEnd {
    struct Made {
        QString localCartId;
        QString method;
        QString total;
        QString orderId;
        QString number;
        int cardPaid = 0;
    };
    std::map<QString, Made> made;
    QString first;
    bool firstGone = false;
    bool uploadsWithoutIds = false;
    int next = 777;

    Made& make(const QString& localOrderId, const QString& cart, const QString& method,
               const QString& total) {
        auto it = made.find(localOrderId);
        if (it == made.end()) {
            Made m{cart, method, total, QString::number(next), QString::number(next + 1000), 0};
            ++next;
            it = made.emplace(localOrderId, m).first;
        }
        return it->second;
    }
    static QString value(const FakeJson& o, const char* key) {
        return saletest::uploadedText(o, key);
    }

    std::optional<FakeReply> answer(const testsupport::RecordedRequest& r) {
        if (r.apiPath == QLatin1String("/payNow_pos"))
            return placement(r);
        if (r.apiPath == QLatin1String("/sync_offline_request"))
            return upload(r);
        if (r.apiPath == QLatin1String("/getOrderDetails"))
            return details(r);
        return std::nullopt;
    }
    // The order it holds under that id, paid once a card page paid it (a cash order is paid).
    FakeReply details(const testsupport::RecordedRequest& r) const {
        const QString id = r.queryValue(QStringLiteral("id"));
        for (const auto& [local, m] : made) {
            if (m.orderId != id)
                continue;
            FakeJson record = saletest::orderRecord(m.orderId, m.total, m.method);
            const bool paid = m.method != QLatin1String("windcave") || m.cardPaid > 0;
            const char* status = paid ? "paid" : "pending";
            record["order_data"]["status"] = status;
            record["order_data"]["status_raw"] = status;
            record["data"]["status"] = status;
            return FakeReply::envelope(1, QStringLiteral("ok"), FakeJson{{"data", record}});
        }
        return FakeReply::envelope(0, QStringLiteral("Order not found"));
    }
    FakeReply placement(const testsupport::RecordedRequest& r) {
        const QString id = r.queryValue(QStringLiteral("local_order_id"));
        const QString cart = r.queryValue(QStringLiteral("local_cart_id"));
        const QString method = r.queryValue(QStringLiteral("payment_provider"));
        const QString total = r.queryValue(QStringLiteral("total_w_tax"));
        if (!firstGone) {
            firstGone = true;
            if (first == QLatin1String("HTTP 500") ||
                first == QLatin1String("upload code 1 without ids")) {
                FakeReply reply = FakeReply::envelope(0, QStringLiteral("Server error"));
                reply.status = 500;
                return reply;
            }
            const Made& m = make(id, cart, method, total);
            if (first == QLatin1String("dropped after the back end made it"))
                return FakeReply::dropped();
            if (first == QLatin1String("time-out"))
                return saletest::orderAnswer(m.orderId, m.number, m.total, m.method)
                    .delayed(phonetest::kTillTimeout * 3);
            if (first == QLatin1String("unreadable"))
                return FakeReply::raw("<html>busy</html>", "text/html");
            return withoutDetail(m);
        }
        const Made& m = make(id, cart, method, total);
        return saletest::orderAnswer(m.orderId, m.number, m.total, m.method);
    }
    static FakeReply withoutDetail(const Made& m) {
        return FakeReply::envelope(1, QStringLiteral("Order placed"),
                                   FakeJson{{"order_id", m.orderId.toStdString()},
                                            {"order_number", m.number.toStdString()}});
    }
    FakeReply upload(const testsupport::RecordedRequest& r) {
        const FakeJson body = r.jsonBody();
        FakeJson entries = FakeJson::array();
        if (body.is_object() && body.contains("orders"))
            for (const auto& o : body["orders"]) {
                const QString id = value(o, "local_order_id");
                const Made& m = make(id, value(o, "local_cart_id"), value(o, "payment_provider"),
                                     value(o, "total_w_tax"));
                entries.push_back({{"local_order_id", id.toStdString()},
                                   {"order_id", m.orderId.toStdString()},
                                   {"order_number", m.number.toStdString()}});
            }
        if (uploadsWithoutIds)
            return FakeReply::envelope(1, QStringLiteral("Synced"));
        return FakeReply::envelope(1, QStringLiteral("Synced"), FakeJson{{"orders", entries}});
    }
    void install(testsupport::FakeBackend& backend) {
        backend.setAnswerer([this](const testsupport::RecordedRequest& r) { return answer(r); });
    }
};

// A test's till and the back end behind it.
struct Till {
    SaleTill t;
    BackEnd be;
    explicit Till(int width)
        : t(width) {
        be.install(t.backend);
    }

    // The window as the cashier sees it, under POS_TEST_OUTPUT when it is set: one picture of
    // each question and page at each width.
    void picture(const QString& what) const {
        const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QWidget* window = t.root->window();
        window->grab().save(QDir(folder).filePath(
            QStringLiteral("in-doubt-%1-%2.png").arg(what).arg(window->width())));
    }

    QPushButton* shownButton(const QString& text) const {
        for (auto* b : t.root->window()->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == text)
                return b;
        return nullptr;
    }
    // Clicks the question's button of that text once it shows, while a step waits for the
    // placement; `asked` then holds the question's texts.
    QStringList asked;
    void answerWhenAsked(const QString& text) {
        asked.clear();
        auto* timer = new QTimer(t.root.get());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, text] {
            for (auto* frame : t.root->window()->findChildren<view::ConfirmDialogFrame*>()) {
                if (!frame->isVisible() || frame->isFinished())
                    continue;
                for (auto* b : frame->findChildren<QPushButton*>()) {
                    if (!b->isVisible() || b->text() != text)
                        continue;
                    timer->stop();
                    timer->deleteLater();
                    for (auto* label : frame->findChildren<QLabel*>())
                        if (!label->text().isEmpty())
                            asked << label->text();
                    picture(QStringLiteral("question-") + text.toLower().replace(' ', '-'));
                    b->click();
                    return;
                }
            }
        });
        timer->start();
        answering = timer;
    }
    // No later question is answered by a click meant for this one.
    void stopAnswering() {
        if (answering)
            answering->deleteLater();
    }
    QPointer<QTimer> answering;
    // The card window last opened, paid; the back end counts the payment for the order it names.
    bool payOpenCardWindow() {
        for (auto& w : t.windows) {
            if (!w || w->loads.isEmpty() || w->gone)
                continue;
            const QString id =
                QUrlQuery(w->loads.first()).queryItemValue(QStringLiteral("order_id"));
            w->reach(QStringLiteral("https://") + t.backend.baseAddress() +
                     QStringLiteral("/pos/api/windverify"));
            for (auto& [local, m] : be.made)
                if (m.orderId == id)
                    ++m.cardPaid;
            QTest::qWait(300);
            SaleTill::settle();
            t.closeDialogs();
            return true;
        }
        return false;
    }
    // The sale of `kind` on screen: the plain sale, or the same lines as a phone order of this
    // till's, its customer taken, paid from the till with "Ready To Pay" on.
    void newSale(const QString& kind) {
        if (kind != QLatin1String("phone order paid")) {
            t.newSaleCart();
            return;
        }
        t.newSaleCart(kSaleCart, true);
        // As the phone orders page opens a phone order: the switch shown, the cashier turns it on.
        t.order().setShowReadyToPaySwitch(true);
        SaleTill::settle();
        QVERIFY(setReadyToPay(true));
        QVERIFY(t.order().isPhoneOrder());
    }
    // "Ready To Pay" as the cashier sets it: the switch tapped where the cart on screen shows
    // one, else set as that switch sets it. Whether it reads `on` afterwards.
    bool setReadyToPay(bool on) {
        QCheckBox* toggle = nullptr;
        for (auto* box : t.root->window()->findChildren<QWidget*>(QStringLiteral("readyToPaySwitch")))
            for (auto* check : box->findChildren<QCheckBox*>())
                if (check->isVisible())
                    toggle = check;
        if (toggle && toggle->isChecked() != on)
            toggle->click();
        else if (!toggle)
            t.order().toggleReadyToPay(on);
        SaleTill::settle();
        return t.order().readyToPay() == on;
    }
    // "Ready To Pay" turned off and the cart panel's Proceed pressed, its customer form saved
    // when it asks for one: a sale whose payment went out must not go again as a phone order.
    void readyToPayOffThenProceed() {
        if (t.order().onlineCartItems().isEmpty())
            return;
        setReadyToPay(false);
        view::CartPanelBase* panel = t.cartPanel();
        QPushButton* green =
            panel ? panel->findChild<QPushButton*>(QStringLiteral("payNowButton")) : nullptr;
        if (green && green->isVisible()) {
            green->click();
            QTest::qWait(50);
            SaleTill::settle();
        }
        if (auto* form = t.root->window()->findChild<QWidget*>(QStringLiteral("customerForm"));
            form && form->isVisible())
            t.saveCustomer(QStringLiteral("0400"));
        t.closePaymentDialogs();
        t.closeDialogs();
        setReadyToPay(true);
    }

    // The cart panel's Clear or Reset, and the question's answer that goes on.
    QString clearOrReset(bool reset) {
        view::CartPanelBase* panel = t.cartPanel();
        QPushButton* button =
            panel ? panel->findChild<QPushButton*>(reset ? QStringLiteral("resetButton")
                                                         : QStringLiteral("clearCartButton"))
                  : nullptr;
        if (!button || !button->isVisible())
            return QStringLiteral("no button");
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(50);
        SaleTill::settle();
        // A question that went on can be followed by the gate's next one, when the sale's
        // payment changed under the first: each is answered as the first was.
        QStringList asked;
        for (int question = 0; question < 3; ++question) {
            const bool gateAsks = shownButton(QStringLiteral("Take it off")) ||
                                  shownButton(QStringLiteral("Let it go"));
            if (question > 0 && !gateAsks)
                break;
            QString text;
            for (auto* label : t.root->window()->findChildren<QLabel*>())
                if (label->isVisible() &&
                    (label->text().startsWith(QLatin1String("No answer yet")) ||
                     label->text().startsWith(QLatin1String("The back end")) ||
                     label->text().startsWith(QLatin1String("Are you sure"))))
                    text = label->text();
            if (shownButton(QStringLiteral("Take it off")))
                picture(reset ? QStringLiteral("reset-question")
                              : QStringLiteral("clear-question"));
            if (shownButton(QStringLiteral("Let it go")))
                picture(reset ? QStringLiteral("reset-let-go") : QStringLiteral("clear-let-go"));
            if (!text.isEmpty() && (asked.isEmpty() || text != asked.last()))
                asked << text;
            if (!text.isEmpty())
                waysoff::whileTheQuestionIsOpen();
            QPushButton* yes = nullptr;
            for (const QString& name :
                 {QStringLiteral("Take it off"), QStringLiteral("Let it go"), QStringLiteral("Yes")})
                if (!yes)
                    yes = shownButton(name);
            if (!yes)
                break;
            yes->click();
            QTest::qWait(50);
            SaleTill::settle();
        }
        return asked.join(QLatin1Char('|'));
    }
    // Offline Orders: what the list shows for each order, and its Continue for one awaiting an
    // answer (false when there is none).
    QStringList listedStatuses() {
        auto* page = new view::OfflineOrdersPage(app::drawerPagesDeps(*t.root));
        t.root->navigator().push(page);
        (void)QTest::qWaitFor([page] { return page->ordersModel()->rowCount() > 0; }, 1500);
        QStringList out;
        for (int row = 0; row < page->ordersModel()->rowCount(); ++row)
            out << page->ordersModel()
                       ->index(row)
                       .data(view::OfflineOrdersListModel::StatusRole)
                       .toString();
        if (out.contains(kAwaiting))
            picture(QStringLiteral("offline-orders-awaiting-an-answer"));
        if (out.contains(kAwaitingPayment))
            picture(QStringLiteral("offline-orders-awaiting-payment"));
        t.closePages();
        return out;
    }
    // `onlyCart`: Continue on that sale's entry alone.
    bool continueAwaiting(const QString& onlyCart = QString()) {
        auto* page = new view::OfflineOrdersPage(app::drawerPagesDeps(*t.root));
        t.root->navigator().push(page);
        (void)QTest::qWaitFor([page] { return page->ordersModel()->rowCount() > 0; }, 1500);
        bool done = false;
        for (int row = 0; row < page->ordersModel()->rowCount() && !done; ++row) {
            const QString status = page->ordersModel()
                                       ->index(row)
                                       .data(view::OfflineOrdersListModel::StatusRole)
                                       .toString();
            if (status != kAwaiting && status != kAwaitingPayment)
                continue;
            if (!onlyCart.isEmpty() && page->ordersModel()->orderAt(row).localCartId != onlyCart)
                continue;
            const qsizetype from = t.told.texts.size();
            page->openDetails(row);
            SaleTill::settle();
            // Until the back end numbers an order, its details name it by the number and the
            // reference it is stored under: only there are they no fault.
            const model::OfflineOrderViewModel& listed = page->ordersModel()->orderAt(row);
            for (qsizetype i = from; i < t.told.texts.size(); ++i)
                if (t.told.texts.at(i) == QStringLiteral("Order #") + listed.orderNumber ||
                    t.told.texts.at(i) == QStringLiteral("Reference #") + listed.orderId)
                    storedNames[i] = t.told.texts.at(i);
            for (auto* details : t.root->window()->findChildren<view::OfflineOrderDetailsPage*>()) {
                auto* resume =
                    details->findChild<QPushButton*>(QStringLiteral("continueAwaitingButton"));
                if (details->isVisible() && resume && resume->isVisible()) {
                    picture(QStringLiteral("details-") + status.toLower().replace(' ', '-'));
                    resume->click();
                    done = true;
                    break;
                }
            }
        }
        t.closePages();
        SaleTill::settle();
        return done;
    }
    // Which of the told texts were an Offline Orders details page naming its order as stored.
    std::map<qsizetype, QString> storedNames;

    // The home's menu button, tapped: the drawer opens. False when there is none.
    bool openDrawer() { return waysoff::openDrawer(t); }

    // The drawer's Logout, as the cashier taps it: true once signed out; `refusal` is what the
    // till said instead (empty when it said nothing within the wait).
    bool signOutFromDrawer(QString* refusal) {
        if (!openDrawer())
            return false;
        QPushButton* logout = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (auto* b :
                     t.root->window()->findChildren<QPushButton*>(QStringLiteral("logoutButton")))
                    if (b->isVisible())
                        logout = b;
                return logout != nullptr;
            },
            2000);
        if (!logout)
            return false;
        const qsizetype from = t.told.texts.size();
        const auto refused = [&] {
            for (qsizetype i = from; i < t.told.texts.size(); ++i)
                if (t.told.texts.at(i).startsWith(QLatin1String("The ")) ||
                    kUploadRefusals.contains(t.told.texts.at(i)))
                    return t.told.texts.at(i);
            return QString();
        };
        logout->click();
        (void)QTest::qWaitFor(
            [&] {
                // Signed out once the cart is emptied too: the flag goes first.
                return (!SharedPrefHelper::getIsSignedIn().value_or(false) &&
                        t.order().onlineCartItems().isEmpty()) ||
                       !refused().isEmpty();
            },
            8000);
        SaleTill::settle();
        *refusal = refused();
        if (!refusal->isEmpty())
            picture(QStringLiteral("sign-out-refused"));
        if (auto* host = t.root->window()->findChild<view::DrawerHost*>();
            host && host->isVisible())
            host->close();
        SaleTill::settle();
        return !SharedPrefHelper::getIsSignedIn().value_or(false);
    }

    // Online, the cashier does what the till says until nothing of the sale is on screen or
    // awaiting an answer: pays an open card page, pays the sale on screen (Pay Now again), brings
    // back a sale awaiting an answer, or syncs what waits. False when advice runs out first.
    bool followAdvice(const QString& method) {
        t.setOfflineMode(false);
        t.setOnline(true);
        for (int step = 0; step < 8; ++step) {
            SaleTill::settle();
            if (payOpenCardWindow())
                continue;
            if (!t.order().onlineCartItems().isEmpty() && t.cartPanel()) {
                t.payNow(methodCode(method));
                t.closePaymentDialogs();
                t.closeDialogs();
                continue;
            }
            if (continueAwaiting())
                continue;
            if (!SaleTill::unsyncedRows().isEmpty()) {
                t.syncFromOfflineOrders();
                continue;
            }
            return true;
        }
        return false;
    }

    // A voucher of `name` taking `off` from the sale, as the back end answers its check; whether
    // the cart engine applied it.
    bool addVoucher(const QString& name, double off) {
        OrderProvider& o = t.order();
        FakeJson voucher{
            {"voucher_id", 4},         {"merchant_id", 9}, {"voucher_name", name.toStdString()},
            {"voucher_type", "fixed"}, {"amount", off},    {"min_order", nullptr}};
        t.backend.setReply(
            "POST", "/applyVoucher_offline",
            FakeReply::envelope(
                1, QStringLiteral("Voucher is valid"),
                FakeJson{{"can_use", 1}, {"discount_amount", off}, {"voucher", voucher}}));
        o.setVoucherController(name);
        const bool applied =
            apptest::await(o.applyVoucherOfflineCashierOnly(model::roundMoney(o.foodTotal())))
                .has_value();
        SaleTill::settle();
        return applied;
    }
    // `points` redeemed for `off`, as the back end answers; whether the cart engine took them.
    bool addPoints(int points, double off) {
        OrderProvider& o = t.order();
        t.backend.setReply("POST", "/applyRedeemPoints_posoffline",
                           FakeReply::envelope(1, QStringLiteral("Points redeemed"),
                                               FakeJson{{"can_apply", true},
                                                        {"discount_amount", off},
                                                        {"redeem_value_one_point", 0.02}}));
        const bool applied =
            apptest::await(o.redeemPointsOfflineCashierOnly(
                               QString::number(points), o.orderTotalModel().subtotal.value_or(0.0)))
                .has_value();
        SaleTill::settle();
        return applied;
    }

    // The voucher (3.00 off) and 100 points (2.00 off) of a chosen customer.
    void deduct() {
        QVERIFY(addVoucher(QStringLiteral("THREE"), 3.0));
        model::CustomerDetailsModel customer;
        customer.clientId = QStringLiteral("C-7");
        customer.firstName = QStringLiteral("Ana");
        customer.lastName = QStringLiteral("Reyes");
        t.customers().setSelectedCustomer(customer);
        QVERIFY(addPoints(100, 2.0));
    }

    // What the sale is on screen: its lines and total.
    QString saleOnScreen() {
        QStringList lines;
        for (const model::CartItem& l : t.order().cartItemList())
            lines << l.itemId + QLatin1Char('x') + l.qty;
        return lines.join(',') + QLatin1Char('=') +
               QString::number(t.order().orderTotalModel().total.value_or(0.0), 'f', 2);
    }
    // Every edit the cart engine offers, as the screens ask it; the texts it answered with.
    void tryEveryEdit() {
        OrderProvider& o = t.order();
        const QList<model::CartItem> lines = o.cartItemList();
        for (const model::CartItem& line : lines) {
            if (line.itemId == QLatin1String("22"))
                o.removeCartItemLocally(line.localLineId);
            if (line.itemId == QLatin1String("21")) {
                o.updateCartItemQuantityLocally(line.localLineId, 1);
                o.updateCartItemPriceLocally(false, QStringLiteral("2"), line.localLineId, 9.0);
            }
        }
        apptest::await(o.removeVoucher());
        apptest::await(o.removeRedeemPoints());
        apptest::await(o.handleOnCategoryChange(OrderCategory::takeaway, true));
        // Another voucher and more points than the sale carries: each would lower the total.
        if (!o.onlineCartItems().isEmpty()) {
            addVoucher(QStringLiteral("FIVE"), 5.0);
            addPoints(200, 4.0);
        }
        SaleTill::settle();
    }
    // What a card did for the sale by the end: paid its order once, or nothing at all (the
    // cashier took no card payment).
    enum class Card { PaidOnce, NeverCharged };
    // The problems with what the back end holds at the end: one order of the sale's cart, for
    // the amount the sale came to, with the method chosen, and a card order paid as `card` says.
    QString endProblems(const QString& method, const QString& total,
                        Card card = Card::PaidOnce) {
        QStringList problems;
        int orders = 0;
        for (const auto& [local, m] : be.made) {
            if (m.localCartId != kSaleCart)
                continue;
            ++orders;
            if (cart::parseToDouble(m.total).value_or(-1) != total.toDouble())
                problems << QStringLiteral("order %1 for %2, the sale was %3")
                                .arg(m.number, m.total, total);
            if (m.method != methodCode(method))
                problems << QStringLiteral("order %1 by %2").arg(m.number, m.method);
            if (card == Card::NeverCharged && m.cardPaid != 0)
                problems << QStringLiteral("a card charged %1 times for order %2 nobody paid")
                                .arg(m.cardPaid)
                                .arg(m.number);
            if (card == Card::PaidOnce && method == QLatin1String("card") && m.cardPaid != 1)
                problems << QStringLiteral("order %1 paid %2 times by card")
                                .arg(m.number)
                                .arg(m.cardPaid);
        }
        if (orders != 1)
            problems << QStringLiteral("%1 orders for the sale").arg(orders);
        if (const qsizetype phone =
                t.backend.requestsTo(QStringLiteral("/sync_offline_request_phoneorder")).size())
            problems << QStringLiteral("the sale went out %1 times as a phone order").arg(phone);
        if (!t.order().onlineCartItems().isEmpty())
            problems << QStringLiteral("the sale is still on screen");
        if (!SaleTill::unsyncedRows().isEmpty())
            problems << QStringLiteral("%1 orders wait").arg(SaleTill::unsyncedRows().size());
        // Every message, question and page names the back end's number or none: never an id
        // the device made.
        for (qsizetype i = 0; i < t.told.texts.size(); ++i) {
            const QString& text = t.told.texts.at(i);
            const auto stored = storedNames.find(i);
            if (stored != storedNames.end() && stored->second == text)
                continue;
            for (const QString& dead : kDeadEnds)
                if (text.contains(dead))
                    problems << QStringLiteral("told: ") + text;
        }
        const QString number = t.order().orderNumber();
        bool backEnds = number.isEmpty();
        for (const auto& [local, m] : be.made)
            backEnds = backEnds || m.number == number;
        if (!backEnds)
            problems
                << QStringLiteral("the sale finished as order %1, not the back end's").arg(number);
        return problems.join(QStringLiteral("; "));
    }
};

} // namespace indoubt
