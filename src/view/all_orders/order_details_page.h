#pragma once

#include "model/order_data_model.h"
#include "view/drawer_pages/drawer_pages_deps.h"

#include <QWidget>

#include <QCoroTask>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace view {

// The status actions of an online order as buttons; none for a till order or a status without
// actions.
class WebOrderActionButtons : public QWidget {
    Q_OBJECT
public:
    WebOrderActionButtons(const model::OrderDataModel& order, bool isMobile,
                          QWidget* parent = nullptr);
    const QList<QPushButton*>& buttons() const { return m_buttons; }

signals:
    void actionRequested(const QString& key);

private:
    QList<QPushButton*> m_buttons;
};

// One order's details: references, customer and delivery, status, lines with add-ons, charges
// and totals, its status actions and "Print". It shows and prints the order it was opened with;
// a reload of that order (after a status action) redraws it, loads of other orders do not.
class OrderDetailsPage : public QWidget {
    Q_OBJECT
public:
    OrderDetailsPage(DrawerPagesDeps deps, model::OrderDataModel order, QWidget* parent = nullptr);

    const model::OrderDataModel& order() const { return m_order; }
    bool isMobile() const { return m_mobile; }
    QPushButton* printButton() const { return m_print; }
    WebOrderActionButtons* actionButtons() const { return m_actions; }
    QWidget* body() const { return m_body; }

    QCoro::Task<void> print();
    QCoro::Task<void> runAction(QString key);

protected:
    OrderDetailsPage(DrawerPagesDeps deps, model::OrderDataModel order, bool mobile,
                     QWidget* parent);

private:
    void redraw();
    QWidget* infoColumn();
    QWidget* itemsColumn();

    DrawerPagesDeps m_deps;
    model::OrderDataModel m_order;
    QString m_sign; // decoded
    bool m_mobile = false;
    std::shared_ptr<bool> m_printing = std::make_shared<bool>(false);
    QVBoxLayout* m_outer = nullptr;
    QWidget* m_body = nullptr;
    QPushButton* m_print = nullptr;
    WebOrderActionButtons* m_actions = nullptr;
};

class OrderDetailsPageMobile : public OrderDetailsPage {
    Q_OBJECT
public:
    OrderDetailsPageMobile(DrawerPagesDeps deps, model::OrderDataModel order,
                           QWidget* parent = nullptr);
};

} // namespace view
