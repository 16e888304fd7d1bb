#pragma once

#include <QObject>

// The colour every kiosk screen paints its accents in: the default orange until load() has read
// the stored one.
class KioskBrandColorProvider : public QObject {
    Q_OBJECT
public:
    explicit KioskBrandColorProvider(QObject* parent = nullptr);

    quint32 brandColor() const { return m_brandColor; }
    // Reads the stored colour; a store that cannot be read leaves the default.
    void load();

signals:
    void changed();

private:
    quint32 m_brandColor;
};

// Whether the kiosk is reloading its menu for another order type.
class KioskOrderSwitchState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isSwitching() const { return m_isSwitching; }
    void setSwitching(bool switching);

signals:
    void changed();

private:
    bool m_isSwitching = false;
};
