#pragma once

#include <QObject>
#include <QStringList>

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

    // The staff user name the staff gate remembers after its first passed check; "" when none.
    static QString getKioskUsername();
    static void setKioskUsername(const QString& username);
    // The "payment_code" of the one payment option the kiosk uses; "" when none is chosen.
    static QString getDefaultPaymentCode();
    static void setDefaultPaymentCode(const QString& code);
    // The device names of the printers that print every kiosk order, in the order chosen; empty
    // when none is stored or the stored value is not a list of texts.
    static QStringList getSelectedKioskPrinters();
    static void setSelectedKioskPrinters(const QStringList& names);
    // The kiosk screens' colour as 0xAARRGGBB. A stored value that is no whole number from 0 to
    // 0xFFFFFFFF reads as the default, so a damaged file never stops the kiosk from starting.
    static quint32 getBrandColor();
    static void setBrandColor(quint32 argb);

    static constexpr quint32 kDefaultBrandColor = 0xFFFF5722;

    static constexpr const char* kKioskModeActive = "kiosk_mode_active";
    static constexpr const char* kKioskModeUsername = "kiosk_mode_username";
    static constexpr const char* kKioskDefaultPaymentCode = "kiosk_default_payment_code";
    static constexpr const char* kKioskSelectedPrinters = "kiosk_selected_printers";
    static constexpr const char* kKioskBrandColor = "kiosk_brand_color";
};
