/*
 * Puts message bars, loading layers and confirmations over the window in front, and forwards
 * sounds. One bar and one blocking overlay exist at a time, each replaced by the next, while
 * loading popups are kept side by side under handles. Bars end by a timer checked against a
 * generation number; the overlay ends by a normal hide, a long press or a safety timer. Widgets
 * are held in QPointers, so one destroyed elsewhere reads as null.
 */
#include "ui/qt_user_feedback.h"

#include "constants/constant_sizes.h"
#include "platform/audio_feedback.h"
#include "ui/assets.h"
#include "ui/confirm_dialog.h"
#include "ui/loading_layer.h"
#include "ui/message_bar.h"
#include "ui/styles.h"

#include <QApplication>
#include <QLoggingCategory>

#include <QCoroSignal>
#include <QCoroTimer>

namespace ui {

namespace {
Q_LOGGING_CATEGORY(lcFeedback, "pos.feedback")

void discard(QWidget* widget) {
    if (!widget)
        return;
    // Hiding takes effect at once, but deletion waits for the event loop: a long press gets here
    // from inside the layer's own signal, and deleting it there would destroy the sender while it
    // is still emitting.
    widget->hide();
    widget->deleteLater();
}
} // namespace

QtUserFeedback::QtUserFeedback(QWidget* host, TimerService* timers, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_timers(timers) {
    ensureResources();
    if (!m_timers) {
        m_ownTimers = std::make_unique<QtTimerService>();
        m_timers = m_ownTimers.get();
    }
}

QtUserFeedback::~QtUserFeedback() {
    // The layers hold the timer service, which may be ours and about to go.
    m_timers->stop(m_safetyTimer);
    delete m_overlay.data();
    for (const auto& popup : std::as_const(m_popups))
        delete popup.data();
    delete m_messageBar.data();
}

QWidget* QtUserFeedback::targetWindow() const {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    return m_host ? m_host->window() : nullptr;
}

void QtUserFeedback::showMsg(const QString& message, std::optional<quint32> bgColor,
                             std::optional<std::chrono::milliseconds> time) {
    QWidget* window = targetWindow();
    if (!window)
        return;
    // Removed only once a window is known, so a call without one leaves the current bar up.
    removeBar();
    showBar(MessageBar::message(window, message, color(bgColor.value_or(feedback::kDefaultRed))),
            time.value_or(constants::kMessageBarDefaultTime));
}

void QtUserFeedback::hideMsg() {
    removeBar();
}

void QtUserFeedback::showTitledMsg(const QString& title, const QString& body) {
    QWidget* window = targetWindow();
    if (!window)
        return;
    removeBar();
    showBar(MessageBar::titled(window, title, body, color(feedback::kDefaultRed)),
            constants::kTitledMessageBarTime);
}

void QtUserFeedback::showBar(MessageBar* bar, std::chrono::milliseconds time) {
    m_messageBar = bar;
    // If bar 1 is replaced by bar 2, the first timer holds 1, finds 2 and leaves the new bar
    // alone. After hideMsg the number still matches, but removeBar then finds no bar and does
    // nothing.
    const quint64 generation = ++m_barGeneration;
    bar->show();
    bar->raise();
    // A replaced bar's delay is left to run out: it finds a newer generation and does nothing.
    QPointer<QtUserFeedback> self(this);
    m_timers->start(time, [self, generation] {
        if (self && self->m_barGeneration == generation)
            self->removeBar();
    });
}

void QtUserFeedback::removeBar() {
    discard(m_messageBar);
    m_messageBar = nullptr;
}

feedback::PopupHandle QtUserFeedback::showLoadingPopup() {
    // A handle is returned even when there is no window to draw on. Closing it, or closing any
    // handle twice, takes a null pointer from the hash and has no effect.
    const feedback::PopupHandle handle = m_nextPopup++;
    if (QWidget* window = targetWindow())
        m_popups.insert(handle, new LoadingLayer(window, m_timers, false));
    return handle;
}

void QtUserFeedback::closeLoadingPopup(feedback::PopupHandle handle) {
    discard(m_popups.take(handle));
}

LoadingLayer* QtUserFeedback::loadingPopup(feedback::PopupHandle handle) const {
    return m_popups.value(handle);
}

QCoro::Task<void> QtUserFeedback::waitForLoadingPopupFrame() {
    // Paint the layers now, so the long work that follows starts behind a drawn screen.
    if (m_overlay && m_overlay->isVisible())
        m_overlay->repaint();
    for (const auto& popup : std::as_const(m_popups)) {
        if (popup && popup->isVisible())
            popup->repaint();
    }
    // Even a zero delay suspends the coroutine, which gives the event loop a turn before the
    // caller goes on.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

void QtUserFeedback::showBlockingLoadingOverlay(std::function<void()> onForceDismissed) {
    // An earlier overlay goes without its callback being called. This must come before the new
    // callback is stored, because hiding clears m_onForceDismissed.
    hideBlockingLoadingOverlay();
    QWidget* window = targetWindow();
    if (!window) {
        qCWarning(lcFeedback) << "showBlockingLoadingOverlay: no Overlay found; skipping loader";
        return;
    }
    m_onForceDismissed = std::move(onForceDismissed);
    m_overlay = new LoadingLayer(window, m_timers, true);
    connect(m_overlay, &LoadingLayer::longPressed, this, [this] {
        qCInfo(lcFeedback) << "blocking loading overlay dismissed via long-press";
        forceDismissBlockingLoadingOverlay();
    });
    QPointer<QtUserFeedback> self(this);
    m_safetyTimer = m_timers->start(constants::kOverlaySafetyTimeout, [self] {
        if (!self)
            return;
        // The timer has already fired, so its id is cleared first to keep
        // hideBlockingLoadingOverlay from stopping it.
        self->m_safetyTimer = 0;
        qCInfo(lcFeedback) << "blocking loading overlay safety timeout fired (45s) — force "
                              "dismissing";
        self->forceDismissBlockingLoadingOverlay();
    });
}

void QtUserFeedback::hideBlockingLoadingOverlay() {
    if (m_safetyTimer)
        m_timers->stop(m_safetyTimer);
    m_safetyTimer = 0;
    m_onForceDismissed = nullptr;
    discard(m_overlay);
    m_overlay = nullptr;
}

void QtUserFeedback::forceDismissBlockingLoadingOverlay() {
    // Moved out before hiding, which would otherwise clear the callback before it could be called.
    auto callback = std::move(m_onForceDismissed);
    hideBlockingLoadingOverlay();
    // Called last: the callback may well show a new overlay.
    if (callback)
        callback();
}

void QtUserFeedback::playSound(feedback::Sound sound) {
    // Fire and forget: no caller waits for a sound or hears of its failure.
    platform::AudioFeedback::play(sound);
}

QCoro::Task<bool> QtUserFeedback::confirm(const QString& title, const QString& message,
                                          const QString& confirmText, const QString& cancelText) {
    auto* dialog = new ConfirmDialog(title, message, confirmText, cancelText, targetWindow());
    // The answer object lives in the coroutine's frame, so it stays valid while the coroutine is
    // suspended. It is connected before the dialog opens, and its signal, relayed from the dialog,
    // resumes the wait.
    ConfirmAnswer answer;
    connect(dialog, &ConfirmDialog::answered, &answer, &ConfirmAnswer::answered);
    dialog->open();
    const bool accepted = co_await qCoro(&answer, &ConfirmAnswer::answered);
    co_return accepted;
}

} // namespace ui

#include "moc_qt_user_feedback.cpp"
