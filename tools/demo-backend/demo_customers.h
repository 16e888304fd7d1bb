#pragma once

#include "demo_backend.h"
#include "http_wire.h"

#include <optional>

namespace demobackend {

// The merchant's profile and customers: "/getMerchantInfo", "/ListCustomers" (some 300
// customers, the retail four among them), "/ListCustomersbyname" over that list and the three
// registrations. None when the path is another.
std::optional<DemoAnswer> answerCustomers(const DemoMerchant& merchant, const QString& apiPath,
                                          const Pairs& query);

// The address lookup's suggestions over a dozen sample addresses, for the key that
// "/getSettings" hands out.
inline constexpr const char* kDemoMapsKey = "demo-maps-key";
DemoAnswer answerPlaces(const Pairs& query);

} // namespace demobackend
