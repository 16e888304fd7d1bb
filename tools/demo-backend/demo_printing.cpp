#include "demo_printing.h"
#include "demo_json.h"

namespace demobackend {

namespace {

const DemoUser* signedInUser(const DemoMerchant& merchant, const Pairs& query) {
    const DemoUser* user = merchant.userByPosKey(pairValue(query, QStringLiteral("pos_keys")));
    if (!user || pairValue(query, QStringLiteral("merchant_id")) != merchant.merchantId ||
        pairValue(query, QStringLiteral("pos_user_id")) != user->posUserId)
        return nullptr;
    return user;
}

Json addon(const char* name, const char* qty, const char* price, const char* total) {
    return Json{{"name", name}, {"qty", qty}, {"price", price}, {"sub_item_total", total}};
}

Json line(const char* name, const char* qty, const char* price, const char* notes,
          const char* cookingRef, Json subItems) {
    return Json{{"name", name},
                {"qty", qty},
                {"price", price},
                {"discount", "0"},
                {"price_after_discount", price},
                {"item_total_price", price},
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

QString sampleOnlineOrderId() {
    return QStringLiteral("50421");
}

Json sampleOnlineOrder() {
    Json header = Json::object();
    for (const char* key : kHeaderKeys)
        header[key] = "";
    header["order_id"] = sampleOnlineOrderId().toStdString();
    header["order_number"] = "W-1042";
    header["merchant_name"] = "Demo Bistro";
    header["merchant_contact_phone"] = "+64 9 555 0142";
    header["merchant_address"] = "12 Harbour Lane, Auckland";
    header["customer_name"] = "Ana Ruiz";
    header["date_created"] = "2026-12-14 18:05:00";
    header["payment_type_raw"] = "card";
    header["payment_type"] = "credit_card";
    header["trans_type"] = "Delivery";
    header["trans_type_raw"] = "delivery";
    header["status"] = "Paid";
    header["status_raw"] = "paid";
    header["sub_total"] = "31.50";
    header["total"] = "&#163;34.95";
    header["delivery_address"] = "7 Kestrel Road, Grey Lynn";
    header["contact_phone"] = "+64 21 555 0199";
    header["delivery_date"] = "2026-12-14";
    header["delivery_time"] = "19:00";
    header["delivery_asap"] = "0";

    Json record = Json::object();
    for (const char* key : kRecordKeys)
        record[key] = "";
    record["order_id"] = sampleOnlineOrderId().toStdString();
    record["trans_type"] = "delivery";
    record["is_retail"] = "0";
    record["payment_type"] = "ccr";
    record["sub_total"] = "31.50";
    record["taxable_total"] = "4.11";
    record["status"] = "paid";
    record["delivery_date"] = "2026-12-14";
    record["delivery_time"] = "19:00";
    record["voucher_code"] = "WINTER5";
    record["voucher_amount"] = "5";
    record["voucher_type"] = "fixed amount";
    record["date_created"] = "2026-12-14 18:05:00";
    record["date_modified"] = "2026-12-14 18:05:00";
    record["points_discount"] = "0";
    record["customer_phone"] = "+64 21 555 0199";
    record["customer_email"] = "ana.ruiz@example.test";
    record["merchant_name"] = "Demo Bistro";
    record["merchant_tax_number"] = "123-456-789";
    record["is_phone_order"] = "0";

    Json details = Json::array();
    details.push_back(
        {{"category_name", "Mains"},
         {"item",
          Json::array(
              {line("Margherita Pizza", "2", "&#163;12.50", "No basil, please", "",
                    Json::array({{{"addon_category", "Extras"},
                                  {"item", Json::array({addon("Extra cheese", "2", "&#163;1.25",
                                                              "&#163;2.50")})}}})),
               line("Steak Frites", "1", "&#163;6.50", "", "Medium rare", Json::array())})}});

    Json totals = {{"apply_food_tax", "0"},
                   {"tax", {{"taxable_total", "&#163;4.11"}, {"tax_label", "GST 15%"}}},
                   {"subtotal", "&#163;31.50"},
                   {"delivery_charges", "&#163;3.50"},
                   {"packaging_charge", "&#163; 0.00"},
                   {"total", "&#163;34.95"},
                   {"less_voucher", "&#163;5.00"},
                   {"pts_redeem_amt", "&#163;0.00"}};
    return Json{{"order_data", header},
                {"order_details", details},
                {"total_details", totals},
                {"data", record},
                {"timezone", "Pacific/Auckland"}};
}

std::optional<DemoAnswer> answerPrinting(const DemoMerchant& merchant, const QString& apiPath,
                                         const Pairs& query) {
    if (apiPath == QLatin1String("/UpdatePrintedItem")) {
        if (!signedInUser(merchant, query))
            return DemoAnswer{200, envelopeOf(2, "Invalid POS key")};
        if (pairValue(query, QStringLiteral("row")).isEmpty())
            return DemoAnswer{200, envelopeOf(2, "No cart line given")};
        return DemoAnswer{200, envelopeOf(1, "Item marked as printed")};
    }
    return std::nullopt;
}

} // namespace demobackend
