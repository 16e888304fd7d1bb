#pragma once
// The ways a cart leaves the screen, or another cart takes its place, as a cashier takes them
// through the till the root builds; shared by the tests that hold a sale and try each way.
#include "phone_till.h"
#include "split_root.h"
#include "table_bill.h"

#include "data/kiosk_mode_store.h"
#include "providers/table/table_provider.h"
#include "ui/common_helper.h"
#include "ui/confirm_dialog.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/sidebar_drawer.h"
#include "view/kiosk/kiosk_password_gate.h"
#include "view/kiosk/kiosk_setup_page.h"
#include "view/split_bill/split_bill_screen.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace waysoff {

using phonetest::PhoneTill;
using testsupport::FakeJson;
using testsupport::FakeReply;

// The server phone order the back end lists, and the server cart of table 3's bill.
inline const QString kPhoneCart = QStringLiteral("srv-1");
inline const QString kTableServerCart = QStringLiteral("srv-9");

// At a phone's width the cart is a tab of its own: the cashier opens it to pay or clear.
inline view::CartPanelBase* cartPanel(PhoneTill& t) {
    if (auto* bar = qobject_cast<view::BottomNavBarMobile*>(t.root->home()->currentPage());
        bar && bar->shownTab() != 1) {
        QTest::mouseClick(bar->cartTab(), Qt::LeftButton);
        PhoneTill::settle();
    }
    for (auto* panel : t.root->window()->findChildren<view::CartPanelBase*>())
        if (panel->isVisible())
            return panel;
    return nullptr;
}

// The home's menu button, tapped: the drawer opens. False when there is none.
inline bool openDrawer(PhoneTill& t) {
    QToolButton* menu = nullptr;
    if (auto* shell = t.root->window()->findChild<view::HomeShell*>(); shell && shell->isVisible())
        menu = shell->menuButton();
    else if (auto* bar = t.root->window()->findChild<view::BottomNavBarMobile*>())
        menu = bar->menuButton();
    if (!menu)
        return false;
    menu->click();
    PhoneTill::settle();
    return true;
}

// The drawer opened and its entry of that title tapped; false when it has none.
inline bool drawerEntry(PhoneTill& t, const QString& title) {
    if (!openDrawer(t))
        return false;
    view::SidebarMenuItem* entry = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (auto* item : t.root->window()->findChildren<view::SidebarMenuItem*>())
                if (item->isVisible() && item->title() == title)
                    entry = item;
            return entry != nullptr;
        },
        3000);
    if (!entry)
        return false;
    entry->click();
    return true;
}

// What happens while the next question the cashier is asked is still open, before it is
// answered (an upload, an answer arriving); taken once, by the first question.
inline std::function<void()> underTheQuestion;
inline void whileTheQuestionIsOpen() {
    if (!underTheQuestion)
        return;
    const std::function<void()> happen = std::move(underTheQuestion);
    underTheQuestion = nullptr;
    happen();
}

// The questions that came up as plain dialogs until `done`, each answered `yes`; their texts.
inline QStringList answerQuestions(const std::function<bool()>& done, bool yes, int waitMs = 4000) {
    QStringList asked;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                QPointer<ui::ConfirmDialog> ask = qobject_cast<ui::ConfirmDialog*>(window);
                if (!ask || !ask->isVisible())
                    continue;
                for (auto* label : ask->findChildren<QLabel*>())
                    if (label->isVisible() && label->text().size() > 20)
                        asked << label->text();
                whileTheQuestionIsOpen();
                if (!ask || !ask->isVisible())
                    continue;
                if (yes)
                    ask->accept();
                else
                    ask->reject();
            }
            return done();
        },
        waitMs);
    PhoneTill::settle();
    return asked;
}

