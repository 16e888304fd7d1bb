/*
 * Shows the orders kept on the device, with search, sync filter and date range, beside a tab of
 * split payments still in progress, and uploads the pending orders on request. The filters live in
 * the orders provider: the controls write to it, and its changed signal makes syncFromOrders()
 * redraw controls and list. The upload provider drives the banner through syncFromUpload() in the
 * same way. Split carts are read from the local database into m_splitCarts and drawn by
 * showSplitCarts(). A timer and the refresh button repeat both reads. The coroutines check a
 * QPointer after waiting, since the page may have closed meanwhile.
 */
#include "view/drawer_pages/offline_orders_page.h"

#include "providers/split_bill/split_progress.h"
#include "ui/icons.h"
#include "ui/loading_view.h"

#include "constants/constant_colors.h"
#include "data/local_database.h"
#include "model/json_read.h"
#include "model/pending_cart/pending_cart_summary.h"
#include "providers/offline_orders/offline_orders_provider.h"
#include "providers/offline_sync/offline_sync_provider.h"
#include "ui/common_helper.h"
#include "ui/loading_view.h"
#include "ui/responsive.h"
#include "ui/snack_bar.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/drawer_pages/date_range_dialog.h"
#include "view/drawer_pages/drawer_page_frame.h"
#include "view/drawer_pages/drawer_pages_style.h"
#include "view/drawer_pages/offline_order_details_page.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace view {

namespace {
Q_LOGGING_CATEGORY(lcOfflinePage, "pos.offline_orders_page")

using namespace pagestyle;
using constants::ConstantColors;

// sizeHint() adds the gap to the height and paint() takes it off again, half above and half below
// the card. The text offsets in paint() are fixed, the lowest ending 74 px down, so a smaller
// height would need new offsets.
constexpr int kTileHeight = 84;
constexpr int kTileGap = 8;

// The position in this array is also the position of the chip in m_chips and of its name in
// buildOrdersTab(). Reordering one without the others would make a chip set a filter that does not
// match its name.
const OfflineOrderSyncFilter kFilters[] = {
    OfflineOrderSyncFilter::all, OfflineOrderSyncFilter::pending, OfflineOrderSyncFilter::synced};

// The highlight hangs on the checked state alone, so syncFromOrders() moves it with setChecked()
// and does not restyle the chips.
QString chipCss() {
    return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 15px; padding: 0 "
                          "16px; min-height: 30px; background: white; color: %2; }"
                          "QPushButton:checked { background: %3; border-color: %4; color: %4; "
                          "font-weight: 600; }")
        .arg(css(ConstantColors::borderGrey), css(ConstantColors::labelDarkGrey), css(0xFFFFE9E2),
             css(ConstantColors::primaryOrange));
}

// A column with an icon over a grey text, centred.
QWidget* emptyState(ui::Icon glyph, QLabel** text) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    // One part of the free space goes above and two below, which puts the content higher than the
    // middle. spinnerBox() uses the same shares, so the two sit at about the same height when the
    // stack switches between them.
    column->addStretch(1);
    column->addWidget(ui::iconLabel(glyph, ui::color(kGrey), 48), 0, Qt::AlignHCenter);
    *text = new QLabel;
    (*text)->setAlignment(Qt::AlignCenter);
    (*text)->setWordWrap(true);
    (*text)->setFont(ui::pixelFont(15));
    (*text)->setStyleSheet(QStringLiteral("color: %1;").arg(css(kDarkGrey)));
    column->addWidget(*text);
    column->addStretch(2);
    return box;
}

QWidget* spinnerBox() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new ui::SmallSpinner(ui::color(ConstantColors::primaryOrange), 32), 0,
                      Qt::AlignHCenter);
    column->addStretch(2);
    return box;
}

} // namespace

// ---- Tiles

void OfflineOrdersListModel::setOrders(QList<model::OfflineOrderViewModel> orders) {
    // A new filter can change every row, so the whole model is reset. The list may be replaced
    // only between these two calls: the view drops its old indexes there and asks for the row
    // count again.
    beginResetModel();
    m_orders = std::move(orders);
    endResetModel();
}

// The list is flat: only the invalid root index has rows, and an order has no children.
int OfflineOrdersListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_orders.size());
}

QVariant OfflineOrdersListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_orders.size())
        return {};
    const model::OfflineOrderViewModel& order = m_orders.at(index.row());
    switch (role) {
    // The view's own requests, such as its keyboard search, use DisplayRole, so it answers with
    // the title like TitleRole.
    case Qt::DisplayRole:
    case TitleRole:
        return offline::orderTileTitle(order);
    case CustomerRole:
        return offline::orderTileCustomer(order);
    case CreatedRole:
        return offline::formatDateTime(order.createdAt);
    case TotalRole:
        return order.formattedTotal();
    case StatusRole:
        return order.statusLabel();
    // A plain bool beside the status text, so that paint() picks the colour without comparing
    // words.
    case SyncedRole:
        return order.synced;
    default:
        return {};
    }
}

