/*
 * Answers a stock check: the caller's identity is taken from the query, then the item from the
 * form, and one fixed item is reported as sold out.
 */
#include "demo_inventory.h"

namespace demobackend {

namespace {

// The first pair with the key wins; a missing key reads the same as a blank value.
QString valueOf(const QList<std::pair<QString, QString>>& pairs, const QString& key) {
    for (const auto& [k, v] : pairs) {
        if (k == key)
            return v;
    }
    return QString();
}

Json answer(int code, const char* msg, Json details) {
    Json body = Json::object();
    body["code"] = code;
    body["msg"] = msg;
    body["details"] = std::move(details);
    return body;
}

} // namespace

DemoAnswer answerInventoryCheck(const DemoMerchant& merchant,
                                const QList<std::pair<QString, QString>>& query,
                                const QList<std::pair<QString, QString>>& form) {
    const DemoUser* user = merchant.userByPosKey(valueOf(query, QStringLiteral("pos_keys")));
    // The null test must come first, as the last comparison reads the user's id.
    if (!user || valueOf(query, QStringLiteral("merchant_id")) != merchant.merchantId ||
        valueOf(query, QStringLiteral("pos_user_id")) != user->posUserId)
        return {200, answer(2, "Invalid POS key", nullptr)};
    const QString itemId = valueOf(form, QStringLiteral("item_id"));
    if (itemId.isEmpty())
        return {200, answer(2, "Item not found", nullptr)};
    // Any other id passes, whether or not a menu has it. A sold-out item still gets code 1; the
    // difference is in "stock_verified".
    const bool inStock = itemId != kSoldOutItemId;
    return {200, answer(1, inStock ? "Stock verified" : "Out of stock",
                        Json{{"inventory_enabled", "1"}, {"stock_verified", inStock ? "1" : "0"}})};
}

} // namespace demobackend
