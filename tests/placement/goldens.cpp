/*
 * Hands out fixed JSON texts for tests: five written without spaces between tokens and two stored
 * orders laid out over several lines. Each function returns a pointer to a string literal, so the
 * text lives as long as the program and callers must not free it. Amounts and counts are JSON
 * strings, so "10" and "10.00" are different texts even though they are equal as numbers.
 */
#include "goldens.h"

namespace golden {
// The total is 12.5 + 1.25 tax + 5 delivery + 0.5 packaging = 19.25; the service fee of -1 is not
// part of it. payment_detail is JSON held as text inside a string, hence its escaped quotes.
const char* payload0() {
    return R"({"pos_keys":"PK","merchant_id":"m-7","pos_user_id":"u-3",)"
           R"("phone_order":"1","device_id":"TILL1_u-3","device_uiid":"TILL1_u-3",)"
           R"("device_platform":"windows","code_version":"1.2","lang":"en",)"
           R"("transaction_type":"delivery","sub_total":"12.5","tax":"10.00",)"
           R"("taxable_total":"1.25","delivery_charge":"5","packaging_charge":"0.5",)"
           R"("total_w_tax":"19.25","grand_total":"19.25",)"
           R"("delivery_instruction":"ring twice","is_retail":"1","service_fee":"-1",)"
           R"("discounted_amount":"2","discount_percentage":"10","table_number":"T4",)"
           R"("cart_id":"c-9","customer_name":"Ada","customer_email":"a+b@x.com",)"
           R"("phone_no":"0400","phone":"0400","address":"1 Engine St",)"
           R"("client_id":"55","payment_provider":"cash","voucher_name":"TENOFF",)"
           R"("voucher_type":"fixed","voucher_amount":"10","points_apply":"100",)"
           R"("points_amount":"1","local_cart_id":"cart-uuid",)"
           R"("local_order_id":"order-uuid",)"
           R"("payment_detail":"[{\"amount\":\"10\",\"payment_type\":\"cash\"}]"})";
}
// The unit price keeps four decimals, so rounding it to cents would change the text.
const char* payload1() {
    return R"({"item_id":"11","category_id":"7","cooking_ref":"Medium","qty":"2",)"
           R"("price":"4.5679|Large|3","two_flavors":"0","notes":"no onion",)"
           R"("merchant_id":"m-7","discount":"0","non_taxable":"0"})";
}
// Entries of sub_item and addon_qty pair up by group and position: group 5 comes to 2 x 1.5 + 1 x
// 0.756 = 3.756. Group 9 has a word, "free", where a price would stand.
const char* payload2() {
    return R"({"item_id":"11","category_id":"7","cooking_ref":"Medium","qty":"2",)"
           R"("price":"4.5679|Large|3","two_flavors":"0","notes":"no onion",)"
           R"("merchant_id":"m-7","discount":"0","non_taxable":"0",)"
           R"("variable_price":"0.5",)"
           R"("sub_item":{"5":["21|1.5|Cheese","22|0.756|Bacon"],"9":["30|free|Ice"]},)"
           R"("addon_qty":{"5":["2","1"],"9":["1"]},)"
           R"("require_addon_5":"5","require_addon_9":"9"})";
}
// Tax is 12.5 % of food and packaging: 10.5 x 0.125 = 1.3125, kept as 1.31, which makes the total
// 11.81. There is no delivery_charge key at all.
const char* payload3() {
    return R"({"pos_keys":"PK","merchant_id":"m-7","pos_user_id":"u-3",)"
           R"("phone_order":"0","device_id":"TILL1_u-3","device_uiid":"TILL1_u-3",)"
           R"("device_platform":"windows","code_version":"1.2","lang":"en",)"
           R"("transaction_type":"takeaway","payment_provider":"cod",)"
           R"("sub_total":"10","tax":"12.5","packaging_charge":"0.5",)"
           R"("taxable_total":"1.31","total_w_tax":"11.81","grand_total":"11.81",)"
           R"("is_retail":"0","local_cart_id":"c","local_order_id":"o"})";
}
// A blank cooking_ref and blank notes stay as empty strings, while a line without add-ons has no
// sub_item key.
const char* payload4() {
    return R"({"item_id":"11","category_id":"7","cooking_ref":"","qty":"1",)"
           R"("price":"10|Regular|1","two_flavors":"0","notes":"",)"
           R"("merchant_id":"m-7","discount":"2","non_taxable":"0"})";
}
// Uneven on purpose of coverage: group 7 has two add-ons but one count, and the second add-on has
// no name. The Tea line has no category or size and carries its own name.
const char* storedOfflineOrder() {
    return R"json({
            "transaction_type": "delivery", "phone_order": "1", "payment_provider": "cod",
            "sub_total": "20", "total_w_tax": "22", "tax": "10",
            "local_order_id": "lo-1", "currency_sign": "&#36;",
            "queued_at": "2025-02-01T09:30:00.000",
            "items": [
              {"item_id": "11", "category_id": "7", "qty": "2.5", "price": "12.5|Large|3",
               "discount": "0.5", "sub_item": {"7": ["5|1.50|Cheese", "6|0.5"]},
               "addon_qty": {"7": ["2"]}},
              {"item_id": "99", "category_id": "", "qty": "1", "price": "4", "item_name": "Tea"}
            ]})json";
}
// Differs in shape from the stored order above: the id key is camel case, one entry of items is
// plain text, the line has no qty, its name sits under extraFields, and the add-on group is a
// single string instead of a list.
const char* legacyOfflineOrder() {
    return R"json({
            "transaction_type": "takeaway", "localOrderId": "lo-2",
            "items": ["not a line",
              {"item_id": "12", "category_id": "7", "price": "3|Small|1",
               "extraFields": {"item_name": "Fries"},
               "sub_item": {"4": "8|1|Salt"}, "addon_qty": {}}]})json";
}
} // namespace golden
