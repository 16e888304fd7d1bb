#pragma once

#include "model/orders_model.h"
#include "ui/icons.h"

#include <QFont>
#include <QFrame>
#include <QList>

class QPushButton;
class QLabel;

namespace view {

// One order of the day's list: number and status badge, quantity, time and total, payment and
// order type chips, and for an online order its status actions. A tap anywhere but on an action
// opens the order.
class OrderCard : public QFrame {
    Q_OBJECT
public:
    OrderCard(model::OrdersModel order, bool isMobile, QWidget* parent = nullptr);

    const model::OrdersModel& order() const { return m_order; }
    const QList<QPushButton*>& actionButtons() const { return m_actions; }
    QLabel* badge() const { return m_badge; }

signals:
    void tapped(const QString& orderId);
    void actionRequested(const QString& key);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    model::OrdersModel m_order;
    QList<QPushButton*> m_actions;
    QLabel* m_badge = nullptr;
};

// A small tinted card with a title and a value in its accent colour.
QFrame* orderSummaryMetricCard(const QString& title, const QString& value, quint32 accent,
                               ui::Icon glyph);

// A label in the order screens' type: size in pixels, colour, weight.
QLabel* orderText(const QString& value, int size, quint32 colour,
                  QFont::Weight weight = QFont::Normal, bool wrap = false);

// An action button: its icon and label on its colour.
QPushButton* orderActionButton(const QString& key, const QString& label);

} // namespace view
