#pragma once

#include "data/local_database.h"
#include "model/load_cart_details_model.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCart)

namespace cart {

// Cart details with every text "" and tips 0: what a cleared cart shows.
model::OnlineCartDetails emptyCartDetails();

// The markers of a cart kept on this device as a phone order waiting for its upload.
inline LocalDatabase::CartHeaderMeta pendingPhoneOrderMeta() {
    LocalDatabase::CartHeaderMeta meta;
    meta.status = QStringLiteral("phone_order_pending");
    meta.isPhoneOrder = true;
    meta.hasQueuedOrder = false;
    meta.synced = false;
    return meta;
}

// Said when a phone cart whose upload went out unanswered is opened.
inline const QString kPhoneOrderAwaitsSync = QStringLiteral(
    "This phone order was sent and no answer came back. It waits for Sync as it was sent and "
    "cannot be changed until then.");

// Whether a stored phone cart's order id went out without an answer that settled it. The back
// end may hold the order as it was sent, and it answers a later send under that id with what it
// holds: nothing may be stored over such a cart before Sync settles it.
inline bool phoneOrderAwaitsSync(const std::optional<model::CartHeaderSnapshot>& header) {
    return header && header->status == QLatin1String("phone_order_pending") && !header->synced &&
           !header->linkedLocalOrderId.value_or(QString()).isEmpty();
}

// The same for the stored cart of that id; a cart that cannot be read counts as waiting, so that
// nothing is written over it.
inline bool phoneOrderAwaitsSync(const QString& localCartId) {
    try {
        return phoneOrderAwaitsSync(LocalDatabase::getCartHeaderById(localCartId));
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "stored phone cart not read:" << error.what();
        return true;
    }
}

} // namespace cart
