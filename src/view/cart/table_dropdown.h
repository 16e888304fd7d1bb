#pragma once

#include "view/cart/cart_deps.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace view {

// The cart's picker of free tables: "Table" with a "Clear table" link while one is chosen, then
// a spinner while the tables load, the drop-down of their names, or "No Tables". Choosing one
// selects it, switches to dine-in and loads that table's cart.
class TableDropdown : public QWidget {
    Q_OBJECT
public:
    TableDropdown(bool isActiveOrdersDropdown, CartDeps deps, QWidget* parent = nullptr);
    QComboBox* combo() const { return m_combo; }
    QPushButton* clearLink() const { return m_clear; }

private:
    void refresh();
    void choose(int index);

    bool m_activeOrders;
    CartDeps m_deps;
    QComboBox* m_combo = nullptr;
    QPushButton* m_clear = nullptr;
    QLabel* m_state = nullptr;
    bool m_filling = false;
};

} // namespace view
