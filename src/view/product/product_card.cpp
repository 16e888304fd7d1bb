/*
 * Draws a product tile: photo, name, price lines and, when allowed, a corner button that orders
 * the item directly. A tap on the tile runs the caller's onTap, while the button takes its own
 * clicks and starts a coroutine that selects the first price and awaits the placement function.
 * The button shows or hides itself as the order and settings providers change. Since many tiles
 * are laid out and painted together, text lines are kept by width and the cart symbol is shared
 * through the pixmap cache.
 */
#include "view/product/product_card.h"

#include "model/html_entities.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/order/order_provider.h"
#include "providers/order/product_selection.h"
#include "ui/answers_by_width.h"
#include "ui/common_image.h"
#include "ui/styles.h"

#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTextLayout>
#include <QVBoxLayout>

namespace view {

namespace {

// A label of at most maxLines lines whose last shown line ends in an ellipsis when cut.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, int maxLines, Qt::Alignment align)
        : QLabel(text)
        , m_maxLines(maxLines) {
        setAlignment(align);
        // The width is ignored so that a long name cannot widen its tile; the height comes from
        // the line count.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Widths below 100 count as 100. With a line spacing of 24, a name that wraps into two
        // lines asks for 48.
        return {100, fontMetrics().lineSpacing() * lineCount(qMax(width(), 100))};
    }
    QSize minimumSizeHint() const override { return {10, fontMetrics().lineSpacing()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return fontMetrics().lineSpacing() * lineCount(w); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Fixing the height causes another resize, but the width is the same then and so is the
        // height, so it ends there.
        setFixedHeight(heightForWidth(width()));
    }
    // Replaces QLabel's painting, which would neither limit the lines nor add the ellipsis. Line i
    // gets its own strip: with a step of 24 the second line fills 24 to 48.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QStringList lines = linesAt(width());
        const int step = fontMetrics().lineSpacing();
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(QRect(0, i * step, width(), step), alignment() | Qt::AlignVCenter, lines[i]);
    }

private:
    // At least 1, so the label keeps the height of a line whatever the text.
    int lineCount(int w) const { return qMax(1, static_cast<int>(linesAt(w).size())); }
    // The layout asks for a tile's height at a few widths many times over, and the paint asks
    // again: each width's lines are laid out once for the text and font they were laid out in.
    const QStringList& linesAt(int w) const {
        // A new text or font makes the lines of every width stale, so all go at once. Comparing
        // here means setText() and setFont() need no override.
        if (m_laidText != text() || m_laidFont != font()) {
            m_laidOut.clear();
            m_laidText = text();
            m_laidFont = font();
        }
        // The result refers to the kept lines, which a later call may clear; paintEvent()
        // therefore takes a copy.
        if (const QStringList* known = m_laidOut.find(w))
            return *known;
        return m_laidOut.add(w, layoutLines(w));
    }
    // Lets QTextLayout break the text into lines, up to the last one allowed. With a limit of 2
    // the first line ends at its natural break and the second gets the whole remaining text, cut
    // with an ellipsis only if it is wider than w. With a limit of 1 the whole text is treated
    // that way.
    QStringList layoutLines(int w) const {
        QStringList out;
        QTextLayout layout(text(), font());
        layout.beginLayout();
        int start = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The line's length is known only after its width is set.
            line.setLineWidth(w);
            if (out.size() == m_maxLines - 1) {
                out.append(
                    fontMetrics().elidedText(text().mid(line.textStart()), Qt::ElideRight, w));
                break;
            }
            // The space at a break belongs to the line before it and would push centred text off
            // the middle.
            out.append(text().mid(line.textStart(), line.textLength()).trimmed());
            start = line.textStart() + line.textLength();
        }
        layout.endLayout();
        Q_UNUSED(start);
        return out;
    }
    int m_maxLines;
    // Mutable because the const size methods fill these. The text and font are those that
    // m_laidOut was laid out for.
    mutable QString m_laidText;
    mutable QFont m_laidFont;
    mutable ui::AnswersByWidth<QStringList> m_laidOut;
};

void drawCartIcon(QPainter& p, const QRectF& box) {
    // A small trolley with a plus: the add-to-cart symbol.
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Everything scales with the width, so the box should be square. In a box of 16 the wheels sit
    // 14.4 down with a radius of 1.28.
    const qreal s = box.width();
    const QPointF o = box.topLeft();
    QPainterPath basket;
    basket.moveTo(o + QPointF(0, s * 0.1));
    basket.lineTo(o + QPointF(s * 0.18, s * 0.1));
    basket.lineTo(o + QPointF(s * 0.32, s * 0.7));
    basket.lineTo(o + QPointF(s * 0.88, s * 0.7));
    basket.lineTo(o + QPointF(s, s * 0.25));
    basket.lineTo(o + QPointF(s * 0.24, s * 0.25));
    p.drawPath(basket);
    p.setBrush(Qt::white);
    p.drawEllipse(o + QPointF(s * 0.38, s * 0.9), s * 0.08, s * 0.08);
    p.drawEllipse(o + QPointF(s * 0.82, s * 0.9), s * 0.08, s * 0.08);
}

