#pragma once

#include "providers/phone_order/phone_order_model.h"
#include "utils/user_feedback.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class OfflineOrdersProvider;
class OfflineSyncProvider;
class OrderProvider;
class PhoneOrderProvider;
class PhoneOrderSearchProvider;
class Debouncer;
class QButtonGroup;
class QGridLayout;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace view {

class MySearchBar;

struct PhoneOrdersPageDeps {
    PhoneOrderProvider* phoneOrders = nullptr;
    PhoneOrderSearchProvider* search = nullptr;
    OrderProvider* order = nullptr;
    OfflineOrdersProvider* offlineOrders = nullptr;
    OfflineSyncProvider* offlineSync = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    std::function<void()> popPage;
    std::function<QWidget*()> makeStatusPill;
};

// The parked phone orders, local or on the back end: the list type switch, the search, the
// table with open and delete, Refresh and Sync. The list refreshes every 20 s while it is open.
class PhoneOrdersPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kClearCartFirst =
        QStringLiteral("Either clear the cart or process it.");
    static inline const QString kNothingToSync =
        QStringLiteral("There are no pending orders to sync.");
    static inline const QString kSynced = QStringLiteral("Orders synced successfully.");

    explicit PhoneOrdersPage(PhoneOrdersPageDeps deps, QWidget* parent = nullptr)
        : PhoneOrdersPage(std::move(deps), false, parent) {}
    ~PhoneOrdersPage() override;

    QPushButton* syncButton() const { return m_sync; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* chip(PhoneOrderListType type) const;
    MySearchBar* searchBar() const { return m_searchBar; }
    // The rows shown: the search results while searching, else the loaded list.
    QList<PhoneOrderModel> shownRows() const;
    QList<QPushButton*> deleteButtons() const { return m_deleteButtons; }
    // A tap on the row at index (opens it).
    void tapRow(int index);
    // The delete confirmation of the row at index; the dialog is returned open.
    QWidget* askDelete(int index);
    QCoro::Task<void> handleSync();
    bool isPhone() const { return m_phone; }

protected:
    PhoneOrdersPage(PhoneOrdersPageDeps deps, bool phone, QWidget* parent);
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> start();
    QCoro::Task<void> refresh();
    QCoro::Task<void> sync();
    QCoro::Task<void> openRow(PhoneOrderModel row);
    QCoro::Task<void> deleteRow(PhoneOrderModel row, bool isLocal);
    void scheduleRebuild();
    void rebuildTable();
    void addDesktopRows(const QList<PhoneOrderModel>& rows);
    void addPhoneRows(const QList<PhoneOrderModel>& rows);
    // The delete button of the row at index, counted among deleteButtons().
    QPushButton* deleteButton(int index);
    void refreshSyncButton();
    void refreshChips();

    PhoneOrdersPageDeps m_deps;
    bool m_phone;
    bool m_syncing = false;
    bool m_rebuildPending = false;
    Debouncer* m_debouncer = nullptr;
    QTimer* m_refreshTimer = nullptr;
    MySearchBar* m_searchBar = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_sync = nullptr;
    QPushButton* m_offlineChip = nullptr;
    QPushButton* m_onlineChip = nullptr;
    QWidget* m_tableBox = nullptr;
    QVBoxLayout* m_tableColumn = nullptr;
    QList<QPushButton*> m_deleteButtons;
};

// The same page for phone-sized windows: smaller Sync, shorter headers, the table edge to edge.
class PhoneOrderPageMobile : public PhoneOrdersPage {
    Q_OBJECT
public:
    explicit PhoneOrderPageMobile(PhoneOrdersPageDeps deps, QWidget* parent = nullptr)
        : PhoneOrdersPage(std::move(deps), true, parent) {}
};

} // namespace view
