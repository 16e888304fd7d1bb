/*
 * Keeps two small pieces of kiosk screen state and announces them through changed().
 */
#include "providers/kiosk/kiosk_shell_state.h"

#include "data/kiosk_mode_store.h"

#include <QDebug>

#include <exception>

KioskBrandColorProvider::KioskBrandColorProvider(QObject* parent)
    : QObject(parent)
    , m_brandColor(KioskModeStore::kDefaultBrandColor) {}

void KioskBrandColorProvider::load() {
    try {
        // Assigned only when the read succeeds, so a failure keeps the colour held before;
        // changed() is emitted either way.
        m_brandColor = KioskModeStore::getBrandColor();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Kiosk] brand colour not read: ") +
                                    QString::fromUtf8(e.what());
    }
    emit changed();
}

void KioskOrderSwitchState::setSwitching(bool switching) {
    if (m_isSwitching == switching)
        return;
    m_isSwitching = switching;
    emit changed();
}

#include "moc_kiosk_shell_state.cpp"