// The height does not depend on the order, which is what setUniformItemSizes(true) on the list
// relies on.
QSize OfflineOrderTileDelegate::sizeHint(const QStyleOptionViewItem& option,
                                         const QModelIndex&) const {
    return {option.rect.width(), kTileHeight + kTileGap};
}

void OfflineOrderTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    // The view hands the same painter to one row after another, so pen, brush, font and render
    // hints are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(12, kTileGap / 2, -12, -kTileGap / 2);
    painter->setPen(QPen(ui::color(ConstantColors::dividerGrey), 1));
    painter->setBrush((option.state & QStyle::State_MouseOver) ? ui::color(kPageGrey)
                                                               : QColor(Qt::white));
    // Moving the edge in by half a pixel centres the 1 px outline on whole pixels, which keeps it
    // sharp with antialiasing on.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const bool synced = index.data(OfflineOrdersListModel::SyncedRole).toBool();
    const QColor statusColour = ui::color(synced ? kGreen : kOrange);
    const QString total = index.data(OfflineOrdersListModel::TotalRole).toString();
    const QString status = index.data(OfflineOrdersListModel::StatusRole).toString();

    const QFont totalFont = ui::pixelFont(16, ui::kSemiBold);
    const QFont pillFont = ui::pixelFont(12, ui::kSemiBold);
    const int totalWidth = QFontMetrics(totalFont).horizontalAdvance(total);
    // The 20 px are 10 px of room on either side of the status text.
    const int pillWidth = QFontMetrics(pillFont).horizontalAdvance(status) + 20;
    const int right = card.right() - 16;
    // The right-hand column is as wide as the wider of total and pill. A total of 60 px over a
    // pill of 80 px reserves 80 px, and both stay aligned to the right edge.
    const int rightWidth = std::max(totalWidth, pillWidth);

    painter->setPen(ui::color(ConstantColors::headingBlack));
    painter->setFont(totalFont);
    painter->drawText(QRect(right - rightWidth, card.top() + 14, rightWidth, 22),
                      Qt::AlignRight | Qt::AlignVCenter, total);
    const QRectF pill(right - pillWidth, card.top() + 44, pillWidth, 24);
    // The pill is filled with the status colour at 12 % opacity and its text is drawn in the full
    // colour, so one colour choice serves both.
    QColor faint = statusColour;
    faint.setAlphaF(0.12);
    painter->setPen(Qt::NoPen);
    painter->setBrush(faint);
    painter->drawRoundedRect(pill, 12, 12);
    painter->setPen(statusColour);
    painter->setFont(pillFont);
    painter->drawText(pill, Qt::AlignCenter, status);

    const int left = card.left() + 16;
    // The texts on the left get what the right-hand column leaves, less a gap of 16 px, and are
    // cut with an ellipsis at that width. On a very narrow card the remainder would turn negative,
    // so it stops at 0.
    const int textWidth = std::max(0, right - rightWidth - 16 - left);
    const QFont titleFont = ui::pixelFont(16, ui::kSemiBold);
    painter->setFont(titleFont);
    painter->setPen(ui::color(ConstantColors::headingBlack));
    painter->drawText(
        QRect(left, card.top() + 12, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(titleFont).elidedText(index.data(OfflineOrdersListModel::TitleRole).toString(),
                                           Qt::ElideRight, textWidth));
    const QFont small = ui::pixelFont(13);
    painter->setFont(small);
    painter->setPen(ui::color(ConstantColors::paragraphGrey));
    painter->drawText(
        QRect(left, card.top() + 36, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(small).elidedText(index.data(OfflineOrdersListModel::CustomerRole).toString(),
                                       Qt::ElideRight, textWidth));
    painter->drawText(
        QRect(left, card.top() + 56, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(small).elidedText(index.data(OfflineOrdersListModel::CreatedRole).toString(),
                                       Qt::ElideRight, textWidth));
    painter->restore();
}

// ---- The page

OfflineOrdersPage::OfflineOrdersPage(DrawerPagesDeps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("offlineOrdersPage"));
    m_refresh = new QToolButton;
    ui::setIcon(m_refresh, ui::Icon::Refresh, ui::color(ConstantColors::headingBlack), 22);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setCursor(Qt::PointingHandCursor);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_deps.feedback)
            m_deps.feedback->playSound(feedback::Sound::Button);
        refreshAll();
    });
    m_sync = new QPushButton(QStringLiteral("Sync orders"));
    m_sync->setObjectName(QStringLiteral("syncOrdersButton"));
    m_sync->setCursor(Qt::PointingHandCursor);
    m_sync->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                       "8px; padding: 8px 14px; font-weight: 600; }"
                       "QPushButton:disabled { background: %2; color: %3; }")
            .arg(css(ConstantColors::primaryOrange), css(ConstantColors::dividerGrey), css(kGrey)));
    connect(m_sync, &QPushButton::clicked, this, [this] { handleSync(); });

    ui::AppBarOptions options;
    options.extraActions = {m_refresh, m_sync};
    QVBoxLayout* outer =
        startDrawerPage(this, m_deps, QStringLiteral("Offline orders"), &m_appBar, options);

    // The tab bar with the split payments' badge.
    auto* tabRow = new QWidget;
    tabRow->setAutoFillBackground(true);
    QPalette white = tabRow->palette();
    white.setColor(QPalette::Window, Qt::white);
    tabRow->setPalette(white);
    auto* tabLayout = new QHBoxLayout(tabRow);
    tabLayout->setContentsMargins(12, 0, 12, 0);
    m_tabs = new QTabBar;
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(QStringLiteral("Orders"));
    m_tabs->addTab(QStringLiteral("Split Payments"));
    m_tabs->setFont(ui::pixelFont(15, ui::kSemiBold));
    m_tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 10px 24px; border: none; color: %1; }"
                       "QTabBar::tab:selected { color: %2; border-bottom: 3px solid %2; }")
            .arg(css(ConstantColors::paragraphGrey), css(ConstantColors::primaryOrange)));
    m_badge = new QLabel;
    m_badge->setObjectName(QStringLiteral("splitBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumSize(20, 20);
    m_badge->setFont(ui::pixelFont(11, QFont::Bold));
    m_badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 10px; "
                                          "padding: 0 5px;")
                               .arg(css(ConstantColors::primaryOrange)));
    m_badge->hide();
    // Index 1 is the Split Payments tab, so both tabs must have been added before the badge is
    // attached. It stays hidden until showSplitCarts() has a count for it.
    m_tabs->setTabButton(1, QTabBar::RightSide, m_badge);
    tabLayout->addWidget(m_tabs, 1);
    outer->addWidget(tabRow);

    // The upload banner above both tabs.
    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("syncBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground, true);
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(16, 10, 16, 10);
    m_bannerIcon = new QLabel;
    m_bannerIcon->setFont(ui::pixelFont(18, QFont::Bold));
    bannerRow->addWidget(m_bannerIcon);
    m_bannerText = new QLabel;
    m_bannerText->setWordWrap(true);
    // Left to itself, a QLabel guesses the format and would render a message that holds markup;
    // this way it is shown as written.
    m_bannerText->setTextFormat(Qt::PlainText);
    m_bannerText->setFont(ui::pixelFont(14, QFont::Medium));
    bannerRow->addWidget(m_bannerText, 1);
    m_banner->hide();
    outer->addWidget(m_banner);

    m_tabStack = new QStackedWidget;
    auto* ordersTab = new QWidget;
    buildOrdersTab(ordersTab);
    m_tabStack->addWidget(ordersTab);
    auto* splitTab = new QWidget;
    buildSplitTab(splitTab);
    m_tabStack->addWidget(splitTab);
    outer->addWidget(m_tabStack, 1);
    // The tab index is used directly as the stack index, so the pages must be added to the stack
    // in the order of the tabs.
    connect(m_tabs, &QTabBar::currentChanged, m_tabStack, &QStackedWidget::setCurrentIndex);

    if (m_deps.offlineOrders)
        connect(m_deps.offlineOrders, &OfflineOrdersProvider::changed, this,
                &OfflineOrdersPage::syncFromOrders);
    if (m_deps.offlineSync)
        connect(m_deps.offlineSync, &OfflineSyncProvider::changed, this,
                &OfflineOrdersPage::syncFromUpload);
    // The signals connected above report later changes only, so the present state is drawn once by
    // hand. This has to come after both tabs are built, because these methods use their widgets
    // without checking for null.
    syncFromOrders();
    syncFromUpload();
    showSplitCarts();

    // The timer is a member of the page, so the periodic refresh ends with it.
    m_timer.setInterval(kRefreshIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { refreshAll(); });
    m_timer.start();

    // After the first frame: start the live list once per run, load it and the split carts.
    QPointer<OfflineOrdersPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->m_deps.offlineOrders) {
            self->m_deps.offlineOrders->initialize();
            self->m_deps.offlineOrders->refresh();
        }
        self->loadSplitInProgressCarts();
    });
}

