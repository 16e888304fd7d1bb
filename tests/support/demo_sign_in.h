#pragma once

// A test signed in as the demo merchant's first user (its cashier), with the till's own record of
// that user, so a provider talks to the demo back end as the till would after "/login".

#include "demo_backend.h"
#include "model/user_details_model.h"

namespace demotest {

inline model::UserDetailsModel demoCashier(const demobackend::DemoMerchant& merchant) {
    const demobackend::DemoUser& cashier = merchant.users.first();
    model::UserDetailsModel user;
    user.merchantId = merchant.merchantId;
    user.name = cashier.name;
    user.type = cashier.type;
    user.posKey = cashier.posKey;
    user.posUserId = cashier.posUserId;
    return user;
}

} // namespace demotest
