// The menu beside the cart, on a cashier's till as the root builds it: whichever way a cart comes
// on screen (a saved cart resumed, a stored cart behind the first add, a split continued, the
// cart reloaded from the store, a table taken over, a phone order opened, a sign-in, the offline
// switch, the category switch), the tiles show the prices of the cart's order category and the
// cart's lines are priced in it. A stored cart that names no category it can be read as keeps
// the category the till stands on. The first add to a stored cart of another category is priced
// in the cart's category, the size tapped kept, or refused when that size is not sold there.
#include "model/money.h"
#include "phone_till.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/table/table_provider.h"
#include "test_registry.h"
#include "till_pages.h"
#include "view/home/home_products.h"
#include "view/home/tile_grid.h"
#include "view/product/item_deal_widget.h"
#include "view/product/product_card.h"
#include "view/product/product_details.h"
#include "view/product/product_helper.h"

#include "all_pairs.h"

#include <QLabel>
#include <QTest>

#include <memory>

using phonetest::PhoneTill;
using testsupport::FakeJson;
using testsupport::FakeReply;
using testsupport::PairCase;

namespace cartmenutest {

const QString kBread = QStringLiteral("11");
const QString kSoup = QStringLiteral("12");
const QString kStarters = QStringLiteral("starters");

// The test catalogue: Garlic Bread at each order category's own price; Soup in two sizes, its
// Bowl not sold for takeaway.
QString priceIn(OrderCategory category) {
    switch (category) {
    case OrderCategory::dinein:
        return QStringLiteral("6.50");
    case OrderCategory::takeaway:
        return QStringLiteral("5.50");
    case OrderCategory::phone:
        return QStringLiteral("6.00");
    }
    return QString();
}

struct SoupSize {
    QString name;
    qint64 id;
    QString price;
};
QList<SoupSize> soupSizes(OrderCategory category) {
    switch (category) {
    case OrderCategory::dinein:
        return {{QStringLiteral("Cup"), 21, QStringLiteral("4.00")},
                {QStringLiteral("Bowl"), 22, QStringLiteral("7.00")}};
    case OrderCategory::takeaway:
        return {{QStringLiteral("Cup"), 21, QStringLiteral("3.50")}};
    case OrderCategory::phone:
        return {{QStringLiteral("Cup"), 21, QStringLiteral("3.80")},
                {QStringLiteral("Bowl"), 22, QStringLiteral("6.80")}};
    }
    return {};
}
std::optional<QString> soupPriceIn(OrderCategory category, const QString& size) {
    for (const SoupSize& s : soupSizes(category))
        if (s.name == size)
            return s.price;
    return std::nullopt;
}

// Every price the menu's tiles show in `category`, sorted.
QStringList menuPricesIn(OrderCategory category) {
    QStringList prices{QStringLiteral("$") + priceIn(category)};
    for (const SoupSize& s : soupSizes(category))
        prices << QStringLiteral("$") + s.price;
    prices.sort();
    return prices;
}

model::Price breadPrice(OrderCategory category) {
    model::Price p;
    p.price = priceIn(category);
    p.formattedPrice = QStringLiteral("$") + priceIn(category);
    p.size = QStringLiteral("Regular");
    p.sizeId = 1;
    p.variablePrice = QStringLiteral("0");
    return p;
}

void storeCatalogue() {
    for (OrderCategory kind :
         {OrderCategory::dinein, OrderCategory::takeaway, OrderCategory::phone}) {
        const QString type = lowerCaseName(kind);
        model::CategoryModel category;
        category.catId = kStarters;
        category.categoryName = QStringLiteral("Starters");
        LocalDatabase::saveCategories({category}, type);
        model::ItemModel bread;
        bread.itemId = kBread;
        bread.catId = kStarters;
        bread.itemName = QStringLiteral("Garlic Bread");
        bread.singleItem = 0;
        bread.prices = {breadPrice(kind)};
        model::ItemModel soup;
        soup.itemId = kSoup;
        soup.catId = kStarters;
        soup.itemName = QStringLiteral("Soup");
        soup.singleItem = 1; // its tile opens its page
        for (const SoupSize& s : soupSizes(kind)) {
            model::Price p;
            p.price = s.price;
            p.formattedPrice = QStringLiteral("$") + s.price;
            p.size = s.name;
            p.sizeId = s.id;
            p.variablePrice = QStringLiteral("0");
            soup.prices << p;
        }
        LocalDatabase::saveItems(kStarters, {bread, soup}, type);
        for (const model::ItemModel& item : {bread, soup}) {
            model::ItemDetailsModel details;
            details.itemId = item.itemId;
            details.itemName = item.itemName;
            details.orderCatType = type;
            details.prices = item.prices;
            LocalDatabase::saveItemDetails(details, type);
        }
    }
}

// What a stored cart's header says of its category.
const QStringList kHeaders{QStringLiteral("with dine-in"), QStringLiteral("with takeaway"),
                           QStringLiteral("without order type"), QStringLiteral("unreadable")};

std::optional<OrderCategory> namedBy(const QString& header) {
    if (header == QLatin1String("with dine-in"))
        return OrderCategory::dinein;
    if (header == QLatin1String("with takeaway"))
        return OrderCategory::takeaway;
    return std::nullopt;
}

// A stored cart of two Garlic Breads at `pricedIn`'s price, its header as `kind` says.
void storeCart(const QString& id, const QString& kind, OrderCategory pricedIn, bool phone) {
    model::CartHeaderSnapshot header;
    header.localCartId = id;
    header.status = QStringLiteral("active");
    header.isPhoneOrder = phone;
    if (const std::optional<OrderCategory> named = namedBy(kind))
        header.orderCategory = lowerCaseName(*named);
    if (kind == QLatin1String("unreadable")) {
        header.orderCategory = QStringLiteral("Take-away \u00bf?");
        header.payloadJson = model::Json("{\"order_category\": \"dinein\"");
    }
    model::CartItem line;
    line.categoryId = kStarters;
    line.itemId = kBread;
    line.itemName = QStringLiteral("Garlic Bread");
    line.price = priceIn(pricedIn) + QStringLiteral("|Regular|1");
    line.qty = QStringLiteral("2");
    line.totalPrice = QString::number(priceIn(pricedIn).toDouble() * 2, 'f', 2);
    line.localCartId = id;
    line.localLineId = id + QStringLiteral("-bread");
    QList<model::CartItem> lines{line};
    LocalDatabase::saveCartSnapshot(header, lines);
}

// A table's cart as "/loadCart" answers it: one Garlic Bread at the dine-in price.
FakeReply tableCartReply() {
    FakeJson line = {{"item_id", kBread.toStdString()},
                     {"row_id", "r1"},
                     {"item_name", "Garlic Bread"},
                     {"qty", 1},
                     {"normal_price", priceIn(OrderCategory::dinein).toDouble()},
                     {"discounted_price", priceIn(OrderCategory::dinein).toDouble()},
                     {"category_id", kStarters.toStdString()},
                     {"sub_item", FakeJson::array()}};
    FakeJson details = FakeJson::object();
    details["cart_id"] = "T-3";
    details["data"] = FakeJson::object();
    details["data"]["item"] = FakeJson::array({line});
    details["data"]["total"] = FakeJson::parse(
        R"({"subtotal":6.5,"taxable_total":0,"delivery_charges":0,"total":6.5,"tax":"0",)"
        R"("tax_label":"GST","tax_amt":"0","curr":"&#36;","mid":"9","discounted_amount":0,)"
        R"("merchant_discount_amount":0,"merchant_packaging_charge":0,"less_voucher":0,)"
        R"("voucher_type":"","tips":"0","tips_percent":"0","cart_tip_percentage":"0",)"
        R"("pts_redeem_amt":0,"voucher_value":"","voucher_types":"","calculation_method":1,)"
        R"("pts_redeem_amt_orig":0,"less_voucher_orig":0,"service_fee":0})");
    FakeJson cartDetails = cart::emptyCartDetails().toJson();
    cartDetails["table_number"] = "3";
    details["cart_details"] = cartDetails;
    return FakeReply::envelope(1, QStringLiteral("ok"), details);
}

// One till for the rows of the test: its catalogue stored, "Click to Add" on.
struct MenuTill {
    PhoneTill till{PhoneTill::SignedIn{1280}};

