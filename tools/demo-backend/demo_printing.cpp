/*
 * Builds a sample online delivery order as JSON and answers the request that reports a cart line
 * as printed. The order is priced once from a short item list, and the resulting figures are
 * written into the header, the record and the totals block, so these agree with each other. Header
 * and record begin as lists of keys with blank values, and a key that is not set afterwards still
 * goes out as an empty string. The print answer checks the user before the row and stores nothing,
 * so it has no effect on the sample order.
 */
#include "demo_printing.h"
#include "demo_json.h"

#include <QDateTime>

namespace demobackend {

namespace {

// The key finds the user, and the merchant id and user id sent along must then match as well. One
// user's key with another user's id gives null, just as an unknown key does.
const DemoUser* signedInUser(const DemoMerchant& merchant, const Pairs& query) {
    const DemoUser* user = merchant.userByPosKey(pairValue(query, QStringLiteral("pos_keys")));
    if (!user || pairValue(query, QStringLiteral("merchant_id")) != merchant.merchantId ||
        pairValue(query, QStringLiteral("pos_user_id")) != user->posUserId)
        return nullptr;
    return user;
}

// Two decimals, a point and no currency sign whatever the system locale, so 28 becomes "28.00". It
// serves the fields that carry a bare number; the others go through demoMoney.
std::string plainMoney(double amount) {
    return QString::number(amount, 'f', 2).toStdString();
}

// The total is taken as given and not worked out from quantity and price, so the caller has to
// pass a matching one.
Json sampleAddon(const char* name, const char* qty, double price, double total) {
    return Json{{"name", name},
                {"qty", qty},
                {"price", demoMoney(price)},
                {"sub_item_total", demoMoney(total)}};
}

// The item total covers the item alone, as add-ons bring their own totals in "sub_item": two
// pizzas at 16.00 show 32.00 here, and their cheese shows 2.00 separately. With a discount of "0"
// the price after discount is the price itself.
Json sampleLine(const char* name, const char* qty, double price, double itemTotal,
                const char* notes, const char* cookingRef, Json subItems) {
    return Json{{"name", name},
                {"qty", qty},
                {"price", demoMoney(price)},
                {"discount", "0"},
                {"price_after_discount", demoMoney(price)},
                {"item_total_price", demoMoney(itemTotal)},
                {"variable_price", "0"},
                {"cooking_ref", cookingRef},
                {"order_notes", notes},
                {"ingredients", Json::array()},
                {"promo_id", ""},
                {"sub_item", std::move(subItems)}};
}

// Every key of the order record, in the back end's order, empty unless set below.
const char* const kRecordKeys[] = {"order_id",
                                   "table_number",
                                   "merchant_id",
                                   "client_id",
                                   "created_by",
                                   "created_name",
                                   "cash_received_by",
                                   "json_details",
                                   "trans_type",
                                   "is_retail",
                                   "payment_type",
                                   "sub_total",
                                   "tax",
                                   "taxable_total",
                                   "total_w_tax",
                                   "status",
                                   "stats_id",
                                   "viewed",
                                   "delivery_charge",
                                   "delivery_date",
                                   "delivery_time",
                                   "delivery_asap",
                                   "delivery_instruction",
                                   "voucher_code",
                                   "voucher_amount",
                                   "voucher_type",
                                   "cc_id",
                                   "date_created",
                                   "date_modified",
                                   "ip_address",
                                   "order_change",
                                   "payment_provider_name",
                                   "discounted_amount",
                                   "discount_percentage",
                                   "percent_commision",
                                   "total_commission",
                                   "commision_ontop",
                                   "merchant_earnings",
                                   "packaging",
                                   "cart_tip_percentage",
                                   "cart_tip_value",
                                   "card_fee",
                                   "donot_apply_tax_delivery",
                                   "order_locked",
                                   "request_from",
                                   "mobile_cart_details",
                                   "points_discount",
                                   "apply_food_tax",
                                   "order_id_token",
                                   "admin_viewed",
                                   "merchantapp_viewed",
                                   "dinein_number_of_guest",
                                   "dinein_special_instruction",
                                   "critical",
                                   "commision_type",
                                   "calculation_method",
                                   "request_cancel",
                                   "request_cancel_viewed",
                                   "request_cancel_status",
                                   "sofort_trans_id",
                                   "dinein_table_number",
                                   "payment_gateway_ref",
                                   "is_sop",
                                   "cancel_reason",
                                   "distance",
                                   "auto_print",
                                   "car_park_enable",
                                   "number_plate",
                                   "pos_user_id",
                                   "full_name",
                                   "location_name",
                                   "full_address",
                                   "contact_phone",
                                   "customer_phone",
                                   "opt_contact_delivery",
                                   "email_address",
                                   "customer_email",
                                   "merchant_name",
                                   "merchant_contact_phone",
                                   "merchant_tax_number",
                                   "is_phone_order",
                                   "client_names",
                                   "email",
                                   "phones",
                                   "address"};

// Keys of the order header, blanked first like those of the record. Some names, such as
// "order_id", "status" and "delivery_date", are in both lists, and a value set in one does not
// reach the other.
const char* const kHeaderKeys[] = {"order_id",
                                   "order_number",
                                   "merchant_name",
                                   "merchant_contact_phone",
                                   "merchant_address",
                                   "request_cancel",
                                   "customer_name",
                                   "date_created",
                                   "payment_type_raw",
                                   "payment_type",
                                   "trans_type",
                                   "trans_type_raw",
                                   "status",
                                   "status_raw",
                                   "estimated_time",
                                   "estimated_date_time",
                                   "car_park_enable",
                                   "number_plate",
                                   "sub_total",
                                   "total",
                                   "delivery_address",
                                   "location_lat",
                                   "location_lng",
                                   "contact_phone",
                                   "delivery_date",
                                   "delivery_time",
                                   "pre_order",
                                   "pre_order_msg",
                                   "delivery_asap",
                                   "delivery_instruction",
                                   "location_name",
                                   "order_change_raw",
                                   "order_change",
                                   "payment_gateway_ref",
                                   "dinein_number_of_guest",
                                   "dinein_special_instruction",
                                   "dinein_table_number",
                                   "opt_contact_delivery"};

} // namespace

// The header and the record both take their id from here, so they cannot disagree. The order
// number W-1042 is a separate value.
QString sampleOnlineOrderId() {
    return QStringLiteral("50421");
}

// The food comes to 2 x 16.00 + 2 x 1.00 + 1 x 28.00 = 62.00; the 5.00 voucher and the delivery
// fee are handed to demoTotals beside it. The times follow the clock, so two calls can give
// different orders.
Json sampleOnlineOrder() {
    // Two pizzas with extra cheese and a steak, delivered, less a fixed voucher.
    struct Item {
        const char* name;
        int qty;
        double price;
        const char* notes;
        const char* cookingRef;
        double cheese; // the extra cheese on each, 0 for none
    };
    const Item items[] = {{"Margherita Pizza", 2, 16.00, "No basil, please", "", 1.00},
                          {"Steak Frites", 1, 28.00, "", "Medium rare", 0}};
    // The amount is used for the sums, the record's "voucher_amount" and "less_voucher" in the
    // totals. The code WINTER5 is written out on its own further down and does not follow a change
    // here.
    const double voucher = 5.00;
    Json lines = Json::array();
    double food = 0;
    for (const Item& item : items) {
        Json extras = Json::array();
        // The amount is put through cents() before it is added, so the food sum is made of the
        // same figures that the lines show.
        const double itemTotal = cents(item.qty * item.price);
        food += itemTotal;
        // An item without cheese keeps an empty array as its "sub_item", so the key has the same
        // type on both lines.
        if (item.cheese > 0) {
            const double cheese = cents(item.qty * item.cheese);
            food += cheese;
            // Add-ons are grouped by category, and each group holds a list even for a single
            // add-on. The pizzas get one group with quantity 2, price 1.00 and total 2.00.
            extras.push_back(
                {{"addon_category", "Extras"},
                 {"item", Json::array({sampleAddon("Extra cheese", std::to_string(item.qty).c_str(),
                                                   item.cheese, cheese)})}});
        }
        // The quantity text is a temporary that lives until the end of this statement, which is
        // long enough because sampleLine copies it into the JSON.
        lines.push_back(sampleLine(item.name, std::to_string(item.qty).c_str(), item.price,
                                   itemTotal, item.notes, item.cookingRef, std::move(extras)));
    }
    // The money fields below draw on this one result; working out a sum again elsewhere could make
    // the header, record and totals differ.
    const DemoTotals sums = demoTotals(food, voucher, 0, 0, kDemoDeliveryFee);
    const double subtotal = sums.subtotal;
    const double tax = sums.tax;
    const double total = sums.total;

    // Placed a moment ago, to be delivered within the hour (late at night, before the day ends:
    // it is not an order for another day).
    const QDateTime placed = QDateTime::currentDateTime();
    // An order placed at 14:10 is wanted at 14:55. One placed at 23:30 would be wanted at 00:15
    // the next day and is set back to 23:59 instead.
    QDateTime wanted = placed.addSecs(45 * 60);
    if (wanted.date() != placed.date())
        wanted = QDateTime(placed.date(), QTime(23, 59));
    const std::string created =
        placed.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString();
    // Date and time are both taken after the cap at midnight, so they belong to the same moment.
    const std::string deliveryDate = wanted.date().toString(Qt::ISODate).toStdString();
    const std::string deliveryTime = wanted.toString(QStringLiteral("hh:mm")).toStdString();

    // Blanking comes first, since doing it after the assignments would wipe them.
    Json header = Json::object();
    for (const char* key : kHeaderKeys)
        header[key] = "";
    header["order_id"] = sampleOnlineOrderId().toStdString();
    header["order_number"] = "W-1042";
    header["merchant_name"] = "Demo Bistro";
    header["merchant_contact_phone"] = "+64 9 555 0142";
    header["merchant_address"] = "12 Harbour Lane, Auckland";
    header["customer_name"] = "Ana Ruiz";
    header["date_created"] = created;
    // The same payment has three spellings: "card" and "credit_card" in the header and "ccr" in
    // the record. Code that reads one of these fields cannot compare it directly with another.
    header["payment_type_raw"] = "card";
    header["payment_type"] = "credit_card";
    // The header pairs a form to show with a raw one, Delivery with delivery and Paid with paid;
    // the record carries just the lower-case form.
    header["trans_type"] = "Delivery";
    header["trans_type_raw"] = "delivery";
    header["status"] = "Paid";
    header["status_raw"] = "paid";
    // The subtotal is a bare number but the total beside it is formatted by demoMoney. In the
    // record both are bare.
    header["sub_total"] = plainMoney(subtotal);
    header["total"] = demoMoney(total);
    header["delivery_address"] = "7 Kestrel Road, Grey Lynn";
    header["contact_phone"] = "+64 21 555 0199";
    header["delivery_date"] = deliveryDate;
    header["delivery_time"] = deliveryTime;
    header["delivery_asap"] = "0";

    Json record = Json::object();
    for (const char* key : kRecordKeys)
        record[key] = "";
    record["order_id"] = sampleOnlineOrderId().toStdString();
    record["trans_type"] = "delivery";
    record["is_retail"] = "0";
    record["payment_type"] = "ccr";
    record["sub_total"] = plainMoney(subtotal);
    // The names mislead: "tax" holds the rate in percent, and "taxable_total" holds the tax
    // itself, not the sum it is charged on. The rate is fixed text here and again in the "GST 15%"
    // label, so the two have to change together.
    record["tax"] = "15";
    record["taxable_total"] = plainMoney(tax);
    record["total_w_tax"] = plainMoney(total);
    record["status"] = "paid";
    record["delivery_charge"] = plainMoney(kDemoDeliveryFee);
    record["delivery_date"] = deliveryDate;
    record["delivery_time"] = deliveryTime;
    record["voucher_code"] = "WINTER5";
    // With the type "fixed amount" this is money taken off, not a percentage.
    record["voucher_amount"] = plainMoney(voucher);
    record["voucher_type"] = "fixed amount";
    record["date_created"] = created;
    // Equal to the creation time, as for an order that has not been changed since it was placed.
    record["date_modified"] = created;
    record["points_discount"] = "0";
    record["customer_phone"] = "+64 21 555 0199";
    record["customer_email"] = "ana.ruiz@example.test";
    record["merchant_name"] = "Demo Bistro";
    record["merchant_tax_number"] = "123-456-789";
    record["is_phone_order"] = "0";

    Json details = Json::array();
    // Lines are grouped by category, here a single one with both dishes. The array is moved, so
    // "lines" must not be read after this.
    details.push_back({{"category_name", "Mains"}, {"item", std::move(lines)}});

    // The inner braces turn into JSON objects because each entry is a pair that starts with a
    // string; an entry of another shape would make the whole block an array. The packaging charge
    // is fixed text with the dollar sign as an HTML entity, so it does not follow demoMoney.
    Json totals = {{"apply_food_tax", "0"},
                   {"tax", {{"taxable_total", demoMoney(tax)}, {"tax_label", "GST 15%"}}},
                   {"subtotal", demoMoney(subtotal)},
                   {"delivery_charges", demoMoney(kDemoDeliveryFee)},
                   {"packaging_charge", "&#36; 0.00"},
                   {"total", demoMoney(total)},
                   {"less_voucher", demoMoney(voucher)},
                   {"pts_redeem_amt", demoMoney(0)}};
    // The header goes out as "order_data" and the flat record as "data", while "order_details"
    // holds the dishes.
    return Json{{"order_data", header},
                {"order_details", details},
                {"total_details", totals},
                {"data", record},
                {"timezone", "Pacific/Auckland"}};
}

// A path other than the one handled here gives nullopt, which tells the caller that the request is
// still unanswered.
std::optional<DemoAnswer> answerPrinting(const DemoMerchant& merchant, const QString& apiPath,
                                         const Pairs& query) {
    if (apiPath == QLatin1String("/UpdatePrintedItem")) {
        // The user is checked before the row, so a request with a bad key and no row gets "Invalid
        // POS key". Refusals also use HTTP status 200; the code in the body tells them apart, 2
        // for refused and 1 for done.
        if (!signedInUser(merchant, query))
            return DemoAnswer{200, envelopeOf(2, "Invalid POS key")};
        // The row only has to be non-empty. It is not looked up in a cart, so an unknown row is
        // confirmed too, and repeating the request gives the same answer.
        if (pairValue(query, QStringLiteral("row")).isEmpty())
            return DemoAnswer{200, envelopeOf(2, "No cart line given")};
        return DemoAnswer{200, envelopeOf(1, "Item marked as printed")};
    }
    return std::nullopt;
}

} // namespace demobackend
