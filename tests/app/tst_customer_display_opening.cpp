/*
 * Starts the real main window with a customer display manager whose program launcher is replaced
 * by a counter, so the tests can tell how often the display would have opened without running
 * anything. Stored choices for auto-open and kiosk mode are written before the window starts,
 * because the start is what reads them. The first test then follows the cart file the manager
 * writes, which must appear whether or not the display opened. The second drives the switch on the
 * settings page and compares the start count with the stored choice after each click.
 */
#include "app_fixture.h"
#include "test_registry.h"

#include "app/connectivity_wiring.h"
#include "app/my_app.h"
#include "app/startup.h"
#include "data/kiosk_mode_store.h"
#include "platform/preference_store.h"
#include "providers/customer_display/customer_display_manager.h"
#include "providers/order/order_provider.h"
#include "view/settings/settings.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A display manager over a file of the test's own whose starts are counted, never run.
struct CountedDisplay {
    // Declared before the manager, so it is destroyed after it: the folder has to exist as long as
    // the manager may write the cart file in it.
    QTemporaryDir dir;
    int starts = 0;
    std::unique_ptr<CustomerDisplayManager> manager;
    CountedDisplay() {
        CustomerDisplayManager::Options options;
        options.filePath = dir.filePath(QStringLiteral("cart.json"));
        options.program = QStringLiteral("mirtavo-pos");
        // The callback holds the address of this object, so a CountedDisplay must stay where it
        // was built for as long as its manager lives.
        options.starter = [this](const QString&, const QStringList&) {
            ++starts;
            return CustomerDisplayManager::StartOutcome{true, 7, QString()};
        };
        manager = std::make_unique<CustomerDisplayManager>(options);
    }
};

// The main window started with that display manager.
std::unique_ptr<app::MainProcess> startMainWindow(CountedDisplay& display,
                                                  apptest::ScriptedLinks& links) {
    app::StartupOptions options;
    // A plain pointer is handed over: the caller keeps ownership, and both tests declare the
    // display before the process so that the process goes first.
    options.customerDisplay = display.manager.get();
    auto process = std::make_unique<app::MainProcess>(
        options, QStringList{QStringLiteral("mirtavo-pos")}, &links);
    apptest::await(process->start());
    return process;
}

} // namespace

// When the customer display opens in the main window's run: at start and from the settings page.
class TestCustomerDisplayOpening : public QObject {
    Q_OBJECT
private slots:
    void opensAtStart_data() {
        QTest::addColumn<std::optional<bool>>("autoOpen");
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<int>("starts");
        QTest::newRow("auto-open on") << std::optional<bool>(true) << false << 1;
        QTest::newRow("auto-open on, kiosk mode") << std::optional<bool>(true) << true << 0;
        QTest::newRow("auto-open off") << std::optional<bool>(false) << false << 0;
        // An empty optional means setAutoOpen is not called at all, so this row tests the default
        // with nothing stored, unlike the stored "off" above.
        QTest::newRow("never chosen") << std::optional<bool>() << false << 0;
    }
    void opensAtStart() {
        QFETCH(std::optional<bool>, autoOpen);
        QFETCH(bool, kiosk);
        QFETCH(int, starts);
        apptest::AppFixture f;
        platform::PreferenceStore::instance().reload();
        if (autoOpen)
            CustomerDisplayManager::setAutoOpen(*autoOpen);
        KioskModeStore::setKioskMode(kiosk);
        CountedDisplay display;
        apptest::ScriptedLinks links;
        const auto process = startMainWindow(display, links);
        QVERIFY(process->root()->window()->isVisible());
        QCOMPARE(display.starts, starts);
        // The root hands the display the cart from its first frame, open or not.
        display.manager->waitForWrites();
        const QString file = display.manager->filePath();
        QVERIFY(QFile::exists(file));
        // ... and again after each change the cart engine announces.
        QVERIFY(QFile::remove(file));
        // The file was removed just before, so finding it again proves a new write and not a
        // leftover from the start.
        process->root()->get<OrderProvider>().clearCartLocally();
        display.manager->waitForWrites();
        QVERIFY(QFile::exists(file));
        KioskModeStore::setKioskMode(false);
    }

    // Switching on opens the display once; switching off stores the choice and closes nothing.
    void settingsSwitchOpensOnce() {
        apptest::AppFixture f;
        platform::PreferenceStore::instance().reload();
        CountedDisplay display;
        apptest::ScriptedLinks links;
        const auto process = startMainWindow(display, links);
        QCOMPARE(display.starts, 0);

        std::unique_ptr<QWidget> page(app::buildSettingsPage(*process->root()));
        auto* settings = qobject_cast<view::Settings*>(page.get());
        QVERIFY(settings);
        page->resize(1280, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QCheckBox* toggle = settings->customerDisplaySwitch();
        QVERIFY(toggle && !toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(display.starts, 1);
        QCOMPARE(CustomerDisplayManager::getAutoOpen(), true);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(CustomerDisplayManager::getAutoOpen(), false);
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The switch went on, off and on again, yet the count stays at 1: the second switching on
        // stores the choice without another start.
        QCOMPARE(display.starts, 1);
        QCOMPARE(CustomerDisplayManager::getAutoOpen(), true);
    }
};

POS_TEST_CLASS(TestCustomerDisplayOpening)
#include "tst_customer_display_opening.moc"
