/*
 * Builds the form fields, single-line and growing multi-line, and a helper that scrolls a focused
 * field into view. Looks come from style sheets whose outline rules react to focus and to an
 * "error" property, so validate() has to re-polish the field after changing it. The text area ties
 * its height to its wrapped line count: text changes and resizes both lead to fitHeight(). The
 * scroll helper listens to its field's focus and to the on-screen keyboard, then acts after a
 * delay.
 */
#include "ui/custom_input.h"

#include "ui/responsive.h"
#include "ui/styles.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

using constants::ConstantColors;

namespace {

// The box of a leading icon and its distance from the field's left edge, in pixels. The
// constructor adds the width and the left gap to the text's left padding.
constexpr int kIconWidth = 40;
constexpr int kIconHeight = 23;
constexpr int kIconLeft = 6;

// Keeps the alpha, written as #AARRGGBB, which style sheets read in that order.
QString hex(quint32 argb) {
    return color(argb).name(QColor::HexArgb);
}

// The outlines of a filled field: none at rest, orange with focus, red on error (orange again
// while focused).
QString outlineRules(const QString& type, int radius) {
    // The transparent border holds its pixel at rest, so the text does not shift when a colour
    // appears. The plain focus and error rules weigh the same and the later one wins, which is why
    // a combined rule is needed to bring orange back for a focused field with an error.
    return QStringLiteral("%1 { border: 1px solid transparent; border-radius: %2px; }"
                          "%1:focus { border: 1px solid %3; }"
                          "%1[error=\"true\"] { border: 1px solid %4; }"
                          "%1[error=\"true\"]:focus { border: 1px solid %3; }")
        .arg(type)
        .arg(radius)
        .arg(hex(ConstantColors::primaryOrange), hex(ConstantColors::errorRed));
}

// A style sheet matches property selectors when the widget is polished, so a changed property
// shows only after this.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

CustomInput::CustomInput(const QString& hint, TextInputAction action,
                         const CustomInputOptions& options, QWidget* parent)
    : QWidget(parent)
    , m_validation(options.validation) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, std::max(0, options.marginBottom));
    column->setSpacing(4);
    m_edit = new QLineEdit;
    m_edit->setPlaceholderText(hint);
    m_edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_edit->setEchoMode(QLineEdit::Normal);
    // Number beats e-mail when a caller sets both.
    m_edit->setInputMethodHints(options.isNumberField  ? Qt::ImhFormattedNumbersOnly
                                : options.isEmailField ? Qt::ImhEmailCharactersOnly
                                                       : Qt::ImhNone);
    int paddingLeft = options.paddingHorizontal;
    if (!options.icon.isEmpty()) {
        m_icon = new QLabel(m_edit);
        m_icon->setAlignment(Qt::AlignCenter);
        // Clicks on the icon reach the line edit beneath it.
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_iconPixmap = QPixmap(options.icon);
        setIconSize({kIconWidth, kIconHeight});
        m_edit->installEventFilter(this);
        // The text starts half a padding after the icon: with a horizontal padding of 15 that is 6
        // + 40 + 7 = 53, as the integer division drops the half.
        paddingLeft = kIconLeft + kIconWidth + options.paddingHorizontal / 2;
    }
    applyStyle(options.fontsize, options.paddingVertical, paddingLeft, options.paddingHorizontal);
    column->addWidget(m_edit);

    m_error = new QLabel;
    m_error->setWordWrap(true);
    m_error->setFont(pixelFont(13));
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, color(ConstantColors::errorRed));
    m_error->setPalette(palette);
    // A hidden label takes no room in the layout, so the field grows downwards when validate()
    // shows an error.
    m_error->hide();
    column->addWidget(m_error);

    if (options.onChanged)
        connect(m_edit, &QLineEdit::textChanged, this, options.onChanged);
    // Enter does not validate or submit. Moving on with the Tab reason makes a following line edit
    // select its text, as the Tab key would.
    connect(m_edit, &QLineEdit::returnPressed, this, [this, action] {
        if (action == TextInputAction::next)
            m_edit->nextInFocusChain()->setFocus(Qt::TabFocusReason);
        else
            m_edit->clearFocus();
    });
}

