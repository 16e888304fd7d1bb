#pragma once

#include "view/kiosk/kiosk_deps.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace view {

class KioskStaffExitButton;

// The white top bar of the kiosk's inner pages: a back arrow, the page's title in the middle and
// the staff exit in light grey.
class KioskPageBar : public QWidget {
    Q_OBJECT
public:
    KioskPageBar(const QString& title, std::function<void()> back, KioskDeps deps,
                 std::function<void()> onExit, QWidget* parent = nullptr);

    QToolButton* backButton() const { return m_back; }
    QLabel* title() const { return m_title; }
    KioskStaffExitButton* staffExit() const { return m_exit; }

private:
    QToolButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    KioskStaffExitButton* m_exit = nullptr;
};

// The light grey of the staff exit on a white bar.
inline constexpr quint32 kKioskBarExitColour = 0xFFBDBDBD;
// Secondary texts and icons of the kiosk's pages.
inline constexpr quint32 kKioskMutedGrey = 0xFF98A2B3;
// A colour as a style sheet names it.
QString kioskColour(quint32 argb);
// The kiosk's drawn icons: a plate with a fork and knife, and a cart.
enum class KioskIcon { food, cart };
QPixmap kioskIcon(KioskIcon icon, quint32 colour, int size);

// The white card with a rounded grey outline that menu items and cart lines sit on.
void paintKioskCard(QWidget* card);

} // namespace view
