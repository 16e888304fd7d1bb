#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace demobackend {

// The sample merchant's payment methods, each with a logo on the demo back end (logoHost:
// "https://" and the back end's address).
nlohmann::ordered_json demoPaymentMethods(const QString& logoHost);

// The logo of a payment method, "/demo-logos/<code>.png": a rounded badge in the method's own
// colour with a coin, a card or a parcel on it. None for any other name.
std::optional<QByteArray> demoPaymentLogo(const QString& name);

} // namespace demobackend
