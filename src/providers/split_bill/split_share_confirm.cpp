/*
 * Decides whether the typed amount and chosen method settle a share, giving a refusal text or the
 * amount to report.
 */
#include "providers/split_bill/split_share_confirm.h"

#include "model/whole_cents.h"

namespace split {

ShareConfirm checkShareConfirm(const QString& receivedText, Cents due, const QString& selectedCode,
                               bool optionsListEmpty) {
    ShareConfirm out;
    out.card = selectedCode == kCardCode;
    const Cents entered = model::wholeCents(receivedText.trimmed()).value_or(0);
    const bool methodChosen = optionsListEmpty || !selectedCode.isEmpty();
    // Whole cents on both sides: a 10.00 due is not met by "9.99".
    if (!out.card && entered < due)
        out.refusal = kShortAmount;
    else if (!methodChosen)
        out.refusal = kNoMethod;
    // Filled in beside a refusal too, so look at the refusal first. Cash of 20.00 for 12.50
    // reports 20.00, change included.
    out.amount = out.card ? due : entered;
    return out;
}

} // namespace split
