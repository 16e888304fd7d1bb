#pragma once

#include "model/json_read.h"
#include "model/load_cart_details_model.h"

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

// The order map of a cart kept on this device: the query of "/payNow_pos", the copy kept in the
// orders table (which the offline upload sends and the order records read back) and the record of
// a fast order. Pure functions: the caller resolves every value first, so that the key order,
// the presence rules and the number format can be checked without a database or a back end.
namespace placement {

using Json = model::Json;

// An amount as the back end and the stored payloads hold it: rounded half away from zero on its
// shortest decimal form (1.0005 gives "1.001", although the double lies just below), trailing
// zeros and a trailing "." dropped, never "-0"; none and non-finite values give "0".
QString formatNumber(std::optional<double> value, int fractionDigits = 3);

// The first signed decimal number in the text ("Tax 10.00%" gives "10.00"); "" when none.
QString extractNumericString(const QString& text);

// Puts the trimmed value under the key when it is non-empty after trimming.
void putIfNotEmpty(Json& map, const char* key, const std::optional<QString>& value);

// The first candidate that is non-empty after trimming, trimmed; "" when none is.
QString firstNonEmpty(std::initializer_list<std::optional<QString>> candidates);

// The order line map of one displayed cart line.
Json buildPayNowItem(const model::OnlineCartItem& line, const QString& merchantId);

// Identity values shared by every order map.
struct Identity {
    QString posKey;
    QString merchantId;
    QString posUserId;
    QString deviceName;
    bool phoneOrder = false;
    QString transactionType;
};

// The values of a cart's order map, resolved by the caller. Amounts are numbers; `tax` is the text
// sent unchanged.
struct CartPayloadInput {
    Identity identity;
    double subTotal = 0;
    QString tax = QStringLiteral("0");
    double taxableTotal = 0;
    double deliveryCharge = 0;
    double packagingCharge = 0;
    double total = 0;
    QString deliveryInstruction;
    bool isRetail = false;
    double serviceFee = 0;
    double discountedAmount = 0;
    double discountPercentage = 0;
    QString tableNumber;
    QString cartId;
    QString customerName;
    QString customerEmail;
    QString phone;
    QString address;
    QString clientId;
    QString paymentProvider;
    QString voucherName;
    QString voucherType;
    std::optional<double> voucherAmount;
    QString pointsApply;
    QString pointsAmount;
    QString localCartId;
    QString localOrderId;
    // The payment shares ({"amount", "payment_type"} each), a JSON list; none or empty: no key.
    std::optional<Json> paymentDetail;
};

// The order map in its sent form: every value a text, "payment_detail" as its JSON text.
Json buildCartPayload(const CartPayloadInput& in);

// The values of a fast one-item order's map.
struct FastOrderPayloadInput {
    Identity identity;
    QString paymentProvider;
    double subTotal = 0;
    double taxRate = 0;
    double packagingCharge = 0;
    double tax = 0;
    double total = 0;
    QString localCartId;
    QString localOrderId;
};
Json buildFastOrderPayload(const FastOrderPayloadInput& in);

// The one line of a fast order.
struct FastOrderLineInput {
    QString itemId;
    QString categoryId;
    QString cookingRef;
    QString priceText;
    QString size;
    qint64 sizeId = 0;
    QString merchantId;
    double discount = 0;
};
Json buildFastOrderLine(const FastOrderLineInput& in);

// The queued-mode extras of a stored copy.
struct QueuedExtras {
    QString reason;
    QString queuedAt; // ISO-8601 local time
};

// The copy kept in the orders table: the map with "pos_keys" emptied (the key lives in the
// credential store and is put back when the copy is sent), "payment_detail" as the list itself,
// then "items" and, in queued mode, the queued extras.
Json storedCopy(const Json& payload, const Json& items,
                const std::optional<QueuedExtras>& queued = std::nullopt);

// The map's keys and text values in order, for a query string.
QList<std::pair<QString, QString>> queryPairs(const Json& payload);

// The one-item totals of a fast order kept on this device.
struct FastOrderTotalsInput {
    double price = 0;         // the price entry's price
    double discountPrice = 0; // the entry's offer price; 0: none
    double voucher = 0;       // the voucher's money discount on the subtotal
    // The merchant offer's discount on an amount; the caller applies its rules.
    std::function<double(double)> offerOn;
    double points = 0;
    double delivery = 0;
    double packaging = 0;
    double serviceFee = 0;
    double taxRate = 0; // 0 when tax is off
    bool pricesIncludeTax = false;
};
struct FastOrderTotals {
    double unit = 0;
    double lineDiscount = 0;
    double subtotal = 0;
    double net = 0;
    double tax = 0;
    double subTotalSent = 0;
    double total = 0;
};
FastOrderTotals computeFastOrderTotals(const FastOrderTotalsInput& in);

} // namespace placement
