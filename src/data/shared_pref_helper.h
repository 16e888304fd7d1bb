#pragma once

#include <QString>

#include <optional>

// The preference flags kept outside the database: sign-in, first data load, and the address
// search's service settings. Calls are synchronous on the UI thread; a failed write throws.
class SharedPrefHelper {
public:
    static std::optional<bool> getIsSignedIn();
    static void setIsSignedIn(bool value);

    static bool getInitialDataSynced();
    static void setInitialDataSynced(bool value);
    static void resetInitialDataSynced();

    static std::optional<QString> getMapsApiKey();
    static void setMapsApiKey(const QString& value);
    static std::optional<QString> getMapsCountry();
    static void setMapsCountry(const QString& value);

    // Sign-out writes false for both flags rather than removing them.
    static void signOut();

    static constexpr const char* kIsSignedIn = "isSignedIn";
    static constexpr const char* kInitialDataSynced = "initialDataSynced";
    static constexpr const char* kMapsApiKey = "mapsApiKey";
    static constexpr const char* kMapsCountryKey = "mapsCountryKey";
};
