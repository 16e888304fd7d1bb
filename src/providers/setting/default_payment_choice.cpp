/*
 * Makes one payment option the default, first in the live order state and then in the local
 * database.
 */
#include "providers/setting/default_payment_choice.h"

#include "data/local_database.h"

void selectDefaultPaymentOption(DefaultPaymentChoice& order, int index,
                                const model::PaymentOptionModel& option) {
    order.setDefaultSelectedPaymentOption(index, option.paymentCode.value_or(QString()));
    LocalDatabase::saveDefaultPaymentMethod(option);
}