OfflineOrdersPage::~OfflineOrdersPage() = default;

// Builds the search field, the filter chips, the date row and the list. Texts, checks and
// visibility that depend on the provider are left to syncFromOrders(), so the date button has no
// text until that first runs.
void OfflineOrdersPage::buildOrdersTab(QWidget* tab) {
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* filters = new QWidget;
    filters->setObjectName(QStringLiteral("filterSection"));
    auto* filterColumn = new QVBoxLayout(filters);
    filterColumn->setContentsMargins(16, 12, 16, 8);
    filterColumn->setSpacing(10);

    auto* searchBox = new QWidget;
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setAttribute(Qt::WA_StyledBackground, true);
    searchBox->setStyleSheet(
        QStringLiteral(
            "#searchBox { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(css(ConstantColors::borderGrey)));
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 2, 4, 2);
    searchRow->addWidget(ui::iconLabel(ui::Icon::Search, ui::color(kGrey), 18));
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search by order # or customer"));
    m_search->setFrame(false);
    m_search->setFont(ui::pixelFont(15));
    m_search->setMinimumHeight(36);
    searchRow->addWidget(m_search, 1);
    m_clearSearch = new QToolButton;
    ui::setIcon(m_clearSearch, ui::Icon::Close, ui::color(kGrey), 16);
    m_clearSearch->setToolTip(QStringLiteral("Clear"));
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->hide();
    searchRow->addWidget(m_clearSearch);
    filterColumn->addWidget(searchBox);
    // The query goes to the provider with each change of the text. syncFromOrders() does not write
    // back into the field, so a redraw while the user types leaves the cursor alone.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_deps.offlineOrders)
            m_deps.offlineOrders->setSearchQuery(text);
    });
    connect(m_clearSearch, &QToolButton::clicked, this, [this] {
        // clear() signals textChanged only if the field held text. The direct call below also
        // removes a query that the provider still holds while the field is empty.
        m_search->clear();
        if (m_deps.offlineOrders)
            m_deps.offlineOrders->setSearchQuery(QString());
    });

    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    const QStringList names{QStringLiteral("All"), QStringLiteral("Pending"),
                            QStringLiteral("Synced")};
    for (int i = 0; i < 3; ++i) {
        auto* chip = new QPushButton(names.at(i));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(chipCss());
        // Wide enough for its name in the chosen chip's heavier weight too.
        QFont chosen = chip->font();
        chosen.setWeight(QFont::DemiBold);
        // The name's width, the style sheet's 16 px of padding on both sides and 6 px to spare: a
        // name of 40 px gives a chip of at least 78 px.
        chip->setMinimumWidth(QFontMetrics(chosen).horizontalAdvance(names.at(i)) + 2 * 16 + 6);
        // Each chip's handler captures its own copy of the filter by value, because the loop is
        // long over when the click comes.
        const OfflineOrderSyncFilter filter = kFilters[i];
        connect(chip, &QPushButton::clicked, this, [this, filter] {
            if (m_deps.offlineOrders)
                m_deps.offlineOrders->setSyncFilter(filter);
            // A click toggles a checkable button by itself, so pressing the chosen chip would
            // leave it unchecked. Reading the filter back from the provider restores the right
            // checks even when the filter did not change.
            syncFromOrders();
        });
        m_chips.append(chip);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    filterColumn->addLayout(chipRow);

    auto* dateRow = new QHBoxLayout;
    m_dateButton = new QPushButton;
    m_dateButton->setCursor(Qt::PointingHandCursor);
    m_dateButton->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 7px 12px; "
                       "background: white; color: %2; }")
            .arg(css(ConstantColors::borderGrey), css(ConstantColors::labelDarkGrey)));
    connect(m_dateButton, &QPushButton::clicked, this, [this] { chooseDateRange(); });
    dateRow->addWidget(m_dateButton);
    m_clearDate = new QPushButton(QStringLiteral("Clear"));
    m_clearDate->setFlat(true);
    m_clearDate->setCursor(Qt::PointingHandCursor);
    m_clearDate->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: "
                                              "7px 10px; font-weight: 600; }")
                                   .arg(css(ConstantColors::primaryOrange)));
    // No range at all means no date filter; syncFromOrders() hides this button while the provider
    // holds none.
    connect(m_clearDate, &QPushButton::clicked, this, [this] {
        if (m_deps.offlineOrders)
            m_deps.offlineOrders->setDateRange(std::nullopt);
    });
    dateRow->addWidget(m_clearDate);
    dateRow->addStretch(1);
    filterColumn->addLayout(dateRow);
    column->addWidget(filters);
    column->addWidget(ui::dividerCommon());

    // The order of the pages is fixed: 0 spinner, 1 empty text, 2 list. syncFromOrders(),
    // showsOrdersSpinner() and showsOrdersEmptyState() use these numbers.
    m_ordersStack = new QStackedWidget;
    m_ordersStack->addWidget(spinnerBox());
    m_ordersStack->addWidget(emptyState(ui::Icon::List, &m_emptyText));
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("offlineOrdersList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    // Pointer moves are reported without a pressed button too, for the hover fill that paint()
    // draws.
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A click opens the details page, so no row is kept marked as selected.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    // Model and delegate both get the list as their parent and are deleted with it; setModel() and
    // setItemDelegate() do not take ownership.
    m_model = new OfflineOrdersListModel(m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new OfflineOrderTileDelegate(m_list));
    m_list->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { openDetails(index.row()); });
    m_ordersStack->addWidget(m_list);
    column->addWidget(m_ordersStack, 1);
}

