/*
 * Runs the whole app window with the kiosk mode on or off and checks what the home gate shows, how
 * the mode is switched, what idle time does and how staff get out. Tests build a root with a
 * sign-in state and a stored flag, wait until the first page is there, then act through the
 * window, the store or the timers. Idle time moves only when a test advances the root's timers,
 * while the short qWait calls let real events run. The mode lives in KioskModeStore, behind static
 * calls, and the home gate follows changes made there without further help from the test.
 */
#include "kiosk_root.h"
#include "test_registry.h"

#include "app/navigator.h"
#include "app/startup.h"
#include "model/payment_option_model.h"
#include "providers/customer_display/customer_display_manager.h"
#include "providers/kiosk/kiosk_shell_state.h"
#include "providers/order/order_provider.h"
#include "ui/custom_input.h"
#include "view/home/homepage.h"
#include "view/initial_sync/initial_data_sync_gate.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_entry_gate.h"
#include "view/kiosk/kiosk_password_gate.h"
#include "view/kiosk/kiosk_staff_exit_button.h"
#include "view/login/login_page.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using kiosktest::KioskRoot;
using namespace std::chrono_literals;

namespace {

// Gives null when the current page is missing or of another type, so the tests use it both to
// reach the shell and to ask whether the kiosk is shown.
view::KioskAppRoot* shellOf(KioskRoot& r) {
    return qobject_cast<view::KioskAppRoot*>(r.root->home()->currentPage());
}

// Searches only the page on top of the shell's navigator. After a reset or a push the result may
// differ, so callers look the button up again at each tap instead of keeping the pointer.
view::KioskStaffExitButton* exitButtonOf(view::KioskAppRoot* shell) {
    return shell->navigator()->currentWidget()->findChild<view::KioskStaffExitButton*>();
}

// The search starts at the window because the gate is a child of the window and not of the shell.
// Null means that no gate is open.
view::KioskPasswordGateDialog* gateDialog(KioskRoot& r) {
    return r.root->window()->findChild<view::KioskPasswordGateDialog*>();
}

// Index 0 differs from OrderProvider::kNoIndex, which gives the idle test an order state that the
// reset must visibly drop.
void selectSomePayment(OrderProvider& order) {
    model::PaymentOptionModel option;
    option.paymentCode = QStringLiteral("eftpos");
    order.selectPaymentOption(0, option);
}

} // namespace