// Table 3 listed with its bill; with a split of it begun when `split` (Person 1 paid 30.00).
inline void serveTable3(PhoneTill& t, bool split) {
    const FakeJson table = {{"id", "3"},
                            {"m_id", "9"},
                            {"m_user_id", "3"},
                            {"name", "Table 3"},
                            {"date_created", "2026-01-01"}};
    t.backend.setReply(
        "POST", "/ActiveTables",
        FakeReply::envelope(1, QString(), FakeJson{{"tables", FakeJson::array({table})}}));
    t.backend.setReply("POST", "/loadCart_cashier", splitapp::table3Bill(3));
    t.backend.setReply("POST", "/loadCart", splitapp::table3Bill(3));
    if (!split)
        return;
    const model::Json share = {{"person_id", 1},
                               {"person_name", "Person 1"},
                               {"amount", 30.0},
                               {"payment_type", "cash"},
                               {"paid_at", "2026-12-16T12:00:00.000"}};
    QVERIFY(LocalDatabase::saveSplitPaymentToCart(
        LocalDatabase::splitSessionIdForServerCart(kTableServerCart), share, "$", "equal", 3, "3",
        90.0));
}

// The split of table 3 begun on another till is that till's to finish.
inline void forgetTable3Split() {
    LocalDatabase::deleteSplitSession(LocalDatabase::splitSessionIdForServerCart(kTableServerCart));
}

// A phone order on the back end's list, free to open.
inline void servePhoneOrder(PhoneTill& t) {
    t.backend.setReply("POST", "/ActivePhoneOrders",
                       FakeReply::envelope(1, QStringLiteral("ok"),
                                           FakeJson{{"PhoneOrders",
                                                     {{{"cart_id", kPhoneCart.toStdString()},
                                                       {"CustomerName", "Ada"}}}}}));
    t.backend.setReply("POST", "/checkIfPhoneOrderLocked",
                       FakeReply::envelope(1, QStringLiteral("ok")));
    t.backend.setReply("POST", "/loadCart",
                       phonetest::serverCartReply(kPhoneCart, {{QStringLiteral("42"), 2}},
                                                  QStringLiteral("0400 000 001")));
    t.backend.setReply("POST", "/unlock_cart_phoneorder",
                       FakeReply::envelope(1, QStringLiteral("ok")));
}

// The sale on screen given a table (table 4), which its Clear table link lets go.
inline void giveTable(PhoneTill& t) {
    model::TableDetailsModel table;
    table.id = QStringLiteral("4");
    table.name = QStringLiteral("Table 4");
    t.root->get<TableProvider>().selectInactiveTable(table);
    PhoneTill::settle();
}

// The cart panel's "Clear table" link, once the sale was given a table; the questions it asked,
// answered yes.
inline QString clearTable(PhoneTill& t) {
    QPushButton* link = nullptr;
    // The panel draws its table header again on a later turn of the event loop.
    (void)QTest::qWaitFor(
        [&] {
            if (view::CartPanelBase* panel = cartPanel(t))
                for (auto* b : panel->findChildren<QPushButton*>(QStringLiteral("clearTableLink")))
                    if (b->isVisible())
                        link = b;
            return link != nullptr;
        },
        3000);
    if (!link)
        return QStringLiteral("no Clear table");
    QTest::mouseClick(link, Qt::LeftButton);
    return answerQuestions([] { return false; }, true, 600).join('|');
}

// Table orders, table 3, then its Proceed or (`split`) its Continue Split; the questions asked,
// answered yes. The split screen, if it came, is left by its back arrow: the bill is not paid
// here.
inline QString tableOrders(PhoneTill& t, bool split) {
    view::ActiveOrdersPage* page = apptest::tapTableOnTableOrders(*t.root, QStringLiteral("3"));
    if (!page)
        return QStringLiteral("no Table orders");
    const QString button = split ? QStringLiteral("Continue Split") : QStringLiteral("Proceed");
    if (!QTest::qWaitFor(
            [&] {
                return page->checkoutButton() && page->checkoutButton()->isEnabled() &&
                       page->checkoutButton()->text() == button;
            },
            5000)) {
        t.closePages();
        return QStringLiteral("no ") + button;
    }
    QTest::mouseClick(page->checkoutButton(), Qt::LeftButton);
    const QString asked = answerQuestions([] { return false; }, true, 1500).join('|');
    if (split) {
        if (view::SplitBillCheckoutBase* screen = view::CartHelper::lastSplitScreen();
            screen && screen->isVisible()) {
            // The desktop's screen has its own back arrow, the phone's an app bar.
            if (auto* back = screen->findChild<QToolButton*>(QStringLiteral("backButton")))
                back->click();
            else if (auto* bar = screen->findChild<ui::AppBar*>())
                bar->backButton()->click();
            PhoneTill::settle();
        }
    }
    t.closePages();
    return asked;
}

