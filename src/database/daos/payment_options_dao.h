#pragma once

#include "database/daos/dao_base.h"
#include "database/tables/payment_options_table.h"

#include <vector>

namespace db {

// Queries on the cached payment methods.
class PaymentOptionsDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // One upsert on payment_code per element, all or none.
    void upsertPaymentOptions(const std::vector<PaymentOptionsCompanion>& options);
    // The stored list becomes exactly `options`, in one transaction.
    void replaceAllPaymentOptions(const std::vector<PaymentOptionsCompanion>& options);
    std::vector<PaymentOption> getAllPaymentOptions();
    int deleteAllPaymentOptions();
};

} // namespace db
