#pragma once

#include <array>
#include <cstddef>
#include <utility>

namespace ui {

// What was worked out for the last few widths asked about; the oldest is forgotten first. A
// layout pass asks a wrapped text for its height at two or three widths, many times over, and
// the paint asks again: each width is worked out once.
template <typename Answer> class AnswersByWidth {
public:
    const Answer* find(int width) const {
        for (const Entry& entry : m_entries)
            if (entry.width == width)
                return &entry.answer;
        return nullptr;
    }
    Answer& add(int width, Answer answer) {
        Entry& entry = m_entries[m_next];
        m_next = (m_next + 1) % m_entries.size();
        entry = {width, std::move(answer)};
        return entry.answer;
    }
    void clear() { m_entries.fill({}); }

private:
    struct Entry {
        int width = -1;
        Answer answer{};
    };
    std::array<Entry, 4> m_entries{};
    std::size_t m_next = 0;
};

} // namespace ui
