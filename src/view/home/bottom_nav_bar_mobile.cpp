/*
 * Lays out the two signed-in home screens, one for wide windows and one for phone size, from
 * shared helpers for the top bar, the thin dividers and the drawer host. Both constructors fill
 * their layout first, which also sets the menu button, then create the drawer host and connect the
 * button to it. On the phone screen a tap on a tab only tells BottomBarProvider; its change signal
 * comes back to showCurrentTab, which switches the page and recolours the tabs. The cart badge
 * follows OrderProvider the same way. Both are drawn once when construction ends, since signals
 * report only later changes.
 */
#include "view/home/bottom_nav_bar_mobile.h"

#include "constants/constant_colors.h"
#include "providers/bottom_bar/bottom_bar_provider.h"
#include "providers/order/order_provider.h"
#include "ui/icons.h"
#include "ui/styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace view {

namespace {

Q_LOGGING_CATEGORY(lcBottomBar, "pos.bottom_bar")

constexpr int kTopBarHeight = 56;
// ARGB tint for the text and icon of the tab that is not shown.
constexpr quint32 kDimmed = 0xFF9E9E9E;

using ui::color;

QIcon menuIcon() {
    QPixmap pixmap(24, 24);
    // A new pixmap starts with undefined pixels, so it is cleared before the strokes are drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(color(constants::ConstantColors::headingBlack), 2.5, Qt::SolidLine, Qt::RoundCap));
    for (const int y : {6, 12, 18})
        painter.drawLine(4, y, 20, y);
    return QIcon(pixmap);
}

// The widget has no parent yet: the layout or stack it is added to takes ownership. A plain child
// widget paints its palette's Window colour only with autoFillBackground on, so both settings are
// needed.
QWidget* filled(quint32 argb) {
    auto* area = new QWidget;
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, color(argb));
    area->setPalette(palette);
    area->setAutoFillBackground(true);
    return area;
}

// A top bar holding the drawer's menu button at its start and, at its end, the order category
// selector, then the online-order bell 8 px before the connectivity pill, each when there is one.
QWidget* topBar(QToolButton*& menu, QWidget* pill = nullptr, QWidget* bell = nullptr,
                QWidget* selector = nullptr) {
    auto* bar = filled(constants::kWhite);
    bar->setObjectName(QStringLiteral("homeTopBar"));
    bar->setFixedHeight(kTopBarHeight);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 0, 8, 0);
    // Written through the caller's reference: the screens can connect the button only after topBar
    // has returned.
    menu = new QToolButton;
    menu->setObjectName(QStringLiteral("drawerMenuButton"));
    menu->setIcon(menuIcon());
    menu->setIconSize(QSize(24, 24));
    menu->setAutoRaise(true);
    menu->setToolTip(QStringLiteral("Menu"));
    menu->setFixedSize(44, 44);
    layout->addWidget(menu);
    layout->addStretch(1);
    // The selector and the bell each bring their own gap after them, so leaving one out does not
    // leave a double gap.
    if (selector) {
        layout->addWidget(selector);
        layout->addSpacing(8);
    }
    if (bell) {
        layout->addWidget(bell);
        layout->addSpacing(8);
    }
    if (pill)
        layout->addWidget(pill);
    return bar;
}

QWidget* divider() {
    auto* line = filled(constants::ConstantColors::dividerGrey);
    line->setFixedHeight(1);
    return line;
}

// Creates the drawer host as a child of `screen` and fills in closeDrawer on the caller's context.
DrawerHost* hostFor(QWidget* screen, DrawerContext& context, bool mobile) {
    auto* host = new DrawerHost(screen);
    QPointer<DrawerHost> guard(host);
    // Set before the factory below copies the context, or the drawers it makes would get a context
    // without this callback. The guarded pointer turns a call made after the host is gone into a
    // no-op.
    context.closeDrawer = [guard] {
        if (guard)
            guard->close();
    };
    // The context is captured by value because the factory outlives the constructor whose
    // parameter it came from.
    host->setDrawerFactory([context, mobile]() -> SidebarDrawer* {
        if (mobile)
            return new SidebarDrawerMobile(context);
        return new SidebarDrawer(context);
    });
    return host;
}

} // namespace

