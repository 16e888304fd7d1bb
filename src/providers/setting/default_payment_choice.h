#pragma once

#include "model/payment_option_model.h"

#include <QList>
#include <QObject>
#include <QString>

// The default payment method as the order state holds it, for the default payment method page.
// OrderProvider provides it (paymentOptionsList, defaultSelectedPaymentOptionCode and
// defaultSelectedPaymentOptionIndex are its fields).
class DefaultPaymentChoice {
public:
    // The index of "no default chosen".
    static constexpr int kNoIndex = 999999;

    virtual ~DefaultPaymentChoice() = default;

    virtual QList<model::PaymentOptionModel> paymentOptionsList() const = 0;
    virtual QString defaultSelectedPaymentOptionCode() const = 0;
    virtual int defaultSelectedPaymentOptionIndex() const = 0;
    // Sets the default index and code and announces the change (changed() of notifier()).
    virtual void setDefaultSelectedPaymentOption(int index, const QString& code) = 0;
    // The state object whose changed() signal announces every change of the three values.
    virtual QObject* notifier() = 0;
};

// The default becomes the entry at index: its code ("" when it has none) and index are set and
// announced, then the entry is stored as the default ("defaultPaymentOption"), so that the
// payment dialogs preselect it after a restart. A failed store throws (after the announcement).
void selectDefaultPaymentOption(DefaultPaymentChoice& order, int index,
                                const model::PaymentOptionModel& option);
