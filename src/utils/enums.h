#pragma once

#include <QString>

// The order category of a cart; dinein is the cart's default.
enum class OrderCategory { phone, dinein, takeaway };
// How a phone order reaches the customer; pickup is the default.
enum class OrderType { pickup, delivery };
// The display group of an order's status text.
enum class OrderStatusCategory { incoming, accepted, declinedOrCancelled, ready, completed, other };
// Which phone-order list is shown.
enum class PhoneOrderListType { offline, online };
// The filter of the offline orders page.
enum class OfflineOrderSyncFilter { all, pending, synced };
// The filter of the online-order notification panel.
enum class NonPosOrderNotificationFilter { all, unviewed, viewed };

// Text form of a value: the enumeration's name, a dot and the value's name
// ("OrderCategory.dinein").
QString enumText(OrderCategory value);
QString enumText(OrderType value);
QString enumText(OrderStatusCategory value);
QString enumText(PhoneOrderListType value);
QString enumText(OfflineOrderSyncFilter value);
QString enumText(NonPosOrderNotificationFilter value);

// The wire, storage and catalogue-cache form: "phone", "dinein", "takeaway"; "pickup", "delivery".
QString lowerCaseName(OrderCategory value);
QString lowerCaseName(OrderType value);

// The label of the category selectors: "Phone Order", "Dine-in", "Takeaway".
QString displayName(OrderCategory value);