void OfflineOrdersPage::buildSplitTab(QWidget* tab) {
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    // The pages follow the same order as on the orders tab: 0 spinner, 1 empty text, 2 the
    // scrolled cards. showSplitCarts() switches by these numbers.
    m_splitStack = new QStackedWidget;
    m_splitStack->addWidget(spinnerBox());
    m_splitStack->addWidget(emptyState(ui::Icon::Split, &m_splitEmpty));
    m_splitEmpty->setText(QStringLiteral("No incomplete split payments."));
    auto* scroll = new QScrollArea;
    // The inner widget follows the width of the scroll area and grows with the cards that
    // showSplitCarts() adds later.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_splitList = new QWidget;
    m_splitColumn = new QVBoxLayout(m_splitList);
    m_splitColumn->setContentsMargins(12, 12, 12, 12);
    m_splitColumn->setSpacing(8);
    scroll->setWidget(m_splitList);
    m_splitStack->addWidget(scroll);
    column->addWidget(m_splitStack);
}

// Finds the chip by its place in kFilters. The result is null for a filter without a chip, and
// also while the chips have not been built.
QPushButton* OfflineOrdersPage::filterChip(OfflineOrderSyncFilter filter) const {
    for (int i = 0; i < 3; ++i)
        if (kFilters[i] == filter)
            return m_chips.value(i);
    return nullptr;
}

