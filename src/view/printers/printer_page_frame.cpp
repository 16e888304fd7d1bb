/*
 * Builds the common skeleton of the printer pages and the styled buttons and field that go on
 * them. buildPageFrame() fills an empty page with an app bar and a scroll area, then hands back
 * the column where the caller adds its own widgets. The small factories return widgets without a
 * parent, which belong to the caller until a layout or parent takes them.
 */
#include "view/printers/printer_page_frame.h"

#include "constants/constant_colors.h"
#include "ui/common_helper.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace view::printer_pages {

using constants::ConstantColors;

void buttonSound(feedback::UserFeedback* feedback) {
    if (feedback)
        feedback->playSound(feedback::Sound::Button);
}

// The page must not have a layout yet, as one is installed here. The pointers in the returned
// frame do not own anything: the widgets live and die with the page. A null feedback only silences
// the back control, and an empty onClose leaves it with the sound alone.
PageFrame buildPageFrame(QWidget* page, const QString& title, feedback::UserFeedback* feedback,
                         QWidget* statusChip, std::function<void()> onClose, int maxWidth) {
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);

    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    PageFrame frame;
    frame.appBar = ui::CommonHelper::appbarCommon(
        title,
        [feedback, onClose = std::move(onClose)] {
            // The sound comes first, so nothing captured here is read once onClose has run. The
            // captured feedback pointer must stay valid as long as the app bar can be tapped.
            buttonSound(feedback);
            if (onClose)
                onClose();
        },
        statusChip);
    outer->addWidget(frame.appBar);

    auto* scroll = new QScrollArea;
    // Lets the canvas follow the width of the viewport; the centring below depends on it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(true);
    canvas->setPalette(palette);
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(16, 16, 16, 16);
    auto* content = new QWidget;
    if (maxWidth > 0)
        content->setMaximumWidth(maxWidth);
    frame.column = new QVBoxLayout(content);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(8);
    // The column takes all the width up to its limit; the rest is shared on both sides.
    centring->addStretch(1);
    // With a canvas 1200 wide, 1168 remain inside the margins. At maxWidth 800 the content stops
    // at 800 and the two stretches share the other 368.
    centring->addWidget(content, 1000);
    centring->addStretch(1);
    scroll->setWidget(canvas);
    outer->addWidget(scroll, 1);
    return frame;
}

QPushButton* filledButton(const QString& text) {
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    // A style sheet replaces the native look, so the disabled state needs its own rule to be
    // visible.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 8px; padding: 8px 16px; font-weight: 600; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(ui::color(ConstantColors::primaryOrange).name(),
                 ui::color(ConstantColors::lightOrange).name()));
    return button;
}

QPushButton* outlinedButton(const QString& text, quint32 color) {
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    // The border grey, %2, also serves as the text colour of the disabled button.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: %1; "
                       "border: 1px solid %2; border-radius: 8px; "
                       "padding: 5px 12px; }"
                       "QPushButton:disabled { color: %2; }")
            .arg(ui::color(color).name(), ui::color(ConstantColors::borderGrey).name()));
    return button;
}

QLineEdit* outlinedField(const QString& hint) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(hint);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; "
                                        "padding: 8px 10px; background: white; }"
                                        "QLineEdit:focus { border-color: %2; }")
                             .arg(ui::color(ConstantColors::borderGrey).name(),
                                  ui::color(ConstantColors::primaryOrange).name()));
    return field;
}

} // namespace view::printer_pages
