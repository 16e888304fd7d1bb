// The desktop cart panel beside the menu, as the application builds it (the signed-in root's
// home over FakeBackend and a real SQLite file), held to the layout check of the demo's pictures:
// at the two till sizes the total and the button that takes the payment stay whole in view
// whatever the cart holds and wherever its scrolling parts are scrolled.
#include "cart_replies.h"
#include "layout_check.h"
#include "orders_root.h"
#include "test_registry.h"

#include "data/local_database.h"
#include "model/cart_item_model.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/order/order_provider_internal.h"
#include "providers/table/table_provider.h"
#include "ui/stay_in_view.h"
#include "view/cart/cart.h"
#include "view/cart/cart_item_widget.h"
#include "view/home/bottom_nav_bar_mobile.h"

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

namespace {

using testsupport::FakeJson;
using testsupport::FakeReply;

enum class CartKind {
    Local,        // the cashier's own cart, kept in the local database
    VoucherTable, // a table's server cart after a voucher, a discount and points, with a customer
    Waiter,       // the waiter's server cart on a table
    Split,        // the cashier's cart while a split payment is in progress
};

// `count` lines of the menu in the cashier's local cart, each a different item.
void fillLocalCart(OrderProvider& order, int count) {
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
    LocalDatabase::saveCartSnapshot(header, lines);
    QVERIFY(order.loadCartLocally(header.localCartId));
}

// The back end's cart of table 4 with `count` lines; `reduced`: a voucher, points and tax on it,
// and points to earn and to spend.
FakeReply serverCart(int count, bool reduced) {
    using carttest::replies::J;
    FakeJson items = FakeJson::array();
    for (int i = 1; i <= count; ++i) {
        FakeJson line = carttest::replies::serverLine(std::to_string(200 + i), 1, 20);
        line["row_id"] = "r" + std::to_string(i);
        line["item_name"] = "Pepperoni pizza " + std::to_string(i);
        line["discounted_price"] = 20;
        items.push_back(line);
    }
    FakeJson total = J(carttest::replies::kTotal);
    total["subtotal"] = 20.0 * count;
    total["total"] = 20.0 * count;
    total["taxable_total"] = reduced ? 2.5 : 0.0;
    total["less_voucher"] = reduced ? 2.0 : 0.0;
    total["voucher_type"] = reduced ? "SAVE10" : "";
    FakeJson cartDetails = cart::emptyCartDetails().toJson();
    if (reduced) {
        cartDetails["points_apply"] = "100";
        cartDetails["points_amount"] = "5.00";
    }
    FakeJson details = {{"cart_id", "c-4"},
                        {"data", {{"item", items}, {"total", total}}},
                        {"cart_details", cartDetails}};
    if (reduced) {
        details["pts_label_earn"] = "Earn 25 points with this order";
        details["available_points"] = 500;
    }
    return FakeReply::envelope(1, QStringLiteral("ok"), details);
}

void loadTableCart(ordersroot::OrdersRoot& r, int count, bool reduced) {
    r.backend.setReply("POST", QStringLiteral("/loadCart"), serverCart(count, reduced));
    model::TableDetailsModel table;
    table.id = QStringLiteral("4");
    table.name = QStringLiteral("Table 4");
    r.root->get<TableProvider>().selectInactiveTable(table);
    testsupport::await(r.root->get<OrderProvider>().loadCart(
        OrderProvider::LoadCartOptions{.tableNo = QStringLiteral("4")}));
}

QStringList inViewBreaks(QWidget* window, QSize size) {
    QStringList out;
    for (const QString& entry : demolayout::layoutBreaks(window, size))
        if (entry.contains(QStringLiteral("must stay in view")) ||
            entry.startsWith(QStringLiteral("the window is")))
            out << entry;
    return out;
}

} // namespace

Q_DECLARE_METATYPE(CartKind)