// Asks the stack and not the provider, so the answer is what the page really shows.
bool OfflineOrdersPage::showsOrdersSpinner() const {
    return m_ordersStack->currentIndex() == 0;
}

bool OfflineOrdersPage::showsOrdersEmptyState() const {
    return m_ordersStack->currentIndex() == 1;
}

// Brings the whole orders tab in line with the provider. The controls come first because they
// apply in every state; then one of four states picks the stack page: loading, unreadable, empty
// or filled, checked in that order.
void OfflineOrdersPage::syncFromOrders() {
    OfflineOrdersProvider* orders = m_deps.offlineOrders;
    if (!orders)
        return;
    for (int i = 0; i < 3; ++i)
        m_chips.at(i)->setChecked(kFilters[i] == orders->syncFilter());
    m_clearSearch->setVisible(!orders->searchQuery().isEmpty());
    m_dateButton->setText(offline::dateRangeLabel(orders->dateRange()));
    m_clearDate->setVisible(orders->dateRange().has_value());
    const bool syncing = m_deps.offlineSync && m_deps.offlineSync->isSyncing();
    // syncFromUpload() applies the same rule, because the answer depends on the pending count and
    // on a running upload, and either provider can report a change first.
    m_sync->setEnabled(offline::syncOrdersEnabled(orders->pendingCount(), syncing));

    // While loading, the model keeps its earlier rows behind the spinner; they are replaced once
    // the read has ended.
    if (orders->isLoading()) {
        m_ordersStack->setCurrentIndex(0);
        return;
    }
    // What an earlier read found may no longer be what is stored, nor under this filter.
    if (orders->readFailed()) {
        m_model->setOrders({});
        m_emptyText->setText(offline::kOrdersUnreadable);
        m_ordersStack->setCurrentIndex(1);
        return;
    }
    QList<model::OfflineOrderViewModel> shown = orders->orders();
    if (shown.isEmpty()) {
        m_model->setOrders({});
        // The wording depends on what narrows the list, so the filter, the presence of a date
        // range and the search text are all passed on.
        m_emptyText->setText(offline::emptyStateText(
            orders->syncFilter(), orders->dateRange().has_value(), orders->searchQuery()));
        m_ordersStack->setCurrentIndex(1);
        return;
    }
    // The list is moved into the model, so it must not be read after this line.
    m_model->setOrders(std::move(shown));
    m_ordersStack->setCurrentIndex(2);
}

// Redraws the banner and the Sync button from the upload provider. A running upload or an error
// takes the banner first; otherwise a notice about refused orders replaces even a success message.
void OfflineOrdersPage::syncFromUpload() {
    OfflineSyncProvider* sync = m_deps.offlineSync;
    if (!sync)
        return;
    m_bannerState = offline::syncBanner(sync->isSyncing(), sync->lastError(), sync->lastResponse());
    // A refused queued order stays in view until the cashier settles it.
    if (m_bannerState.kind != offline::SyncBanner::Kind::Syncing &&
        m_bannerState.kind != offline::SyncBanner::Kind::Error) {
        const QString refused = OfflineSyncProvider::refusedOrdersNotice();
        if (!refused.isEmpty())
            m_bannerState = {offline::SyncBanner::Kind::Error, refused};
    }
    // Button text and state are settled before the switch, because the case without a banner
    // returns from inside it.
    updateSyncText();
    // Without an orders provider the pending count is taken as 0.
    m_sync->setEnabled(offline::syncOrdersEnabled(
        m_deps.offlineOrders ? m_deps.offlineOrders->pendingCount() : 0, sync->isSyncing()));
    quint32 background = 0;
    quint32 foreground = 0;
    ui::Icon glyph = ui::Icon::Info;
    // There is no default branch: a new kind needs its own case here, or the banner would appear
    // with both colours at 0.
    switch (m_bannerState.kind) {
    case offline::SyncBanner::Kind::None:
        m_banner->hide();
        return;
    case offline::SyncBanner::Kind::Syncing:
        background = kLightBlue;
        foreground = kBlue;
        glyph = ui::Icon::Pending;
        break;
    case offline::SyncBanner::Kind::Error:
        background = kLightRed;
        foreground = kRed;
        glyph = ui::Icon::Warning;
        break;
    case offline::SyncBanner::Kind::Success:
        background = kLightGreen;
        foreground = kGreen;
        glyph = ui::Icon::CheckCircle;
        break;
    }
    m_banner->setStyleSheet(QStringLiteral("#syncBanner { background: %1; }").arg(css(background)));
    ui::setIcon(m_bannerIcon, glyph, ui::color(foreground), 18);
    m_bannerText->setText(m_bannerState.text);
    m_banner->show();
}

