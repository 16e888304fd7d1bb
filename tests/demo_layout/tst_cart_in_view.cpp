// The desktop cart panel beside the menu, as the application builds it (the signed-in root's
// home over FakeBackend and a real SQLite file), held to the layout check of the demo's pictures:
// at the two till sizes the total and the button that takes the payment stay whole in view
// whatever the cart holds and wherever its scrolling parts are scrolled.
#include "all_pairs.h"
#include "cart_replies.h"
#include "layout_check.h"
#include "orders_root.h"
#include "test_registry.h"

#include "data/local_database.h"
#include "model/cart_item_model.h"
#include "providers/cart_panel/cart_panel_model.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/order/order_provider_internal.h"
#include "providers/retail/retail_home_rules.h"
#include "providers/table/table_provider.h"
#include "ui/confirm_dialog.h"
#include "ui/stay_in_view.h"
#include "view/cart/cart.h"
#include "view/cart/cart_item_widget.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/retail/retail_cart.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <optional>

namespace {

using testsupport::FakeJson;
using testsupport::FakeReply;

// What the cart's foot holds beside its lines.
struct Deductions {
    bool voucherTyped = false;   // a code typed in the voucher input
    bool voucherApplied = false; // "Less Voucher" and "Remove Voucher"
    bool customer = false;       // a customer with points: the points input and "Redeem"
    bool pointsRedeemed = false; // "Points" and "Remove points"
    bool discount = false;       // the house discount
    bool fees = false;           // a packaging charge under 1.00
    bool serviceFee = false;     // a service fee under 1.00
};

Deductions deductionsOf(const QString& name) {
    Deductions d;
    d.voucherTyped = name == QLatin1String("voucher input");
    d.voucherApplied = name == QLatin1String("voucher applied");
    d.customer = name == QLatin1String("points input");
    d.pointsRedeemed = name == QLatin1String("points redeemed");
    d.discount = name == QLatin1String("a discount");
    d.fees = name == QLatin1String("fees");
    d.serviceFee = name == QLatin1String("service fee under 1.00");
    if (name == QLatin1String("all together"))
        d.voucherApplied = d.customer = d.pointsRedeemed = d.discount = true;
    return d;
}

// `count` lines of the menu in the cashier's local cart, each a different item; `phone`: a
// phone order kept on the device, with its caller; `serviceFee`: its saved totals carry one.
void fillLocalCart(OrderProvider& order, int count, bool phone = false, double serviceFee = 0) {
    QList<model::CartItem> lines;
    for (int i = 1; i <= count; ++i) {
        model::CartItem line;
        line.categoryId = QStringLiteral("7");
        line.itemId = QString::number(100 + i);
        line.itemName = QStringLiteral("Margherita pizza %1").arg(i);
        line.price = QStringLiteral("12.50|Large|3");
        line.qty = QStringLiteral("1");
        line.discount = QStringLiteral("0.00");
        line.totalPrice = QStringLiteral("12.50");
        line.localLineId = QStringLiteral("line-%1").arg(i);
        lines.append(line);
    }
    model::CartHeaderSnapshot header;
    header.localCartId = order.ensureLocalCartId();
    if (phone) {
        header.isPhoneOrder = true;
        header.orderCategory = QStringLiteral("phone");
        header.customerName = QStringLiteral("Grace Hopper");
        header.customerPhone = QStringLiteral("021 555 0199");
        header.customerAddress = QStringLiteral("12 Harbour Street, Wellington");
    }
    if (serviceFee > 0)
        header.payloadJson = {{"order_total", {{"service_fee", serviceFee}}}};
    LocalDatabase::saveCartSnapshot(header, lines);
    QVERIFY(order.loadCartLocally(header.localCartId));
}

// The back end's cart of table 4 with `count` lines and what the deductions put on it.
FakeReply serverCart(int count, const Deductions& d) {
    using carttest::replies::J;
    FakeJson items = FakeJson::array();
    for (int i = 1; i <= count; ++i) {
        FakeJson line = carttest::replies::serverLine(std::to_string(200 + i), 1, 20);
        line["row_id"] = "r" + std::to_string(i);
        line["item_name"] = "Pepperoni pizza " + std::to_string(i);
        line["discounted_price"] = 20;
        items.push_back(line);
    }
    // Priced as the back end prices it: the food less what is taken off is the subtotal, and the
    // subtotal with the fees and the tax is the total.
    FakeJson total = J(carttest::replies::kTotal);
    const bool reduced = d.voucherApplied || d.pointsRedeemed || d.discount;
    const double voucher = d.voucherApplied ? 2.0 : 0.0;
    const double discount = d.discount ? 1.8 : 0.0;
    const double points = d.pointsRedeemed ? 5.0 : 0.0;
    const double packaging = d.fees ? 0.8 : 0.0;
    const double tax = reduced || d.fees ? 2.5 : 0.0;
    const double subtotal = 20.0 * count - voucher - discount - points;
    total["subtotal"] = subtotal;
    const double serviceFee = d.serviceFee ? 0.6 : 0.0;
    total["total"] = subtotal + packaging + tax + serviceFee;
    total["taxable_total"] = tax;
    total["less_voucher"] = voucher;
    total["voucher_type"] = d.voucherApplied ? "SAVE10" : "";
    total["discounted_amount"] = discount;
    total["merchant_packaging_charge"] = packaging;
    total["delivery_charges"] = 0;
    total["service_fee"] = serviceFee;
    FakeJson cartDetails = cart::emptyCartDetails().toJson();
    if (d.pointsRedeemed) {
        cartDetails["points_apply"] = "100";
        cartDetails["points_amount"] = "5.00";
    }
    FakeJson details = {{"cart_id", "c-4"},
                        {"data", {{"item", items}, {"total", total}}},
                        {"cart_details", cartDetails}};
    if (reduced || d.customer) {
        details["pts_label_earn"] = "Earn 25 points with this order";
        details["available_points"] = 500;
    }
    return FakeReply::envelope(1, QStringLiteral("ok"), details);
}

model::TableDetailsModel table4() {
    model::TableDetailsModel table;
    table.id = QStringLiteral("4");
    table.name = QStringLiteral("Table 4");
    return table;
}

model::CustomerDetailsModel customerWithPoints() {
    model::CustomerDetailsModel ada;
    ada.clientId = QStringLiteral("77");
    ada.firstName = QStringLiteral("Ada");
    ada.lastName = QStringLiteral("Lovelace");
    ada.availablePoints = 500;
    ada.availablePointsLabel = QStringLiteral("Ada has 500 points");
    return ada;
}

// The house discount of the till's settings (10 % off every local cart) and its packaging
// charge (0.80 on every local cart), or neither.
void setHouseDiscount(bool on, bool packaging = false) {
    model::PosSettingsModel settings =
        LocalDatabase::getPosSettings().value_or(model::PosSettingsModel{});
    settings.merchantPackagingEnabled = packaging;
    settings.merchantPackagingCharges = packaging ? 0.8 : 0;
    settings.isMerchantOfferActive = on;
    settings.offerPercentage = on ? 10 : 0;
    settings.validFrom.reset();
    settings.validTo.reset();
    settings.offerPrice = 0;
    LocalDatabase::savePosSettings(settings);
}

// The voucher and the points the back end prices for a local cart.
void priceLocalDeductions(testsupport::FakeBackend& backend) {
    backend.setReply("POST", QStringLiteral("/applyVoucher_offline"),
                     FakeReply::envelope(1, QStringLiteral("Voucher is valid"),
                                         {{"can_use", 1},
                                          {"discount_amount", "2.00"},
                                          {"voucher",
                                           {{"voucher_id", 41},
                                            {"merchant_id", 7},
                                            {"voucher_name", "SAVE10"},
                                            {"voucher_type", "percentage"},
                                            {"amount", 10},
                                            {"min_order", 0}}}}));
    backend.setReply(
        "POST", QStringLiteral("/applyRedeemPoints_posoffline"),
        FakeReply::envelope(
            1, QStringLiteral("Points redeemed"),
            {{"can_apply", true}, {"redeem_value_one_point", 0.05}, {"discount_amount", 5}}));
}

// How many of the widgets lie whole in what the scroll area shows (a line drawn anew since it
// was found is not one of them).
int wholeLines(const QAbstractScrollArea* area, const QList<QPointer<QWidget>>& lines) {
    if (!area)
        return 0;
    const QWidget* viewport = area->viewport();
    int whole = 0;
    for (const QPointer<QWidget>& line : lines) {
        if (!line)
            continue;
        const QRect placed(line->mapTo(viewport, QPoint(0, 0)), line->size());
        if (line->isVisible() && viewport->rect().contains(placed))
            ++whole;
    }
    return whole;
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The price rows (subtotal, discount, voucher, points, fees, tax ...) that `rows` puts above
// "Total", as `panel` shows them: each label with its value on one line, whole when scrolled to,
// not squeezed, in the order of `rows`, none overlapping the one above it, all above "Total".
QStringList priceRowBreaks(QWidget* panel, const QList<cartpanel::TotalsRow>& rows) {
    QStringList out;
    QWidget* window = panel->window();
    const auto placed = [window](const QWidget* w) {
        return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    };
    QList<QLabel*> labels;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->isVisible())
            labels << label;
    // The label showing `text` with a value label showing `value` on its line, the first one
    // below `below` (window coordinates).
    const auto findRow = [&](const QString& text, const QString& value,
                             int below) -> std::pair<QLabel*, QLabel*> {
        std::pair<QLabel*, QLabel*> best{nullptr, nullptr};
        for (QLabel* label : labels) {
            if (label->text() != text || placed(label).top() < below)
                continue;
            if (best.first && placed(best.first).top() <= placed(label).top())
                continue;
            for (QLabel* amount : labels) {
                const QRect a = placed(amount);
                const QRect l = placed(label);
                if (amount != label && amount->text() == value && a.left() >= l.left() &&
                    a.center().y() >= l.top() && a.center().y() <= l.bottom())
                    best = {label, amount};
            }
        }
        return best;
    };
    qsizetype totalAt = -1;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).kind == cartpanel::TotalsRow::Total)
            totalAt = i;
    if (totalAt < 0)
        return {QStringLiteral("the cart gives no Total row")};
    for (qsizetype i = totalAt + 1; i < rows.size(); ++i)
        if (rows.at(i).kind == cartpanel::TotalsRow::Row)
            out << QStringLiteral("the cart gives \"%1\" below Total").arg(rows.at(i).label);
    const auto [totalLabel, totalValue] =
        findRow(rows.at(totalAt).label, rows.at(totalAt).value, INT_MIN);
    if (!totalLabel)
        return out << QStringLiteral("no \"%1 %2\" shown")
                          .arg(rows.at(totalAt).label, rows.at(totalAt).value);
    int below = INT_MIN;
    QString above = QStringLiteral("the top");
    for (qsizetype i = 0; i < totalAt; ++i) {
        const cartpanel::TotalsRow& row = rows.at(i);
        if (row.kind != cartpanel::TotalsRow::Row)
            continue;
        const QString name = row.label + QLatin1Char(' ') + row.value;
        auto [label, value] = findRow(row.label, row.value, below);
        if (!label) {
            out << QStringLiteral("\"%1\" is not shown below %2").arg(name, above);
            continue;
        }
        for (QLabel* part : {label, value}) {
            // Scrolled to, the part is whole on the screen and has the height it asks for.
            for (QWidget* up = part->parentWidget(); up; up = up->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(up))
                    if (area->widget() && area->widget()->isAncestorOf(part))
                        area->ensureWidgetVisible(part, 0, 0);
            if (part->visibleRegion().boundingRect() != part->rect() ||
                !window->rect().contains(placed(part)))
                out << QStringLiteral("\"%1\" is cut: %2 of %3 shows")
                           .arg(part->text(), rectText(part->visibleRegion().boundingRect()),
                                rectText(part->rect()));
            if (part->height() < part->minimumSizeHint().height())
                out << QStringLiteral("\"%1\" is squeezed to %2 px")
                           .arg(part->text())
                           .arg(part->height());
        }
        const QRect at = placed(label).united(placed(value));
        if (at.top() < below)
            out << QStringLiteral("\"%1\" at %2 overlaps %3").arg(name, rectText(at), above);
        if (at.bottom() >= placed(totalLabel).top())
            out << QStringLiteral("\"%1\" at %2 is not above Total at %3")
                       .arg(name, rectText(at), rectText(placed(totalLabel)));
        below = at.bottom() + 1;
        above = QLatin1Char('"') + name + QLatin1Char('"');
    }
    return out;
}