class CartInViewTest : public QObject {
    Q_OBJECT

private slots:
    void totalAndPayNowStayInView_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<CartKind>("kind");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("marked"); // what must show whole, by object name
        // The rest of the panel's foot, held whole in view as well, by object name or the text
        // it shows: the top of the totals, the points and voucher controls, the split banner
        // and the other buttons.
        QTest::addColumn<QStringList>("foot");
        const QStringList both = {QStringLiteral("totalRow"), QStringLiteral("payNowButton")};
        const QString food = QStringLiteral("Food Total");
        const QStringList buttons = {QStringLiteral("resetButton"),
                                     QStringLiteral("clearCartButton"),
                                     QStringLiteral("splitPaymentButton")};
        const QStringList local =
            QStringList{food, QStringLiteral("voucherInput"), QStringLiteral("voucherButton")} +
            buttons;
        const QStringList reduced =
            QStringList{food, QStringLiteral("Earn 25 points with this order"),
                        QStringLiteral("Remove points"), QStringLiteral("Remove Voucher")} +
            buttons;
        const QStringList waiter = {food, QStringLiteral("resetButton"),
                                    QStringLiteral("clearCartButton")};
        const QStringList split =
            QStringList{food, QStringLiteral("splitBanner"), QStringLiteral("voucherInput")} +
            buttons;
        for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
            const QByteArray at = QByteArray::number(size.width()) + ' ';
            QTest::newRow(at + "one line") << size << CartKind::Local << 1 << both << local;
            QTest::newRow(at + "three lines") << size << CartKind::Local << 3 << both << local;
            QTest::newRow(at + "twelve lines") << size << CartKind::Local << 12 << both << local;
            QTest::newRow(at + "voucher and points, one line")
                << size << CartKind::VoucherTable << 1 << both << reduced;
            QTest::newRow(at + "voucher and points, twelve lines")
                << size << CartKind::VoucherTable << 12 << both << reduced;
            QTest::newRow(at + "waiter, twelve lines")
                << size << CartKind::Waiter << 12 << both << waiter;
            QTest::newRow(at + "split in progress, twelve lines")
                << size << CartKind::Split << 12 << QStringList{QStringLiteral("totalRow")}
                << split;
        }
    }

    void totalAndPayNowStayInView() {
        QFETCH(QSize, size);
        QFETCH(CartKind, kind);
        QFETCH(int, lines);
        QFETCH(QStringList, marked);
        QFETCH(QStringList, foot);
        ordersroot::OrdersRoot r(size.width());
        QWidget* window = r.root->window();
        window->resize(size);
        QTRY_VERIFY(window->findChild<view::Cart*>() != nullptr);
        auto* cart = window->findChild<view::Cart*>();
        OrderProvider& order = r.root->get<OrderProvider>();
        switch (kind) {
        case CartKind::Local:
        case CartKind::Split:
            fillLocalCart(order, lines);
            if (kind == CartKind::Split)
                order.setSplitInProgress(true);
            break;
        case CartKind::VoucherTable: {
            model::CustomerDetailsModel ada;
            ada.clientId = QStringLiteral("77");
            ada.firstName = QStringLiteral("Ada");
            ada.lastName = QStringLiteral("Lovelace");
            ada.availablePoints = 500;
            ada.availablePointsLabel = QStringLiteral("Ada has 500 points");
            r.root->get<CustomerInfoProvider>().setSelectedCustomer(ada);
            order.enableActiveTableCartMode(true); // the table's cart lives on the back end
            loadTableCart(r, lines, true);
            break;
        }
        case CartKind::Waiter:
            testsupport::await(
                LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("waiter"))));
            testsupport::await(r.settings.setUserDetails(apptest::user(QStringLiteral("waiter"))));
            loadTableCart(r, lines, false);
            break;
        }
        QTRY_COMPARE(cart->lineWidgets().size(), lines);
        // The lines have the room that is left, at least one whole line of it.
        const auto* lineArea = cart->findChild<QAbstractScrollArea*>(QStringLiteral("cartScroll"));
        QVERIFY(lineArea);
        const auto tallestLine = [cart] {
            int tallest = 0;
            for (const view::CartItemWidget* line : cart->lineWidgets())
                tallest = std::max(tallest, line->height());
            return tallest;
        };
        const int tallest = tallestLine();
        QTRY_VERIFY2(tallestLine() > 0 && lineArea->viewport()->height() >= tallestLine(),
                     qPrintable(QStringLiteral("lines shown in %1 px, a line is %2 px")
                                    .arg(lineArea->viewport()->height())
                                    .arg(tallest)));
        // Then, with the lines in the room they have, nothing on the screen is cut or squeezed.
        QTRY_VERIFY2(demolayout::layoutBreaks(window, size).isEmpty(),
                     qPrintable(demolayout::layoutBreaks(window, size).join(QLatin1Char('\n'))));

        // Every marked widget the panel shows, by name: none may be missing.
        QStringList shown;
        for (const QWidget* widget : window->findChildren<QWidget*>())
            if (ui::mustStayInView(widget) && widget->isVisible())
                shown << widget->objectName();
        shown.sort();
        QStringList wanted = marked;
        wanted.sort();
        QCOMPARE(shown, wanted);

        if (const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT"); !folder.isEmpty()) {
            QDir().mkpath(folder + QStringLiteral("/demo_layout"));
            window->grab().save(folder + QStringLiteral("/demo_layout/cart %1.png")
                                             .arg(QString::fromLatin1(QTest::currentDataTag())));
        }

        // The rest of the foot is held to the same check as the marked ones.
        for (const QString& part : foot) {
            QList<QWidget*> found;
            for (QWidget* widget : cart->findChildren<QWidget*>()) {
                const auto* button = qobject_cast<const QAbstractButton*>(widget);
                const auto* label = qobject_cast<const QLabel*>(widget);
                if (widget->isVisible() &&
                    (widget->objectName() == part || (button && button->text() == part) ||
                     (label && label->text() == part)))
                    found << widget;
            }
            QVERIFY2(found.size() == 1,
                     qPrintable(part + QStringLiteral(" shown %1 times").arg(found.size())));
            ui::markMustStayInView(found.first());
        }

        // Whatever is scrolled, to its top or its end, shows them whole.
        const QList<QAbstractScrollArea*> areas = window->findChildren<QAbstractScrollArea*>();
        for (const bool toEnd : {false, true}) {
            for (QAbstractScrollArea* area : areas)
                area->verticalScrollBar()->setValue(toEnd ? area->verticalScrollBar()->maximum()
                                                          : 0);
            QCoreApplication::processEvents();
            const QStringList breaks = inViewBreaks(window, size);
            QVERIFY2(breaks.isEmpty(),
                     qPrintable((toEnd ? QStringLiteral("scrolled to the end:\n")
                                       : QStringLiteral("scrolled to the top:\n")) +
                                breaks.join(QLatin1Char('\n'))));
        }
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
        QPointer<QPushButton> payNow = cart->findChild<QPushButton*>(QStringLiteral("payNowButton"));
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
        auto* bar = window->findChild<QWidget*>(QStringLiteral("retailBottomBar"));
        // The bar marks the button that takes the cart to payment, and only it.
        QStringList marked;
        for (const QWidget* widget : window->findChildren<QWidget*>())
            if (ui::mustStayInView(widget) && widget->isVisible())
                marked << widget->objectName();
        QCOMPARE(marked, QStringList{QStringLiteral("proceedButton")});
        // Every control whole in the bar, each once (an old column left in the bar shows them
        // twice), once the bar has taken the height its new content asks for.
        int controls = 0;
        const auto barBreaks = [window, bar, &controls] {
            QStringList out;
            controls = 0;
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
        for (const QAbstractScrollArea* area : bar->findChildren<QAbstractScrollArea*>())
            QVERIFY2(!area->verticalScrollBar()->isVisible(), "the bar scrolls");
    }
};

POS_TEST_CLASS(CartInViewTest)
#include "tst_cart_in_view.moc"
