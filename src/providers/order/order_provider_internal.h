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

} // namespace cart