// The phone orders page, the server phone order's row tapped; the questions asked, answered
// yes.
inline QString openPhoneOrder(PhoneTill& t) {
    QStringList asked;
    view::PhoneOrdersPage* page = t.phonePage(PhoneOrderListType::online);
    const QList<PhoneOrderModel> rows = page ? page->shownRows() : QList<PhoneOrderModel>{};
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).cartId == kPhoneCart) {
            page->tapRow(i);
            asked = answerQuestions([&t] { return !t.phone().isBusy(); }, true);
        }
    t.closePages();
    return rows.isEmpty() ? QStringLiteral("no phone order") : asked.join('|');
}

// The drawer's Kiosk Setup and its switch button; the questions asked, answered yes. Unless
// `passGate`, the cashier does not go on into the kiosk: its password gate is cancelled; else the
// gate is given the staff password and the kiosk starts. The kiosk takes an online method: the
// till offers one beside its own while the page is open.
inline QString kioskEntry(PhoneTill& t, bool passGate = false) {
    model::PaymentOptionModel terminal = splitapp::method(QStringLiteral("eftpos"));
    terminal.isEnabledOffline = 0;
    const QList<model::PaymentOptionModel> own = t.order().paymentOptionsList();
    QList<model::PaymentOptionModel> offered = own;
    offered << terminal;
    t.order().setPaymentOptionsList(offered);
    KioskModeStore::setDefaultPaymentCode(QStringLiteral("eftpos"));
    const auto ownAgain = [&t, &own] {
        t.closePages();
        if (t.root)
            t.order().setPaymentOptionsList(own);
    };
    if (!drawerEntry(t, QStringLiteral("Kiosk Setup"))) {
        ownAgain();
        return QStringLiteral("no Kiosk Setup");
    }
    QPointer<view::KioskSetupPage> shown;
    (void)QTest::qWaitFor(
        [&] {
            shown = qobject_cast<view::KioskSetupPage*>(t.root->navigator().currentPage());
            return shown && !shown->isLoadingPayments();
        },
        3000);
    view::KioskSetupPage* page = shown.data();
    if (!page) {
        ownAgain();
        return QStringLiteral("no kiosk page");
    }
    QTest::mouseClick(page->switchButton(), Qt::LeftButton);
    const QString asked = answerQuestions([] { return false; }, true, 800).join('|');
    if (passGate)
        t.backend.setReply("POST", "/login",
                           FakeReply::json(FakeJson{{"code", 1}, {"msg", "Login successful"}}));
    for (auto* gate : t.root->window()->findChildren<view::KioskPasswordGateDialog*>()) {
        if (!gate->isVisible())
            continue;
        if (!passGate) {
            QTest::mouseClick(gate->cancelButton(), Qt::LeftButton);
            continue;
        }
        if (gate->usernameInput())
            QTest::keyClicks(gate->usernameInput(), QStringLiteral("cashier"));
        QTest::keyClicks(gate->passwordInput(), QStringLiteral("staff-1"));
        QTest::mouseClick(gate->confirmButton(), Qt::LeftButton);
    }
    if (passGate)
        (void)QTest::qWaitFor([] { return KioskModeStore::isKioskMode(); }, 4000);
    (void)QTest::qWaitFor([&] { return !shown || !shown->isBusy(); }, 3000);
    ownAgain();
    return asked;
}

// The drawer's switch to the retail home; the till is switched back to the restaurant home
// afterwards, where the rest of the run pays.
inline QString modeSwitch(PhoneTill& t) {
    if (!drawerEntry(t, QStringLiteral("Switch to Retail Mode")))
        return QStringLiteral("no mode switch");
    const QString asked = answerQuestions([] { return false; }, true, 800).join('|');
    if (auto* host = t.root->window()->findChild<view::DrawerHost*>(); host && host->isVisible())
        host->close();
    if (t.settings->isRetailMode()) {
        t.settings->setIsRetailMode(false);
        QTest::qWait(100);
        PhoneTill::settle();
    }
    return asked;
}

} // namespace waysoff
