#include "model/cart_item_model.h"

#include "model/money.h"
#include "model/number_text.h"

namespace model {

CartItem CartItem::fromJson(const Json& json) {
    requireObject(json, "cart line");
    CartItem item;
    item.categoryId = readText(json, "category_id");
    item.itemId = readText(json, "item_id");
    item.itemName = readTextIfPresent(json, "item_name");
    item.photo = readTextIfPresent(json, "photo");
    item.price = readText(json, "price");
    item.qty = readTextForm(json, "qty", QStringLiteral("null"));
    item.row = readTextIfPresent(json, "row");
    item.tableNumber = readTextIfPresent(json, "table_number");
    item.twoFlavors = readTextForm(json, "two_flavors", QStringLiteral("0"));
    item.notes = readTextOrEmpty(json, "notes");
    item.totalPrice = readTextIfPresent(json, "total_price");
    item.discount = readTextIfPresent(json, "discount");
    item.cookingRef = readTextForm(json, "cooking_ref", QString(), QString());
    item.nonTaxable = readTextForm(json, "non_taxable", QString(), QString());
    item.subItem = readObjectOrEmpty(json, "sub_item");
    item.addonQty = readObjectOrEmpty(json, "addon_qty");
    item.variablePrice = readTextOrEmpty(json, "variable_price");
    item.localCartId = readTextForm(json, "local_cart_id", QString(), QString());
    item.localLineId = readTextForm(json, "local_line_id", QString(), QString());
    return item;
}

Json CartItem::toJson() const {
    // "total_price" and "discount" stand before "row": the stored payloads have always had them
    // there, and the order is part of the format.
    Json out = Json::object();
    out["category_id"] = jsonText(categoryId);
    out["item_id"] = jsonText(itemId);
    out["item_name"] = jsonText(itemName);
    out["photo"] = jsonText(photo);
    out["price"] = jsonText(price);
    out["qty"] = jsonText(qty);
    out["total_price"] = jsonText(totalPrice);
    out["discount"] = jsonText(discount);
    out["row"] = jsonText(row);
    out["table_number"] = jsonText(tableNumber);
    out["two_flavors"] = jsonText(twoFlavors);
    out["notes"] = jsonText(notes);
    out["cooking_ref"] = jsonText(cookingRef);
    out["non_taxable"] = jsonText(nonTaxable);
    out["sub_item"] = subItem ? *subItem : Json(nullptr);
    out["addon_qty"] = addonQty ? *addonQty : Json(nullptr);
    out["variable_price"] = jsonNullableText(variablePrice);
    out["local_cart_id"] = jsonText(localCartId);
    out["local_line_id"] = jsonText(localLineId);
    return out;
}

CartItem CartItem::fromRowColumns(const CartItemRowColumns& row) {
    // The columns hold what the store derived from the line when it was written, and the edits made
    // since (quantity and price edits update the columns, not the payload), so they are the best
    // remaining account of the line. Empty columns map back to the line's empty texts.
    CartItem item;
    item.categoryId = row.categoryId;
    item.itemId = row.itemId;
    item.itemName = row.itemName;
    item.photo = row.itemImage.value_or(QString());
    item.price = row.priceDescriptor.isEmpty() ? fixedDecimals(row.price, 2) : row.priceDescriptor;
    item.qty = wholeText(row.qty);
    item.totalPrice = fixedDecimals(row.totalPrice, 2);
    item.discount = row.discount ? fixedDecimals(*row.discount, 2) : QString();
    item.row = row.row.value_or(QString());
    item.tableNumber = row.tableNumber.value_or(QString());
    item.twoFlavors = QStringLiteral("0");
    item.notes = row.notes.value_or(QString());
    item.cookingRef = row.cookingRef;
    item.nonTaxable = row.nonTaxable.isEmpty() ? QStringLiteral("0") : row.nonTaxable;
    item.subItem = objectOrEmpty(row.subItemJson.value_or(Json()));
    item.addonQty = objectOrEmpty(row.addonQtyJson.value_or(Json()));
    item.variablePrice = row.variablePrice.value_or(QString());
    item.localCartId = row.localCartId;
    item.localLineId = row.localLineId;
    return item;
}

} // namespace model
