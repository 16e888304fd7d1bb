#include "app/home.h"

#include "app/connectivity_wiring.h"
#include "app/my_app.h"
#include "app/restaurant_home.h"
#include "app/retail_home.h"
#include "app/signed_in_home.h"
#include "constants/constant_colors.h"
#include "platform/sound_player.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/integrity_check/integrity_check_provider.h"
#include "providers/login/login_provider.h"
#include "providers/setting/setting_provider.h"
#include "ui/common_helper.h"
#include "ui/first_frame.h"
#include "ui/loading_view.h"
#include "ui/responsive.h"
#include "utils/user_feedback.h"
#include "view/connectivity/waiter_connectivity_handler.h"
#include "view/initial_sync/initial_data_sync_gate.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_entry_gate.h"
#include "view/login/add_merchant_key_page.h"
#include "view/login/auth_pages_context.h"
#include "view/login/login_page.h"

#include <QAbstractEventDispatcher>
#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroFuture>
#include <QCoroSignal>

namespace app {

namespace {
Q_LOGGING_CATEGORY(lcHome, "pos.home")

// The area shown in a window too narrow for any screen.
constexpr QRgb kNarrowWindowPurple = 0xFF9C27B0;

QWidget* filledArea(QRgb color) {
    auto* area = new QWidget;
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(color));
    area->setPalette(palette);
    area->setAutoFillBackground(true);
    return area;
}

FirstScreen homeScreenAfterLogin(HomeScreen chosen) {
    switch (chosen) {
    case HomeScreen::BottomNavBarMobile:
        return FirstScreen::MobileHome;
    case HomeScreen::RetailHomepage:
        return FirstScreen::RetailHomepage;
    case HomeScreen::Homepage:
        return FirstScreen::Homepage;
    }
    return FirstScreen::Homepage;
}

bool isDesktopHome(FirstScreen screen) {
    return screen == FirstScreen::Homepage || screen == FirstScreen::RetailHomepage;
}

// Once the event loop goes back to waiting, so that the work queued behind the first frame (the
// home's grid among it) comes first: a worker thread mapping the audio stack meanwhile held that
// frame up by a few milliseconds. The stack is loaded on a worker thread, then Silence plays from
// this one, while Home is still there.
QCoro::Task<void> wakeAudioOutput(QPointer<QObject> home, feedback::UserFeedback* sounds) {
    co_await qCoro(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock);
    co_await platform::loadSoundPlayerModuleInBackground();
    if (home)
        sounds->playSound(feedback::Sound::Silence);
}

QWidget* loadingPage(QWidget* context) {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->addWidget(ui::loading(context, 100.0, 100.0), 0, 0, Qt::AlignCenter);
    return page;
}
} // namespace

Home::Home(MyApp& root, bool isSignedIn, QString merchantKey, QWidget* parent)
    : QWidget(parent)
    , m_root(root)
    , m_isSignedIn(isSignedIn)
    , m_merchantKey(std::move(merchantKey)) {
    m_signedIn = new SignedInHome(
        m_root, [this] { signedOut(); }, this);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(&m_root.appSettings(), &AppSettingsProvider::changed, this, &Home::decide);
    decide();

    // Home's start, once: follow the network from now on.
    m_root.get<ConnectivityProvider>().startListeningToConnectivity();
    // The waiter's guard over every screen, once Home has drawn its first frame.
    {
        AppSettingsProvider* settings = &m_root.appSettings();
        ConnectivityProvider* connectivity = &m_root.get<ConnectivityProvider>();
        QTimer::singleShot(0, this, [this, settings, connectivity] {
            view::WaiterConnectivityHandler::initialize(settings, connectivity, this);
        });
    }
    // A signed-in user's POS settings may have changed on the back end since the last run.
    if (m_isSignedIn)
        m_root.get<SettingProvider>().startSettingDetails(SettingsCallContext{this, {}});
    // Wake the audio output so that the first real sound is not clipped: once the first frame is
    // on screen, as making the output loads the audio stack. A sound asked before then plays as
    // ever, making the output itself.
    feedback::UserFeedback* sounds = &m_root.feedback();
    ui::afterFirstFrame(this, [this, sounds] { wakeAudioOutput(this, sounds); });
}

QWidget* Home::currentPage() const {
    QWidget* page = m_page;
    if (auto* kiosk = qobject_cast<view::KioskEntryGate*>(page)) {
        if (kiosk->showKiosk() && kiosk->shell())
            return kiosk->shell();
        page = kiosk->child() ? kiosk->child() : kiosk;
    }
    if (auto* gate = qobject_cast<view::InitialDataSyncGate*>(page))
        return gate->child() ? gate->child() : gate;
    return page;
}

bool Home::isKioskShown() const {
    auto* kiosk = qobject_cast<view::KioskEntryGate*>(m_page.data());
    return kiosk && kiosk->showKiosk();
}

