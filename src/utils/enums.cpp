/*
 * Turns enumeration values into text by using the value as an index into a table of names.
 * enumText() and lowerCaseName() share the order tables, so changing a name there changes both
 * forms, while displayName() picks its labels in a switch of its own.
 */
#include "utils/enums.h"

namespace {

// N is deduced from the table, so a value past its end gives an empty QString instead of reading
// beyond the array.
template <typename E, std::size_t N> QString nameOf(const char* const (&names)[N], E value) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? QString::fromLatin1(names[index]) : QString();
}

// Names stand in the order of the enumerators: OrderCategory::dinein is 1 and picks "dinein".
// Reordering the enumeration without this table would give wrong names with no compile error.
constexpr const char* kOrderCategoryNames[] = {"phone", "dinein", "takeaway"};
constexpr const char* kOrderTypeNames[] = {"pickup", "delivery"};
constexpr const char* kOrderStatusCategoryNames[] = {"incoming", "accepted",  "declinedOrCancelled",
                                                     "ready",    "completed", "other"};
constexpr const char* kPhoneOrderListTypeNames[] = {"offline", "online"};
constexpr const char* kOfflineOrderSyncFilterNames[] = {"all", "pending", "synced"};
constexpr const char* kNonPosOrderNotificationFilterNames[] = {"all", "unviewed", "viewed"};

} // namespace

QString enumText(OrderCategory value) {
    return QStringLiteral("OrderCategory.") + nameOf(kOrderCategoryNames, value);
}

QString enumText(OrderType value) {
    return QStringLiteral("OrderType.") + nameOf(kOrderTypeNames, value);
}

QString enumText(OrderStatusCategory value) {
    return QStringLiteral("OrderStatusCategory.") + nameOf(kOrderStatusCategoryNames, value);
}

QString enumText(PhoneOrderListType value) {
    return QStringLiteral("PhoneOrderListType.") + nameOf(kPhoneOrderListTypeNames, value);
}

QString enumText(OfflineOrderSyncFilter value) {
    return QStringLiteral("OfflineOrderSyncFilter.") + nameOf(kOfflineOrderSyncFilterNames, value);
}

QString enumText(NonPosOrderNotificationFilter value) {
    return QStringLiteral("NonPosOrderNotificationFilter.") +
           nameOf(kNonPosOrderNotificationFilterNames, value);
}

QString lowerCaseName(OrderCategory value) {
    return nameOf(kOrderCategoryNames, value).toLower();
}

QString lowerCaseName(OrderType value) {
    return nameOf(kOrderTypeNames, value).toLower();
}

QString displayName(OrderCategory value) {
    switch (value) {
    case OrderCategory::phone:
        return QStringLiteral("Phone Order");
    case OrderCategory::dinein:
        return QStringLiteral("Dine-in");
    case OrderCategory::takeaway:
        return QStringLiteral("Takeaway");
    }
    // Reached only by a value that is none of the enumerators.
    return QString();
}
