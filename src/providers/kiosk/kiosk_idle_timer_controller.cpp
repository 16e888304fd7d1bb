/*
 * Runs the kiosk's idle countdown as two chained one-shot timers: the first raises the warning,
 * and showWarningNow() then starts the second, which calls the idle callback. resetActivity() is
 * the one place that starts the chain, so nothing counts until it is first called. Pausing and
 * disposing both stop the two timers.
 */
#include "providers/kiosk/kiosk_idle_timer_controller.h"

#include <QTimer>

namespace {

class EventLoopOneShot : public KioskOneShotTimer {
public:
    EventLoopOneShot() {
        m_timer.setSingleShot(true);
        // Copying first keeps the running callable alive, because start() called from inside it
        // overwrites m_fired.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The callback may restart or cancel this very timer.
            const std::function<void()> fired = m_fired;
            if (fired)
                fired();
        });
    }
    void start(std::chrono::milliseconds after, std::function<void()> fired) override {
        m_fired = std::move(fired);
        m_timer.start(after);
    }
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_fired;
};

} // namespace

KioskTimerFactory realKioskTimers() {
    return [] { return std::unique_ptr<KioskOneShotTimer>(new EventLoopOneShot); };
}

KioskIdleTimerController::KioskIdleTimerController(KioskTimerFactory timers, QObject* parent)
    : QObject(parent) {
    if (!timers)
        timers = realKioskTimers();
    // The factory is called once per timer and must return a non-null object each time, as the
    // pointers are used unchecked.
    m_warningTimer = timers();
    m_resetTimer = timers();
}

KioskIdleTimerController::~KioskIdleTimerController() {
    dispose();
}

void KioskIdleTimerController::cancelTimers() {
    m_warningTimer->cancel();
    m_resetTimer->cancel();
}

void KioskIdleTimerController::setWarningVisible(bool visible) {
    if (m_isWarningVisible == visible)
        return;
    m_isWarningVisible = visible;
    emit changed();
}

void KioskIdleTimerController::resetActivity() {
    if (m_disposed)
        return;
    cancelTimers();
    setWarningVisible(false);
    // 300 s less 10 s: the warning comes at 290 s, so the whole idle time stays 300 s.
    if (!m_isPaused)
        m_warningTimer->start(kIdleTimeout - kWarningDuration, [this] { showWarningNow(); });
}

void KioskIdleTimerController::showWarningNow() {
    if (m_isPaused || m_disposed)
        return;
    setWarningVisible(true);
    // After the callback no timer is running and the warning stays up until resetActivity() or
    // pause() hides it.
    m_resetTimer->start(kWarningDuration, [this] {
        if (m_onIdle)
            m_onIdle();
    });
}

void KioskIdleTimerController::pause() {
    // A flag, not a counter: one resume() ends any number of pauses.
    m_isPaused = true;
    cancelTimers();
    setWarningVisible(false);
}

void KioskIdleTimerController::resume() {
    // Must be cleared first, or resetActivity() would leave the warning timer stopped.
    m_isPaused = false;
    resetActivity();
}

void KioskIdleTimerController::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    cancelTimers();
}

#include "moc_kiosk_idle_timer_controller.cpp"
