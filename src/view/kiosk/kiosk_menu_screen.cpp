/*
 * Builds the menu page: a top bar, a category rail beside a two-column grid of item cards, and a
 * cart bar that shows only while the cart has entries. The page holds little state of its own; it
 * redraws from the catalogue, the order, the order-type switch and the brand colour whenever one
 * of them signals a change. The rail and the grid each remember what they last drew, so a signal
 * that does not concern them costs no rebuild. Taps go the other way, to the catalogue for a
 * category and through the shell for an item or the cart.
 */
#include "view/kiosk/kiosk_menu_screen.h"

#include "constants/constant_colors.h"
#include "model/html_entities.h"
#include "model/money.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/kiosk/kiosk_order_rules.h"
#include "providers/kiosk/kiosk_shell_state.h"
#include "providers/order/order_provider.h"
#include "ui/common_image.h"
#include "ui/icons.h"
#include "ui/loading_view.h"
#include "ui/responsive.h"
#include "ui/styles.h"
#include "utils/enums.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_page_bar.h"
#include "view/kiosk/kiosk_product_detail_screen.h"
#include "view/kiosk/kiosk_staff_exit_button.h"
#include "view/product/product_helper.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace view {

namespace {

// Fixed for every card, so grid rows stay even whether a name takes one line or two and whether
// one price, two or none is shown. The picture takes 140 and the bottom margin 12, which leaves 98
// for name, prices and spacing.
constexpr int kCardHeight = 250;

// The brand colour at 8 % over white, for the chosen category.
QString tint(quint32 argb) {
    QColor c = ui::color(argb);
    c.setAlphaF(0.08);
    // The colour stays translucent and the alpha is written as a fraction, about 0.08; the white
    // it lies over comes from the rail box behind the entry.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF());
}

// The picture for a category without a photo. It lets mouse events through, so a press on the icon
// reaches the rail button under it. It has no parent yet; the layout it is added to gives it one.
QLabel* foodIcon(quint32 colour, int size) {
    auto* icon = new QLabel;
    icon->setPixmap(kioskIcon(KioskIcon::food, colour, size));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(size, size);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

// Empties a layout for refilling. Widgets are hidden at once but deleted later, because the one
// whose click is being delivered may be among them. For a nested layout the item and the layout
// are the same object, so the final delete frees it after its contents; a stretch has neither
// widget nor layout and is just deleted.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

// A dish's name in at most two lines; a name that needs more ends its second line with an
// ellipsis, so that no word goes missing unmarked. The label's text stays the whole name.
class KioskItemName : public ui::LinesLabel {
public:
    using ui::LinesLabel::LinesLabel;

protected:
    // Breaks the text with QTextLayout and paints line by line inside the label's margins. A short
    // name runs out of lines early, and the invalid line ends the loop. Here y is the top of a
    // line while drawText wants the baseline, hence the added ascent.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        const QRect area = contentsRect();
        const QFontMetrics metrics(font());
        QTextLayout layout(text(), font());
        layout.beginLayout();
        int y = area.top();
        for (int lineNo = 0; lineNo < maxLines(); ++lineNo) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(area.width());
            const bool last = lineNo == maxLines() - 1;
            const QString rest = text().mid(line.textStart());
            // Only the last allowed line can be cut. With 50 characters, a first line of 20 and a
            // second of 18, the second ends at 38, short of 50, so everything from character 20 on
            // is elided to the width instead of the 18 that fit.
            if (last && line.textStart() + line.textLength() < text().size()) {
                painter.drawText(
                    QPoint(area.left(), y + metrics.ascent()),
                    metrics.elidedText(rest.simplified(), Qt::ElideRight, area.width()));
                break;
            }
            painter.drawText(QPoint(area.left(), y + metrics.ascent()),
                             text().mid(line.textStart(), line.textLength()).trimmed());
            y += metrics.lineSpacing();
        }
        layout.endLayout();
    }
};

} // namespace

// ---- Item card

