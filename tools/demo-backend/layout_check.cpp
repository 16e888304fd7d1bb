#include "layout_check.h"

#include "ui/stay_in_view.h"
#include "ui/styles.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

namespace demolayout {

namespace {

const QChar kEllipsis(0x2026);
// The gap QPushButton leaves between its icon and its text.
constexpr int kIconGap = 4;
// QLineEdit keeps this much room on each side of its text inside its contents.
constexpr int kLineEditSideRoom = 2;

QString shortText(const QString& text) {
    QString shown = text.simplified();
    if (shown.size() > 40)
        shown = shown.left(39) + kEllipsis;
    return shown;
}

QString describe(const QWidget* widget, const QWidget* window, const QString& text) {
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(shortText(text));
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return name + QStringLiteral(" at %1,%2 %3x%4")
                      .arg(at.x())
                      .arg(at.y())
                      .arg(widget->width())
                      .arg(widget->height());
}

// A text with its ellipsis is one the code cut to its room; it must still say something.
bool elidedToNothing(const QString& text) {
    const qsizetype cut = text.indexOf(kEllipsis);
    if (cut < 0 || cut + 1 != text.trimmed().size())
        return false;
    return text.left(cut).trimmed().size() < kLeastKeptBeforeEllipsis;
}

bool isRichLabel(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

QString plainTextOf(const QLabel* label) {
    if (!isRichLabel(label))
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// The room a label's text is laid out in: inside its frame, style sheet padding and margin.
QRect labelRoom(const QLabel* label) {
    const int margin = label->margin();
    QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    if (label->indent() > 0) {
        const Qt::Alignment align = label->alignment();
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + label->indent());
        if (align & Qt::AlignRight)
            room.setRight(room.right() - label->indent());
    }
    return room;
}

// The size a one-line label's text takes when drawn.
QSize oneLineTextSize(const QLabel* label) {
    if (const auto* fit = qobject_cast<const ui::FitLabel*>(label)) {
        QFont drawn = fit->font();
        drawn.setPixelSize(fit->fittedPixelSize());
        return QFontMetrics(drawn).size(Qt::TextSingleLine, fit->text());
    }
    if (isRichLabel(label)) {
        // QLabel's own measure of its rich text, without the margins it adds round it.
        const QMargins around = label->contentsMargins();
        const int margin = 2 * label->margin() + (label->indent() > 0 ? label->indent() : 0);
        return label->QLabel::sizeHint() - QSize(around.left() + around.right() + margin,
                                                 around.top() + around.bottom() + margin);
    }
    return label->fontMetrics().size(Qt::TextExpandTabs, label->text());
}

// Names each way the text's size exceeds the room it is drawn in.
void compareRoom(const QString& who, const QString& what, QSize needed, QSize room,
                 QStringList& out) {
    if (needed.width() > room.width())
        out << who + QStringLiteral(": %1 needs %2 px of width, has %3")
                         .arg(what)
                         .arg(needed.width())
                         .arg(room.width());
    if (needed.height() > room.height())
        out << who + QStringLiteral(": %1 needs %2 px of height, has %3")
                         .arg(what)
                         .arg(needed.height())
                         .arg(room.height());
}

void checkLabel(const QLabel* label, const QWidget* window, QStringList& out) {
    const QString text = plainTextOf(label);
    if (text.trimmed().isEmpty())
        return;
    const QString who = describe(label, window, text);
    if (elidedToNothing(text)) {
        out << who + QStringLiteral(": cut to \"%1\", nothing left to read").arg(text);
        return;
    }
    const QRect room = labelRoom(label);
    // A label that lays its lines out for its width (wrapped, or cut after some lines by its own
    // paint) answers the height it needs at that width.
    if (label->wordWrap() || label->hasHeightForWidth()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            out << who + QStringLiteral(": wrapped text needs %1 px of height, has %2")
                             .arg(needed)
                             .arg(label->height());
        if (!label->wordWrap())
            return;
        int widest = 0;
        const QStringList words =
            text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString& word : words)
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(word));
        if (widest > room.width())
            out << who +
                       QStringLiteral(": a word needs %1 px, has %2").arg(widest).arg(room.width());
        return;
    }
    compareRoom(who, QStringLiteral("text"), oneLineTextSize(label), room.size(), out);
}

// The room a button's style leaves for its text (and icon), inside its border and padding.
QRect buttonRoom(const QAbstractButton* button, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
    }
    return button->style()->subElementRect(element, &option, button);
}

