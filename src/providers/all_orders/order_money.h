#pragma once

#include "model/order_data_model.h"

#include <QString>

// Money texts of the online-order answers carry the currency before the amount: an HTML
// character reference ending in ";" directly followed by the amount ("&#36;12.50"), or a sign, one
// blank and the amount ("$ 12.50").
namespace allorders {

// The currency part: up to and with the first ";", else the part before the first blank (the
// whole text when it has none).
QString currencySignOf(const QString& moneyText);

// The list's sign from its first order's "total_w_tax": as currencySignOf, but "$" for an empty
// text.
QString listCurrencySignOf(const QString& totalWithTax);

// The amount after the first ";" (or, without one, after the first blank), read as a decimal; 0
// when there is neither or the rest does not read as a finite number.
double amountOfMoneyText(const QString& moneyText);

// A line's total as the details page shows it: the first item's "item_total_price" plus every
// add-on's "sub_item_total", rounded to cents, two decimals. Without a usable details entry (none
// at that position, or one with no item) the line keeps `fallback` when it holds text, else
// "0.00".
QString lineTotalText(const model::OrderDetail* detail, const QString& fallback);
// The same for an ordered item itself (none: no usable entry).
QString lineTotalText(const model::OrderDetailItem* item, const QString& fallback);

// The ordered item of each of the order's cart lines, none where it has none. The back end lists
// a line under a heading of its own (as many headings as lines: the first item of the k-th is
// the k-th line's, an empty heading gives none) or the lines of one category under one heading
// (the items of all headings, in order).
QList<const model::OrderDetailItem*> orderedItems(const model::OrderDataModel& order);

} // namespace allorders
