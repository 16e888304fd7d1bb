/*
 * Drives the kiosk's ordering pages as a customer would, with mouse clicks on real widgets, and
 * checks both what they show and what OrderProvider holds. The helpers fill the local database,
 * find the kiosk shell and walk from welcome page to menu to product page and back. Two kinds of
 * time are in play: page transitions and the idle reset run on the root's timers and move only
 * when a test advances them, while other work is waited for in the event loop. After each push the
 * transition must be advanced, since taps are ignored until it ends. The table on first choices
 * keeps one root for its rows.
 */
#include "../cart/cart_fixture.h"
#include "all_pairs.h"
#include "app/navigator.h"
#include "kiosk_root.h"
#include "test_registry.h"

#include "providers/cat_item/cat_item_provider.h"
#include "providers/order/order_provider.h"
#include "providers/search/search_provider.h"
#include "ui/message_bar.h"
#include "view/home/home_products.h"
#include "view/home/my_search_bar.h"
#include "view/home/new_home_max_widget.h"
#include "view/home/tile_grid.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_cart_item_card.h"
#include "view/kiosk/kiosk_cart_screen.h"
#include "view/kiosk/kiosk_menu_screen.h"
#include "view/kiosk/kiosk_page_bar.h"
#include "view/kiosk/kiosk_product_detail_screen.h"
#include "view/kiosk/kiosk_staff_exit_button.h"
#include "view/product/item_deal_widget.h"
#include "view/product/product_details.h"
#include "view/product/product_helper.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using kiosktest::KioskRoot;
using namespace std::chrono_literals;

// Needed for the two OrderCategory columns of startSetsDineIn, which pass through Qt's meta-type
// system.
Q_DECLARE_METATYPE(OrderCategory)

namespace kioskordering {

// The formatted price carries the dollar sign as an entity, so a screen that shows "$5.00" has
// decoded it. Size id 1, "Regular", is the only size until a test appends another.
model::Price menuPrice(const QString& price) {
    model::Price p = model::Price::empty();
    p.price = price;
    p.formattedPrice = QStringLiteral("&#36;") + price;
    p.size = QStringLiteral("Regular");
    p.sizeId = 1;
    p.variablePrice = QStringLiteral("0");
    return p;
}

// One category of two plain items, stored as the catalogue keeps them for dine-in.
void seedMenu() {
    // The tests call this after building the root and before they need a menu card. The category
    // name holds an escaped ampersand, as catalogue texts may.
    model::CategoryModel burgers;
    burgers.catId = QStringLiteral("7");
    burgers.categoryName = QStringLiteral("Burgers &amp; Fries");
    LocalDatabase::saveCategories({burgers}, QStringLiteral("dinein"));
    QList<model::ItemModel> items;
    for (const auto& [id, name, price] :
         {std::tuple{"101", "Classic Burger", "5.00"}, std::tuple{"102", "Fries", "3.00"}}) {
        model::ItemModel item = model::ItemModel::empty();
        item.itemId = QString::fromLatin1(id);
        item.itemName = QString::fromLatin1(name);
        item.prices = {menuPrice(QString::fromLatin1(price))};
        items.append(item);
        // Every item is stored twice: in the category's list, which fills the menu, and as
        // details, which the product page opens. Both get the same price, so a total does not
        // depend on which copy was read.
        model::ItemDetailsModel details = model::ItemDetailsModel::empty();
        details.itemId = item.itemId;
        details.catId = burgers.catId;
        details.itemName = item.itemName;
        details.prices = QList<model::Price>{menuPrice(QString::fromLatin1(price))};
        details.addonItem = QList<model::AddonItem>{};
        LocalDatabase::saveItemDetails(details, QStringLiteral("dinein"));
    }
    // The list is saved once, after the loop, under the same category id that each item's details
    // carry.
    LocalDatabase::saveItems(burgers.catId, items, QStringLiteral("dinein"));
}

view::KioskAppRoot* orderingShell(KioskRoot& r) {
    // Null while the home shows something other than the kiosk. Tests wait for non-null to know
    // that the kiosk has come up, and for null to know that it has gone.
    return qobject_cast<view::KioskAppRoot*>(r.root->home()->currentPage());
}

template <typename Page> Page* topPage(view::KioskAppRoot* shell) {
    // Null when the top page is of another type, so the same call serves to wait for a page and to
    // fetch it.
    return qobject_cast<Page*>(shell->navigator()->currentWidget());
}

// Taps the welcome page and lets the menu come in.
view::KioskMenuScreen* startOrder(KioskRoot& r, view::KioskAppRoot* shell) {
    // Returns null if the menu does not come to the top in time. On success the push is already
    // over, so the caller can tap the menu at once.
    QWidget* welcome = shell->navigator()->currentWidget();
    QTest::mouseClick(welcome, Qt::LeftButton, {}, welcome->rect().center());
    if (!QTest::qWaitFor([shell] { return topPage<view::KioskMenuScreen>(shell) != nullptr; }))
        return nullptr;
    // Ends the push transition by hand. Without it the next tap would still fall into the
    // transition and be dropped.
    r.timers->advance(view::KioskAppRoot::kPushTransition);
    return topPage<view::KioskMenuScreen>(shell);
}

// From the menu: the item's page, `extra` taps on plus, and the add, which closes the page.
bool addFromMenu(KioskRoot& r, view::KioskAppRoot* shell, int card, int extra) {
    // The menu must be the top page when this is called. Every step that does not happen in time
    // ends in false, so callers only need to verify the result.
    auto* menu = topPage<view::KioskMenuScreen>(shell);
    if (!menu || !QTest::qWaitFor([menu, card] { return menu->itemCards().size() > card; }))
        return false;
    QTest::mouseClick(menu->itemCards().at(card), Qt::LeftButton);
    if (!QTest::qWaitFor([shell] { return topPage<view::KioskProductDetailScreen>(shell); }))
        return false;
    r.timers->advance(view::KioskAppRoot::kPushTransition);
    auto* page = topPage<view::KioskProductDetailScreen>(shell);
    // The page is on top before its content is there, so the details are waited for separately.
    if (!QTest::qWaitFor([page] { return page->host()->details() != nullptr; }))
        return false;
    view::ProductDetails* details = page->host()->details();
    QTest::qWait(20);
    // The line count is taken before the taps, because success is judged by its growth. An add
    // that merged into an existing line would leave the count unchanged and be reported as false.
    const qsizetype before = r.root->get<OrderProvider>().onlineCartItems().size();
    // A new page starts at quantity 1, so `extra` taps give 1 + extra: 2 extra taps order 3.
    for (int tap = 0; tap < extra; ++tap)
        QTest::mouseClick(details->plusButton(), Qt::LeftButton);
    QTest::mouseClick(details->addButton(), Qt::LeftButton);
    OrderProvider* order = &r.root->get<OrderProvider>();
    // All three must hold at once: the menu is back on top, the line is in the cart and the add
    // queue is idle. Returning earlier would let the next step run into a half-finished add.
    return QTest::qWaitFor([shell, order, before] {
        return topPage<view::KioskMenuScreen>(shell) && order->onlineCartItems().size() > before &&
               !order->isProcessingAddToCartQueue();
    });
}

QStringList messagesShown(QWidget* window) {
    QStringList texts;
    // Collects the bars found anywhere below the window, whether visible or not.
    for (const ui::MessageBar* bar : window->findChildren<ui::MessageBar*>())
        texts << bar->text();
    return texts;
}

} // namespace kioskordering

