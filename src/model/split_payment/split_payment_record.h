#pragma once

#include "model/iso_date.h"
#include "model/json_read.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace model {

// One paid share of a split bill, kept in the split session's header payload under
// "split_payments".
struct SplitPaymentRecord {
    // Line number -> quantity paid for, in the order they were given.
    using ItemQuantities = QList<std::pair<qint64, qint64>>;

    qint64 personId = 0; // 0 for the balance share
    QString personName;
    double amount = 0.0;
    QString paymentType;
    IsoDateTime paidAt;
    std::optional<ItemQuantities> items; // only in the split by items

    // Lenient about absent keys; fails on values of the wrong kind.
    static SplitPaymentRecord fromJson(const Json& json);
    Json toJson() const;

    friend bool operator==(const SplitPaymentRecord&, const SplitPaymentRecord&) = default;
};

} // namespace model
