/*
 * Works out the money figures of the local cart and spreads them over the models the provider
 * keeps. A refresh drops deductions first, gathers the cart, settings, voucher, points and
 * delivery fee into one input, leaves the arithmetic to cart::computeLocalCartTotals, then
 * rewrites totals, lines and details. Some of those models also feed the next refresh, so values
 * that must survive are read before they are overwritten. The discount label, food total and
 * change calculation read the stored results and are only as fresh as the last update.
 */
#include "providers/order/order_provider.h"

#include "data/local_database.h"
#include "model/money.h"
#include "model/number_text.h"
#include "model/whole_cents.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider_internal.h"

#include <cmath>

namespace {

const CustomerInfoProvider* customers() {
    return CustomerInfoProvider::instance();
}

} // namespace

// Presence decides, not size: an offline discount of 0 still wins over an online amount of 5.
// Empty when neither is set.
std::optional<double> OrderProvider::pointsDiscount() const {
    if (m_redeemPointsOfflineData.discountAmount)
        return m_redeemPointsOfflineData.discountAmount;
    return m_redeemPointsData.pointsAmount;
}

// The phone customer's fee wins over the restored one, even when it is 0, because only its
// presence is tested.
std::optional<double> OrderProvider::resolvedDeliveryCharge() const {
    if (const CustomerInfoProvider* c = customers()) {
        if (c->phoneCustomerOfflineData() && c->phoneCustomerOfflineData()->deliveryFee)
            return c->phoneCustomerOfflineData()->deliveryFee;
    }
    return m_restoredDeliveryFee;
}

// Uses the same test as resolvedDeliveryCharge, so the label names the source of the fee; change
// both together.
QString OrderProvider::deliveryChargeLabel() const {
    const CustomerInfoProvider* c = customers();
    if (c && c->phoneCustomerOfflineData() && c->phoneCustomerOfflineData()->deliveryFee)
        return QStringLiteral("Delivery charge (customer)");
    return QStringLiteral("Delivery charge");
}

// Each call adds a connection, so following the same object twice would refresh twice per signal.
void OrderProvider::followPhoneCustomer(CustomerInfoProvider* customers) {
    if (customers)
        connect(customers, &CustomerInfoProvider::phoneCustomerChosen, this,
                &OrderProvider::refreshForPhoneCustomer);
}

void OrderProvider::refreshForPhoneCustomer() {
    if (m_isActiveTableCartMode || m_cartItemList.isEmpty())
        return;
    try {
        refreshLocalCartSummaries();
    } catch (const std::exception& error) {
        // The error stops here because Qt does not support exceptions leaving a slot. changed() is
        // not emitted in this case.
        qCWarning(lcCart) << "totals not run for the phone customer:" << error.what();
        return;
    }
    emit changed();
}

cart::LocalCartTotalsInput OrderProvider::localCartTotalsInput() const {
    cart::LocalCartTotalsInput input;
    input.lines = m_cartItemList;
    input.settings = LocalDatabase::getPosSettings();
    input.voucher = m_appliedVoucher;
    // The totals of the previous refresh go in as input, so the result can depend on what
    // m_orderTotalModel held before.
    input.carried = m_orderTotalModel;
    input.offlinePointsDiscount = m_redeemPointsOfflineData.discountAmount;
    input.onlinePointsAmount = m_redeemPointsData.pointsAmount;
    input.deliveryFee = resolvedDeliveryCharge();
    return input;
}

