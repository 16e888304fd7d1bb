// The table screens over the real state objects, FakeBackend over HTTPS and real SQLite files:
// the grid, a table's bill, the move dialog, the checkout button and the add table page, with
// pictures of each at desktop and phone widths.
#include "answer_delay.h"
#include "cart_fixture.h"
#include "cart_replies.h"
#include "data/local_database.h"
#include "kiosk_root.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cart_panel/cart_line_model.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "table_replies.h"
#include "test_registry.h"
#include "view/cart/active_orders_cart_item_widget.h"
#include "view/cart/table_dropdown.h"
#include "view/table/active_orders_page.h"
#include "view/table/add_table_page.h"
#include "view/table/table_grid_view.h"

#include "app/navigator.h"
#include "providers/bottom_bar/bottom_bar_provider.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/drawer_entries.h"
#include "view/home/sidebar_drawer.h"

#include <QComboBox>
#include <QCoroTimer>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using carttest::await;
using carttest::CartFixture;
using namespace carttest::replies;
using tabletest::tableJson;
using tabletest::tablesReply;

namespace {

struct Screens {
    explicit Screens(const QString& type)
        : f(type) {
        await(settings.load());
        deps.cart.appSettings = &settings;
        deps.cart.order = &f.order();
        deps.cart.tables = &f.tables();
        deps.cart.feedback = &f.feedback;
        deps.popPage = [this] { ++pops; };
        f.backend.setReply("POST", "/AvailableTables",
                           tablesReply({tableJson("1", "Table 1"), tableJson("2", "Table 2"),
                                        tableJson("4", "Window 4")}));
        f.backend.setReply("POST", "/ActiveTables", tablesReply({tableJson("3", "Table 3")}));
        f.backend.setReply("POST", "/loadCart",
                           cartReply(FakeJson::array({serverLine("5", 2, 4.5)}), "c-3"));
        f.backend.setReply("POST", "/loadCart_cashier",
                           cartReply(FakeJson::array({serverLine("5", 2, 4.5)}), "c-3"));
        await(f.tables().getTables());
        f.backend.clearRequests();
    }
    CartFixture f;
    AppSettingsProvider settings;
    view::TableDeps deps;
    int pops = 0;
    QWidget home; // the screen the drawer opened the table pages over
};

QList<QPushButton*> tiles(QWidget* grid) {
    QList<QPushButton*> out;
    for (QPushButton* b : grid->findChildren<QPushButton*>())
        if (b->property("tableId").isValid())
            out << b;
    return out;
}

QPushButton* tile(QWidget* grid, const QString& id) {
    for (QPushButton* b : tiles(grid))
        if (b->property("tableId").toString() == id)
            return b;
    return nullptr;
}

QStringList tileNames(QWidget* grid) {
    QStringList out;
    for (QPushButton* b : tiles(grid))
        out << b->text();
    return out;
}

// The rows under a bill's lines, "label = value", as the page shows them.
QStringList billRows(QWidget* page) {
    const QList<QLabel*> labels = page->findChildren<QLabel*>(QStringLiteral("billRowLabel"));
    const QList<QLabel*> values = page->findChildren<QLabel*>(QStringLiteral("billRowValue"));
    QStringList out;
    for (int i = 0; i < labels.size() && i < values.size(); ++i)
        out << labels[i]->text() + QStringLiteral(" = ") + values[i]->text();
    return out;
}

// A bill whose lines (none or one) carry a discount, a voucher and redeemed points.
FakeReply offersReply(bool withLines) {
    FakeJson details = FakeJson::object();
    details["cart_id"] = "c-5";
    details["data"] = FakeJson::object();
    details["data"]["item"] =
        withLines ? FakeJson::array({serverLine("5", 2, 4.5)}) : FakeJson::array();
    details["data"]["total"] = J(kTotal);
    details["data"]["total"]["discounted_amount"] = 2;
    details["data"]["total"]["voucher_type"] = "SAVE5";
    details["data"]["total"]["less_voucher"] = 5;
    if (!withLines) {
        for (const char* key : {"subtotal", "taxable_total", "total"})
            details["data"]["total"][key] = 0;
    }
    details["cart_details"] = cart::emptyCartDetails().toJson();
    details["cart_details"]["points_apply"] = "100 &amp; more";
    details["cart_details"]["points_amount"] = "1.5";
    return FakeReply::envelope(1, "ok", details);
}

// A line of a table's bill (2 units), with a discounted or a variable price when given.
FakeJson billLine(double normal, double discounted = 0, const std::string& variable = "") {
    FakeJson line = serverLine("5", 2, normal);
    line["discounted_price"] = discounted > 0 ? discounted : normal;
    if (!variable.empty())
        line["variable_price"] = variable;
    return line;
}

QList<view::ActiveOrdersCartItemWidget*> billLines(QWidget* page) {
    return page->findChildren<view::ActiveOrdersCartItemWidget*>();
}

// Opens the occupied table 3 on the page and waits for its bill with both buttons.
void openTable3(view::ActiveOrdersPage& page) {
    page.show();
    QTest::mouseClick(tile(page.grid(), "3"), Qt::LeftButton);
    QTRY_VERIFY(page.checkoutButton() && page.checkoutButton()->isEnabled());
}

// A line in the main cart, stored as the cart engine stores it; its local cart id.
QString mainCartWithALine(OrderProvider& order) {
    const QString id = order.ensureLocalCartId();
    CartFixture::storeCart(id, {carttest::line("1", "1", "10.00")});
    order.loadCartLocally(id);
    return id;
}

// The cart loads sent for that table number.
int cartLoadsOf(const testsupport::FakeBackend& backend, const QString& tableNo) {
    int count = 0;
    for (const testsupport::RecordedRequest& request : backend.requests())
        if (request.apiPath.startsWith(QStringLiteral("/loadCart")) &&
            request.queryValue(QStringLiteral("table_number")) == tableNo)
            ++count;
    return count;
}

// The "Table orders" screen as the side drawer of the application's own root opens it (the
// phone's bottom bar's drawer at phone width); null when it did not open.
view::ActiveOrdersPage* tableOrdersFromTheDrawer(kiosktest::KioskRoot& r, bool phone) {
    if (!QTest::qWaitFor([&r] { return r.root->home()->currentPage() != nullptr; }))
        return nullptr;
    view::SidebarDrawer* drawer = nullptr;
    if (phone) {
        auto* bar = qobject_cast<view::BottomNavBarMobile*>(r.root->home()->currentPage());
        if (!bar)
            return nullptr;
        QTest::mouseClick(bar->menuButton(), Qt::LeftButton);
        drawer = bar->drawer();
    } else {
        auto* shell = qobject_cast<view::HomeShell*>(r.root->home()->currentPage());
        if (!shell)
            return nullptr;
        QTest::mouseClick(shell->menuButton(), Qt::LeftButton);
        drawer = shell->drawer();
    }
    QTest::mouseClick(drawer->item(view::DrawerEntry::TableOrders), Qt::LeftButton);
    auto* page = qobject_cast<view::ActiveOrdersPage*>(r.root->navigator().currentPage());
    if (!page || (qobject_cast<view::ActiveOrdersPageMobile*>(page) != nullptr) != phone)
        return nullptr;
    return page;
}

void picture(QWidget* widget, const QString& name) {
    QApplication::processEvents();
    const QString dir =
        qEnvironmentVariable("POS_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/tables");
    QDir().mkpath(dir);
    QVERIFY(widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace

class TableScreensTest : public QObject {
    Q_OBJECT
private slots:
    // Two reloads overlap and the first one's free list arrives last: the grid shows the second.
    void gridShowsTheLatestLoad() {
        Screens s(QStringLiteral("cashier"));
        view::TableGridView grid(s.deps, false);
        s.f.backend.enqueueReply(
            "POST", "/AvailableTables",
            tablesReply({tableJson("8", "Old 8")}).delayed(std::chrono::milliseconds(400)));
        s.f.backend.enqueueReply("POST", "/AvailableTables",
                                 tablesReply({tableJson("9", "New 9")}));
        bool firstDone = false;
        auto first = testsupport::flagWhenDone(s.f.tables().getTables(), &firstDone);
        QTRY_COMPARE(s.f.backend.requestsTo("/AvailableTables").size(), 1);
        await(s.f.tables().getTables());
        QTRY_VERIFY(firstDone);
        QTRY_COMPARE(tileNames(&grid), QStringList({"Table 3", "New 9"}));
    }

    // Where a tap on a tile of the table orders grid leads.
    void gridTaps_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("tableId");
        QTest::addColumn<bool>("opens");
        QTest::newRow("waiter, occupied") << "waiter"
                                          << "3" << true;
        QTest::newRow("waiter, free") << "waiter"
                                      << "1" << false;
        QTest::newRow("cashier, free") << "cashier"
                                       << "1" << true;
    }
    void gridTaps() {
        QFETCH(QString, userType);
        QFETCH(QString, tableId);
        QFETCH(bool, opens);
        Screens s(userType);
        view::ActiveOrdersPage page(s.deps, nullptr);
        page.resize(1280, 800);
        QTest::mouseClick(tile(page.grid(), tableId), Qt::LeftButton);
        QCOMPARE(s.f.tables().hasSelectedTable(), opens);
        if (opens) {
            QCOMPARE(s.f.tables().selectedActiveTable().id, tableId);
            QTRY_VERIFY(!s.f.backend.requests().isEmpty());
        } else {
            QCOMPARE(s.f.feedback.lastMessage(), tables::kNotActiveTable);
            QVERIFY(s.f.feedback.sounds.isEmpty());
            QTest::qWait(30);
            QVERIFY(s.f.backend.requests().isEmpty());
        }
    }

    // Deleting a table on the add table page asks first; "No" sends nothing.
    void deleteNoSendsNothing() {
        Screens s(QStringLiteral("cashier"));
        view::AddTablePage page(s.deps, nullptr);
        page.resize(1280, 800);
        QPushButton* remove = nullptr;
        for (QPushButton* b : page.findChildren<QPushButton*>("deleteTable"))
            if (b->property("tableId").toString() == "2")
                remove = b;
        QVERIFY(remove);
        // An occupied table has no delete icon.
        for (QPushButton* b : page.findChildren<QPushButton*>("deleteTable"))
            QVERIFY(b->property("tableId").toString() != "3");
        s.f.feedback.confirmAnswers = {false};
        QTest::mouseClick(remove, Qt::LeftButton);
        QTRY_COMPARE(s.f.feedback.confirmations.size(), 1);
        QVERIFY(s.f.feedback.confirmations.first().contains("Table 2"));
        QTest::qWait(30);
        QVERIFY(s.f.backend.requestsTo("/deleteTable").isEmpty());
    }

    // The move dialog: a free tile moves the order whoever taps it; a refused move leaves the
    // page on the table it came from, chosen again by its id once the tables are reloaded.
    void moveDialog_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shownId");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("waiter, moved") << "waiter" << 1 << "1"
                                       << "Table 1";
        QTest::newRow("cashier, moved") << "cashier" << 1 << "1"
                                        << "Table 1";
        QTest::newRow("waiter, refused: stays") << "waiter" << 2 << "3"
                                                << "Table 3";
        QTest::newRow("cashier, refused: stays") << "cashier" << 2 << "3"
                                                 << "Table 3";
    }
    void moveDialog() {
        QFETCH(QString, userType);
        QFETCH(int, code);
        QFETCH(QString, shownId);
        QFETCH(QString, shownName);
        Screens s(userType);
        view::ActiveOrdersPage page(s.deps, nullptr);
        page.resize(1280, 800);
        openTable3(page);
        const QString answer = code == 1 ? QStringLiteral("Table changed successfully.")
                                         : QStringLiteral("Table 1 already has an open order.");
        s.f.backend.setReply("POST", "/UpdateTable", FakeReply::envelope(code, answer));
        s.f.backend.clearRequests();
        s.f.feedback.messages.clear();
        s.f.feedback.sounds.clear();
        QTest::mouseClick(page.changeTableButton(), Qt::LeftButton);
        QPointer<QDialog> dialog = page.findChild<QDialog*>(QStringLiteral("tableChangePopup"));
        QVERIFY(dialog);
        QTest::mouseClick(tile(dialog, "1"), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        const QList<testsupport::RecordedRequest> moves = s.f.backend.requestsTo("/UpdateTable");
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.first().queryValue("table_number"), QStringLiteral("1"));
        QCOMPARE(moves.first().queryValue("old_table_number"), QStringLiteral("3"));
        QVERIFY(s.f.tables().hasSelectedTable());
        QCOMPARE(s.f.tables().selectedActiveTable().id, shownId);
        const QString cartPath = userType == QLatin1String("cashier")
                                     ? QStringLiteral("/loadCart_cashier")
                                     : QStringLiteral("/loadCart");
        QVERIFY(!s.f.backend.requestsTo(cartPath).isEmpty());
        QCOMPARE(s.f.backend.requestsTo(cartPath).last().queryValue("table_number"), shownId);
        QTRY_VERIFY(page.checkoutButton() && page.checkoutButton()->isEnabled());
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("billTableName"))->text(), shownName);
        QVERIFY(s.f.feedback.openPopups.isEmpty());
        QVERIFY(!s.f.feedback.messages.isEmpty());
        QCOMPARE(s.f.feedback.messages.first().text, answer);
        if (code == 1) {
            QCOMPARE(s.f.feedback.messages.first().color, feedback::kSuccessGreen);
        } else {
            // The button's sound for "Change Table", then the refusal's.
            QCOMPARE(s.f.feedback.sounds,
                     QList<feedback::Sound>({feedback::Sound::Button, feedback::Sound::Failure}));
            for (const auto& shown : s.f.feedback.messages)
                QVERIFY(shown.text != OrderProvider::kOtherUsersCart);
        }
    }

    // "Proceed" asks before a main cart with lines (and its stored copy) is replaced by the
    // bill; "No" changes nothing.
    void proceed_data() {
        QTest::addColumn<bool>("cartHasLines");
        QTest::addColumn<bool>("answer");
        QTest::newRow("empty cart") << false << true;
        QTest::newRow("lines, yes") << true << true;
        QTest::newRow("lines, no") << true << false;
    }
    void proceed() {
        QFETCH(bool, cartHasLines);
        QFETCH(bool, answer);
        Screens s(QStringLiteral("cashier"));
        view::ActiveOrdersPage page(s.deps, &s.home);
        page.resize(1280, 800);
        openTable3(page);
        OrderProvider& o = s.f.order();
        const QString localId = cartHasLines ? mainCartWithALine(o) : QString();
        QTest::qWait(20);
        QTRY_VERIFY(page.checkoutButton() && page.checkoutButton()->isEnabled());
        s.f.feedback.confirmAnswers = {answer};
        s.f.backend.clearRequests();
        QTest::mouseClick(page.checkoutButton(), Qt::LeftButton);
        QCOMPARE(s.f.feedback.confirmations.size(), cartHasLines ? 1 : 0);
        if (!answer) {
            QTest::qWait(50);
            QCOMPARE(s.pops, 0);
            QVERIFY(s.f.backend.requests().isEmpty());
            QCOMPARE(o.onlineCartItems().size(), 1);
            QVERIFY(LocalDatabase::getCartSnapshotBundle(localId));
            QCOMPARE(s.f.tables().selectedInactiveTableName(), TableProvider::kSelectATable);
            QVERIFY(!o.isActiveTableCartMode());
            return;
        }
        QCOMPARE(s.pops, 1);
        QTRY_COMPARE(cartLoadsOf(s.f.backend, "3"), 1);
        QCOMPARE(s.f.tables().selectedInactiveTable().id, QStringLiteral("3"));
        QVERIFY(o.isActiveTableCartMode());
        QCOMPARE(o.orderCategory(), OrderCategory::dinein);
        QTRY_COMPARE(o.onlineCartItems().size(), 1);
        QCOMPARE(o.onlineCartItems().first().itemId, QStringLiteral("5"));
        if (cartHasLines)
            QVERIFY(!LocalDatabase::getCartSnapshotBundle(localId));
    }

    // A second tap on "Proceed" while the first still waits for its answer does nothing.
    void proceedTakesOneTap() {
        Screens s(QStringLiteral("cashier"));
        view::ActiveOrdersPage page(s.deps, &s.home);
        page.resize(1280, 800);
        openTable3(page);
        mainCartWithALine(s.f.order());
        QTest::qWait(20);
        QTRY_VERIFY(page.checkoutButton() && page.checkoutButton()->isEnabled());
        QPointer<view::ActiveOrdersCheckoutButton> button = page.checkoutButton();
        const testsupport::AnswerDelay slowAnswer(std::chrono::milliseconds(200));
        s.f.backend.clearRequests();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        button->proceed();
        QTRY_COMPARE(s.pops, 1);
        // The answer is slowed on purpose; on a loaded machine it can take longer than the pause
        // below, so wait for the one load first and only then check that no second one follows.
        QTRY_COMPARE(cartLoadsOf(s.f.backend, "3"), 1);
        QTest::qWait(300);
        QCOMPARE(s.f.feedback.confirmations.size(), 1);
        QCOMPARE(s.pops, 1);
        QCOMPARE(cartLoadsOf(s.f.backend, "3"), 1);
    }

    // The rows under a bill on the page: the deductions in the own cart's order and form, the
    // points with their text decoded; a bill without lines has no totals and no buttons.
    void billRowsOnThePage_data() {
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<QStringList>("rows");
        const QStringList offers{"Less Voucher (SAVE5) = ($5.00)", "Discount = ($2.00)",
                                 "Points (100 & more) = ($1.5)"};
        QTest::newRow("lines") << true
                               << offers + QStringList{"Subtotal = $20.00", "GST: = $2.50",
                                                       "Total = $22.50"};
        QTest::newRow("no lines: no totals, no buttons") << false << offers;
    }
    void billRowsOnThePage() {
        QFETCH(bool, withLines);
        QFETCH(QStringList, rows);
        Screens s(QStringLiteral("cashier"));
        s.f.backend.setReply("POST", "/loadCart_cashier", offersReply(withLines));
        view::ActiveOrdersPage page(s.deps, nullptr);
        page.resize(1280, 800);
        QTest::mouseClick(tile(page.grid(), "3"), Qt::LeftButton);
        QTRY_COMPARE(billRows(&page), rows);
        QCOMPARE(page.checkoutButton() != nullptr, withLines);
        QCOMPARE(page.changeTableButton() != nullptr, withLines);
    }

    // The delete and "Update" of a bill's second line name the bill's table (3), not the table
    // chosen for the cart (1), and that line's own row: on a bill answered as an object keyed
    // by row ("17", "18") the key, never the line's position.
    void billLineNamesTheBillsTable_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<QString>("row");
        for (const bool keyed : {false, true}) {
            const QString row = keyed ? QStringLiteral("18") : QStringLiteral("1");
            const char* bill = keyed ? "bill keyed by row" : "bill as a list";
            QTest::addRow("waiter, delete, %s", bill)
                << "waiter" << false << "/removeCartItem" << keyed << row;
            QTest::addRow("waiter, update, %s", bill)
                << "waiter" << true << "/addToCart" << keyed << row;
            QTest::addRow("cashier, delete, %s", bill)
                << "cashier" << false << "/removeCartItem_cahier_for_waiterorder" << keyed << row;
            QTest::addRow("cashier, update, %s", bill)
                << "cashier" << true << "/addToCart_cashier" << keyed << row;
        }
    }
    void billLineNamesTheBillsTable() {
        QFETCH(QString, userType);
        QFETCH(bool, update);
        QFETCH(QString, path);
        QFETCH(bool, keyed);
        QFETCH(QString, row);
        Screens s(userType);
        FakeJson first = billLine(4.5);
        first["item_name"] = "Soup";
        FakeJson second = billLine(4.0, 0, "2");
        second["item_id"] = "6";
        second["item_name"] = "Prawns by weight";
        FakeJson lines = FakeJson::array({first, second});
        if (keyed) {
            first.erase("row_id");
            second.erase("row_id");
            lines = FakeJson::object();
            lines["17"] = first;
            lines["18"] = second;
        }
        const FakeReply bill = cartReply(lines, "c-3");
        s.f.backend.setReply("POST", "/loadCart", bill);
        s.f.backend.setReply("POST", "/loadCart_cashier", bill);
        s.f.backend.setReply("POST", path, FakeReply::envelope(1, "done"));
        s.f.tables().setTable(QStringLiteral("Table 1"));
        view::ActiveOrdersPage page(s.deps, &s.home);
        page.resize(1280, 800);
        openTable3(page);
        QCOMPARE(s.f.tables().selectedInactiveTable().id, QStringLiteral("1"));
        QCOMPARE(billLines(&page).size(), 2);
        view::ActiveOrdersCartItemWidget* line = billLines(&page).at(1);
        QVERIFY(line->findChild<QLabel*>(QStringLiteral("lineName"))->text().contains("Prawns"));
        s.f.backend.clearRequests();
        if (update) {
            QVERIFY(line->quantityEntry() && line->updateButton());
            line->quantityEntry()->setText(QStringLiteral("3"));
            QTest::mouseClick(line->updateButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(line->deleteButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(s.f.backend.requestsTo(path).size(), 1);
        const testsupport::RecordedRequest sent = s.f.backend.requestsTo(path).first();
        QCOMPARE(sent.queryValue("table_number"), QStringLiteral("3"));
        if (update) {
            QVERIFY(sent.hasForm(QStringLiteral("row")));
            QCOMPARE(sent.formValue(QStringLiteral("row")), row);
            QCOMPARE(sent.formValue(QStringLiteral("item_id")), QStringLiteral("6"));
        } else {
            QVERIFY(sent.hasQuery(QStringLiteral("row")));
            QCOMPARE(sent.queryValue(QStringLiteral("row")), row);
        }
    }

    // "Update" on a weighed line of a bill sends the amount as typed and the price of that
    // amount at the line's normal price, per unit of its weighed amount (2): a discount on the
    // line changes neither.
    void billLineUpdateSendsTheTypedAmount_data() {
        QTest::addColumn<double>("discounted"); // 0: not discounted
        QTest::addColumn<QString>("lineAmount"); // the weighed amount the bill line holds
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message"); // empty: the update is sent
        QTest::newRow("weighed, 2.5") << 0.0 << QStringLiteral("2") << "2.5"
                                      << "2.5"
                                      << "10.0|Large|3" << QString();
        QTest::newRow("weighed and discounted, 2.5") << 6.0 << QStringLiteral("2") << "2.5"
                                                     << "2.5"
                                                     << "10.0|Large|3" << QString();
        QTest::newRow("weighed, \" 3 \"") << 0.0 << QStringLiteral("2") << " 3 "
                                         << "3.0"
                                         << "12.0|Large|3" << QString();
        QTest::newRow("weighed and discounted, 0.75") << 6.0 << QStringLiteral("2") << "0.75"
                                                      << "0.75"
                                                      << "3.0|Large|3" << QString();
        // Nothing is sent for an amount of 0, typed or held by the line (it cannot be priced per
        // unit): the user is told.
        QTest::newRow("weighed, 0") << 0.0 << QStringLiteral("2") << "0" << QString() << QString()
                                    << cartline::kQuantityZero;
        QTest::newRow("weighed line holding 0.00, 2.5")
            << 0.0 << QStringLiteral("0.00") << "2.5" << QString() << QString()
            << OrderProvider::kLineHoldsNoAmount;
        QTest::newRow("weighed and discounted line holding 0.00, 2.5")
            << 6.0 << QStringLiteral("0.00") << "2.5" << QString() << QString()
            << OrderProvider::kLineHoldsNoAmount;
    }
    void billLineUpdateSendsTheTypedAmount() {
        QFETCH(double, discounted);
        QFETCH(QString, lineAmount);
        QFETCH(QString, typed);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, message);
        Screens s(QStringLiteral("cashier"));
        FakeJson weighed = billLine(8.0, discounted, lineAmount.toStdString());
        weighed["qty"] = 1;
        weighed["size_words"] = "Large";
        weighed["size_id"] = 3;
        weighed["discount"] = discounted > 0 ? "2.00" : "0";
        s.f.backend.setReply("POST", "/loadCart_cashier",
                             cartReply(FakeJson::array({billLine(4.5), weighed}), "c-3"));
        s.f.backend.setReply("POST", "/addToCart_cashier", FakeReply::envelope(1, "done"));
        view::ActiveOrdersPage page(s.deps, &s.home);
        page.resize(1280, 800);
        openTable3(page);
        QCOMPARE(billLines(&page).size(), 2);
        view::ActiveOrdersCartItemWidget* line = billLines(&page).at(1);
        QVERIFY(line->quantityEntry() && line->updateButton());
        s.f.backend.clearRequests();
        line->quantityEntry()->setText(typed);
        s.f.feedback.messages.clear();
        QTest::mouseClick(line->updateButton(), Qt::LeftButton);
        if (!message.isNull()) {
            QTRY_VERIFY(!s.f.feedback.messages.isEmpty());
            QCOMPARE(s.f.feedback.lastMessage(), message);
            // A request that still left after the message would reach the back end only after
            // a few turns of the event loop: the count waits for the page to have settled.
            QTRY_VERIFY(!s.f.order().isActiveCartUpdateCountLoading());
            QTest::qWait(300);
            QCOMPARE(s.f.backend.requestsTo("/addToCart_cashier").size(), 0);
            QVERIFY(!s.f.order().isActiveCartUpdateCountLoading());
            QCOMPARE(s.f.feedback.lastMessage(), message);
            return;
        }
        QTRY_COMPARE(s.f.backend.requestsTo("/addToCart_cashier").size(), 1);
        const testsupport::RecordedRequest sent =
            s.f.backend.requestsTo("/addToCart_cashier").first();
        QCOMPARE(sent.formValue(QStringLiteral("qty")), qty);
        QCOMPARE(sent.formValue(QStringLiteral("variable_price")), qty);
        QCOMPARE(sent.formValue(QStringLiteral("price")), price);
        QCOMPARE(sent.formValue(QStringLiteral("row")), QStringLiteral("1"));
        QCOMPARE(sent.queryValue(QStringLiteral("table_number")), QStringLiteral("3"));
    }

    // Removing the bill's last line goes back to the grid and reloads both lists of tables;
    // a cashier stays on the screen. So it does when the main cart has lines of its own (the
    // cart's table, Table 1, chosen): the table chosen for the cart goes when no table is
    // occupied any more ("/ActiveTables" code 2), and otherwise only by the free list's rules
    // (a waiter with lines keeps it, a cashier's free list replaces it). A line removed from a
    // bill of two is not the last: the bill stays on screen with the other line, no table list
    // is reloaded and the cart's table stays chosen.
    void lastLineRemovedBackToTheGrid_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<bool>("mainCartHasLines");
        QTest::addColumn<int>("activeCode"); // the occupied tables' answer after the removal
        QTest::addColumn<bool>("choiceKept");
        QTest::addColumn<int>("lineCount"); // the bill's lines before the removal
        for (const QString type : {"waiter", "cashier"}) {
            for (const bool lines : {false, true})
                for (const int code : {1, 2}) {
                    const bool kept = type == QLatin1String("waiter") && lines && code == 1;
                    QTest::addRow("%s, %s, occupied tables: code %d", qPrintable(type),
                                  lines ? "main cart with lines" : "main cart empty", code)
                        << type << lines << code << kept << 1;
                }
            QTest::addRow("%s, main cart with lines, one of two bill lines", qPrintable(type))
                << type << true << 2 << true << 2;
        }
    }
    void lastLineRemovedBackToTheGrid() {
        QFETCH(QString, userType);
        QFETCH(bool, mainCartHasLines);
        QFETCH(int, activeCode);
        QFETCH(bool, choiceKept);
        QFETCH(int, lineCount);
        Screens s(userType);
        const bool cashier = userType == QLatin1String("cashier");
        const QString cartPath =
            cashier ? QStringLiteral("/loadCart_cashier") : QStringLiteral("/loadCart");
        OrderProvider& o = s.f.order();
        s.f.tables().setTable(QStringLiteral("Table 1"));
        if (mainCartHasLines) {
            if (cashier) {
                mainCartWithALine(o);
            } else {
                // A waiter's cart lives on the back end: the chosen table's.
                OrderProvider::LoadCartOptions table1;
                table1.tableNo = QStringLiteral("1");
                await(o.loadCart(table1));
            }
            QCOMPARE(o.onlineCartItems().size(), 1);
        }
        FakeJson other = billLine(3.0);
        other["item_id"] = "6";
        if (lineCount == 2)
            s.f.backend.setReply("POST", cartPath,
                                 cartReply(FakeJson::array({billLine(4.5), other}), "c-3"));
        view::ActiveOrdersPage page(s.deps, &s.home);
        page.resize(1280, 800);
        openTable3(page);
        QVERIFY(page.billView()->isVisible());
        QCOMPARE(billLines(&page).size(), lineCount);
        QCOMPARE(s.f.tables().selectedInactiveTableName(), QStringLiteral("Table 1"));
        s.f.backend.setReply("POST", "/removeCartItem", FakeReply::envelope(1, "Item deleted"));
        s.f.backend.setReply("POST", "/removeCartItem_cahier_for_waiterorder",
                             FakeReply::envelope(1, "Item deleted"));
        s.f.backend.setReply("POST", cartPath,
                             lineCount == 2 ? cartReply(FakeJson::array({other}), "c-3")
                                            : FakeReply::envelope(2, "Cart is empty"));
        s.f.backend.setReply("POST", "/ActiveTables",
                             activeCode == 1 ? tablesReply({tableJson("4", "Window 4")})
                                             : FakeReply::envelope(2, "No tables"));
        s.f.backend.clearRequests();
        QTest::mouseClick(billLines(&page).first()->deleteButton(), Qt::LeftButton);
        if (lineCount == 2) {
            QTRY_COMPARE(s.f.backend.requestsTo(cartPath).size(), 1);
            QTRY_VERIFY(!o.isActiveCartDeletionLoading());
            QTest::qWait(100);
            QVERIFY(s.f.tables().hasSelectedTable());
            QVERIFY(page.billView()->isVisible());
            QCOMPARE(billLines(&page).size(), 1);
            QCOMPARE(s.f.backend.requestsTo("/ActiveTables").size(), 0);
            QCOMPARE(s.f.backend.requestsTo("/AvailableTables").size(), 0);
            QCOMPARE(s.f.tables().selectedInactiveTableName(), QStringLiteral("Table 1"));
            QCOMPARE(s.f.tables().selectedInactiveTable().id, QStringLiteral("1"));
            QCOMPARE(o.onlineCartItems().size(), 1);
            return;
        }
        QTRY_VERIFY(!s.f.tables().hasSelectedTable());
        QTRY_VERIFY(page.grid()->isVisible());
        QTRY_COMPARE(s.f.backend.requestsTo("/ActiveTables").size(), 1);
        QTRY_COMPARE(s.f.backend.requestsTo("/AvailableTables").size(), 1);
        QTRY_VERIFY(!s.f.tables().isLoadingActiveTables());
        QTest::qWait(50);
        QCOMPARE(s.pops, 0);
        QCOMPARE(s.f.backend.requestsTo(cartPath).size(), 1);
        QCOMPARE(s.f.tables().selectedInactiveTableName(),
                 choiceKept ? QStringLiteral("Table 1") : TableProvider::kSelectATable);
        QCOMPARE(s.f.tables().selectedInactiveTable().id,
                 choiceKept ? QStringLiteral("1") : QString(""));
        QVERIFY(!o.isActiveTableCartMode());
        QCOMPARE(o.onlineCartItems().size(), mainCartHasLines ? 1 : 0);
    }

    // A discounted line of a bill shows its total at the discounted price, with the total at the
    // normal price struck through beside it; both totals count the line's add-ons.
    void discountedBillLine_data() {
        QTest::addColumn<double>("discounted");
        // Add-on rows: the first is two at 1.50, the second one at 0.75.
        QTest::addColumn<int>("addons");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("struck"); // null: none
        QTest::addColumn<bool>("phone"); // the page at phone width: the struck total stays beside
        for (const bool phone : {false, true}) {
            const char* size = phone ? "phone" : "desktop";
            QTest::addRow("%s, discounted", size) << 3.5 << 0 << "$7.00"
                                                  << "$9.00" << phone;
            QTest::addRow("%s, not discounted", size) << 0.0 << 0 << "$9.00" << QString() << phone;
            QTest::addRow("%s, discounted, with add-ons", size) << 3.5 << 1 << "$10.00"
                                                                << "$12.00" << phone;
            QTest::addRow("%s, not discounted, with add-ons", size)
                << 0.0 << 1 << "$12.00" << QString() << phone;
            QTest::addRow("%s, discounted, two add-on rows", size) << 3.5 << 2 << "$10.75"
                                                                   << "$12.75" << phone;
            QTest::addRow("%s, not discounted, two add-on rows", size)
                << 0.0 << 2 << "$12.75" << QString() << phone;
        }
    }
    void discountedBillLine() {
        QFETCH(double, discounted);
        QFETCH(int, addons);
        QFETCH(QString, shown);
        QFETCH(QString, struck);
        QFETCH(bool, phone);
        Screens s(QStringLiteral("cashier"));
        FakeJson line = billLine(4.5, discounted);
        const FakeJson addonRows = FakeJson::array({FakeJson{{"addon_name", "Extra cheese"},
                                                             {"addon_category", "Toppings"},
                                                             {"addon_qty", "2"},
                                                             {"addon_price", "1.50"},
                                                             {"sub_item_id", "5"},
                                                             {"subcat_id", 2}},
                                                    FakeJson{{"addon_name", "Chilli oil"},
                                                             {"addon_category", "Sauces"},
                                                             {"addon_qty", "1"},
                                                             {"addon_price", "0.75"},
                                                             {"sub_item_id", "9"},
                                                             {"subcat_id", 3}}});
        if (addons > 0) {
            line["sub_item"] = FakeJson::array();
            for (int i = 0; i < addons; ++i)
                line["sub_item"].push_back(addonRows[std::size_t(i)]);
        }
        s.f.backend.setReply("POST", "/loadCart_cashier",
                             cartReply(FakeJson::array({line}), "c-3"));
        std::unique_ptr<view::ActiveOrdersPage> shownPage =
            phone ? std::make_unique<view::ActiveOrdersPageMobile>(s.deps, &s.home)
                  : std::make_unique<view::ActiveOrdersPage>(s.deps, &s.home);
        view::ActiveOrdersPage& page = *shownPage;
        page.resize(phone ? 400 : 1280, 800);
        openTable3(page);
        view::ActiveOrdersCartItemWidget* shownLine = billLines(&page).first();
        QCOMPARE(shownLine->priceLabel()->text(), shown);
        QCOMPARE(shownLine->struckLabel() != nullptr, !struck.isNull());
        if (shownLine->struckLabel()) {
            QCOMPARE(shownLine->struckLabel()->text(), struck);
            QVERIFY(shownLine->struckLabel()->styleSheet().contains("line-through"));
            // One row, at every width: the struck total beside the line's total, not above it.
            const auto middle = [shownLine](QWidget* label) {
                return label->mapTo(shownLine, label->rect().center()).y();
            };
            QTRY_VERIFY(shownLine->priceLabel()->isVisible());
            QVERIFY(qAbs(middle(shownLine->struckLabel()) - middle(shownLine->priceLabel())) < 4);
        }
    }

    // Two free tables share a name: the picker takes the row chosen, by its id, and loads that
    // table's cart (a waiter's cart lives on the back end).
    void dropdownChoosesById() {
        Screens s(QStringLiteral("waiter"));
        s.f.backend.setReply("POST", "/AvailableTables",
                             tablesReply({tableJson("1", "Table 1"), tableJson("2", "Window"),
                                          tableJson("4", "Window")}));
        await(s.f.tables().getTables());
        s.f.backend.clearRequests();
        view::TableDropdown picker(false, s.deps.cart);
        QCOMPARE(picker.combo()->count(), 4);
        picker.combo()->setCurrentIndex(3);
        emit picker.combo()->activated(3);
        QCOMPARE(s.f.tables().selectedInactiveTable().id, QStringLiteral("4"));
        QCOMPARE(s.f.tables().selectedInactiveTableName(), QStringLiteral("Window"));
        QCOMPARE(picker.combo()->currentIndex(), 3);
        QTRY_COMPARE(cartLoadsOf(s.f.backend, "4"), 1);
        QCOMPARE(cartLoadsOf(s.f.backend, "2"), 0);
    }

    // A cashier's tap on a free table whose cart the back end reports empty, on the screen the
    // side drawer of the application's own root opens: the table becomes the cart's and the
    // screen closes itself, without reloading the tables (which would drop that choice); on a
    // phone the cart tab shows.
    void freeTableTakenOverLeavesTheScreen_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("phone") << 400;
    }
    void freeTableTakenOverLeavesTheScreen() {
        QFETCH(int, width);
        kiosktest::KioskRoot r(true, false, width);
        r.backend.setReply("POST", "/AvailableTables",
                           tablesReply({tableJson("1", "Table 1"), tableJson("2", "Table 2")}));
        r.backend.setReply("POST", "/ActiveTables", tablesReply({tableJson("3", "Table 3")}));
        r.backend.setReply("POST", "/loadCart_cashier", FakeReply::envelope(2, "Cart is empty"));
        const bool phone = width < 650;
        app::Navigator& navigator = r.root->navigator();
        QTRY_VERIFY(r.root->home()->currentPage());
        const int depth = navigator.depth();
        view::ActiveOrdersPage* page = tableOrdersFromTheDrawer(r, phone);
        QVERIFY(page);
        QCOMPARE(navigator.depth(), depth + 1);
        QTRY_VERIFY(tile(page->grid(), "1"));
        TableProvider& tables = r.root->get<TableProvider>();
        QTRY_VERIFY(!tables.isLoadingActiveTables() && !tables.isLoadingInactiveTables());
        const auto tableLoads = [&r] {
            return r.backend.requestsTo("/AvailableTables").size() +
                   r.backend.requestsTo("/ActiveTables").size();
        };
        const qsizetype loadsBefore = tableLoads();

        QTest::mouseClick(tile(page->grid(), "1"), Qt::LeftButton);
        QTRY_COMPARE(navigator.depth(), depth);
        QCOMPARE(tables.selectedInactiveTable().id, QStringLiteral("1"));
        QCOMPARE(tables.selectedInactiveTableName(), QStringLiteral("Table 1"));
        QCOMPARE(r.root->get<OrderProvider>().orderCategory(), OrderCategory::dinein);
        QCOMPARE(r.root->get<BottomBarProvider>().currentIndex(), phone ? 1 : 0);
        QTest::qWait(100);
        QCOMPARE(tableLoads(), loadsBefore);
        QCOMPARE(tables.selectedInactiveTableName(), QStringLiteral("Table 1"));
    }

    // The bill's line edits on the screen the application's own drawer opens, at desktop and
    // phone widths, for a bill keyed by row ("17", "18"): a delete of the second line sends its
    // key, and "Update" of that weighed, discounted line sends the amount as typed (2.5) at the
    // line's normal price.
    void billLineEditsInTheApp_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("update");
        for (const int width : {1280, 400}) {
            const char* size = width < 650 ? "phone" : "desktop";
            QTest::addRow("%s, delete", size) << width << false;
            QTest::addRow("%s, update", size) << width << true;
        }
    }
    void billLineEditsInTheApp() {
        QFETCH(int, width);
        QFETCH(bool, update);
        kiosktest::KioskRoot r(true, false, width);
        r.backend.setReply("POST", "/AvailableTables", tablesReply({tableJson("1", "Table 1")}));
        r.backend.setReply("POST", "/ActiveTables", tablesReply({tableJson("3", "Table 3")}));
        FakeJson soup = billLine(4.5);
        FakeJson prawns = billLine(8.0, 6.0, "2");
        prawns["item_id"] = "6";
        prawns["item_name"] = "Prawns by weight";
        prawns["qty"] = 1;
        prawns["size_words"] = "Large";
        prawns["size_id"] = 3;
        prawns["discount"] = "2.00";
        soup.erase("row_id");
        prawns.erase("row_id");
        FakeJson keyed = FakeJson::object();
        keyed["17"] = soup;
        keyed["18"] = prawns;
        r.backend.setReply("POST", "/loadCart_cashier", cartReply(keyed, "c-3"));
        const QString path = update ? QStringLiteral("/addToCart_cashier")
                                    : QStringLiteral("/removeCartItem_cahier_for_waiterorder");
        r.backend.setReply("POST", path, FakeReply::envelope(1, "done"));
        view::ActiveOrdersPage* page = tableOrdersFromTheDrawer(r, width < 650);
        QVERIFY(page);
        QTRY_VERIFY(tile(page->grid(), "3"));
        // The home's start-up load and the drawer's both over: a table load that lands after the
        // bill has opened drops the bill shown, as it should.
        TableProvider& tables = r.root->get<TableProvider>();
        const auto tableLoadsSettled = [&tables] {
            return !tables.isLoadingActiveTables() && !tables.isLoadingInactiveTables();
        };
        QTRY_VERIFY(tableLoadsSettled());
        QTest::qWait(150);
        QTRY_VERIFY(tableLoadsSettled());
        QTest::mouseClick(tile(page->grid(), "3"), Qt::LeftButton);
        QTRY_COMPARE(billLines(page).size(), 2);
        QTRY_VERIFY(page->checkoutButton() && page->checkoutButton()->isEnabled());
        view::ActiveOrdersCartItemWidget* line = billLines(page).at(1);
        r.backend.clearRequests();
        if (update) {
            QVERIFY(line->quantityEntry() && line->updateButton());
            line->quantityEntry()->setText(QStringLiteral("2.5"));
            QTest::mouseClick(line->updateButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(line->deleteButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(r.backend.requestsTo(path).size(), 1);
        const testsupport::RecordedRequest sent = r.backend.requestsTo(path).first();
        QCOMPARE(sent.queryValue("table_number"), QStringLiteral("3"));
        if (!update) {
            QCOMPARE(sent.queryValue(QStringLiteral("row")), QStringLiteral("18"));
            return;
        }
        QCOMPARE(sent.formValue(QStringLiteral("row")), QStringLiteral("18"));
        QCOMPARE(sent.formValue(QStringLiteral("item_id")), QStringLiteral("6"));
        QCOMPARE(sent.formValue(QStringLiteral("qty")), QStringLiteral("2.5"));
        QCOMPARE(sent.formValue(QStringLiteral("variable_price")), QStringLiteral("2.5"));
        QCOMPARE(sent.formValue(QStringLiteral("price")), QStringLiteral("10.0|Large|3"));
    }

    // Pictures of every table screen at desktop and phone widths.
    void pictures_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("desktop") << 1280 << "desktop";
        QTest::newRow("phone") << 438 << "phone";
    }
    void pictures() {
        QFETCH(int, width);
        QFETCH(QString, suffix);
        Screens s(QStringLiteral("cashier"));
        QWidget window;
        window.resize(width, 860);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view::ActiveOrdersPage* page = width < 650
                                           ? new view::ActiveOrdersPageMobile(s.deps, &window)
                                           : new view::ActiveOrdersPage(s.deps, &window);
        layout->addWidget(page);
        window.show();
        picture(&window, "table-orders-" + suffix);
        QTest::mouseClick(tile(page->grid(), "3"), Qt::LeftButton);
        QTRY_VERIFY(page->checkoutButton() && page->checkoutButton()->isEnabled());
        picture(&window, "table-bill-" + suffix);
        QTest::mouseClick(page->changeTableButton(), Qt::LeftButton);
        QDialog* dialog = window.findChild<QDialog*>("tableChangePopup");
        QVERIFY(dialog);
        picture(dialog, "table-move-" + suffix);
        dialog->reject();
        delete page;
        view::AddTablePage add(s.deps, nullptr);
        add.resize(width, 860);
        add.show();
        picture(&add, "add-table-" + suffix);
    }
};

POS_TEST_CLASS(TableScreensTest)
#include "tst_table_screens.moc"