    MenuTill() {
        storeCatalogue();
        till.settings->setIsMaxHomeMode(true);
        till.backend.setReply("POST", "/inventorychk",
                              FakeReply::envelope(1, QStringLiteral("ok")));
        till.backend.setReply("POST", "/loadCart", tableCartReply());
    }
    OrderProvider& order() { return till.order(); }

    // An empty cart, online, offline mode off, the till on `standsOn`, the window this wide.
    void startRow(OrderCategory standsOn, int width) {
        till.closePages();
        till.closeDialogs();
        till.setOnline(true);
        till.setOfflineMode(false);
        order().clearCartLocally();
        switchCategory(standsOn, width);
        QTRY_COMPARE(tilePrices(), menuPricesIn(standsOn));
        till.told.texts.clear();
    }
    // The home's selector tapped. The phone layout has none, so the switch is made at the
    // desktop width and the window then goes back to `width`.
    void switchCategory(OrderCategory to, int width) {
        till.root->window()->resize(1280, 800);
        PhoneTill::settle();
        apptest::switchCategory(*till.root, to);
        till.root->window()->resize(width, 800);
        PhoneTill::settle();
    }

    // The product area of the home the window's width shows (the phone's is a tab of its own).
    view::HomeProducts* products() const {
        const bool phone = till.root->window()->width() < 650;
        for (auto* products : till.root->window()->findChildren<view::HomeProducts*>())
            if (products->isPhone() == phone)
                return products;
        return nullptr;
    }
    // The price lines of every tile in the grid, sorted.
    QStringList tilePrices() const {
        QStringList shown;
        view::HomeProducts* grid = products();
        if (!grid || !grid->grid())
            return shown;
        for (view::ProductCard* card : grid->grid()->findChildren<view::ProductCard*>())
            for (QLabel* label : card->priceLabels())
                shown << label->text().section(QLatin1Char(' '), -1); // the size named first
        shown.sort();
        return shown;
    }
    int cellOf(const QString& itemId) const;
    QString addSoupOnItsPage(bool lastSize);
    void closePagesAndSettle() {
        till.closePages();
        PhoneTill::settle();
    }
    // The Garlic Bread tile tapped: in "Click to Add" mode it goes into the cart at once.
    void tapBread() {
        view::HomeProducts* grid = products();
        QVERIFY(grid);
        QTRY_COMPARE(grid->grid()->findChildren<view::ProductCard*>().size(), 2);
        const qsizetype before = order().cartItemList().size();
        const int qtyBefore = before ? order().cartItemList().last().qty.toInt() : 0;
        grid->tapCell(cellOf(kBread));
        QTRY_VERIFY(!order().isAddToCartBlocked());
        PhoneTill::settle();
        QVERIFY2(order().cartItemList().size() > before ||
                     (before && order().cartItemList().last().qty.toInt() > qtyBefore),
                 qPrintable(till.told.texts.join(QLatin1String(" | "))));
    }
};

// Where an item's tile is in the grid.
inline int MenuTill::cellOf(const QString& itemId) const {
    const QList<model::ItemModel>& items = till.root->get<CatItemProvider>().itemsList();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].itemId == itemId)
            return i;
    return -1;
}

