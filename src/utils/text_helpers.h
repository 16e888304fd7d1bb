#pragma once

#include "utils/enums.h"

#include <QString>

#include <exception>
#include <optional>

// The text of a caught exception for a log line; "unknown error" when it is not a std::exception.
QString describeException(const std::exception_ptr& error);

// The transaction type sent to the back end for a cart: the category's name, or for a phone
// order the order type's name ("pickup" or "delivery").
QString getOrderCategoryTranslated(OrderCategory category, OrderType type);

// The lower-case category name for a transaction type coming back from the back end or a stored
// payload. Comparisons are exact and case-sensitive; unknown texts give "dinein".
QString getOrderCategoryStringTranslated(const QString& transactionType, bool isPhone);

// The order label of tickets and order details ("phone Pickup", "Delivery", "Retail Order", ...);
// callers choose the case.
QString getOrderCategoryStringTranslatedToFormatedString(const QString& transactionType,
                                                         bool isPhone);

// "delivery" gives delivery; every other text, differently cased ones included, gives pickup.
OrderType getOrderTypeFromString(const QString& text);

// Upper-cases the first letter of every blank-separated word and lower-cases the rest; the blanks
// themselves are kept exactly as they are.
QString toCapitalCase(const QString& text);

struct Utils {
    // The subtitle of an add-on group in the product details, from its "require_addons",
    // "multi_option" and "multi_option_val" texts (absent ones as std::nullopt).
    static QString getTheSubTitle(const std::optional<QString>& requireAddons,
                                  const std::optional<QString>& multiOption,
                                  const std::optional<QString>& multiOptionVal);

    // The same for an add-on group record (anything with those three optional text fields).
    template <typename AddonGroup> static QString getTheSubTitle(const AddonGroup& group) {
        return getTheSubTitle(group.requireAddons, group.multiOption, group.multiOptionVal);
    }
};
