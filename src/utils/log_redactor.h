#pragma once

#include <QString>

// Every developer log line that may carry a credential goes through redact() first. It masks the
// values of the secret keys below wherever they appear as query or form pairs (key=value) or as
// JSON members ("key": value, also inside a JSON text that was itself stored as a JSON string),
// and every occurrence of a secret value registered at run time (the merchant key, the POS user's
// key), raw or percent-encoded. Masked values read "***".
//
// Secret keys, matched without regard to case: "pos_keys", "pos_key", "password",
// "merchant_key", "merchantKey", "google_api_key", "mapsApiKey", "api_key", "key", "token",
// "access_token", "refresh_token".
namespace logging {

inline constexpr auto kRedacted = "***";

QString redact(const QString& text);

// Registered values are masked in every later redact() call, until removed. Empty values are
// ignored. Thread-safe: log lines may be written from worker threads.
void addSecret(const QString& value);
void removeSecret(const QString& value);
void clearSecrets();

} // namespace logging
