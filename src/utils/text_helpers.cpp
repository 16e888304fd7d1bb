/*
 * Builds the small texts shown or sent for orders and add-on groups, and the log text of a caught
 * exception. The order functions work on the lower-case names from lowerCaseName() and compare
 * incoming texts exactly. Each function depends on its arguments alone.
 */
#include "utils/text_helpers.h"

#include <QStringList>

QString getOrderCategoryTranslated(OrderCategory category, OrderType type) {
    if (category == OrderCategory::phone)
        return lowerCaseName(type);
    return lowerCaseName(category);
}

// The result is a category, not an order type: "pickup" gives "phone" or "takeaway" depending on
// isPhone, while "delivery" gives "phone" whatever isPhone says.
QString getOrderCategoryStringTranslated(const QString& transactionType, bool isPhone) {
    if (transactionType == QLatin1String("dinein"))
        return lowerCaseName(OrderCategory::dinein);
    if (transactionType == QLatin1String("pickup"))
        return lowerCaseName(isPhone ? OrderCategory::phone : OrderCategory::takeaway);
    if (transactionType == QLatin1String("delivery"))
        return lowerCaseName(OrderCategory::phone);
    if (transactionType == QLatin1String("takeaway"))
        return lowerCaseName(OrderCategory::takeaway);
    return lowerCaseName(OrderCategory::dinein);
}

QString getOrderCategoryStringTranslatedToFormatedString(const QString& transactionType,
                                                         bool isPhone) {
    const QString phone = lowerCaseName(OrderCategory::phone);
    if (transactionType == QLatin1String("dinein"))
        return lowerCaseName(OrderCategory::dinein);
    if (transactionType == QLatin1String("pickup"))
        return isPhone ? phone + QStringLiteral(" Pickup") : lowerCaseName(OrderCategory::takeaway);
    // Unlike the plain category name, this label depends on isPhone for a delivery: "phone
    // Delivery" or just "Delivery".
    if (transactionType == QLatin1String("delivery"))
        return isPhone ? phone + QStringLiteral(" Delivery") : QStringLiteral("Delivery");
    if (transactionType == QLatin1String("takeaway"))
        return lowerCaseName(OrderCategory::takeaway);
    if (transactionType == QLatin1String("retail"))
        return QStringLiteral("Retail Order");
    // Unknown and empty transaction types read as dine-in.
    return lowerCaseName(OrderCategory::dinein);
}

OrderType getOrderTypeFromString(const QString& text) {
    return text == QLatin1String("delivery") ? OrderType::delivery : OrderType::pickup;
}

QString toCapitalCase(const QString& text) {
    if (text.isEmpty())
        return text;
    // Split at every single blank so that runs of blanks survive the round trip.
    QStringList words = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    // Each word is changed in place, and empty entries stand for extra blanks. "hot  DOG" splits
    // into "hot", "" and "DOG" and joins again as "Hot  Dog".
    for (QString& word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

QString Utils::getTheSubTitle(const std::optional<QString>& requireAddons,
                              const std::optional<QString>& multiOption,
                              const std::optional<QString>& multiOptionVal) {
    const QString fallback = QStringLiteral("Choose any option");
    if (!requireAddons || !multiOption)
        return fallback;
    // A "custom" group without its limit reads like "multiple" rather than showing a blank count.
    const bool hasLimit = multiOptionVal && !multiOptionVal->trimmed().isEmpty();
    const QString& option = *multiOption;
    // Present but empty means that the group is optional; "2" asks for at least one choice. Any
    // other text gets the fallback.
    if (requireAddons->isEmpty()) {
        if (option == QLatin1String("one"))
            return fallback;
        if (option == QLatin1String("multiple") || (option == QLatin1String("custom") && !hasLimit))
            return QStringLiteral("Choose any options");
        // The limit is non-blank here, because the branch above took the custom groups without
        // one. It is inserted as received: "3" gives "Choose any 3 options".
        if (option == QLatin1String("custom"))
            return QStringLiteral("Choose any ") + *multiOptionVal + QStringLiteral(" options");
    } else if (*requireAddons == QLatin1String("2")) {
        if (option == QLatin1String("one"))
            return QStringLiteral("Choose any 1");
        if (option == QLatin1String("multiple") || (option == QLatin1String("custom") && !hasLimit))
            return QStringLiteral("Choose at least 1 and more");
        if (option == QLatin1String("custom"))
            return QStringLiteral("Choose at least 1 and up to ") + *multiOptionVal +
                   QStringLiteral(" options");
    }
    // Reached by an unknown option text or an unknown requirement text.
    return fallback;
}

QString describeException(const std::exception_ptr& error) {
    try {
        // Rethrowing is the way to get at the object behind the pointer. The pointer must not be
        // null, as std::rethrow_exception requires.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
