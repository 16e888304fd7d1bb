#pragma once

#include "constants/constant_sizes.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs only the last of a burst of actions, once the burst has been quiet for the delay (300 ms
// in every use): each run() drops the action still waiting.
class Debouncer : public QObject {
    Q_OBJECT
public:
    explicit Debouncer(std::chrono::milliseconds delay = constants::kDebounceDelay,
                       QObject* parent = nullptr);

    void run(std::function<void()> action);
    bool isPending() const { return m_timer.isActive(); }
    std::chrono::milliseconds delay() const { return m_timer.intervalAsDuration(); }

private:
    QTimer m_timer;
    std::function<void()> m_action;
};
