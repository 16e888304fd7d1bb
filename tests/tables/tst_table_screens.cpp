// The table screens over the real state objects, FakeBackend over HTTPS and real SQLite files:
// the grid, a table's bill, the move dialog, the checkout button and the add table page, with
// pictures of each at desktop and phone widths.
#include "cart_fixture.h"
#include "cart_replies.h"
#include "providers/app_settings/app_settings_provider.h"
#include "table_replies.h"
#include "test_registry.h"
#include "view/table/active_orders_page.h"
#include "view/table/add_table_page.h"
#include "view/table/table_grid_view.h"

#include <QCoroTimer>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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

void picture(QWidget* widget, const QString& name) {
    QApplication::processEvents();
    const QString dir = QStringLiteral(QT_TESTCASE_BUILDDIR "/screenshots");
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
