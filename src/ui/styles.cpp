/*
 * Builds the shared pieces of the interface's look: fonts, colours, a toggle's style sheet, three
 * label classes and the row, gap, divider and paragraph builders. The builders return widgets
 * without a parent, so the caller must put them in a layout or otherwise own them. styledLabel()
 * sets font and colour after a label is constructed, which is why the label classes read the font
 * when they measure or paint instead of storing sizes. Those classes ignore their own preferred
 * width: the layout sets it and the text adapts.
 */
#include "ui/styles.h"

#include "constants/constant_sizes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

namespace ui {

using constants::ConstantColors;

// fromRgba() keeps the alpha byte, which QColor's constructor from a QRgb ignores: 0x80FFFFFF
// stays half transparent.
QColor color(quint32 argb) {
    return QColor::fromRgba(argb);
}

QFont pixelFont(int pixelSize, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// The inner corners stay square so that the two segments meet flush. For example, (true, false)
// gives white text on orange with the right corners rounded, and (false, false) the same shape
// with black text on white.
QString segmentStyle(bool selected, bool left) {
    const QString corners = left ? QStringLiteral("border-top-left-radius: 8px; "
                                                  "border-bottom-left-radius: 8px;")
                                 : QStringLiteral("border-top-right-radius: 8px; "
                                                  "border-bottom-right-radius: 8px;");
    const QString orange = color(ConstantColors::primaryOrange).name();
    return QStringLiteral("QPushButton { %1 border: 1px solid %2; padding: 4px 10px; "
                          "background: %3; color: %4; }")
        .arg(corners, orange, selected ? orange : QStringLiteral("white"),
             selected ? QStringLiteral("white") : QStringLiteral("black"));
}

// Starts from the widget's current palette so that its other roles are kept. Labels draw with
// WindowText, which FitLabel::paintEvent() reads too, while input widgets draw with Text.
void setTextColor(QWidget* widget, quint32 argb) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color(argb));
    palette.setColor(QPalette::Text, color(argb));
    widget->setPalette(palette);
}

namespace {

QLabel* styledLabel(QLabel* label, int pixelSize, QFont::Weight weight, quint32 argb) {
    label->setFont(pixelFont(pixelSize, weight));
    setTextColor(label, argb);
    return label;
}

// Two cells sharing the row's width in the given proportions.
QWidget* twoPartRow(QWidget* left, int leftParts, QWidget* right, int rightParts) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With the width hints ignored, the stretch factors alone divide the row: 3 and 2 parts of 500
    // px are 300 and 200, however long either text is. That keeps the columns of stacked rows
    // aligned.
    left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(left, leftParts);
    layout->addWidget(right, rightParts);
    return row;
}

} // namespace

FitLabel::FitLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// Without the zero width, the full text's width would be the minimum and the label could never
// become narrow enough to need shrinking.
QSize FitLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

// Scales the font's size by available over needed width, rounding down: 20 px text that needs 300
// px but has 200 is drawn at 13 px. Empty text needs no width and returns early, which also avoids
// dividing by zero.
int FitLabel::fittedPixelSize() const {
    const QFont base = font();
    // pixelSize() is -1 for a font set in points, so QFontInfo supplies the resolved size.
    const int size = base.pixelSize() > 0 ? base.pixelSize() : QFontInfo(base).pixelSize();
    const int available = contentsRect().width();
    const int needed = QFontMetrics(base).horizontalAdvance(text());
    if (needed <= available || needed <= 0)
        return size;
    // At least 1, because setPixelSize() rejects zero, which a label without width would give.
    return std::max(1, size * available / needed);
}

void FitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont f = font();
    // The reduced size goes to the painter only. Were it set on the label, the next paint would
    // start from the shrunken font and the text could not grow back when the label widens.
    f.setPixelSize(fittedPixelSize());
    painter.setFont(f);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , m_full(text) {
    setToolTip(text);
    // The ignored width also keeps the shortened text from feeding back into the layout and
    // narrowing the label further.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Cuts from m_full, not from text(), so that characters lost at a narrow width return at a
    // wider one.
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width()));
}

