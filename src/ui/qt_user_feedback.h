#pragma once

#include "ui/timer_service.h"
#include "utils/user_feedback.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

namespace ui {

class LoadingLayer;
class MessageBar;

// The screens' UserFeedback: message bars, loading popups, the blocking overlay, sounds and
// confirmations, drawn over the main window (or over the modal dialog in front of it, so that
// what it shows is never hidden behind that dialog).
class QtUserFeedback : public QObject, public feedback::UserFeedback {
    Q_OBJECT
public:
    // timers: the clock of the bars and the overlay (Qt's timers when null). Sounds go through
    // the process-wide platform::AudioFeedback.
    explicit QtUserFeedback(QWidget* host, TimerService* timers = nullptr,
                            QObject* parent = nullptr);
    ~QtUserFeedback() override;

    void setHost(QWidget* host) { m_host = host; }
    QWidget* host() const { return m_host; }

    void showMsg(const QString& message, std::optional<quint32> bgColor = std::nullopt,
                 std::optional<std::chrono::milliseconds> time = std::nullopt) override;
    void hideMsg() override;
    void showTitledMsg(const QString& title, const QString& body) override;
    feedback::PopupHandle showLoadingPopup() override;
    void closeLoadingPopup(feedback::PopupHandle handle) override;
    QCoro::Task<void> waitForLoadingPopupFrame() override;
    void showBlockingLoadingOverlay(std::function<void()> onForceDismissed = {}) override;
    void hideBlockingLoadingOverlay() override;
    void playSound(feedback::Sound sound) override;
    QCoro::Task<bool> confirm(const QString& title, const QString& message,
                              const QString& confirmText, const QString& cancelText) override;

    // What is on screen now (for the screens' own tests).
    MessageBar* currentMessageBar() const { return m_messageBar; }
    LoadingLayer* blockingOverlay() const { return m_overlay; }
    LoadingLayer* loadingPopup(feedback::PopupHandle handle) const;

private:
    QWidget* targetWindow() const;
    void showBar(MessageBar* bar, std::chrono::milliseconds time);
    void removeBar();
    void forceDismissBlockingLoadingOverlay();

    QPointer<QWidget> m_host;
    std::unique_ptr<QtTimerService> m_ownTimers;
    TimerService* m_timers;

    QPointer<MessageBar> m_messageBar;
    quint64 m_barGeneration = 0;

    QPointer<LoadingLayer> m_overlay;
    TimerService::Id m_safetyTimer = 0;
    std::function<void()> m_onForceDismissed;

    QHash<feedback::PopupHandle, QPointer<LoadingLayer>> m_popups;
    feedback::PopupHandle m_nextPopup = 1;
};

} // namespace ui
