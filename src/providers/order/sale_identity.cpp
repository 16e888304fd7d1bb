#include "providers/order/sale_identity.h"

#include "model/uuid.h"

#include <QLoggingCategory>

namespace cart {

namespace {
Q_LOGGING_CATEGORY(lcSaleIdentity, "pos.cart.identity")

const char* releaseName(SaleIdentity::Release why) {
    switch (why) {
    case SaleIdentity::Release::Settled:
        return "settled";
    case SaleIdentity::Release::Cleared:
        return "cleared";
    case SaleIdentity::Release::PutAway:
        return "put away";
    }
    return "?";
}
} // namespace

QString SaleIdentity::ensure() {
    if (!m_id || m_id->isEmpty())
        m_id = model::uuidV4();
    return *m_id;
}

void SaleIdentity::adopt(const QString& id) {
    if (id.isEmpty())
        return;
    m_id = id;
}

std::optional<QString> SaleIdentity::release(Release why) {
    std::optional<QString> was = std::move(m_id);
    m_id.reset();
    if (was)
        qCDebug(lcSaleIdentity) << "sale let go:" << releaseName(why);
    return was;
}

} // namespace cart
