#include "providers/order/order_provider.h"

#include "providers/order/order_provider_internal.h"

#include <QPointer>

#include <exception>

// A plus or minus names its line by row id and sends a count worked out from the line as drawn.
// Taps that arrive while the first one's update runs would send that same count again (or one
// built on a line the update is replacing), so they are dropped until it ends.

bool OrderProvider::claimRowCountUpdate(const QString& rowId) {
    if (rowId.isEmpty())
        return true; // nothing names the line: nothing to hold
    if (m_rowsCountUpdating.contains(rowId))
        return false;
    m_rowsCountUpdating.insert(rowId);
    return true;
}

QCoro::Task<void> OrderProvider::countUpdateThenRelease(QString catId, int index,
                                                        bool isIncremented, QString itemId,
                                                        model::OnlineCartItem previousItem,
                                                        QString rowId, QString tableNo) {
    const QPointer<OrderProvider> self(this);
    try {
        co_await updateCartItemCountOnline(catId, index, isIncremented, m_isPhoneOrder, itemId,
                                           previousItem, rowId, tableNo);
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "quantity change failed:" << error.what();
    }
    if (self)
        m_rowsCountUpdating.remove(rowId);
}