QStringList inViewBreaks(QWidget* window, QSize size) {
    QStringList out;
    for (const QString& entry : demolayout::layoutBreaks(window, size))
        if (entry.contains(QStringLiteral("must stay in view")) ||
            entry.contains(QStringLiteral("do not add up")) ||
            entry.contains(QStringLiteral("shows no amount")) ||
            entry.startsWith(QStringLiteral("the window is")))
            out << entry;
    return out;
}

// The amount label of each price row above "Total" as `panel` shows it (its label's text on the
// same line to its left), in the order of `rows`; a row not shown is left out.
QList<std::pair<cartpanel::TotalsRow, QLabel*>>
shownAmounts(QWidget* panel, const QList<cartpanel::TotalsRow>& rows) {
    QWidget* window = panel->window();
    const auto placed = [window](const QWidget* w) {
        return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    };
    QList<QLabel*> labels;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->isVisibleTo(window))
            labels << label;
    QList<std::pair<cartpanel::TotalsRow, QLabel*>> out;
    for (const cartpanel::TotalsRow& row : rows) {
        if (row.kind != cartpanel::TotalsRow::Row)
            continue;
        for (const QLabel* label : labels) {
            if (label->text() != row.label)
                continue;
            QLabel* found = nullptr;
            for (QLabel* amount : labels) {
                const QRect a = placed(amount);
                const QRect l = placed(label);
                if (amount != label && amount->text() == row.value && a.left() >= l.left() &&
                    a.center().y() >= l.top() && a.center().y() <= l.bottom())
                    found = amount;
            }
            if (found) {
                out.append({row, found});
                break;
            }
        }
    }
    return out;
}