// Soup's tile tapped, its page's first or last size chosen and added there. Returns the size
// chosen.
inline QString MenuTill::addSoupOnItsPage(bool lastSize) {
    view::HomeProducts* grid = products();
    if (!grid)
        return QString();
    if (!QTest::qWaitFor([&] { return cellOf(kSoup) >= 0; }, 5000))
        return QString();
    grid->tapCell(cellOf(kSoup));
    view::ProductDetails* details = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            QWidget* shown = view::ProductHelper::openedDetails();
            auto* dialog = qobject_cast<view::ProductDetailsDialog*>(shown);
            auto* page = qobject_cast<view::ProductDetailsMobile*>(shown);
            view::ProductDetailsHost* host =
                dialog ? dialog->host() : (page ? page->host() : nullptr);
            details = host ? host->details() : nullptr;
            return details && details->details().itemId == kSoup && details->deals() &&
                   !details->deals()->chips().isEmpty();
        },
        5000);
    if (!details)
        return QString();
    const QList<view::ItemDealWidget*>& chips = details->deals()->chips();
    const int chosen = lastSize ? int(chips.size()) - 1 : 0;
    QTest::mouseClick(chips.at(chosen), Qt::LeftButton);
    PhoneTill::settle();
    const QString size = order().selectedItemDealSize();
    details->addButton()->click();
    (void)QTest::qWaitFor([&] { return !order().isAddToCartBlocked(); }, 5000);
    PhoneTill::settle();
    view::ProductHelper::closeOpenedDetails({});
    closePagesAndSettle();
    return size;
}

