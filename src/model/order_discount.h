#pragma once

#include "model/order_data_model.h"

#include <QString>

namespace model {

// The merchant's own discount on a placed order, as the receipts and order screens show it.

// The record's "discounted_amount" as a number: HTML references decoded, then every character
// but digits, "." and "-" dropped; 0 when absent, empty or unreadable.
double orderMerchantDiscountAmount(const OrderDataModel& order);

// True when the amount above is more than 0.0001.
bool orderHasMerchantDiscount(const OrderDataModel& order);

// From the record's "discount_percentage": "" when empty; read as a number after decoding HTML
// references and dropping every "%", it gives "N%" when whole and two decimals with "%" otherwise;
// a text that does not read as a number is kept as it is when it holds "%" and gets "%" appended
// otherwise.
QString orderMerchantDiscountLabel(const OrderDataModel& order);

} // namespace model
