#pragma once

#include "model/json_read.h"

#include <QString>

#include <optional>

namespace model {

// The stored columns of one cart items row, as plain values. The storage copies a row into this
// struct (same names as the row's fields) so that a line whose payload cannot be read can still be
// rebuilt from what the row's own columns hold.
struct CartItemRowColumns {
    QString categoryId;
    QString itemId;
    QString itemName;
    std::optional<QString> itemImage;
    double price = 0.0;
    QString priceDescriptor;
    qint64 qty = 0;
    std::optional<QString> row;
    QString localCartId;
    QString localLineId;
    std::optional<QString> tableNumber;
    std::optional<QString> notes;
    QString cookingRef;
    QString nonTaxable;
    double totalPrice = 0.0;
    std::optional<double> discount;
    std::optional<QString> variablePrice;
    std::optional<Json> subItemJson;
    std::optional<Json> addonQtyJson;
    Json payloadJson = Json::object();
};

// One line of a cart kept on the device (the working cart, a saved or queued cart, a local phone
// order). Its JSON form is what a cart items row stores as payload and what an order record carries
// in "json_details".
struct CartItem {
    QString categoryId;
    QString itemId;
    QString itemName;
    QString photo;
    QString price; // unit price, size name and size id joined by "|"
    QString qty;
    QString row;
    QString tableNumber;
    QString twoFlavors = QStringLiteral("0");
    QString notes;
    QString totalPrice;
    QString discount;
    QString cookingRef;
    QString nonTaxable = QStringLiteral("0");
    // Per add-on group id, a list of "id|price|name" texts; null only when a writer set it so.
    std::optional<Json> subItem = Json::object();
    // Per add-on group id, the quantities parallel to subItem.
    std::optional<Json> addonQty = Json::object();
    std::optional<QString> variablePrice = QString();
    QString localCartId;
    QString localLineId;

    // Throws TypeError when "category_id", "item_id" or "price" is missing or not a text, or when a
    // present key of the stricter kinds holds the wrong kind.
    static CartItem fromJson(const Json& json);
    Json toJson() const;

    // Rebuilds a line from a row's columns alone (its payload is not consulted): used when a stored
    // payload no longer reads, so that one damaged line does not make the whole cart unloadable.
    static CartItem fromRowColumns(const CartItemRowColumns& row);

    friend bool operator==(const CartItem&, const CartItem&) = default;
};

} // namespace model
