#include "view/home/categories.h"

#include "constants/constant_colors.h"
#include "model/html_entities.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "providers/search/search_provider.h"
#include "ui/responsive.h"
#include "utils/user_feedback.h"
#include "view/home/home_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace view {

namespace {
constexpr int kChipHeight = 55;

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
    m_row->setSpacing(10);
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
        const QList<model::CategoryModel> categories = catalogue.categoryList();
        for (int i = 0; i < categories.size(); ++i) {
            auto* chip = new QPushButton(homestyle::buttonText(categories[i].categoryName), this);
            chip->setObjectName(QStringLiteral("categoryChip"));
            chip->setFixedHeight(kChipHeight);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setMaximumWidth(260);
            connect(chip, &QPushButton::clicked, this, [this, i] { tapChip(i); });
            m_row->insertWidget(at++, chip);
            m_drawn.append(chip);
            m_chips.append(chip);
        }
    }
    restyleChips();
    QTimer::singleShot(0, this, &CategoriesWidget::afterFrame);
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

} // namespace view

#include "moc_categories.cpp"
