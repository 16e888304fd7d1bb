#include "layout_check.h"

#include "ui/stay_in_view.h"
#include "ui/styles.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <cmath>
#include <optional>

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

// The nearest scroll container (a scroll area, an item or text view ...) whose viewport holds the
// widget, if any: its viewport decides what shows, and a child may reach past it by design.
const QAbstractScrollArea* scrolledBy(const QWidget* widget, const QWidget* window) {
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget()))
            if (area->viewport() == up)
                return area;
    return nullptr;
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

// The amount a money row shows: its own text when it is a label, else the last of its labels
// that reads as money; a reduction's brackets and the currency sign are not part of it.
std::optional<double> amountOf(const QWidget* widget) {
    static const QRegularExpression money(
        QStringLiteral("^\\(?[^0-9()-]*(-?[0-9][0-9,]*(?:\\.[0-9]+)?)\\)?$"));
    QList<const QLabel*> labels;
    if (const auto* own = qobject_cast<const QLabel*>(widget))
        labels << own;
    else
        for (const QLabel* label : widget->findChildren<const QLabel*>())
            labels << label;
    for (qsizetype at = labels.size() - 1; at >= 0; --at) {
        const QRegularExpressionMatch read = money.match(labels.at(at)->text().trimmed());
        if (!read.hasMatch())
            continue;
        bool ok = false;
        const double amount = read.captured(1).remove(QLatin1Char(',')).toDouble(&ok);
        if (ok)
            return amount;
    }
    return std::nullopt;
}

QString moneyText(double amount) {
    return QString::number(amount, 'f', 2);
}

// The money rows beside a total (ui::markMoney): each whole in view, and together the total.
void checkMoneyAddsUp(const QWidget* total, const QWidget* window, QStringList& out) {
    const QWidget* block = total->parentWidget();
    while (block && block != window && !ui::isMoneyBlock(block))
        block = block->parentWidget();
    if (!block)
        block = window;
    const QString who = describe(total, window, textOf(total));
    const std::optional<double> due = amountOf(total);
    if (!due) {
        out << who + QStringLiteral(": a total that shows no amount");
        return;
    }
    double base = 0;
    double deductions = 0;
    double charges = 0;
    double tax = 0;
    std::optional<double> subtotal;
    QStringList shown;
    for (const QWidget* row : block->findChildren<const QWidget*>()) {
        const ui::MoneyRole role = ui::moneyRole(row);
        if (role == ui::MoneyRole::None || role == ui::MoneyRole::Total ||
            !row->isVisibleTo(window))
            continue;
        checkStaysInView(row, window, out);
        const std::optional<double> amount = amountOf(row);
        if (!amount) {
            out << describe(row, window, textOf(row)) +
                       QStringLiteral(": a price row beside %1 that shows no amount").arg(who);
            continue;
        }
        switch (role) {
        case ui::MoneyRole::Base:
            base += *amount;
            shown << moneyText(*amount);
            break;
        case ui::MoneyRole::Deduction:
            deductions += *amount;
            shown << QStringLiteral("- ") + moneyText(*amount);
            break;
        case ui::MoneyRole::Subtotal:
            subtotal = *amount;
            shown << QStringLiteral("= ") + moneyText(*amount);
            break;
        case ui::MoneyRole::Charge:
            charges += *amount;
            shown << QStringLiteral("+ ") + moneyText(*amount);
            break;
        case ui::MoneyRole::Tax:
            tax += *amount;
            shown << QStringLiteral("+ tax ") + moneyText(*amount);
            break;
        case ui::MoneyRole::None:
        case ui::MoneyRole::Total:
            break;
        }
    }
    const auto same = [](double a, double b) { return std::abs(a - b) < 0.005; };
    const double net = base - deductions;
    // Prices that include the tax leave it inside the food total.
    const bool subtotalHolds = !subtotal || same(net, *subtotal) || same(net, *subtotal + tax);
    const double sum = (subtotal ? *subtotal : net) + charges + tax;
    if (!subtotalHolds || !same(sum, *due))
        out << who + QStringLiteral(": the price rows beside it do not add up to it (%1 = %2)")
                         .arg(shown.join(QLatin1Char(' ')), moneyText(*due));
}

