/*
 * Works out the retail home's rows, buttons and customer changes from the values passed in,
 * keeping no state between calls. The totals start as the cart panel's rows and are then
 * relabelled and thinned. decideActions says which controls are offered; decideProceed checks
 * lines, user type and split again at the tap, so it does not rely on what was drawn. Redeemed
 * points link the parts: they select the points row and can refuse a change of customer.
 */
#include "providers/retail/retail_home_rules.h"

#include "model/html_entities.h"
#include "model/number_text.h"
#include "providers/cart_panel/cart_line_model.h"

namespace retail {

QList<StartupLoad> startupLoads(bool fromLogin, bool integrityCheckSucceeded) {
    QList<StartupLoad> loads{StartupLoad::Tables, StartupLoad::MerchantInfo,
                             StartupLoad::PaymentOptions, StartupLoad::Categories};
    // Login with a failed check gives six loads, Refresh fifth and Bluetooth last; any other
    // combination gives five.
    if (fromLogin && !integrityCheckSucceeded)
        loads.append(StartupLoad::Refresh);
    loads.append(StartupLoad::Bluetooth);
    return loads;
}

const char* startupLoadName(StartupLoad load) {
    switch (load) {
    case StartupLoad::Tables:
        return "tables";
    case StartupLoad::MerchantInfo:
        return "merchantInfo";
    case StartupLoad::PaymentOptions:
        return "paymentOptions";
    case StartupLoad::Categories:
        return "categories";
    case StartupLoad::Refresh:
        return "refresh";
    case StartupLoad::Bluetooth:
        return "bluetooth";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

QList<cartpanel::TotalsRow> totalsRows(const cartpanel::TotalsInput& in) {
    QList<cartpanel::TotalsRow> rows = cartpanel::totalsRows(in, false);
    // first() needs a non-empty list, so this relies on the cart panel returning at least one row.
    rows.first().label = QStringLiteral("Item Total");
    for (int i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].kind == cartpanel::TotalsRow::Divider &&
            rows[i + 1].kind == cartpanel::TotalsRow::Divider) {
            rows.removeAt(i);
            // The pair's second divider has moved to i, so the same index removes it too.
            rows.removeAt(i);
            break;
        }
    }
    const QString amount = in.pointsAmount;
    const bool amountShown =
        !amount.isEmpty() && amount != QLatin1String("0") && amount != QLatin1String("0.00");
    if (!amountShown)
        rows.removeIf([](const cartpanel::TotalsRow& row) {
            // The row is recognised by its label alone: if the cart panel rewords it, the row
            // stays on show without an amount.
            return row.label.startsWith(QLatin1String("Points ("));
        });
    return rows;
}

ActionView decideActions(const ActionInput& in) {
    ActionView view;
    // Until the cart is loaded the default view stands, with no rows and no buttons.
    if (!in.isLoaded)
        return view;
    const bool applied = cartpanel::pointsApplied(in.pointsApply);
    const bool customer = !in.customerClientId.isEmpty();
    view.pointsLabel = in.voucherPointsAllowed && customer && !applied && in.hasLines;
    // Removing points is offered even without lines, but redeeming needs lines and points from
    // either source. With lines, a customer and both balances at 0, the label shows while the row
    // stays None.
    if (in.voucherPointsAllowed && customer) {
        if (applied)
            view.pointsRow = cartpanel::PointsRow::RemovePoints;
        else if (in.hasLines && (in.cartAvailablePoints != 0 || in.customerAvailablePoints > 0))
            view.pointsRow = cartpanel::PointsRow::RedeemInput;
    }
    if (in.voucherPointsAllowed) {
        if (!in.voucherType.isEmpty())
            view.voucherRow = cartpanel::VoucherRow::RemoveVoucher;
        else if (in.hasLines)
            view.voucherRow = cartpanel::VoucherRow::VoucherInput;
    }
    view.resetAndClear = in.hasLines;
    // A running split withholds only the whole-bill button; a cashier can still reach the split
    // payment.
    view.proceed = in.hasLines && !in.splitInProgress;
    view.splitPayment = in.hasLines && cartpanel::isCashier(in.userType);
    view.splitBanner = in.splitInProgress;
    return view;
}

ProceedDecision decideProceed(bool hasLines, const QString& storedUserType, double total,
                              bool queued, bool splitInProgress) {
    // The order decides which refusal is reported: an empty cart wins over a wrong user type, and
    // that over a split. Refusals keep the default amount 0.
    if (!hasLines)
        return {ProceedStep::EmptyCart};
    if (!cartpanel::isCashier(storedUserType))
        return {ProceedStep::NotCashier};
    if (splitInProgress)
        return {ProceedStep::SplitInProgress};
    if (total > 0)
        return {ProceedStep::Pay, total, queued};
    return {ProceedStep::NegativeTotal};
}

bool addCustomerEnabled(bool cartKeptLocally, bool queued) {
    return !(cartKeptLocally && queued);
}

QString customerLabel(const model::CustomerDetailsModel& customer) {
    // The client id alone marks the empty customer, so a name without an id still gives an empty
    // label.
    if (customer.clientId.isEmpty())
        return QString();
    return customer.firstName + QLatin1Char(' ') + customer.lastName + QStringLiteral(" (") +
           customer.emailAddress + QLatin1Char(')');
}

QList<DetailRow> customerDetailRows(const model::CustomerDetailsModel& customer) {
    // First name and email keep their rows even when blank; last name and phone appear only when
    // filled.
    QList<DetailRow> rows{{QStringLiteral("Customer First Name: "), customer.firstName}};
    if (!customer.lastName.isEmpty())
        rows.append({QStringLiteral("Customer Last Name: "), customer.lastName});
    rows.append({QStringLiteral("Customer Email: "), customer.emailAddress});
    if (!customer.contactPhone.isEmpty())
        rows.append({QStringLiteral("Customer Phone: "), customer.contactPhone});
    return rows;
}

CustomerChange chooseCustomer(bool hasLines, const QString& pointsApply,
                              const QString& currentClientId, const QString& chosenClientId) {
    if (!hasLines)
        return CustomerChange::Apply;
    // Choosing the same customer again passes despite redeemed points and reloads the cart.
    if (cartpanel::pointsApplied(pointsApply) && chosenClientId != currentClientId)
        return CustomerChange::Refused;
    return CustomerChange::ApplyAndReload;
}

CustomerChange clearCustomer(bool hasLines, const QString& pointsApply) {
    if (!hasLines)
        return CustomerChange::Apply;
    if (cartpanel::pointsApplied(pointsApply))
        return CustomerChange::Refused;
    return CustomerChange::ApplyAndReload;
}

ResultPrice resultPrice(const model::ItemModel& entry) {
    ResultPrice out;
    if (entry.prices.isEmpty())
        return out;
    const model::Price& p = entry.prices.first();
    const QString size = p.size.value_or(QString());
    // With amount "2.50", size "kg" and variablePrice "1", a variable price reads "2.50 per 1 kg"
    // and a fixed one "kg 2.50".
    const auto text = [&](const QString& amount) {
        const QString shown = model::decodeHtmlEntities(amount);
        if (p.isVariablePrice())
            return shown + QStringLiteral(" per ") + p.variablePrice + QLatin1Char(' ') + size;
        return size + QLatin1Char(' ') + shown;
    };
    out.regular = text(p.formattedPrice.value_or(QStringLiteral("0.0")));
    out.discounted = text(p.formattedDiscountPrice.value_or(QStringLiteral("0.0")));
    // The discounted text is filled even without an offer, for example "kg 0.0", so callers must
    // test onOffer before showing it.
    out.onOffer = p.discountPrice.has_value() && *p.discountPrice != 0;
    return out;
}

QString quantityPrefill(const model::OnlineCartItem& line) {
    // A missing or unreadable amount counts as 0; 0.25 times a quantity of 3 gives "0.75".
    const double amount = model::readRealNumber(line.variablePrice.value_or(QString())).value_or(0);
    return cartline::formatShortestDouble(amount * static_cast<double>(line.qty));
}

} // namespace retail
