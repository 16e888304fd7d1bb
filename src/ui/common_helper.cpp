/*
 * Builds the buttons, labels and top bar that pages share, turning option structs into style
 * sheets, fonts and palettes. The CommonHelper functions return widgets without a parent, so the
 * caller must put them in a layout or give them a parent. Two widgets go on working after they are
 * built: the mobile button swaps its text for a spinner, and the bar fits its title again on each
 * resize and show. An empty callback is accepted, and a tap then does nothing.
 */
#include "ui/common_helper.h"

#include "ui/loading_view.h"
#include "ui/responsive.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

using constants::ConstantColors;

namespace {

// The app bar's row: room at its ends and between the back button, title and actions.
constexpr int kAppBarRowMargin = 8;
// Both row constants are used twice, to lay out the bar and in updateTitleSize() to work out the
// title's room, so the two stay in step.
constexpr int kAppBarRowSpacing = 8;

// The first arg() fills %1 and %2 together and each later one fills the lowest number left, so the
// calls must keep the order of the placeholders. HexArgb keeps a colour's transparency. While
// pressed, the background is darkened by a factor of 1.1: a brightness of 220 becomes 200.
QString buttonStyle(quint32 bg, quint32 fg, int fontsize, int padV, int padH) {
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                          "border-radius: %3px; padding: %4px %5px; font-size: %6px; }"
                          "QPushButton:pressed { background: %7; }")
        .arg(color(bg).name(QColor::HexArgb), color(fg).name(QColor::HexArgb))
        .arg(constants::kCornerRadius)
        .arg(padV)
        .arg(padH)
        .arg(fontsize)
        .arg(color(bg).darker(110).name(QColor::HexArgb));
}

QIcon backArrowIcon(const QColor& stroke) {
    const int size = constants::kAppBarIconSize;
    // The pixmap has twice the pixels but a device pixel ratio of 2, so the drawing below still
    // uses coordinates from 0 to size and stays sharp on dense screens.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(stroke, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath arrow;
    arrow.moveTo(size * 0.80, size * 0.5);
    arrow.lineTo(size * 0.20, size * 0.5);
    arrow.moveTo(size * 0.45, size * 0.25);
    arrow.lineTo(size * 0.20, size * 0.5);
    arrow.lineTo(size * 0.45, size * 0.75);
    p.drawPath(arrow);
    return QIcon(pixmap);
}

// The returned box owns the content, and the caller gets the box, not the label inside it. A
// negative margin counts as 0.
QWidget* withBottomMargin(QWidget* content, int marginBottom) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, std::max(0, marginBottom));
    layout->setSpacing(0);
    layout->addWidget(content);
    return box;
}

} // namespace

PrimaryButtonMobile::PrimaryButtonMobile(const QString& text,
                                         const ButtonPrimaryMobileOptions& options, QWidget* parent)
    : QPushButton(text, parent)
    , m_label(text) {
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(buttonStyle(options.bgColor, constants::kWhite, options.fontsize,
                              options.paddingVertical, constants::kButtonMobilePaddingHorizontal));
    // The spinner must exist before setLoading(), which shows, hides and moves it. The style sheet
    // is set earlier still, because setLoading() may measure the button with its padding and font
    // size.
    m_spinner = new SmallSpinner(color(constants::kWhite), constants::kSmallSpinnerSize, this);
    m_spinner->hide();
    setLoading(options.isloading);
}

