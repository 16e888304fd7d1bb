#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace demobackend {

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

// Money rounded to whole cents, as the back end keeps it.
inline double cents(double amount) {
    return std::round(amount * 100.0) / 100.0;
}

// The sample merchant's money: dollars, written as the back end writes them ("&#36;12.50").
inline std::string demoMoney(double amount) {
    return "&#36;" + QString::number(cents(amount), 'f', 2).toStdString();
}

// The demo merchant's prices include GST (its settings say "apply_tax"), as do the fees.
constexpr double kDemoTaxRate = 0.15;

// The GST inside an amount.
inline double demoTaxInside(double amount) {
    return cents(amount - amount / (1.0 + kDemoTaxRate));
}

// What an order or a cart comes to, as the back end and the till total it: the food (lines and
// add-ons) less the voucher, the points and the merchant's discount is what the guest pays for
// the food, GST inside; the subtotal is that without the GST, and the total adds the fees.
// So subtotal + tax + fees = total, and food - voucher - points - discount + fees = total.
struct DemoTotals {
    double net = 0;
    double tax = 0;
    double subtotal = 0;
    double total = 0;
};
inline DemoTotals demoTotals(double food, double voucher, double points, double discount,
                             double fees) {
    DemoTotals t;
    t.net = cents(food - voucher - points - discount);
    t.tax = demoTaxInside(t.net);
    t.subtotal = cents(t.net - t.tax);
    t.total = cents(t.net + fees);
    return t;
}

// A number given as JSON text or number; 0 for anything else.
inline double demoNumber(const nlohmann::ordered_json& value) {
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).toDouble();
    return 0;
}

// The food on a server cart's lines ("/loadCart"'s "item"): each line's discounted price times
// its quantity, and its add-ons'.
inline double demoCartFood(const nlohmann::ordered_json& lines) {
    double food = 0;
    for (const auto& line : lines) {
        food += demoNumber(line.value("discounted_price", nlohmann::ordered_json())) *
                demoNumber(line.value("qty", nlohmann::ordered_json()));
        for (const auto& addon : line.value("sub_item", nlohmann::ordered_json::array()))
            food += demoNumber(addon.value("addon_qty", nlohmann::ordered_json())) *
                    demoNumber(addon.value("addon_price", nlohmann::ordered_json()));
    }
    return cents(food);
}

// What the demo restaurant charges for a delivery (its settings say so too).
constexpr double kDemoDeliveryFee = 5.00;

// The envelope of every answer: {"code", "msg", "details"}.
inline nlohmann::ordered_json envelopeOf(int code, const QString& msg,
                                         nlohmann::ordered_json details = nullptr) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["code"] = code;
    out["msg"] = msg.toStdString();
    out["details"] = std::move(details);
    return out;
}

} // namespace demobackend