void CustomInput::applyStyle(int fontsize, int paddingVertical, int paddingLeft, int paddingRight) {
    // Style sheet padding runs top, right, bottom, left, so the right value is passed before the
    // left one.
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; font-size: %3px; "
                       "padding: %4px %5px %4px %6px; }")
            .arg(hex(ConstantColors::inputFill), hex(ConstantColors::headingBlack))
            .arg(fontsize)
            .arg(paddingVertical)
            .arg(paddingRight)
            .arg(paddingLeft) +
        outlineRules(QStringLiteral("QLineEdit"), constants::kCornerRadius));
}

void CustomInput::setIconSize(const QSize& size) {
    if (!m_icon)
        return;
    // The label keeps exactly this size while the picture is scaled by height alone; its width
    // follows its proportions and the label centres it.
    m_icon->setFixedSize(size);
    if (!m_iconPixmap.isNull())
        m_icon->setPixmap(m_iconPixmap.scaledToHeight(size.height(), Qt::SmoothTransformation));
    // Centred on the current height, which the layout may still change; eventFilter() repeats this
    // on resize. A 59 high field with a 23 high icon gives 18.
    m_icon->move(kIconLeft, (m_edit->height() - size.height()) / 2);
}

bool CustomInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && m_icon && event->type() == QEvent::Resize)
        m_icon->move(kIconLeft, (m_edit->height() - m_icon->height()) / 2);
    return QWidget::eventFilter(watched, event);
}

QString CustomInput::text() const {
    return m_edit->text();
}

// Without a validator the text counts as valid. What decides is whether an error was returned, not
// its wording: an empty error text still fails and turns the outline red.
bool CustomInput::validate() {
    const std::optional<QString> error =
        m_validation ? m_validation(m_edit->text()) : std::optional<QString>();
    const bool invalid = error.has_value();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(invalid);
    m_edit->setProperty("error", invalid);
    // Has to follow the property change, or the old outline would stay.
    repolish(m_edit);
    return !invalid;
}

QString CustomInput::errorText() const {
    // Asks for the label's own hidden flag rather than its visibility on screen, so an error is
    // also reported while the form itself is not shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

Qt::InputMethodHints CustomInput::keyboard() const {
    return m_edit->inputMethodHints();
}

CustomInputMobile::CustomInputMobile(const QString& hint, TextInputAction action,
                                     Validator validator, const QString& icon, QWidget* parent)
    : CustomInput(hint, action,
                  {.icon = icon,
                   .marginBottom = 15,
                   .paddingHorizontal = 15,
                   .paddingVertical = 18,
                   .validation = std::move(validator)},
                  parent) {
    // Runs after the base constructor has placed the icon at the default size. The text's left
    // padding stays as computed there, 53 for the padding of 15.
    setIconSize({38, 18});
}

TextareaField::TextareaField(const QString& hint, const TextareaOptions& options, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_maxLines(std::max(1, options.lines.value_or(constants::kTextareaLines))) {
    setPlaceholderText(hint);
    setTabChangesFocus(true);
    setInputMethodHints(m_maxLines > 1 ? Qt::ImhMultiLine : Qt::ImhNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; font-size: %3px; "
                                 "padding: %4px; }")
                      .arg(hex(options.fillColor.value_or(ConstantColors::inputFill)),
                           hex(ConstantColors::headingBlack))
                      .arg(constants::kInputFontSize)
                      .arg(constants::kTextareaPadding) +
                  outlineRules(QStringLiteral("QPlainTextEdit"), constants::kTextareaRadius));
    // fitHeight() measures with fontMetrics(), so the widget's own font gets the style sheet's
    // size before the first measurement.
    setFont(pixelFont(constants::kInputFontSize));
    connect(document(), &QTextDocument::contentsChanged, this, &TextareaField::fitHeight);
    fitHeight();
}

int TextareaField::visibleLines() const {
    // Counts wrapped lines, not paragraphs, and takes a paragraph without laid-out lines as one.
    // Paragraphs of 3, 0 and 2 lines give 3 + 1 + 2 = 6; a total of 12 with a limit of 8 gives 8.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return std::clamp(lines, 1, m_maxLines);
}

void TextareaField::fitHeight() {
    const int lineHeight = fontMetrics().lineSpacing();
    // With a style sheet the frame width takes in the border and the padding.
    const int chrome = 2 * frameWidth() + qRound(2 * document()->documentMargin()) + 2;
    // The new height triggers resizeEvent(), which calls back here a turn later. That settles by
    // itself, since setting an unchanged height causes no further resize.
    setFixedHeight(visibleLines() * lineHeight + chrome);
}

void TextareaField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // Wrapping changes with the width, so the line count does too.
    QTimer::singleShot(0, this, &TextareaField::fitHeight);
}