// The same few lines for every tile: drawn once and kept in the pixmap cache (which goes with the
// application).
QPixmap cartIcon() {
    // The cache is shared by the whole application, so the key must be unique in it. It may drop
    // the entry at any time, in which case the icon is simply drawn again.
    static const QString key = QStringLiteral("pos-tile-cart-icon");
    QPixmap icon;
    if (QPixmapCache::find(key, &icon))
        return icon;
    icon = QPixmap(32, 32);
    icon.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is changed and copied into the cache.
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        drawCartIcon(p, QRectF(0, 0, 16, 16));
    }
    // Set after painting: the drawing was scaled by 2 by hand, and a ratio set earlier would
    // double it again. The 32 pixels now count as 16, the icon size of the button.
    icon.setDevicePixelRatio(2);
    QPixmapCache::insert(key, icon);
    return icon;
}

} // namespace

DirectOrderButton::DirectOrderButton(QWidget* homeContext, const model::ItemModel& item,
                                     const ProductTileDeps& deps, QWidget* parent)
    : QToolButton(parent)
    , m_homeContext(homeContext)
    , m_item(item)
    , m_deps(deps) {
    setObjectName(QStringLiteral("directOrder"));
    setFixedSize(60, 60);
    setCursor(Qt::PointingHandCursor);
    setIcon(QIcon(cartIcon()));
    setIconSize(QSize(16, 16));
    // The task is dropped; the coroutine runs on without it.
    connect(this, &QToolButton::clicked, this, [this] { placeOrder(); });
    if (m_deps.order)
        connect(m_deps.order, &OrderProvider::changed, this, &DirectOrderButton::refresh);
    if (m_deps.appSettings)
        connect(m_deps.appSettings, &AppSettingsProvider::changed, this,
                &DirectOrderButton::refresh);
    // Sets the first visibility, before either provider has signalled.
    refresh();
}

// An orange rounded square with the cart symbol in its middle, in every state: drawn here rather
// than by a style sheet, which every tile would parse and polish anew.
void DirectOrderButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::color(constants::ConstantColors::primaryOrange));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    const QRect box(QPoint(0, 0), iconSize());
    // In a button of 60 the centre is 29 and that of the icon box 7, so the icon starts at 22,
    // with 22 free on each side.
    icon().paint(&p, QRect(rect().center() - box.center(), iconSize()));
}

// Without both providers the answer is no. Otherwise it collects their present state for the rule
// in cart::isDirectOrderShown(). placeOrder() asks again at the tap, in case the state has changed
// since the button was last refreshed.
bool DirectOrderButton::shouldShow() const {
    if (!m_deps.order || !m_deps.appSettings)
        return false;
    const cart::DirectOrderConditions conditions{.settingsLoaded = m_deps.appSettings->isLoaded(),
                                                 .fastOrderAllowed =
                                                     m_deps.appSettings->isFastOrderAllowed(),
                                                 .userType = m_deps.appSettings->userDetails().type,
                                                 .category = m_deps.order->orderCategory()};
    return cart::isDirectOrderShown(conditions, m_item);
}

void DirectOrderButton::refresh() {
    setVisible(shouldShow());
}

QCoro::Task<void> DirectOrderButton::placeOrder() {
    // Set before anything waits: a second tap meanwhile finds it set.
    if (m_placing || !shouldShow() || !m_deps.placement)
        co_return;
    m_placing = true;
    const QPointer<DirectOrderButton> self(this);
    // Needs at least one price, and shouldShow() is the only gate before it. The copy also keeps
    // the reference in unit valid.
    const model::Price first = m_item.prices.first();
    const QString sign = m_deps.catalogue ? m_deps.catalogue->itemCurrencySign() : QString();
    const std::optional<QString>& unit =
        cart::isOnOffer(first) ? first.formattedDiscountPrice : first.formattedPrice;
    // The selection is stored before the placement function runs. Index 0 matches the first price
    // taken above.
    m_deps.order->selectItemDeal(cart::dealLabel(first, sign), first.size.value_or(QString()),
                                 unit.value_or(QStringLiteral("0.0")), m_item.itemId, 0);
    // A search result carries its own category; the selected one is only the fallback.
    DirectOrderRequest request{
        .catId = !m_item.catId.isEmpty()
                     ? m_item.catId
                     : (m_deps.catalogue ? m_deps.catalogue->selectedCategoryId() : QString()),
        .homeContext = m_homeContext,
        .cookingRef = m_item.cookingRef.value_or(QString()),
        .itemId = m_item.itemId,
        .item = m_item,
        .size = first.size.value_or(QString())};
    // A copy in the coroutine's own frame, so the callable outlives the button if the tile is
    // removed during the wait.
    const DirectOrderPlacement placement = m_deps.placement;
    try {
        co_await placement(request);
    } catch (const std::exception& error) {
        qWarning() << "fast order failed:" << error.what();
    }
    // Reached after a logged failure too, so the button can be tapped again. If the button has
    // gone, its member must not be touched.
    if (self)
        m_placing = false;
}

