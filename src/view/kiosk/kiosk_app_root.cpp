/*
 * Keeps the kiosk's pages in a stacked widget whose last index is the page on top, and returns to
 * a lone welcome page when the idle controller reports that the customer is gone. Pages come in
 * through pushPage or replaceTopPage, and both start a timer that holds m_isPushing true. While it
 * is true, pushPage refuses new pages and the application-wide event filter swallows taps meant
 * for the navigator. That same filter feeds presses to the idle controller, which in turn drives
 * the warning overlay and resetToWelcome. The order provider's close hook is held between
 * showEvent and hideEvent.
 */
#include "view/kiosk/kiosk_app_root.h"

#include "constants/constant_colors.h"
#include "providers/kiosk/kiosk_idle_timer_controller.h"
#include "providers/kiosk/kiosk_shell_state.h"
#include "providers/order/order_provider.h"
#include "ui/styles.h"
#include "view/kiosk/kiosk_cart_screen.h"
#include "view/kiosk/kiosk_checkout_screen.h"
#include "view/kiosk/kiosk_menu_screen.h"
#include "view/kiosk/kiosk_order_type_selector.h"
#include "view/kiosk/kiosk_password_gate.h"
#include "view/kiosk/kiosk_product_detail_screen.h"
#include "view/kiosk/kiosk_staff_exit_button.h"
#include "view/kiosk/kiosk_welcome_screen.h"
#include "view/product/product_helper.h"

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
    // The card is at most 360 wide and keeps 16 pixels free on either side: a shell 320 wide gives
    // 288, one 800 wide gives 360. The height is always 220, so on 800 by 600 the box starts at
    // 220, 190.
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

// Nothing is decided here: the shell's event filter has already counted the press as activity,
// because the overlay is a descendant of the shell. Accepting the event stops Qt from handing it
// on to the parent widget.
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
    // An empty timer factory falls back to the real one, so the push timer is set up in both
    // cases; the destructor and startPushTransition use it without a check.
    m_pushTimer = m_deps.timers ? m_deps.timers() : realKioskTimers()();
    // The kiosk sells for dine-in and takeaway only: a category left on phone by the staff
    // screens would turn the customer's order into a phone order.
    if (m_deps.order && m_deps.order->orderCategory() != OrderCategory::dinein &&
        m_deps.order->orderCategory() != OrderCategory::takeaway) {
        m_deps.order->changeOrderCategory(OrderCategory::dinein);
        m_deps.order->togglePhoneOrder(false, true);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new QStackedWidget;
    m_navigator->setObjectName(QStringLiteral("kioskNavigator"));
    layout->addWidget(m_navigator);
    // A child of the shell but in no layout: it covers the navigator instead of sharing space with
    // it, and its geometry has to be set by hand.
    m_overlay = new KioskIdleWarningOverlay(this);
    m_overlay->hide();

    m_brand->load();
    m_navigator->addWidget(buildWelcomePage());

    connect(m_idle, &KioskIdleTimerController::changed, this, &KioskAppRoot::updateOverlay);
    m_idle->setOnIdle([this] { resetToWelcome(); });
    // Presses go to the child widget under the finger, so only a filter on the application sees
    // them all. It is installed after m_idle and m_navigator exist, since eventFilter uses both.
    qApp->installEventFilter(this);
    m_idle->resetActivity();
}

// The filter goes first, so no event reaches a shell that is being taken apart. The hook is given
// back here too, because this class's hideEvent can no longer run once the base destructor starts;
// after an earlier hide the call does nothing.
KioskAppRoot::~KioskAppRoot() {
    qApp->removeEventFilter(this);
    m_idle->dispose();
    m_pushTimer->cancel();
    giveBackCloseTopPageHook();
}

QWidget* KioskAppRoot::buildWelcomePage() {
    const QPointer<KioskAppRoot> self(this);
    return new KioskWelcomeScreen(m_deps, m_onExit, m_brand, [self] {
        if (self)
            self->openMenu();
    });
}

bool KioskAppRoot::pushPage(QWidget* page) {
    if (m_isPushing) {
        delete page;
        return false;
    }
    startPushTransition();
    // addWidget returns the index of the new page but does not switch to it when another page is
    // showing. With only the welcome page present, the new one gets index 1 and becomes current.
    m_navigator->setCurrentIndex(m_navigator->addWidget(page));
    return true;
}

// Only this timer callback clears m_isPushing, so a push has to go through here to let taps in
// again after kPushTransition. The guarded pointer covers a callback that outlives the shell.
void KioskAppRoot::startPushTransition() {
    m_isPushing = true;
    const QPointer<KioskAppRoot> self(this);
    m_pushTimer->start(kPushTransition, [self] {
        if (self)
            self->m_isPushing = false;
    });
}

// A second tap on back is harmless: the first call has taken the page out, so it is no longer the
// current widget and the next call returns. The count check keeps the welcome page in place.
void KioskAppRoot::popPage(QWidget* page) {
    if (!page || m_navigator->count() < 2 || m_navigator->currentWidget() != page)
        return;
    // removeWidget neither deletes the page nor changes its parent, hence the separate hide and
    // deleteLater.
    m_navigator->removeWidget(page);
    m_navigator->setCurrentIndex(m_navigator->count() - 1);
    // The page may be delivering the tap that closed it.
    page->hide();
    page->deleteLater();
}