// The size is measured while the text is still there, so this must come before setText(). Testing
// m_loading keeps a second setLoading(true) from measuring the emptied button and shrinking it.
// Going back to not loading lifts the minimum, so the layout may size the button freely again.
void PrimaryButtonMobile::setLoading(bool loading) {
    // The button keeps the size its text gives it while the spinner stands in for the text.
    if (loading && !m_loading)
        setMinimumSize(QPushButton::sizeHint());
    else if (!loading)
        setMinimumSize(0, 0);
    m_loading = loading;
    setText(loading ? QString() : m_label);
    m_spinner->setVisible(loading);
    // Centred here as well as in resizeEvent(), since showing the spinner need not change the
    // button's size.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void PrimaryButtonMobile::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

// The chip, the extra actions and the bottom widget are put into the bar's layouts and so become
// its children: they are deleted with it and must not be shared with another bar.
AppBar::AppBar(const QString& title, std::function<void()> onBack, QWidget* statusChip,
               const AppBarOptions& options, QWidget* parent)
    : QWidget(parent) {
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // object name limits the white to the bar itself, so its children do not inherit it.
    setAttribute(Qt::WA_StyledBackground, true);
    setObjectName(QStringLiteral("appBar"));
    setStyleSheet(QStringLiteral("#appBar { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    bar->setFixedHeight(options.height);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(kAppBarRowMargin, 0, kAppBarRowMargin, 0);
    row->setSpacing(kAppBarRowSpacing);

    // The back button and the actions each sit in a holder of their own, whose minimum width
    // updateTitleSize() can set to balance the two sides. The stretch inside takes up the extra
    // width, keeping the button at the left end and the actions at the right.
    m_leading = new QWidget;
    auto* leading = new QHBoxLayout(m_leading);
    leading->setContentsMargins(0, 0, 0, 0);
    m_back = new QToolButton;
    m_back->setIcon(backArrowIcon(color(ConstantColors::headingBlack)));
    m_back->setIconSize({constants::kAppBarIconSize, constants::kAppBarIconSize});
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });
    leading->addWidget(m_back);
    leading->addStretch();

    m_title = new QLabel(title);
    m_title->setAlignment(Qt::AlignCenter);
    // Ignored lets the title be narrower than its text, so a long title does not force a minimum
    // width on the window.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, color(ConstantColors::headingBlack));
    m_title->setPalette(palette);

    m_trailing = new QWidget;
    auto* trailing = new QHBoxLayout(m_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(8);
    trailing->addStretch();
    // Null entries are skipped, and m_actions is filled in the same order as the row.
    for (QWidget* action : options.extraActions) {
        if (action) {
            trailing->addWidget(action);
            m_actions.append(action);
        }
    }
    if (statusChip) {
        trailing->addWidget(statusChip);
        m_actions.append(statusChip);
    }

    row->addWidget(m_leading);
    row->addWidget(m_title, 1);
    row->addWidget(m_trailing);
    column->addWidget(bar);
    if (options.bottom)
        column->addWidget(options.bottom);
    updateTitleSize();
}

void AppBar::updateTitleSize() {
    const int size = Responsive::isMobile(this) ? constants::kAppBarTitleFontSizeMobile
                                                : constants::kAppBarTitleFontSize;
    // The font comes first because the title's width is measured with it below.
    m_title->setFont(pixelFont(size, kSemiBold));
    // Equal sides keep the title centred on the bar, not between the buttons, while that leaves
    // the title its whole width; on a bar too narrow for that (a phone with several actions) the
    // title takes the room between them instead, and the bar never holds its window wider.
    const int side = std::max(m_leading->sizeHint().width(), m_trailing->sizeHint().width());
    const int margins = 2 * kAppBarRowMargin + 2 * kAppBarRowSpacing;
    const int titleWidth = m_title->fontMetrics().horizontalAdvance(m_title->text());
    // With the row constants at 8, margins is 32. In a bar 400 wide with sides of 40 and 120,
    // centring leaves 400 - 32 - 240 = 128: a title 100 wide is centred. One 150 wide is not, and
    // gets the 400 - 32 - 160 = 208 between the holders.
    const bool centred = width() - margins - 2 * side >= titleWidth;
    m_leading->setMinimumWidth(centred ? side : 0);
    m_trailing->setMinimumWidth(centred ? side : 0);
}

void AppBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateTitleSize();
}

// The pass in the constructor may have run before the bar had its place in a window, so the font
// size and the sides are worked out again here.
void AppBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTitleSize();
}

QPushButton* CommonHelper::buttonPrimary(const QString& text, std::function<void()> onTap,
                                         const ButtonPrimaryOptions& options) {
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(buttonStyle(options.bgColor, options.fontColor, options.fontsize,
                                      options.paddingVertical, options.paddingHorizontal));
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    return button;
}

// The button is not disabled while loading, so onTap still runs then; a caller that wants one
// action at a time must check isLoading().
PrimaryButtonMobile* CommonHelper::buttonPrimaryMobile(const QString& text,
                                                       std::function<void()> onTap,
                                                       const ButtonPrimaryMobileOptions& options) {
    auto* button = new PrimaryButtonMobile(text, options);
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    return button;
}

QLabel* CommonHelper::titleCommon(const QString& text, int fontSize, const TitleOptions& options) {
    auto* label = new QLabel(text);
    // Plain text keeps characters such as < in the title from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(pixelFont(fontSize, options.fontWeight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color(options.color));
    label->setPalette(palette);
    return label;
}

QWidget* CommonHelper::labelCommon(const QString& text, const LabelOptions& options) {
    // Passes 0 for maxLines where the option's own default is 1. Colour, weight and alignment are
    // left at the defaults of LabelWithColorOptions.
    return labelCommonWithColor(
        text, {.fontsize = options.fontsize, .marginBottom = options.marginBottom, .maxLines = 0});
}

QWidget* CommonHelper::labelCommonWithColor(const QString& text,
                                            const LabelWithColorOptions& options) {
    auto* label = new LinesLabel(text, options.maxLines);
    label->setAlignment(options.align | Qt::AlignVCenter);
    label->setFont(pixelFont(options.fontsize, options.weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color(options.color));
    label->setPalette(palette);
    // The label's font and colours are set on the label itself, and the space below comes from the
    // box around it.
    return withBottomMargin(label, options.marginBottom);
}

QLabel* CommonHelper::paragraphCommon(const QString& text, int fontSize,
                                      const ParagraphOptions& options) {
    // Unlike the field labels, the paragraph is returned as the label itself, without a box, so
    // any space around it is up to the caller.
    auto* label = new LinesLabel(text, 0, 1.4);
    label->setAlignment(options.textAlign | Qt::AlignTop);
    label->setFont(pixelFont(fontSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color(options.color));
    label->setPalette(palette);
    return label;
}

AppBar* CommonHelper::appbarCommon(const QString& title, std::function<void()> onBack,
                                   QWidget* statusChip, const AppBarOptions& options) {
    return new AppBar(title, std::move(onBack), statusChip, options);
}

} // namespace ui

#include "moc_common_helper.cpp"
