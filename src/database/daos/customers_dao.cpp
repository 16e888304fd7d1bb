/*
 * Stores, lists and searches the cached customers. Both upserts match on the client id, and each
 * write announces the table; the bulk one does so inside its transaction, before the first row, so
 * a failure part way is still noted. An empty list opens no transaction.
 */
#include "database/daos/customers_dao.h"

#include "database/connection/text_fold.h"

namespace db {

namespace {
const QString kCustomersTable = QStringLiteral("customers");
} // namespace

qint64 CustomersDao::upsertCustomer(const CustomersCompanion& customer) {
    const CustomersTable& t = m_db.customers();
    const qint64 id = t.upsert(customer, {t.clientId()});
    written(kCustomersTable);
    return id;
}

void CustomersDao::upsertCustomers(const std::vector<CustomersCompanion>& customers) {
    if (customers.empty())
        return;
    m_db.transaction([&] {
        written(kCustomersTable);
        const CustomersTable& t = m_db.customers();
        const ColumnSet key{t.clientId()};
        for (const CustomersCompanion& c : customers)
            t.upsert(c, key);
    });
}

std::vector<Customer> CustomersDao::getAllCustomers() {
    return m_db.customers().select("ORDER BY \"id\"");
}

std::vector<Customer> CustomersDao::searchCustomers(const QString& text) {
    // Built once, on the first search. Each of the four conditions takes one parameter.
    static const std::string tail = "WHERE " + foldedContains("first_name").toStdString() + " OR " +
                                    foldedContains("last_name").toStdString() + " OR " +
                                    foldedContains("email_address").toStdString() + " OR " +
                                    foldedContains("contact_phone").toStdString() +
                                    " ORDER BY \"id\"";
    // Folded like the columns, or capitals would never match: "ANN" becomes "ann" and finds
    // "Joanna".
    const QString needle = foldCase(text);
    return m_db.customers().select(tail, needle, needle, needle, needle);
}

int CustomersDao::deleteAllCustomers() {
    const int n = m_db.customers().deleteAll();
    written(kCustomersTable);
    return n;
}

} // namespace db
