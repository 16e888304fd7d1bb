/*
 * Holds the decisions behind the table views as plain functions of their input: where a tap on a
 * table goes, which rows its bill shows, and what the checkout button reads. SplitCheck is the one
 * part with state: it keeps the latest key asked about and the answer for it, none until one
 * arrives. The button rule takes an optional answer of that same kind.
 */
#include "providers/table/active_orders_rules.h"

#include "model/html_entities.h"
#include "model/money.h"

namespace tables {

// In the move dialog only occupancy counts; elsewhere a cashier gets the active tap on a free
// table as well.
TableTap routeTableTap(bool occupied, bool isCashier, bool inMoveDialog) {
    if (inMoveDialog)
        return occupied ? TableTap::ActiveOnTap : TableTap::InactiveOnTap;
    return occupied || isCashier ? TableTap::ActiveOnTap : TableTap::InactiveOnTap;
}

ActiveTableBillViewModel ActiveTableBillViewModel::build(const BillInput& in) {
    using cartpanel::money;
    using cartpanel::TotalsRow;
    ActiveTableBillViewModel out;
    const model::OrderTotalModel& t = in.totals;
    const auto row = [&out](const QString& label, const QString& value) {
        out.rows.append({TotalsRow::Row, label, value});
    };
    // The deductions read as on the own cart: the voucher, the discount, the points, each in
    // brackets with its sign.
    if (const QString type = t.voucherType.value_or(QString()); !type.isEmpty())
        row(cartpanel::voucherLabel(type),
            QLatin1Char('(') + money(in.sign, t.lessVoucher.value_or(0)) + QLatin1Char(')'));
    // The test also proves that the optional holds a value, which the dereference below relies on;
    // the charge rows do the same.
    if (t.discountedAmount.value_or(0) > 0)
        row(in.merchantDiscountLabel,
            QLatin1Char('(') + money(in.sign, *t.discountedAmount) + QLatin1Char(')'));
    if (cartpanel::pointsApplied(in.pointsApply))
        row(QStringLiteral("Points (") + model::decodeHtmlEntities(in.pointsApply) +
                QLatin1Char(')'),
            QLatin1Char('(') + in.sign + in.pointsAmount + QLatin1Char(')'));
    if (in.hasLines)
        row(QStringLiteral("Subtotal"), money(in.sign, t.subtotal.value_or(0)));
    if (t.deliveryCharges.value_or(0) > 0)
        row(QStringLiteral("Delivery charge"), money(in.sign, *t.deliveryCharges));
    if (t.merchantPackagingCharge.value_or(0) > 0)
        row(QStringLiteral("Packaging charge"), money(in.sign, *t.merchantPackagingCharge));
    if (t.taxableTotal.value_or(0) > 0)
        row(t.taxLabel.value_or(QString()) + QLatin1Char(':'), money(in.sign, *t.taxableTotal));
    // Without lines there is no subtotal, total or buttons, though deduction and charge rows may
    // still have been added above.
    if (in.hasLines) {
        out.rows.append(
            {TotalsRow::Total, QStringLiteral("Total"), money(in.sign, t.total.value_or(0))});
        out.showButtons = true;
    }
    return out;
}

// A missing id and a blank one give the same key.
QString SplitCheck::keyFor(const std::optional<QString>& cartId) {
    return QStringLiteral("split-check-") + cartId.value_or(QString()).trimmed();
}

// Asking again with the same key keeps its answer; a new key clears it, so one cart's answer never
// stands for another.
void SplitCheck::ask(const QString& key) {
    if (key != m_key) {
        m_key = key;
        m_answer.reset();
    }
}

// An answer arriving after the key has moved on is dropped.
void SplitCheck::answer(const QString& key, bool splitInProgress) {
    if (key == m_key)
        m_answer = splitInProgress;
}

// The order of the checks matters: loading outranks a split being continued, and both outrank the
// stored answer. No answer yet looks like loading, and differs from a plain "no split" only in the
// flag.
CheckoutButtonState checkoutButtonState(bool activeCartLoading, bool continuingSplit,
                                        std::optional<bool> splitAnswer) {
    const QString proceed = QStringLiteral("Proceed");
    const QString split = QStringLiteral("Continue Split");
    if (activeCartLoading)
        return {CheckoutButtonState::Proceed, true, proceed};
    if (continuingSplit)
        return {CheckoutButtonState::ContinueSplit, true, split};
    if (!splitAnswer)
        return {CheckoutButtonState::Proceed, true, proceed};
    if (*splitAnswer)
        return {CheckoutButtonState::ContinueSplit, false, split};
    return {CheckoutButtonState::Proceed, false, proceed};
}

} // namespace tables
