#pragma once

#include "providers/setting/default_payment_choice.h"

#include <QObject>

namespace logintest {

// The order state's payment-method half as the payment pages see it, held in memory.
class PaymentChoiceState : public QObject, public DefaultPaymentChoice {
    Q_OBJECT
public:
    QList<model::PaymentOptionModel> options;
    QString code;
    int index = kNoIndex;

    QList<model::PaymentOptionModel> paymentOptionsList() const override { return options; }
    QString defaultSelectedPaymentOptionCode() const override { return code; }
    int defaultSelectedPaymentOptionIndex() const override { return index; }
    void setDefaultSelectedPaymentOption(int i, const QString& c) override {
        index = i;
        code = c;
        emit changed();
    }
    QObject* notifier() override { return this; }
signals:
    void changed();
};

} // namespace logintest
