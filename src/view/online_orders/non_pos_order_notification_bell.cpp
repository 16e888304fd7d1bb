/*
 * Draws the order bell with its count badge, ring and shake, and opens a panel listing the orders.
 * The poller holds the orders, filter and timings; its change signal repaints the bell and
 * rebuilds the panel's rows. A row only emits signals, which the panel wires to the controller
 * that opens, prints, accepts or declines the order. A tap on the bell puts a layer over the whole
 * window with the panel as its child; m_layer being set means open, and opening and closing each
 * tell the poller. For users without these notifications the bell has no size and starts no
 * polling.
 */
#include "view/online_orders/non_pos_order_notification_bell.h"

#include "constants/constant_colors.h"
#include "constants/notification_colors.h"
#include "model/html_entities.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "ui/icons.h"
#include "ui/styles.h"
#include "utils/text_helpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace view {

namespace {

Q_LOGGING_CATEGORY(lcBellView, "pos.bell.view")

using constants::ConstantColors;

// Drops the alpha: 0xFFFF0000 becomes "#ff0000", so a translucent colour would come out opaque.
QString bellCss(quint32 argb) {
    return QColor::fromRgba(argb).name(QColor::HexRgb);
}

constexpr int kBellRippleMs = 1600;
constexpr int kBellShakeMs = 600;
constexpr int kBellIconSize = 28;

// Full-window layer under the panel: a tap on it closes the panel.
class BellPanelLayer : public QWidget {
public:
    BellPanelLayer(QWidget* window, bool dim, std::function<void()> onTap)
        : QWidget(window)
        , m_dim(dim)
        , m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("notificationPanelLayer"));
        setGeometry(window->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Undimmed, the layer is invisible but still catches presses everywhere outside the panel.
        if (!m_dim)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, int(0.35 * 255)));
    }
    // The callback may close the panel and so dispose of this very layer; that works because
    // closePanel() defers the deletion until this handler has returned.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (m_onTap)
            m_onTap();
    }

private:
    bool m_dim;
    std::function<void()> m_onTap;
};

QPushButton* bellSmallButton(const QString& text, const QString& style) {
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    button->setFixedHeight(30);
    return button;
}

// A printer in outline: the paper in, the body, the paper out.
QIcon bellPrinterIcon(quint32 argb) {
    // Drawn at 40 x 40 with the painter scaled by 2, so the shapes below use a 20 x 20 grid, the
    // size at which the button shows the icon.
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    QPen pen(QColor::fromRgba(argb), 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawRect(QRectF(6, 2.5, 8, 4.5));
    painter.drawRoundedRect(QRectF(2.5, 7, 15, 7), 1.5, 1.5);
    // The white fill hides the body's lower edge behind the outgoing sheet, which spans y = 11.5
    // to 17.5 while the body ends at 14.
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(6, 11.5, 8, 6));
    return QIcon(pixmap);
}

} // namespace

namespace bell {

// 99 shows as "99" and 100 as "99+", which bounds the badge's width.
QString badgeText(int newOrders) {
    return newOrders < 100 ? QString::number(newOrders) : QStringLiteral("99+");
}

QString nextRefreshText(int seconds) {
    return seconds < 1 ? QStringLiteral("Refreshing...")
                       : QStringLiteral("Next refresh in %1s").arg(seconds);
}

// Played wins over any countdown. Without a time the text is empty, which makes setReminder() hide
// the line; 0 gives "Sound playing..." and 5 gives "Sound plays in 5s".
QString reminderText(bool played, std::optional<int> secondsUntilSound) {
    if (played)
        return QStringLiteral("Sound notification played");
    if (!secondsUntilSound)
        return QString();
    return *secondsUntilSound < 1 ? QStringLiteral("Sound playing...")
                                  : QStringLiteral("Sound plays in %1s").arg(*secondsUntilSound);
}

QString emptyText(NonPosOrderNotificationFilter filter) {
    switch (filter) {
    case NonPosOrderNotificationFilter::unviewed:
        return QStringLiteral("No unviewed online orders right now.");
    case NonPosOrderNotificationFilter::viewed:
        return QStringLiteral("No viewed online orders yet today.");
    case NonPosOrderNotificationFilter::all:
        break;
    }
    return QStringLiteral("No new online orders today.");
}

QString rowDetailText(const NonPosOrderNotificationModel& order) {
    return toCapitalCase(order.transactionType) + QStringLiteral(" · ") +
           model::decodeHtmlEntities(order.total);
}

} // namespace bell

