#pragma once

#include "model/pending_cart/cart_header_snapshot.h"
#include "providers/offline_orders/offline_order_view_model.h"
#include "utils/enums.h"
#include "view/drawer_pages/drawer_pages_deps.h"
#include "view/drawer_pages/offline_orders_rules.h"

#include <QAbstractListModel>
#include <QDate>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include <QCoroTask>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace ui {
class AppBar;
}

namespace view {

// The order tiles of the "Orders" tab: one row per order, drawn by OfflineOrderTileDelegate.
class OfflineOrdersListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        CustomerRole,
        CreatedRole,
        TotalRole,
        StatusRole,
        SyncedRole
    };
    using QAbstractListModel::QAbstractListModel;

    void setOrders(QList<model::OfflineOrderViewModel> orders);
    const model::OfflineOrderViewModel& orderAt(int row) const { return m_orders.at(row); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<model::OfflineOrderViewModel> m_orders;
};

// One card per order: title, customer and date on the left; the total over the status pill on
// the right, green for a synced order and orange otherwise.
class OfflineOrderTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The cashier's page of the orders kept on the device and of the split payments left
// unfinished. The filters, the search text and the upload state belong to the root's state
// objects and outlive the page; the page reloads its lists every 20 s while open.
class OfflineOrdersPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 20000;

    explicit OfflineOrdersPage(DrawerPagesDeps deps, QWidget* parent = nullptr);
    ~OfflineOrdersPage() override;

    // The full refresh of the periodic timer and of the refresh icon: the orders, then the
    // split carts.
    QCoro::Task<void> refreshAll();
    // "Sync orders".
    QCoro::Task<void> handleSync();
    // Applies a range chosen in the date range chooser.
    void applyChosenDays(QDate first, QDate last);
    // Opens the date range chooser (modal to the window; completes on its own).
    void chooseDateRange();

    // What tests and the demo reach.
    ui::AppBar* appBar() const { return m_appBar; }
    QToolButton* refreshButton() const { return m_refresh; }
    QPushButton* syncButton() const { return m_sync; }
    QTabBar* tabBar() const { return m_tabs; }
    QLabel* splitBadge() const { return m_badge; }
    QLabel* bannerLabel() const { return m_bannerText; }
    offline::SyncBanner banner() const { return m_bannerState; }
    QLineEdit* searchField() const { return m_search; }
    QToolButton* clearSearchButton() const { return m_clearSearch; }
    QPushButton* filterChip(OfflineOrderSyncFilter filter) const;
    QPushButton* dateRangeButton() const { return m_dateButton; }
    QPushButton* clearDateButton() const { return m_clearDate; }
    QListView* ordersList() const { return m_list; }
    OfflineOrdersListModel* ordersModel() const { return m_model; }
    QLabel* emptyLabel() const { return m_emptyText; }
    bool showsOrdersSpinner() const;
    bool showsOrdersEmptyState() const;
    const QList<model::CartHeaderSnapshot>& splitCarts() const { return m_splitCarts; }
    QList<QPushButton*> continueButtons() const;
    QLabel* splitEmptyLabel() const { return m_splitEmpty; }
    QTimer* refreshTimer() { return &m_timer; }
    // Opens the details of the tile at that row.
    void openDetails(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateSyncText();
    void buildOrdersTab(QWidget* tab);
    void buildSplitTab(QWidget* tab);
    void syncFromOrders();
    void syncFromUpload();
    void showSplitCarts();
    void loadSplitInProgressCarts();
    QCoro::Task<void> continueSplit(model::CartHeaderSnapshot header);
    void showSnack(const QString& text, bool isError);

    DrawerPagesDeps m_deps;
    QTimer m_timer;
    bool m_isLoadingSplitCarts = false;
    bool m_isContinuingSplit = false;
    bool m_syncPressed = false;
    QList<model::CartHeaderSnapshot> m_splitCarts;
    offline::SyncBanner m_bannerState;

    ui::AppBar* m_appBar = nullptr;
    QToolButton* m_refresh = nullptr;
    QPushButton* m_sync = nullptr;
    QTabBar* m_tabs = nullptr;
    QLabel* m_badge = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerIcon = nullptr;
    QLabel* m_bannerText = nullptr;
    QStackedWidget* m_tabStack = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clearSearch = nullptr;
    QList<QPushButton*> m_chips;
    QPushButton* m_dateButton = nullptr;
    QPushButton* m_clearDate = nullptr;
    QStackedWidget* m_ordersStack = nullptr;
    QLabel* m_emptyText = nullptr;
    QListView* m_list = nullptr;
    OfflineOrdersListModel* m_model = nullptr;
    QStackedWidget* m_splitStack = nullptr;
    QWidget* m_splitList = nullptr;
    QVBoxLayout* m_splitColumn = nullptr;
    QLabel* m_splitEmpty = nullptr;
};

} // namespace view