KioskMenuItemCard::KioskMenuItemCard(const model::ItemModel& item, quint32 brand,
                                     std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("kioskMenuItemCard"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kCardHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(6);
    ui::CommonImage* picture = ui::commonImage(item.photoUrl.value_or(QString()), 0, 140, 14);
    picture->setTopCornersOnly(true);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(picture);
    // At most two lines, so the price keeps its place.
    m_name = new KioskItemName(model::decodeHtmlEntities(item.itemName), 2);
    m_name->setObjectName(QStringLiteral("kioskItemName"));
    m_name->setWordWrap(true);
    m_name->setFont(ui::pixelFont(16, QFont::Bold));
    m_name->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                              .arg(kioskColour(constants::ConstantColors::headingBlack)));
    m_name->setContentsMargins(12, 0, 12, 0);
    column->addWidget(m_name);
    // The stretch takes up the spare height, which holds the prices at the card's bottom edge
    // under a short name as well as a long one.
    column->addStretch(1);
    const kiosk::MenuCardPrice price = kiosk::menuCardPrice(item);
    if (price.shown) {
        m_price = new QLabel(price.price);
        m_price->setObjectName(QStringLiteral("kioskItemPrice"));
        m_price->setContentsMargins(12, 0, 12, 0);
        // A discounted item shows its old price small, grey and struck through, with the reduced
        // one below it at 17 pixels in red. Without a discount the single price takes the 17
        // pixels and the brand colour.
        QFont font = ui::pixelFont(price.discounted ? 14 : 17, QFont::Bold);
        font.setStrikeOut(price.discounted);
        m_price->setFont(font);
        m_price->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                   .arg(kioskColour(price.discounted ? kKioskMutedGrey : brand)));
        column->addWidget(m_price);
        if (price.discounted) {
            m_discount = new QLabel(price.discountPrice);
            m_discount->setObjectName(QStringLiteral("kioskItemDiscountPrice"));
            m_discount->setContentsMargins(12, 0, 12, 0);
            m_discount->setFont(ui::pixelFont(17, QFont::Bold));
            m_discount->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                          .arg(kioskColour(constants::ConstantColors::refusalRed)));
            column->addWidget(m_discount);
        }
    }
    // The price labels exist only for items that show them, hence the check. With the labels
    // transparent to the mouse, presses and releases land on the card itself, in whose coordinates
    // the release is tested.
    for (QLabel* label : {m_name, m_price, m_discount})
        if (label)
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KioskMenuItemCard::paintEvent(QPaintEvent*) {
    paintKioskCard(this);
}

// A tap counts on release, with the left button and inside the card. Qt sends the release to the
// widget that was pressed, so sliding off the card before letting go cancels the tap.
void KioskMenuItemCard::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The page it opens may replace the grid this card sits in.
    if (m_onTap) {
        // The callback is copied into a queued call, so it runs after this handler has returned
        // and does not read the card's member. The card is the call's context: if it is destroyed
        // first, the tap is dropped.
        const std::function<void()> tap = m_onTap;
        QMetaObject::invokeMethod(
            this, [tap] { tap(); }, Qt::QueuedConnection);
    }
}

// ---- Menu

