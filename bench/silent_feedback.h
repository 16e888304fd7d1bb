#pragma once

#include "utils/user_feedback.h"

#include <QStringList>

#include <QCoroTask>

// The benchmarks' user feedback: keeps the message texts and shows nothing, so a run measures the
// engine and not the screen.
class SilentFeedback : public feedback::UserFeedback {
public:
    QStringList messages;
    void showMsg(const QString& text, std::optional<quint32>,
                 std::optional<std::chrono::milliseconds>) override {
        messages << text;
    }
    void hideMsg() override {}
    void showTitledMsg(const QString& title, const QString&) override { messages << title; }
    feedback::PopupHandle showLoadingPopup() override { return 1; }
    void closeLoadingPopup(feedback::PopupHandle) override {}
    QCoro::Task<void> waitForLoadingPopupFrame() override { co_return; }
    void showBlockingLoadingOverlay(std::function<void()>) override {}
    void hideBlockingLoadingOverlay() override {}
    void playSound(feedback::Sound) override {}
    QCoro::Task<bool> confirm(const QString&, const QString&, const QString&,
                              const QString&) override {
        co_return true;
    }
};
