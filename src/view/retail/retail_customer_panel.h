/*
 * Declares the customer column of the retail home, whose widgets are made once and then follow the
 * shared providers. The getters hand out widgets that the column still owns.
 */
#pragma once

#include "model/customer_details_model.h"
#include "view/retail/retail_deps.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace view {

class CustomerPickerField;

// The right-hand column of the retail home: the Add Customer tile and the customer panel
// (picker, details, "Clear Customer", the points the order earns).
class RetailCustomerPanel : public QWidget {
    Q_OBJECT
public:
    RetailCustomerPanel(RetailDeps deps, QWidget* homeContext, QWidget* parent = nullptr);

    QToolButton* addCustomerTile() const { return m_tile; }
    QLabel* addCustomerLabel() const { return m_tileLabel; }
    CustomerPickerField* picker() const { return m_picker; }
    QPushButton* clearButton() const { return m_clear; }
    // The captions of the detail rows. They are deleted and made anew on each customer or order
    // change, so don't keep these pointers.
    QList<QLabel*> detailLabels() const { return m_details; }
    QLabel* earnLabel() const { return m_earn; }
    void choose(const model::CustomerDetailsModel& customer);
    void pressClear();
    // To be called again when the screen height changes; the column does not follow it by itself.
    void applySizes(double screenHeight);

private:
    void followTile();
    void followCustomer();

    RetailDeps m_deps;
    // Becomes null if the home is destroyed first.
    QPointer<QWidget> m_home;
    QWidget* m_tileBox = nullptr;
    QWidget* m_panelBox = nullptr;
    QToolButton* m_tile = nullptr;
    QLabel* m_tileLabel = nullptr;
    CustomerPickerField* m_picker = nullptr;
    QWidget* m_detailBox = nullptr;
    QList<QLabel*> m_details;
    QPushButton* m_clear = nullptr;
    QLabel* m_earn = nullptr;
};

} // namespace view
