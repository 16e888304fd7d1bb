/*
 * Lets the user pick a free table and loads its cart, with the table provider holding the list and
 * the selection. Each change of that provider runs refresh(), which rebuilds the rows and marks
 * the selected one. A pick runs choose(), which stores the selection in the provider first, then
 * switches the order to dine-in where needed, and loads the cart last. The loading coroutine holds
 * the order state through a QPointer, so it can outlast this widget.
 */
#include "view/cart/table_dropdown.h"

#include "view/cart/cart_helper.h"

#include "providers/order/order_provider.h"
#include "providers/table/table_provider.h"
#include "ui/icons.h"
#include "utils/user_feedback.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace view {

namespace {
// Parameters, not captures: the coroutine outlives the call that starts it.
QCoro::Task<void> loadTableCart(QPointer<OrderProvider> order, QString tableNo) {
    if (!order)
        co_return;
    OrderProvider::LoadCartOptions options;
    options.tableNo = tableNo;
    co_await order->loadCart(options);
}
} // namespace

TableDropdown::TableDropdown(bool isActiveOrdersDropdown, CartDeps deps, QWidget* parent)
    : QWidget(parent)
    , m_activeOrders(isActiveOrdersDropdown)
    , m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("tableDropdown"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Table"), this);
    label->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600; color: #344054;"));
    header->addWidget(label);
    header->addStretch(1);
    m_clear = new QPushButton(QStringLiteral("Clear table"), this);
    ui::setIcon(m_clear, ui::Icon::Close, QColor(0xF0, 0x44, 0x38), 12);
    m_clear->setObjectName(QStringLiteral("clearTableLink"));
    m_clear->setFlat(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setStyleSheet(QStringLiteral("QPushButton { color: #F04438; font-size: 12px; "
                                          "font-weight: 600; border: none; }"));
    connect(m_clear, &QPushButton::clicked, this,
            [this] { QCoro::connect(CartHelper::clearTable(m_deps), this, [] {}); });
    header->addWidget(m_clear);
    column->addLayout(header);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("tableCombo"));
    m_combo->setStyleSheet(QStringLiteral("QComboBox { background: #F0F1F4; border-radius: 8px; "
                                          "padding: 10px; font-size: 16px; }"));
    // activated comes only from the user's own pick, not from setCurrentIndex() in refresh(). It
    // also comes when the current row is picked again, which loads that cart once more.
    connect(m_combo, &QComboBox::activated, this, &TableDropdown::choose);
    column->addWidget(m_combo);
    m_state = new QLabel(this);
    m_state->setStyleSheet(QStringLiteral("font-size: 16px; color: #667085;"));
    column->addWidget(m_state);
    connect(m_deps.tables, &TableProvider::changed, this, &TableDropdown::refresh);
    refresh();
}

// The drop-down and the state label exclude each other: the list shows only when loading is over
// and there are rows, the label in all other cases.
void TableDropdown::refresh() {
    TableProvider& tables = *m_deps.tables;
    m_clear->setVisible(TableProvider::isTableChosen(tables.selectedInactiveTableName()));
    const bool loading = tables.isLoadingInactiveTables();
    const bool any = !tables.inactiveCartTables().isEmpty();
    m_combo->setVisible(!loading && any);
    m_state->setVisible(loading || !any);
    m_state->setText(loading ? QStringLiteral("Loading\u2026") : QStringLiteral("No Tables"));
    // While this is set, choose() ignores calls, so replacing the rows can't select a table.
    m_filling = true;
    m_combo->clear();
    // Rows are told apart by id: two tables may share a name.
    int current = -1;
    const QList<model::TableDetailsModel>& rows = tables.inactiveCartTables();
    for (int i = 0; i < rows.size(); ++i) {
        m_combo->addItem(rows[i].name);
        if (current < 0 && rows[i].name == tables.selectedInactiveTableName() &&
            rows[i].id == tables.selectedInactiveTable().id)
            current = i;
    }
    // Without an id match the first row of the same name is taken; if there is none either,
    // findText() gives -1 and no row is current. Setting this explicitly matters because a combo
    // box makes its first added row current by itself.
    m_combo->setCurrentIndex(current >= 0 ? current
                                          : m_combo->findText(tables.selectedInactiveTableName()));
    m_filling = false;
}

// The index counts rows of the provider's list, which refresh() adds in the same order; the range
// check covers a list that has become shorter since.
void TableDropdown::choose(int index) {
    if (m_filling)
        return;
    OrderProvider* order = m_deps.order;
    TableProvider* tables = m_deps.tables;
    if (index < 0 || index >= tables->inactiveCartTables().size())
        return;
    // A copy, so that the row stays valid whatever selecting it does to the provider's list.
    const model::TableDetailsModel row = tables->inactiveCartTables().at(index);
    const QString name = row.name;
    tables->selectInactiveTable(row);
    // Read back after the selection, so this must follow selectInactiveTable(). The cart is
    // requested by the table's id, not its name.
    const QString tableNo = tables->selectedInactiveTable().id;
    const QPointer<OrderProvider> guarded(order);
    const auto load = [guarded, tableNo] { loadTableCart(guarded, tableNo); };
    // The cart loads only after the switch to dine-in has finished, and only if this widget still
    // exists then. The "select a table" entry never switches the category.
    if (name != TableProvider::kSelectATable && order->orderCategory() != OrderCategory::dinein) {
        QCoro::connect(order->handleOnCategoryChange(OrderCategory::dinein, true), this,
                       [load] { load(); });
        return;
    }
    load();
}

} // namespace view

#include "moc_table_dropdown.cpp"
