#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace feedback {
class UserFeedback;
}
namespace ui {
class AppBar;
}

namespace view::printer_pages {

// The frame the printer pages share: the top bar with its back control (button sound, then
// onClose), and below it a scrolling column, centred and at most maxWidth wide (no limit at 0).
struct PageFrame {
    ui::AppBar* appBar = nullptr;
    QVBoxLayout* column = nullptr;
};
PageFrame buildPageFrame(QWidget* page, const QString& title, feedback::UserFeedback* feedback,
                         QWidget* statusChip, std::function<void()> onClose, int maxWidth);

// A white-on-orange filled button and an outlined one in the given colour.
QPushButton* filledButton(const QString& text);
QPushButton* outlinedButton(const QString& text, quint32 color);
// A one-line field with an outline and a hint.
QLineEdit* outlinedField(const QString& hint);
// Plays the button sound when there is a feedback to play it.
void buttonSound(feedback::UserFeedback* feedback);

} // namespace view::printer_pages
