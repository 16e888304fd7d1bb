#pragma once

#include "view/table/table_deps.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace view {

// The merchant's tables, with a cashier's delete icons on free tables and the field and button
// that add one; a waiter only reads the list.
class AddTablePage : public QWidget {
    Q_OBJECT
public:
    AddTablePage(TableDeps deps, QWidget* homeContext, QWidget* parent = nullptr);
    ~AddTablePage() override;

    QLineEdit* nameField() const { return m_field; }
    QPushButton* addButton() const { return m_add; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void pressAdd();

    TableDeps m_deps;
    QPointer<QWidget> m_home;
    QVBoxLayout* m_list = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_add = nullptr;
    bool m_adding = false;
};

} // namespace view
