#include "view/home/categories.h"

#include "constants/constant_colors.h"
#include "model/html_entities.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "providers/search/search_provider.h"
#include "ui/responsive.h"
#include "ui/scroll_bars.h"
#include "utils/user_feedback.h"
#include "view/home/home_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

namespace view {

namespace {
constexpr int kChipHeight = 55;
constexpr int kChipMaxWidth = 260;
constexpr int kChipSpacing = 10;
// Chips made per event-loop turn once those in sight are made: a slice costs a few
// milliseconds, short enough not to hold up a tap.
constexpr int kChipsPerSlice = 16;

// Every chip reads its look from the strip's one style sheet, parsed once, by its "selected"
// property; a chip's own sheet would be parsed again for each of hundreds of chips.
QString chipSheet() {
    return QStringLiteral(
               "QPushButton#categoryChip[selected=\"true\"] { color: white; background: %1; "
               "border: none; border-radius: 10px; font-size: 18pt; padding: 0 18px; }\n"
               "QPushButton#categoryChip[selected=\"false\"] { color: #667085; background: "
               "white; border: 1px solid #D0D5DD; border-radius: 10px; font-size: 18pt; "
               "padding: 0 18px; }")
        .arg(homestyle::css(constants::ConstantColors::primaryOrange));
}

QWidget* chipPlaceholder(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("categoryPlaceholder"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setFixedSize(150, kChipHeight);
    box->setStyleSheet(QStringLiteral("#categoryPlaceholder { background: #E0E0E0; "
                                      "border-radius: 10px; }"));
    return box;
}
} // namespace

CategoriesWidget::CategoriesWidget(const HomeDeps& deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(deps) {
    setStyleSheet(chipSheet());
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(kChipSpacing);
    m_emptyLabel = new QLabel(QStringLiteral("Empty data"), this);
    m_emptyLabel->hide();
    m_row->addWidget(m_emptyLabel);
    m_row->addStretch(1);
    connect(m_deps.catalogue, &CatItemProvider::changed, this, &CategoriesWidget::redraw);
    connect(m_deps.order, &OrderProvider::changed, this, &CategoriesWidget::redraw);
    loadCategories();
    redraw();
}

void CategoriesWidget::loadCategories() {
    const QString type = lowerCaseName(m_deps.order->orderCategory());
    if (type == m_lastOrderCatType)
        return;
    m_lastOrderCatType = type;
    const bool online = m_deps.connectivity && m_deps.connectivity->isConnected() &&
                        !(m_deps.appSettings && m_deps.appSettings->isOfflineMode());
    m_deps.catalogue->getCategories(false, online, type, false, true);
}

void CategoriesWidget::redraw() {
    const CatItemProvider& catalogue = *m_deps.catalogue;
    const QString type = lowerCaseName(m_deps.order->orderCategory());
    QStringList ids;
    for (const model::CategoryModel& category : catalogue.categoryList())
        ids.append(category.catId);
    const bool loading = catalogue.isLoadingCategories();
    const bool same =
        m_hasDrawn && type == m_drawnType && ids == m_drawnIds && loading == m_drawnLoading;
    if (same) {
        restyleChips();
        return;
    }
    m_hasDrawn = true;
    m_drawnType = type;
    m_drawnIds = ids;
    m_drawnLoading = loading;
    if (type != m_lastOrderCatType)
        m_lastOrderCatType = type;

    qDeleteAll(m_drawn);
    m_drawn.clear();
    m_chips.clear();
    m_texts.clear();
    m_widths.clear();
    if (m_reserve) {
        m_row->removeItem(m_reserve);
        delete m_reserve;
        m_reserve = nullptr;
    }
    m_placeholders = 0;
    m_content = home::categoriesContent(loading, static_cast<int>(ids.size()));
    m_emptyLabel->setVisible(m_content == home::CategoriesContent::EmptyText);
    int at = 0;
    if (m_content == home::CategoriesContent::Placeholders) {
        for (int i = 0; i < home::kCategoryPlaceholders; ++i) {
            QWidget* box = chipPlaceholder(this);
            m_row->insertWidget(at++, box);
            m_drawn.append(box);
        }
        m_placeholders = home::kCategoryPlaceholders;
    } else if (m_content == home::CategoriesContent::Chips) {
        for (const model::CategoryModel& category : catalogue.categoryList())
            m_texts.append(homestyle::buttonText(category.categoryName));
        measureChips();
        m_reserve = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        m_row->insertItem(0, m_reserve);
        // Before the strip is laid out its width is not known: the screen's is as much as can be
        // seen. The strip makes more if it turns out wider (Categories::makeVisibleChips).
        auto* strip =
            qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
        int seen = strip ? strip->viewport()->width() : width();
        if (const QScreen* shown = screen())
            seen = std::max(seen, shown->availableGeometry().width());
        makeChipsBefore(seen + (strip ? strip->horizontalScrollBar()->value() : 0));
    }
    restyleChips();
    QTimer::singleShot(0, this, &CategoriesWidget::afterFrame);
}

namespace {
// A chip that is never shown, styled as a chip of the strip in that state, to size texts with.
struct ChipProbe {
    ChipProbe(QWidget* strip, bool selected)
        : chip(strip) {
        chip.setObjectName(QStringLiteral("categoryChip"));
        chip.setAttribute(Qt::WA_DontShowOnScreen);
        chip.hide();
        chip.setProperty("selected", selected);
        chip.setFixedHeight(kChipHeight);
    }
    int width(const QString& text) {
        chip.setText(text);
        return std::min(chip.sizeHint().width(), kChipMaxWidth);
    }
    QPushButton chip;
};
} // namespace

// The width each chip will take in the row, measured on a chip that is never shown: it is
// polished once, where every chip made costs a polish. The selected chip's width, if it is
// still to come, is measured when needed (chipWidth).
void CategoriesWidget::measureChips() {
    ChipProbe probe(this, false);
    m_widths.resize(m_texts.size());
    for (qsizetype i = 0; i < m_texts.size(); ++i)
        m_widths[i] = probe.width(m_texts[i]);
    m_selectedWidth = {-1, 0};
}

int CategoriesWidget::chipWidth(qsizetype index, int selected) {
    if (index != selected)
        return m_widths[index];
    if (m_selectedWidth.first != index)
        m_selectedWidth = {selected, ChipProbe(this, true).width(m_texts[index])};
    return m_selectedWidth.second;
}

void CategoriesWidget::makeChip(int index) {
    auto* chip = new QPushButton(m_texts[index], this);
    chip->setObjectName(QStringLiteral("categoryChip"));
    chip->setFixedHeight(kChipHeight);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setMaximumWidth(kChipMaxWidth);
    connect(chip, &QPushButton::clicked, this, [this, index] { tapChip(index); });
    m_row->insertWidget(index, chip);
    // A chip made after the home's other widgets is still tabbed to right after the one before.
    if (index > 0)
        QWidget::setTabOrder(m_chips[index - 1], chip);
    m_drawn.append(chip);
    m_chips.append(chip);
}

// The spacer stands for the chips still to come, each with the spacing before it.
void CategoriesWidget::sizeReserve() {
    if (!m_reserve)
        return;
    if (chipsComplete()) {
        m_row->removeItem(m_reserve);
        delete m_reserve;
        m_reserve = nullptr;
        return;
    }
    const int selected = m_deps.catalogue->selectedCategoryIndex();
    int width = 0;
    for (qsizetype i = m_chips.size(); i < m_texts.size(); ++i)
        width += chipWidth(i, selected) + kChipSpacing;
    m_reserve->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_row->invalidate();
}

void CategoriesWidget::makeChipsBefore(int right) {
    if (chipsComplete())
        return;
    const int selected = m_deps.catalogue->selectedCategoryIndex();
    int start = 0;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        start += chipWidth(i, selected) + kChipSpacing;
    qsizetype end = m_chips.size();
    while (end < m_texts.size() && start < right)
        start += chipWidth(end++, selected) + kChipSpacing;
    makeChipsUpTo(end);
}

void CategoriesWidget::makeChipsUpTo(qsizetype end) {
    const qsizetype before = m_chips.size();
    if (end <= before)
        return;
    for (qsizetype i = before; i < end; ++i)
        makeChip(static_cast<int>(i));
    restyleChips(); // which sizes the spacer for the chips still to come
    // Shown now: the strip may paint before a later turn would show them.
    if (isVisible())
        for (qsizetype i = before; i < end; ++i)
            m_chips[i]->show();
}

void CategoriesWidget::makeNextSlice() {
    m_sliceQueued = false;
    makeChipsUpTo(std::min<qsizetype>(m_chips.size() + kChipsPerSlice, m_texts.size()));
    queueSlice();
}

void CategoriesWidget::queueSlice() {
    if (chipsComplete() || m_sliceQueued)
        return;
    m_sliceQueued = true;
    QTimer::singleShot(0, this, &CategoriesWidget::makeNextSlice);
}

// The rest of the chips wait for the strip's first paint, so that they do not hold it up.
void CategoriesWidget::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    queueSlice();
}

void CategoriesWidget::restyleChips() {
    const int selected = m_deps.catalogue->selectedCategoryIndex();
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool on = i == selected;
        // Every announcement of the catalogue, the order or the tables comes here: a chip already
        // styled for its state is left alone, since styling hundreds of chips again costs frames.
        const QVariant styled = m_chips[i]->property("selected");
        if (styled.isValid() && styled.toBool() == on)
            continue;
        m_chips[i]->setProperty("selected", on);
        // The sheet's rules are matched when the chip is polished: a chip already polished is
        // polished again for its new state.
        if (styled.isValid()) {
            m_chips[i]->style()->unpolish(m_chips[i]);
            m_chips[i]->style()->polish(m_chips[i]);
            m_chips[i]->update();
        }
    }
    // A chip still to come may have been selected or let go: its place follows its width.
    sizeReserve();
}

void CategoriesWidget::afterFrame() {
    const CatItemProvider& catalogue = *m_deps.catalogue;
    if (catalogue.categoryList().isEmpty() && !catalogue.isLoadingCategories())
        loadCategories();
    if (catalogue.selectedCategoryId().isEmpty() && !catalogue.categoryList().isEmpty())
        m_deps.catalogue->selectCategoryAndFetchItems(0, catalogue.categoryList().first().catId);
}

void CategoriesWidget::tapChip(int index) {
    const QList<model::CategoryModel>& categories = m_deps.catalogue->categoryList();
    if (index < 0 || index >= categories.size())
        return;
    const QString catId = categories[index].catId;
    if (m_deps.search)
        m_deps.search->stopSearching();
    ui::hideKeyboard(this);
    if (m_deps.feedback)
        m_deps.feedback->playSound(feedback::Sound::Button);
    m_deps.catalogue->selectCategoryAndFetchItems(index, catId);
}

Categories::Categories(const HomeDeps& deps, QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The chips scroll by touch and wheel; the bar under them is only a thin indicator.
    ui::useThinScrollBars(this);
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    setWidgetResizable(true);
    setFixedHeight(kChipHeight + 14);
    // Made in its place below the viewport: chips made in a parentless strip would all be styled
    // again when the strip moves under the viewport.
    m_widget = new CategoriesWidget(deps, viewport());
    setWidget(m_widget);
    // The strip's style sheet gives it the application's palette: the viewport behind it paints
    // the home's background instead.
    m_widget->setAutoFillBackground(false);
}

// The chips that come into sight, and half a width more, are made before the strip paints them.
void Categories::makeVisibleChips() {
    if (m_widget && !m_widget->chipsComplete())
        m_widget->makeChipsBefore(horizontalScrollBar()->value() + viewport()->width() * 3 / 2);
}

bool Categories::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize)
        makeVisibleChips();
    return QScrollArea::viewportEvent(event);
}

// The strip only goes sideways: an upright wheel moves it too.
void Categories::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    if (steps == 0)
        return QScrollArea::wheelEvent(event);
    QScrollBar* bar = horizontalScrollBar();
    // A notch of the wheel (120) moves the strip 60 pixels.
    bar->setValue(bar->value() - steps / 2);
    event->accept();
}

void Categories::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    makeVisibleChips();
}

} // namespace view

#include "moc_categories.cpp"
