#pragma once

#include "database/daos/dao_base.h"
#include "database/tables/customers_table.h"

#include <QString>

#include <vector>

namespace db {

// Queries on the cached customers, one row per client id.
class CustomersDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Upsert on client_id; the row id.
    qint64 upsertCustomer(const CustomersCompanion& customer);
    // One upsert on client_id per element, all or none.
    void upsertCustomers(const std::vector<CustomersCompanion>& customers);
    std::vector<Customer> getAllCustomers();
    // The customers whose first name, last name, e-mail address or phone contains the text,
    // compared after Unicode case folding; every character matches only itself. Storage order.
    std::vector<Customer> searchCustomers(const QString& text);
    int deleteAllCustomers();
};

} // namespace db
