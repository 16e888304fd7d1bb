#include "view/kiosk/kiosk_app_root.h"

#include "constants/constant_colors.h"
#include "providers/kiosk/kiosk_idle_timer_controller.h"
#include "providers/kiosk/kiosk_shell_state.h"
#include "providers/order/order_provider.h"
#include "ui/styles.h"
#include "view/kiosk/kiosk_checkout_screen.h"
#include "view/kiosk/kiosk_password_gate.h"
#include "view/kiosk/kiosk_staff_exit_button.h"
#include "view/kiosk/kiosk_welcome_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace view {

KioskIdleWarningOverlay::KioskIdleWarningOverlay(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("kioskIdleWarning"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void KioskIdleWarningOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(0.55 * 255)));
    const QSize card(qMin(360, width() - 32), 220);
    const QRect box(QPoint((width() - card.width()) / 2, (height() - card.height()) / 2), card);
    QPainterPath path;
    path.addRoundedRect(box, 20, 20);
    painter.fillPath(path, Qt::white);
    QFont font = painter.font();
    // A fingertip touching the screen.
    const QPoint touch(box.center().x(), box.top() + 50);
    painter.setPen(QPen(QColor(0xFF101828), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(touch, 22, 22);
    painter.setBrush(QColor(0xFF101828));
    painter.drawEllipse(touch, 8, 8);
    painter.setPen(QColor(0xFF101828));
    font.setPixelSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(box.left(), box.top() + 90, box.width(), 40), Qt::AlignCenter,
                     QStringLiteral("Still there?"));
    font.setPixelSize(16);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(0xFF667085));
    painter.drawText(QRect(box.left() + 16, box.top() + 140, box.width() - 32, 50),
                     Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("Tap anywhere to continue your order."));
}

void KioskIdleWarningOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void KioskIdleWarningOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

KioskAppRoot::KioskAppRoot(KioskDeps deps, std::function<void()> onExit, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_onExit(std::move(onExit)) {
    setObjectName(QStringLiteral("kioskAppRoot"));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    m_brand = new KioskBrandColorProvider(this);
    m_orderSwitch = new KioskOrderSwitchState(this);
    m_idle = new KioskIdleTimerController(m_deps.timers, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new QStackedWidget;
    m_navigator->setObjectName(QStringLiteral("kioskNavigator"));
    layout->addWidget(m_navigator);
    m_overlay = new KioskIdleWarningOverlay(this);
    m_overlay->hide();

    m_brand->load();
    m_navigator->addWidget(buildWelcomePage());

    connect(m_idle, &KioskIdleTimerController::changed, this, &KioskAppRoot::updateOverlay);
    m_idle->setOnIdle([this] { resetToWelcome(); });
    qApp->installEventFilter(this);
    m_idle->resetActivity();
}

KioskAppRoot::~KioskAppRoot() {
    qApp->removeEventFilter(this);
    m_idle->dispose();
}

QWidget* KioskAppRoot::buildWelcomePage() {
    // The menu is not there yet: the welcome screen starts nothing until it is.
    return new KioskWelcomeScreen(m_deps, m_onExit, m_brand, {});
}

void KioskAppRoot::pushPage(QWidget* page) {
    m_navigator->setCurrentIndex(m_navigator->addWidget(page));
}

void KioskAppRoot::openCheckout() {
    pushPage(new KioskCheckoutScreen(this));
}

void KioskAppRoot::closeTopPage() {
    if (m_navigator->count() <= 1)
        return;
    QWidget* top = m_navigator->widget(m_navigator->count() - 1);
    m_navigator->removeWidget(top);
    m_navigator->setCurrentIndex(m_navigator->count() - 1);
    top->hide();
    top->deleteLater();
}

void KioskAppRoot::replaceTopPage(QWidget* page) {
    QWidget* top = m_navigator->widget(m_navigator->count() - 1);
    pushPage(page);
    if (top) {
        m_navigator->removeWidget(top);
        top->hide();
        top->deleteLater();
    }
}

void KioskAppRoot::showWelcomeAlone() {
    QWidget* welcome = buildWelcomePage();
    m_navigator->setCurrentIndex(m_navigator->addWidget(welcome));
    while (m_navigator->count() > 1) {
        QWidget* old = m_navigator->widget(0);
        m_navigator->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

bool KioskAppRoot::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        type == QEvent::TouchBegin) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // isAncestorOf stops at window borders: a dialog above the shell is no kiosk activity.
        if (widget && (widget == this || isAncestorOf(widget)) && isVisible())
            m_idle->resetActivity();
    } else if (type == QEvent::Close && watched == window() && watched != this && isVisible()) {
        // The public cannot close the program from the kiosk.
        event->ignore();
        return true;
    }
    return false;
}

void KioskAppRoot::keyPressEvent(QKeyEvent* event) {
    // Escape and back never leave the kiosk.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KioskAppRoot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

void KioskAppRoot::updateOverlay() {
    const bool visible = m_idle->isWarningVisible();
    m_overlay->setGeometry(rect());
    m_overlay->setVisible(visible);
    if (visible)
        m_overlay->raise();
}

void KioskAppRoot::closeOwnDialogs() {
    if (!m_deps.window)
        return;
    const auto dialogs = m_deps.window->findChildren<KioskPasswordGateDialog*>();
    for (KioskPasswordGateDialog* dialog : dialogs) {
        QWidget* context = dialog->context();
        if (context && (context == this || isAncestorOf(context)))
            dialog->cancelNow();
    }
}

void KioskAppRoot::resetToWelcome() {
    if (m_deps.order)
        m_deps.order->clearVariablesAfterOrderPlacement();
    // A staff gate left open would otherwise still stand over the next customer.
    closeOwnDialogs();
    showWelcomeAlone();
    // The next customer starts with no warning and a full count.
    m_idle->resetActivity();
}

} // namespace view
