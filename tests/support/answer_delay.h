#pragma once

#include <chrono>

namespace testsupport {

// How long a person takes to answer the questions a RecordingFeedback is asked (0, the start:
// at once). For the whole process; a test that sets it puts it back with AnswerDelay.
void setConfirmAnswerDelay(std::chrono::milliseconds delay);

struct AnswerDelay {
    explicit AnswerDelay(std::chrono::milliseconds delay) { setConfirmAnswerDelay(delay); }
    ~AnswerDelay() { setConfirmAnswerDelay(std::chrono::milliseconds(0)); }
    AnswerDelay(const AnswerDelay&) = delete;
    AnswerDelay& operator=(const AnswerDelay&) = delete;
};

} // namespace testsupport
