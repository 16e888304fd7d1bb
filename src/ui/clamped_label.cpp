/*
 * Breaks plain text into lines with QTextLayout for two kinds of label, instead of leaving the
 * wrapping to QLabel. ClampedLabel keeps the whole text aside and hands QLabel the finished lines
 * joined by newlines; WholeTextLabel leaves its text untouched and draws the lines itself when
 * painted. Both answer heightForWidth() by running the same line breaking they display with, after
 * taking off the margins, so the height a layout reserves matches the lines shown.
 */
#include "ui/clamped_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace ui {

// At least one line is kept because linesAt() compares the line count with m_maxLines - 1: with 0
// that test would never hold and the text would run on without a limit.
ClampedLabel::ClampedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(parent)
    , m_full(text)
    , m_maxLines(std::max(1, maxLines)) {
    setTextFormat(Qt::PlainText);
    setToolTip(text);
    // Ignored lets the layout make the label narrower than sizeHint(), which asks for the whole
    // text on one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The text goes in whole here; refresh() replaces it with the broken lines at the first
    // resize.
    setText(text);
}

QStringList ClampedLabel::linesAt(int width) const {
    width = std::max(1, width);
    const QFontMetrics metrics(font());
    // A text that fits is shown as it is, blanks and all.
    if (metrics.horizontalAdvance(m_full) <= width)
        return {m_full};
    // Line breaks and runs of blanks become single spaces. The positions the layout reports below
    // count in this string, not in m_full.
    const QString text = m_full.simplified();
    if (text.isEmpty())
        return {};
    QStringList lines;
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where this line ends, so it must be set before textLength() is read
        // and before the next createLine().
        line.setLineWidth(width);
        // The last allowed line takes everything that is left, not just what the layout would put
        // on it, so that elidedText() has something to cut. With m_maxLines 2, the first pass
        // appends a line at size 0 and the second finds size 1 and ends the loop.
        if (lines.size() == m_maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines.append(metrics.horizontalAdvance(rest) <= width
                             ? rest
                             : metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

namespace {

// The width left for text in a label `width` wide, and the height `lines` lines take in it: both
// kinds of wrapping label measure themselves alike.
int clampedTextRoom(const QLabel& label, int width) {
    // A label 200 wide with contents margins of 4 and a margin() of 2 leaves 200 - 4 - 4 - 4 =
    // 188. The result can be negative in a very narrow label; the line breaking raises it to 1.
    const QMargins m = label.contentsMargins();
    return width - m.left() - m.right() - 2 * label.margin();
}

int clampedHeightOfLines(const QLabel& label, qsizetype lines) {
    const QMargins m = label.contentsMargins();
    // No lines still count as one, so an empty label keeps its height.
    return int(std::max<qsizetype>(1, lines)) * QFontMetrics(label.font()).lineSpacing() + m.top() +
           m.bottom() + 2 * label.margin();
}

} // namespace

int ClampedLabel::heightForWidth(int width) const {
    return clampedHeightOfLines(*this, linesAt(clampedTextRoom(*this, width)).size());
}

QSize ClampedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    const int oneLine = QFontMetrics(font()).horizontalAdvance(m_full.simplified()) + m.left() +
                        m.right() + 2 * margin();
    // The height hint is for the width the label has now, not for the one-line width returned
    // beside it.
    const int width = this->width() > 0 ? this->width() : oneLine;
    return {oneLine, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("Wi\u2026")) + m.left() +
                m.right(),
            QFontMetrics(font()).lineSpacing() + m.top() + m.bottom()};
}

void ClampedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refresh();
}

void ClampedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new font or style moves the line breaks, so the lines are made again before the layout is
    // told that the height may differ.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        refresh();
        updateGeometry();
    }
}

void ClampedLabel::refresh() {
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = linesAt(room).join(QLatin1Char('\n'));
    // Setting a text can make the layout run again and resize the label; skipping an unchanged
    // text ends that cycle.
    if (shown != text())
        setText(shown);
}

namespace {

// The text's lines at that width: between words where it can, inside a word where it must.
QStringList wrappedLines(const QString& text, const QFont& font, int width) {
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

WholeTextLabel::WholeTextLabel(const QString& text, QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QStringList WholeTextLabel::linesAt(int width) const {
    return wrappedLines(text(), font(), width);
}

int WholeTextLabel::heightForWidth(int width) const {
    return clampedHeightOfLines(*this, linesAt(clampedTextRoom(*this, width)).size());
}

QSize WholeTextLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    const int oneLine =
        QFontMetrics(font()).horizontalAdvance(text()) + m.left() + m.right() + 2 * margin();
    const int width = this->width() > 0 ? this->width() : oneLine;
    return {oneLine, heightForWidth(width)};
}

QSize WholeTextLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    // One letter is enough width because words may be broken. The minimum height is that of all
    // lines at the present width, so the layout does not squeeze lines away.
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("W")) + m.left() + m.right(),
            heightForWidth(std::max(width(), 1))};
}

void WholeTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The style sheet's background and frame first, as QLabel draws them.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    drawFrame(&painter);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QStringList lines = linesAt(room.width());
    const int step = QFontMetrics(font()).lineSpacing();
    const int height = int(lines.size()) * step;
    int top = room.top();
    // Two lines of 20 in a room 60 high start 10 down. When the lines are taller than the room the
    // offset stays 0, so the first line remains visible and the end is lost.
    if (alignment() & Qt::AlignVCenter)
        top += std::max(0, (room.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        top += std::max(0, room.height() - height);
    const int horizontal = int(alignment() & Qt::AlignHorizontal_Mask);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(room.left(), top + i * step, room.width(), step),
                         horizontal | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
}

} // namespace ui

#include "moc_clamped_label.cpp"
