#pragma once

#include "demo_backend.h"
#include "http_wire.h"

#include <optional>

namespace demobackend {

// The sample online order the demo restaurant has waiting: an order-details record as the back
// end sends it ("order_data", "order_details", "total_details", "data"), in pounds, with an
// add-on, a note, delivery, fees and a voucher.
Json sampleOnlineOrder();
QString sampleOnlineOrderId();

// The printing route "/UpdatePrintedItem" (POST, query only); the sample order's details are
// served with the day's orders (demo_online_orders.h). None for any other path (`apiPath` is the
// part after "/pos/api").
std::optional<DemoAnswer> answerPrinting(const DemoMerchant& merchant, const QString& apiPath,
                                         const Pairs& query);

} // namespace demobackend
