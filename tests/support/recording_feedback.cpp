/*
 * Stands in for the user interface by noting each call in public fields and answering
 * confirmations from a queue. Nothing is drawn, and the loading popup's frame wait finishes at
 * once. Only confirm() can really suspend, when an answer delay is set.
 */
#include "recording_feedback.h"

#include "answer_delay.h"

#include <QCoroTimer>

namespace testsupport {

namespace {
// Shared by all instances and kept until set again, so a test that changes it should put it back
// to zero.
std::chrono::milliseconds confirmAnswerDelay{0};
} // namespace

void setConfirmAnswerDelay(std::chrono::milliseconds delay)
{
    confirmAnswerDelay = delay;
}

void RecordingFeedback::showMsg(const QString& message, std::optional<quint32> bgColor,
                                std::optional<std::chrono::milliseconds> time)
{
    // Omitted arguments are recorded as the default red and 2000 ms.
    messages.append({message, bgColor.value_or(feedback::kDefaultRed),
                     time.value_or(std::chrono::milliseconds(2000)), {}});
}

void RecordingFeedback::hideMsg()
{
    ++barsHidden;
}

void RecordingFeedback::showTitledMsg(const QString& title, const QString& body)
{
    messages.append({body, feedback::kDefaultRed, std::chrono::milliseconds(1000), title});
}

feedback::PopupHandle RecordingFeedback::showLoadingPopup()
{
    ++popupsShown;
    const auto handle = nextHandle++;
    openPopups.append(handle);
    return handle;
}

void RecordingFeedback::closeLoadingPopup(feedback::PopupHandle handle)
{
    openPopups.removeAll(handle);
}

QCoro::Task<void> RecordingFeedback::waitForLoadingPopupFrame()
{
    co_return;
}

void RecordingFeedback::showBlockingLoadingOverlay(std::function<void()> onForceDismissed)
{
    ++overlayShows;
    overlayVisible = true;
    overlayForceDismiss = std::move(onForceDismissed);
}

void RecordingFeedback::hideBlockingLoadingOverlay()
{
    ++overlayHides;
    overlayVisible = false;
    overlayForceDismiss = nullptr;
}

void RecordingFeedback::forceDismissOverlay()
{
    overlayVisible = false;
    // Moved out and cleared before the call, so the callback runs once and may itself show a new
    // overlay.
    auto callback = std::move(overlayForceDismiss);
    overlayForceDismiss = nullptr;
    if (callback)
        callback();
}

void RecordingFeedback::playSound(feedback::Sound sound)
{
    sounds.append(sound);
}

QCoro::Task<bool> RecordingFeedback::confirm(const QString& title, const QString& message,
                                             const QString&, const QString&)
{
    // Recorded before the wait, so a test can see the question while its answer is still pending.
    confirmations.append(title + QStringLiteral(": ") + message);
    if (confirmAnswerDelay.count() > 0)
        co_await QCoro::sleepFor(confirmAnswerDelay);
    bool answer = true;
    if (!confirmAnswers.empty()) {
        answer = confirmAnswers.front();
        confirmAnswers.pop_front();
    }
    co_return answer;
}

} // namespace testsupport