ProductCard::ProductCard(const QString& photo, const QString& name,
                         const QList<model::Price>& prices, const model::ItemModel& item,
                         std::function<void()> onTap, QWidget* homeContext,
                         const ProductTileDeps& deps, QWidget* parent)
    : ProductCard(false, photo, name, prices, item, std::move(onTap), homeContext, deps, parent) {}

// Builds both forms of the tile; the phone flag picks sizes, fonts, alignment and corners, and
// goes to priceLines() as well.
ProductCard::ProductCard(bool phone, const QString& photo, const QString& name,
                         const QList<model::Price>& prices, const model::ItemModel& item,
                         std::function<void()> onTap, QWidget* homeContext,
                         const ProductTileDeps& deps, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_phone(phone) {
    setObjectName(QStringLiteral("productCard"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    // One pixel is left at the top and sides so that the photo does not cover the border drawn by
    // paintEvent().
    column->setContentsMargins(1, 1, 1, 10);
    column->setSpacing(6);
    auto* image = ui::commonImage(photo, 0, phone ? 170 : 150, phone ? 0 : 10);
    image->setMinimumHeight(80);
    // Lifts the height limit so that the photo, the only stretching entry in the column, takes the
    // space the texts leave.
    image->setMaximumHeight(QWIDGETSIZE_MAX);
    image->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (!phone)
        image->setTopCornersOnly(true);
    m_photo = image;
    column->addWidget(image, 1);
    const Qt::Alignment align = phone ? Qt::AlignLeft : Qt::AlignHCenter;
    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(10, 0, 10, 0);
    texts->setSpacing(2);
    // Names come from the back end with character references ("Fish &amp; Chips").
    auto* title = new ElidedLabel(model::decodeHtmlEntities(name), 2, align);
    title->setFont(ui::pixelFont(phone ? 18 : 20, phone ? QFont::Medium : ui::kSemiBold));
    ui::setTextColor(title, constants::ConstantColors::headingBlack);
    texts->addWidget(title);
    for (const cart::PriceLine& line : cart::priceLines(prices, phone)) {
        auto* label = new ElidedLabel(line.text, 1, align);
        // The name tells the kind of price line from outside, for example when looking up a child
        // widget.
        label->setObjectName(line.style == cart::PriceLine::Style::offer    ? "offerPrice"
                             : line.style == cart::PriceLine::Style::struck ? "struckPrice"
                                                                            : "regularPrice");
        QFont font = ui::pixelFont(16);
        font.setStrikeOut(line.style == cart::PriceLine::Style::struck);
        label->setFont(font);
        ui::setTextColor(label, line.style == cart::PriceLine::Style::offer
                                    ? constants::ConstantColors::refusalRed
                                    : constants::ConstantColors::paragraphGrey);
        texts->addWidget(label);
        m_priceLabels.append(label);
    }
    column->addLayout(texts);
    // In no layout: it floats over the photo, so it is raised above it and resizeEvent() keeps it
    // in the corner.
    m_button = new DirectOrderButton(homeContext, item, deps, this);
    m_button->raise();
}

void ProductCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In a card 200 wide the button of 60 goes to x = 139, one pixel in from the right and top
    // edges.
    if (m_button && m_photo)
        m_button->move(width() - m_button->width() - 1, 1);
}

void ProductCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ui::color(constants::ConstantColors::dividerGrey), 1));
    p.setBrush(Qt::white);
    // Half a pixel inwards puts the pen of width 1 on whole pixels, which keeps the straight edges
    // sharp and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
}

void ProductCard::mousePressEvent(QMouseEvent* event) {
    // Without accepting the press the card would not get the release that makes the tap.
    event->accept();
}

// A release outside the card is no tap. The callback comes last, so nothing here uses the card
// after it.
void ProductCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onTap)
        m_onTap();
}

// Takes onTap before item, the other way round from ProductCard, so mind the order when swapping
// one for the other.
ProductCardMobile::ProductCardMobile(const QString& photo, const QString& name,
                                     const QList<model::Price>& prices, std::function<void()> onTap,
                                     const model::ItemModel& item, QWidget* homeContext,
                                     const ProductTileDeps& deps, QWidget* parent)
    : ProductCard(true, photo, name, prices, item, std::move(onTap), homeContext, deps, parent) {}

} // namespace view

#include "moc_product_card.cpp"
