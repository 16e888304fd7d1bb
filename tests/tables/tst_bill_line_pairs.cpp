// A line of a table's bill on the "Table orders" screen the application's own side drawer opens,
// with cases chosen by the all-pairs generator: the edit, the kind of line, the user, the shape
// of the bill and the width. One root per user for the whole test function, put back to the
// home screen between rows.
#include "all_pairs.h"
#include "cart_fixture.h"
#include "cart_replies.h"
#include "kiosk_root.h"
#include "table_replies.h"
#include "test_registry.h"

#include "app/navigator.h"
#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "view/cart/active_orders_cart_item_widget.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/drawer_entries.h"
#include "view/home/sidebar_drawer.h"
#include "view/table/active_orders_page.h"
#include "view/table/table_grid_view.h"

#include <QElapsedTimer>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include <map>
#include <memory>

using namespace carttest::replies;
using tabletest::tableJson;
using tabletest::tablesReply;
using testsupport::PairCase;

namespace billpairs {

// Each kind of line, as the bill holds it, with what the line shows and what "Update" with 2.5
// typed sends for it (the price of 2.5 at the line's normal price per weighed unit).
struct LineKind {
    bool weighed;
    double normal;
    double discounted; // 0: not discounted
    int qty;
    int addons;           // add-ons of two at 1.50 each
    bool unreadableAddon; // an add-on whose price is not a number: it adds nothing
    QString shown;
    QString struck;                       // null: no struck total
    QString price;                        // what "Update" with 2.5 sends as "price"
    QString weight = QStringLiteral("2"); // the weighed amount the line was priced for
};

const std::map<QString, LineKind>& lineKinds() {
    static const std::map<QString, LineKind> kinds = {
        {"plain", {false, 4.5, 0, 2, 0, false, "$9.00", QString(), QString()}},
        {"discounted", {false, 4.5, 3.5, 2, 0, false, "$7.00", "$9.00", QString()}},
        {"with add-ons", {false, 4.5, 0, 2, 1, false, "$12.00", QString(), QString()}},
        {"discounted with add-ons", {false, 4.5, 3.5, 2, 1, false, "$10.00", "$12.00", QString()}},
        {"with an unreadable add-on", {false, 4.5, 0, 2, 0, true, "$9.00", QString(), QString()}},
        // A weighed line hides the struck total: only its own total shows.
        {"weighed", {true, 8.0, 0, 1, 0, false, "$8.00", QString(), "10.0|Large|3"}},
        {"weighed and discounted",
         {true, 8.0, 6.0, 1, 0, false, "$6.00", QString(), "10.0|Large|3"}},
        {"weighed and discounted with add-ons",
         {true, 8.0, 6.0, 1, 1, false, "$9.00", QString(), "10.0|Large|3"}},
        // Undiscounted, its add-ons still count towards what it shows.
        {"weighed with add-ons", {true, 8.0, 0, 1, 1, false, "$11.00", QString(), "10.0|Large|3"}},
        // Weighed at less than one unit: the price per unit is more than the line's price.
        {"weighed by a fraction",
         {true, 8.0, 0, 1, 0, false, "$8.00", QString(), "40.0|Large|3", QStringLiteral("0.5")}},
    };
    return kinds;
}

QStringList lineKindNames() {
    return {"plain",
            "discounted",
            "with add-ons",
            "discounted with add-ons",
            "with an unreadable add-on",
            "weighed",
            "weighed and discounted",
            "weighed and discounted with add-ons",
            "weighed with add-ons",
            "weighed by a fraction"};
}

FakeJson lineOfKind(const LineKind& kind) {
    FakeJson line = serverLine("6", kind.qty, kind.normal);
    line["item_name"] = "Prawns";
    line["size_words"] = "Large";
    line["size_id"] = 3;
    line["discounted_price"] = kind.discounted > 0 ? kind.discounted : kind.normal;
    if (kind.discounted > 0)
        line["discount"] = "2.00";
    if (kind.weighed)
        line["variable_price"] = kind.weight.toStdString();
    line["sub_item"] = FakeJson::array();
    for (int i = 0; i < kind.addons; ++i)
        line["sub_item"].push_back(FakeJson{{"addon_name", "Extra cheese"},
                                            {"addon_category", "Toppings"},
                                            {"addon_qty", "2"},
                                            {"addon_price", "1.50"},
                                            {"sub_item_id", "5"},
                                            {"subcat_id", 2}});
    if (kind.unreadableAddon)
        line["sub_item"].push_back(FakeJson{{"addon_name", "Chef's whim"},
                                            {"addon_category", "Toppings"},
                                            {"addon_qty", "1"},
                                            {"addon_price", "ask"},
                                            {"sub_item_id", "8"},
                                            {"subcat_id", 2}});
    return line;
}

// The bill, the position of the line under test on it and the row reference it goes by.
struct Bill {
    FakeJson lines;
    int index;
    QString row;
};

Bill billOfShape(const QString& shape, const FakeJson& line) {
    FakeJson soup = serverLine("5", 2, 4.5);
    soup["item_name"] = "Soup";
    if (shape == u"one line")
        return {FakeJson::array({line}), 0, QStringLiteral("0")};
    if (shape == u"several")
        return {FakeJson::array({soup, line, serverLine("7", 1, 2.0)}), 1, QStringLiteral("1")};
    // Keyed by row: the row's key is the reference, never the position.
    FakeJson keyed = FakeJson::object();
    FakeJson first = soup;
    FakeJson second = line;
    first.erase("row_id");
    second.erase("row_id");
    keyed["17"] = first;
    keyed["18"] = second;
    return {keyed, 1, QStringLiteral("18")};
}

// The "Table orders" screen as the side drawer of the root opens it (the bottom bar's drawer at
// phone width); null when it did not open.
view::ActiveOrdersPage* tableOrdersFromDrawer(kiosktest::KioskRoot& r, bool phone) {
    if (!QTest::qWaitFor([&r, phone] {
            QWidget* home = r.root->home()->currentPage();
            return phone ? qobject_cast<view::BottomNavBarMobile*>(home) != nullptr
                         : qobject_cast<view::HomeShell*>(home) != nullptr;
        }))
        return nullptr;
    view::SidebarDrawer* drawer = nullptr;
    if (phone) {
        auto* bar = qobject_cast<view::BottomNavBarMobile*>(r.root->home()->currentPage());
        QTest::mouseClick(bar->menuButton(), Qt::LeftButton);
        drawer = bar->drawer();
    } else {
        auto* shell = qobject_cast<view::HomeShell*>(r.root->home()->currentPage());
        QTest::mouseClick(shell->menuButton(), Qt::LeftButton);
        drawer = shell->drawer();
    }
    QTest::mouseClick(drawer->item(view::DrawerEntry::TableOrders), Qt::LeftButton);
    auto* page = qobject_cast<view::ActiveOrdersPage*>(r.root->navigator().currentPage());
    if (!page || (qobject_cast<view::ActiveOrdersPageMobile*>(page) != nullptr) != phone)
        return nullptr;
    return page;
}

QPushButton* tableTile(QWidget* grid, const QString& id) {
    for (QPushButton* b : grid->findChildren<QPushButton*>())
        if (b->property("tableId").toString() == id)
            return b;
    return nullptr;
}

// One root for a whole test function (one per user): made for the first row, put back to its
// home screen at the row's width, with a fresh script, for every other.
class SharedTableRoots {
public:
    // A row that failed half-way may leave its root in any state: the next row gets a fresh one.
    kiosktest::KioskRoot& at(const QString& user, int width, bool lastRowFinished) {
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        // The signed-in user lives in the one database: a till has one user at a time, so a row
        // for the other user signs a fresh root in (the rows come grouped by user).
        if (m_function != function || m_user != user || !lastRowFinished) {
            m_root.reset();
            m_root = std::make_unique<kiosktest::KioskRoot>(true, false, width, QString(), user);
            m_function = function;
            m_user = user;
        }
        kiosktest::KioskRoot& r = *m_root;
        while (r.root->navigator().pop()) {
        }
        r.root->window()->resize(width, 800);
        r.backend.setReply("POST", "/AvailableTables", tablesReply({tableJson("1", "Table 1")}));
        r.backend.setReply("POST", "/ActiveTables", tablesReply({tableJson("3", "Table 3")}));
        TableProvider& tables = r.root->get<TableProvider>();
        if (!QTest::qWaitFor([&tables] {
                return !tables.isLoadingActiveTables() && !tables.isLoadingInactiveTables();
            }))
            qWarning() << "the table loads did not settle";
        r.backend.clearRequests();
        return r;
    }
    void reset() { m_root.reset(); }

private:
    std::unique_ptr<kiosktest::KioskRoot> m_root;
    QString m_function;
    QString m_user;
};

} // namespace billpairs

