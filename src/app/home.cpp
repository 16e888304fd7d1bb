#include "app/home.h"

#include "app/my_app.h"
#include "constants/constant_colors.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "ui/common_helper.h"
#include "ui/loading_view.h"
#include "ui/responsive.h"
#include "utils/user_feedback.h"

#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QStackedLayout>
#include <QVBoxLayout>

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

// A page that only says where the person is, until the real page takes its place.
QWidget* titledPage(const QString& title, bool phoneSize) {
    auto* page = filledArea(constants::kWhite);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 24, 16, 24);
    auto* heading = ui::CommonHelper::titleCommon(
        title, phoneSize ? 18 : 24,
        {.color = constants::ConstantColors::headingBlack, .fontWeight = ui::kSemiBold});
    heading->setAlignment(Qt::AlignHCenter);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);
    layout->addStretch(1);
    return page;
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
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(&m_root.appSettings(), &AppSettingsProvider::changed, this, &Home::decide);
    decide();

    // Home's start, once: follow the network from now on, and wake the audio output so that the
    // first real sound is not clipped.
    m_root.get<ConnectivityProvider>().startListeningToConnectivity();
    // The waiter connectivity guard and, for a signed-in user, the POS settings download start
    // here too once their state objects are registered.
    m_root.feedback().playSound(feedback::Sound::Silence);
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
    const FirstScreen screen = decideFirstScreen(decisionInput());
    if (m_hasScreen && screen == m_screen)
        return;
    qCInfo(lcHome) << "first screen:" << firstScreenName(screen);
    QWidget* page = buildPage(screen);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    if (m_page) {
        m_stack->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = page;
    m_screen = screen;
    m_hasScreen = true;
}

// The pages of each first screen. The merchant-key and login pages and the home screens take
// their places here when they exist.
QWidget* Home::buildPage(FirstScreen screen) {
    switch (screen) {
    case FirstScreen::Loading:
        return loadingPage(this);
    case FirstScreen::Homepage:
    case FirstScreen::RetailHomepage:
    case FirstScreen::MobileHome:
        return filledArea(constants::kWhite);
    case FirstScreen::MerchantKey:
        return titledPage(QStringLiteral("Add merchant key"), false);
    case FirstScreen::MerchantKeyMobile:
        return titledPage(QStringLiteral("Add merchant key"), true);
    case FirstScreen::Login:
        return titledPage(QStringLiteral("Login"), false);
    case FirstScreen::LoginMobile:
        return titledPage(QStringLiteral("Login"), true);
    case FirstScreen::Empty:
        return filledArea(kNarrowWindowPurple);
    }
    return filledArea(constants::kWhite);
}

} // namespace app