void OrderProvider::refreshLocalCartSummaries() {
    // Has to come before the input is gathered, so that the totals are computed from what remains.
    dropDeductionsTheCartCannotBear();
    const cart::LocalCartTotals t = cart::computeLocalCartTotals(localCartTotalsInput());
    const QString currency = resolveCurrencyForLocalCart();
    const QString rate = t.rateText();
    const QString label = t.taxLabel();

    model::OnlineCartTotal total;
    total.subtotal = t.subtotal;
    // The field names mislead: taxableTotal holds the tax in money, while tax and taxAmt both hold
    // the rate as text.
    total.taxableTotal = t.tax;
    total.deliveryCharges = t.delivery;
    total.total = t.grandTotal;
    total.tax = rate;
    total.taxLabel = label;
    total.taxAmt = rate;
    total.curr = currency;
    total.discountedAmount = t.offerDiscount;
    // This is a percentage, not money; merchantDiscountLabel prints the same figure with a percent
    // sign.
    total.merchantDiscountAmount = t.offerRate;
    total.merchantPackagingCharge = t.packaging;
    total.lessVoucher = t.voucher;
    total.serviceFee = t.serviceFee;
    m_onlineCartTotal = total;
    m_onlineCartTotalLocalVar = total;

    const qint64 earned = t.pointsEarned;
    m_loadCartDetailsModel = m_loadCartDetailsModel.copyWith(
        std::nullopt, earned,
        earned >= 1 ? QStringLiteral("This order earned %1 points").arg(earned) : QString());

    std::optional<QString> voucherType;
    // Read before m_orderTotalModel is replaced below. A type already there wins over that of the
    // applied voucher.
    if (m_orderTotalModel.voucherType && !m_orderTotalModel.voucherType->isEmpty())
        voucherType = m_orderTotalModel.voucherType;
    else if (m_appliedVoucher)
        voucherType = m_appliedVoucher->voucherType;

    // Starts blank and replaces the whole model, so a field not copied here loses its old value on
    // each refresh.
    model::OrderTotalModel shown;
    shown.subtotal = t.subtotal;
    shown.taxableTotal = t.tax;
    shown.deliveryCharges = t.delivery;
    shown.total = t.grandTotal;
    shown.tax = rate;
    shown.taxLabel = label;
    shown.taxAmt = rate;
    shown.curr = currency;
    shown.discountedAmount = t.offerDiscount;
    shown.merchantDiscountAmount = t.offerRate;
    shown.merchantPackagingCharge = t.packaging;
    shown.lessVoucher = t.voucher;
    shown.voucherType = voucherType;
    // Zero points keep the earlier amount: with 5 stored and t.points at 0, the 5 stays.
    shown.ptsRedeemAmt =
        t.points > 0 ? std::optional<double>(t.points) : m_orderTotalModel.ptsRedeemAmt;
    shown.serviceFee = t.serviceFee;
    m_orderTotalModel = shown;

    QList<model::OnlineCartItem> lines;
    lines.reserve(m_cartItemList.size());
    for (const model::CartItem& line : m_cartItemList)
        lines.append(mapCartItemToOnlineItem(line));
    m_onlineCartItems = lines;
    m_onlineCartItemsLocalVar = lines;

    // Text already in the details wins, then the offline redemption, then the online one.
    QString pointsApply = m_onlineCartDetails.pointsApply;
    if (pointsApply.isEmpty())
        pointsApply = m_redeemPointsOfflineData.pointsApply.value_or(QString());
    if (pointsApply.isEmpty())
        pointsApply = m_redeemPointsData.pointsApply.value_or(QString());
    QString pointsAmount = m_onlineCartDetails.pointsAmount;
    if (pointsAmount.isEmpty()) {
        // A discount of 5 becomes "5.00". With no discount the text stays empty.
        if (const std::optional<double> amount = pointsDiscount())
            pointsAmount = model::fixedDecimals(*amount, 2);
    }

    // A fresh set of details, so whatever should carry over from m_onlineCartDetails must be read
    // before the assignment at the end.
    model::OnlineCartDetails details = cart::emptyCartDetails();
    std::optional<QString> loadedTable;
    if (m_loadCartDetailsModel.cartDetails)
        loadedTable = m_loadCartDetailsModel.cartDetails->tableNumber;
    // The loaded cart's table number comes first, then the one from the previous details.
    details.tableNumber = firstNonEmpty(loadedTable, m_onlineCartDetails.tableNumber);
    details.cartCount = model::wholeText(cart::cartItemCount(m_cartItemList));
    details.contactPhone = resolveCustomerPhone().value_or(QString());
    details.pointsEarn = model::wholeText(earned);
    details.pointsApply = pointsApply;
    details.pointsAmount = pointsAmount;
    details.deliveryFee = model::numberText(t.delivery);
    details.isPhoneOrder = m_isPhoneOrder ? QStringLiteral("1") : QStringLiteral("0");
    details.clientName = resolveCustomerName().value_or(QString());
    details.orderType = lowerCaseName(m_orderType);
    m_onlineCartDetails = details;
    m_onlineCartDetailsLocalVar = details;
}

// A rate of 10 gives "Discount (10.00%)"; a missing or zero rate gives the plain word.
QString OrderProvider::merchantDiscountLabel() const {
    const double rate = m_orderTotalModel.merchantDiscountAmount.value_or(0.0);
    if (rate > 0)
        return QStringLiteral("Discount (") + model::fixedDecimals(rate, 2) + QStringLiteral("%)");
    return QStringLiteral("Discount");
}

// Uses the first source that has data: online lines, local cart, then stored totals.
double OrderProvider::foodTotal() const {
    // Text that cannot be read as a number counts as 0.
    auto number = [](const QString& text) { return cart::parseToDouble(text).value_or(0.0); };
    if (!m_onlineCartItems.isEmpty()) {
        double sum = 0;
        for (const model::OnlineCartItem& line : m_onlineCartItems) {
            sum += line.discountedPrice * static_cast<double>(line.qty);
            // The addon quantity is not multiplied by the line's: 2 at 4.50 with one addon at 0.80
            // adds 9.80.
            for (const model::OnlineCartSubItem& addon : line.subItem)
                sum += number(addon.addonQty) * number(addon.addonPrice);
        }
        return model::roundMoney(sum);
    }
    if (!m_cartItemList.isEmpty())
        return model::roundMoney(cart::cartSubtotal(m_cartItemList));
    // Without lines, the deductions are added back to the subtotal: 18.00 with a 2.00 offer and
    // 1.00 in points gives 21.00.
    return model::roundMoney(m_orderTotalModel.subtotal.value_or(0.0) +
                             m_orderTotalModel.discountedAmount.value_or(0.0) +
                             m_orderTotalModel.lessVoucher.value_or(0.0) +
                             number(m_onlineCartDetails.pointsAmount));
}

// Sets both figures on each call, and at most one is above zero. Text that cannot be read counts
// as nothing received, leaving the full total due.
void OrderProvider::updatePaidAndChange(const QString& received) {
    // Whole cents, read as Confirm reads them: "9.995" against 10.00 leaves nothing to pay and
    // 20 against 12.35 gives back exactly 7.65. Only a non-negative amount counts as received.
    qint64 paid = model::wholeCents(received).value_or(0);
    if (paid < 0)
        paid = 0;
    const qint64 due = model::wholeCents(m_orderTotalModel.total.value_or(0.0)).value_or(0);
    const qint64 difference = paid - due;
    if (difference >= 0) {
        m_changeAmount = static_cast<double>(difference) / 100.0;
        m_amountDue = 0;
    } else {
        // Receiving 10 against 12.35 gives 1000 - 1235 = -235 cents, so 2.35 is still due.
        m_amountDue = static_cast<double>(-difference) / 100.0;
        m_changeAmount = 0;
    }
    emit changed();
}