using namespace billpairs;

class BillLinePairsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() {
        m_roots.reset();
        qInfo().noquote() << "bill line rows took" << m_elapsed.elapsed() << "ms";
    }

    // The line's total as shown, and what its edit sends: a delete its row and the bill's table;
    // an "Update" of a weighed line the amount typed and its price at the line's normal price.
    void billLineEdits_data() {
        m_elapsed.start();
        QList<PairCase> rows = testsupport::allPairs(
            {{"edit", {"update", "delete"}},
             {"kind", lineKindNames()},
             {"user", {"waiter", "cashier"}},
             {"bill", {"one line", "several", "keyed by row"}},
             {"width", {"desktop", "phone"}}},
            // Only a weighed line has an amount to update.
            [](const PairCase& c) {
                return !c.is("edit", "update") || lineKinds().at(c["kind"]).weighed;
            },
            // The cases the hand-picked tables were written for.
            {{"update", "weighed and discounted", "cashier", "keyed by row", "desktop"},
             {"update", "weighed and discounted", "cashier", "keyed by row", "phone"},
             {"delete", "weighed and discounted", "cashier", "keyed by row", "phone"},
             {"update", "weighed", "waiter", "several", "desktop"},
             {"delete", "discounted with add-ons", "cashier", "one line", "phone"}},
            // What an edit sends depends on the edit, the line and the user together, and the
            // amount typed on the user and the width together: every triple of those four meets.
            {3, {"edit", "kind", "user", "width"}});
        std::stable_sort(rows.begin(), rows.end(), [](const PairCase& a, const PairCase& b) {
            return a.index("user") < b.index("user");
        });
        testsupport::addPairRows(rows);
    }
    void billLineEdits() {
        QFETCH(PairCase, row);
        const bool phone = row.is("width", "phone");
        const bool cashier = row.is("user", "cashier");
        const bool update = row.is("edit", "update");
        const LineKind& kind = lineKinds().at(row["kind"]);
        kiosktest::KioskRoot& r = m_roots.at(row["user"], phone ? 400 : 1280, m_lastRowFinished);
        m_lastRowFinished = false;
        const Bill bill = billOfShape(row["bill"], lineOfKind(kind));
        const FakeReply loaded = cartReply(bill.lines, "c-3");
        r.backend.setReply("POST", "/loadCart", loaded);
        r.backend.setReply("POST", "/loadCart_cashier", loaded);
        const QString path =
            update ? (cashier ? QStringLiteral("/addToCart_cashier") : QStringLiteral("/addToCart"))
                   : (cashier ? QStringLiteral("/removeCartItem_cahier_for_waiterorder")
                              : QStringLiteral("/removeCartItem"));
        r.backend.setReply("POST", path, FakeReply::envelope(1, "done"));

        view::ActiveOrdersPage* page = tableOrdersFromDrawer(r, phone);
        QVERIFY(page);
        TableProvider& tables = r.root->get<TableProvider>();
        QTRY_VERIFY(tableTile(page->grid(), "3"));
        QTRY_VERIFY(!tables.isLoadingActiveTables() && !tables.isLoadingInactiveTables());
        QTest::mouseClick(tableTile(page->grid(), "3"), Qt::LeftButton);
        QTRY_COMPARE(page->findChildren<view::ActiveOrdersCartItemWidget*>().size(),
                     qsizetype(bill.lines.size()));
        QTRY_VERIFY(page->checkoutButton() && page->checkoutButton()->isEnabled());
        view::ActiveOrdersCartItemWidget* line =
            page->findChildren<view::ActiveOrdersCartItemWidget*>().at(bill.index);
        // The name says how much: a weighed line its weight with the unit beside it, a counted
        // line its size (the weight is not only inside the edit box).
        const QString name = line->findChild<QLabel*>(QStringLiteral("lineName"))->text();
        QVERIFY2(name.contains("Prawns"), qPrintable(name));
        QVERIFY2(name.contains(kind.weighed ? "(" + kind.weight + " Large)" : QString("(Large)")),
                 qPrintable(name));

        // What the line shows.
        QCOMPARE(line->priceLabel()->text(), kind.shown);
        const bool struckShown = line->struckLabel() && !line->struckLabel()->isHidden();
        QCOMPARE(struckShown, !kind.struck.isNull());
        if (struckShown)
            QCOMPARE(line->struckLabel()->text(), kind.struck);
        QCOMPARE(line->quantityEntry() != nullptr && line->updateButton() != nullptr, kind.weighed);

        r.backend.clearRequests();
        if (update) {
            line->quantityEntry()->setText(QStringLiteral("2.5"));
            QTest::mouseClick(line->updateButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(line->deleteButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(r.backend.requestsTo(path).size(), 1);
        const testsupport::RecordedRequest sent = r.backend.requestsTo(path).first();
        QCOMPARE(sent.queryValue("table_number"), QStringLiteral("3"));
        if (!update) {
            QCOMPARE(sent.queryValue(QStringLiteral("row")), bill.row);
        } else {
            QCOMPARE(sent.formValue(QStringLiteral("row")), bill.row);
            QCOMPARE(sent.formValue(QStringLiteral("item_id")), QStringLiteral("6"));
            QCOMPARE(sent.formValue(QStringLiteral("qty")), QStringLiteral("2.5"));
            QCOMPARE(sent.formValue(QStringLiteral("variable_price")), QStringLiteral("2.5"));
            QCOMPARE(sent.formValue(QStringLiteral("price")), kind.price);
        }
        // The add-ons go back as the line holds them, each with its own amount; a removal
        // sends none.
        QStringList expectedAddons;
        QStringList sentAddons;
        if (update) {
            for (int i = 0; i < kind.addons; ++i)
                expectedAddons << QStringLiteral("sub_item[2][%1]=5|1.50|Extra cheese").arg(i)
                               << QStringLiteral("addon_qty[2][%1]=2").arg(i);
            if (kind.unreadableAddon)
                expectedAddons
                    << QStringLiteral("sub_item[2][%1]=8|ask|Chef's whim").arg(kind.addons)
                    << QStringLiteral("addon_qty[2][%1]=1").arg(kind.addons);
        }
        for (const QString& key : sent.formKeys())
            if (key.startsWith(u"sub_item") || key.startsWith(u"addon_qty"))
                sentAddons << key + QLatin1Char('=') + sent.formValue(key);
        for (const QString& key : sent.queryKeys())
            if (key.startsWith(u"sub_item") || key.startsWith(u"addon_qty"))
                sentAddons << key + QLatin1Char('=') + sent.queryValue(key);
        QCOMPARE(sentAddons, expectedAddons);
        // Whatever follows the edit settles before the next row puts the root back.
        QTRY_VERIFY(!r.root->get<OrderProvider>().isActiveCartUpdateCountLoading());
        // Every removal's busy state ends with it, the main cart's too: a flag left up drops the
        // next removal on either cart without a word.
        QTRY_VERIFY(!r.root->get<OrderProvider>().isActiveCartDeletionLoading());
        QTRY_VERIFY(!r.root->get<OrderProvider>().isDeletionLoading());
        QTRY_VERIFY(!tables.isLoadingActiveTables() && !tables.isLoadingInactiveTables());
        m_lastRowFinished = true;
    }

private:
    SharedTableRoots m_roots;
    QElapsedTimer m_elapsed;
    bool m_lastRowFinished = false;
};

POS_TEST_CLASS(BillLinePairsTest)
#include "tst_bill_line_pairs.moc"