// Reads the split carts anew and draws them. It runs after the first frame, from the timer, from
// both refresh buttons and once a continued split has ended.
void OfflineOrdersPage::loadSplitInProgressCarts() {
    m_isLoadingSplitCarts = true;
    showSplitCarts();
    QList<model::CartHeaderSnapshot> carts;
    bool failed = false;
    // A database error is caught here and logged, so it does not escape into the event loop that
    // called the timer or click handler.
    try {
        carts = LocalDatabase::getSplitInProgressCarts();
    } catch (const std::exception& error) {
        qCWarning(lcOfflinePage) << "split payments could not be read:" << error.what();
        failed = true;
    }
    // The flag must be down before the second drawing, or showSplitCarts() would stop at the
    // spinner again.
    m_isLoadingSplitCarts = false;
    // After a failed read the earlier carts stay listed, so payments that are still open do not
    // vanish from the tab because of one error.
    if (!failed)
        m_splitCarts = std::move(carts);
    showSplitCarts();
}

QList<QPushButton*> OfflineOrdersPage::continueButtons() const {
    // Tiles of an earlier drawing wait hidden for their deletion.
    QList<QPushButton*> shown;
    // findChildren() still returns buttons whose deletion is pending. isVisibleTo() tests
    // visibility relative to the list, so the hidden cards drop out while current ones count even
    // when the other tab is in front.
    for (QPushButton* button :
         m_splitList->findChildren<QPushButton*>(QStringLiteral("continueSplitButton")))
        if (button->isVisibleTo(m_splitList))
            shown << button;
    return shown;
}