void checkButton(const QAbstractButton* button, const QWidget* window, QStringList& out) {
    const QString text = button->text();
    if (text.trimmed().isEmpty())
        return;
    const QString who = describe(button, window, text);
    if (elidedToNothing(text)) {
        out << who + QStringLiteral(": cut to \"%1\", nothing left to read").arg(text);
        return;
    }
    QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, text);
    QRect room;
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        room = buttonRoom(push, QStyle::SE_PushButtonContents);
        if (!push->icon().isNull())
            needed.rwidth() += push->iconSize().width() + kIconGap;
    } else if (qobject_cast<const QCheckBox*>(button)) {
        room = buttonRoom(button, QStyle::SE_CheckBoxContents);
    } else if (qobject_cast<const QRadioButton*>(button)) {
        room = buttonRoom(button, QStyle::SE_RadioButtonContents);
    } else if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
        // A tool button shows its text beside or under its icon; its own hint is the measure.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly ||
            (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && !tool->icon().isNull()))
            return;
        needed = tool->QToolButton::sizeHint();
        room = tool->rect();
    } else {
        return; // a button that draws itself; its text is not what it shows
    }
    compareRoom(who, QStringLiteral("text"), needed, room.size(), out);
}

void checkLineEdit(const QLineEdit* field, const QWidget* window, QStringList& out) {
    const bool typed = !field->text().isEmpty();
    const QString text = typed ? field->displayText() : field->placeholderText();
    if (text.trimmed().isEmpty())
        return;
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                       &option, field)
                                         : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = field->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, field)
                               .marginsRemoved(field->textMargins());
    const QFontMetrics metrics = field->fontMetrics();
    compareRoom(describe(field, window, text),
                typed ? QStringLiteral("text") : QStringLiteral("placeholder"),
                QSize(metrics.horizontalAdvance(text), metrics.height()),
                QSize(contents.width() - 2 * kLineEditSideRoom, contents.height()), out);
}

QString textOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return plainTextOf(label);
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* field = qobject_cast<const QLineEdit*>(widget))
        return field->displayText();
    return QString();
}

// Inside a scroll area the viewport decides what shows: a child may reach past it by design.
bool scrolledWithin(const QWidget* widget, const QWidget* window) {
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget()))
            if (area->viewport() == up)
                return true;
    return false;
}

QString sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// A widget its screen marked as one to see whole (ui::markMustStayInView): every ancestor
// shows its children only inside its own rectangle, a scroll area's viewport only what is
// scrolled into it, the window only itself. Names the first of them that hides part of it.
void checkStaysInView(const QWidget* widget, const QWidget* window, QStringList& out) {
    const QString who = describe(widget, window, textOf(widget));
    if (widget->width() <= 0 || widget->height() <= 0) {
        out << who + QStringLiteral(": must stay in view, but is squeezed to %1")
                         .arg(sizeText(widget->size()));
        return;
    }
    const QRect placed(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        const QRect shown(up == window ? QPoint(0, 0) : up->mapTo(window, QPoint(0, 0)),
                          up->size());
        if (!shown.contains(placed)) {
            const QRect seen = shown & placed;
            const int hidden = widget->width() * widget->height() - seen.width() * seen.height();
            const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
            const QString by =
                up == window ? QStringLiteral("the window (%1)").arg(sizeText(window->size()))
                : area && area->viewport() == up
                    ? QStringLiteral("its scroll area %1").arg(describe(area, window, QString()))
                    : QStringLiteral("its parent %1").arg(describe(up, window, QString()));
            out << who + QStringLiteral(": must stay in view, but %1 of its %2 px lie outside "
                                        "the visible area of %3")
                             .arg(hidden)
                             .arg(widget->width() * widget->height())
                             .arg(by);
            return;
        }
        if (up == window)
            return;
    }
}

