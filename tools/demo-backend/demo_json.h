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