// ---------------------------------------------------------------------------------------------

NotificationPanelRow::NotificationPanelRow(const NonPosOrderNotificationModel& order, bool busy,
                                           bool printing, bool acting, QWidget* parent)
    : QFrame(parent)
    , m_order(order)
    , m_busy(busy) {
    // A row is a snapshot: order, busy, printing and acting are fixed here, and a change in any of
    // them shows only through a new row from redraw(). Later on just the reminder line is altered.
    // The object name limits the style sheet to the frame, so the labels and buttons inside do not
    // take on its border.
    setObjectName(QStringLiteral("notificationRow"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#notificationRow { background: %1; border: none; "
                                 "border-bottom: 1px solid %2; }")
                      .arg(bellCss(order.isUnviewed() ? constants::kUnviewedRowBlue
                                                       : constants::kWhite),
                           bellCss(ConstantColors::dividerGrey)));
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_number = new QLabel(QStringLiteral("Order #") + order.orderNumber);
    m_number->setFont(ui::pixelFont(15, order.isUnviewed() ? QFont::Bold : QFont::Normal));
    m_number->setStyleSheet(
        QStringLiteral("color: %1;").arg(bellCss(ConstantColors::headingBlack)));
    texts->addWidget(m_number);
    m_detail = new QLabel(bell::rowDetailText(order));
    m_detail->setFont(ui::pixelFont(13));
    m_detail->setStyleSheet(
        QStringLiteral("color: %1;").arg(bellCss(ConstantColors::paragraphGrey)));
    texts->addWidget(m_detail);
    line->addLayout(texts, 1);

    m_print = bellSmallButton(printing ? QStringLiteral("…") : QString(),
                          QStringLiteral("QPushButton { color: %1; background: transparent; "
                                         "border: none; font-size: 18px; }")
                              .arg(bellCss(ConstantColors::primaryOrange)));
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setToolTip(QStringLiteral("Print"));
    if (!printing) {
        m_print->setIcon(bellPrinterIcon(ConstantColors::primaryOrange));
        m_print->setIconSize(QSize(20, 20));
    }
    m_print->setFixedWidth(32);
    line->addWidget(m_print);
    m_decline = bellSmallButton(QStringLiteral("Decline"),
                            QStringLiteral("QPushButton { color: %1; background: white; border: "
                                           "1px solid %1; border-radius: 6px; padding: 0 10px; }"
                                           "QPushButton:disabled { color: #9E9E9E; "
                                           "border-color: #D0D5DD; }")
                                .arg(bellCss(ConstantColors::refusalRed)));
    line->addWidget(m_decline);
    m_accept = bellSmallButton(acting ? QStringLiteral("…") : QStringLiteral("Accept"),
                           QStringLiteral("QPushButton { color: white; background: %1; border: "
                                          "none; border-radius: 6px; padding: 0 12px; }"
                                          "QPushButton:disabled { background: #FFAB91; }")
                               .arg(bellCss(ConstantColors::primaryOrange)));
    line->addWidget(m_accept);
    column->addLayout(line);
    m_reminder = new QLabel;
    m_reminder->setFont(ui::pixelFont(12));
    m_reminder->setVisible(false);
    column->addWidget(m_reminder);

    // Busy locks all three buttons together, whichever action is running.
    for (QPushButton* button : {m_print, m_decline, m_accept})
        button->setEnabled(!busy);
    connect(m_print, &QPushButton::clicked, this, &NotificationPanelRow::printRequested);
    connect(m_decline, &QPushButton::clicked, this, &NotificationPanelRow::declineRequested);
    connect(m_accept, &QPushButton::clicked, this, &NotificationPanelRow::acceptRequested);
}

// Called by tick() every second. An empty text hides the line, and a reminder already played
// changes from orange to grey.
void NotificationPanelRow::setReminder(const QString& text, bool played) {
    m_reminder->setText(text);
    m_reminder->setStyleSheet(QStringLiteral("color: %1;").arg(
        bellCss(played ? constants::kToolkitGrey : ConstantColors::primaryOrange)));
    m_reminder->setVisible(!text.isEmpty());
}

