/*
 * Runs delayed actions on single-shot QTimers, kept by id in a hash until they fire or are
 * stopped.
 */
#include "ui/timer_service.h"

#include <QTimer>

namespace ui {

TimerService::Id QtTimerService::start(std::chrono::milliseconds delay,
                                       std::function<void()> action) {
    const Id id = m_nextId++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(delay);
    connect(timer, &QTimer::timeout, this, [this, id, action = std::move(action)] {
        // Removed before the action runs, so stopping its own id there does nothing; deleteLater()
        // keeps the timer alive until the action returns.
        if (QTimer* done = m_timers.take(id))
            done->deleteLater();
        action();
    });
    m_timers.insert(id, timer);
    timer->start();
    return id;
}

void QtTimerService::stop(Id id) {
    if (QTimer* timer = m_timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

} // namespace ui

#include "moc_timer_service.cpp"
