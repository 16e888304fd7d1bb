#pragma once

#include "providers/split_bill/split_bill_engine.h"

namespace split {

inline const QString kShortAmount = QStringLiteral("Entered amount is less than the split amount");
inline const QString kNoMethod = QStringLiteral("Please select a payment method");

// "Confirm" of the share payment dialog: a refusal to show, or the amount to report.
struct ShareConfirm {
    std::optional<QString> refusal;
    Cents amount = 0;
    bool card = false;
};
// The received text is read in whole cents; text that is no finite number counts 0.
ShareConfirm checkShareConfirm(const QString& receivedText, Cents due, const QString& selectedCode,
                               bool optionsListEmpty);

} // namespace split
