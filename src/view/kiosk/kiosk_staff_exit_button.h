#pragma once

#include "view/kiosk/kiosk_deps.h"

#include <QCoroTask>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <optional>

namespace view {

// What the n-th tap in a row says: "2 more taps to access POS Mode" at 5, "1 more tap to access
// POS Mode" at 6, nothing otherwise.
std::optional<QString> tapMessage(int tapCount);

// The small lock on every kiosk screen: seven taps open the staff gate; passing it turns kiosk
// mode off and leaves the shell through onExit.
class KioskStaffExitButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kTapsToOpen = 7;

    KioskStaffExitButton(KioskDeps deps, std::function<void()> onExit, quint32 iconColor,
                         QWidget* parent = nullptr);

    int tapCount() const { return m_tapCount; }
    void setIconColor(quint32 argb);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void handleTap();
    friend QCoro::Task<void> runKioskStaffExit(QPointer<KioskStaffExitButton> button);

    KioskDeps m_deps;
    std::function<void()> m_onExit;
    quint32 m_iconColor = 0xFFFFFFFF;
    int m_tapCount = 0;
    bool m_gateOpen = false;
};

QCoro::Task<void> runKioskStaffExit(QPointer<KioskStaffExitButton> button);

} // namespace view
