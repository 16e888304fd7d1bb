#pragma once

#include "providers/table/active_orders_rules.h"
#include "view/table/table_deps.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class QDialog;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace view {

class TableGridView;

// "Proceed" (the bill becomes the main cart) or "Continue Split" when a split of this bill was
// started on this device, which resumes it on the split screen.
class ActiveOrdersCheckoutButton : public QPushButton {
    Q_OBJECT
public:
    ActiveOrdersCheckoutButton(TableDeps deps, QWidget* homeContext,
                               std::function<void()> onProceed, QWidget* parent = nullptr);
    tables::CheckoutButtonState state() const { return m_state; }
    // Runs "Proceed"; a tap while one runs is ignored.
    QCoro::Task<void> proceed();
    // "Continue Split": the table's split resumes on the split screen.
    QCoro::Task<void> continueSplit();

private:
    void refresh();
    void show(const tables::CheckoutButtonState& state);

    TableDeps m_deps;
    QPointer<QWidget> m_home;
    std::function<void()> m_onProceed;
    tables::SplitCheck m_check;
    tables::CheckoutButtonState m_state;
    bool m_isContinuingSplit = false;
    bool m_proceeding = false;
};

// Opens the dialog that moves the open order of the table shown to a free table; returns it.
QDialog* tableChangePopup(QWidget* context, TableDeps deps, const QString& currentName);

// The "Table orders" screen: the grid of tables, or one table's bill with "Change Table" and the
// checkout button. Everything shown lives in the state objects.
class ActiveOrdersPage : public QWidget {
    Q_OBJECT
public:
    ActiveOrdersPage(TableDeps deps, QWidget* homeContext, QWidget* parent = nullptr)
        : ActiveOrdersPage(std::move(deps), homeContext, false, parent) {}

    TableGridView* grid() const { return m_grid; }
    QWidget* billView() const { return m_bill; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* changeTableButton() const { return m_changeTable; }
    ActiveOrdersCheckoutButton* checkoutButton() const { return m_checkout; }
    // The back control: a table's bill goes back to the grid; the grid closes the screen.
    void back();

protected:
    ActiveOrdersPage(TableDeps deps, QWidget* homeContext, bool phone, QWidget* parent);
    void mousePressEvent(QMouseEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void openTable(const QString& id);

    TableDeps m_deps;
    QPointer<QWidget> m_home;
    bool m_phone;
    bool m_rebuildPending = false;
    QStackedWidget* m_stack = nullptr;
    TableGridView* m_grid = nullptr;
    QPushButton* m_refresh = nullptr;
    QWidget* m_bill = nullptr;
    QVBoxLayout* m_billColumn = nullptr;
    QPushButton* m_changeTable = nullptr;
    ActiveOrdersCheckoutButton* m_checkout = nullptr;
};

// The phone-size form: no legend, and "Proceed" ends on the cart tab.
class ActiveOrdersPageMobile : public ActiveOrdersPage {
    Q_OBJECT
public:
    ActiveOrdersPageMobile(TableDeps deps, QWidget* homeContext, QWidget* parent = nullptr)
        : ActiveOrdersPage(std::move(deps), homeContext, true, parent) {}
};

} // namespace view
