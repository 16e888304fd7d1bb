#pragma once

#include <QObject>

// Whether this device runs as a self-service kiosk. The flag is a preference; the notifier carries
// it to whoever must follow it at once (order placement chooses its kiosk behaviour from it).
class KioskModeNotifier : public QObject {
    Q_OBJECT
public:
    bool value() const { return m_value; }
    // Announces only a change.
    void setValue(bool value);

signals:
    void changed(bool value);

private:
    bool m_value = false;
};

class KioskModeStore {
public:
    // Reads "kiosk_mode_active" (false when absent). The notifier takes the value read unless a
    // setKioskMode ran meanwhile, so an older read never overwrites a newer write.
    static bool isKioskMode();
    // Stores the flag, then sets the notifier to it. A failed write throws.
    static void setKioskMode(bool value);
    // Process-wide; created on first use holding false.
    static KioskModeNotifier& isKioskModeNotifier();

    static constexpr const char* kKioskModeActive = "kiosk_mode_active";
};