KioskMenuScreen::KioskMenuScreen(KioskAppRoot* shell, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell) {
    setObjectName(QStringLiteral("kioskMenuPage"));
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#kioskMenuPage { background: %1; }")
                      .arg(kioskColour(constants::ConstantColors::cardGrey)));
    const KioskDeps& deps = shell->deps();
    const bool phone = ui::Responsive::isMobile(shell);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("kioskMenuBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#kioskMenuBar { background: white; }"));
    bar->setFixedHeight(64);
    auto* barRow = new QHBoxLayout(bar);
    // Tight enough that the bar with both order type pills fits a phone held upright.
    barRow->setContentsMargins(12, 0, 8, 0);
    barRow->setSpacing(6);
    // Kept as a member because refreshColours repaints it when the brand colour changes.
    m_menuIcon = ui::iconLabel(ui::Icon::Menu, ui::color(brand()), 24);
    barRow->addWidget(m_menuIcon);
    auto* title = new QLabel(QStringLiteral("MENU"));
    title->setFont(ui::pixelFont(20, QFont::Bold));
    title->setStyleSheet(
        QStringLiteral("color: %1;").arg(kioskColour(constants::ConstantColors::headingBlack)));
    barRow->addWidget(title);
    barRow->addStretch(1);
    if (QWidget* selector = shell->makeOrderTypeSelector())
        barRow->addWidget(selector, 0, Qt::AlignVCenter); // its own height: the border shows whole
    m_exit = new KioskStaffExitButton(deps, shell->onExit(), kKioskBarExitColour);
    barRow->addWidget(m_exit);
    column->addWidget(bar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* railArea = new QScrollArea;
    railArea->setObjectName(QStringLiteral("kioskCategoryRail"));
    railArea->setWidgetResizable(true);
    railArea->setFrameShape(QFrame::NoFrame);
    // Chosen once, when the page is built; a later resize does not change the rail's width.
    railArea->setFixedWidth(phone ? 96 : 132);
    railArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* railBox = new QWidget;
    railBox->setObjectName(QStringLiteral("kioskRailBox"));
    railBox->setStyleSheet(QStringLiteral("QWidget#kioskRailBox { background: white; }"));
    m_rail = new QVBoxLayout(railBox);
    m_rail->setContentsMargins(0, 8, 0, 8);
    m_rail->setSpacing(4);
    railArea->setWidget(railBox);
    body->addWidget(railArea);
    m_gridArea = new QScrollArea;
    m_gridArea->setObjectName(QStringLiteral("kioskItemGrid"));
    m_gridArea->setWidgetResizable(true);
    m_gridArea->setFrameShape(QFrame::NoFrame);
    m_gridArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    body->addWidget(m_gridArea, 1);
    column->addLayout(body, 1);

    // The whole bar is one button with a layout of labels inside. The fixed height matters, since
    // a push button takes its size hint from its own text and icon and not from a layout placed in
    // it.
    m_cartBar = new QPushButton;
    m_cartBar->setObjectName(QStringLiteral("kioskCartBar"));
    m_cartBar->setFixedHeight(72);
    m_cartBar->setCursor(Qt::PointingHandCursor);
    auto* cartRow = new QHBoxLayout(m_cartBar);
    cartRow->setContentsMargins(20, 0, 20, 0);
    cartRow->setSpacing(12);
    m_cartPill = new QWidget;
    m_cartPill->setObjectName(QStringLiteral("kioskCartPill"));
    m_cartPill->setAttribute(Qt::WA_StyledBackground);
    m_cartPill->setFixedHeight(36);
    auto* pillRow = new QHBoxLayout(m_cartPill);
    pillRow->setContentsMargins(12, 0, 14, 0);
    pillRow->setSpacing(6);
    m_cartIcon = new QLabel;
    m_cartCount = new QLabel;
    m_cartCount->setObjectName(QStringLiteral("kioskCartCount"));
    m_cartCount->setFont(ui::pixelFont(16, QFont::Bold));
    pillRow->addWidget(m_cartIcon);
    pillRow->addWidget(m_cartCount);
    m_cartPill->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cartIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* view = new QLabel(QStringLiteral("View Cart"));
    view->setFont(ui::pixelFont(19, QFont::Bold));
    view->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_cartTotal = new QLabel;
    m_cartTotal->setObjectName(QStringLiteral("kioskCartTotal"));
    m_cartTotal->setFont(ui::pixelFont(19, QFont::Bold));
    m_cartTotal->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Presses on the labels pass to the button beneath, so the bar responds as one surface.
    for (QLabel* label : {m_cartCount, view, m_cartTotal})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    cartRow->addWidget(m_cartPill);
    cartRow->addWidget(view);
    cartRow->addStretch(1);
    cartRow->addWidget(m_cartTotal);
    column->addWidget(m_cartBar);
    const QPointer<KioskAppRoot> guardedShell = m_shell;
    connect(m_cartBar, &QPushButton::clicked, this, [guardedShell] {
        if (guardedShell)
            guardedShell->openCart();
    });

    // One catalogue signal serves both categories and items, so both parts are asked and each
    // decides whether anything it draws has changed. The page is the context of these connections,
    // which end with it.
    connect(deps.catalogue, &CatItemProvider::changed, this, [this] {
        refreshRail();
        refreshGrid();
    });
    // The grid holds its items back during a switch, so it has to look again when the switch state
    // changes, even if the catalogue says nothing more.
    connect(&shell->orderSwitch(), &KioskOrderSwitchState::changed, this,
            &KioskMenuScreen::refreshGrid);
    connect(deps.order, &OrderProvider::changed, this, &KioskMenuScreen::refreshCartBar);
    connect(&shell->brandColor(), &KioskBrandColorProvider::changed, this,
            &KioskMenuScreen::refreshColours);
    // Does the first drawing of rail, grid and cart bar as well as the colours. It must come after
    // the widgets are built, since it writes to them without checking.
    refreshColours();

    // After the first frame, once per page.
    const QPointer<KioskMenuScreen> self(this);
    // The loader is a coroutine that can outlast the page, so it gets a guarded pointer and not
    // this.
    QTimer::singleShot(0, this, [self] { loadKioskMenuCategories(self); });
}

