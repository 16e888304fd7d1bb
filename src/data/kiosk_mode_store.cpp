/*
 * Keeps the kiosk settings in the preference store and mirrors the kiosk flag in one process-wide
 * notifier. Getters fall back to a default when nothing is stored. Reading and writing the flag
 * share a write counter, which tells a read that a write ran during it. The printer list and the
 * brand colour also log a warning when a value is stored but unusable.
 */
#include "data/kiosk_mode_store.h"

#include "platform/preference_store.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcKioskStore, "pos.kiosk.store")

quint64 writeCount = 0;

platform::PreferenceStore& prefs() {
    return platform::PreferenceStore::instance();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// A damaged value is said once per run, not on every screen that reads it.
void warnOnce(bool& said, const char* what) {
    if (said)
        return;
    said = true;
    qCWarning(lcKioskStore).noquote()
        << QStringLiteral("the stored %1 is unreadable; using the default").arg(QLatin1String(what));
}
} // namespace

void KioskModeNotifier::setValue(bool value) {
    if (value == m_value)
        return;
    // The value is set before the signal goes out, so a directly connected slot that calls value()
    // sees the new one.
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
    // If the counter was 3 at the start and is 4 now, the value read may be stale: it is still
    // returned, but the notifier keeps what the write gave it.
    if (writeCount == noted)
        isKioskModeNotifier().setValue(value);
    return value;
}

void KioskModeStore::setKioskMode(bool value) {
    // Counted before the store is touched, so a read that overlaps the write notices it. If the
    // write throws, the notifier is left unchanged.
    ++writeCount;
    platform::PreferenceStore::instance().setBool(QString::fromLatin1(kKioskModeActive), value);
    isKioskModeNotifier().setValue(value);
}

QString KioskModeStore::getKioskUsername() {
    return prefs().getString(key(kKioskModeUsername)).value_or(QString());
}

void KioskModeStore::setKioskUsername(const QString& username) {
    prefs().setString(key(kKioskModeUsername), username);
}

QString KioskModeStore::getDefaultPaymentCode() {
    return prefs().getString(key(kKioskDefaultPaymentCode)).value_or(QString());
}

void KioskModeStore::setDefaultPaymentCode(const QString& code) {
    prefs().setString(key(kKioskDefaultPaymentCode), code);
}

QStringList KioskModeStore::getSelectedKioskPrinters() {
    static bool said = false;
    platform::PreferenceStore& store = prefs();
    const std::optional<QStringList> names = store.getStringList(key(kKioskSelectedPrinters));
    if (!names) {
        // A missing key is the normal unset state and stays silent; only a value that is present
        // but unreadable is logged.
        if (store.contains(key(kKioskSelectedPrinters)))
            warnOnce(said, "kiosk printer list");
        return {};
    }
    return *names;
}

void KioskModeStore::setSelectedKioskPrinters(const QStringList& names) {
    prefs().setStringList(key(kKioskSelectedPrinters), names);
}

quint32 KioskModeStore::getBrandColor() {
    static bool said = false;
    platform::PreferenceStore& store = prefs();
    const std::optional<qint64> value = store.getInt(key(kKioskBrandColor));
    // The range is checked in 64 bits, before narrowing: a stored -1 would otherwise become
    // 0xFFFFFFFF, and 0x100000000 would become 0.
    if (value && *value >= 0 && *value <= 0xFFFFFFFFLL)
        return static_cast<quint32>(*value);
    if (value || store.contains(key(kKioskBrandColor)))
        warnOnce(said, "kiosk brand colour");
    return kDefaultBrandColor;
}

void KioskModeStore::setBrandColor(quint32 argb) {
    // Stored unsigned: 0xFFFF5722 is 4294924066, never a negative number.
    prefs().setInt(key(kKioskBrandColor), static_cast<qint64>(argb));
}

#include "moc_kiosk_mode_store.cpp"