void TextareaField::keyPressEvent(QKeyEvent* event) {
    if (m_maxLines == 1 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        focusNextChild();
        // An accepted key stops here; passed on to a parent dialog, Enter could press its default
        // button.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

TextareaFieldMobile::TextareaFieldMobile(const QString& hint, QWidget* parent)
    : TextareaField(hint, {.lines = constants::kTextareaLinesMobile}, parent) {}

ScrollIntoViewOnFocus::ScrollIntoViewOnFocus(QWidget* field)
    : QObject(field)
    , m_field(field) {
    field->installEventFilter(this);
    if (QInputMethod* input = QGuiApplication::inputMethod()) {
        // The starting height is the baseline, so a keyboard already open does not count as having
        // grown.
        m_lastInset = input->keyboardRectangle().height();
        connect(input, &QInputMethod::keyboardRectangleChanged, this, [this, input] {
            const qreal inset = input->keyboardRectangle().height();
            const bool grew = inset > m_lastInset;
            // Updated on shrinking too, so that the next opening is measured from the lower
            // height: 300 to 0 scrolls nothing, 0 to 300 does.
            m_lastInset = inset;
            if (grew && m_field && m_field->hasFocus())
                scheduleScroll();
        });
    }
}

bool ScrollIntoViewOnFocus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::FocusIn)
        scheduleScroll();
    return QObject::eventFilter(watched, event);
}

void ScrollIntoViewOnFocus::scheduleScroll() {
    // Twice: once the layout has settled, and again once a keyboard has finished opening.
    QTimer::singleShot(100, this, &ScrollIntoViewOnFocus::scrollNow);
    // The first scroll starts at about 100 ms and lasts 300, so it has normally ended by now.
    // scrollNow() does nothing if the position is already right.
    QTimer::singleShot(500, this, &ScrollIntoViewOnFocus::scrollNow);
}

void ScrollIntoViewOnFocus::scrollNow() {
    // Focus may have moved on during the delay, and scrolling back to a field that was left would
    // disturb the user.
    if (!m_field || !m_field->hasFocus())
        return;
    for (QWidget* parent = m_field->parentWidget(); parent; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(m_field))
            continue;
        QScrollBar* bar = area->verticalScrollBar();
        // Measured in the content's coordinates, so the result does not depend on how far the area
        // is scrolled now.
        const QPoint centre = m_field->mapTo(area->widget(), QPoint(0, m_field->height() / 2));
        // A centre at 900 in a viewport 600 high asks for 600, cut to 500 if the bar ends there; a
        // centre at 100 asks for -200 and gets 0.
        const int target =
            std::clamp(centre.y() - area->viewport()->height() / 2, bar->minimum(), bar->maximum());
        if (target == bar->value())
            return;
        // Owned by the scroll bar, so it goes with the bar if the page closes halfway, and
        // otherwise deletes itself at the end.
        auto* animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(300);
        animation->setEasingCurve(QEasingCurve::InOutCubic);
        animation->setStartValue(bar->value());
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        // The innermost scroll area holding the field is the one that moves; outer ones stay put.
        return;
    }
}

} // namespace ui

#include "moc_custom_input.cpp"