class TestKioskOrdering : public QObject {
    Q_OBJECT
    // One root for the rows of the item table.
    std::unique_ptr<KioskRoot> m_root;

private slots:
    // Runs before every test and again before every data row. The shared root is kept only between
    // rows of the item table; any other test drops it first, so that it can build a root of its
    // own.
    void init() {
        if (QLatin1String(QTest::currentTestFunction()) !=
            QLatin1String("itemOpensWithItsOwnFirstChoices"))
            m_root.reset();
    }
    // The kiosk sells for dine-in and takeaway: a phone category left by staff becomes dine-in.
    void startSetsDineIn_data() {
        QTest::addColumn<OrderCategory>("held");
        QTest::addColumn<OrderCategory>("shown");
        QTest::newRow("phone") << OrderCategory::phone << OrderCategory::dinein;
        QTest::newRow("takeaway kept") << OrderCategory::takeaway << OrderCategory::takeaway;
        QTest::newRow("dine-in kept") << OrderCategory::dinein << OrderCategory::dinein;
    }
    void startSetsDineIn() {
        QFETCH(OrderCategory, held);
        QFETCH(OrderCategory, shown);
        // The root starts outside kiosk mode, so the category left by staff is in place before the
        // switch. It is the switch that has to correct it.
        KioskRoot r(true, false);
        OrderProvider& order = r.root->get<OrderProvider>();
        order.changeOrderCategory(held);
        order.togglePhoneOrder(held == OrderCategory::phone, true);
        KioskModeStore::setKioskMode(true);
        QTRY_VERIFY(kioskordering::orderingShell(r));
        QCOMPARE(order.orderCategory(), shown);
        // The phone flag is held apart from the category, and it too must be off once the kiosk
        // shows.
        QVERIFY(!order.isPhoneOrder());
    }

