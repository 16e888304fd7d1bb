#pragma once

// A cashier's plain sale at the signed-in root: the cart panel's Pay Now and its payment dialog,
// the drawer's table pages, the status bar's Refresh, the Offline orders page's Sync and the
// sign-out, over the fake back end and the card page in a window the test plays.
#include "app/drawer_pages_wiring.h"
#include "app/home.h"
#include "app/signed_in_home.h"
#include "database/tables/orders_table.h"
#include "phone_till.h"
#include "providers/order/local_cart_totals.h"
#include "providers/order/order_record.h"
#include "split_root.h"
#include "view/cart/cart.h"
#include "view/checkout/payment_dialog.h"
#include "view/drawer_pages/offline_orders_page.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/drawer_entries.h"
#include "view/retail/retail_homepage.h"
#include "ways_off_screen.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

namespace saletest {

using phonetest::Answer;
using testsupport::FakeJson;
using testsupport::FakeReply;

inline const QString kSaleCart = QStringLiteral("own-1");

// The kinds of answer a placement can get that do not settle it, and the back end's own order.
inline FakeReply lostAnswer(const QString& kind) {
    if (kind == QLatin1String("dropped"))
        return FakeReply::dropped();
    if (kind == QLatin1String("time-out"))
        return splitapp::placedReply().delayed(phonetest::kTillTimeout * 3);
    if (kind == QLatin1String("HTTP 500")) {
        FakeReply r = FakeReply::envelope(0, QStringLiteral("Server error"));
        r.status = 500;
        return r;
    }
    return FakeReply::raw("<html>busy</html>", "text/html");
}
// A client error (HTTP 4xx) is no lost answer: the back end turned the request away, whatever its
// body says, so it is among the refusals.
inline const QStringList kLostAnswers{QStringLiteral("dropped"), QStringLiteral("time-out"),
                                      QStringLiteral("HTTP 500"), QStringLiteral("unreadable")};

// A field of an uploaded order as text, whatever JSON kind the till sent it as.
inline QString uploadedText(const FakeJson& order, const char* key) {
    if (!order.is_object() || !order.contains(key))
        return QString();
    const FakeJson& v = order[key];
    return v.is_string() ? QString::fromStdString(v.get<std::string>())
                         : QString::fromStdString(v.dump());
}

// The payment dialog on screen, none when none is.
inline view::PaymentDialog* paymentDialogOf(phonetest::PhoneTill& till) {
    for (auto* dialog : till.root->window()->findChildren<view::PaymentDialog*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}
inline view::RetailHomepage* retailHomeOf(phonetest::PhoneTill& till) {
    for (auto* home : till.root->window()->findChildren<view::RetailHomepage*>())
        if (home->isVisible())
            return home;
    return nullptr;
}

// Pay Now on the cart panel (the retail home's Proceed on a retail till), the method's tile,
// the whole total received, Confirm; waits for the placement's end unless told not to.
// False when no dialog came up.
inline bool payNowOn(phonetest::PhoneTill& till, const QString& code, bool waitForTheEnd = true) {
    // The panel redraws on the next turns of the event loop after the cart changed.
    QPushButton* pay = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                if (view::RetailHomepage* retail = retailHomeOf(till)) {
                    pay = retail->proceedButton();
                } else {
                    view::CartPanelBase* panel = waysoff::cartPanel(till);
                    pay = panel ? panel->findChild<QPushButton*>(QStringLiteral("payNowButton"))
                                : nullptr;
                }
                return pay && pay->isVisible() && pay->isEnabled();
            },
            3000))
        return false;
    pay->click();
    QPointer<view::PaymentDialog> dialog;
    if (!QTest::qWaitFor([&] { return (dialog = paymentDialogOf(till)) != nullptr; }, 3000))
        return false;
    phonetest::PhoneTill::settle();
    for (QPushButton* tile : dialog->methodTiles())
        if (tile->property("paymentCode").toString() == code)
            tile->click();
    phonetest::PhoneTill::settle();
    const double total = till.order().orderTotalModel().total.value_or(0.0);
    dialog->receivedField()->setText(QString::number(total, 'f', 2));
    phonetest::PhoneTill::settle();
    dialog->confirmButton()->click();
    if (!waitForTheEnd)
        return true;
    (void)QTest::qWaitFor([&] { return !dialog || !dialog->isPlacing(); }, 8000);
    QTest::qWait(30);
    phonetest::PhoneTill::settle();
    return true;
}

struct SaleTill : phonetest::PhoneTill {
    QList<QPointer<splitapp::ShareCardWindow>> windows;

