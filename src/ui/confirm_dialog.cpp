/*
 * Builds a question with a heading, a message and two buttons, and boils down the ways it can end
 * to a single answered() signal. The buttons call reject() or accept(), which QDialog passes on to
 * done(), as it does for Escape. The destructor speaks for a dialog destroyed before done() ran.
 * Both paths share m_answered, and the one that sets it first sends the answer.
 */
#include "ui/confirm_dialog.h"

#include "constants/constant_colors.h"
#include "ui/common_helper.h"
#include "ui/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

using constants::ConstantColors;

ConfirmDialog::ConfirmDialog(const QString& title, const QString& message,
                             const QString& confirmText, const QString& cancelText, QWidget* parent)
    : QDialog(parent) {
    // QDialog deletes through deleteLater(), so done() can still emit after its base call returns.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setMinimumWidth(360);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* heading = CommonHelper::titleCommon(title, 20, {.color = ConstantColors::headingBlack});
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(paragraphCommon(message, Qt::AlignLeft));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // A button reads "&" as a shortcut marker: the answers are shown as written.
    const auto asWritten = [](QString text) { return text.replace(u'&', QStringLiteral("&&")); };
    auto* cancel = CommonHelper::buttonPrimary(asWritten(cancelText), [this] { reject(); },
                                               {.bgColor = constants::kWhite,
                                                .fontColor = ConstantColors::labelDarkGrey,
                                                .fontsize = 16,
                                                .paddingVertical = 12});
    auto* ok = CommonHelper::buttonPrimary(asWritten(confirmText), [this] { accept(); },
                                           {.fontsize = 16, .paddingVertical = 12});
    // The secondary button: white with the border grey outline.
    cancel->setStyleSheet(cancel->styleSheet() +
                          QStringLiteral("QPushButton { border: 1px solid %1; }")
                              .arg(color(ConstantColors::borderGrey).name()));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    ok->setObjectName(QStringLiteral("confirmButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
}

ConfirmDialog::~ConfirmDialog() {
    // Receivers are still connected here, because QObject drops the connections in its own
    // destructor, which runs after this one.
    if (!m_answered) {
        m_answered = true;
        emit answered(false);
    }
}

void ConfirmDialog::done(int result) {
    const bool first = !m_answered;
    // Set before the base call, which emits finished() with accepted() or rejected(): a slot there
    // that calls done() again sends no second answer.
    m_answered = true;
    QDialog::done(result);
    if (first)
        emit answered(result == QDialog::Accepted);
}

} // namespace ui

#include "moc_confirm_dialog.cpp"
