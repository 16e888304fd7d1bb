#pragma once

#include "model/load_cart_details_model.h"
#include "model/order_total_model.h"

#include <QList>
#include <QString>

#include <optional>

// What the cart panels show, worked out from the state objects without any widget, so that the
// desktop panel and the phone page decide alike and the rules can be checked on their own.
class OrderProvider;

namespace cartpanel {

// Who counts as queued: the desktop panel queues only a cashier; the phone page anyone.
enum class QueuedRule { CashierOnly, AnyUser };

enum class TableHeader { None, Picker, NameWithClear };
enum class PointsRow { None, RemovePoints, RedeemInput };
enum class VoucherRow { None, RemoveVoucher, VoucherInput };

struct PanelInput {
    bool isLoaded = true;
    QString userType;
    bool offlineMode = false;
    bool connected = true;
    bool hasLines = false;
    bool isPhoneOrder = false;
    bool phoneCategory = false;
    bool readyToPay = false;
    bool showReadyToPaySwitch = false;
    bool splitInProgress = false;
    QString selectedTableName;
    // OrderProvider::shouldShowVoucherPointsFields for this user and queued flag; filled by the
    // caller once isQueued() is known.
    bool voucherPointsAllowed = false;
    QString pointsApply;
    QString voucherType;
    QString customerClientId;
    double customerAvailablePoints = 0;
    qint64 cartAvailablePoints = 0;
};

struct PanelView {
    bool spinnerOnly = false;
    bool queuedBanner = false;
    bool customerPicker = false;
    bool customerSummary = false;
    TableHeader tableHeader = TableHeader::None;
    int gapAboveLines = 40;
    bool pointsLabel = false;
    PointsRow pointsRow = PointsRow::None;
    VoucherRow voucherRow = VoucherRow::None;
    bool resetAndClear = false;
    QString clearLabel;
    QString greenButton; // "" when none
    bool splitButton = false;
    bool splitBanner = false;
};

bool isWaiter(const QString& userType);
bool isCashier(const QString& userType);
bool isTableChosen(const QString& name);
bool pointsApplied(const QString& pointsApply);
bool isQueued(const PanelInput& in, QueuedRule rule);
// Vouchers and points are offered to a cashier online, and on a phone order only while its cart
// lives on the back end.
bool shouldShowVoucherPointsFields(const QString& userType, bool queued, bool isPhoneOrder,
                                   const std::optional<QString>& cartId,
                                   const std::optional<QString>& localCartId);
PanelView decide(const PanelInput& in, QueuedRule rule);

// Money as the panels write it: the sign directly before the amount with two decimals.
QString money(const QString& sign, double amount);

// The voucher's row label, the same on the own cart, a table's bill and the customer display:
// "Less Voucher (10.00%)" for a percentage however the back end or the till wrote its number,
// "Less Voucher (fixed amount)", "Less Voucher" without a kind.
QString voucherLabel(const QString& voucherType);

// The add-ons of a line: "addon_qty" times "addon_price", each 0 when it does not read.
double addonSum(const model::OnlineCartItem& line);
// "discounted_price" (line total) or "normal_price" (full line total) times "qty", plus add-ons.
double lineTotal(const model::OnlineCartItem& line);
double fullLineTotal(const model::OnlineCartItem& line);

struct TotalsInput {
    QString sign;
    double foodTotal = 0;
    model::OrderTotalModel totals;
    QString pointsApply;
    QString pointsAmount;
    QString merchantDiscountLabel;
    QString deliveryLabel;
    double deliveryCharge = 0;
};

// The totals block's values as the cart engine holds them now.
TotalsInput totalsInputOf(const OrderProvider& order);

struct TotalsRow {
    enum Kind { Row, Divider, Total };
    // What a row's amount is to the total: the food total, taken off it (a voucher, the house
    // discount, points), the subtotal, added to it (a fee) or its tax.
    enum Money { FoodTotal, Voucher, Discount, Points, Subtotal, Charge, Tax, NoMoney };
    Kind kind = Row;
    QString label;
    QString value;
    Money money = NoMoney;
    friend bool operator==(const TotalsRow&, const TotalsRow&) = default;
};

// The totals block top to bottom; the phone page leaves out the dividers the desktop shows
// between the food total and the subtotal and adds one after the total.
QList<TotalsRow> totalsRows(const TotalsInput& in, bool phone);

// Refusals of the voucher and points inputs (none when the text may be sent). Points are a whole
// number above 0: "-5" or "0" would ask the back end to give points back.
inline const QString kRedeemInvalid =
    QStringLiteral("Please enter a valid number to redeem points.");
inline const QString kVoucherEmpty =
    QStringLiteral("Please enter voucher name to apply the voucher.");
std::optional<QString> redeemRefusal(const QString& text);
std::optional<QString> voucherRefusal(const QString& text);

// The phone-order customer summary, top to bottom: a row is present only when its value is (the
// order type follows the phone number, not the order type itself).
struct CustomerRow {
    QString label;
    QString value;
    int pointSize = 16;
    friend bool operator==(const CustomerRow&, const CustomerRow&) = default;
};
QList<CustomerRow> customerSummaryRows(const std::optional<model::OnlineCartDetails>& details);

} // namespace cartpanel