    // `width`: the window's, 1280 (desktop) unless told.
    explicit SaleTill(int width = 1280)
        : PhoneTill(SignedIn{width}) {
        afterStart();
        backend.setReply("POST", "/sync_offline_request",
                         FakeReply::envelope(1, QStringLiteral("Synced")));
        // The home's first table loads come before the cart, as on a till just started.
        QTRY_VERIFY(!backend.requestsTo(QStringLiteral("/ActiveTables")).isEmpty());
        settle();
    }

    void afterStart() {
        OrderProviderTestAccess::useCardWindows(
            order(), [this](const card::PaymentWindowSettings&) -> card::PaymentWindow* {
                auto* window = new splitapp::ShareCardWindow;
                windows << window;
                return window;
            });
        order().setPaymentOptionsList({splitapp::method(QStringLiteral("cash")),
                                       splitapp::method(QStringLiteral("windcave"))});
    }
    // The till starts again on the same file. Unless told otherwise, the home's first table
    // loads have gone out when it returns.
    void restart(bool waitForTheFirstLoads = true) {
        const qsizetype before = backend.requestsTo(QStringLiteral("/ActiveTables")).size();
        kill();
        windows.clear();
        start();
        afterStart();
        if (waitForTheFirstLoads)
            QTRY_VERIFY(backend.requestsTo(QStringLiteral("/ActiveTables")).size() > before);
        settle();
    }

    // The cashier's own cart on screen: 2 x 10.00 and 1 x 5.50, 25.50 in all; `phone`: the same
    // lines as this till's phone order, its customer taken.
    void newSaleCart(const QString& cartId = kSaleCart, bool phone = false) {
        model::CartHeaderSnapshot header;
        header.localCartId = cartId;
        header.orderCategory = phone ? QStringLiteral("phone") : QStringLiteral("dinein");
        header.status = QStringLiteral("active");
        if (phone) {
            header.isPhoneOrder = true;
            header.customerName = QStringLiteral("Guest 0400");
            header.customerPhone = QStringLiteral("0400");
        }
        QList<model::CartItem> lines;
        for (const auto& [id, qty, total] :
             {std::tuple{"21", "2", "20.00"}, std::tuple{"22", "1", "5.50"}}) {
            model::CartItem l;
            l.categoryId = QStringLiteral("7");
            l.itemId = QString::fromLatin1(id);
            l.itemName = QStringLiteral("Dish ") + l.itemId;
            l.price = (QString::fromLatin1(id) == QLatin1String("21") ? QStringLiteral("10.00")
                                                                      : QStringLiteral("5.50")) +
                      QStringLiteral("|Regular|1");
            l.qty = QString::fromLatin1(qty);
            l.totalPrice = QString::fromLatin1(total);
            l.localCartId = cartId;
            l.localLineId = cartId + QLatin1Char('-') + l.itemId;
            lines << l;
        }
        // As the till stores a cart: the header counts its lines.
        header.itemCount = cart::cartItemCount(lines);
        LocalDatabase::saveCartSnapshot(header, lines);
        QVERIFY(order().loadCartLocally(cartId));
        settle();
    }

    view::CartPanelBase* cartPanel() { return waysoff::cartPanel(*this); }
    view::PaymentDialog* paymentDialog() { return paymentDialogOf(*this); }
    void closePaymentDialogs() {
        for (auto* dialog : root->window()->findChildren<view::PaymentDialog*>())
            if (dialog->isVisible() && dialog->closeButton())
                dialog->closeButton()->click();
        settle();
    }

    // The till started again as a retail till: the root builds the retail home.
    void useRetailHome() {
        settings->setIsRetailMode(true);
        restart();
    }
    view::RetailHomepage* retailHome() { return retailHomeOf(*this); }

    // Pay Now on the cart panel (the retail home's Proceed on a retail till), the method's tile,
    // the whole total received, Confirm; waits for the placement's end unless told not to.
    // False when no dialog came up.
    bool payNow(const QString& code, bool waitForTheEnd = true) {
        return payNowOn(*this, code, waitForTheEnd);
    }

