/*
 * Shows the signed-in user's details on a white panel, with a spinner in its place until the app
 * settings are loaded. refresh() decides between the two and runs at construction and on each
 * change of the settings. buildPanel() makes the panel anew from the current user, while
 * fitPanel() only sizes the one that exists. A resize uses the cheaper fitPanel() unless the
 * window has crossed the mobile boundary, because the spacing and the rows depend on it.
 */
#include "view/settings/profile_page.h"

#include "constants/constant_colors.h"
#include "constants/constant_sizes.h"
#include "providers/app_settings/app_settings_provider.h"
#include "ui/common_helper.h"
#include "ui/loading_view.h"
#include "ui/responsive.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"

#include <QLabel>
#include <QVBoxLayout>

namespace view {

using constants::ConstantColors;

namespace {
constexpr int kBadgeSize = 72;
constexpr int kInnerSide = 35;
} // namespace

ProfilePage::ProfilePage(AppSettingsProvider* appSettings, feedback::UserFeedback* feedback,
                         QWidget* statusChip, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_appSettings(appSettings)
    , m_feedback(feedback)
    , m_onClose(std::move(onClose)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::color(ConstantColors::cardGrey));
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = ui::CommonHelper::appbarCommon(
        QStringLiteral("Profile"),
        [this] {
            if (m_feedback)
                m_feedback->playSound(feedback::Sound::Button);
            if (m_onClose)
                m_onClose();
        },
        statusChip);
    column->addWidget(m_appBar);
    m_loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new ui::SmallSpinner(ui::color(ConstantColors::primaryOrange), 36), 0,
                             Qt::AlignCenter);
    column->addWidget(m_loading, 1);
    m_body = new QWidget;
    // buildPanel() and fitPanel() reach this layout through m_body->layout(), so it must be there
    // before the first refresh().
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body, 1);

    if (m_appSettings)
        connect(m_appSettings, &AppSettingsProvider::changed, this, &ProfilePage::refresh);
    refresh();
}

bool ProfilePage::showsLoading() const {
    // isHidden() looks at the widget's own flag. isVisible() would also be false while the page
    // itself is not shown yet.
    return !m_loading->isHidden();
}

QString ProfilePage::badgeText() const {
    return m_badge ? m_badge->text() : QString();
}

QStringList ProfilePage::rowValues() const {
    return m_values;
}

QString ProfilePage::badgeLetter(const QString& name) {
    if (name.isEmpty())
        return {};
    // A surrogate pair is one character to the person reading it.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

// A phone gets the full width and half the height: 400 by 800 gives a panel of 400 by 400.
// Elsewhere both sides follow the window's width, so a 1700 wide window above the tablet range
// gives 1000 by 510. Fractions are cut off.
ProfilePage::PanelGeometry ProfilePage::panelGeometry(double windowWidth, double windowHeight) {
    const bool phone = ui::Responsive::isMobileWidth(windowWidth);
    const bool tablet = ui::Responsive::isTabletWidth(windowWidth);
    PanelGeometry g{};
    g.width = phone ? int(windowWidth) : int(windowWidth / 1.7);
    g.height = phone    ? int(windowHeight / 2)
               : tablet ? int(windowWidth * 0.4)
                        : int(windowWidth * 0.3);
    g.topMargin = phone ? 10 : 20;
    return g;
}

// Without a settings object the page stays on the spinner. The top bar, and with it the back
// button, appears only once the settings are loaded.
void ProfilePage::refresh() {
    const bool loaded = m_appSettings && m_appSettings->isLoaded();
    m_appBar->setVisible(loaded);
    m_loading->setVisible(!loaded);
    m_body->setVisible(loaded);
    if (loaded)
        buildPanel();
}

void ProfilePage::buildPanel() {
    // Hidden at once because deleteLater() leaves the old panel alive until the event loop runs.
    // The badge is a child of the panel, so its pointer is dropped too.
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
        m_badge = nullptr;
    }
    const model::UserDetailsModel user = m_appSettings->userDetails();
    const bool phone = ui::Responsive::isMobile(this);
    // Kept for resizeEvent(), which compares it with the current width class to see whether this
    // panel still fits.
    m_builtMobile = phone;
    m_values = {user.name, user.type, user.contactEmail};

    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("profilePanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the panel, so the white background does not pass on to the labels inside
    // it.
    m_panel->setStyleSheet(QStringLiteral("#profilePanel { background: white; }"));
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(kInnerSide, 20, kInnerSide, 0);
    layout->setSpacing(0);

    m_badge = new QLabel(badgeLetter(user.name));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFixedSize(kBadgeSize, kBadgeSize);
    m_badge->setFont(ui::pixelFont(30, ui::kSemiBold));
    // Half of the side as radius turns the square into a circle: 36 for a badge of 72.
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; "
                                          "border-radius: %2px; }")
                               .arg(ui::color(constants::kToolkitGrey).name())
                               .arg(kBadgeSize / 2));
    layout->addWidget(m_badge, 0, Qt::AlignHCenter);
    if (phone)
        layout->addSpacing(20);

    const int gap = phone ? 10 : 20;
    const auto divider = [&] {
        layout->addSpacing(gap);
        layout->addWidget(ui::dividerCommon());
        layout->addSpacing(gap);
    };
    layout->addWidget(ui::detailsRow2(QStringLiteral("Username"), user.name, phone));
    divider();
    layout->addWidget(ui::detailsRow2(QStringLiteral("Type"), user.type, phone));
    divider();
    layout->addWidget(ui::detailsRow2(QStringLiteral("Email"), user.contactEmail, phone));
    layout->addSpacing(40);
    layout->addStretch(1);

    auto* bodyLayout = static_cast<QVBoxLayout*>(m_body->layout());
    // Removes the old panel's item and the stretch from the last build; otherwise the stretches
    // would add up. Deleting an item does not delete its widget.
    while (QLayoutItem* item = bodyLayout->takeAt(0))
        delete item;
    bodyLayout->addWidget(m_panel, 0, Qt::AlignHCenter | Qt::AlignTop);
    bodyLayout->addStretch(1);
    fitPanel();
}

void ProfilePage::fitPanel() {
    if (!m_panel)
        return;
    const PanelGeometry g = panelGeometry(ui::screenWidth(this), ui::screenHeight(this));
    // Negative sizes are not valid for a widget, so they are raised to 0.
    m_panel->setFixedSize(std::max(0, g.width), std::max(0, g.height));
    m_body->layout()->setContentsMargins(0, g.topMargin, 0, 0);
}

void ProfilePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // buildPanel() ends with fitPanel(), so both branches leave the panel sized. Before the first
    // load there is no panel and fitPanel() returns at once.
    if (m_panel && ui::Responsive::isMobile(this) != m_builtMobile)
        buildPanel();
    else
        fitPanel();
}

void ProfilePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A panel built before the page was shown is measured again now.
    fitPanel();
}

} // namespace view

#include "moc_profile_page.cpp"