// A tap counts on release, with the left button and still inside the row, so sliding off cancels
// it. A busy row gives no tap, and an enabled button keeps its own clicks from reaching here.
void NotificationPanelRow::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (!m_busy && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit tapped();
}

// ---------------------------------------------------------------------------------------------

NonPosOrderNotificationPanel::NonPosOrderNotificationPanel(NonPosOrderNotificationProvider* poller,
                                                           NotificationPanelController* controller,
                                                           bool mobile, QWidget* parent)
    : QFrame(parent)
    , m_poller(poller)
    , m_controller(controller) {
    // The fixed parts (header, filter chips, list area) are built once here; redraw() and tick()
    // only restyle chips and replace rows and texts.
    setObjectName(QStringLiteral("notificationPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#notificationPanel { background: white; border: 1px solid %1; "
                                 "border-radius: %2px; }")
                      .arg(bellCss(ConstantColors::borderGrey))
                      .arg(mobile ? 12 : 8));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 0, 8, 0);
    auto* title = new QLabel(bell::kTitle);
    title->setFont(ui::pixelFont(17, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(bellCss(ConstantColors::headingBlack)));
    header->addWidget(title);
    m_countdown = new QLabel;
    m_countdown->setObjectName(QStringLiteral("nextRefreshCountdown"));
    m_countdown->setFont(ui::pixelFont(12));
    m_countdown->setStyleSheet(
        QStringLiteral("color: %1;").arg(bellCss(ConstantColors::paragraphGrey)));
    header->addWidget(m_countdown);
    header->addStretch(1);
    m_close = bellSmallButton(QString(), QStringLiteral("QPushButton { border: none; "
                                                        "background: transparent; }"));
    ui::setIcon(m_close, ui::Icon::Close, ui::color(ConstantColors::headingBlack), 16);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setFixedWidth(32);
    connect(m_close, &QPushButton::clicked, this, &NonPosOrderNotificationPanel::closeRequested);
    header->addWidget(m_close);
    column->addLayout(header);

    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(14, 0, 14, 0);
    chips->setSpacing(8);
    const std::pair<NonPosOrderNotificationFilter, const char*> kChips[] = {
        {NonPosOrderNotificationFilter::unviewed, "Unviewed"},
        {NonPosOrderNotificationFilter::viewed, "Viewed"},
        {NonPosOrderNotificationFilter::all, "All"}};
    for (const auto& [filter, text] : kChips) {
        auto* chip = new QPushButton(QString::fromLatin1(text));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(28);
        // The filter is stored on the chip as an int so that chip() and redraw() can tell which
        // chip stands for which filter.
        chip->setProperty("filter", int(filter));
        const NonPosOrderNotificationFilter value = filter;
        connect(chip, &QPushButton::clicked, this, [this, value] {
            if (!m_poller || !m_controller)
                return;
            m_controller->playButtonSound();
            m_poller->setFilter(value);
        });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // White under the rows as well, where the list ends.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    auto* listHost = new QWidget;
    listHost->setObjectName(QStringLiteral("notificationList"));
    listHost->setStyleSheet(QStringLiteral("#notificationList { background: white; }"));
    // Order in this layout matters: rows first, then the empty text, then the stretch that pushes
    // them to the top.
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(listHost);
    column->addWidget(scroll, 1);
    m_empty = new QLabel;
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setStyleSheet(
        QStringLiteral("color: %1;").arg(bellCss(ConstantColors::paragraphGrey)));
    m_list->addWidget(m_empty);
    m_list->addStretch(1);

    // Both change inside a row's own click (a print or an accept starts there): the rows are
    // rebuilt once that click has been delivered, never under it.
    if (m_poller)
        connect(m_poller, &NonPosOrderNotificationProvider::changed, this,
                &NonPosOrderNotificationPanel::scheduleRedraw);
    if (m_controller)
        connect(m_controller, &NotificationPanelController::busyChanged, this,
                &NonPosOrderNotificationPanel::scheduleRedraw);
    m_second.setInterval(1000);
    connect(&m_second, &QTimer::timeout, this, &NonPosOrderNotificationPanel::tick);
    m_second.start();
    redraw();
}

QPushButton* NonPosOrderNotificationPanel::chip(NonPosOrderNotificationFilter filter) const {
    for (QPushButton* chip : m_chips)
        if (chip->property("filter").toInt() == int(filter))
            return chip;
    return nullptr;
}

// Searches only the rows now drawn, so an order outside the current filter gives null. The pointer
// is good until the next redraw(), which discards the old rows.
NotificationPanelRow* NonPosOrderNotificationPanel::row(const QString& orderId) const {
    for (NotificationPanelRow* row : m_rows)
        if (row->order().orderId == orderId)
            return row;
    return nullptr;
}

void NonPosOrderNotificationPanel::mousePressEvent(QMouseEvent* event) {
    // A press anywhere on the panel (a row's tap begins with one) is the panel's own: passed on
    // to the layer behind, it would close the panel under the tap.
    event->accept();
}

// Several changes in one turn of the event loop share a single redraw: the first queues it and the
// flag stops the rest.
void NonPosOrderNotificationPanel::scheduleRedraw() {
    if (m_redrawQueued)
        return;
    m_redrawQueued = true;
    QMetaObject::invokeMethod(this, &NonPosOrderNotificationPanel::redraw, Qt::QueuedConnection);
}

void NonPosOrderNotificationPanel::redraw() {
    // Cleared before the early return below; left set, it would block every later
    // scheduleRedraw().
    m_redrawQueued = false;
    if (!m_poller || !m_controller)
        return;
    for (QPushButton* chip : std::as_const(m_chips)) {
        const bool on = chip->property("filter").toInt() == int(m_poller->filter());
        chip->setStyleSheet(
            QStringLiteral("QPushButton { border-radius: 14px; padding: 0 12px; border: 1px solid "
                           "%1; background: %2; color: %3; }")
                .arg(bellCss(on ? ConstantColors::primaryOrange : ConstantColors::borderGrey),
                     bellCss(on ? ConstantColors::primaryOrange : constants::kWhite),
                     bellCss(on ? constants::kWhite : ConstantColors::labelDarkGrey)));
    }
    // An old row may still be inside the event that led here: it goes when that has ended.
    for (NotificationPanelRow* row : std::as_const(m_rows)) {
        row->hide();
        m_list->removeWidget(row);
        // Cuts the row's links to the controller, so a row waiting for deletion can no longer
        // start a print, accept or decline.
        row->disconnect(m_controller);
        row->deleteLater();
    }
    m_rows.clear();
    const QList<NonPosOrderNotificationModel> orders = m_poller->filteredOrders();
    m_empty->setText(bell::emptyText(m_poller->filter()));
    m_empty->setVisible(orders.isEmpty());
    NotificationPanelController* controller = m_controller;
    for (const NonPosOrderNotificationModel& order : orders) {
        const QString id = order.orderId;
        auto* row = new NotificationPanelRow(order, controller->isRowBusy(id),
                                             controller->printingOrderId() == id,
                                             controller->actionLoadingOrderId() == id);
        // The controller is the context object, so these links end with it and the disconnect()
        // above can find them. The id is captured by copy because the order list is local to this
        // method.
        connect(row, &NotificationPanelRow::tapped, controller,
                [controller, id] { controller->openOrderDetails(id); });
        connect(row, &NotificationPanelRow::printRequested, controller,
                [controller, id] { controller->printOrder(id); });
        connect(row, &NotificationPanelRow::declineRequested, controller,
                [controller, id] { controller->declineOrder(id); });
        connect(row, &NotificationPanelRow::acceptRequested, controller,
                [controller, id] { controller->acceptOrder(id); });
        // The list size before appending is the next free index: 0, then 1, and so on, which keeps
        // the rows in the poller's order ahead of the empty text and stretch.
        m_list->insertWidget(int(m_rows.size()), row);
        m_rows.append(row);
    }
    // Fills the countdown and reminders at once; new rows would otherwise stay without them for up
    // to a second.
    tick();
}

void NonPosOrderNotificationPanel::tick() {
    if (!m_poller)
        return;
    const int seconds = m_poller->secondsUntilNextPoll();
    qCDebug(lcBellView).noquote() << QStringLiteral("[NextRefreshCountdown] build - seconds=%1")
                                         .arg(seconds);
    m_countdown->setText(bell::nextRefreshText(seconds));
    // One countdown to the sound serves all unviewed rows, while whether it has played is asked
    // order by order.
    const std::optional<int> untilSound = m_poller->secondsUntilReminderSound();
    for (NotificationPanelRow* row : std::as_const(m_rows)) {
        if (!row->order().isUnviewed()) {
            row->setReminder(QString(), false);
            continue;
        }
        const bool played = m_poller->hasReminderPlayedFor(row->order().orderId);
        row->setReminder(bell::reminderText(played, untilSound), played);
    }
}

// ---------------------------------------------------------------------------------------------

NonPosOrderNotificationBell::NonPosOrderNotificationBell(BellDeps deps, QWidget* host,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_host(host) {
    setObjectName(QStringLiteral("notificationBell"));
    const QString userType =
        m_deps.pages.appSettings ? m_deps.pages.appSettings->userDetails().type : QString();
    m_waiter = !nonPosOrderNotificationsEnabledForUser(userType);
    if (m_waiter) {
        // Size zero, and none of the controller, timers or connections below: the event handlers
        // test m_waiter first so that they do not reach for the missing controller.
        setFixedSize(0, 0);
        return;
    }
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    m_controller = new NotificationPanelController(m_deps, host, this);
    m_controller->closePanel = [this] { closePanel(); };

    m_ripple.setStartValue(0.0);
    m_ripple.setEndValue(1.0);
    m_ripple.setDuration(kBellRippleMs);
    m_ripple.setLoopCount(-1);
    connect(&m_ripple, &QVariantAnimation::valueChanged, this, [this] {
        // The ripple runs endlessly (loop count -1), but it causes repaints only while there are
        // new orders to mark.
        if (m_deps.poller && m_deps.poller->totalNewOrders() > 0)
            update();
    });
    m_ripple.start();

    // Weights 1, 2, 2, 2, 1 over the five steps.
    m_shake.setDuration(kBellShakeMs);
    m_shake.setStartValue(0.0);
    // Angles are in radians; paintEvent() turns them into degrees, so 0.12 is about 6.9 degrees.
    // The positions are the running sums of the weights: 1/8, 3/8, 5/8, 7/8.
    m_shake.setKeyValueAt(1.0 / 8, -0.12);
    m_shake.setKeyValueAt(3.0 / 8, 0.12);
    m_shake.setKeyValueAt(5.0 / 8, -0.08);
    m_shake.setKeyValueAt(7.0 / 8, 0.08);
    m_shake.setEndValue(0.0);
    // The curve applies to the run as a whole, not to each step: OutCubic reaches 7/8 at half the
    // time, so the last swing peaks at about 300 of the 600 ms and the bell then settles slowly.
    m_shake.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shakeAngle = value.toDouble();
        update();
    });
    m_shakeTimer.setInterval(3000);
    connect(&m_shakeTimer, &QTimer::timeout, this, [this] {
        if (onScreen() && m_deps.poller && m_deps.poller->totalNewOrders() > 0)
            replayShake();
    });
    m_shakeTimer.start();

    if (m_deps.poller)
        connect(m_deps.poller, &NonPosOrderNotificationProvider::changed, this,
                &NonPosOrderNotificationBell::refreshLook);
    if (m_deps.connectivity) {
        // Remembering the state at the start keeps the first change signal from passing for a
        // reconnection when the link was up all along.
        m_wasConnected = m_deps.connectivity->isConnected();
        connect(m_deps.connectivity, &ConnectivityProvider::changed, this,
                &NonPosOrderNotificationBell::onConnectivityChanged);
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &NonPosOrderNotificationBell::onApplicationStateChanged);
    refreshLook();
}

