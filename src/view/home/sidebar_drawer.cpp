/*
 * Shows the side menu of a screen and runs the action behind the tapped row. The drawer builds its
 * header, rows and logout button from the settings and connectivity providers, and builds them
 * anew when either reports a change. A row's click goes to runEntry, which acts through the
 * callbacks in the drawer's context, so navigation and cart handling stay with the owner. The host
 * is an overlay covering the screen: it creates the drawer on first use, places it at the left
 * edge and hides on a press beside it.
 */
#include "view/home/sidebar_drawer.h"

#include "constants/constant_colors.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "ui/common_helper.h"
#include "ui/icons.h"
#include "ui/styles.h"
#include "ui/version_display_widget.h"
#include "utils/user_feedback.h"
#include "view/settings/profile_page.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <utility>

namespace view {

namespace {

Q_LOGGING_CATEGORY(lcDrawer, "pos.drawer")

constexpr quint32 kGreyedText = 0xFFB0B0B0;
constexpr int kIconSize = 22;

using ui::color;

// The switch has no default, so a compiler with switch warnings on points out a new entry without
// an icon. The return after it covers values outside the enum.
ui::Icon iconOf(DrawerEntry entry) {
    switch (entry) {
    case DrawerEntry::Profile:
        return ui::Icon::User;
    case DrawerEntry::HomeLayout:
        return ui::Icon::Home;
    case DrawerEntry::TableOrders:
        return ui::Icon::Table;
    case DrawerEntry::PhoneOrders:
        return ui::Icon::Phone;
    case DrawerEntry::AllOrders:
        return ui::Icon::Receipt;
    case DrawerEntry::OfflineOrders:
        return ui::Icon::CloudOff;
    case DrawerEntry::KioskSetup:
        return ui::Icon::Kiosk;
    case DrawerEntry::PendingCarts:
        return ui::Icon::Cart;
    case DrawerEntry::AddTable:
        return ui::Icon::AddBox;
    case DrawerEntry::ModeSwitch:
        return ui::Icon::Swap;
    case DrawerEntry::Settings:
        return ui::Icon::Settings;
    }
    return ui::Icon::List;
}

// The label comes back without a parent. The caller has to add it to a widget's layout, which then
// takes ownership.
QLabel* whiteLabel(const QString& text, int pixelSize, QFont::Weight weight) {
    auto* label = new QLabel(text);
    label->setFont(ui::pixelFont(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color(constants::kWhite));
    label->setPalette(palette);
    return label;
}

// A round white badge with the name's first character.
class InitialBadge : public QWidget {
public:
    // An empty letter is fine and leaves a plain white circle.
    explicit InitialBadge(QString letter)
        : m_letter(std::move(letter)) {
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(constants::kWhite));
        painter.drawEllipse(rect());
        painter.setPen(color(constants::ConstantColors::primaryOrange));
        painter.setFont(ui::pixelFont(24, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

} // namespace

SidebarMenuItem::SidebarMenuItem(const DrawerRow& row, QWidget* parent)
    : QPushButton(parent)
    , m_row(row) {
    setObjectName(QStringLiteral("drawerRow"));
    setFlat(true);
    setCursor(row.available ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A disabled button emits no clicked signal, so an unavailable row cannot reach runEntry.
    setEnabled(row.available);
    setMinimumHeight(52);
    // QColor::name() gives the colour as #rrggbb without alpha, so a translucent row background
    // would be drawn opaque.
    setStyleSheet(QStringLiteral("QPushButton#drawerRow { background: %1; border: none; "
                                 "border-bottom: 1px solid %2; text-align: left; }")
                      .arg(color(row.background).name(),
                           color(constants::ConstantColors::thinDividerGrey).name()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 12, 0);
    layout->setSpacing(16);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("drawerIcon"));
    ui::setIcon(icon, iconOf(row.entry),
                color(row.available ? constants::ConstantColors::primaryOrange : kGreyedText),
                kIconSize);
    layout->addWidget(icon);
    auto* title = new QLabel(row.title);
    title->setFont(ui::pixelFont(15, ui::kSemiBold));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText,
                     color(row.available ? constants::ConstantColors::paragraphGrey : kGreyedText));
    title->setPalette(palette);
    layout->addWidget(title, 1);
    auto* chevron = new QLabel;
    chevron->setObjectName(QStringLiteral("drawerChevron"));
    ui::setIcon(chevron, ui::Icon::ChevronRight,
                color(row.available ? constants::ConstantColors::paragraphGrey : kGreyedText), 18);
    layout->addWidget(chevron);
    // The labels lie on top of the button. Without this attribute they would be the widgets under
    // the pointer, and the button would miss its hover and press handling there.
    for (QLabel* label : {icon, title, chevron})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

SidebarDrawer::SidebarDrawer(DrawerContext context, QWidget* parent)
    : SidebarDrawer(std::move(context), DrawerForm::Desktop, parent) {}

// Sets up the lasting frame, a scroll area around a column, and leaves what is inside to
// rebuild(). Both providers are optional: without settings the drawer stays on the loading text,
// and without connectivity it has no logout button.
SidebarDrawer::SidebarDrawer(DrawerContext context, DrawerForm form, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_form(form) {
    setObjectName(QStringLiteral("sidebarDrawer"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color(constants::kWhite));
    setPalette(palette);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hiding the bars does not stop the scrolling, so rows that do not fit the height can still be
    // reached with the wheel.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(true);
    holder->setPalette(palette);
    m_content = new QVBoxLayout(holder);
    m_content->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(holder);
    outer->addWidget(scroll);
    if (m_context.appSettings)
        connect(m_context.appSettings, &AppSettingsProvider::changed, this,
                &SidebarDrawer::rebuild);
    if (m_context.connectivity)
        connect(m_context.connectivity, &ConnectivityProvider::changed, this,
                &SidebarDrawer::rebuild);
    rebuild();
}

// The mobile form is 304 px wide, or the window's width if that is smaller: 280 stays 280 and 400
// gives 304. The desktop form takes two fifths, rounded down: 1366 / 2.5 = 546.4 gives 546.
int SidebarDrawer::preferredWidth(int windowWidth) const {
    if (m_form == DrawerForm::Mobile)
        return std::min(304, windowWidth);
    return static_cast<int>(windowWidth / 2.5);
}

QList<SidebarMenuItem*> SidebarDrawer::items() const {
    return m_body ? m_body->findChildren<SidebarMenuItem*>() : QList<SidebarMenuItem*>{};
}

// Gives null when the current build has no row for the entry, which includes the time before the
// settings are loaded.
SidebarMenuItem* SidebarDrawer::item(DrawerEntry entry) const {
    for (SidebarMenuItem* row : items())
        if (row->row().entry == entry)
            return row;
    return nullptr;
}

// Replaces the whole body instead of patching it, so pointers to rows or labels from outside do
// not survive a change in the settings or the connection.
void SidebarDrawer::rebuild() {
    if (m_body) {
        // The old body leaves the column at once, or it would share the space with the new one
        // until it is deleted. Deletion is deferred because a row inside it may be the one whose
        // click caused this rebuild.
        m_content->removeWidget(m_body);
        m_body->deleteLater();
    }
    // These point into the old body. The loading branch returns without setting them again, so
    // they have to be cleared here or they would dangle.
    m_name = nullptr;
    m_merchantKey = nullptr;
    m_logout = nullptr;
    auto* body = new QWidget;
    m_body = body;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content->addWidget(body);

    const AppSettingsProvider* settings = m_context.appSettings;
    // Name, user type and merchant key are read below, so nothing but the waiting text is built
    // until the settings are loaded. Their changed signal then brings the full menu.
    if (!settings || !settings->isLoaded()) {
        layout->addStretch(1);
        auto* waiting = new QLabel(QStringLiteral("Loading…"));
        waiting->setAlignment(Qt::AlignCenter);
        layout->addWidget(waiting);
        layout->addStretch(1);
        return;
    }

    // Header: the user's initial, name and the masked merchant key on the primary orange.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("drawerHeader"));
    header->setAutoFillBackground(true);
    QPalette orange = header->palette();
    orange.setColor(QPalette::Window, color(constants::ConstantColors::primaryOrange));
    header->setPalette(orange);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 20, 16, 16);
    headerLayout->setSpacing(6);
    const QString name = settings->userDetails().name;
    // The badge takes the first character in upper case, so "anna" shows "A".
    headerLayout->addWidget(new InitialBadge(name.isEmpty() ? QString() : name.left(1).toUpper()));
    m_name = whiteLabel(name, 18, ui::kSemiBold);
    headerLayout->addWidget(m_name);
    const bool mobile = m_form == DrawerForm::Mobile;
    const QString label =
        mobile ? QStringLiteral("Merchant key : ") : QStringLiteral("Merchant key: ");
    m_merchantKey = whiteLabel(label + maskMerchantKey(settings->merchantKey()), 14, QFont::Normal);
    // The mobile drawer is at most 304 px wide, so the line with the key may need to wrap.
    m_merchantKey->setWordWrap(mobile);
    headerLayout->addWidget(m_merchantKey);
    layout->addWidget(header);

    const DrawerInput input{settings->userDetails().type, settings->isRetailMode(),
                            settings->isOnMaxHomePage(), m_form};
    for (const DrawerRow& row : drawerRows(input)) {
        auto* item = new SidebarMenuItem(row);
        // The entry is captured by value because the row reference ends with its loop pass, long
        // before a click.
        connect(item, &QPushButton::clicked, this, [this, entry = row.entry] { runEntry(entry); });
        layout->addWidget(item);
    }

    // Logout is offered while connected. Otherwise m_logout stays null, and a change in
    // connectivity rebuilds the drawer and adds or drops the button.
    if (m_context.connectivity && m_context.connectivity->isConnected()) {
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(16, 16, 16, 8);
        const auto onTap = [this] {
            if (m_context.logout)
                m_context.logout();
        };
        if (mobile)
            m_logout = ui::CommonHelper::buttonPrimaryMobile(QStringLiteral("Logout"), onTap);
        else
            m_logout = ui::CommonHelper::buttonPrimary(QStringLiteral("Logout"), onTap);
        m_logout->setObjectName(QStringLiteral("logoutButton"));
        holderLayout->addWidget(m_logout);
        layout->addWidget(holder);
    }
    ui::VersionDisplayOptions footer;
    footer.centered = true;
    footer.textAlign = Qt::AlignHCenter;
    layout->addWidget(new ui::VersionDisplayWidget(footer));
    // The stretch takes the spare height, which keeps the header and rows packed at the top.
    layout->addStretch(1);
}

namespace {

// The other home takes the screen: the sale on it goes first, as its payment allows.
QCoro::Task<void> switchHomeMode(DrawerContext context) {
    AppSettingsProvider* settings = context.appSettings;
    // The context is a by-value parameter, so its copy lives in the coroutine and stays valid over
    // this wait, even if the drawer is destroyed meanwhile. A refusal ends here with cart, drawer
    // and mode untouched. A missing callback counts as consent.
    if (context.cartMayGo && !co_await context.cartMayGo())
        co_return;
    // Read after the wait, so the flip starts from the mode in force now and not from the one at
    // the time of the tap.
    const bool retail = settings->isRetailMode();
    if (context.clearCart)
        context.clearCart();
    if (context.closeDrawer)
        context.closeDrawer();
    try {
        settings->setIsRetailMode(!retail);
    } catch (const std::exception& error) {
        // The error is caught here and logged, so a failed write does not leave the coroutine as
        // an exception.
        qCWarning(lcDrawer) << "mode not stored:" << error.what();
    }
}

} // namespace

// Runs the action of one entry. The home layout and mode switch cases use the settings without a
// null check, which holds for clicks because the rows are built after the settings have loaded.
void SidebarDrawer::runEntry(DrawerEntry entry) {
    // An entry that is not built yet is ignored before the button sound, so the tap gives no
    // response.
    if (!isDrawerEntryBuilt(entry))
        return;
    if (m_context.feedback)
        m_context.feedback->playSound(feedback::Sound::Button);
    AppSettingsProvider* settings = m_context.appSettings;
    // The drawer may go away with the screen it belongs to once it is closed: take what the
    // action needs first.
    const DrawerContext context = m_context;
    switch (entry) {
    case DrawerEntry::Profile:
        if (context.closeDrawer)
            context.closeDrawer();
        if (context.pushPage)
            context.pushPage(new ProfilePage(
                settings, context.feedback, context.makePagePill ? context.makePagePill() : nullptr,
                context.popPage));
        return;
    case DrawerEntry::HomeLayout:
        try {
            // The change may rebuild this drawer or replace its screen, so the code after it works
            // on the local context and not on members.
            settings->setIsOnMaxHomePage(!settings->isOnMaxHomePage());
        } catch (const std::exception& error) {
            qCWarning(lcDrawer) << "home layout not stored:" << error.what();
        }
        if (context.closeDrawer)
            context.closeDrawer();
        return;
    case DrawerEntry::ModeSwitch:
        // The switch may wait for an answer and outlast this drawer, so its completion is tied to
        // the application object instead of this.
        QCoro::connect(switchHomeMode(context), qApp, [] {});
        return;
    case DrawerEntry::Settings:
        if (context.closeDrawer)
            context.closeDrawer();
        if (context.openSettings)
            context.openSettings();
        return;
    case DrawerEntry::TableOrders:
        // Missing settings count as not offline, and a missing connectivity provider counts as not
        // connected. A refusal leaves the drawer open, while permission falls through to the
        // general page case.
        if (const std::optional<QString> refusal =
                tableOrdersRefusal(settings && settings->isOfflineMode(),
                                   context.connectivity && context.connectivity->isConnected())) {
            if (context.feedback) {
                context.feedback->playSound(feedback::Sound::Failure);
                context.feedback->showMsg(*refusal);
            }
            return;
        }
        [[fallthrough]];
    default:
        // The page is made before the drawer closes, so an entry for which makePage gives null
        // leaves the drawer as it is.
        if (QWidget* page = context.makePage ? context.makePage(entry) : nullptr) {
            if (context.closeDrawer)
                context.closeDrawer();
            if (context.pushPage)
                context.pushPage(page);
            else
                delete page;
        }
        return;
    }
}

SidebarDrawerMobile::SidebarDrawerMobile(DrawerContext context, QWidget* parent)
    : SidebarDrawer(std::move(context), DrawerForm::Mobile, parent) {}

DrawerHost::DrawerHost(QWidget* screen)
    : QWidget(screen)
    , m_screen(screen) {
    setObjectName(QStringLiteral("drawerHost"));
    // The host starts hidden and covers the screen once open() shows it.
    hide();
    // The host is in no layout, so it has to watch the screen's resize events to keep covering it.
    screen->installEventFilter(this);
}

// Takes ownership through the parent link. The drawer must not be null, and that goes for the
// factory's result too, as it is passed on to here.
void DrawerHost::setDrawer(SidebarDrawer* drawer) {
    m_drawer = drawer;
    drawer->setParent(this);
    place();
}

void DrawerHost::setDrawerFactory(std::function<SidebarDrawer*()> make) {
    m_makeDrawer = std::move(make);
}

SidebarDrawer* DrawerHost::drawer() {
    // The factory is emptied before it is called, so it runs once, even if it asks for the drawer
    // itself while making it.
    if (!m_drawer && m_makeDrawer)
        setDrawer(std::exchange(m_makeDrawer, nullptr)());
    return m_drawer;
}

void DrawerHost::open() {
    // Called for its side effect: the first opening creates the drawer.
    drawer();
    // Placed again on opening because the width depends on the window, which may have changed
    // without a resize of the screen itself.
    place();
    show();
    // Siblings added to the screen after the host would otherwise lie above it.
    raise();
}

void DrawerHost::close() {
    // The drawer is kept and goes on following its providers, so the next opening shows the
    // current state.
    hide();
}

void DrawerHost::place() {
    // The host must get its size first, since height() below is the drawer's height. The width
    // follows the whole window: in a 1280 px window a desktop drawer is 512 px wide even if the
    // screen is narrower.
    setGeometry(m_screen->rect());
    if (m_drawer)
        m_drawer->setGeometry(0, 0, m_drawer->preferredWidth(m_screen->window()->width()),
                              height());
}

bool DrawerHost::eventFilter(QObject* watched, QEvent* event) {
    // The event is observed and passed on, so the screen still handles its own resize.
    if (watched == m_screen && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void DrawerHost::mousePressEvent(QMouseEvent* event) {
    // Presses that the drawer's widgets do not handle arrive here too, so the position decides
    // whether to close. The press counts as handled either way and does not go on to the screen
    // below.
    if (!m_drawer || !m_drawer->geometry().contains(event->position().toPoint()))
        close();
}

void DrawerHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Qt paints children after their parent, so the drawer appears on top of this fill.
    painter.fillRect(rect(), color(constants::kBarrierBlack));
}

} // namespace view

#include "moc_sidebar_drawer.cpp"