// Draws the tab from m_splitCarts, m_isLoadingSplitCarts and m_isContinuingSplit. The badge is set
// before the early returns, so it keeps the last known count during loading.
void OfflineOrdersPage::showSplitCarts() {
    if (m_splitCarts.isEmpty())
        m_badge->hide();
    else {
        m_badge->setText(QString::number(m_splitCarts.size()));
        m_badge->show();
    }
    if (m_isLoadingSplitCarts) {
        m_splitStack->setCurrentIndex(0);
        return;
    }
    if (m_splitCarts.isEmpty()) {
        m_splitStack->setCurrentIndex(1);
        return;
    }
    // Taking an item out of the layout leaves its widget a child of the list, so the widget is
    // removed separately. It is hidden at once because deleteLater() acts only when control is
    // back in the event loop. The stretch at the end has no widget, hence the check.
    while (QLayoutItem* item = m_splitColumn->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    // The panel's heading: the count and a refresh.
    auto* heading = new QWidget;
    heading->setObjectName(QStringLiteral("splitHeading"));
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(4, 0, 4, 0);
    headingRow->addWidget(
        ui::iconLabel(ui::Icon::Split, ui::color(ConstantColors::headingBlack), 18));
    auto* headingText =
        new QLabel(QStringLiteral("Incomplete Split Payments (%1)").arg(m_splitCarts.size()));
    headingText->setObjectName(QStringLiteral("splitHeadingText"));
    headingText->setFont(ui::pixelFont(16, ui::kSemiBold));
    headingRow->addWidget(headingText, 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("splitRefresh"));
    ui::setIcon(refresh, ui::Icon::Refresh, ui::color(ConstantColors::headingBlack), 18);
    refresh->setToolTip(QStringLiteral("Refresh"));
    // Reloading discards this very button, so the reload waits for the event loop and the click
    // handler finishes first.
    connect(refresh, &QToolButton::clicked, this,
            [this] { QTimer::singleShot(0, this, [this] { loadSplitInProgressCarts(); }); });
    headingRow->addWidget(refresh);
    m_splitColumn->addWidget(heading);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    m_splitColumn->addWidget(divider);

    for (const model::CartHeaderSnapshot& header : m_splitCarts) {
        const split::SplitProgressTile tile = split::splitProgressTile(header);
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("splitCard"));
        card->setAttribute(Qt::WA_StyledBackground, true);
        card->setStyleSheet(QStringLiteral("#splitCard { background: white; border: 1px solid %1; "
                                           "border-radius: 10px; }")
                                .arg(css(ConstantColors::dividerGrey)));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 16, 12);
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(tile.title);
        title->setObjectName(QStringLiteral("splitTileTitle"));
        title->setFont(ui::pixelFont(16, ui::kSemiBold));
        texts->addWidget(title);
        auto* amounts = new QLabel(tile.subtitle);
        amounts->setObjectName(QStringLiteral("splitTileSubtitle"));
        amounts->setWordWrap(true);
        amounts->setStyleSheet(
            QStringLiteral("color: %1;").arg(css(ConstantColors::paragraphGrey)));
        texts->addWidget(amounts);
        row->addLayout(texts, 1);
        auto* resume =
            new QPushButton(m_isContinuingSplit ? QString() : QStringLiteral("Continue"));
        resume->setObjectName(QStringLiteral("continueSplitButton"));
        // One continuation at a time: every Continue waits, with a spinner, while one runs.
        resume->setEnabled(!m_isContinuingSplit && bool(m_deps.continueSplit));
        if (m_isContinuingSplit) {
            auto* inside = new QHBoxLayout(resume);
            inside->setContentsMargins(0, 0, 0, 0);
            inside->addWidget(new ui::SmallSpinner(Qt::white, 16, resume), 0, Qt::AlignCenter);
            // The button has no text while the spinner is in it, so a minimum width keeps it from
            // shrinking around the small icon.
            resume->setMinimumWidth(90);
        }
        resume->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                           "border-radius: 8px; padding: 8px 18px; font-weight: 600; }"
                           "QPushButton:disabled { background: %2; color: white; }")
                .arg(QStringLiteral("#E64A19"), QStringLiteral("#F4A582")));
        // The handler needs its own copy: m_splitCarts is replaced at the next successful read,
        // and a reference into it would then dangle.
        const model::CartHeaderSnapshot chosen = header;
        connect(resume, &QPushButton::clicked, this,
                [this, chosen] { QCoro::connect(continueSplit(chosen), this, [] {}); });
        row->addWidget(resume, 0, Qt::AlignVCenter);
        m_splitColumn->addWidget(card);
    }
    // The stretch takes up the spare height, so a few cards stay together at the top.
    m_splitColumn->addStretch(1);
    m_splitStack->setCurrentIndex(2);
}

// Hands one split cart to the handler from m_deps and waits until it has finished. The header is
// taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<void> OfflineOrdersPage::continueSplit(model::CartHeaderSnapshot header) {
    if (m_isContinuingSplit || !m_deps.continueSplit)
        co_return;
    QPointer<OfflineOrdersPage> self(this);
    // Set before the first wait, so a press on another card in the meantime returns at the check
    // above.
    m_isContinuingSplit = true;
    // The redraw replaces the card whose button is being pressed, so it waits until the click has
    // been handled. With the page as context, the call is dropped if the page is gone by then.
    QTimer::singleShot(0, this, [this] { showSplitCarts(); });
    // The copy lives in the coroutine, so the handler stays valid even if the page and its m_deps
    // are destroyed during the wait.
    auto resume = m_deps.continueSplit;
    try {
        co_await resume(this, header);
    } catch (const std::exception& error) {
        qCWarning(lcOfflinePage) << "split not continued:" << error.what();
    }
    // The handler may have run for a long time and the page may be closed; no member may be
    // touched before this check.
    if (!self)
        co_return;
    // Lowered before the reload, because showSplitCarts() reads the flag to choose between
    // "Continue" and the spinner. A handler that threw gets here too, so the buttons work again.
    m_isContinuingSplit = false;
    // The split screen has closed: what it paid or placed shows here.
    loadSplitInProgressCarts();
}

// Both the window width and a running upload shape the button, so this is called on a resize as
// well as from syncFromUpload().
void OfflineOrdersPage::updateSyncText() {
    const bool syncing = m_deps.offlineSync && m_deps.offlineSync->isSyncing();
    ui::setIcon(m_sync, syncing ? ui::Icon::Pending : ui::Icon::Refresh, Qt::white, 16);
    // A phone-size bar keeps the title readable: the button shows its icon only.
    m_sync->setText(ui::Responsive::isMobileWidth(width()) ? QString()
                                                           : QStringLiteral("Sync orders"));
    m_sync->setToolTip(QStringLiteral("Sync orders"));
}

void OfflineOrdersPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateSyncText();
}

// Refreshes the orders first and the split carts after them. The split carts come from the local
// database and are read even when there is no orders provider.
QCoro::Task<void> OfflineOrdersPage::refreshAll() {
    QPointer<OfflineOrdersPage> self(this);
    if (m_deps.offlineOrders) {
        QPointer<OfflineOrdersProvider> orders = m_deps.offlineOrders;
        co_await orders->refresh();
        // The page can be closed while the orders are being read, and loadSplitInProgressCarts()
        // works on its members.
        if (!self)
            co_return;
    }
    loadSplitInProgressCarts();
}