NonPosOrderNotificationBell::~NonPosOrderNotificationBell() {
    // A page rebuilt under an open panel (a resize across the phone width) must not leave the
    // poller believing the panel is still open.
    if (m_layer) {
        // The layer belongs to the window, not to the bell, so it would stay on screen after it.
        // Deleting it takes the panel along, as its child.
        delete m_layer.data();
        if (m_deps.poller)
            m_deps.poller->setPanelOpen(false);
    }
}

bool NonPosOrderNotificationBell::isOnline() const {
    return m_deps.connectivity && m_deps.connectivity->isConnected();
}

QString NonPosOrderNotificationBell::badge() const {
    const int count = m_deps.poller ? m_deps.poller->totalNewOrders() : 0;
    return count > 0 ? bell::badgeText(count) : QString();
}

bool NonPosOrderNotificationBell::onScreen() const {
    return isVisible() && m_host;
}

void NonPosOrderNotificationBell::refreshLook() {
    setToolTip(isOnline() ? bell::kOnlineTip : bell::kOfflineTip);
    update();
}

void NonPosOrderNotificationBell::replayShake() {
    // start() does nothing on an animation already running, so it is stopped first to begin again
    // from zero.
    m_shake.stop();
    m_shake.start();
}

void NonPosOrderNotificationBell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_waiter || m_firstFrameSeen)
        return;
    // Set at once, so hiding and showing the bell again does not start polling a second time from
    // here.
    m_firstFrameSeen = true;
    QPointer<NonPosOrderNotificationBell> self(this);
    // Runs after the current event has been handled, and checks again because the bell may have
    // been hidden or destroyed by then.
    QTimer::singleShot(0, this, [self] {
        if (self && self->onScreen() && self->m_deps.poller)
            self->m_deps.poller->startPolling(self->m_controller->context());
    });
}

