/*
 * Builds the body of the retail screen and keeps a floating list of text-search matches in step
 * with the search provider. The left column stacks the search bar over the cart and the right one
 * holds the customer panel, while the results area lies over the left column outside its layout.
 * Each change of the search provider runs followSearch, which hides that area or fills it with new
 * rows. A tapped row sends its entry straight to the barcode controller, which the search bar
 * shares. Since no layout moves the results area, placeResults sets its geometry by hand.
 */
#include "view/retail/retail_home_products.h"

#include "providers/order/order_provider.h"
#include "providers/retail/barcode_entry_controller.h"
#include "providers/retail/retail_home_rules.h"
#include "providers/search/retail_search_provider.h"
#include "ui/common_image.h"
#include "ui/responsive.h"
#include "utils/enums.h"
#include "view/retail/retail_cart.h"
#include "view/retail/retail_customer_panel.h"
#include "view/retail/retail_search_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace view {

namespace {
const QColor kRowGrey(158, 158, 158, 38); // grey at 15 %
} // namespace

// The row owns its copy of the entry, so it stays valid when the provider replaces its list of
// matches while the row is still on screen.
SearchListItemCard::SearchListItemCard(int index, model::ItemModel entry, QWidget* homeContext,
                                       QWidget* parent)
    : QWidget(parent)
    , m_index(index)
    , m_entry(std::move(entry))
    , m_home(homeContext) {
    setObjectName(QStringLiteral("searchListItemCard"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(13);
    row->addWidget(ui::commonImage(m_entry.photoUrl.value_or(QString()), 45, 45, 4), 0,
                   Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = new QLabel(m_entry.itemName, this);
    name->setObjectName(QStringLiteral("resultName"));
    name->setWordWrap(true);
    name->setMaximumHeight(54);
    name->setStyleSheet(QStringLiteral("font-size: 20px; color: #101828;"));
    column->addWidget(name);
    const retail::ResultPrice price = retail::resultPrice(m_entry);
    // Labels are appended in the order they are shown, and priceTexts depends on that: an entry on
    // offer gives two texts, regular then discounted, any other entry just one.
    const auto line = [&](const QString& text, const QString& style) {
        auto* label = new QLabel(text, this);
        label->setStyleSheet(QStringLiteral("font-size: 17px; ") + style);
        m_priceLabels.append(label);
        column->addWidget(label);
    };
    if (!price.onOffer) {
        line(price.regular, QStringLiteral("color: #FF5722;"));
    } else {
        line(price.regular, QStringLiteral("color: #9E9E9E; text-decoration: line-through;"));
        line(price.discounted, QStringLiteral("color: #F44336;"));
    }
    row->addLayout(column, 1);
}

QStringList SearchListItemCard::priceTexts() const {
    QStringList out;
    // The cast holds because the constructor puts nothing but QLabels into m_priceLabels.
    for (QWidget* label : m_priceLabels)
        out << static_cast<QLabel*>(label)->text();
    return out;
}

void SearchListItemCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Rows 0, 2 and 4 are grey, rows 1 and 3 white. The index is fixed at construction, so a list
    // must be numbered afresh whenever its rows change.
    p.fillRect(rect(), m_index % 2 == 0 ? kRowGrey : QColor(Qt::white));
}

void SearchListItemCard::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // A press that is dragged off the row and released outside it does not count as a tap.
    if (rect().contains(event->position().toPoint()))
        emit tapped(m_entry);
}

RetailHomeProducts::RetailHomeProducts(RetailDeps deps, QWidget* homeContext, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_home(homeContext) {
    setObjectName(QStringLiteral("retailHomeProducts"));
    OrderProvider* order = m_deps.cart.order;
    // The controller must exist before the search bar, which takes a reference to it. The category
    // is passed as a callback, so it is read from the order at the time of the call and not frozen
    // here.
    m_controller = new retail::BarcodeEntryController(
        *m_deps.search, *order, *m_deps.cart.feedback,
        [order] { return lowerCaseName(order->orderCategory()); }, m_deps.barcodeLookup, this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_left = new QWidget(this);
    m_left->setObjectName(QStringLiteral("retailLeft"));
    m_left->setAttribute(Qt::WA_StyledBackground);
    m_left->setStyleSheet(QStringLiteral("#retailLeft { background: white; }"));
    auto* left = new QVBoxLayout(m_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    m_bar = new RetailSearchBar(*m_deps.search, *m_controller, *order, m_left);
    left->addWidget(m_bar);
    m_cart = new RetailCart(m_deps.cart, homeContext, m_left);
    left->addWidget(m_cart, 1);
    // Two thirds of the width on the left, a little under one third on the right.
    row->addWidget(m_left, 64);

    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("retailRight"));
    right->setAttribute(Qt::WA_StyledBackground);
    right->setStyleSheet(QStringLiteral("#retailRight { background: white; }"));
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    m_customers = new RetailCustomerPanel(m_deps, homeContext, right);
    rightColumn->addWidget(m_customers);
    // The stretches 64 and 30 add up to 94, which gives the left about 68 % of the width and the
    // right about 32 %.
    row->addWidget(right, 30);

    m_results = new QScrollArea(m_left);
    m_results->setObjectName(QStringLiteral("retailResults"));
    m_results->setWidgetResizable(true);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->setStyleSheet(QStringLiteral("#retailResults { background: rgba(158,158,158,38); "
                                            "border-radius: 6px; }"));
    m_results->hide();

    connect(m_deps.search, &RetailSearchProvider::changed, this, &RetailHomeProducts::followSearch);
    // The signal reports only later changes, so a search already under way when the page is built
    // is picked up here.
    followSearch();
}

void RetailHomeProducts::applySizes(double screenWidth, double screenHeight) {
    m_screenWidth = screenWidth;
    m_customers->applySizes(screenHeight);
    placeResults();
}

void RetailHomeProducts::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeResults();
}

void RetailHomeProducts::placeResults() {
    // Until applySizes has delivered a width, the ui helper supplies one. A width of 1280 gives
    // 1280 / 2 - 60 = 580 pixels; a width of 400 would give 140 and is lifted to 200.
    const double width = m_screenWidth > 0 ? m_screenWidth : ui::screenWidth(this);
    m_results->setGeometry(20, 80, std::max(200, int(width / 2 - 60)), 200);
    m_results->raise();
}

QWidget* RetailHomeProducts::resultsList() const {
    // isHidden reports the area's own state, so the answer is right even while the page around it
    // is not on screen yet; isVisible would then be false.
    return m_results->isHidden() ? nullptr : m_results;
}

QList<SearchListItemCard*> RetailHomeProducts::resultRows() const {
    // Hiding the list leaves its rows in place, so this can return the rows of the last list shown
    // while resultsList is null.
    return m_results->widget() ? m_results->widget()->findChildren<SearchListItemCard*>()
                               : QList<SearchListItemCard*>();
}

void RetailHomeProducts::followSearch() {
    const RetailSearchProvider& search = *m_deps.search;
    // Only the text search lists its matches; a scan is settled on Enter.
    const bool shown =
        search.isSearching() && search.searchWithoutBarcode() && !search.searchedItems().isEmpty();
    if (!shown) {
        m_results->hide();
        return;
    }
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("retailResultRows"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<model::ItemModel>& entries = search.searchedItems();
    for (int i = 0; i < entries.size(); ++i) {
        auto* card = new SearchListItemCard(i, entries.at(i), m_home.data(), list);
        connect(card, &SearchListItemCard::tapped, m_controller,
                &retail::BarcodeEntryController::tapResult);
        column->addWidget(card);
    }
    // The stretch takes up spare height, so a few matches stay at the top instead of spreading
    // over the area.
    column->addStretch(1);
    // The old rows go once the tap that may have come from one of them has returned.
    if (QWidget* old = m_results->takeWidget())
        old->deleteLater();
    // The scroll area takes ownership of the list here. Had the old list not been taken out first,
    // this call would have deleted it at once.
    m_results->setWidget(list);
    placeResults();
    m_results->show();
}

} // namespace view

#include "moc_retail_home_products.cpp"