FirstScreenInput Home::decisionInput() const {
    const AppSettingsProvider& settings = m_root.appSettings();
    FirstScreenInput input;
    input.width = ui::screenWidth(this);
    input.isSignedIn = m_isSignedIn;
    input.merchantKey = m_merchantKey;
    input.settingsLoaded = settings.isLoaded();
    input.settingsLoadFailed = settings.lastLoadFailed();
    input.isRetailMode = settings.isRetailMode();
    input.userType = settings.userDetails().type;
    return input;
}

void Home::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    decide();
}

void Home::decide() {
    // The kiosk stays what it is whatever the window's size: rebuilding the gates would start a
    // new shell and drop the customer's order.
    if (m_hasScreen && isKioskShown())
        return;
    // After a login the login's own choice of a phone-size home stands while the window stays
    // below the login's phone-size line; once it crosses it, the usual rule follows the window.
    // A desktop choice is the usual rule's own, so it follows the settings too (the drawer's
    // switch of mode).
    if (m_loginHome) {
        const bool chosePhoneHome = *m_loginHome == FirstScreen::MobileHome;
        if (ui::Responsive::isMobileWidth(width()) != chosePhoneHome)
            m_loginHome.reset();
        else if (chosePhoneHome)
            return;
    }
    const FirstScreen screen = decideFirstScreen(decisionInput());
    if (m_hasScreen && screen == m_screen)
        return;
    // The side drawer's switch between the restaurant and the retail home starts a home of the
    // other mode with its loads. Another change between them (the sign-out clearing the user)
    // starts none.
    const bool retailMode = m_root.appSettings().isRetailMode();
    if (isDesktopHome(m_screen) && isDesktopHome(screen) && retailMode != m_builtRetailMode)
        m_nextOpening = HomeOpening{false, true};
    qCInfo(lcHome) << "first screen:" << firstScreenName(screen);
    installPage(buildPage(screen), screen);
}

void Home::installPage(QWidget* page, FirstScreen screen) {
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    if (m_page) {
        m_stack->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = page;
    m_screen = screen;
    m_builtRetailMode = m_root.appSettings().isRetailMode();
    m_hasScreen = true;
}

void Home::signedOut() {
    m_isSignedIn = false;
    m_loginHome.reset();
    decide();
}

::AuthPagesContext Home::authContext() {
    view::ensureLoginResources();
    ::AuthPagesContext context;
    context.appSettings = &m_root.appSettings();
    context.connectivity = &m_root.get<ConnectivityProvider>();
    context.api = &m_root.apiClient();
    context.login = &m_root.get<LoginProvider>();
    context.feedback = &m_root.feedback();
    // The key page hands over to the login page once the key is stored: from then on Home's own
    // decision is the login page too, so a resize keeps it.
    context.replacePage = [this](QWidget* next) {
        m_merchantKey = m_root.appSettings().merchantKey();
        installPage(next, decideFirstScreen(decisionInput()));
    };
    // The login chose the home by its own width rule (phone size below 650 pixels, not Home's
    // 600), and that choice is the one shown.
    context.openHome = [this](HomeScreen chosen) {
        m_isSignedIn = true;
        // The gate reads the stored flag again: a new sign-in downloads unless it is set.
        m_root.get<IntegrityCheckProvider>().reset();
        m_loginHome = homeScreenAfterLogin(chosen);
        m_nextOpening = HomeOpening{true, true};
        installPage(buildPage(*m_loginHome), *m_loginHome);
    };
    return context;
}

HomeOpening Home::takeOpening() {
    const HomeOpening opening = m_nextOpening;
    m_nextOpening = HomeOpening{false, false};
    return opening;
}

// The pages of each first screen. The merchant-key and login pages and the home screens take
// their places here when they exist.
QWidget* Home::buildPage(FirstScreen screen) {
    switch (screen) {
    case FirstScreen::Loading:
        return loadingPage(this);
    case FirstScreen::Homepage:
        return gatedHomeScreen(m_root, [this] {
            return m_signedIn->buildDesktop(
                buildRestaurantHome(m_root, this, ui::screenWidth(this), takeOpening()));
        });
    case FirstScreen::RetailHomepage:
        return gatedHomeScreen(
            m_root, [this] { return buildRetailHome(m_root, *m_signedIn, this, takeOpening()); });
    case FirstScreen::MobileHome:
        return gatedHomeScreen(m_root, [this] {
            return m_signedIn->buildMobile(
                buildRestaurantHome(m_root, this, ui::screenWidth(this), takeOpening()));
        });
    case FirstScreen::MerchantKey:
        return new view::AddMerchantKeyPage(authContext());
    case FirstScreen::MerchantKeyMobile:
        return new view::AddMerchantKeyPageMobile(authContext());
    case FirstScreen::Login:
        return new view::LoginPage(authContext(), m_root.appSettings().merchantKey());
    case FirstScreen::LoginMobile:
        return new view::LoginPageMobile(authContext(), m_root.appSettings().merchantKey());
    case FirstScreen::Empty:
        return filledArea(kNarrowWindowPurple);
    }
    return filledArea(constants::kWhite);
}

} // namespace app

#include "moc_home.cpp"