// The fallback colour covers a page that outlives its shell, for instance while both are being
// torn down.
quint32 KioskMenuScreen::brand() const {
    return m_shell ? m_shell->brandColor().brandColor() : constants::ConstantColors::primaryOrange;
}

void KioskMenuScreen::refreshColours() {
    ui::setIcon(m_menuIcon, ui::Icon::Menu, ui::color(brand()), 24);
    m_cartBar->setStyleSheet(QStringLiteral("QPushButton#kioskCartBar { background: %1; border: "
                                            "none; }")
                                 .arg(kioskColour(brand())));
    // The radius is half of the pill's fixed height of 36, which makes its ends full half circles.
    m_cartPill->setStyleSheet(
        QStringLiteral("QWidget#kioskCartPill { background: white; border-radius: 18px; }"));
    m_cartIcon->setPixmap(kioskIcon(KioskIcon::cart, brand(), 22));
    m_cartCount->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(kioskColour(brand())));
    // Neither remembered state includes the colour. Without clearing them, the refreshes below
    // would find the same categories and items and leave the old colour on screen.
    m_railKey.reset();
    m_gridDrawn.reset();
    refreshRail();
    refreshGrid();
    refreshCartBar();
}

// Rebuilds the rail only when the number of categories, the chosen index or the loading flag
// differs from the last drawing. Going from the third to the fourth of 8 categories turns (8, 2,
// false) into (8, 3, false) and redraws; a signal about items alone leaves the key equal and
// returns. Anything new that an entry's look depends on belongs in this key.
void KioskMenuScreen::refreshRail() {
    if (!m_shell)
        return;
    const CatItemProvider& catalogue = *m_shell->deps().catalogue;
    const std::tuple<int, int, bool> key(static_cast<int>(catalogue.categoryList().size()),
                                         catalogue.selectedCategoryIndex(),
                                         catalogue.isLoadingCategories());
    if (m_railKey == key)
        return;
    m_railKey = key;
    clearLayout(m_rail);
    m_railEntries.clear();
    // The old spinner is already on its way to deletion with the rest of the layout, so the
    // pointer must not survive it.
    m_railSpinner = nullptr;
    if (catalogue.isLoadingCategories()) {
        m_railSpinner = new ui::SmallSpinner(ui::color(brand()), 28);
        m_rail->addWidget(m_railSpinner, 0, Qt::AlignHCenter);
        m_rail->addStretch(1);
        return;
    }
    const quint32 colour = brand();
    const QList<model::CategoryModel>& categories = catalogue.categoryList();
    for (int index = 0; index < categories.size(); ++index) {
        const model::CategoryModel& category = categories[index];
        const bool selected = index == catalogue.selectedCategoryIndex();
        auto* entry = new QPushButton;
        entry->setObjectName(QStringLiteral("kioskRailEntry"));
        entry->setProperty("selected", selected);
        entry->setCursor(Qt::PointingHandCursor);
        // This minimum makes the room for picture and name, because the button's own size hint
        // ignores the layout inside it.
        entry->setMinimumHeight(96);
        entry->setStyleSheet(
            selected ? QStringLiteral("QPushButton { background: %1; border: none; border-left: "
                                      "4px solid %2; }")
                           .arg(tint(colour), kioskColour(colour))
                     : QStringLiteral("QPushButton { background: transparent; border: none; }"));
        auto* inner = new QVBoxLayout(entry);
        inner->setContentsMargins(6, 8, 6, 8);
        inner->setSpacing(4);
        const quint32 tone = selected ? colour : kKioskMutedGrey;
        if (!category.photoUrl.isEmpty()) {
            ui::CommonImage* picture = ui::commonImage(category.photoUrl, 48, 48, 10);
            picture->setAttribute(Qt::WA_TransparentForMouseEvents);
            inner->addWidget(picture, 0, Qt::AlignHCenter);
        } else {
            inner->addWidget(foodIcon(tone, 40), 0, Qt::AlignHCenter);
        }
        auto* name = new QLabel(model::decodeHtmlEntities(category.categoryName));
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        name->setMaximumHeight(40);
        name->setFont(ui::pixelFont(13, selected ? QFont::Bold : QFont::Normal));
        name->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(kioskColour(tone)));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(name);
        const QPointer<KioskAppRoot> shell = m_shell;
        // Copied, so the click does not depend on the catalogue's list, which may have been
        // replaced since the entry was drawn.
        const QString catId = category.catId;
        connect(entry, &QPushButton::clicked, this, [shell, index, catId] {
            if (!shell)
                return;
            CatItemProvider* catalogue = shell->deps().catalogue;
            // Starts the task without waiting and takes nothing from it; the page follows the
            // outcome through the catalogue's changed signal. The catalogue is the context, so the
            // task is not tied to this page.
            QCoro::connect(catalogue->selectCategoryAndFetchItems(index, catId, false), catalogue,
                           [] {});
        });
        m_rail->addWidget(entry);
        m_railEntries.append(entry);
    }
    m_rail->addStretch(1);
}