void NonPosOrderNotificationBell::onApplicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive || m_waiter || !m_deps.poller)
        return;
    // Back in the foreground, polling is started first and a refresh is then asked for without
    // waiting for the next interval.
    m_deps.poller->startPolling(m_controller->context());
    m_deps.poller->refreshNow(m_controller->context());
}

void NonPosOrderNotificationBell::onConnectivityChanged() {
    const bool connected = isOnline();
    // Only the step from offline to online counts as restored; a change signal while already
    // connected just refreshes the look.
    if (connected && !m_wasConnected && onScreen() && !m_waiter && m_deps.poller)
        m_deps.poller->handleConnectivityRestored(m_controller->context());
    m_wasConnected = connected;
    refreshLook();
}

void NonPosOrderNotificationBell::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (m_waiter || event->button() != Qt::LeftButton || !rect().contains(event->pos()))
        return;
    if (!isOnline())
        return;
    togglePanel();
}

void NonPosOrderNotificationBell::togglePanel() {
    if (m_deps.pages.feedback)
        m_deps.pages.feedback->playSound(feedback::Sound::Button);
    if (m_layer)
        closePanel();
    else
        openPanel();
}

void NonPosOrderNotificationBell::openPanel() {
    // A second call must not stack another layer on the first, whose pointer would then be lost.
    if (m_layer || !m_deps.poller)
        return;
    m_deps.poller->setPanelOpen(true);
    m_deps.poller->refreshNow(m_controller->context());
    // The top-level window as parent makes the layer cover everything, not only the page the bell
    // sits in.
    QWidget* top = window();
    // Fixed for as long as the panel is open: placePanel() keeps this form even if the window
    // crosses the phone width.
    m_panelMobile = m_controller->isMobile();
    QPointer<NonPosOrderNotificationBell> self(this);
    auto* layer = new BellPanelLayer(top, m_panelMobile, [self] {
        if (self)
            self->closePanel();
    });
    m_layer = layer;
    m_panel = new NonPosOrderNotificationPanel(m_deps.poller, m_controller, m_panelMobile, layer);
    connect(m_panel, &NonPosOrderNotificationPanel::closeRequested, this,
            &NonPosOrderNotificationBell::closePanel);
    // The window's size changes are seen through eventFilter(); closePanel() takes the filter off
    // again.
    top->installEventFilter(this);
    placePanel();
    layer->show();
    layer->raise();
    update();
}