    // A card page closed by hand before any result; the failure's dialog and the payment dialog
    // put away, the cart as it was.
    void closeCardPageUnpaid(splitapp::ShareCardWindow* page) {
        page->closeByHand();
        QTest::qWait(100);
        settle();
        for (QWidget* window : QApplication::topLevelWidgets())
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->isVisible() && b->text() == QLatin1String("Retry Payment"))
                    b->click();
        settle();
        closePaymentDialogs();
    }

    // An order success dialog is up.
    bool successDialogShown() const {
        for (auto* dialog : root->window()->findChildren<view::OrderSuccessDialog*>())
            if (dialog->isVisible())
                return true;
        return false;
    }

    // A table-list load as the cashier starts one.
    void loadTables(const QString& entry) {
        const qsizetype before = backend.requestsTo(QStringLiteral("/ActiveTables")).size();
        if (entry == QLatin1String("drawer Table orders") ||
            entry == QLatin1String("drawer Add table")) {
            QWidget* page = app::makeDrawerPage(*root, entry == QLatin1String("drawer Add table")
                                                           ? view::DrawerEntry::AddTable
                                                           : view::DrawerEntry::TableOrders);
            root->navigator().push(page);
            QTest::qWait(50);
            settle();
            closePages();
        } else if (entry == QLatin1String("status bar Refresh")) {
            QToolButton* refresh = nullptr;
            for (auto* b : root->window()->findChildren<QToolButton*>())
                if (b->isVisible() && b->toolTip() == QLatin1String("Refresh local data"))
                    refresh = b;
            QVERIFY2(refresh, "no Refresh on the status bar");
            refresh->click();
        } else if (entry == QLatin1String("home first load")) {
            // The stored cart is on screen as the restarted home makes its first loads.
            restart(false);
            QVERIFY(order().loadCartLocally(kSaleCart));
        }
        QTRY_VERIFY(backend.requestsTo(QStringLiteral("/ActiveTables")).size() > before);
        QTest::qWait(50);
        settle();
    }

    // The ids every order that reached the back end went out with: "/payNow_pos" and every
    // order of every upload.
    QStringList sentOrderIds() const {
        QStringList ids;
        for (const auto& r : backend.requestsTo(QStringLiteral("/payNow_pos")))
            ids << r.queryValue(QStringLiteral("local_order_id"));
        for (const auto& r : backend.requestsTo(QStringLiteral("/sync_offline_request"))) {
            // The body is held: a loop over a part of a temporary reads freed memory.
            const FakeJson body = r.jsonBody();
            if (body.is_object() && body.contains("orders"))
                for (const auto& o : body["orders"])
                    ids << QString::fromStdString(o.value("local_order_id", std::string()));
        }
        return ids;
    }
    QStringList sentCartIds() const {
        QStringList ids;
        for (const auto& r : backend.requestsTo(QStringLiteral("/payNow_pos")))
            ids << r.queryValue(QStringLiteral("local_cart_id"));
        return ids;
    }

    void syncFromOfflineOrders() {
        auto* page = new view::OfflineOrdersPage(app::drawerPagesDeps(*root));
        root->navigator().push(page);
        settle();
        apptest::await(page->handleSync());
        settle();
        closePages();
    }
    bool signOut() { return apptest::await(root->home()->signedInHome().logout()); }

    // Carts the saved carts page offers to resume.
    static QStringList resumableCarts() {
        QStringList out;
        for (const auto& h : LocalDatabase::getCartHeaders())
            if (h.status == QLatin1String("active") && h.itemCount > 0 && !h.hasQueuedOrder)
                out << h.localCartId;
        return out;
    }
    static QList<db::Order> unsyncedRows() { return LocalDatabase::getLocalOrders(false); }
};

} // namespace saletest

namespace saletest {

// Signed in again, as the cashier does after a sign-out, on a till started again.
inline void signInAgain(SaleTill& t) {
    apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
    apptest::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
    SharedPrefHelper::setIsSignedIn(true);
    SharedPrefHelper::setInitialDataSynced(true);
    t.restart();
}

// The back end's record of an order ("order_detail" of a placement, "data" of its details), for
// this total and paid with this method.
inline FakeJson orderRecord(const QString& orderId, const QString& total, const QString& method) {
    FakeJson payload = FakeJson::object();
    payload["payment_provider"] = method.toStdString();
    payload["grand_total"] = total.toStdString();
    payload["total_w_tax"] = total.toStdString();
    placement::RecordSources none;
    none.now = QDateTime(QDate(2026, 12, 17), QTime(9, 0));
    FakeJson detail =
        placement::buildOrderRecordFromLocalPayload(payload, {}, orderId, QStringLiteral("$"), none)
            .toJson();
    detail["data"]["json_details"] = detail["data"]["json_details"].dump();
    if (method.isEmpty()) {
        detail["order_data"]["payment_type_raw"] = "";
        detail["order_data"]["payment_type"] = "";
    } else {
        detail["order_data"]["payment_type_raw"] = method.toStdString();
    }
    return detail;
}

// The back end's answer with its order: ids, and under "order_detail" the order as it made it.
inline FakeReply orderAnswer(const QString& orderId, const QString& number, const QString& total,
                             const QString& method) {
    const FakeJson detail = orderRecord(orderId, total, method);
    FakeJson details = FakeJson::object();
    details["order_number"] = number.toStdString();
    details["order_id"] = orderId.toStdString();
    details["order_detail"] = detail;
    return FakeReply::envelope(1, QStringLiteral("Order placed"), details);
}

} // namespace saletest
