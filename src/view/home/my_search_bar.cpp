/*
 * Lays out one row of search icon, text field and clear button, and passes their signals on to two
 * optional callbacks. The bar holds no search state and does not empty the field itself: the owner
 * does that in onClear, or connects to field() and clearButton() directly and passes empty
 * callbacks.
 */
#include "view/home/my_search_bar.h"

#include "constants/constant_colors.h"
#include "ui/icons.h"
#include "view/home/home_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace view {

MySearchBar::MySearchBar(std::function<void(const QString&)> onChanged,
                         std::function<void()> onClear, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mySearchBar"));
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#mySearchBar { background: %1; border-radius: 6px; }")
                      .arg(homestyle::css(constants::ConstantColors::inputFill)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 6, 4);
    row->addWidget(ui::iconLabel(ui::Icon::Search,
                                 ui::color(constants::ConstantColors::paragraphGrey), 18, this));
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Search"));
    m_field->setFrame(false);
    m_field->setStyleSheet(
        QStringLiteral("background: transparent; font-size: 18pt; border: none;"));
    row->addWidget(m_field, 1);
    m_clear = new QToolButton(this);
    m_clear->setText(QString::fromUtf8("\xE2\x9C\x95"));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setToolTip(QStringLiteral("Clear"));
    row->addWidget(m_clear);
    // textChanged also reports changes made by code, so clearing a filled field from outside calls
    // onChanged with an empty text.
    connect(m_field, &QLineEdit::textChanged, this, [onChanged](const QString& text) {
        if (onChanged)
            onChanged(text);
    });
    connect(m_clear, &QToolButton::clicked, this, [onClear] {
        if (onClear)
            onClear();
    });
}

} // namespace view

#include "moc_my_search_bar.cpp"