std::unique_ptr<MenuTill> s_menuTill;
MenuTill& menuTill() {
    if (!s_menuTill)
        s_menuTill = std::make_unique<MenuTill>();
    return *s_menuTill;
}

} // namespace cartmenutest

using namespace cartmenutest;

class TestCartMenu : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { s_menuTill.reset(); }

    // Whichever way the cart came on screen, the menu beside it and its lines are at the cart's
    // category's prices; a stored cart that names no category keeps the till's. The first add to
    // a stored cart of another category keeps the size tapped, at the cart's category's price, or
    // is refused with the cart left as it was when that size is not sold there.
    // A cart moves to another category only when its way, its header, the till's category and
    // what was added meet: every such quadruple is a row.
    void menuFollowsTheCart_data() {
        const QStringList adding{QStringLiteral("first add to an emptied cart"),
                                 QStringLiteral("sign-in"), QStringLiteral("category switch")};
        testsupport::strongerRows(
            {{"way",
              {"resume from Saved carts", "first add to an emptied cart", "split continued",
               "cart reloaded from the store", "table's Proceed", "phone order opened", "sign-in",
               "offline switch", "category switch", "selector and a restore in one event"}},
             {"stored header", kHeaders},
             {"till stood on", {"dine-in", "takeaway", "phone"}},
             {"added",
              {"Garlic Bread's tile", "Soup's first size on its page",
               "Soup's last size on its page"}},
             {"width", {"desktop", "phone"}}},
            {4,
             {QStringLiteral("way"), QStringLiteral("stored header"),
              QStringLiteral("till stood on"), QStringLiteral("added")}},
            [adding](const PairCase& c) {
                // Only a way that adds a line has something added.
                return adding.contains(c["way"]) || c.is("added", "Garlic Bread's tile");
            });
    }
    void menuFollowsTheCart() {
        QFETCH(PairCase, row);
        MenuTill& t = menuTill();
        const OrderCategory standsOn = row.is("till stood on", "takeaway") ? OrderCategory::takeaway
                                       : row.is("till stood on", "phone")  ? OrderCategory::phone
                                                                           : OrderCategory::dinein;
        const int width = row.is("width", "phone") ? 420 : 1280;
        t.startRow(standsOn, width);
        OrderProvider& order = t.order();
        const QString way = row["way"];
        const QString header = row["stored header"];
        const OrderCategory storedOrTill = namedBy(header).value_or(standsOn);
        // The size of Soup chosen on its page, if Soup was added.
        QString soupSize;
        const auto add = [&] {
            if (row.is("added", "Garlic Bread's tile")) {
                t.tapBread();
                return;
            }
            soupSize = t.addSoupOnItsPage(row.is("added", "Soup's last size on its page"));
            QVERIFY2(!soupSize.isEmpty(), "Soup's page did not open with its sizes");
        };

        OrderCategory expected = storedOrTill;
        if (way == QLatin1String("resume from Saved carts") ||
            way == QLatin1String("offline switch")) {
            storeCart(QStringLiteral("saved-1"), header, storedOrTill, false);
            t.till.resumeSaved(QStringLiteral("saved-1"));
            if (way == QLatin1String("offline switch"))
                apptest::tapOfflineSwitch(*t.till.root, true);
        } else if (way == QLatin1String("first add to an emptied cart")) {
            storeCart(order.ensureLocalCartId(), header, storedOrTill, false);
            add();
        } else if (way == QLatin1String("split continued")) {
            storeCart(QStringLiteral("split-1"), header, storedOrTill, false);
            QVERIFY(apptest::await(order.loadCartForSplitContinuation(QStringLiteral("split-1"))));
        } else if (way == QLatin1String("cart reloaded from the store")) {
            storeCart(order.ensureLocalCartId(), header, storedOrTill, false);
            apptest::await(order.loadCart());
        } else if (way == QLatin1String("table's Proceed")) {
            expected = OrderCategory::dinein;
            model::TableDetailsModel table;
            table.id = QStringLiteral("3");
            table.name = QStringLiteral("Table 3");
            QVERIFY(t.till.root->get<TableProvider>()
                        .setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(table));
            QTRY_VERIFY(!order.onlineCartItems().isEmpty());
        } else if (way == QLatin1String("phone order opened")) {
            // Opened, the cart is a phone order before its stored copy comes back.
            expected = namedBy(header).value_or(OrderCategory::phone);
            storeCart(QStringLiteral("pc-1"), header, expected, true);
            PhoneOrderModel phoneRow;
            phoneRow.cartId = QStringLiteral("pc-1");
            phoneRow.customerName = QStringLiteral("Guest");
            apptest::await(t.till.phone().onPhoneOrderTap(phoneRow));
            QTRY_VERIFY(!order.onlineCartItems().isEmpty());
            t.till.closePages();
        } else if (way == QLatin1String("sign-in")) {
            // A till starts on dine-in, whatever it stood on before.
            expected = OrderCategory::dinein;
            t.till.kill();
            t.till.start();
            t.till.root->window()->resize(width, 800);
            PhoneTill::settle();
            add();
        } else if (way == QLatin1String("category switch")) {
            expected =
                standsOn == OrderCategory::dinein ? OrderCategory::takeaway : OrderCategory::dinein;
            t.switchCategory(expected, width);
            add();
        } else if (way == QLatin1String("selector and a restore in one event")) {
            // The selector starts loading its category's menu; the cart restored in the same
            // event is the later request, and its category is the one shown.
            const OrderCategory chosen =
                standsOn == OrderCategory::dinein ? OrderCategory::takeaway : OrderCategory::dinein;
            expected = namedBy(header).value_or(chosen);
            storeCart(QStringLiteral("split-2"), header, expected, false);
            // The phone layout has no selector: the tap is made at the desktop width.
            t.till.root->window()->resize(1280, 800);
            PhoneTill::settle();
            QVERIFY(apptest::tapCategorySelector(*t.till.root, chosen));
            QCOMPARE(order.orderCategory(), chosen);
            QVERIFY(apptest::await(order.loadCartForSplitContinuation(QStringLiteral("split-2"))));
            t.till.root->window()->resize(width, 800);
        }
        // A sign-in is a new root: its own cart engine.
        PhoneTill::settle();

        // Soup's size is not sold in the cart's category: the add is refused, the cart unchanged.
        const bool refused = !soupSize.isEmpty() && !soupPriceIn(expected, soupSize);
        if (refused) {
            QTRY_VERIFY2(t.till.told.texts.contains(
                             OrderProvider::kNotSoldInCartCategory.arg(displayName(expected))),
                         qPrintable(t.till.told.texts.join(QLatin1String(" | "))));
            QCOMPARE(t.order().cartItemList().size(), 1);
            QCOMPARE(t.order().cartItemList().first().itemId, kBread);
            QCOMPARE(t.order().cartItemList().first().qty, QStringLiteral("2"));
        }
        QCOMPARE(lowerCaseName(t.order().orderCategory()), lowerCaseName(expected));
        QTRY_COMPARE(t.tilePrices(), menuPricesIn(expected));
        QVERIFY(!t.order().onlineCartItems().isEmpty());
        bool soupLine = false;
        for (const model::OnlineCartItem& line : t.order().onlineCartItems()) {
            if (line.itemId == kSoup) {
                soupLine = true;
                QCOMPARE(line.sizeWords, soupSize);
                QCOMPARE(std::optional(model::fixedDecimals(line.normalPrice, 2)),
                         soupPriceIn(expected, soupSize));
            } else {
                QCOMPARE(model::fixedDecimals(line.normalPrice, 2), priceIn(expected));
            }
        }
        QCOMPARE(soupLine, !soupSize.isEmpty() && !refused);
        if (way == QLatin1String("offline switch"))
            apptest::tapOfflineSwitch(*t.till.root, false);
    }
};

POS_TEST_CLASS(TestCartMenu)
#include "tst_cart_menu.moc"