// Decides what the grid shows and whether that needs a rebuild. Choosing another category while 12
// items are shown keeps those 12 during the load, and the call returns early; once the load ends
// with 5, the lists differ and the grid is rebuilt.
void KioskMenuScreen::refreshGrid() {
    if (!m_shell)
        return;
    const CatItemProvider& catalogue = *m_shell->deps().catalogue;
    // While items reload or the order type switches, the items shown stay.
    const bool fresh = !m_shell->orderSwitch().isSwitching() && !catalogue.isLoadingItems();
    if (fresh)
        m_shownItems = catalogue.itemsList();
    // The spinner is only for having nothing to hold on to; with items on screen, loading goes
    // unmarked here.
    const bool waiting = !fresh && m_shownItems.isEmpty();
    // The spinner check matters when a load ends with no items. The list was empty and still is,
    // but a spinner stands where none is wanted, so the grid is rebuilt with the notice.
    if (m_gridDrawn && *m_gridDrawn == m_shownItems && waiting == (m_gridSpinner != nullptr))
        return;
    m_gridDrawn = m_shownItems;
    rebuildGrid(waiting);
}

void KioskMenuScreen::rebuildGrid(bool waiting) {
    // These point into the box about to be replaced. The spinner pointer is also the record of
    // what was drawn, which refreshGrid compares with the wanted state, so it has to be null
    // unless this build makes one.
    m_cards.clear();
    m_emptyNotice = nullptr;
    m_gridSpinner = nullptr;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("kioskGridBox"));
    box->setStyleSheet(QStringLiteral("QWidget#kioskGridBox { background: transparent; }"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    if (waiting) {
        m_gridSpinner = new ui::SmallSpinner(ui::color(brand()), 36);
        column->addWidget(m_gridSpinner, 1, Qt::AlignCenter);
    } else if (m_shownItems.isEmpty()) {
        m_emptyNotice = new QLabel(QStringLiteral("No items in this category"));
        m_emptyNotice->setAlignment(Qt::AlignCenter);
        m_emptyNotice->setFont(ui::pixelFont(18));
        m_emptyNotice->setStyleSheet(
            QStringLiteral("color: %1;").arg(kioskColour(kKioskMutedGrey)));
        column->addWidget(m_emptyNotice, 1);
    } else {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(14);
        const QPointer<KioskMenuScreen> self(this);
        for (int index = 0; index < m_shownItems.size(); ++index) {
            // Each card's callback keeps its own copy of the item, since m_shownItems may have
            // changed by the time the queued tap runs. The category id, in contrast, is read at
            // the moment of the tap.
            const model::ItemModel item = m_shownItems[index];
            auto* card = new KioskMenuItemCard(item, brand(), [self, item] {
                if (self && self->m_shell)
                    self->openItem(item, self->m_shell->deps().catalogue->selectedCategoryId());
            });
            // Fills row by row: index 5 goes to row 2, column 1, counting from 0.
            grid->addWidget(card, index / 2, index % 2);
            m_cards.append(card);
        }
        // Equal stretch keeps both columns the same width, so a single item takes half of the grid
        // and not all of it.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        column->addLayout(grid);
        column->addStretch(1);
    }
    // The old grid may hold the card whose tap is being delivered.
    if (QWidget* old = m_gridArea->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // The area owns the new box. QScrollArea::setWidget deletes at once any widget it still holds,
    // so the old box has to be taken out before this call for its deletion to be deferred.
    m_gridArea->setWidget(box);
}

// The count is the number of entries in the cart; no quantities are read here. An empty cart hides
// the bar, and the layout gives its height to the rail and grid.
void KioskMenuScreen::refreshCartBar() {
    if (!m_shell)
        return;
    const OrderProvider& order = *m_shell->deps().order;
    const qsizetype count = order.onlineCartItems().size();
    m_cartBar->setVisible(count > 0);
    m_cartCount->setText(QString::number(count));
    const model::OnlineCartTotal& total = order.onlineCartTotal();
    m_cartTotal->setText(model::decodeHtmlEntities(total.curr) +
                         model::fixedDecimals(total.total, 2));
}

// Opens the detail page for a tapped card. While the shell is still pushing a page the tap is
// ignored, so two quick taps do not stack two pages.
void KioskMenuScreen::openItem(const model::ItemModel& item, const QString& categoryId) {
    if (!m_shell || m_shell->isPushing())
        return;
    const KioskDeps& deps = m_shell->deps();
    // Runs before the selection and before the new page is built, so both start from the prepared
    // order and catalogue.
    ProductHelper::prepareForNewItem(*deps.order, *deps.catalogue);
    // The selection is started, not awaited: the page is pushed without waiting for it to finish.
    QCoro::connect(deps.catalogue->selectItem(categoryId, item.itemId), deps.catalogue, [] {});
    m_shell->pushPage(new KioskProductDetailScreen(m_shell));
}

// Fetches the categories for the current order type, then selects the first one. The screen, the
// shell or the catalogue may go away during the wait, so the pointers are guarded and checked
// again afterwards.
QCoro::Task<void> loadKioskMenuCategories(QPointer<KioskMenuScreen> screen) {
    if (!screen || !screen->m_shell)
        co_return;
    // A copy on purpose: a reference into the shell would dangle if the shell were destroyed while
    // the coroutine is suspended.
    const KioskDeps deps = screen->m_shell->deps();
    // Offline mode outranks the connection: with it on, online is false even when connected. A
    // missing settings provider counts as not offline, a missing connectivity provider as not
    // connected.
    const bool offline = deps.appSettings && deps.appSettings->isOfflineMode();
    const bool online = !offline && deps.connectivity && deps.connectivity->isConnected();
    const QPointer<CatItemProvider> catalogue = deps.catalogue;
    const QString type = lowerCaseName(deps.order->orderCategory());
    try {
        const QList<model::CategoryModel> categories =
            co_await catalogue->getCategories(false, online, type, false, true);
        if (!screen || !catalogue || categories.isEmpty())
            co_return;
        // The index and the id must name the same category, hence 0 together with the first entry.
        // An empty list has already returned, so first() has something to give.
        QCoro::connect(catalogue->selectCategoryAndFetchItems(0, categories.first().catId, false),
                       catalogue.data(), [] {});
    } catch (const std::exception& error) {
        // The catalogue reports its own failures; the rail stays as it is.
        qWarning().noquote() << QStringLiteral("[Kiosk] menu not loaded: ") +
                                    QString::fromUtf8(error.what());
    }
}

} // namespace view

#include "moc_kiosk_menu_screen.cpp"