// What of a scroll container's viewport shows in the window: the viewport inside every
// ancestor's rectangle; empty when none of it does.
QRect seenOfViewport(const QAbstractScrollArea* area, const QWidget* window) {
    const QWidget* viewport = area->viewport();
    QRect seen(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
    for (const QWidget* up = viewport->parentWidget(); up && !seen.isEmpty();
         up = up->parentWidget()) {
        seen &= QRect(up == window ? QPoint(0, 0) : up->mapTo(window, QPoint(0, 0)), up->size());
        if (up == window)
            break;
    }
    return seen;
}

// Caps the rows looked at in a long list or text: the first ones decide what a picture shows.
constexpr int kRowsLooked = 2000;

// The rows of an item view (a list, table or tree), as it places them, in window coordinates.
QList<QRect> itemViewRows(const QAbstractItemView* view, const QWidget* window) {
    QList<QRect> rows;
    const QAbstractItemModel* model = view->model();
    if (!model)
        return rows;
    const QPoint origin = view->viewport()->mapTo(window, QPoint(0, 0));
    const QModelIndex root = view->rootIndex();
    const auto* table = qobject_cast<const QTableView*>(view);
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const auto* list = qobject_cast<const QListView*>(view);
    int first = -1;
    int last = -1;
    for (int column = 0; column < model->columnCount(root); ++column) {
        const bool hidden = (table && table->isColumnHidden(column)) ||
                            (tree && tree->isColumnHidden(column)) ||
                            (list && column != list->modelColumn());
        if (hidden)
            continue;
        if (first < 0)
            first = column;
        last = column;
    }
    if (first < 0)
        return rows;
    const auto rowRect = [&](const QModelIndex& index) {
        QRect rect = view->visualRect(index);
        if (last != first)
            rect |= view->visualRect(index.siblingAtColumn(last));
        return rect.translated(origin);
    };
    if (tree) {
        // Every row the tree shows, children of expanded rows included, in the order drawn.
        for (QModelIndex at = model->index(0, first, root);
             at.isValid() && rows.size() < kRowsLooked; at = tree->indexBelow(at))
            if (!tree->isRowHidden(at.row(), at.parent()))
                rows << rowRect(at);
        return rows;
    }
    for (int row = 0; row < model->rowCount(root) && rows.size() < kRowsLooked; ++row) {
        if ((table && table->isRowHidden(row)) || (list && list->isRowHidden(row)))
            continue;
        rows << rowRect(model->index(row, first, root));
    }
    return rows;
}

// The lines of a text view's text, each across the view's width, in window coordinates.
template <typename TextView> QList<QRect> textLines(const TextView* view, const QWidget* window) {
    QList<QRect> rows;
    QTextDocument* document = view->document();
    if (!document || document->isEmpty())
        return rows;
    const QPoint origin = view->viewport()->mapTo(window, QPoint(0, 0));
    for (QTextBlock block = document->begin(); block.isValid() && rows.size() < kRowsLooked;
         block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!block.isVisible() || !layout)
            continue;
        for (int line = 0; line < layout->lineCount() && rows.size() < kRowsLooked; ++line) {
            QTextCursor cursor(document);
            cursor.setPosition(block.position() + layout->lineAt(line).textStart());
            const QRect at = view->cursorRect(cursor);
            rows << QRect(0, at.top(), view->viewport()->width(), at.height()).translated(origin);
        }
    }
    return rows;
}

// The rows of a scroll container that the screen builds of widgets (ui::markListRow).
QList<QRect> markedRows(const QAbstractScrollArea* area, const QWidget* window) {
    QList<QRect> rows;
    for (const QWidget* child : area->viewport()->findChildren<QWidget*>()) {
        if (!ui::isListRow(child) || !child->isVisibleTo(window) ||
            scrolledBy(child, window) != area)
            continue;
        rows << QRect(child->mapTo(window, QPoint(0, 0)), child->size());
        if (rows.size() >= kRowsLooked)
            break;
    }
    return rows;
}

// Whole in what shows: inside it, or, for a row wider than the view (a table, a long text line),
// inside it from top to bottom.
bool wholeIn(const QRect& row, const QRect& seen) {
    if (row.isEmpty())
        return false;
    if (seen.contains(row))
        return true;
    return row.width() > seen.width() && row.top() >= seen.top() && row.bottom() <= seen.bottom() &&
           row.intersects(seen);
}

// A list, table, tree or text view, or a scroll area of rows, whose rows are in sight while
// none of them shows whole: a person sees only pieces of what it lists.
void checkRows(const QAbstractScrollArea* area, const QWidget* window, QStringList& out) {
    QList<QRect> rows;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(area))
        rows = itemViewRows(view, window);
    else if (const auto* text = qobject_cast<const QTextEdit*>(area))
        rows = textLines(text, window);
    else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(area))
        rows = textLines(plain, window);
    else
        rows = markedRows(area, window);
    if (rows.isEmpty())
        return;
    const QSize view = area->viewport()->size();
    if (view.width() <= 0 || view.height() <= 0) {
        out << describe(area, window, QString()) +
                   QStringLiteral(": shows none of its %1 rows, its view squeezed to %2")
                       .arg(rows.size())
                       .arg(sizeText(view));
        return;
    }
    const QRect seen = seenOfViewport(area, window);
    if (seen.isEmpty())
        return; // nothing of it is in the picture
    int inSight = 0;
    int tallest = 0;
    for (const QRect& row : rows) {
        if (wholeIn(row, seen))
            return;
        if (row.intersects(seen)) {
            ++inSight;
            tallest = std::max(tallest, row.height());
        }
    }
    if (inSight == 0) {
        // What shows of it holds no row. Scrolled away, they are a scroll away; but a list that
        // is not scrolled at all and shows none of them, all lying below what it shows, gave
        // its room to what stands above them.
        const QScrollBar* bar = area->verticalScrollBar();
        const bool atTop = !bar || bar->value() == bar->minimum();
        const bool allBelow = std::all_of(rows.cbegin(), rows.cend(), [&seen](const QRect& row) {
            return row.top() > seen.bottom();
        });
        if (atTop && allBelow)
            out << describe(area, window, QString()) +
                       QStringLiteral(": shows none of its %1 rows, the first lies %2 px below the "
                                      "%3 px it shows")
                           .arg(rows.size())
                           .arg(rows.first().top() - seen.bottom() - 1)
                           .arg(seen.height());
        return;
    }
    out << describe(area, window, QString()) +
               QStringLiteral(": shows none of its %1 rows whole (%2 in sight, cut to the %3 px "
                              "it shows; a row is %4 px)")
                   .arg(rows.size())
                   .arg(inSight)
                   .arg(seen.height())
                   .arg(tallest);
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
        // A total's price rows beside it, whole and adding up to it.
        if (ui::moneyRole(child) == ui::MoneyRole::Total)
            checkMoneyAddsUp(child, window, out);
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(child))
            checkRows(area, window, out);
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
        if (!scrolledBy(child, window) && !bounds.contains(placed))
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
