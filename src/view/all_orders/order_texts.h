#pragma once

#include "model/cart_item_model.h"
#include "model/order_data_model.h"
#include "model/orders_model.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// What the order cards and the order details show, decided apart from the widgets.
namespace orderview {

// ---- cards of the day's list

// An online order's status in capital case ("Web" when it has none); "POS" for a till order.
QString cardBadgeText(const model::OrdersModel& order);
quint32 cardBadgeColor(const model::OrdersModel& order);
// "Ana · 2 items", "1 item".
QString cardQuantityText(const model::OrdersModel& order);
// "Paid · Card", "Unpaid".
QString paymentPillText(const model::OrdersModel& order);
// "Phone Delivery", "Takeaway", ...
QString transTypeChipText(const QString& transType, bool isPhone);
// The chip row shows for a till order, or when the order names a payment or an order type.
bool cardHasChipRow(const model::OrdersModel& order);
// The non-empty ones of a delivery date and time, joined with one blank.
QString scheduleText(const QString& date, const QString& time);

// The tab's "Sales total": each "total_w_tax" decoded, then read as a pretty price.
double tabSalesTotal(const QList<model::OrdersModel>& orders);
// The sign with its references decoded, then the amount with two decimals.
QString signedAmount(const QString& encodedSign, double amount);

// ---- an order's details

struct CustomerTexts {
    QString name, email, phone, address, instruction;
    bool hasAny() const;
};
CustomerTexts customerTexts(const model::OrderDataModel& order);

// "Retail Order", or the order category in capital case ("Phone Delivery").
QString orderTypeText(const model::OrderDataModel& order);

struct LabelValue {
    QString label;
    QString value;
    bool operator==(const LabelValue&) const = default;
};
// The rows under the lines, from voucher down to tax, each only under its condition; the
// sign is the decoded details sign.
QList<LabelValue> totalsRows(const model::OrderDataModel& order, const QString& sign);
// "Total" and its value.
QString orderTotalText(const model::OrderDataModel& order);

// The line's name as ordered, decoded, with its size after it ("Pizza (Large)"); a line sold by
// weight names its unit beside its weight instead.
QString lineNameText(const model::CartItem& line, const QString& orderedName);
// "Qty : 2", or "Qty : 0.5 kg" for a line sold by weight.
QString lineQuantityText(const model::CartItem& line);

struct AddonRow {
    QString left;  // "2 x $1.50 Extra cheese"
    QString right; // "$3.00"
    bool operator==(const AddonRow&) const = default;
};
// One row per quantity of each add-on group, paired with the choice at the same position (the
// shorter list decides; a choice with missing "|" parts reads them as "").
QList<AddonRow> addonRows(const model::CartItem& line, const QString& sign);

// One block of the order's lines as the details screen shows it.
struct DetailsLine {
    QString photo;
    QString name;     // decoded, with its size
    QString quantity; // "Qty : 2", "Qty : 0.5 kg"
    QString amount;   // the sign and the line's total, its add-ons included
    QString cookingRef;
    QString notes;
    QList<AddonRow> addons;
};
// The order's lines, each named by its ordered item where the order lists one at its position.
QList<DetailsLine> detailsLines(const model::OrderDataModel& order, const QString& sign);

} // namespace orderview
