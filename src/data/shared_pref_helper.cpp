/*
 * Gives typed access to a few named values in the preference store. Getters and setters turn a key
 * constant into a QString and go straight to the store, so no value is held here between calls.
 */
#include "data/shared_pref_helper.h"

#include "platform/preference_store.h"

namespace {
platform::PreferenceStore& prefs()
{
    return platform::PreferenceStore::instance();
}
QString prefKey(const char* name) {
    return QString::fromLatin1(name);
}
} // namespace

// Passes the optional on, so a caller can tell a missing flag from a stored false.
std::optional<bool> SharedPrefHelper::getIsSignedIn()
{
    return prefs().getBool(prefKey(kIsSignedIn));
}

void SharedPrefHelper::setIsSignedIn(bool value)
{
    prefs().setBool(prefKey(kIsSignedIn), value);
}

bool SharedPrefHelper::getInitialDataSynced()
{
    // A missing flag counts as not synced.
    return prefs().getBool(prefKey(kInitialDataSynced)).value_or(false);
}

void SharedPrefHelper::setInitialDataSynced(bool value)
{
    prefs().setBool(prefKey(kInitialDataSynced), value);
}

void SharedPrefHelper::resetInitialDataSynced()
{
    setInitialDataSynced(false);
}

std::optional<QString> SharedPrefHelper::getMapsApiKey()
{
    return prefs().getString(prefKey(kMapsApiKey));
}

void SharedPrefHelper::setMapsApiKey(const QString& value)
{
    prefs().setString(prefKey(kMapsApiKey), value);
}

std::optional<QString> SharedPrefHelper::getMapsCountry()
{
    return prefs().getString(prefKey(kMapsCountryKey));
}

void SharedPrefHelper::setMapsCountry(const QString& value)
{
    prefs().setString(prefKey(kMapsCountryKey), value);
}

void SharedPrefHelper::signOut()
{
    // Sign-in is cleared first: if the second write throws, the user is already signed out.
    setIsSignedIn(false);
    resetInitialDataSynced();
}