void checkWindow(QWidget* window, QStringList& out) {
    const QRect bounds = window->rect();
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    // Only the outermost widget cut at an edge is named, not each one inside it.
    QSet<const QWidget*> past;
    for (const QWidget* child : children) {
        if (child->window() != window || !child->isVisibleTo(window))
            continue;
        // A marked widget is held to being seen whole, which its edges alone do not say.
        const bool marked = ui::mustStayInView(child);
        if (marked)
            checkStaysInView(child, window, out);
        if (child->width() <= 0 || child->height() <= 0)
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(child))
            checkLabel(label, window, out);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(child))
            checkButton(button, window, out);
        else if (const auto* field = qobject_cast<const QLineEdit*>(child))
            checkLineEdit(field, window, out);
        const QWidget* parent = child->parentWidget();
        // The content of a scroll area reaches past its viewport by design.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        if (area && area->viewport() == parent)
            continue;
        if (parent->rect().contains(child->geometry()))
            continue;
        past.insert(child);
        if (marked)
            continue; // named above
        if (past.contains(parent))
            continue;
        const QRect placed(child->mapTo(window, QPoint(0, 0)), child->size());
        if (!scrolledWithin(child, window) && !bounds.contains(placed))
            out << describe(child, window, textOf(child)) +
                       QStringLiteral(": reaches past the window (%1)")
                           .arg(sizeText(bounds.size()));
        else
            out << describe(child, window, textOf(child)) +
                       QStringLiteral(": cut by its parent %1")
                           .arg(describe(parent, window, QString()));
    }
}

int leastWidth(const QWidget* widget) {
    if (widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
        return widget->minimumWidth();
    return std::max(widget->minimumWidth(), widget->minimumSizeHint().width());
}

// The innermost widget whose least width is more than the width asked: what keeps the window
// wider (a row of children together too wide, or one child too wide on its own).
const QWidget* holderOf(const QWidget* window, int askedWidth) {
    const QWidget* holder = nullptr;
    const QWidget* at = window;
    while (at) {
        const QWidget* next = nullptr;
        for (const QObject* object : at->children()) {
            const auto* child = qobject_cast<const QWidget*>(object);
            if (child && !child->isWindow() && child->isVisibleTo(window) &&
                leastWidth(child) > askedWidth && (!next || leastWidth(child) > leastWidth(next)))
                next = child;
        }
        if (next)
            holder = next;
        at = next;
    }
    return holder;
}

} // namespace

QStringList layoutBreaks(QWidget* window, QSize asked, const QList<QWidget*>& drawnOver) {
    QStringList out;
    if (!window)
        return out;
    if (!asked.isEmpty() && window->size() != asked) {
        QString entry = QStringLiteral("the window is %1, the walk asked for %2")
                            .arg(sizeText(window->size()), sizeText(asked));
        if (const QWidget* holder = holderOf(window, asked.width()))
            entry += QStringLiteral("; %1 needs %2 px of width")
                         .arg(describe(holder, window, QString()))
                         .arg(leastWidth(holder));
        out << entry;
    }
    checkWindow(window, out);
    for (QWidget* over : drawnOver) {
        if (!over || !over->isVisible())
            continue;
        QWidget* shown = over->window();
        if (shown == window)
            continue;
        const QString who = QString::fromLatin1(shown->metaObject()->className());
        if (shown->width() > window->width() || shown->height() > window->height())
            out << QStringLiteral("%1 %2 drawn over the window is larger than it (%3)")
                       .arg(who, sizeText(shown->size()), sizeText(window->size()));
        QStringList inside;
        checkWindow(shown, inside);
        for (const QString& entry : inside)
            out << who + QStringLiteral(" window: ") + entry;
    }
    return out;
}

} // namespace demolayout
