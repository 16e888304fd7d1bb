/*
 * Works out what the cart panel shows from plain values, without a widget. decide() turns a
 * PanelInput into a PanelView that says which rows, labels, buttons and banners appear. For the
 * totals, totalsInputOf() first gathers the amounts from the order provider and totalsRows() then
 * lays them out in display order. The remaining functions supply line sums, refusal messages and
 * the customer summary.
 */
#include "providers/cart_panel/cart_panel_model.h"

#include "model/html_entities.h"
#include "model/number_text.h"
#include "providers/order/order_provider.h"
#include "utils/text_helpers.h"

#include <algorithm>
#include <cmath>

namespace cartpanel {

namespace {
// A table name equal to this text counts as no table, just like an empty name.
const QString kSelectATable = QStringLiteral("Select a table");

// Unreadable, infinite and NaN texts become 0, so one bad add-on cannot spoil a whole line total.
double numberOr0(const QString& text) {
    const std::optional<double> value = model::readRealNumber(text);
    return value && std::isfinite(*value) ? *value : 0.0;
}
} // namespace

bool isWaiter(const QString& userType) {
    return userType.toLower() == QLatin1String("waiter");
}
bool isCashier(const QString& userType) {
    return userType.toLower() == QLatin1String("cashier");
}
bool isTableChosen(const QString& name) {
    return !name.isEmpty() && name != kSelectATable;
}
QString voucherLabel(const QString& voucherType) {
    // Decoded first, so that a percent sign written as an entity still meets the '%' test below.
    QString kind = model::decodeHtmlEntities(voucherType).trimmed();
    if (kind.isEmpty())
        return QStringLiteral("Less Voucher");
    if (kind.endsWith(u'%')) {
        // "10%" loses its sign, reads as 10 and ends as "Less Voucher (10.00%)". A rate that
        // cannot be read keeps its decoded text.
        const std::optional<double> rate = model::readRealNumber(kind.chopped(1).trimmed());
        if (rate && std::isfinite(*rate))
            kind = model::fixedDecimals(*rate, 2) + u'%';
    }
    return QStringLiteral("Less Voucher (") + kind + u')';
}

bool pointsApplied(const QString& pointsApply) {
    return !pointsApply.isEmpty() && pointsApply != QLatin1String("0");
}

bool isQueued(const PanelInput& in, QueuedRule rule) {
    // Under CashierOnly a waiter never counts as queued, even offline; under AnyUser the offline
    // switch and the connection alone decide.
    if (rule == QueuedRule::CashierOnly && !isCashier(in.userType))
        return false;
    return in.offlineMode || !in.connected;
}

bool shouldShowVoucherPointsFields(const QString& userType, bool queued, bool isPhoneOrder,
                                   const std::optional<QString>& cartId,
                                   const std::optional<QString>& localCartId) {
    if (queued)
        return false;
    // A phone order needs a back-end cart for these fields: a missing or empty id, or one equal to
    // the local cart's, hides them even from a cashier.
    if (isPhoneOrder && (!cartId || cartId->isEmpty() || cartId == localCartId))
        return false;
    return isCashier(userType);
}

PanelView decide(const PanelInput& in, QueuedRule rule) {
    PanelView view;
    if (!in.isLoaded) {
        // The other fields keep their PanelView defaults until the cart has loaded.
        view.spinnerOnly = true;
        return view;
    }
    const bool queued = isQueued(in, rule);
    const bool waiter = isWaiter(in.userType);
    view.queuedBanner = queued;
    // On a phone order the picker needs the ready-to-pay switch to be both shown and on; a waiter
    // never gets it.
    view.customerPicker =
        !waiter && (!in.isPhoneOrder || (in.showReadyToPaySwitch && in.readyToPay));
    view.customerSummary = in.isPhoneOrder;
    if (!queued)
        view.tableHeader = waiter
                               ? TableHeader::Picker
                               : (isTableChosen(in.selectedTableName) ? TableHeader::NameWithClear
                                                                      : TableHeader::None);
    // Groups as (AnyUser or waiter) ? 10 : 40, so 40 is left for users other than waiters under
    // CashierOnly.
    view.gapAboveLines = rule == QueuedRule::AnyUser || waiter ? 10 : 40;

    const bool applied = pointsApplied(in.pointsApply);
    const bool customer = !in.customerClientId.isEmpty();
    view.pointsLabel = in.voucherPointsAllowed && customer && !applied;
    // Applied points can be removed even without a customer or lines. Otherwise a customer with
    // points from either source is needed, plus lines to redeem against: 0 customer points and 20
    // cart points with lines give the input row.
    if (in.voucherPointsAllowed &&
        (applied || (customer && (in.customerAvailablePoints > 0 || in.cartAvailablePoints > 0)))) {
        if (applied)
            view.pointsRow = PointsRow::RemovePoints;
        else if (in.hasLines)
            view.pointsRow = PointsRow::RedeemInput;
    }
    // A voucher already on the cart stays removable after the last line is gone, while entering a
    // new one needs lines.
    if (in.voucherPointsAllowed) {
        if (!in.voucherType.isEmpty())
            view.voucherRow = VoucherRow::RemoveVoucher;
        else if (in.hasLines)
            view.voucherRow = VoucherRow::VoucherInput;
    }

    view.resetAndClear = in.hasLines;
    if (in.hasLines)
        view.clearLabel = isTableChosen(in.selectedTableName) ? QStringLiteral("Save Table")
                                                              : QStringLiteral("Clear Cart");
    // During a split the label is left unset. Otherwise a waiter always gets "Proceed", and so
    // does an order in the phone category until it is ready to pay.
    if (in.hasLines && !in.splitInProgress)
        view.greenButton = waiter || (in.phoneCategory && !in.readyToPay)
                               ? QStringLiteral("Proceed")
                               : QStringLiteral("Pay Now");
    view.splitButton = isCashier(in.userType) && in.hasLines;
    view.splitBanner = in.splitInProgress;
    return view;
}

QString money(const QString& sign, double amount) {
    // QString::number() ignores the system locale, so 1234.5 with "$" is "$1234.50" everywhere,
    // without a group separator.
    return sign + QString::number(amount, 'f', 2);
}

double addonSum(const model::OnlineCartItem& line) {
    double sum = 0;
    for (const model::OnlineCartSubItem& addon : line.subItem)
        sum += numberOr0(addon.addonQty) * numberOr0(addon.addonPrice);
    return sum;
}

double lineTotal(const model::OnlineCartItem& line) {
    // Add-ons are added once per line, not per unit: 2 units at 5.00 with one add-on of 1 x 1.50
    // give 10.00 + 1.50 = 11.50.
    return line.discountedPrice * static_cast<double>(line.qty) + addonSum(line);
}

double fullLineTotal(const model::OnlineCartItem& line) {
    // Uses the same add-on sum as lineTotal(), so the two totals differ only by the price gap
    // times the quantity.
    return line.normalPrice * static_cast<double>(line.qty) + addonSum(line);
}

TotalsInput totalsInputOf(const OrderProvider& order) {
    TotalsInput in;
    in.sign = order.currencySymbol();
    in.foodTotal = order.foodTotal();
    in.totals = order.orderTotalModel();
    in.pointsApply = order.onlineCartDetails().pointsApply;
    in.pointsAmount = order.onlineCartDetails().pointsAmount;
    in.merchantDiscountLabel = order.merchantDiscountLabel();
    in.deliveryLabel = order.deliveryChargeLabel();
    // An unresolved charge becomes 0, and the delivery row still appears.
    in.deliveryCharge = order.resolvedDeliveryCharge().value_or(0);
    return in;
}

QList<TotalsRow> totalsRows(const TotalsInput& in, bool phone) {
    QList<TotalsRow> rows;
    const auto row = [&](const QString& label, const QString& value, TotalsRow::Money money) {
        rows.append({TotalsRow::Row, label, value, money});
    };
    const auto divider = [&] { rows.append({TotalsRow::Divider, {}, {}}); };
    // Amounts taken off appear in brackets instead of with a minus: 3 becomes "($3.00)".
    const auto reduction = [&](double amount) {
        return QLatin1Char('(') + money(in.sign, amount) + QLatin1Char(')');
    };
    const model::OrderTotalModel& t = in.totals;
    row(QStringLiteral("Food Total"), money(in.sign, in.foodTotal), TotalsRow::FoodTotal);
    if (!phone)
        divider();
    // The test also guards the dereference below, since an unset voucher reads as 0. A voucher of
    // 20 on food worth 15 shows as 15.00.
    if (t.lessVoucher.value_or(0) > 0) {
        // A voucher above the food takes off only the food.
        row(voucherLabel(t.voucherType.value_or(QString())),
            reduction(std::min(*t.lessVoucher, in.foodTotal)), TotalsRow::Voucher);
    }
    if (t.discountedAmount.value_or(0) > 0)
        row(in.merchantDiscountLabel, reduction(*t.discountedAmount), TotalsRow::Discount);
    // The points amount is already text, so it is printed as stored instead of going through
    // money().
    if (pointsApplied(in.pointsApply))
        row(QStringLiteral("Points (") + model::decodeHtmlEntities(in.pointsApply) +
                QLatin1Char(')'),
            QLatin1Char('(') + in.sign + in.pointsAmount + QLatin1Char(')'), TotalsRow::Points);
    if (!phone) {
        divider();
        divider();
    }
    // Shown even when unset, as 0.00, unlike the optional charges that appear only above zero.
    row(QStringLiteral("Subtotal"), money(in.sign, t.subtotal.value_or(0)), TotalsRow::Subtotal);
    if (t.merchantPackagingCharge.value_or(0) > 0)
        row(QStringLiteral("Packaging charge"), money(in.sign, *t.merchantPackagingCharge),
            TotalsRow::Charge);
    row(in.deliveryLabel, money(in.sign, in.deliveryCharge), TotalsRow::Charge);
    // The service fee is part of the Total: the rows add up only with it.
    if (t.serviceFee.value_or(0) > 0)
        row(QStringLiteral("Service fee"), money(in.sign, *t.serviceFee), TotalsRow::Charge);
    if (t.taxableTotal.value_or(0) > 0)
        row(t.taxLabel.value_or(QStringLiteral("Tax")) + QLatin1Char(':'),
            money(in.sign, *t.taxableTotal), TotalsRow::Tax);
    divider();
    // Appended directly, because the row helper can only make entries of kind Row.
    rows.append({TotalsRow::Total, QStringLiteral("Total"), money(in.sign, t.total.value_or(0)),
                 TotalsRow::NoMoney});
    if (phone)
        divider();
    return rows;
}

std::optional<QString> redeemRefusal(const QString& text) {
    if (!OrderProvider::isRedeemablePoints(text))
        return kRedeemInvalid;
    return std::nullopt;
}

std::optional<QString> voucherRefusal(const QString& text) {
    // Blanks alone count as no voucher code.
    if (text.trimmed().isEmpty())
        return kVoucherEmpty;
    return std::nullopt;
}

QList<CustomerRow> customerSummaryRows(const std::optional<model::OnlineCartDetails>& details) {
    QList<CustomerRow> rows;
    if (!details)
        return rows;
    if (!details->clientName.isEmpty())
        rows.append({QStringLiteral("Name: "), details->clientName, 18});
    if (!details->email.isEmpty())
        rows.append({QStringLiteral("Email: "), details->email, 16});
    // The order type is tied to the phone number: without one, both rows are left out.
    if (!details->phones.isEmpty()) {
        rows.append({QStringLiteral("Phone: "), details->phones, 16});
        rows.append({QStringLiteral("Order Type: "), toCapitalCase(details->orderType), 16});
    }
    if (!details->address.isEmpty())
        rows.append({QStringLiteral("Address: "), toCapitalCase(details->address), 16});
    return rows;
}

} // namespace cartpanel
