/*
 * Shows an item's price entries as chips to tap, one for each entry. A tap goes through choose()
 * to OrderProvider, and each chip asks isChosen() again whenever the provider reports a change, so
 * the chips need not know of each other. Entries are read from the catalogue by index at each use.
 * The providers are held in guarded pointers that become null when they go, while the feedback
 * reference must outlive the chips.
 */
#include "view/product/item_deal_widget.h"

#include "model/html_entities.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/order/order_provider.h"
#include "providers/order/product_selection.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/product/product_widgets.h"

#include <QMouseEvent>

namespace view {

namespace {

// A missing catalogue, a missing price list and an index outside it all give the empty price, so
// callers need no checks of their own. The copy stays valid if the list changes later.
model::Price entryAt(const CatItemProvider* catalogue, int index) {
    if (!catalogue)
        return model::Price::empty();
    const auto& prices = catalogue->itemDetails().prices;
    return prices && index >= 0 && index < prices->size() ? prices->at(index)
                                                          : model::Price::empty();
}

} // namespace

ItemDealWidget::ItemDealWidget(int dealIndex, OrderProvider& orderProvider,
                               CatItemProvider& catItemProvider, feedback::UserFeedback& feedback,
                               bool isMobile, int windowWidth, QWidget* parent)
    : QLabel(parent)
    , m_dealIndex(dealIndex)
    , m_order(&orderProvider)
    , m_catalogue(&catItemProvider)
    , m_feedback(feedback) {
    setObjectName(QStringLiteral("dealChip"));
    // Decoded for display only. dealLabel() keeps the raw text, because isChosen() compares it
    // with the stored label.
    setText(model::decodeHtmlEntities(dealLabel()));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setFont(ui::pixelFont(isMobile ? 16 : 18, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    // A window 1000 wide gives chips of 430; below about 280 the floor of 120 applies.
    if (!isMobile)
        setFixedWidth(qMax(120, static_cast<int>(windowWidth * 0.43)));
    setMinimumHeight(isMobile ? 40 : 50);
    // At most five lines of text.
    setMaximumHeight(fontMetrics().lineSpacing() * 5 + 24);
    connect(&orderProvider, &OrderProvider::changed, this, &ItemDealWidget::refresh);
    // The signal tells only of later changes, so the first look is set here.
    refresh();
}

QString ItemDealWidget::dealLabel() const {
    return cart::dealLabel(entryAt(m_catalogue, m_dealIndex),
                           m_catalogue ? m_catalogue->itemCurrencySign() : QString());
}

bool ItemDealWidget::isChosen() const {
    if (!m_order || !m_catalogue)
        return false;
    // The item is compared first, since an index means nothing across items: entry 0 chosen for
    // another item must not mark the first chip here.
    const cart::ProductSelection& selection = m_order->productSelection();
    if (selection.itemId() != m_catalogue->itemDetails().itemId.value_or(QString()))
        return false;
    // By position: two entries of one size and price have equal labels.
    if (selection.entryIndex() >= 0)
        return selection.entryIndex() == m_dealIndex;
    // Used when the selection has no index. The empty test keeps a missing choice from matching an
    // empty label.
    return !m_order->selectedItemDeal().isEmpty() && m_order->selectedItemDeal() == dealLabel();
}

void ItemDealWidget::choose(bool withSound) {
    if (!m_order || !m_catalogue)
        return;
    if (withSound)
        m_feedback.playSound(feedback::Sound::Button);
    const model::Price entry = entryAt(m_catalogue, m_dealIndex);
    // Refers into the local copy above, so it stays valid through the call below.
    const std::optional<QString>& unit =
        cart::isOnOffer(entry) ? entry.formattedDiscountPrice : entry.formattedPrice;
    // A missing size is stored as empty and a missing price as "0.0". The index goes along so that
    // isChosen() can tell equal labels apart.
    m_order->selectItemDeal(dealLabel(), entry.size.value_or(QString()),
                            unit.value_or(QStringLiteral("0.0")),
                            m_catalogue->itemDetails().itemId.value_or(QString()), m_dealIndex);
}

// Accepting the press makes this widget receive the release; QLabel would let it pass to the
// parent.
void ItemDealWidget::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

// Counts as a tap only if the button comes up inside the chip, so dragging off cancels it.
void ItemDealWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        choose();
}

void ItemDealWidget::refresh() {
    const bool chosen = isChosen();
    setProperty("chosen", chosen);
    setStyleSheet(chosen ? QStringLiteral("QLabel { background: %1; color: white; border: none; "
                                          "border-radius: 6px; padding: 8px 12px; }")
                               .arg(ui::color(constants::ConstantColors::primaryOrange).name())
                         : QStringLiteral("QLabel { background: white; color: %1; border: 1px "
                                          "solid %2; border-radius: 6px; padding: 8px 12px; }")
                               .arg(ui::color(constants::ConstantColors::valueGrey).name(),
                                    ui::color(constants::ConstantColors::borderGrey).name()));
}

WrappedItemDealsWidget::WrappedItemDealsWidget(CatItemProvider& catItemProvider,
                                               OrderProvider& orderProvider,
                                               feedback::UserFeedback& feedback, bool isMobile,
                                               int windowWidth, QWidget* parent)
    : QWidget(parent)
    , m_order(&orderProvider)
    , m_catalogue(&catItemProvider) {
    // Read once: chips are not added or removed later, so a changed price list needs a new widget.
    // No list means no chips.
    const int count = catItemProvider.itemDetails().prices.value_or(QList<model::Price>{}).size();
    auto* flow = new FlowLayout(isMobile ? 5 : 15, isMobile ? 4 : 14, count > 1, this);
    for (int i = 0; i < count; ++i) {
        auto* chip =
            new ItemDealWidget(i, orderProvider, catItemProvider, feedback, isMobile, windowWidth);
        flow->addWidget(chip);
        m_chips.append(chip);
    }
}

// Not called by the constructor; the owner calls it once the chips exist. A choice kept for
// another item does not count, nor does an empty label.
void WrappedItemDealsWidget::chooseDefault() {
    if (m_chips.isEmpty() || !m_order || !m_catalogue)
        return;
    if (m_order->selectedItemDealItemId() ==
            m_catalogue->itemDetails().itemId.value_or(QString()) &&
        !m_order->selectedItemDeal().isEmpty())
        return;
    // Silent, as nobody tapped.
    m_chips.first()->choose(false);
}

} // namespace view

#include "moc_item_deal_widget.cpp"