class TestKioskShell : public QObject {
    Q_OBJECT
private slots:
    void gateFollowsTheStoredFlag_data() {
        QTest::addColumn<bool>("kiosk");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void gateFollowsTheStoredFlag() {
        QFETCH(bool, kiosk);
        KioskRoot r(true, kiosk);
        QWidget* window = r.root->window();
        // The page can arrive after the constructor has returned, so everything read from it below
        // has to wait for this line.
        QTRY_VERIFY(r.root->home()->currentPage());
        // A depth of 1 shows that the shell is displayed by the home gate itself and was not
        // pushed over it.
        QCOMPARE(r.root->navigator().depth(), 1);
        QCOMPARE(bool(shellOf(r)), kiosk);
        QCOMPARE(r.root->home()->isKioskShown(), kiosk);
        // The shell stands in place of the home; with the data stored the sync gate in front of
        // the home is never built either.
        QVERIFY(window->findChildren<view::InitialDataSyncGate*>().isEmpty());
        QCOMPARE(window->findChildren<view::Homepage*>().isEmpty(), kiosk);
        QCOMPARE(window->findChildren<view::KioskAppRoot*>().size(), kiosk ? 1 : 0);
    }

    // Switching the mode swaps what the gate shows and pushes nothing; each switch on starts a
    // fresh shell.
    void switchingSwapsInPlace() {
        KioskRoot r(true, false);
        QTRY_VERIFY(!r.root->window()->findChildren<view::Homepage*>().isEmpty());
        KioskModeStore::setKioskMode(true);
        QTRY_VERIFY(shellOf(r));
        // The guarded pointer turns null when the shell is destroyed. With it the test can tell a
        // deleted shell from one that is merely no longer current.
        QPointer<view::KioskAppRoot> first = shellOf(r);
        QCOMPARE(r.root->navigator().depth(), 1);
        QCOMPARE(first->navigator()->count(), 1);
        KioskModeStore::setKioskMode(false);
        // Leaving the gate and being destroyed can happen at different moments, so they are waited
        // for one after the other.
        QTRY_VERIFY(!shellOf(r));
        QTRY_VERIFY(!first);
        KioskModeStore::setKioskMode(true);
        QTRY_VERIFY(shellOf(r));
        // The search covers hidden children too, so a count of 1 rules out an old shell left
        // behind in the window.
        QCOMPARE(r.root->window()->findChildren<view::KioskAppRoot*>().size(), 1);
        QCOMPARE(r.root->navigator().depth(), 1);
    }

    // Locked down: a resize keeps the shell, the window refuses to close, Escape stays.
    void shellHoldsAgainstResizeCloseAndEscape() {
        KioskRoot r(true, true);
        QTRY_VERIFY(shellOf(r));
        QPointer<view::KioskAppRoot> shell = shellOf(r);
        // Goes from a narrow upright size to a wide one, with a pause after each for the resize
        // events. The shell must still be the same object afterwards, since a rebuilt one would
        // have lost its pages and the idle count.
        r.root->window()->resize(390, 844);
        QTest::qWait(20);
        r.root->window()->resize(1280, 800);
        QTest::qWait(20);
        QCOMPARE(shellOf(r), shell.data());
        // QWidget::close() returns false when the close event was ignored.
        QVERIFY(!r.root->window()->close());
        QVERIFY(r.root->window()->isVisible());
        QTest::keyClick(shell, Qt::Key_Escape);
        QCOMPARE(shellOf(r), shell.data());
    }

    // A sign-in on a device left in kiosk mode opens the shell.
    void loginWithTheFlagOpensTheShell() {
        KioskRoot r(false, true);
        r.backend.setReply("POST", "/login",
                           testsupport::FakeReply::envelope(
                               1, "Login successful", apptest::user(QStringLiteral("cashier")).toJson()));
        QTRY_COMPARE(r.root->home()->currentScreen(), app::FirstScreen::Login);
        auto* page = qobject_cast<view::LoginPageBase*>(r.root->home()->currentPage());
        QVERIFY(page);
        page->usernameField()->lineEdit()->setText(QStringLiteral("robin"));
        page->passwordField()->lineEdit()->setText(QStringLiteral("secret"));
        QTest::mouseClick(page->loginButton(), Qt::LeftButton);
        // The test does not touch the mode itself: the flag given to the root before the sign-in
        // is what leads here.
        QTRY_VERIFY(shellOf(r));
        QVERIFY(r.root->window()->findChildren<view::InitialDataSyncGate*>().isEmpty());
    }

    // A start with the flag stored never builds the home screen.
    void startWithTheFlagNeverBuildsTheHome() {
        apptest::AppFixture f;
        platform::PreferenceStore::instance().reload();
        // The start reads this state, so each write is awaited or made directly before the process
        // exists: merchant key, user, signed in, data synced, kiosk flag.
        testsupport::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
        testsupport::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        SharedPrefHelper::setIsSignedIn(true);
        SharedPrefHelper::setInitialDataSynced(true);
        // Stored before the notifier is put back to false, so the two disagree and the start has
        // to go by the stored flag.
        KioskModeStore::setKioskMode(true);
        // The notifier starts as a fresh process has it.
        KioskModeStore::isKioskModeNotifier().setValue(false);
        QTemporaryDir dir;
        int displayStarts = 0;
        CustomerDisplayManager::Options displayOptions;
        displayOptions.filePath = dir.filePath(QStringLiteral("cart.json"));
        displayOptions.program = QStringLiteral("mirtavo-pos");
        // Takes the place of launching a program: it counts the call and returns a ready outcome.
        displayOptions.starter = [&displayStarts](const QString&, const QStringList&) {
            ++displayStarts;
            return CustomerDisplayManager::StartOutcome{true, 7, QString()};
        };
        CustomerDisplayManager display(displayOptions);
        apptest::ScriptedLinks links;
        app::StartupOptions options;
        options.customerDisplay = &display;
        {
            // The process holds pointers to the display and the links, which are declared outside
            // this block and so outlive it. The block also ends the process before the mode is
            // switched off below.
            app::MainProcess process(options, QStringList{QStringLiteral("mirtavo-pos")}, &links);
            testsupport::await(process.start());
            QWidget* window = process.root()->window();
            QTRY_VERIFY(qobject_cast<view::KioskAppRoot*>(process.root()->home()->currentPage()));
            // Leaves time for a late start of the customer display, as a count of 0 read at once
            // would prove little.
            QTest::qWait(50);
            QVERIFY(window->findChildren<view::InitialDataSyncGate*>().isEmpty());
            QCOMPARE(displayStarts, 0);
        }
        KioskModeStore::setKioskMode(false);
    }

    // 290 s without a press: the warning; 10 s more: the order is dropped and the first page is
    // alone, the warning gone and the count running again.
    void idleTimeline() {
        KioskRoot r(true, true);
        QTRY_VERIFY(shellOf(r));
        view::KioskAppRoot* shell = shellOf(r);
        OrderProvider& order = r.root->get<OrderProvider>();
        selectSomePayment(order);
        QVERIFY(order.selectedPaymentOptionIndex() != OrderProvider::kNoIndex);
        // A second page on the stack makes the return to the first page visible as a count falling
        // from 2 to 1.
        shell->pushPage(new QWidget);
        QCOMPARE(shell->navigator()->count(), 2);

        // The steps sit on both sides of each limit: 289 s nothing, 290 s the warning, 299 s still
        // both pages, 300 s the reset.
        r.timers->advance(289s);
        QVERIFY(!shell->idleTimer().isWarningVisible());
        r.timers->advance(1s);
        QVERIFY(shell->idleTimer().isWarningVisible());
        QVERIFY(shell->warningOverlay()->isVisible());
        r.timers->advance(9s);
        QCOMPARE(shell->navigator()->count(), 2);
        r.timers->advance(1s);
        QCOMPARE(order.selectedPaymentOptionIndex(), OrderProvider::kNoIndex);
        QCOMPARE(shell->navigator()->count(), 1);
        QCOMPARE(shell->navigator()->currentWidget()->objectName(), QStringLiteral("kioskWelcomePage"));
        QVERIFY(!shell->idleTimer().isWarningVisible());
        QVERIFY(!shell->warningOverlay()->isVisible());
        // The new count starts at the reset and not at the warning. Counted from the warning,
        // these 289 s would already make 299 s and the warning would be up.
        r.timers->advance(289s);
        QVERIFY(!shell->idleTimer().isWarningVisible());
        r.timers->advance(1s);
        QVERIFY(shell->idleTimer().isWarningVisible());
    }

    // The press that answers the warning hides it and reaches nothing beneath; the next warning
    // comes 290 s later.
    void pressAnswersTheWarning() {
        KioskRoot r(true, true);
        QTRY_VERIFY(shellOf(r));
        view::KioskAppRoot* shell = shellOf(r);
        auto* button = new QPushButton(QStringLiteral("Beneath"), shell->navigator()->currentWidget());
        button->setGeometry(100, 300, 200, 80);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        button->show();
        QSignalSpy clicks(button, &QPushButton::clicked);
        QWidget* window = r.root->window();
        // In window coordinates, because the presses are sent to the native window. Qt then picks
        // the widget under the point, so the overlay can catch the press; a click sent to the
        // button itself would go round it.
        const QPoint at = button->mapTo(window, button->rect().center());
        // Without the warning the same press reaches the button.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(clicks.count(), 1);

        // 295 s lies between the warning at 290 s and the reset at 300 s.
        r.timers->advance(295s);
        QVERIFY(shell->warningOverlay()->isVisible());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        QTest::qWait(20);
        QVERIFY(!shell->idleTimer().isWarningVisible());
        QCOMPARE(clicks.count(), 1);
        r.timers->advance(289s);
        QVERIFY(!shell->idleTimer().isWarningVisible());
        r.timers->advance(1s);
        QVERIFY(shell->idleTimer().isWarningVisible());
    }

    // Pausing takes down a warning that is already up and stops the count, so even an hour brings
    // nothing. Resuming begins a full 290 s again; the 291 s from before the pause are not carried
    // over.
    void pauseHoldsTheWarningBack() {
        KioskRoot r(true, true);
        QTRY_VERIFY(shellOf(r));
        KioskIdleTimerController& idle = shellOf(r)->idleTimer();
        r.timers->advance(291s);
        QVERIFY(idle.isWarningVisible());
        idle.pause();
        QVERIFY(!idle.isWarningVisible());
        r.timers->advance(3600s);
        QVERIFY(!idle.isWarningVisible());
        idle.resume();
        r.timers->advance(289s);
        QVERIFY(!idle.isWarningVisible());
        r.timers->advance(1s);
        QVERIFY(idle.isWarningVisible());
    }

    // The reset closes a staff gate left open as Cancel; presses on the gate are no kiosk
    // activity; the staff exit works after the reset.
    void resetClosesTheStaffGate() {
        KioskRoot r(true, true);
        // With a name remembered the gate asks for the password alone, which is all the second
        // half types.
        KioskModeStore::setKioskUsername(QStringLiteral("cashier1"));
        r.backend.setReply("POST", "/login", kiosktest::kioskLoginReply("Login successful"));
        QTRY_VERIFY(shellOf(r));
        view::KioskAppRoot* shell = shellOf(r);
        for (int tap = 0; tap < 7; ++tap)
            QTest::mouseClick(exitButtonOf(shell), Qt::LeftButton);
        QTRY_VERIFY(gateDialog(r));
        QPointer<view::KioskPasswordGateDialog> dialog = gateDialog(r);
        QCOMPARE(dialog->parentWidget(), r.root->window());
        // 200 s and 90 s make 290 s. Had the click in the gate between them restarted the count,
        // only 90 s would have passed and no warning would show.
        r.timers->advance(200s);
        QTest::mouseClick(dialog->passwordInput(), Qt::LeftButton);
        r.timers->advance(90s);
        QVERIFY(shell->idleTimer().isWarningVisible());
        r.timers->advance(10s);
        QTRY_VERIFY(!dialog);
        QVERIFY(shellOf(r));
        // The gate was closed without a pass, so the mode must still be on.
        QVERIFY(KioskModeStore::isKioskMode());

        for (int tap = 0; tap < 7; ++tap)
            QTest::mouseClick(exitButtonOf(shell), Qt::LeftButton);
        QTRY_VERIFY(gateDialog(r));
        dialog = gateDialog(r);
        QTest::keyClicks(dialog->passwordInput(), QStringLiteral("secret"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!shellOf(r));
        QVERIFY(!KioskModeStore::isKioskMode());
        QTRY_VERIFY(!r.root->window()->findChildren<view::Homepage*>().isEmpty());
    }

    // The shell's own state starts fresh; the brand colour comes from the store.
    void brandColourIsRead() {
        KioskRoot r(true, false);
        // Stored before the mode goes on, so the new shell finds the colour when it is built.
        KioskModeStore::setBrandColor(0xFF1E88E5);
        KioskModeStore::setKioskMode(true);
        QTRY_VERIFY(shellOf(r));
        QCOMPARE(shellOf(r)->brandColor().brandColor(), quint32(0xFF1E88E5));
        QCOMPARE(shellOf(r)->orderSwitch().isSwitching(), false);
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is defined in a .cpp file;
// without it the class would lack its meta-object code.
POS_TEST_CLASS(TestKioskShell)
#include "tst_kiosk_shell.moc"
