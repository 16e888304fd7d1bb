#pragma once

#include "model/customer_details_model.h"
#include "view/retail/retail_deps.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace retail {
class CustomerSearchBox;
}

namespace view {

// The drop-down of the customer panel: the chosen customer's label; a tap opens a menu with a
// search box over the entries that CustomerInfoProvider's search returns.
class RetailCustomerPicker : public QWidget {
    Q_OBJECT
public:
    RetailCustomerPicker(const RetailDeps& deps, QWidget* parent = nullptr);
    ~RetailCustomerPicker() override;

    void openMenu();
    bool isMenuOpen() const;
    QLineEdit* searchField() const { return m_search; }
    QListWidget* entryList() const { return m_list; }
    retail::CustomerSearchBox& box() const { return *m_box; }
    QPushButton* field() const { return m_field; }
    // Chooses the entry at row of the menu's list.
    void chooseRow(int row);

signals:
    void chosen(const model::CustomerDetailsModel& customer);

private:
    void showEntries();

    RetailDeps m_deps;
    QPushButton* m_field = nullptr;
    QPointer<QFrame> m_menu;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    retail::CustomerSearchBox* m_box = nullptr;
};

// The right-hand column of the retail home: the Add Customer tile and the customer panel
// (picker, details, "Clear Customer", the points the order earns).
class RetailCustomerPanel : public QWidget {
    Q_OBJECT
public:
    RetailCustomerPanel(RetailDeps deps, QWidget* homeContext, QWidget* parent = nullptr);

    QToolButton* addCustomerTile() const { return m_tile; }
    QLabel* addCustomerLabel() const { return m_tileLabel; }
    RetailCustomerPicker* picker() const { return m_picker; }
    QPushButton* clearButton() const { return m_clear; }
    QList<QLabel*> detailLabels() const { return m_details; }
    QLabel* earnLabel() const { return m_earn; }
    void choose(const model::CustomerDetailsModel& customer);
    void pressClear();
    void applySizes(double screenHeight);

private:
    void followTile();
    void followCustomer();
    bool cartHasLines() const;

    RetailDeps m_deps;
    QPointer<QWidget> m_home;
    QWidget* m_tileBox = nullptr;
    QWidget* m_panelBox = nullptr;
    QToolButton* m_tile = nullptr;
    QLabel* m_tileLabel = nullptr;
    RetailCustomerPicker* m_picker = nullptr;
    QWidget* m_detailBox = nullptr;
    QList<QLabel*> m_details;
    QPushButton* m_clear = nullptr;
    QLabel* m_earn = nullptr;
};

} // namespace view
