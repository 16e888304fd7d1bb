#pragma once

#include <QHash>
#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

namespace ui {

// One-shot delays of the message bar and the blocking overlay. The screens use Qt's timers; the
// tests drive time by hand, so the 45-second safety timer is checked without waiting 45 s.
class TimerService {
public:
    using Id = quint64; // 0 is never handed out

    virtual ~TimerService() = default;
    // Runs action once after delay, unless stopped first.
    virtual Id start(std::chrono::milliseconds delay, std::function<void()> action) = 0;
    // Stops a pending timer; unknown or finished ids are ignored.
    virtual void stop(Id id) = 0;
};

class QtTimerService : public QObject, public TimerService {
    Q_OBJECT
public:
    using QObject::QObject;

    Id start(std::chrono::milliseconds delay, std::function<void()> action) override;
    void stop(Id id) override;

private:
    QHash<Id, QTimer*> m_timers;
    Id m_nextId = 1;
};

} // namespace ui
