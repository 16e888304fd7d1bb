/*
 * Reads and writes two records of cart totals that share their keys, one strict and one lenient. A
 * single template builds the rule table for either, and a flag decides whether a missing amount
 * fails the read or becomes 0.0. Each record type keeps its own table, built on first use.
 */
#include "model/order_total_model.h"

namespace model {

namespace {

// The two total records share their 24 keys and order; only what a missing or null value gives
// differs, so one key list serves both.
template <class Record> std::vector<FieldRule<Record>> totalRules(bool strict) {
    // Without "subtotal" the strict read fails and the lenient one gives 0.0; without "curr" the
    // strict read fails and the lenient one leaves the member without a value.
    const Or money = strict ? Or::fail() : Or::value(0.0);
    const Or none = strict ? Or::fail() : Or::none();
    // Does not depend on the flag, so even a strict read accepts a record without "tax" and then
    // holds the word "null" as the rate.
    const Or nullText = Or::value("null");
    const Or defaultLabel = Or::value("Tax");

    // The auto member type lets the same row serve a plain double in one record and an optional
    // double in the other.
    auto amount = [&](const char* key, auto Record::*member) {
        return field(key, member, Rule::Real, money, money);
    };
    auto text = [&](const char* key, auto Record::*member) {
        return field(key, member, Rule::Text, none, none);
    };

    return {
        amount("subtotal", &Record::subtotal),
        amount("taxable_total", &Record::taxableTotal),
        amount("delivery_charges", &Record::deliveryCharges),
        amount("total", &Record::total),
        // The rate travels as whatever the back end sent (10, 10.5, "10"); it is kept as its text.
        field("tax", &Record::tax, Rule::TextForm, nullText, nullText),
        field("tax_label", &Record::taxLabel, Rule::Text, defaultLabel, none),
        text("tax_amt", &Record::taxAmt),
        text("curr", &Record::curr),
        text("mid", &Record::mid),
        amount("discounted_amount", &Record::discountedAmount),
        amount("merchant_discount_amount", &Record::merchantDiscountAmount),
        amount("merchant_packaging_charge", &Record::merchantPackagingCharge),
        amount("less_voucher", &Record::lessVoucher),
        text("voucher_type", &Record::voucherType),
        text("tips", &Record::tips),
        text("tips_percent", &Record::tipsPercent),
        text("cart_tip_percentage", &Record::cartTipPercentage),
        amount("pts_redeem_amt", &Record::ptsRedeemAmt),
        text("voucher_value", &Record::voucherValue),
        text("voucher_types", &Record::voucherTypes),
        field("calculation_method", &Record::calculationMethod, Rule::Whole, none, none),
        amount("pts_redeem_amt_orig", &Record::ptsRedeemAmtOrig),
        amount("less_voucher_orig", &Record::lessVoucherOrig),
        amount("service_fee", &Record::serviceFee),
    };
}

const std::vector<FieldRule<OnlineCartTotal>>& onlineTotalRules() {
    static const auto rules = totalRules<OnlineCartTotal>(true);
    return rules;
}

const std::vector<FieldRule<OrderTotalModel>>& orderTotalRules() {
    static const auto rules = totalRules<OrderTotalModel>(false);
    return rules;
}

} // namespace

OnlineCartTotal OnlineCartTotal::fromJson(const Json& json) {
    OnlineCartTotal total;
    readFields(json, total, onlineTotalRules());
    return total;
}

Json OnlineCartTotal::toJson() const {
    Json out = Json::object();
    writeFields(*this, out, onlineTotalRules());
    return out;
}

// Reading {} does not give back a default-constructed record: the amounts become 0.0 where the
// default has none, so the two compare unequal.
OrderTotalModel OrderTotalModel::fromJson(const Json& json) {
    OrderTotalModel total;
    readFields(json, total, orderTotalRules());
    return total;
}

Json OrderTotalModel::toJson() const {
    Json out = Json::object();
    writeFields(*this, out, orderTotalRules());
    return out;
}

} // namespace model
