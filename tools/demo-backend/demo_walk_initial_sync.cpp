/*
 * Drives the real app window through two picture walks, written as coroutines that click widgets,
 * wait for a condition and then save the window. The settings walk goes home, drawer, settings
 * page and back at two widths. The sync walk signs a cashier in while the back end's category
 * fault is switched on, pictures the download running and locked, then clears the fault and
 * retries. The steps share the window and the fault switch, so their order matters: each fault
 * setting must be in place before the click that relies on it. The two run functions start a walk
 * and pass its result to a callback.
 */
#include "demo_walk_initial_sync.h"

#include "demo_backend.h"
#include "demo_initial_sync.h"
#include "demo_walk_common.h"
#include "demo_walk_drawer.h"

#include "app/home.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "providers/integrity_check/integrity_check_provider.h"
#include "ui/common_helper.h"
#include "ui/custom_input.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/sidebar_drawer.h"
#include "view/initial_sync/initial_data_sync_gate.h"
#include "view/login/login_page.h"
#include "view/settings/settings.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <cstdio>

namespace demobackend {

namespace {

// The two widths lie on either side of the 650 pixels that settingsAt uses to tell the phone home
// from the desktop one.
constexpr int kDesktop = 1280;
constexpr int kPhone = 420;

// Waits until `ready` holds; false after `limitMs`.
QCoro::Task<bool> waitUntil(std::function<bool()> ready, int limitMs, const char* what) {
    // A timeout is reported here with the name of the awaited thing, so callers only have to
    // return false.
    const bool held = co_await walkUntil(ready, limitMs);
    if (!held)
        std::fprintf(stderr, "demo: gave up waiting for %s\n", what);
    co_return held;
}

// Null while another page is current. The walk asks again at each use instead of keeping the
// pointer, because a resize can put a new gate in place of the old one.
view::InitialDataSyncGate* gate(app::Home* home) {
    return qobject_cast<view::InitialDataSyncGate*>(home->currentPage());
}

QCoro::Task<bool> settingsAt(QPointer<app::Home> home, int width, QString folder, QString picture) {
    QWidget* window = home->window();
    walkAskSize(window, QSize(width, 800));
    // A width of 420 gives true and expects MobileHome below, while 1280 gives false and expects
    // Homepage.
    const bool phone = width < 650;
    // Having a drawer host is not enough: right after the resize the home of the other width may
    // still be current, so the screen kind must match too.
    const std::function<bool()> homeShown = [home, phone] {
        return home && drawerHost(home) &&
               home->currentScreen() ==
                   (phone ? app::FirstScreen::MobileHome : app::FirstScreen::Homepage);
    };
    const bool shown = co_await waitUntil(homeShown, 10000, "the home with its drawer");
    if (!shown)
        co_return false;
    view::DrawerHost* host = drawerHost(home);
    // The drawer has to be open and at rest before its Settings entry is looked up and clicked.
    host->open();
    co_await walkSettled(window);
    view::SidebarMenuItem* entry = host->drawer()->item(view::DrawerEntry::Settings);
    if (!entry) {
        std::fprintf(stderr, "demo: the drawer has no Settings entry\n");
        co_return false;
    }
    entry->click();
    app::Navigator& navigator = home->root().navigator();
    // The cast gives null for another page on top, so this holds only once the settings page
    // itself is the navigator's current one.
    const std::function<bool()> pageShown = [&navigator] {
        return qobject_cast<view::Settings*>(navigator.currentPage()) != nullptr;
    };
    const bool opened = co_await waitUntil(pageShown, 5000, "the settings page");
    if (!opened)
        co_return false;
    co_await walkSettled(window);
    // The result is kept until the end, so that the page is closed even when the picture failed
    // and the home is on top again for the next width.
    const bool saved = savePicture(window, folder, picture);
    auto* page = qobject_cast<view::Settings*>(navigator.currentPage());
    page->appBar()->backButton()->click();
    co_await walkSettled(window);
    co_return saved;
}

QCoro::Task<bool> settingsWalk(QPointer<app::Home> home, QString folder) {
    const QString desktop = QStringLiteral("settings-desktop.png");
    if (!co_await settingsAt(home, kDesktop, folder, desktop))
        co_return false;
    const QString phone = QStringLiteral("settings-phone.png");
    if (!co_await settingsAt(home, kPhone, folder, phone))
        co_return false;
    // The phone round leaves the window 420 wide, so the desktop size is put back for whatever
    // follows this walk.
    walkAskSize(home->window(), QSize(kDesktop, 800));
    co_await walkSettled(home->window(), QSize(kDesktop, 800));
    co_return true;
}

QCoro::Task<bool> initialSyncWalk(DemoBackend* backend, QPointer<app::Home> home, QString folder) {
    QWidget* window = home->window();
    IntegrityCheckProvider& check = home->root().get<IntegrityCheckProvider>();
    DemoCategoryFault& fault = backend->categoryFault();
    // The user named "cashier" is preferred. Without one, the loop takes the first user of that
    // type, because a found cashier stops later matches from replacing it.
    const DemoUser* cashier = backend->merchant().userByName(QStringLiteral("cashier"));
    for (const DemoUser& user : backend->merchant().users)
        if (!cashier && user.type == QLatin1String("cashier"))
            cashier = &user;
    if (!cashier)
        co_return false;

    walkAskSize(window, QSize(kDesktop, 800));
    const std::function<bool()> loginShown = [home] {
        return home && home->currentScreen() == app::FirstScreen::Login;
    };
    if (!co_await waitUntil(loginShown, 10000, "the login page"))
        co_return false;
    auto* login = qobject_cast<view::LoginPageBase*>(home->currentPage());
    if (!login)
        co_return false;
    // Slow and failing: the download can be seen running, then it locks.
    fault.setDelay(std::chrono::milliseconds(1500));
    // Both fault settings come before the login click, since the download starts by itself after
    // the sign-in and would otherwise meet a healthy back end.
    fault.setFailing(true);
    login->usernameField()->lineEdit()->setText(cashier->username);
    login->passwordField()->lineEdit()->setText(cashier->password);
    login->loginButton()->click();

    // Index 1 is the second entry of the timeline. Asking for that stage, and not just a running
    // check, keeps the picture from showing an earlier stage.
    const std::function<bool()> menuRunning = [home, &check] {
        return home && gate(home) && check.status() == IntegrityCheckStatus::running &&
               check.stageTimeline().at(1).status == StageProgressState::running;
    };
    if (!co_await waitUntil(menuRunning, 20000, "the menu download"))
        co_return false;
    co_await walkSettled(window);
    if (!savePicture(window, folder, QStringLiteral("initial-sync-progress-desktop.png")))
        co_return false;
    // The same run, seen in a phone-size window.
    walkAskSize(window, QSize(kPhone, 800));
    if (!co_await waitUntil(menuRunning, 20000, "the menu download at phone size"))
        co_return false;
    co_await walkSettled(window, QSize(kPhone, 800));
    if (!savePicture(window, folder, QStringLiteral("initial-sync-progress-phone.png")))
        co_return false;
    // The delay has done its job once both progress pictures are saved. The failure stays on, so
    // the remaining attempts fail quickly and the lock comes sooner.
    fault.setDelay(std::chrono::milliseconds(0));

    // The provider's status and the view on the gate are both asked for, so the picture is not
    // taken between the lock and its display.
    const std::function<bool()> locked = [home, &check] {
        return home && gate(home) && check.status() == IntegrityCheckStatus::locked &&
               gate(home)->shownView() == view::GateView::Locked;
    };
    if (!co_await waitUntil(locked, 30000, "the locked gate"))
        co_return false;
    co_await walkSettled(window);
    if (!savePicture(window, folder, QStringLiteral("initial-sync-locked-phone.png")))
        co_return false;
    // A new gate at the desktop width starts the check again; it locks again.
    walkAskSize(window, QSize(kDesktop, 800));
    co_await walkSettled(window, QSize(kDesktop, 800));
    if (!co_await waitUntil(locked, 30000, "the locked gate at desktop size"))
        co_return false;
    co_await walkSettled(window);
    if (!savePicture(window, folder, QStringLiteral("initial-sync-locked-desktop.png")))
        co_return false;
    std::printf("demo: the first download locked after %d attempts: %s\n", check.attempt(),
                qPrintable(check.errorMessage().value_or(QString())));

    // The fault must be cleared before the click, or the retry would run into the same failure and
    // lock again.
    fault.setFailing(false);
    gate(home)->retryButton()->click();
    const std::function<bool()> homeOpen = [home] { return home && drawerHost(home); };
    if (!co_await waitUntil(homeOpen, 30000, "the home after Retry Sync"))
        co_return false;
    std::printf("demo: Retry Sync opened the home\n");
    // Shows the lines at once even when the output goes to a pipe or a file, where it is buffered.
    std::fflush(stdout);
    co_return true;
}

// The callback is tied to `context`: if that object is destroyed before the walk ends, `done` is
// not called.
void finish(QCoro::Task<bool> task, QObject* context, std::function<void(bool)> done) {
    QCoro::connect(std::move(task), context, [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace

void runSettingsWalk(app::Home* home, const QString& outputFolder, std::function<void(bool)> done) {
    finish(settingsWalk(home, outputFolder), home, std::move(done));
}

// The coroutine keeps the address of `backend` across its waits, so the back end must outlive the
// walk.
void runInitialSyncWalk(DemoBackend& backend, app::Home* home, const QString& outputFolder,
                        std::function<void(bool)> done) {
    finish(initialSyncWalk(&backend, home, outputFolder), home, std::move(done));
}

} // namespace demobackend
