#pragma once

#include "model/json_read.h"
#include "model/pending_cart/cart_header_snapshot.h"

#include <QList>
#include <QString>

namespace split {

// One split that was started and not placed, as its tile in the offline orders lists it.
struct SplitProgressTile {
    QString title;
    QString subtitle;
    int payments = 0;
    int people = 0;
    double paid = 0.0;
    double total = 0.0;
    QString sign;
    QString mode;
    bool serverTableCart = false;
    QString table;
};
SplitProgressTile splitProgressTile(const model::CartHeaderSnapshot& header);

// The shares of a split-paid order: "Payment 1" and "CASH · 12.50".
struct PaymentHistoryRow {
    QString label;
    QString value;
};
QList<PaymentHistoryRow> paymentHistoryRows(const model::Json& payload);

} // namespace split