// What a price row does to the total, read the way a person reads the cart: the food total, what
// is taken off it down to the subtotal, then the fees and the tax that make the total.
ui::MoneyRole roleOfPriceRow(const QString& label, bool pastSubtotal, const QString& taxLabel) {
    if (label == QLatin1String("Food Total"))
        return ui::MoneyRole::Base;
    if (label == QLatin1String("Subtotal"))
        return ui::MoneyRole::Subtotal;
    if (!pastSubtotal)
        return ui::MoneyRole::Deduction;
    return label == taxLabel ? ui::MoneyRole::Tax : ui::MoneyRole::Charge;
}

} // namespace

class CartInViewTest : public QObject {
    Q_OBJECT

    // One root for every row of the cart foot's table; each row changes its state.
    std::unique_ptr<ordersroot::OrdersRoot> m_shared;
    // What a row marked for the layout check beyond the screen's own marks: taken off after the
    // row, whether it passed or not, so that the next row holds the screen to its own.
    QList<QPointer<QWidget>> m_markedHere;
    QList<QPointer<QWidget>> m_moneyMarkedHere;

private slots:
    void init() {
        // Another function's rows build roots of their own: one root at a time.
        if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("cartFootInView"))
            m_shared.reset();
    }
    void cleanup() {
        for (const QPointer<QWidget>& widget : std::as_const(m_markedHere))
            if (widget)
                widget->setProperty(ui::kMustStayInView, false);
        for (const QPointer<QWidget>& widget : std::as_const(m_moneyMarkedHere))
            if (widget) {
                widget->setProperty(ui::kMoneyRole, QVariant());
                widget->setProperty(ui::kMoneyBlock, QVariant());
            }
        m_markedHere.clear();
        m_moneyMarkedHere.clear();
    }
    void cleanupTestCase() { m_shared.reset(); }

    // The cart's foot at the till sizes and at phone width, whatever the cart is and whatever is
    // taken off it: the total and the button that takes the cart on stay whole in view, no
    // control of the foot is cut, and on the desktop the lines keep room for whole lines beside
    // them (two at 1024 x 768, three at 1280 x 800).
    void cartFootInView_data() {
        const QList<testsupport::PairDimension> dimensions = {
            {QStringLiteral("cart"),
             {QStringLiteral("own cart"), QStringLiteral("table's bill"),
              QStringLiteral("phone order"), QStringLiteral("waiter's cart"),
              QStringLiteral("split in progress"), QStringLiteral("retail")}},
            {QStringLiteral("deductions"),
             {QStringLiteral("none"), QStringLiteral("voucher input"),
              QStringLiteral("voucher applied"), QStringLiteral("points input"),
              QStringLiteral("points redeemed"), QStringLiteral("a discount"),
              QStringLiteral("fees"), QStringLiteral("service fee under 1.00"),
              QStringLiteral("all together")}},
            {QStringLiteral("lines"),
             {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("12")}},
            {QStringLiteral("size"),
             {QStringLiteral("1280x800"), QStringLiteral("1024x768"), QStringLiteral("400x800")}},
        };
        // The retail home has no phone-sized twin.
        const auto allowed = [](const testsupport::PairCase& c) {
            return !(c.is(QStringLiteral("cart"), QStringLiteral("retail")) &&
                     c.is(QStringLiteral("size"), QStringLiteral("400x800")));
        };
        // Picked by hand before: each kind of cart at the two till sizes, and the table's bill
        // taken over from Table orders with a voucher, a discount and points, whose lines once
        // had room for half of one.
        QList<QStringList> fixed;
        for (const QString& size : {QStringLiteral("1280x800"), QStringLiteral("1024x768")}) {
            for (const QString& lines :
                 {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("12")})
                fixed << QStringList{QStringLiteral("own cart"), QStringLiteral("none"), lines,
                                     size};
            for (const QString& lines :
                 {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("12")})
                fixed << QStringList{QStringLiteral("table's bill"), QStringLiteral("all together"),
                                     lines, size};
            // The cashier's own cart and a phone order with a voucher, the house discount and
            // points, whose price rows once scrolled apart from their Total.
            for (const QString& kind : {QStringLiteral("own cart"), QStringLiteral("phone order")})
                fixed << QStringList{kind, QStringLiteral("all together"), QStringLiteral("3"),
                                     size};
            fixed << QStringList{QStringLiteral("waiter's cart"), QStringLiteral("none"),
                                 QStringLiteral("12"), size};
            fixed << QStringList{QStringLiteral("split in progress"), QStringLiteral("none"),
                                 QStringLiteral("12"), size};
        }
        // A foot that gives way only for one kind of cart at one length on one screen slips
        // past a table that merely pairs them: every meeting of the three is held.
        testsupport::strongerRows(
            dimensions,
            {3, {QStringLiteral("cart"), QStringLiteral("lines"), QStringLiteral("size")}}, allowed,
            fixed);
    }

    void cartFootInView() {
        QFETCH(testsupport::PairCase, row);
        const QStringList wh = row[QStringLiteral("size")].split(QLatin1Char('x'));
        const QSize size(wh.at(0).toInt(), wh.at(1).toInt());
        const bool phone = size.width() < 600;
        const int lines = row[QStringLiteral("lines")].toInt();
        const QString kind = row[QStringLiteral("cart")];
        const Deductions d = deductionsOf(row[QStringLiteral("deductions")]);
        const bool retail = kind == QLatin1String("retail");
        const bool waiter = kind == QLatin1String("waiter's cart");
        const bool onServer = kind == QLatin1String("table's bill") || waiter;

        if (!m_shared)
            m_shared = std::make_unique<ordersroot::OrdersRoot>(size.width());
        ordersroot::OrdersRoot& r = *m_shared;
        QWidget* window = r.root->window();
        OrderProvider& order = r.root->get<OrderProvider>();
        TableProvider& tables = r.root->get<TableProvider>();
        CustomerInfoProvider& customers = r.root->get<CustomerInfoProvider>();

        // The state the row names, from what the last row left.
        order.setSplitInProgress(false);
        order.clearCartLocallyForWaiter();
        order.clearCartLocally();
        order.enableActiveTableCartMode(false);
        testsupport::await(order.handleOnCategoryChange(OrderCategory::dinein, true));
        tables.clearTableSelection();
        customers.clearSelectedCustomer();
        order.setVoucherController(QString());
        order.setPointsController(QString());
        const model::UserDetailsModel user =
            apptest::user(waiter ? QStringLiteral("waiter") : QStringLiteral("cashier"));
        testsupport::await(LocalDatabase::saveUserDetails(user));
        testsupport::await(r.settings.setUserDetails(user));
        r.settings.setIsRetailMode(retail);
        setHouseDiscount(d.discount && !onServer, d.fees && !onServer);
        window->resize(size);

        if (d.customer)
            customers.setSelectedCustomer(customerWithPoints());
        if (onServer) {
            r.backend.setReply("POST", QStringLiteral("/loadCart"), serverCart(lines, d));
            if (waiter) {
                tables.selectInactiveTable(table4());
                testsupport::await(
                    order.loadCart(OrderProvider::LoadCartOptions{.tableNo = QStringLiteral("4")}));
            } else {
                // "Proceed" on the table's bill in Table orders.
                QVERIFY(tables.setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(table4()));
            }
        } else {
            const bool phoneOrder = kind == QLatin1String("phone order");
            if (phoneOrder)
                testsupport::await(order.handleOnCategoryChange(OrderCategory::phone, true));
            fillLocalCart(order, lines, phoneOrder, d.serviceFee ? 0.6 : 0.0);
            priceLocalDeductions(r.backend);
            const double subtotal = order.orderTotalModel().subtotal.value_or(0);
            if (d.voucherApplied) {
                order.setVoucherController(QStringLiteral("SAVE10"));
                testsupport::await(order.applyVoucherOfflineCashierOnly(subtotal));
            }
            if (d.pointsRedeemed)
                testsupport::await(
                    order.redeemPointsOfflineCashierOnly(QStringLiteral("100"), subtotal));
            if (kind == QLatin1String("split in progress"))
                order.setSplitInProgress(true);
        }
        if (d.voucherTyped)
            order.setVoucherController(QStringLiteral("SUMMER-WEEKEND-2026"));
        QTRY_COMPARE(order.onlineCartItems().size(), qsizetype(lines));

        // The panel that shows the cart at this size. A change that lands late (a reply, a
        // reprice) draws its lines and its foot anew under any wait below: what was found is
        // held weakly and found again before it is used.
        QPointer<QWidget> panel;
        QPointer<QAbstractScrollArea> lineArea;
        QList<QPointer<QWidget>> lineWidgets;
        QPointer<QWidget> total;
        QPointer<QWidget> action;
        const auto find = [&] {
            panel = nullptr;
            lineWidgets.clear();
            if (retail) {
                auto* list = window->findChild<view::RetailCart*>();
                if (!list || !list->isVisible())
                    return false;
                panel = list;
                for (auto* line : list->lineWidgets())
                    lineWidgets << line;
                lineArea = list->findChild<QAbstractScrollArea*>();
                total = window->findChild<QWidget*>(QStringLiteral("retailTotalValue"));
                action = window->findChild<QPushButton*>(QStringLiteral("proceedButton"));
            } else {
                if (phone) {
                    bool shown = false;
                    for (auto* each : window->findChildren<view::CartMobile*>())
                        shown |= each->isVisible();
                    auto* bar = window->findChild<view::BottomNavBarMobile*>();
                    if (!shown && bar && bar->isVisible())
                        QTest::mouseClick(bar->cartTab(), Qt::LeftButton);
                }
                view::CartPanelBase* cart = nullptr;
                for (auto* each : window->findChildren<view::CartPanelBase*>())
                    if (each->isVisible() && each->isPhone() == phone)
                        cart = each;
                if (!cart)
                    return false;
                panel = cart;
                for (auto* line : cart->lineWidgets())
                    lineWidgets << line;
                lineArea = cart->findChild<QAbstractScrollArea*>(QStringLiteral("cartScroll"));
                total = cart->findChild<QWidget*>(QStringLiteral("totalRow"));
                // A split in progress is taken on from its banner.
                action = order.isSplitInProgress()
                             ? cart->findChild<QWidget*>(QStringLiteral("splitBanner"))
                             : cart->greenButton();
            }
            return lineWidgets.size() == lines && lineArea && total && action &&
                   total->isVisible() && action->isVisible();
        };
        // The rows the desktop or phone panel shows now, none while it is not found.
        const auto panelRows = [&find, &panel]() -> std::optional<QList<cartpanel::TotalsRow>> {
            if (!find())
                return std::nullopt;
            return static_cast<view::CartPanelBase*>(panel.data())->totalsRows();
        };
        QTRY_VERIFY2(find(), qPrintable(row.name()));
        // Once the panel shows the rows the cart gives (drawn anew, its parts are found again).
        if (!retail) {
            QTRY_COMPARE(panelRows(), std::optional(cartpanel::totalsRows(
                                          cartpanel::totalsInputOf(order), phone)));
            QTRY_VERIFY2(find(), qPrintable(row.name()));
        }

        // Nothing on the screen is cut or squeezed, the lines among them.
        QTRY_VERIFY2(demolayout::layoutBreaks(window, size).isEmpty(),
                     qPrintable(demolayout::layoutBreaks(window, size).join(QLatin1Char('\n'))));
        if (const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT"); !folder.isEmpty()) {
            QDir().mkpath(folder + QStringLiteral("/demo_layout"));
            window->grab().save(folder + QStringLiteral("/demo_layout/cart foot %1.png")
                                             .arg(QString::fromLatin1(QTest::currentDataTag())));
        }

        // The lines keep room for whole lines beside the foot, before anything is scrolled.
        if (!phone) {
            const int wanted = std::min(lines, size.width() >= 1280 ? 3 : 2);
            QTRY_VERIFY2(find() && wholeLines(lineArea, lineWidgets) >= wanted,
                         qPrintable(QStringLiteral("%1 whole lines in %2 px, %3 wanted")
                                        .arg(wholeLines(lineArea, lineWidgets))
                                        .arg(lineArea ? lineArea->viewport()->height() : -1)
                                        .arg(wanted)));
        }

        // The screen marks the total and the action itself (a phone's, scrolling with the lines,
        // are looked at below).
        if (!phone) {
            QStringList marked;
            for (const QWidget* widget : window->findChildren<QWidget*>())
                if (ui::mustStayInView(widget) && widget->isVisible())
                    marked << widget->objectName();
            marked.sort();
            const QStringList wanted =
                retail ? QStringList{QStringLiteral("proceedButton")}
                : order.isSplitInProgress()
                    ? QStringList{QStringLiteral("totalRow")}
                    : QStringList{QStringLiteral("payNowButton"), QStringLiteral("totalRow")};
            QCOMPARE(marked, wanted);
        }

        // The total, the action and every control and amount of the foot stay whole, whatever
        // is scrolled to its top or its end (on a phone, where they scroll with the lines, at
        // the end).
        QList<QPointer<QWidget>>& markedHere = m_markedHere;
        const auto mark = [&markedHere](QWidget* widget) {
            if (!ui::mustStayInView(widget))
                markedHere << widget;
            ui::markMustStayInView(widget);
        };
        QTRY_VERIFY2(find(), qPrintable(row.name()));
        mark(total);
        mark(action);
        if (!phone) {
            const QWidget* foot =
                retail ? window->findChild<QWidget*>(QStringLiteral("retailBottomBar"))
                       : panel->findChild<QWidget*>(QStringLiteral("cartFooter"));
            QVERIFY(foot);
            for (QWidget* part : foot->findChildren<QWidget*>())
                if (part->isVisible() &&
                    (qobject_cast<QAbstractButton*>(part) || qobject_cast<QLineEdit*>(part) ||
                     qobject_cast<QLabel*>(part)))
                    mark(part);
        }
        // Each deduction taken off a cashier's cart is undone from the panel: its remove control
        // is there, and on desktop held in view with the rest of the foot. (A phone order kept on
        // the device offers no voucher or points controls at all.)
        if (!retail && !waiter && kind != QLatin1String("phone order")) {
            const QList<cartpanel::TotalsRow> taken =
                cartpanel::totalsRows(cartpanel::totalsInputOf(order), phone);
            for (const auto& [money, text] :
                 {std::pair{cartpanel::TotalsRow::Voucher, QStringLiteral("Remove Voucher")},
                  std::pair{cartpanel::TotalsRow::Points, QStringLiteral("Remove points")}}) {
                if (std::none_of(taken.cbegin(), taken.cend(),
                                 [money](const auto& each) { return each.money == money; }))
                    continue;
                QPushButton* remove = nullptr;
                const auto found = [&remove, &text, &find, &panel, window] {
                    remove = nullptr;
                    if (!find())
                        return false;
                    for (QPushButton* button : panel->findChildren<QPushButton*>())
                        if (button->text() == text && button->isVisibleTo(window))
                            remove = button;
                    return remove != nullptr;
                };
                QTRY_VERIFY2(found(),
                             qPrintable(QStringLiteral("no \"%1\" on the cart").arg(text)));
                if (!phone)
                    mark(remove);
            }
        }
        // The price rows stand whole beside Total, whatever is scrolled, and add up to it (the
        // layout check's money rule). The screen marks them itself; a screen that does not is
        // held to the rule by marks put here.
        QList<QPointer<QWidget>>& moneyMarkedHere = m_moneyMarkedHere;
        if (!phone && !retail) {
            const QList<cartpanel::TotalsRow> rows =
                cartpanel::totalsRows(cartpanel::totalsInputOf(order), false);
            qsizetype priceRows = 0;
            for (const cartpanel::TotalsRow& each : rows)
                priceRows += each.kind == cartpanel::TotalsRow::Row ? 1 : 0;
            qsizetype screenMarked = 0;
            for (const QWidget* widget : panel->findChildren<QWidget*>())
                if (widget->isVisible() && ui::moneyRole(widget) != ui::MoneyRole::None &&
                    ui::moneyRole(widget) != ui::MoneyRole::Total)
                    ++screenMarked;
            if (screenMarked > 0) {
                QCOMPARE(screenMarked, priceRows);
                QCOMPARE(ui::moneyRole(total), ui::MoneyRole::Total);
            } else {
                const auto shown = shownAmounts(panel, rows);
                QCOMPARE(shown.size(), priceRows);
                const QString taxLabel =
                    order.orderTotalModel().taxLabel.value_or(QStringLiteral("Tax")) +
                    QLatin1Char(':');
                bool pastSubtotal = false;
                for (const auto& [row, amount] : shown) {
                    ui::markMoney(amount, roleOfPriceRow(row.label, pastSubtotal, taxLabel));
                    pastSubtotal |= row.label == QLatin1String("Subtotal");
                    moneyMarkedHere << amount;
                }
                ui::markMoney(total, ui::MoneyRole::Total);
                ui::markMoneyBlock(panel);
                moneyMarkedHere << total << panel;
            }
        }
        for (const bool toEnd : {false, true}) {
            if (phone && !toEnd)
                continue;
            // Scrolled again on each look: a layout that lands late moves the end, and a part
            // drawn anew brings scroll areas of its own.
            QStringList seen;
            const auto scrolled = [&seen, toEnd, window, size] {
                for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>())
                    area->verticalScrollBar()->setValue(toEnd ? area->verticalScrollBar()->maximum()
                                                              : 0);
                QCoreApplication::processEvents();
                // A part drawn anew is laid out before it is painted: look at it as painted.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                seen = inViewBreaks(window, size);
                return seen.isEmpty();
            };
            QTRY_VERIFY2(scrolled(), qPrintable((toEnd ? QStringLiteral("scrolled to the end:\n")
                                                       : QStringLiteral("scrolled to the top:\n")) +
                                                seen.join(QLatin1Char('\n'))));
        }
        for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>())
            area->verticalScrollBar()->setValue(0);
        // The next row holds the screen to what it marks itself.
        cleanup();

        // Every price row the cart gives sits above Total, in the cart's order, whole and apart.
        {
            QList<cartpanel::TotalsRow> rows;
            // What holds the price rows, found again on each look.
            const auto holder = [&find, &panel, window, retail]() -> QWidget* {
                if (!find())
                    return nullptr;
                return retail ? window->findChild<QWidget*>(QStringLiteral("retailBottomBar"))
                              : panel.data();
            };
            if (retail) {
                rows = retail::totalsRows(cartpanel::totalsInputOf(order));
            } else {
                rows = cartpanel::totalsRows(cartpanel::totalsInputOf(order), phone);
                QTRY_COMPARE(panelRows(), std::optional(rows));
            }
            QStringList labels;
            for (const cartpanel::TotalsRow& each : rows)
                if (each.kind == cartpanel::TotalsRow::Row)
                    labels << each.label;
            // The deductions the row names are among them.
            if (d.voucherApplied || d.pointsRedeemed || d.discount)
                QVERIFY2(labels.size() >= 2, qPrintable(labels.join(QLatin1Char('|'))));
            const auto rowBreaks = [&holder, &rows] {
                QWidget* shown = holder();
                return shown ? priceRowBreaks(shown, rows)
                             : QStringList{QStringLiteral("the price rows are not shown")};
            };
            QTRY_VERIFY2(rowBreaks().isEmpty(), qPrintable(rowBreaks().join(QLatin1Char('\n'))));
            for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>())
                area->verticalScrollBar()->setValue(0);
        }

        // A quantity changed keeps the rows and changes their amounts: every price row drawn
        // shows the amount the cart gives now.
        if (!retail && !onServer) {
            QVERIFY(order.updateCartItemQuantityLocally(order.onlineCartItems().first().rowId, 3));
            QStringList stale;
            const auto drawn = [&stale, &order, &find, &panel, phone] {
                stale.clear();
                if (!find()) {
                    stale << QStringLiteral("the cart is not shown");
                    return false;
                }
                const QList<cartpanel::TotalsRow> now =
                    cartpanel::totalsRows(cartpanel::totalsInputOf(order), phone);
                const auto shown = shownAmounts(panel, now);
                for (const cartpanel::TotalsRow& each : now)
                    if (each.kind == cartpanel::TotalsRow::Row &&
                        std::none_of(shown.cbegin(), shown.cend(),
                                     [&each](const auto& s) { return s.first == each; }))
                        stale << each.label + QLatin1Char(' ') + each.value;
                return stale.isEmpty();
            };
            QTRY_VERIFY2(drawn(),
                         qPrintable(QStringLiteral("not drawn after the quantity change: ") +
                                    stale.join(QStringLiteral(", "))));
        }
    }

    // What a message bar said of the cart on screen does not stay over a table's bill taken into
    // the cart after it: "Voucher removed." over a bill that carries its voucher tells the
    // cashier the opposite of what the bill holds.
    void tableBillLeavesNoBarOfTheCartBefore_data() {
        testsupport::pairRows(
            {{QStringLiteral("bar before"),
              {QStringLiteral("voucher removed"), QStringLiteral("points undone")}},
             {QStringLiteral("bill"),
              {QStringLiteral("with its voucher"), QStringLiteral("with points"),
               QStringLiteral("plain")}},
             {QStringLiteral("taken"),
              {QStringLiteral("proceed on an emptied cart"),
               QStringLiteral("over the cart's lines")}}});
    }
    void tableBillLeavesNoBarOfTheCartBefore() {
        QFETCH(testsupport::PairCase, row);
        ordersroot::OrdersRoot r(1280);
        OrderProvider& order = r.root->get<OrderProvider>();
        TableProvider& tables = r.root->get<TableProvider>();
        fillLocalCart(order, 2);
        priceLocalDeductions(r.backend);
        const QString before = row[QStringLiteral("bar before")];
        const double subtotal = order.orderTotalModel().subtotal.value_or(0);
        QString said;
        if (before == QLatin1String("points undone")) {
            testsupport::await(
                order.redeemPointsOfflineCashierOnly(QStringLiteral("100"), subtotal));
            testsupport::await(order.removeRedeemPoints());
            said = OrderProvider::kPointsUndone;
        } else {
            order.setVoucherController(QStringLiteral("SAVE10"));
            testsupport::await(order.applyVoucherOfflineCashierOnly(subtotal));
            testsupport::await(order.removeVoucher());
            said = OrderProvider::kVoucherRemoved;
        }
        QTRY_COMPARE(r.barText(), said);

        const QString bill = row[QStringLiteral("bill")];
        Deductions d;
        d.voucherApplied = bill == QLatin1String("with its voucher");
        d.pointsRedeemed = bill == QLatin1String("with points");
        r.backend.setReply("POST", QStringLiteral("/loadCart"), serverCart(2, d));
        if (row.is(QStringLiteral("taken"), QStringLiteral("proceed on an emptied cart"))) {
            order.clearCartLocally();
            QVERIFY(tables.setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(table4()));
        } else {
            // "Yes" to dropping the cart on screen.
            bool done = false;
            testsupport::flagWhenDone(tables.takeOverActiveTable(table4()), &done);
            ui::ConfirmDialog* question = nullptr;
            QTRY_VERIFY((question = r.root->window()->findChild<ui::ConfirmDialog*>()) != nullptr);
            question->done(QDialog::Accepted);
            QTRY_VERIFY(done);
        }
        QTRY_VERIFY(
            !order.onlineCartItems().isEmpty() && !order.isAdditionLoading() &&
            order.onlineCartItems().first().itemName.startsWith(QStringLiteral("Pepperoni")));
        QCOMPARE(order.orderTotalModel().voucherType.value_or(QString()).isEmpty(),
                 !d.voucherApplied);
        QVERIFY2(r.barText() != said,
                 qPrintable(QStringLiteral("\"%1\" still shows over Table 4's bill").arg(said)));
    }

    // "Pay Now" on the cashier's cart, as the window shows it at the two till sizes and at phone
    // width: the phone's cart is one list, its total and "Pay Now" scrolling with the lines and
    // whole in view at the list's end, where the desktop's stay fixed below the lines; the
    // payment dialog it opens keeps "Confirm" marked and whole in view.
    void payNowOpensPaymentWithConfirmInView_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("methods"); // the payment methods the dialog shows as tiles
        for (const QSize size : {QSize(1280, 800), QSize(1024, 768), QSize(400, 800)}) {
            const QByteArray at = QByteArray::number(size.width()) + ' ';
            QTest::newRow(at + "one line") << size << 1 << 0;
            QTest::newRow(at + "twelve lines") << size << 12 << 0;
            QTest::newRow(at + "twelve lines, six payment methods") << size << 12 << 6;
        }
    }
    void payNowOpensPaymentWithConfirmInView() {
        QFETCH(QSize, size);
        QFETCH(int, lines);
        QFETCH(int, methods);
        const bool phone = size.width() < 600;
        ordersroot::OrdersRoot r(size.width());
        QWidget* window = r.root->window();
        window->resize(size);
        fillLocalCart(r.root->get<OrderProvider>(), lines);
        if (phone) {
            QTRY_VERIFY(window->findChild<view::BottomNavBarMobile*>() != nullptr);
            auto* bar = window->findChild<view::BottomNavBarMobile*>();
            QTest::mouseClick(bar->cartTab(), Qt::LeftButton);
        }
        view::CartPanelBase* cart = nullptr;
        QTRY_VERIFY((cart = window->findChild<view::CartPanelBase*>()) != nullptr &&
                    cart->isVisible());
        QTRY_COMPARE(cart->lineWidgets().size(), lines);
        auto* lineArea = cart->findChild<QScrollArea*>(QStringLiteral("cartScroll"));
        QVERIFY(lineArea && lineArea->widget());
        QPointer<QWidget> total = cart->findChild<QWidget*>(QStringLiteral("totalRow"));
        QPointer<QPushButton> payNow =
            cart->findChild<QPushButton*>(QStringLiteral("payNowButton"));
        QVERIFY(total && payNow);
        QCOMPARE(lineArea->widget()->isAncestorOf(total), phone);
        QCOMPARE(lineArea->widget()->isAncestorOf(payNow), phone);
        // Scrolled to the end, the total and "Pay Now" are whole in view (held to the check of
        // the marked ones, as the phone's scrolling list does not mark them).
        ui::markMustStayInView(total);
        ui::markMustStayInView(payNow);
        for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>())
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QTRY_VERIFY2(inViewBreaks(window, size).isEmpty(),
                     qPrintable(inViewBreaks(window, size).join(QLatin1Char('\n'))));

        QList<model::PaymentOptionModel> offered;
        for (int i = 1; i <= methods; ++i) {
            model::PaymentOptionModel method;
            method.paymentCode = QStringLiteral("method%1").arg(i);
            method.paymentName = QStringLiteral("Method %1").arg(i);
            method.isEnabledOffline = 1;
            offered << method;
        }
        if (!offered.isEmpty())
            r.root->get<OrderProvider>().setPaymentOptionsList(offered);
        QTest::mouseClick(payNow, Qt::LeftButton);
        QWidget* dialog = nullptr;
        QTRY_VERIFY((dialog = window->findChild<QWidget*>(QStringLiteral("paymentDialog"))) !=
                        nullptr &&
                    dialog->isVisible());
        QPointer<QPushButton> confirm =
            dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"));
        QVERIFY(confirm && confirm->isVisible());
        if (methods > 0)
            QTRY_COMPARE(dialog->findChildren<QWidget*>(QStringLiteral("methodTile")).size(),
                         methods);
        QVERIFY2(ui::mustStayInView(confirm), "Confirm is not marked to stay in view");
        QTRY_VERIFY2(inViewBreaks(window, size).isEmpty(),
                     qPrintable(inViewBreaks(window, size).join(QLatin1Char('\n'))));
        if (const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT"); !folder.isEmpty()) {
            QDir().mkpath(folder + QStringLiteral("/demo_layout"));
            window->grab().save(folder + QStringLiteral("/demo_layout/payment %1.png")
                                             .arg(QString::fromLatin1(QTest::currentDataTag())));
        }
    }

    // The retail home's bottom bar: every total and control whole, "Proceed" among them, with
    // nothing scrolled, at the two till sizes, with and without a customer's points row.
    void retailBarShowsEveryControlWhole_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("customer");
        for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
            const QByteArray at = QByteArray::number(size.width()) + ' ';
            QTest::newRow(at + "two lines") << size << false;
            QTest::newRow(at + "two lines and a customer with points") << size << true;
        }
    }
    void retailBarShowsEveryControlWhole() {
        QFETCH(QSize, size);
        QFETCH(bool, customer);
        ordersroot::OrdersRoot r(size.width());
        QWidget* window = r.root->window();
        window->resize(size);
        r.settings.setIsRetailMode(true);
        QTRY_VERIFY(window->findChild<QWidget*>(QStringLiteral("retailBottomBar")) != nullptr);
        if (customer) {
            model::CustomerDetailsModel aroha;
            aroha.clientId = QStringLiteral("41");
            aroha.firstName = QStringLiteral("Aroha");
            aroha.availablePoints = 340;
            aroha.availablePointsLabel = QStringLiteral("Available points: 340");
            r.root->get<CustomerInfoProvider>().setSelectedCustomer(aroha);
        }
        fillLocalCart(r.root->get<OrderProvider>(), 2);
        QTRY_VERIFY(window->findChild<QPushButton*>(QStringLiteral("proceedButton")) != nullptr);
        if (customer)
            QTRY_VERIFY(window->findChild<QLineEdit*>(QStringLiteral("pointsInput")) != nullptr);
        // A second change draws the bar anew, in place of what it showed.
        QPointer<QPushButton> first =
            window->findChild<QPushButton*>(QStringLiteral("proceedButton"));
        fillLocalCart(r.root->get<OrderProvider>(), 3);
        QTRY_VERIFY(first.isNull() || !first->isVisible());
        // The layouts that follow the redraw, however busy the machine.
        QTRY_VERIFY2(inViewBreaks(window, size).isEmpty(),
                     qPrintable(inViewBreaks(window, size).join(QLatin1Char('\n'))));
        if (const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT"); !folder.isEmpty())
            window->grab().save(folder + QStringLiteral("/demo_layout/retail %1.png")
                                             .arg(QString::fromLatin1(QTest::currentDataTag())));
        // The bar marks the button that takes the cart to payment, and only it.
        QStringList marked;
        for (const QWidget* widget : window->findChildren<QWidget*>())
            if (ui::mustStayInView(widget) && widget->isVisible())
                marked << widget->objectName();
        QCOMPARE(marked, QStringList{QStringLiteral("proceedButton")});
        // Every control whole in the bar, each once (an old column left in the bar shows them
        // twice), once the bar has taken the height its new content asks for.
        int controls = 0;
        const auto barBreaks = [window, &controls] {
            QStringList out;
            controls = 0;
            // Found on each look: a reply landing under the wait draws the bar anew.
            const QWidget* bar = window->findChild<QWidget*>(QStringLiteral("retailBottomBar"));
            if (!bar)
                return QStringList{QStringLiteral("no bottom bar")};
            const QRect barRect(bar->mapTo(window, QPoint(0, 0)), bar->size());
            if (!window->rect().contains(barRect))
                out << QStringLiteral("the bar reaches past the window");
            QStringList shownControls;
            for (QWidget* control : bar->findChildren<QWidget*>()) {
                if (!control->isVisible() ||
                    !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control)))
                    continue;
                ++controls;
                const auto* button = qobject_cast<const QAbstractButton*>(control);
                const QString name = control->objectName() + QLatin1Char(' ') +
                                     (button ? button->text() : QString());
                if (shownControls.contains(name))
                    out << name + QStringLiteral(" shown twice");
                shownControls << name;
                const QRect placed(control->mapTo(window, QPoint(0, 0)), control->size());
                if (!barRect.contains(placed))
                    out << control->objectName() +
                               QStringLiteral(" at %1,%2 %3x%4 is not whole in the bar at %5,%6 "
                                              "%7x%8")
                                   .arg(placed.x())
                                   .arg(placed.y())
                                   .arg(placed.width())
                                   .arg(placed.height())
                                   .arg(barRect.x())
                                   .arg(barRect.y())
                                   .arg(barRect.width())
                                   .arg(barRect.height());
            }
            return out;
        };
        QTRY_VERIFY2(barBreaks().isEmpty(), qPrintable(barBreaks().join(QLatin1Char('\n'))));
        QVERIFY(controls >= (customer ? 8 : 6)); // inputs and their buttons, Reset ... Split
        const QWidget* bar = window->findChild<QWidget*>(QStringLiteral("retailBottomBar"));
        QVERIFY(bar);
        for (const QAbstractScrollArea* area : bar->findChildren<QAbstractScrollArea*>())
            QVERIFY2(!area->verticalScrollBar()->isVisible(), "the bar scrolls");
    }
};

POS_TEST_CLASS(CartInViewTest)
#include "tst_cart_in_view.moc"