void NonPosOrderNotificationBell::placePanel() {
    if (!m_layer || !m_panel)
        return;
    QWidget* top = m_layer->parentWidget();
    m_layer->setGeometry(top->rect());
    if (m_panelMobile) {
        // Margins of 16 at the sides and 72 above and below: a 400 x 800 window gives a panel of
        // 368 x 656.
        m_panel->setGeometry(top->rect().adjusted(16, 72, -16, -72));
        return;
    }
    const QPoint corner = mapTo(top, QPoint(width(), height()));
    QRect box(0, 0, kPanelWidth, kPanelHeight);
    // QRect's right edge is its last pixel, hence the -1: with the bell ending at x = 900 the
    // panel's last column is 899. Its top lies 8 px below the bell.
    box.moveTopRight(QPoint(corner.x() - 1, corner.y() + 8));
    m_panel->setGeometry(box);
}

bool NonPosOrderNotificationBell::eventFilter(QObject* watched, QEvent* event) {
    // A layout request is watched as well, since a new layout can move the bell while the window
    // keeps its size. The event itself is passed on.
    if (m_layer && watched == m_layer->parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placePanel();
    return QWidget::eventFilter(watched, event);
}

void NonPosOrderNotificationBell::closePanel() {
    if (!m_layer)
        return;
    if (QWidget* top = m_layer->parentWidget())
        top->removeEventFilter(this);
    m_layer->hide();
    // Deferred, because the call can come from the layer's own press or the panel's close button.
    // Hiding makes it vanish now, and clearing the pointers lets openPanel() build a fresh one
    // straight away.
    m_layer->deleteLater();
    m_layer = nullptr;
    m_panel = nullptr;
    if (m_deps.poller)
        m_deps.poller->setPanelOpen(false);
    update();
}

void NonPosOrderNotificationBell::paintEvent(QPaintEvent*) {
    if (m_waiter)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything drawn after it, so the badge and ring fade along with the bell.
    if (!isOnline())
        painter.setOpacity(0.45);
    const int count = m_deps.poller ? m_deps.poller->totalNewOrders() : 0;
    const QPointF centre(width() / 2.0, height() / 2.0);
    if (count > 0) {
        // The ring grows as it fades: at t = 0 it is 28 px wide with alpha 0.35, halfway 39 px
        // with 0.175, and at the end 50 px and fully clear.
        const double t = m_ripple.currentValue().toDouble();
        const double diameter = 28.0 + 22.0 * t;
        QColor ring = QColor::fromRgba(ConstantColors::primaryOrange);
        ring.setAlphaF(0.35 * (1.0 - t));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ring);
        painter.drawEllipse(centre, diameter / 2.0, diameter / 2.0);
    }
    // Saved so that the shift and rotation below do not reach the badge, which is placed in widget
    // coordinates.
    painter.save();
    const QPointF origin(centre.x() - kBellIconSize / 2.0, centre.y() - kBellIconSize / 2.0);
    painter.translate(origin);
    if (count >= 1) {
        // Moves the pivot to the top middle of the icon, so the bell swings from where it hangs,
        // then moves back.
        painter.translate(kBellIconSize / 2.0, 0);
        painter.rotate(m_shakeAngle * 180.0 / M_PI);
        painter.translate(-kBellIconSize / 2.0, 0);
    }
    QPainterPath body;
    body.moveTo(4, 21);
    body.lineTo(6.5, 18);
    body.lineTo(6.5, 12);
    body.cubicTo(6.5, 7.5, 9.8, 4.5, 14, 4.5);
    body.cubicTo(18.2, 4.5, 21.5, 7.5, 21.5, 12);
    body.lineTo(21.5, 18);
    body.lineTo(24, 21);
    body.closeSubpath();
    QPen pen(QColor::fromRgba(ConstantColors::headingBlack), 2.0);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(body);
    painter.drawLine(QPointF(14, 2.5), QPointF(14, 4.5));
    // Qt counts these angles in sixteenths of a degree, anticlockwise from three o'clock: a start
    // at 180 and a sweep of 180 draw the lower half, the clapper.
    painter.drawArc(QRectF(11, 21.5, 6, 5), 180 * 16, 180 * 16);
    painter.restore();
    if (count > 0) {
        const QString text = bell::badgeText(count);
        QFont font = ui::pixelFont(10, QFont::Bold);
        painter.setFont(font);
        const int textWidth = QFontMetrics(font).horizontalAdvance(text);
        // The pill grows leftwards from a right edge 1 px inside the bell: text 20 px wide gives
        // 28, and anything up to 8 gives the least width of 16, a full circle with the radius of
        // 8.
        const QRectF pill(width() - std::max(16, textWidth + 8) - 1, 1,
                          std::max(16, textWidth + 8), 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(ConstantColors::primaryOrange));
        painter.drawRoundedRect(pill, 8, 8);
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter, text);
    }
}

} // namespace view

#include "moc_non_pos_order_notification_bell.cpp"
