/*
 * Holds the id and payment state of the sale on screen. ensure makes an id on first need, adopt
 * takes over that of a stored cart, tell moves the payment state, and release puts both back to
 * their starting values.
 */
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

const char* paymentName(SaleIdentity::Payment payment) {
    switch (payment) {
    case SaleIdentity::Payment::Open:
        return "open";
    case SaleIdentity::Payment::BeingPaid:
        return "being paid";
    case SaleIdentity::Payment::InDoubt:
        return "in doubt";
    case SaleIdentity::Payment::Settled:
        return "settled";
    case SaleIdentity::Payment::Refused:
        return "refused";
    }
    return "?";
}

// An empty id counts as none and is replaced; otherwise repeated calls return the same id.
QString SaleIdentity::ensure() {
    if (!m_id || m_id->isEmpty())
        m_id = model::uuidV4();
    return *m_id;
}

// An empty id changes nothing at all: the payment state passed with it is dropped too.
void SaleIdentity::adopt(const QString& id, Payment payment) {
    if (id.isEmpty())
        return;
    m_id = id;
    tell(payment);
}

void SaleIdentity::tell(Payment payment) {
    if (payment != m_payment)
        qCDebug(lcSaleIdentity) << "sale's payment:" << paymentName(payment);
    m_payment = payment;
}

std::optional<QString> SaleIdentity::release(Release why) {
    std::optional<QString> was = std::move(m_id);
    // A moved-from optional still holds a value, so without this reset the sale would keep an id
    // of unspecified content.
    m_id.reset();
    m_payment = Payment::Open;
    if (was)
        qCDebug(lcSaleIdentity) << "sale let go:" << releaseName(why);
    return was;
}

} // namespace cart
