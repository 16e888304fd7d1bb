#pragma once

#include "model/category_model.h"
#include "model/item_model.h"
#include "model/json_read.h"
#include "model/load_cart_details_model.h"
#include "model/merchant_info/merchant_info.h"
#include "model/order_data_model.h"
#include "model/payment_option_model.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Printable order records built on this device, in the shape of the back end's order details, for
// orders the back end never described: a sale completed or queued locally, a fast order queued,
// and a stored offline order printed again. Every read of the local database comes through
// `RecordSources`, so the builders can be checked against plain tables.
namespace placement {

struct RecordSources {
    // Each may throw; a failure is logged and the build goes on with the fallback.
    std::function<QList<model::PaymentOptionModel>()> paymentOptions;
    std::function<model::MerchantInfo()> merchant;
    std::function<QList<model::CategoryModel>(const QString& catalogueKey)> categories;
    std::function<model::ItemDetailsModel(const QString& itemId, const QString& catalogueKey)>
        itemDetails;
    // The catalogue of the cart's order category ("phone", "dinein" or "takeaway").
    QString catalogueKey = QStringLiteral("dinein");
    // The moment the record is dated with.
    QDateTime now;
};

// The currency sign, one blank and the amount with two decimals; "<sign> 0.00" when the value does
// not read as a number.
QString formatCurrencyValue(const QString& sign, const model::Json& value);

// The record of a local order payload with its lines.
model::OrderDataModel buildOrderRecordFromLocalPayload(const model::Json& payload,
                                                       const QList<model::OnlineCartItem>& lines,
                                                       const QString& localOrderId,
                                                       const QString& currencySign,
                                                       const RecordSources& sources);

// The record of a stored offline order (the payload column of an orders row), its lines rebuilt
// from the stored copy. `callerSign` is used when the payload names no currency. The record is
// dated when the order was queued ("queued_at"), else at `createdAt`, else at sources.now.
// Throws when "items" is present but not a list.
model::OrderDataModel buildOrderRecordFromOfflineOrder(const model::Json& payload,
                                                       const QString& callerSign,
                                                       RecordSources sources,
                                                       std::optional<QDateTime> createdAt = {});

} // namespace placement