    // A double tap opens one menu; a tap while it comes in reaches nothing; afterwards taps work.
    void tapsDuringAPushAreIgnored() {
        KioskRoot r(true, true);
        kioskordering::seedMenu();
        QTRY_VERIFY(kioskordering::orderingShell(r));
        view::KioskAppRoot* shell = kioskordering::orderingShell(r);
        QWidget* welcome = shell->navigator()->currentWidget();
        QTest::mouseClick(welcome, Qt::LeftButton, {}, welcome->rect().center());
        // The second click goes to the same welcome widget, as in a real double tap, while the
        // first push may still be running.
        QTest::mouseClick(welcome, Qt::LeftButton, {}, welcome->rect().center());
        QTRY_VERIFY(kioskordering::topPage<view::KioskMenuScreen>(shell));
        // Gives a wrongly queued second push time to appear before the pages are counted. Two
        // pages are right: the welcome page and one menu.
        QTest::qWait(30);
        QCOMPARE(shell->navigator()->count(), 2);
        auto* menu = kioskordering::topPage<view::KioskMenuScreen>(shell);
        QTest::mouseClick(menu->staffExit(), Qt::LeftButton);
        QCOMPARE(menu->staffExit()->tapCount(), 0);
        // The shell also refuses a push from code while a transition runs, and says so with its
        // return value.
        QVERIFY(!shell->pushPage(new QWidget));
        QCOMPARE(shell->navigator()->count(), 2);
        // The same button that ignored the tap above must count it now, which shows that the block
        // ends with the transition.
        r.timers->advance(view::KioskAppRoot::kPushTransition);
        QTest::mouseClick(menu->staffExit(), Qt::LeftButton);
        QCOMPARE(menu->staffExit()->tapCount(), 1);
    }

    // The menu's bar, title and order type pills included, fits a phone 438 wide.
    void menuFitsAPhone() {
        KioskRoot r(true, true);
        kioskordering::seedMenu();
        QTRY_VERIFY(kioskordering::orderingShell(r));
        view::KioskAppRoot* shell = kioskordering::orderingShell(r);
        view::KioskMenuScreen* menu = kioskordering::startOrder(r, shell);
        QVERIFY(menu);
        // The minimum size hint is the narrowest the layout can become. If it exceeded 438, the
        // page could not shrink to the phone's width. On failure the actual width is printed.
        QVERIFY2(menu->minimumSizeHint().width() <= 438,
                 qPrintable(QString::number(menu->minimumSizeHint().width())));
        QVERIFY(shell->minimumSizeHint().width() <= 438);
    }

