/*
 * Keeps one waiting action and one single-shot timer, which fires from the event loop.
 */
#include "utils/debouncer.h"

Debouncer::Debouncer(std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Taken out first: the action may well call run() again.
        auto action = std::move(m_action);
        m_action = nullptr;
        if (action)
            action();
    });
}

void Debouncer::run(std::function<void()> action) {
    m_action = std::move(action);
    // Starting a running timer restarts it, so each run() moves the deadline a full delay away.
    m_timer.start();
}

#include "moc_debouncer.cpp"
