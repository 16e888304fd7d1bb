/*
 * Counts taps on a padlock button and, at the seventh, asks for the staff password before kiosk
 * mode is turned off. handleTap keeps the count, shows the hints from tapMessage and starts the
 * coroutine runKioskStaffExit, which holds m_gateOpen while the gate is up. The onExit callback
 * runs only after the gate was passed and the flag was stored.
 */
#include "view/kiosk/kiosk_staff_exit_button.h"

#include "data/kiosk_mode_store.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/kiosk/kiosk_password_gate.h"

#include <QColor>
#include <QDebug>
#include <QPainter>

#include <exception>

namespace view {

std::optional<QString> tapMessage(int tapCount) {
    // Taps one to four stay silent; the seventh has no message because it opens the gate instead.
    if (tapCount < 5 || tapCount >= KioskStaffExitButton::kTapsToOpen)
        return std::nullopt;
    const int left = KioskStaffExitButton::kTapsToOpen - tapCount;
    return QStringLiteral("%1 more tap%2 to access POS Mode")
        .arg(left)
        .arg(left == 1 ? QString() : QStringLiteral("s"));
}

KioskStaffExitButton::KioskStaffExitButton(KioskDeps deps, std::function<void()> onExit,
                                           quint32 iconColor, QWidget* parent)
    : QToolButton(parent)
    , m_deps(std::move(deps))
    , m_onExit(std::move(onExit)) {
    setObjectName(QStringLiteral("kioskStaffExit"));
    setToolTip(QStringLiteral("Staff only"));
    setAutoRaise(true);
    setFixedSize(32, 32);
    setIconColor(iconColor);
    connect(this, &QToolButton::clicked, this, &KioskStaffExitButton::handleTap);
}

void KioskStaffExitButton::setIconColor(quint32 argb) {
    m_iconColor = argb;
    update();
}

void KioskStaffExitButton::paintEvent(QPaintEvent*) {
    // A padlock of 18 pixels: shackle over body.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tone = ui::color(m_iconColor);
    const QRectF body(width() / 2.0 - 7, height() / 2.0 - 1, 14, 10);
    painter.setPen(QPen(tone, 2));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 draws the upper half of the
    // ellipse.
    painter.drawArc(QRectF(body.left() + 2.5, body.top() - 8, 9, 14), 0, 180 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone);
    painter.drawRoundedRect(body, 2, 2);
}

void KioskStaffExitButton::handleTap() {
    // Taps made while the gate is up are not counted, so a second gate cannot open over the first.
    if (m_gateOpen)
        return;
    ++m_tapCount;
    if (const std::optional<QString> message = tapMessage(m_tapCount)) {
        if (m_deps.feedback)
            m_deps.feedback->showMsg(*message, feedback::kDefaultRed);
        return;
    }
    if (m_tapCount < kTapsToOpen)
        return;
    // Cleared before the gate opens, so a refused attempt costs seven new taps.
    m_tapCount = 0;
    runKioskStaffExit(QPointer<KioskStaffExitButton>(this));
}

QCoro::Task<void> runKioskStaffExit(QPointer<KioskStaffExitButton> button) {
    button->m_gateOpen = true;
    // A copy, because the button may be destroyed during the wait and deps.feedback is still
    // needed afterwards.
    const KioskDeps deps = button->m_deps;
    const bool passed = co_await showKioskPasswordGate(
        deps, QPointer<QWidget>(button.data()), QString::fromLatin1(kioskgate::kExitMessage),
        QString::fromLatin1(kioskgate::kExitTitle));
    if (!button)
        co_return;
    button->m_gateOpen = false;
    if (!passed)
        co_return;
    // The callback outlives the button, which leaves with the shell.
    const std::function<void()> onExit = button->m_onExit;
    try {
        // Stored before leaving: if this throws, onExit is not called and the kiosk shell stays.
        KioskModeStore::setKioskMode(false);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Kiosk] mode not stored: ") +
                                    QString::fromUtf8(e.what());
        if (deps.feedback)
            deps.feedback->showMsg(QStringLiteral("Kiosk mode could not be turned off."),
                                   feedback::kDefaultRed);
        co_return;
    }
    if (onExit)
        onExit();
}

} // namespace view

#include "moc_kiosk_staff_exit_button.cpp"
