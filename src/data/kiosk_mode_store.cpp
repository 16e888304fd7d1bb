#include "data/kiosk_mode_store.h"

#include "platform/preference_store.h"

namespace {
quint64 writeCount = 0;
}

void KioskModeNotifier::setValue(bool value) {
    if (value == m_value)
        return;
    m_value = value;
    emit changed(value);
}

KioskModeNotifier& KioskModeStore::isKioskModeNotifier() {
    static KioskModeNotifier notifier;
    return notifier;
}

bool KioskModeStore::isKioskMode() {
    const quint64 noted = writeCount;
    const bool value = platform::PreferenceStore::instance()
                           .getBool(QString::fromLatin1(kKioskModeActive))
                           .value_or(false);
    if (writeCount == noted)
        isKioskModeNotifier().setValue(value);
    return value;
}

void KioskModeStore::setKioskMode(bool value) {
    ++writeCount;
    platform::PreferenceStore::instance().setBool(QString::fromLatin1(kKioskModeActive), value);
    isKioskModeNotifier().setValue(value);
}
