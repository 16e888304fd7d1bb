#pragma once

#include "model/item_model.h"
#include "utils/enums.h"

#include <QList>
#include <QString>

namespace cart {

// One text line under a product tile's name.
struct PriceLine {
    enum class Style { regular, struck, offer };
    QString text;
    Style style = Style::regular;
    bool operator==(const PriceLine&) const = default;
};

// The price lines of a tile, for the first four entries: "Large $5.00", or "$4.50 per 100 g"
// for an entry sold by quantity; an entry on offer gives its regular text struck through over the
// offer text. The signs are those inside the back end's formatted prices, character references
// decoded. The phone tile trims blanks at both ends.
QList<PriceLine> priceLines(const QList<model::Price>& prices, bool trimmed = false);

// Whether a tile offers the fast order: settings loaded, the merchant allows fast orders, a dine-in
// or takeaway order, a user who is not a waiter, and a simple item ("single_item" 2) with a price
// that is not sold by a typed quantity.
struct DirectOrderConditions {
    bool settingsLoaded = false;
    bool fastOrderAllowed = false;
    QString userType;
    OrderCategory category = OrderCategory::dinein;
};
bool isDirectOrderShown(const DirectOrderConditions& conditions, const model::ItemModel& item);

} // namespace cart
