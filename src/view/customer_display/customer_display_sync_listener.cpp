/*
 * Turns each change signal of the order provider into one call of the send function, with data
 * built anew from the order, so no cart is kept here.
 */
#include "view/customer_display/customer_display_sync_listener.h"

#include "providers/customer_display/customer_display_data_builder.h"
#include "providers/order/order_provider.h"

#include <QVBoxLayout>

namespace view {

CustomerDisplaySyncListener::CustomerDisplaySyncListener(QWidget* child, OrderProvider* order,
                                                         Send send, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_order(order)
    , m_send(std::move(send)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    if (m_order)
        connect(m_order, &OrderProvider::changed, this, &CustomerDisplaySyncListener::sync);
    sync();
}

void CustomerDisplaySyncListener::sync() {
    // Either may be absent: the guarded pointer turns null once the provider is deleted, and
    // calling an empty function would throw.
    if (!m_order || !m_send)
        return;
    m_send(buildCustomerDisplayData(customerDisplaySourceOf(*m_order)));
}

} // namespace view

#include "moc_customer_display_sync_listener.cpp"
