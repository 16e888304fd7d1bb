#pragma once

#include "model/load_cart_details_model.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCart)

namespace cart {

// Cart details with every text "" and tips 0: what a cleared cart shows.
model::OnlineCartDetails emptyCartDetails();

} // namespace cart
