#pragma once

#include "providers/customer_display/customer_display_cart_data.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class OrderProvider;

namespace view {

// Shows its child unchanged; it exists to hand the customer display a fresh copy of the cart
// whenever the cart engine announces a change, and once when it is made.
class CustomerDisplaySyncListener : public QWidget {
    Q_OBJECT
public:
    using Send = std::function<void(const CustomerDisplayCartData&)>;

    CustomerDisplaySyncListener(QWidget* child, OrderProvider* order, Send send,
                                QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

private:
    void sync();

    QWidget* m_child;
    QPointer<OrderProvider> m_order;
    Send m_send;
};

} // namespace view
