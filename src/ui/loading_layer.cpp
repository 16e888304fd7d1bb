/*
 * Covers a window with a dark, animated layer that takes mouse, touch and keyboard input away from
 * the page below. It follows the window's size through an event filter, holds the focus while it
 * is up and hands it back when destroyed. If allowed, a long press emits longPressed(); closing
 * the layer is left to the receiver. m_pressTimer links the mouse handlers and is 0 while no press
 * is being timed.
 */
#include "ui/loading_layer.h"

#include "constants/constant_colors.h"
#include "constants/constant_sizes.h"
#include "ui/loading_view.h"
#include "ui/styles.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

LoadingLayer::LoadingLayer(QWidget* window, TimerService* timers, bool longPressDismisses)
    : QWidget(window)
    , m_timers(timers)
    , m_longPressDismisses(longPressDismisses) {
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_animation = new LoadingAnimation;
    layout->addWidget(m_animation, 0, 0, Qt::AlignCenter);
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    // Has to be read before setFocus() below moves the focus here.
    m_previousFocus = QApplication::focusWidget();
    // A child added to a window already on screen stays hidden until shown explicitly.
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

// The focus goes back only if the layer still holds it, so a widget that has taken it since is not
// robbed.
LoadingLayer::~LoadingLayer() {
    cancelLongPress();
    // Typing goes back where it was before the layer took the keyboard.
    if (m_previousFocus && hasFocus())
        m_previousFocus->setFocus(Qt::OtherFocusReason);
}

void LoadingLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color(constants::kBarrierBlack));
}

bool LoadingLayer::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Swallowed, Tab included, so the keyboard cannot reach the page below either.
        event->accept();
        // Accepting ShortcutOverride makes Qt deliver the key as a normal press instead of firing
        // a matching shortcut.
        return true;
    case QEvent::Wheel:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        QWidget::event(event);
        // Accepted after the base call, which may ignore the event and so let it travel on to the
        // window. A double click passes through that call to mousePressEvent() and can begin a
        // long press as well.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool LoadingLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void LoadingLayer::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!m_longPressDismisses || !m_timers || event->button() != Qt::LeftButton)
        return;
    // A second press starts the time afresh instead of leaving two timers running.
    cancelLongPress();
    m_pressPos = event->position().toPoint();
    // The callback belongs to the timer service, so it checks that the layer still exists.
    QPointer<LoadingLayer> self(this);
    m_pressTimer = m_timers->start(constants::kLongPressTime, [self] {
        if (!self)
            return;
        // Cleared before the signal, as the timer has fired and needs no stopping. A slot may
        // delete the layer, so nothing is touched after the emit.
        self->m_pressTimer = 0;
        emit self->longPressed();
    });
}

void LoadingLayer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    cancelLongPress();
}

void LoadingLayer::mouseMoveEvent(QMouseEvent* event) {
    // Small jitters are tolerated: with a drag distance of 10 the limit is 20, so moving 12 across
    // and 9 down, 21 together, cancels the press.
    event->accept();
    // A drag is no long press.
    if (m_pressTimer && (event->position().toPoint() - m_pressPos).manhattanLength() >
                            QApplication::startDragDistance() * 2)
        cancelLongPress();
}

void LoadingLayer::cancelLongPress() {
    // Harmless to repeat: with no timer running there is nothing to stop.
    if (m_pressTimer && m_timers)
        m_timers->stop(m_pressTimer);
    m_pressTimer = 0;
}

} // namespace ui

#include "moc_loading_layer.cpp"
