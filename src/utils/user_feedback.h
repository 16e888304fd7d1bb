#pragma once

#include <QString>
#include <QtGlobal>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace feedback {

// Message-bar colours that callers pass. Only the success green turns the bar's icon into a check.
inline constexpr quint32 kDefaultRed = 0xFFED2C23;
inline constexpr quint32 kSuccessGreen = 0xFF4CAF50;
inline constexpr quint32 kStandardRed = 0xFFF44336;
inline constexpr quint32 kCautionOrange = 0xFFFF9800;
inline constexpr quint32 kPaletteErrorRed = 0xFFF05454;

enum class Sound { Button, Success, Failure, Success2, Silence };

// Identifies one loading popup, so that its opener closes that popup and nothing else.
using PopupHandle = quint64;

// Everything a state object may need to tell the person at the till. pos_core talks only to this
// interface; the screens implement it with widgets and the tests with a recorder.
class UserFeedback {
public:
    virtual ~UserFeedback() = default;

    // One message bar at a time; a new one replaces the old. Defaults: red, 2 s.
    virtual void showMsg(const QString& message, std::optional<quint32> bgColor = std::nullopt,
                         std::optional<std::chrono::milliseconds> time = std::nullopt) = 0;
    // Takes the bar on screen away before its time, when what it said no longer holds.
    virtual void hideMsg() = 0;
    // A two-line bar (title and body), shown for 1 s.
    virtual void showTitledMsg(const QString& title, const QString& body) = 0;

    // A modal loading dialog with no time limit; the caller closes it by its handle on every path.
    virtual PopupHandle showLoadingPopup() = 0;
    virtual void closeLoadingPopup(PopupHandle handle) = 0;
    // Completes once the popup or overlay just shown has been drawn.
    virtual QCoro::Task<void> waitForLoadingPopupFrame() = 0;

    // At most one blocking overlay. It is dismissed by force after 45 s or a long press, and then
    // calls onForceDismissed so that its caller can clear its busy state.
    virtual void showBlockingLoadingOverlay(std::function<void()> onForceDismissed = {}) = 0;
    virtual void hideBlockingLoadingOverlay() = 0;

    virtual void playSound(Sound sound) = 0;

    // A yes/no question; true when the person confirmed.
    virtual QCoro::Task<bool> confirm(const QString& title, const QString& message,
                                      const QString& confirmText, const QString& cancelText) = 0;
};

} // namespace feedback
