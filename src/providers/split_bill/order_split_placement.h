/*
 * Gives the split engine its view of one OrderProvider for reading table bills and placing the
 * order. The provider is neither owned nor replaceable, so it has to exist whenever a method is
 * called.
 */
#pragma once

#include "providers/split_bill/split_bill_engine.h"

class OrderProvider;

namespace split {

// A finished split placed through the cart's own placements.
class OrderSplitPlacement : public SplitOrderPlacement {
public:
    explicit OrderSplitPlacement(OrderProvider& order) : m_order(order) {}

    bool isQueuedMode() const override;
    bool isTableServerCart() const override;
    QCoro::Task<Refreshed> refreshTableCart(QString cartKey, QString tableNumber) override;
    QCoro::Task<Refreshed> readTableBill(QString cartKey, QString tableNumber) override;
    QCoro::Task<bool> placeSplitOrder(QString tableNumber, model::Json paymentDetail,
                                      QString primaryCode, bool queued) override;
    void setSplitInProgress(bool value) override;

private:
    OrderProvider& m_order;
};

} // namespace split