    // The product page takes a phone's whole width and keeps a readable 700 on a wide screen,
    // centred; the menu bar's order type pills sit whole inside the bar.
    void productPageWidth_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("contentWidth");
        QTest::newRow("phone 400") << 400 << 400;
        QTest::newRow("desktop 1280") << 1280 << 700;
    }
    // The width goes to the root, so the whole window has it before the pages are laid out.
    void productPageWidth() {
        QFETCH(int, windowWidth);
        QFETCH(int, contentWidth);
        KioskRoot r(true, true, windowWidth);
        kioskordering::seedMenu();
        QTRY_VERIFY(kioskordering::orderingShell(r));
        view::KioskAppRoot* shell = kioskordering::orderingShell(r);
        view::KioskMenuScreen* menu = kioskordering::startOrder(r, shell);
        QVERIFY(menu);
        QWidget* selector = menu->findChild<QWidget*>(QStringLiteral("kioskOrderTypeSelector"));
        QVERIFY(selector);
        QWidget* bar = selector->parentWidget();
        // geometry() is in the parent's coordinates, so it can be compared with the bar's own rect
        // directly. That works only because the bar is the selector's immediate parent.
        QVERIFY2(bar->rect().contains(selector->geometry()),
                 qPrintable(QStringLiteral("pills %1,%2 %3x%4 in a bar %5 high")
                                .arg(selector->x())
                                .arg(selector->y())
                                .arg(selector->width())
                                .arg(selector->height())
                                .arg(bar->height())));
        // Lying inside the bar is not enough: a selector squeezed by the layout would also fit, so
        // its height must be the one it asks for.
        QCOMPARE(selector->height(), selector->sizeHint().height());
        QTRY_COMPARE(menu->itemCards().size(), 2);
        QTest::mouseClick(menu->itemCards().at(0), Qt::LeftButton);
        QTRY_VERIFY(kioskordering::topPage<view::KioskProductDetailScreen>(shell));
        r.timers->advance(view::KioskAppRoot::kPushTransition);
        auto* page = kioskordering::topPage<view::KioskProductDetailScreen>(shell);
        QTRY_VERIFY(page->host()->details());
        // Lets pending layout events run, so the widths read below are final.
        QCoreApplication::processEvents();
        QCOMPARE(page->width(), windowWidth);
        QCOMPARE(page->host()->width(), contentWidth);
        // Equal margins on both sides: (1280 - 700) / 2 = 290 on the desktop and 0 on the phone.
        QCOMPARE(page->host()->x(), (windowWidth - contentWidth) / 2);
    }

    void menuCardPrice_data() {
        QTest::addColumn<bool>("hasPrice");
        QTest::addColumn<double>("discount");
        QTest::addColumn<bool>("struck");
        QTest::newRow("discount 0") << true << 0.0 << false;
        QTest::newRow("discount 2.5") << true << 2.5 << true;
        QTest::newRow("no prices") << false << 0.0 << false;
    }
    // Builds the card on its own, without a root or database, since it needs just an item, a
    // colour value and a tap callback.
    void menuCardPrice() {
        QFETCH(bool, hasPrice);
        QFETCH(double, discount);
        QFETCH(bool, struck);
        model::ItemModel item = model::ItemModel::empty();
        item.itemName = QStringLiteral("Fish &amp; Chips");
        item.prices.clear();
        if (hasPrice) {
            model::Price p = kioskordering::menuPrice(QStringLiteral("5.00"));
            p.discountPrice = discount;
            // Set in all priced rows, so the row with discount 0 shows that the amount, not the
            // presence of this text, decides whether the old price is struck out.
            p.formattedDiscountPrice = QStringLiteral("&#36;2.50");
            item.prices = {p};
        }
        int taps = 0;
        view::KioskMenuItemCard card(item, 0xFFFF5722, [&taps] { ++taps; });
        card.resize(240, 250);
        card.show();
        QCOMPARE(card.nameLabel()->text(), QStringLiteral("Fish & Chips"));
        // The labels exist only when there is something to show, so their absence is a null
        // pointer and not an empty text.
        QCOMPARE(card.priceLabel() != nullptr, hasPrice);
        QCOMPARE(card.discountLabel() != nullptr, struck);
        if (hasPrice) {
            QCOMPARE(card.priceLabel()->text(), QStringLiteral("$5.00"));
            QCOMPARE(card.priceLabel()->font().strikeOut(), struck);
        }
        if (struck)
            QCOMPARE(card.discountLabel()->text(), QStringLiteral("$2.50"));
        // Priced or not, the card opens the item.
        QTest::mouseClick(&card, Qt::LeftButton);
        QTRY_COMPARE(taps, 1);
    }

    // Welcome, menu, two items of three each (the bar counts lines), the cart; the idle reset
    // drops the order and the next add starts a new cart without the earlier lines.
    void orderThroughTheMenuAndIdleReset() {
        KioskRoot r(true, true);
        kioskordering::seedMenu();
        QTRY_VERIFY(kioskordering::orderingShell(r));
        view::KioskAppRoot* shell = kioskordering::orderingShell(r);
        OrderProvider& order = r.root->get<OrderProvider>();
        view::KioskMenuScreen* menu = kioskordering::startOrder(r, shell);
        QVERIFY(menu);
        QTRY_COMPARE(menu->itemCards().size(), 2);
        // Only one category is seeded, and it must come selected without a tap, since the cards
        // are already filled.
        QCOMPARE(menu->railEntries().size(), 1);
        QVERIFY(menu->railEntries().first()->property("selected").toBool());
        QVERIFY(menu->cartBar()->isHidden());

        // Two extra taps each give quantity 3, so the lines cost 3 x 5.00 = 15.00 and 3 x 3.00 =
        // 9.00, together the 24.00 checked on the bar and in the cart.
        QVERIFY(kioskordering::addFromMenu(r, shell, 0, 2));
        QVERIFY(kioskordering::addFromMenu(r, shell, 1, 2));
        QCOMPARE(order.onlineCartItems().size(), 2);
        QCOMPARE(order.onlineCartItems().at(0).qty, 3);
        QCOMPARE(order.onlineCartItems().at(1).qty, 3);
        QTRY_VERIFY(!menu->cartBar()->isHidden());
        QCOMPARE(menu->cartBarCount()->text(), QStringLiteral("2"));
        QCOMPARE(menu->cartBarTotal()->text(), QStringLiteral("$24.00"));
        // The product pages have been popped again: the welcome page and the menu remain.
        QCOMPARE(shell->navigator()->count(), 2);

        QTest::mouseClick(menu->cartBar(), Qt::LeftButton);
        QTRY_VERIFY(kioskordering::topPage<view::KioskCartScreen>(shell));
        r.timers->advance(view::KioskAppRoot::kPushTransition);
        auto* cart = kioskordering::topPage<view::KioskCartScreen>(shell);
        QCOMPARE(cart->cards().size(), 2);
        QCOMPARE(cart->cards().at(0)->totalLabel()->text(), QStringLiteral("$15.00"));
        QCOMPARE(cart->cards().at(1)->totalLabel()->text(), QStringLiteral("$9.00"));
        QVERIFY(cart->totalsShown().contains(
            qMakePair(QStringLiteral("Total"), QStringLiteral("$24.00"))));
        // Kept to compare with the cart made after the reset. It must not be empty, or the later
        // inequality would prove nothing.
        const QString firstCart = order.currentLocalCartId().value_or(QString());
        QVERIFY(!firstCart.isEmpty());

        // The idle time passes on the root's timers, not in real time. The cart and menu pages go,
        // leaving only the welcome page.
        r.timers->advance(KioskIdleTimerController::kIdleTimeout);
        QCOMPARE(shell->navigator()->count(), 1);
        QVERIFY(order.onlineCartItems().isEmpty());
        // The return to the welcome page has a transition too, and it must end before the next tap
        // can count.
        r.timers->advance(view::KioskAppRoot::kPushTransition);
        // The earlier menu page left the navigator with the reset, so the pointer is taken anew
        // and the old one must not be used again.
        menu = kioskordering::startOrder(r, shell);
        QVERIFY(menu);
        QTRY_VERIFY(menu->cartBar()->isHidden());
        // Adds the other item with no extra tap. A single line of item 102 with quantity 1 shows
        // that neither the old lines nor the old quantity came back.
        QVERIFY(kioskordering::addFromMenu(r, shell, 1, 0));
        QCOMPARE(order.onlineCartItems().size(), 1);
        QCOMPARE(order.onlineCartItems().first().itemId, QStringLiteral("102"));
        QCOMPARE(order.onlineCartItems().first().qty, 1);
        QVERIFY(order.currentLocalCartId().value_or(QString()) != firstCart);
        QTRY_COMPARE(menu->cartBarCount()->text(), QStringLiteral("1"));
    }

    // A delete while loyalty points are applied is refused and says why; otherwise it deletes.
    void deleteRefusedForAppliedPoints_data() {
        QTest::addColumn<QString>("points");
        QTest::addColumn<bool>("refused");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("150 applied") << QStringLiteral("150") << true;
    }
    // The text "0" counts as no points, just like an empty one, so only the row with 150 may be
    // refused.
    void deleteRefusedForAppliedPoints() {
        QFETCH(QString, points);
        QFETCH(bool, refused);
        KioskRoot r(true, true);
        kioskordering::seedMenu();
        QTRY_VERIFY(kioskordering::orderingShell(r));
        view::KioskAppRoot* shell = kioskordering::orderingShell(r);
        OrderProvider& order = r.root->get<OrderProvider>();
        QVERIFY(kioskordering::startOrder(r, shell));
        QVERIFY(kioskordering::addFromMenu(r, shell, 0, 0));
        QVERIFY(kioskordering::addFromMenu(r, shell, 1, 0));
        // Opens the cart directly on the shell. The cart bar's own tap is covered by the order
        // test above.
        shell->openCart();
        r.timers->advance(view::KioskAppRoot::kPushTransition);
        auto* cart = kioskordering::topPage<view::KioskCartScreen>(shell);
        QVERIFY(cart);
        // Set after both adds and straight on the provider, so that the delete meets applied
        // points without a loyalty login.
        OrderProviderTestAccess::setPointsApply(order, points);
        QTest::mouseClick(cart->cards().at(0)->deleteButton(), Qt::LeftButton);
        if (refused) {
            QTRY_VERIFY(kioskordering::messagesShown(r.root->window())
                            .contains(view::kKioskRemovePointsFirst));
            // Waits a little after the message, so that a delete carried out late would still be
            // seen before the lines are counted.
            QTest::qWait(50);
            QCOMPARE(order.onlineCartItems().size(), 2);
        } else {
            // The first card was deleted, so item 102 must be the one left, and the cart page must
            // follow with a single card. The refusal text must not appear.
            QTRY_COMPARE(order.onlineCartItems().size(), 1);
            QCOMPARE(order.onlineCartItems().first().itemId, QStringLiteral("102"));
            QTRY_COMPARE(cart->cards().size(), 1);
            QVERIFY(!kioskordering::messagesShown(r.root->window())
                         .contains(view::kKioskRemovePointsFirst));
        }
    }

    // The rows add up to the total: packaging, which the cart engine adds, has its row.
    void totalRows_data() {
        QTest::addColumn<double>("packaging");
        QTest::addColumn<QStringList>("labels");
        // An empty label stands for a row without text between the groups.
        const QStringList without{"Food Total", "", "Subtotal", "GST", "", "Total"};
        QStringList with = without;
        // Index 3 puts the packaging row after Subtotal and before GST.
        with.insert(3, QStringLiteral("Packaging charge"));
        QTest::newRow("no packaging") << 0.0 << without;
        QTest::newRow("packaging 0.50") << 0.5 << with;
    }
    void totalRows() {
        QFETCH(double, packaging);
        QFETCH(QStringList, labels);
        model::OnlineCartTotal totals;
        totals.subtotal = 10.0;
        totals.merchantPackagingCharge = packaging;
        totals.taxLabel = QStringLiteral("GST");
        totals.taxableTotal = 1.5;
        // Kept consistent with the parts: 10.0 + 1.5 = 11.5 without packaging and 12.0 with 0.50.
        totals.total = 11.5 + packaging;
        const QList<view::KioskTotalRow> rows =
            view::kioskTotalRows(10.0, QStringLiteral("Offer"), totals);
        QStringList shown;
        double sum = 0;
        bool afterSubtotal = false;
        // The sum starts with the Subtotal row itself and leaves out Food Total above it, which
        // would count the food twice. With packaging it runs 10.0 + 0.5 + 1.5 = 12.0 and is
        // compared on reaching Total. Rows without a label are added too, so they must carry no
        // amount.
        for (const view::KioskTotalRow& row : rows) {
            shown << row.label;
            if (row.label == QLatin1String("Subtotal"))
                afterSubtotal = true;
            else if (row.label == QLatin1String("Total"))
                QCOMPARE(row.amount, sum);
            if (afterSubtotal && row.label != QLatin1String("Total"))
                sum += row.amount;
        }
        QCOMPARE(shown, labels);
        QVERIFY(rows.last().emphasised);
        // With the last argument true the amount is shown in brackets, the form for a deduction.
        // The currency may come as an entity or as a plain sign.
        QCOMPARE(view::kioskTotalValue(QStringLiteral("&#36;"), 2.0, true),
                 QStringLiteral("($2.00)"));
        QCOMPARE(view::kioskTotalValue(QStringLiteral("$"), 12.5, false), QStringLiteral("$12.50"));
    }

    // A size, a cooking choice and a quantity chosen on a dish that was left without adding it
    // do not follow the next one opened, wherever it is opened from (the home's grid, its compact
    // list, a search's results, the kiosk's menu), at either width: the next dish, and the same
    // dish opened again, start on their own first choices. The root builds every screen; one
    // root serves every row, in kiosk mode for the kiosk's menu. A choice kept only when the
    // same dish is reopened from one place at one width slips past a table that merely pairs
    // these, so every meeting of the three is held.
    void itemOpensWithItsOwnFirstChoices_data() {
        // Four places, two dishes and two widths make 16 combinations. The filter drops the
        // compact list on a phone for both dishes, which leaves 14.
        testsupport::strongerRows(
            {{"from", {"home grid", "compact list", "search result", "kiosk menu"}},
             {"which", {"another item", "the same item again"}},
             {"width", {"desktop", "phone"}}},
            {3, {"from", "which", "width"}},
            // The phone's home has no compact list.
            [](const testsupport::PairCase& c) {
                // True keeps a combination, false leaves it out.
                return !(c.is("from", "compact list") && c.is("width", "phone"));
            },
            {// The kiosk's own rows from before.
             {"kiosk menu", "another item", "desktop"},
             {"kiosk menu", "the same item again", "desktop"}});
    }
    // Each row opens the burger, changes all its choices, leaves without adding, then opens the
    // next dish and checks that it starts afresh. How a dish is opened differs by place, so that
    // part is hidden behind `open` and the checks are shared.
    void itemOpensWithItsOwnFirstChoices() {
        QFETCH(testsupport::PairCase, row);
        const bool phone = row.is("width", "phone");
        const bool kiosk = row.is("from", "kiosk menu");
        const bool compact = row.is("from", "compact list");
        const bool searched = row.is("from", "search result");
        const bool same = row.is("which", "the same item again");
        const int width = phone ? 420 : 1280;
        // Built and seeded by whichever row runs first. The width given here holds for that row
        // only, as every row resizes the window below.
        if (!m_root) {
            m_root = std::make_unique<KioskRoot>(true, false, width);
            kioskordering::seedMenu();
            for (const auto& [id, first, second] :
                 {std::tuple{"101", "Rare", "Well done"}, std::tuple{"102", "Salted", "Plain"}}) {
                // The seeded details are read back, extended and saved again, so each dish has two
                // cooking choices and two sizes. With only one of each, a choice carried over
                // could not be told from the first one.
                model::ItemDetailsModel details = LocalDatabase::getItemDetailsFromHive(
                    QString::fromLatin1(id), QStringLiteral("dinein"));
                details.cookingRef = model::Json{{"0", first}, {"1", second}};
                // Two sizes each: the first is the one chosen on opening.
                model::Price larger = details.prices->first();
                larger.price = QStringLiteral("7.50");
                larger.size = QStringLiteral("Large");
                larger.sizeId = 2;
                details.prices->append(larger);
                LocalDatabase::saveItemDetails(details, QStringLiteral("dinein"));
            }
        }
        KioskRoot& r = *m_root;
        OrderProvider& order = r.root->get<OrderProvider>();
        QWidget* window = r.root->window();
        // What the row before left: a page, the kiosk, the compact list.
        view::ProductHelper::closeOpenedDetails({});
        while (r.root->navigator().pop()) {
        }
        // The kiosk starts each row at its welcome page.
        KioskModeStore::setKioskMode(false);
        // The old shell has to be gone before the mode is set again. Otherwise a kiosk row
        // following another could find the earlier shell, still on its menu page.
        QTRY_VERIFY(!kioskordering::orderingShell(r));
        KioskModeStore::setKioskMode(kiosk);
        r.settings.setIsOnMaxHomePage(compact);
        window->resize(width, 800);
        // Waits in both directions: for the shell to appear in a kiosk row, for it to stay away in
        // the others.
        QTRY_VERIFY(kiosk == (kioskordering::orderingShell(r) != nullptr));

        // The cooking choice each dish must show on opening, matching the first entry seeded for
        // it above.
        const auto firstRef = [](const char* id) {
            return QString::fromLatin1(id) == u"101" ? QStringLiteral("Rare")
                                                     : QStringLiteral("Salted");
        };
        // Takes the position of a dish in the shown list and returns its loaded details, or null
        // if any step fails or times out.
        std::function<view::ProductDetails*(int)> open;
        view::HomeProducts* products = nullptr;
        view::KioskAppRoot* shell = nullptr;
        view::KioskMenuScreen* menu = nullptr;
        if (kiosk) {
            shell = kioskordering::orderingShell(r);
            menu = kioskordering::startOrder(r, shell);
            QVERIFY(menu);
            QTRY_COMPARE(menu->itemCards().size(), 2);
            open = [&r, shell, menu](int card) -> view::ProductDetails* {
                QTest::mouseClick(menu->itemCards().at(card), Qt::LeftButton);
                if (!QTest::qWaitFor([shell] {
                        return kioskordering::topPage<view::KioskProductDetailScreen>(shell);
                    }))
                    return nullptr;
                r.timers->advance(view::KioskAppRoot::kPushTransition);
                auto* page = kioskordering::topPage<view::KioskProductDetailScreen>(shell);
                if (!QTest::qWaitFor([page] { return page->host()->details() != nullptr; }))
                    return nullptr;
                QTest::qWait(20);
                return page->host()->details();
            };
        } else {
            // The home the root shows at this width, in the layout the settings name.
            const auto shownProducts = [window, phone, compact]() -> view::HomeProducts* {
                // The window can hold home widgets that are not on screen, so the search asks for
                // one that is visible, of the right width class and in the layout the settings
                // name.
                for (auto* each : window->findChildren<view::HomeProducts*>())
                    if (each->isVisible() && each->isPhone() == phone &&
                        (compact ? each->compact() != nullptr : each->grid() != nullptr))
                        return each;
                return nullptr;
            };
            QTRY_VERIFY(shownProducts());
            products = shownProducts();
            // The compact list and the grid keep their tiles in different widgets, so the count is
            // read from whichever is in use.
            const auto count = [products, compact] {
                return compact ? products->compact()->products()->list()->count()
                               : products->grid()->count();
            };
            QTRY_COMPARE(count(), 2);
            QTest::qWait(50);
            open = [products, compact](int index) -> view::ProductDetails* {
                if (compact) {
                    // The list may have no tile for this index yet. The null then travels out
                    // through the result and fails the caller's check.
                    QWidget* tile = products->compact()->products()->list()->tile(index);
                    auto* card = tile ? tile->findChild<view::MaxProductCard*>() : nullptr;
                    if (!card)
                        return nullptr;
                    QTest::mouseClick(card, Qt::LeftButton);
                } else {
                    products->tapCell(index);
                }
                // At the home a dish opens either as a dialog or as a phone page, and both wrap
                // the same host. The result of the wait is discarded because `details` itself
                // tells: it is still null after a timeout.
                view::ProductDetails* details = nullptr;
                (void)QTest::qWaitFor([&details] {
                    QWidget* shown = view::ProductHelper::openedDetails();
                    auto* dialog = qobject_cast<view::ProductDetailsDialog*>(shown);
                    auto* page = qobject_cast<view::ProductDetailsMobile*>(shown);
                    view::ProductDetailsHost* host =
                        dialog ? dialog->host() : (page ? page->host() : nullptr);
                    details = host ? host->details() : nullptr;
                    return details != nullptr;
                });
                QTest::qWait(20);
                return details;
            };
        }

        // The kiosk's detail screen left by its own back button, for the menu it came from.
        const auto backToKioskMenu = [&] {
            // The top page must be the very menu the dish was opened from, not just some menu
            // page. The transition is advanced even when that fails, so nothing is left half done.
            auto* page = kioskordering::topPage<view::KioskProductDetailScreen>(shell);
            QTest::mouseClick(page->bar()->backButton(), Qt::LeftButton);
            const bool back = QTest::qWaitFor(
                [&] { return kioskordering::topPage<view::KioskMenuScreen>(shell) == menu; }, 5000);
            r.timers->advance(view::KioskAppRoot::kPushTransition);
            return back;
        };

        // The burger, its second size, its second cooking choice and one more, then left.
        view::ProductDetails* burger = open(0);
        QVERIFY(burger);
        QCOMPARE(burger->details().itemId.value_or(QString()), QStringLiteral("101"));
        // The burger's own first choice is checked before it is changed, so the row starts from a
        // known state.
        QCOMPARE(order.selectedItemCookingRef(), QStringLiteral("Rare"));
        QTRY_VERIFY(burger->deals()->chips().at(0)->isChosen());
        // Group -1 is the cooking choice, and index 1 its second entry, "Well done".
        QTest::mouseClick(burger->choiceCell(-1, 1), Qt::LeftButton);
        QTest::mouseClick(burger->deals()->chips().at(1), Qt::LeftButton);
        burger->plusButton()->click();
        // Shows that all three changes reached the provider. If a tap had missed, the checks on
        // the next dish would pass without testing anything.
        QCOMPARE(order.selectedItemCookingRef(), QStringLiteral("Well done"));
        QCOMPARE(order.selectedItemDealSize(), QStringLiteral("Large"));
        QCOMPARE(order.itemDetailsQuantity(), 2);
        if (kiosk) {
            QVERIFY(backToKioskMenu());
        } else {
            // Nothing was added to the cart: the dish is merely closed, and pages still on the
            // root's navigator are popped until none is left.
            view::ProductHelper::closeOpenedDetails({});
            QTRY_VERIFY(!view::ProductHelper::openedDetails());
            while (r.root->navigator().pop()) {
            }
        }

        const char* nextId = same ? "101" : "102";
        int next = same ? 0 : 1;
        if (searched) {
            // The search lists the one it finds first, where the category's list has the burger.
            view::MySearchBar* bar = products->searchBar();
            // Each word matches one of the two dishes by name, so the grid must shrink from 2
            // tiles to 1 before the tap.
            bar->field()->setText(same ? QStringLiteral("Classic") : QStringLiteral("Fries"));
            QTRY_VERIFY(r.root->get<SearchProvider>().isSearching());
            QTRY_COMPARE(products->grid()->count(), 1);
            QTest::qWait(50);
            // The dish found is the only tile, so its position is 0, even for Fries, which stand
            // at 1 in the category's list.
            next = 0;
        }
        view::ProductDetails* details = open(next);
        QVERIFY(details);
        QCOMPARE(details->details().itemId.value_or(QString()), QString::fromLatin1(nextId));
        QCOMPARE(order.selectedItemCookingRef(), firstRef(nextId));
        // The marks on the page are checked as well as the provider, because either could keep the
        // old choice while the other is fresh.
        QVERIFY(details->isCellMarked(-1, 0));
        QVERIFY(!details->isCellMarked(-1, 1));
        QTRY_VERIFY(details->deals()->chips().at(0)->isChosen());
        QVERIFY(!details->deals()->chips().at(1)->isChosen());
        QCOMPARE(order.selectedItemDealSize(), QStringLiteral("Regular"));
        // The quantity is held twice, by the provider and by the page, and both must be back at 1
        // after the 2 chosen on the burger.
        QCOMPARE(order.itemDetailsQuantity(), 1);
        QCOMPARE(details->localQuantity(), 1);

        // Back where the next row starts from.
        if (kiosk) {
            QVERIFY(backToKioskMenu());
        } else {
            view::ProductHelper::closeOpenedDetails({});
            // The shared root keeps the search text, and a filtered list would fail the next row,
            // which waits for two tiles.
            if (searched)
                products->searchBar()->field()->clear();
        }
    }
    // Runs once after the last test. When the item table is the last to run, no init() follows to
    // release the shared root.
    void cleanupTestCase() { m_root.reset(); }

    // The kiosk borrows the cart engine's close hook while it shows and gives it back: after the
    // kiosk, an add from the home's details closes them again.
    void closeHookGoesBackToTheHome() {
        // Starts with the normal home, so the same add can be tried there before and after the
        // kiosk has been shown.
        KioskRoot r(true, false);
        kioskordering::seedMenu();
        OrderProvider& order = r.root->get<OrderProvider>();
        CatItemProvider& catalogue = r.root->get<CatItemProvider>();
        QWidget* window = r.root->window();
        QTRY_VERIFY(r.root->home()->currentPage());
        QTest::qWait(50);
        const auto addInHome = [&]() -> bool {
            view::ProductHelper::prepareForNewItem(order, catalogue);
            catalogue.selectItem(QStringLiteral("7"), QStringLiteral("101"));
            // The QPointer turns null when the dialog is destroyed, which is how the closing is
            // noticed below without touching a deleted object.
            QPointer<view::ProductDetailsDialog> dialog = view::ProductHelper::productDetailsPopup(
                window, view::ProductDetailsDeps{&order, &catalogue, &r.root->feedback(), window});
            if (!QTest::qWaitFor([&dialog] { return dialog && dialog->host()->details(); }))
                return false;
            QTest::qWait(20);
            const qsizetype before = order.onlineCartItems().size();
            QTest::mouseClick(dialog->host()->details()->addButton(), Qt::LeftButton);
            const bool added = QTest::qWaitFor(
                [&order, before] { return order.onlineCartItems().size() > before; });
            // The add and the closing are waited for separately: a lost hook would still add the
            // line but leave the dialog open, and after 1000 ms this gives false.
            const bool closed = QTest::qWaitFor([&dialog] { return !dialog; }, 1000);
            // Closes a dialog that stayed open, so a failed try does not leave it over the window
            // for the steps that follow.
            if (dialog)
                dialog->reject();
            return added && closed;
        };
        // The first try proves that the hook works before the kiosk, so a failure at the end can
        // be put down to the switch.
        QVERIFY(addInHome());

        KioskModeStore::setKioskMode(true);
        QTRY_VERIFY(kioskordering::orderingShell(r));
        view::KioskAppRoot* shell = kioskordering::orderingShell(r);
        QVERIFY(kioskordering::startOrder(r, shell));
        // An add inside the kiosk uses the borrowed hook: the helper succeeds only if the product
        // page closes and the menu returns.
        QVERIFY(kioskordering::addFromMenu(r, shell, 0, 0));

        KioskModeStore::setKioskMode(false);
        // The shell must be gone before the last try, as the hook is given back when the kiosk
        // stops showing.
        QTRY_VERIFY(!kioskordering::orderingShell(r));
        QTest::qWait(20);
        QVERIFY(addInHome());
    }
};

POS_TEST_CLASS(TestKioskOrdering)
#include "tst_kiosk_ordering.moc"
