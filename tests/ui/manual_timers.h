#pragma once

#include "ui/timer_service.h"

#include <map>

// A clock the test moves by hand: advance() runs every timer that falls due, in order, the ones
// started by those timers included.
class ManualTimers : public ui::TimerService {
public:
    Id start(std::chrono::milliseconds delay, std::function<void()> action) override {
        const Id id = m_nextId++;
        m_pending.emplace(id, Entry{m_now + delay, std::move(action)});
        return id;
    }
    void stop(Id id) override { m_pending.erase(id); }

    void advance(std::chrono::milliseconds step) {
        const auto until = m_now + step;
        while (true) {
            auto next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (it->second.due <= until &&
                    (next == m_pending.end() || it->second.due < next->second.due))
                    next = it;
            }
            if (next == m_pending.end())
                break;
            m_now = next->second.due;
            auto action = std::move(next->second.action);
            m_pending.erase(next);
            action();
        }
        m_now = until;
    }
    std::size_t pending() const { return m_pending.size(); }
    // How far the clock has been moved.
    std::chrono::milliseconds now() const { return m_now; }

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> action;
    };
    std::map<Id, Entry> m_pending;
    std::chrono::milliseconds m_now{0};
    Id m_nextId = 1;
};