HomeShell::HomeShell(DrawerContext context, QWidget* content, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("homeShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // An unset maker gives a null widget, which topBar leaves out.
    layout->addWidget(
        topBar(m_menu, context.makeStatusPill ? context.makeStatusPill(false) : nullptr,
               context.makeBell ? context.makeBell(this) : nullptr));
    layout->addWidget(divider());
    layout->addWidget(content ? content : filled(constants::kWhite), 1);
    m_host = hostFor(this, context, false);
    connect(m_menu, &QToolButton::clicked, this, &HomeShell::openDrawer);
}

BottomNavBarMobile::BottomNavBarMobile(DrawerContext context, BottomBarProvider* bottomBar,
                                       OrderProvider* order, Options options, QWidget* homePage,
                                       QWidget* parent)
    : QWidget(parent)
    , m_bottomBar(bottomBar)
    , m_order(order)
    , m_options(options) {
    setObjectName(QStringLiteral("bottomNavBarMobile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        topBar(m_menu, context.makeStatusPill ? context.makeStatusPill(true) : nullptr,
               context.makeBell ? context.makeBell(this) : nullptr,
               context.makeCategorySelector ? context.makeCategorySelector() : nullptr));
    layout->addWidget(divider());

    // The cart takes the second place when it is built.
    m_pages = new QStackedWidget;
    m_pages->addWidget(homePage ? homePage : filled(constants::kWhite));
    m_pages->addWidget(filled(constants::kWhite));
    layout->addWidget(m_pages, 1);
    layout->addWidget(divider());

    auto* bar = filled(constants::kWhite);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setFixedHeight(64);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    // The outer lambda may capture by reference since it runs only inside this constructor; the
    // click handler lives on, so it keeps its own copy of the index.
    const auto tab = [&](const QString& text, int index) {
        auto* button = new QToolButton;
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setFont(ui::pixelFont(13, ui::kSemiBold));
        // The page is not switched here but when the provider announces the change. Without a
        // provider a tap has no effect and home stays shown.
        connect(button, &QToolButton::clicked, this, [this, index] {
            if (m_bottomBar)
                m_bottomBar->updateCurrentIndex(index);
        });
        barLayout->addWidget(button);
        return button;
    };
    m_homeTab = tab(QStringLiteral("Home"), 0);
    m_cartTab = tab(QStringLiteral("Cart"), 1);
    // A child of the cart tab outside any layout, so updateBadge has to size and place it by hand.
    m_badge = new QLabel(m_cartTab);
    m_badge->setObjectName(QStringLiteral("cartBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFont(ui::pixelFont(11, QFont::Bold));
    m_badge->setStyleSheet(QStringLiteral("QLabel#cartBadge { background: %1; color: white; "
                                          "border-radius: 9px; padding: 0 4px; }")
                               .arg(color(constants::ConstantColors::primaryOrange).name()));
    // With the 9 px corner radius, 18 by 18 makes a one-digit badge round; longer numbers widen
    // it.
    m_badge->setMinimumSize(18, 18);
    layout->addWidget(bar);

    m_host = hostFor(this, context, true);
    connect(m_menu, &QToolButton::clicked, this, &BottomNavBarMobile::openDrawer);
    if (m_bottomBar)
        connect(m_bottomBar, &BottomBarProvider::changed, this,
                &BottomNavBarMobile::showCurrentTab);
    if (m_order)
        connect(m_order, &OrderProvider::changed, this, &BottomNavBarMobile::updateBadge);
    qCDebug(lcBottomBar) << "bottom bar opened; from proceed:" << m_options.isFromProced
                         << "index:" << m_options.index;
    // The first tab comes from the provider too, not from the index in the options.
    showCurrentTab();
    updateBadge();
}

// The badge's place depends on the cart tab's width, which changes with the window.
void BottomNavBarMobile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateBadge();
}

// `page` must be a widget other than the present cart page, because that one is deleted here.
void BottomNavBarMobile::setCartPage(QWidget* page) {
    QWidget* old = m_pages->widget(1);
    // Inserting at 1 pushes the old page to 2, and the stack moves its current index along with
    // it. Saving the index first and restoring it last keeps the same tab shown, now with the new
    // page.
    const int current = m_pages->currentIndex();
    m_pages->insertWidget(1, page);
    m_pages->removeWidget(old);
    // removeWidget only takes the page out of the stack, so it is deleted separately.
    delete old;
    m_pages->setCurrentIndex(current);
}

// Returns the blank page until setCartPage has been called.
QWidget* BottomNavBarMobile::cartPage() const {
    return m_pages->widget(1);
}

int BottomNavBarMobile::shownTab() const {
    return m_pages->currentIndex();
}

void BottomNavBarMobile::showCurrentTab() {
    const int index = m_bottomBar ? m_bottomBar->currentIndex() : 0;
    // An index other than 1 falls back to home, so 2 shows page 0.
    m_pages->setCurrentIndex(index == 1 ? 1 : 0);
    for (QToolButton* button : {m_homeTab, m_cartTab}) {
        // True when the button and the shown page are both the cart or both not. With page 0
        // shown, the home tab gives false == false and is highlighted. Reading the stack rather
        // than `index` keeps the tint in step with the page.
        const bool current = (button == m_cartTab) == (m_pages->currentIndex() == 1);
        const QColor tint = color(current ? constants::ConstantColors::primaryOrange : kDimmed);
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, tint);
        button->setPalette(palette);
        ui::setIcon(button, button == m_cartTab ? ui::Icon::Cart : ui::Icon::Home, tint, 24);
    }
}

void BottomNavBarMobile::updateBadge() {
    // Counts entries in the cart list without looking at quantities; without a provider the count
    // is 0 and the badge hides.
    const qsizetype lines = m_order ? m_order->onlineCartItems().size() : 0;
    m_badge->setVisible(lines > 0);
    m_badge->setText(QString::number(lines));
    // Resized after the text is set, so that a longer number such as 12 fits.
    m_badge->adjustSize();
    // Starts 4 px right of the tab's middle: a tab 200 px wide puts it at x = 104.
    m_badge->move(m_cartTab->width() / 2 + 4, 4);
}

} // namespace view

#include "moc_bottom_nav_bar_mobile.cpp"