LinesLabel::LinesLabel(const QString& text, int maxLines, qreal lineHeight, QWidget* parent)
    : QLabel(parent)
    , m_maxLines(std::max(0, maxLines))
    , m_lineHeight(lineHeight) {
    // Plain text in a QLabel has no line height setting, so any factor but 1.0 goes through HTML:
    // 1.5 becomes "line-height:150%". The text is escaped to show markup literally, and newlines
    // become <br> because HTML would collapse them. text() then returns the HTML, not the text
    // passed in.
    if (lineHeight != 1.0) {
        setTextFormat(Qt::RichText);
        setText(QStringLiteral("<p style=\"line-height:%1%\">%2</p>")
                    .arg(qRound(lineHeight * 100))
                    .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    } else {
        setTextFormat(Qt::PlainText);
        setText(text);
    }
    // Must agree with hasHeightForWidth(), which is false for a single line.
    setWordWrap(m_maxLines != 1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Aligned to the top so that a label held to its clamped height loses its last lines, not its
    // first.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int LinesLabel::lineStep() const {
    // Rounded up so that the last allowed line isn't shaved: a spacing of 17 px at 1.5 is 25.5,
    // taken as 26, and 3 lines then cap the height at 78.
    return qCeil(QFontMetricsF(font()).lineSpacing() * m_lineHeight);
}

int LinesLabel::clamp(int height) const {
    return m_maxLines == 0 ? height : std::min(height, lineStep() * m_maxLines);
}

QSize LinesLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    return {hint.width(), clamp(hint.height())};
}

QSize LinesLabel::minimumSizeHint() const {
    return {0, clamp(QLabel::minimumSizeHint().height())};
}

int LinesLabel::heightForWidth(int width) const {
    return clamp(QLabel::heightForWidth(width));
}

QWidget* sizedBoxCustom(int height) {
    auto* box = new QWidget;
    box->setFixedHeight(height);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return box;
}

QWidget* dividerCommon() {
    auto* line = new QFrame;
    line->setFixedHeight(2);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The border is on top only, which leaves the lower of the two pixels transparent.
    line->setStyleSheet(QStringLiteral("QFrame { border: none; border-top: 1px solid %1; "
                                       "margin-top: 0px; background: transparent; }")
                            .arg(color(ConstantColors::dividerGrey).name()));
    return line;
}

namespace {

// A long label wraps onto more lines while a long value shrinks on its one line, so the row may
// grow taller but the value stays whole.
QWidget* labelValueRow(const QString& label, const QString& value, int size,
                       QFont::Weight labelWeight, QFont::Weight valueWeight, int labelParts,
                       int valueParts, Qt::Alignment valueAlignment) {
    auto* left = styledLabel(new QLabel(label), size, labelWeight, ConstantColors::paragraphGrey);
    left->setWordWrap(true);
    auto* right = styledLabel(new FitLabel(value), size, valueWeight, ConstantColors::valueGrey);
    // setAlignment() replaces both directions at once, so the vertical centring has to be added to
    // the caller's horizontal flag.
    right->setAlignment(valueAlignment | Qt::AlignVCenter);
    return twoPartRow(left, labelParts, right, valueParts);
}

} // namespace

QWidget* detailsRow(const QString& label, const QString& value) {
    return labelValueRow(label, value, constants::kDetailsRowFontSize, QFont::Normal, kSemiBold, 3,
                         2, Qt::AlignRight);
}

QWidget* detailsRowMobile(const QString& label, const QString& value) {
    return labelValueRow(label, value, constants::kDetailsRowMobileFontSize, QFont::Normal,
                         kSemiBold, 3, 2, Qt::AlignRight);
}

QWidget* detailsRow2(const QString& label, const QString& value, bool isMobile) {
    return labelValueRow(label, value, isMobile ? 18 : 20, kSemiBold, QFont::Normal, 2, 2,
                         Qt::AlignRight);
}

QWidget* detailsRow2Mobile(const QString& label, const QString& value) {
    return labelValueRow(label, value, 18, kSemiBold, QFont::Normal, 3, 2, Qt::AlignLeft);
}

QLabel* paragraphCommon(const QString& text, Qt::Alignment alignment, int fontSize) {
    auto* label = new LinesLabel(text, 0, 1.5);
    // Replaces the top-left alignment the constructor set.
    label->setAlignment(alignment);
    return styledLabel(label, fontSize, QFont::Normal, ConstantColors::paragraphGrey);
}

QLabel* paragraphCommonWithMaxLines(const QString& text) {
    auto* label = new LinesLabel(text, 3, 1.5);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return styledLabel(label, constants::kParagraphFontSize, QFont::Normal,
                       ConstantColors::paragraphGrey);
}

} // namespace ui

#include "moc_styles.cpp"