// Checked before the page is constructed, so that a double tap does not build a whole screen just
// for pushPage to delete it.
void KioskAppRoot::openMenu() {
    if (!m_isPushing)
        pushPage(new KioskMenuScreen(this));
}

void KioskAppRoot::openCart() {
    if (!m_isPushing)
        pushPage(new KioskCartScreen(this));
}

void KioskAppRoot::openCheckout() {
    if (!m_isPushing)
        pushPage(new KioskCheckoutScreen(this));
}

QWidget* KioskAppRoot::makeOrderTypeSelector() {
    return new KioskOrderTypeSelector(this);
}

void KioskAppRoot::closeProductPage() {
    // Only the product page: an add that finishes after the customer went back leaves the menu.
    if (auto* product = qobject_cast<KioskProductDetailScreen*>(m_navigator->currentWidget()))
        popPage(product);
}

// The flag pairs each take with one give-back: a repeated show event sets no second handler, and
// giveBackCloseTopPageHook restores only what this shell has taken.
void KioskAppRoot::takeCloseTopPageHook() {
    if (!m_deps.order || m_holdsCloseHook)
        return;
    m_holdsCloseHook = true;
    const QPointer<KioskAppRoot> self(this);
    m_deps.order->setCloseTopPageHandler([self] {
        if (self)
            self->closeProductPage();
    });
}

void KioskAppRoot::giveBackCloseTopPageHook() {
    if (!m_deps.order || !m_holdsCloseHook)
        return;
    m_holdsCloseHook = false;
    ProductHelper::restoreCloseTopPageHandler(*m_deps.order);
}

void KioskAppRoot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    takeCloseTopPageHook();
}

void KioskAppRoot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    giveBackCloseTopPageHook();
}

// Unlike popPage, this does not ask which page is meant, so calling it twice closes two pages.
// With three pages it removes index 2 and shows index 1.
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
    // Read before the new page is added, because afterwards the last index is the new page.
    QWidget* top = m_navigator->widget(m_navigator->count() - 1);
    startPushTransition();
    // The new page is shown before the old one leaves, so the page beneath never appears in
    // between. With pages 0 to 2, the new one enters at 3 and moves down to 2 once the old one is
    // removed.
    m_navigator->setCurrentIndex(m_navigator->addWidget(page));
    if (top) {
        m_navigator->removeWidget(top);
        top->hide();
        top->deleteLater();
    }
}

void KioskAppRoot::showWelcomeAlone() {
    QWidget* welcome = buildWelcomePage();
    m_navigator->setCurrentIndex(m_navigator->addWidget(welcome));
    // The fresh welcome page is last, so index 0 is an old page until one page remains. Three open
    // pages make four with the new one, and the loop runs three times.
    while (m_navigator->count() > 1) {
        QWidget* old = m_navigator->widget(0);
        m_navigator->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

// Sees events before their receivers do; returning true ends delivery, false lets the event
// through. A press is counted as activity before it may be swallowed, so a tap during a page
// change still restarts the idle count.
bool KioskAppRoot::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        type == QEvent::TouchBegin) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // isAncestorOf stops at window borders: a dialog above the shell is no kiosk activity.
        if (widget && (widget == this || isAncestorOf(widget)) && isVisible())
            m_idle->resetActivity();
        // Limited to descendants of the navigator: the warning overlay lies beside it, so its taps
        // still arrive during a page change.
        if (m_isPushing && widget && m_navigator->isAncestorOf(widget)) {
            // A tap while a page comes in would land on whatever slides under the finger.
            event->accept();
            return true;
        }
    } else if (m_isPushing && (type == QEvent::MouseButtonRelease || type == QEvent::TouchEnd)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && m_navigator->isAncestorOf(widget)) {
            event->accept();
            return true;
        }
    } else if (type == QEvent::Close && watched == window() && watched != this && isVisible()) {
        // The public cannot close the program from the kiosk.
        event->ignore();
        // The ignored event tells Qt to keep the window open, and true keeps the window's own
        // handler from running. A hidden shell does not interfere with closing.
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

// Asks the controller for the current state, so one slot serves both showing and hiding the
// warning. Raising puts the overlay above the navigator.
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
    // The search starts at the main window, so it can also find gates that do not belong to this
    // shell. The context check below leaves those alone, along with gates that have no context.
    const auto dialogs = m_deps.window->findChildren<KioskPasswordGateDialog*>();
    for (KioskPasswordGateDialog* dialog : dialogs) {
        QWidget* context = dialog->context();
        if (context && (context == this || isAncestorOf(context)))
            dialog->cancelNow();
    }
}

// Runs as the idle callback set in the constructor. The order is cleared first, then open gates
// are cancelled, then the pages are replaced; without an order provider only the first step is
// skipped.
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

#include "moc_kiosk_app_root.cpp"
