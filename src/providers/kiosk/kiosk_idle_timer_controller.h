#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

// A one-shot timer the idle controller can be given, so that tests run its timeline on a clock
// of their own.
class KioskOneShotTimer {
public:
    virtual ~KioskOneShotTimer() = default;
    // Starts (or restarts) the timer; fired runs once when it runs out.
    virtual void start(std::chrono::milliseconds after, std::function<void()> fired) = 0;
    virtual void cancel() = 0;
};
using KioskTimerFactory = std::function<std::unique_ptr<KioskOneShotTimer>()>;
// Timers of the event loop.
KioskTimerFactory realKioskTimers();

// Returns an abandoned kiosk order to the first screen: 290 s without a press shows the
// "Still there?" warning, 10 s more of it runs onIdle. A press restarts the count; payment pauses
// it.
class KioskIdleTimerController : public QObject {
    Q_OBJECT
public:
    explicit KioskIdleTimerController(KioskTimerFactory timers = {}, QObject* parent = nullptr);
    ~KioskIdleTimerController() override;

    static constexpr std::chrono::seconds kIdleTimeout{300};
    static constexpr std::chrono::seconds kWarningDuration{10};

    bool isPaused() const { return m_isPaused; }
    bool isWarningVisible() const { return m_isWarningVisible; }

    void setOnIdle(std::function<void()> onIdle) { m_onIdle = std::move(onIdle); }

    // Every press in the shell, the end of a pause, and the shell's start.
    void resetActivity();
    void pause();
    void resume();
    // Stops both timers for good; the shell calls it when it ends.
    void dispose();

signals:
    void changed();

private:
    void showWarningNow();
    void setWarningVisible(bool visible);
    void cancelTimers();

    std::unique_ptr<KioskOneShotTimer> m_warningTimer;
    std::unique_ptr<KioskOneShotTimer> m_resetTimer;
    std::function<void()> m_onIdle;
    bool m_isPaused = false;
    bool m_isWarningVisible = false;
    bool m_disposed = false;
};
