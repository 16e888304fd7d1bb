#pragma once

#include "model/cart_item_model.h"
#include "model/order_total_model.h"
#include "model/pos_settings_model.h"
#include "model/voucher/voucher_model.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The totals of a cart kept on the device. One pure function computes them for the cart panels,
// the saved cart header and the order placements alike, so that what the screen shows, what is
// stored and what is charged never drift apart.
namespace cart {

struct LocalCartTotalsInput {
    QList<model::CartItem> lines;
    std::optional<model::PosSettingsModel> settings;
    std::optional<model::VoucherModel> voucher;
    // Values a restored or loaded cart carries: the voucher and offer-rate fallbacks, the
    // packaging charge (it wins over the settings' packaging) and the service fee.
    model::OrderTotalModel carried;
    std::optional<double> offlinePointsDiscount; // points redeemed on the local cart
    std::optional<double> onlinePointsAmount;    // points redeemed through the back end
    // The current phone customer's fee, else the fee of the restored cart; none charges nothing.
    std::optional<double> deliveryFee;
    QDate today = QDate::currentDate();
};

struct LocalCartTotals {
    double itemsSubtotal = 0; // S: the lines' totals
    double voucher = 0;       // V
    double afterVoucher = 0;  // A1
    double offerRate = 0;     // the merchant offer's percentage
    double offerDiscount = 0; // D
    double afterOffer = 0;    // A2
    double points = 0;        // P
    double net = 0;           // N: what the items cost after every discount
    double delivery = 0;      // T
    double packaging = 0;     // K
    double serviceFee = 0;    // F
    double taxRate = 0;       // B
    bool pricesIncludeTax = false;
    double tax = 0;          // X
    double subtotal = 0;     // C: the net without the tax it includes
    double grandTotal = 0;   // G
    qint64 pointsEarned = 0; // Q

    double fees() const { return delivery + packaging + serviceFee; }
    // The rate with two decimals ("10.00"), as the totals records carry it.
    QString rateText() const;
    // "Tax (10.0%)": the rate in its shortest form with at least one decimal.
    QString taxLabel() const;
};

LocalCartTotals computeLocalCartTotals(const LocalCartTotalsInput& input);

// The tax in what a cart charges and the subtotal shown beside it. Prices that include tax carry
// it in the items alone, so items that come to nothing carry none, whatever packaging is added;
// prices without tax have it added on the items and the packaging. Delivery and the service fee
// are never taxed.
struct TaxSplit {
    double tax = 0;      // X
    double subtotal = 0; // C
    // Everything charged, added left to right: the net, its tax when added, then the fees.
    double totalWith(double net, double delivery, double packaging, double serviceFee) const;
    bool pricesIncludeTax = false;
};
TaxSplit splitTax(double net, double packaging, double taxRate, bool pricesIncludeTax);

// A line amount typed for `qty` units, as a unit price in whole cents and a line discount that
// takes unit x qty back down to the amount exactly (10.00 over 30 units: 0.34 each less 0.20).
// The line keeps at least the discount it had. None when qty is not a whole number above 0 or
// an amount is not one of cents.
struct CentsSplit {
    double unit = 0;
    double discount = 0;
};
std::optional<CentsSplit> splitIntoWholeCents(double amount, double keptDiscount, double qty);

// A line's number text as an amount: every character but digits, "+", "-" and "." is dropped
// ("$1,234.50" reads 1234.5); none when what is left is no finite number.
std::optional<double> parseToDouble(const QString& text);
// The sum of the lines' totals in line order; a total that does not read counts 0.
double cartSubtotal(const QList<model::CartItem>& lines);
// The sum of the lines' quantities; a quantity that is no whole number counts 0.
qint64 cartItemCount(const QList<model::CartItem>& lines);

// The voucher's money discount on `subtotal`: a percentage voucher takes its share of the
// subtotal, capped at the subtotal; any other voucher its amount. Never below 0.
double effectiveVoucherAmount(const std::optional<model::VoucherModel>& voucher,
                              const model::OrderTotalModel& carried, double subtotal);
double resolveMerchantDiscountRate(const std::optional<model::PosSettingsModel>& settings,
                                   const model::OrderTotalModel& carried);
double resolveMerchantDiscountAmount(const std::optional<model::PosSettingsModel>& settings,
                                     double amount, double rate, const QDate& today);
// floor(net / base * rate), where a quotient within binary error of a whole number counts as
// that number (100.00 / 10 earns 10, 99.99 / 10 earns 9).
qint64 pointsEarned(const std::optional<model::PosSettingsModel>& settings, double net);

} // namespace cart
