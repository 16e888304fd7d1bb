/*
 * Turns an order's two discount texts into a number, a yes or no and a label. The yes or no rests
 * on the amount, while the label reads only the percentage, so either can exist without the other.
 */
#include "model/order_discount.h"

#include "model/html_entities.h"
#include "model/money.h"
#include "model/number_text.h"

#include <cmath>

namespace model {

double orderMerchantDiscountAmount(const OrderDataModel& order) {
    if (!order.data)
        return 0.0;
    // Decoding comes before the filter, or the digits of a reference would survive it: "&#36;5.00"
    // would read as 365.00 instead of 5.00.
    const QString decoded = decodeHtmlEntities(order.data->discountedAmount);
    QString kept;
    for (const QChar ch : decoded) {
        if ((ch >= u'0' && ch <= u'9') || ch == u'.' || ch == u'-')
            kept.append(ch);
    }
    const std::optional<double> amount = readRealNumber(kept);
    return amount && std::isfinite(*amount) ? *amount : 0.0;
}

bool orderHasMerchantDiscount(const OrderDataModel& order) {
    return orderMerchantDiscountAmount(order) > 0.0001;
}

QString orderMerchantDiscountLabel(const OrderDataModel& order) {
    const QString text = order.data ? order.data->discountPercentage.trimmed() : QString();
    if (text.isEmpty())
        return QString();
    // A percentage sent with its sign, plain or as a character reference, is still a number.
    QString bare = decodeHtmlEntities(text);
    bare.remove(u'%');
    const std::optional<double> number = readRealNumber(bare.trimmed());
    if (number && std::isfinite(*number)) {
        // "10.0" gives "10%" and "12.5" gives "12.50%".
        if (*number == std::floor(*number))
            return QString::number(static_cast<qint64>(*number)) + u'%';
        return fixedDecimals(*number, 2) + u'%';
    }
    return text.contains(u'%') ? text : text + u'%';
}

} // namespace model
