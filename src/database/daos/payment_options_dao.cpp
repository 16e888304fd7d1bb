/*
 * Keeps the cached payment methods, one row for each payment code, and reads them back in id
 * order. Both list writes run in a transaction and call written inside it.
 */
#include "database/daos/payment_options_dao.h"

namespace db {

namespace {
const QString kPaymentOptionsTable = QStringLiteral("payment_options");
} // namespace

void PaymentOptionsDao::upsertPaymentOptions(const std::vector<PaymentOptionsCompanion>& options) {
    if (options.empty())
        return;
    m_db.transaction([&] {
        written(kPaymentOptionsTable);
        const PaymentOptionsTable& t = m_db.paymentOptions();
        const ColumnSet key{t.paymentCode()};
        // Two elements with the same code end as one row, the later updating the earlier.
        for (const PaymentOptionsCompanion& c : options)
            t.upsert(c, key);
    });
}

void PaymentOptionsDao::replaceAllPaymentOptions(
    const std::vector<PaymentOptionsCompanion>& options) {
    // The upsert opens its own transaction inside this one. Given an empty list it returns at
    // once, so written is called here too and the table ends empty.
    m_db.transaction([&] {
        written(kPaymentOptionsTable);
        m_db.paymentOptions().deleteAll();
        upsertPaymentOptions(options);
    });
}

std::vector<PaymentOption> PaymentOptionsDao::getAllPaymentOptions() {
    return m_db.paymentOptions().select("ORDER BY \"id\"");
}

int PaymentOptionsDao::deleteAllPaymentOptions() {
    const int n = m_db.paymentOptions().deleteAll();
    written(kPaymentOptionsTable);
    return n;
}

} // namespace db
