/*
 * Builds the canned data that the cart tests feed in: JSON cart replies in the shape the back end
 * sends, and model objects for catalogue items, item details and tables. serverLine makes one cart
 * line, and cartReply wraps a set of lines with fixed totals and empty cart details into a
 * complete reply. The ids agree across the helpers (category 7, item 5, size Large with id 3), so
 * a request built from one can be matched with the reply built from another.
 */
#pragma once

// Back-end replies, catalogue items and tables that several cart tests build.

#include "fake_backend.h"
#include "model/item_model.h"
#include "model/table_details_model.h"
#include "providers/order/order_provider_internal.h"

#include <string>

namespace carttest::replies {

using testsupport::FakeJson;
using testsupport::FakeReply;

inline FakeJson J(const char* text) {
    return FakeJson::parse(text);
}

// The same totals go into each cartReply, whatever its lines are: 20 plus 2.5 tax gives 22.5.
// Amounts come partly as numbers and partly as text.
inline constexpr const char* kTotal =
    R"({"subtotal":20,"taxable_total":2.5,"delivery_charges":0,"total":22.5,"tax":"10",)"
    R"("tax_label":"GST","tax_amt":"2.50","curr":"&#36;","mid":"9","discounted_amount":0,)"
    R"("merchant_discount_amount":0,"merchant_packaging_charge":0,"less_voucher":0,)"
    R"("voucher_type":"","tips":"0","tips_percent":"0","cart_tip_percentage":"0",)"
    R"("pts_redeem_amt":0,"voucher_value":"","voucher_types":"","calculation_method":1,)"
    R"("pts_redeem_amt_orig":0,"less_voucher_orig":0,"service_fee":0.5})";

// Starts from a complete line and replaces three fields. The name stays "Soup" and row_id stays
// "x" for any item, so tests tell lines apart by item_id.
inline FakeJson serverLine(const std::string& itemId, int qty, double price) {
    FakeJson line = J(R"({"item_id":"","row_id":"x","item_name":"Soup","qty":1,"normal_price":1,)"
                      R"("sub_item":[]})");
    line["item_id"] = itemId;
    line["qty"] = qty;
    line["normal_price"] = price;
    return line;
}

// items may be an array or an object keyed by row, since it is placed in the reply as it is.
inline FakeReply cartReply(const FakeJson& items, const std::string& cartId = "c-9") {
    FakeJson details = FakeJson::object();
    details["cart_id"] = cartId;
    details["data"] = FakeJson::object();
    details["data"]["item"] = items;
    details["data"]["total"] = J(kTotal);
    // Taken from the program's own empty details, so the keys follow the model instead of a second
    // hand-written list.
    details["cart_details"] = cart::emptyCartDetails().toJson();
    return FakeReply::envelope(1, "ok", details);
}

// One price, size "Large". A variable of "0" means a fixed price; another number is the amount the
// price is for, so "10" with "100" means 10 per 100.
inline model::ItemModel catalogueItem(const QString& id, const QString& price,
                                      const QString& variable = QStringLiteral("0")) {
    model::ItemModel item;
    item.itemId = id;
    item.catId = QStringLiteral("7");
    item.itemName = QStringLiteral("Item ") + id;
    item.singleItem = 0;
    model::Price p;
    p.price = price;
    p.size = QStringLiteral("Large");
    p.sizeId = 3;
    p.variablePrice = variable;
    item.prices = {p};
    return item;
}

// One add-on group, 12, with Olives at index 0 and Ham at index 1. Tests choose add-ons by these
// positions, so reordering the list changes which id is sent.
inline model::ItemDetailsModel detailsWithAddons() {
    model::ItemDetailsModel d = model::ItemDetailsModel::empty();
    d.itemId = QStringLiteral("5");
    d.itemName = QStringLiteral("Pizza");
    model::Price p;
    p.price = QStringLiteral("12.50");
    p.size = QStringLiteral("Large");
    p.sizeId = 3;
    d.prices = QList<model::Price>{p};
    model::AddonItem group;
    group.subcatId = QStringLiteral("12");
    group.requireAddons = QStringLiteral("2");
    model::AddonItemSubItem a, b;
    a.subItemId = QStringLiteral("100");
    a.subItemName = QStringLiteral("Olives");
    a.price = QStringLiteral("1.50");
    b.subItemId = QStringLiteral("101");
    b.subItemName = QStringLiteral("Ham");
    b.price = QStringLiteral("2");
    group.subItem = QList<model::AddonItemSubItem>{a, b};
    d.addonItem = QList<model::AddonItem>{group};
    return d;
}

inline model::TableDetailsModel table(const QString& id, const QString& name) {
    model::TableDetailsModel t;
    t.id = id;
    t.name = name;
    return t;
}

} // namespace carttest::replies
