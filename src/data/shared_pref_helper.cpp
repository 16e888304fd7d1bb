#include "data/shared_pref_helper.h"

#include "platform/preference_store.h"

namespace {
platform::PreferenceStore& prefs()
{
    return platform::PreferenceStore::instance();
}
QString key(const char* name)
{
    return QString::fromLatin1(name);
}
} // namespace

std::optional<bool> SharedPrefHelper::getIsSignedIn()
{
    return prefs().getBool(key(kIsSignedIn));
}

void SharedPrefHelper::setIsSignedIn(bool value)
{
    prefs().setBool(key(kIsSignedIn), value);
}

bool SharedPrefHelper::getInitialDataSynced()
{
    return prefs().getBool(key(kInitialDataSynced)).value_or(false);
}

void SharedPrefHelper::setInitialDataSynced(bool value)
{
    prefs().setBool(key(kInitialDataSynced), value);
}

void SharedPrefHelper::resetInitialDataSynced()
{
    setInitialDataSynced(false);
}

std::optional<QString> SharedPrefHelper::getMapsApiKey()
{
    return prefs().getString(key(kMapsApiKey));
}

void SharedPrefHelper::setMapsApiKey(const QString& value)
{
    prefs().setString(key(kMapsApiKey), value);
}

std::optional<QString> SharedPrefHelper::getMapsCountry()
{
    return prefs().getString(key(kMapsCountryKey));
}

void SharedPrefHelper::setMapsCountry(const QString& value)
{
    prefs().setString(key(kMapsCountryKey), value);
}

void SharedPrefHelper::signOut()
{
    setIsSignedIn(false);
    resetInitialDataSynced();
}