void OfflineOrdersPage::showSnack(const QString& text, bool isError) {
    ui::SnackBar::show(this, text, isError ? kRed : kGreen);
}

QCoro::Task<void> OfflineOrdersPage::handleSync() {
    OfflineSyncProvider* sync = m_deps.offlineSync;
    // m_syncPressed stops a second press from this page while the first is being answered;
    // isSyncing() also covers an upload that was started elsewhere. The sound comes after these
    // checks, so an ignored press is silent.
    if (!sync || !m_deps.offlineOrders || m_syncPressed || sync->isSyncing())
        co_return;
    if (m_deps.feedback)
        m_deps.feedback->playSound(feedback::Sound::Button);
    QList<model::OfflineSyncOrderModel> orders = m_deps.offlineOrders->buildPendingSyncPayload();
    if (orders.isEmpty()) {
        const QString refused = OfflineSyncProvider::refusedOrdersNotice();
        // With nothing to send, an order that was refused earlier is the more useful answer, and
        // it is shown as an error. Only without one does the message say that there is nothing to
        // sync.
        showSnack(refused.isEmpty() ? offline::kNothingToSync : refused, !refused.isEmpty());
        co_return;
    }
    QPointer<OfflineOrdersPage> self(this);
    // Page and provider are guarded separately, since either can go away during the upload while
    // the other remains.
    QPointer<OfflineSyncProvider> upload(sync);
    m_syncPressed = true;
    // If the upload throws, the answer keeps its default value, and syncOutcome() judges that
    // together with the provider's last error.
    OfflineSyncProvider::Answer answer;
    try {
        answer = co_await upload->syncOfflineOrders(orders, true);
    } catch (const std::exception& error) {
        qCWarning(lcOfflinePage) << "offline orders could not be synced:" << error.what();
    }
    if (!self)
        co_return;
    // Reset on the failed path as well, or the button would ignore each later press on this page.
    m_syncPressed = false;
    syncFromUpload();
    if (!upload)
        co_return;
    const offline::SyncOutcome outcome = offline::syncOutcome(answer, upload->lastError());
    // The others went; a refused order is named with its reason and the steps that settle it.
    const QString refused = OfflineSyncProvider::refusedOrdersNotice();
    // A general error keeps its own message; a refusal replaces only an outcome that would
    // otherwise read as a success.
    if (!outcome.isError && !refused.isEmpty()) {
        showSnack(refused, true);
        co_return;
    }
    showSnack(outcome.text, outcome.isError);
}

// The dialog gives two days, while the provider filters by a range of date and time, so the days
// are converted first.
void OfflineOrdersPage::applyChosenDays(QDate first, QDate last) {
    if (m_deps.offlineOrders)
        m_deps.offlineOrders->setDateRange(offline::wholeDaysRange(first, last));
}

void OfflineOrdersPage::chooseDateRange() {
    const QDate today = QDate::currentDate();
    // The dialog opens on the range in force, or on the default one when no range is set.
    const LocalDatabase::DateRange shown =
        m_deps.offlineOrders && m_deps.offlineOrders->dateRange()
            ? *m_deps.offlineOrders->dateRange()
            : offline::defaultChooserRange(QDateTime::currentDateTime());
    // Days can be chosen from 1 January of last year to 1 January of next year: in 2025 that is 1
    // January 2024 to 1 January 2026. The dialog belongs to the window and not to the page, so it
    // can outlive the page.
    auto* dialog = new DateRangeDialog(QDate(today.year() - 1, 1, 1), QDate(today.year() + 1, 1, 1),
                                       shown.start.date(), shown.end.date(), window());
    QPointer<OfflineOrdersPage> self(this);
    connect(dialog, &DateRangeDialog::chosen, this, [self](QDate first, QDate last) {
        if (self)
            self->applyChosenDays(first, last);
    });
    // open() returns at once; the chosen days arrive later through the signal.
    dialog->open();
}

void OfflineOrdersPage::openDetails(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The order is copied, because a refresh can replace the model's list while the details page
    // is open.
    const model::OfflineOrderViewModel order = m_model->orderAt(row);
    // The form is chosen by the width at this moment; a details page that is already open does not
    // change its form later.
    QWidget* page = ui::Responsive::isMobile(this)
                        ? static_cast<QWidget*>(new OfflineOrderDetailsPageMobile(m_deps, order))
                        : new OfflineOrderDetailsPage(m_deps, order);
    // Without pushPage nothing takes the new page over, so it is deleted here and does not leak.
    if (m_deps.pushPage)
        m_deps.pushPage(page);
    else
        delete page;
}

} // namespace view

#include "moc_offline_orders_page.cpp"
