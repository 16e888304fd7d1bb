#pragma once

#include "model/customer_details_model.h"

#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <chrono>

class CustomerInfoProvider;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace retail {
class CustomerSearchBox;
}

namespace view {

// The person-with-a-plus icon of the add-customer buttons, drawn in `color`.
QIcon personPlusIcon(const QColor& color);
// An add-customer button as it looks enabled (orange, white icon) or not (grey, light grey icon).
void showAddCustomerButton(QToolButton* button, bool enabled, int radius);

// A searchable customer picker: the field shows the chosen customer's label; a tap opens a menu
// (at most 350 px high) with a search box over the entries that CustomerInfoProvider's search
// returns, asked when the menu opens and again once typing has rested for `searchDelay`.
class CustomerPickerField : public QWidget {
    Q_OBJECT
public:
    CustomerPickerField(CustomerInfoProvider* customers, std::chrono::milliseconds searchDelay,
                        QWidget* parent = nullptr);
    ~CustomerPickerField() override;

    void openMenu();
    bool isMenuOpen() const;
    QFrame* menu() const { return m_menu; }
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

    QPushButton* m_field = nullptr;
    QPointer<QFrame> m_menu;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    retail::CustomerSearchBox* m_box = nullptr;
};

} // namespace view
