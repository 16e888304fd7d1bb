#pragma once

#include "demo_backend.h"
#include "http_wire.h"

#include <QSet>
#include <QString>

#include <optional>

namespace demobackend {

class DemoSync;

// The back end's open phone orders: three taken by phone earlier today (one open on another
// till) and every phone cart a till uploaded. Listing ("search" matches names and phones),
// the lock check, the release, the removal, the cart load and the payment that closes one.
class DemoPhoneOrders {
public:
    explicit DemoPhoneOrders(const DemoSync& sync) : m_sync(sync) {}

    std::optional<DemoAnswer> answer(const QString& apiPath, const Pairs& query);

    static inline const QString kLockedId = QStringLiteral("PH-1002");

private:
    Json openOrders() const;

    const DemoSync& m_sync;
    QSet<QString> m_closed;
};

} // namespace demobackend
