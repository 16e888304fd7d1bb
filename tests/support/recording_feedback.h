/*
 * Declares a feedback double whose state is open for tests to read and set. Calls from the code
 * under test add to the lists and counters, while a test fills the confirmation answers beforehand
 * and can trigger a forced dismissal. Nothing resets the records, so they add up over the object's
 * life.
 */
#pragma once

#include "utils/user_feedback.h"

#include <QList>
#include <QString>

#include <deque>

namespace testsupport {

// Records everything the code under test tells the user, for assertions.
class RecordingFeedback : public feedback::UserFeedback {
public:
    struct Message {
        QString text;
        quint32 color;
        std::chrono::milliseconds time;
        QString title; // set for titled bars
    };

    void showMsg(const QString& message, std::optional<quint32> bgColor,
                 std::optional<std::chrono::milliseconds> time) override;
    void hideMsg() override;
    void showTitledMsg(const QString& title, const QString& body) override;
    feedback::PopupHandle showLoadingPopup() override;
    void closeLoadingPopup(feedback::PopupHandle handle) override;
    QCoro::Task<void> waitForLoadingPopupFrame() override;
    void showBlockingLoadingOverlay(std::function<void()> onForceDismissed) override;
    void hideBlockingLoadingOverlay() override;
    void playSound(feedback::Sound sound) override;
    QCoro::Task<bool> confirm(const QString& title, const QString& message,
                              const QString& confirmText, const QString& cancelText) override;

    // Simulates the overlay's long press or its safety timer.
    void forceDismissOverlay();

    QList<Message> messages;
    QList<feedback::Sound> sounds;
    // Holds the popups not yet closed; an empty list after popupsShown has risen means that each
    // one was closed.
    QList<feedback::PopupHandle> openPopups;
    int popupsShown = 0;
    int barsHidden = 0;
    int overlayShows = 0;
    int overlayHides = 0;
    bool overlayVisible = false;
    // Set while an overlay is shown; hiding it drops the callback without calling it.
    std::function<void()> overlayForceDismiss;
    QStringList confirmations;
    std::deque<bool> confirmAnswers; // answered in order; true when empty
    // Handles count up from 1 and are not reused when a popup closes.
    feedback::PopupHandle nextHandle = 1;

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().text; }
};

} // namespace testsupport
