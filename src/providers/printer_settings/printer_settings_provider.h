#pragma once

#include "data/local_database.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>

// One receipt section switch: its key in the provider, how the settings table reads and writes
// it, and what it reads before anything was stored.
struct PrinterToggle {
    QString key;
    bool (*getter)() = nullptr;
    void (*setter)(bool) = nullptr;
    bool defaultValue = true;
};

// Where the switches and the paper size are kept. The default reads and writes the settings
// table through each switch's LocalDatabase operations; a source whose answers arrive later (a
// test holding them back) sees the same provider rules as the settings table.
class PrinterSettingsSource {
public:
    virtual ~PrinterSettingsSource() = default;
    virtual QCoro::Task<int> readPaperSize();
    virtual QCoro::Task<bool> readToggle(const PrinterToggle& toggle);
    virtual QCoro::Task<void> writeToggle(const PrinterToggle& toggle, bool value);
};

// The receipt section switches of the cashier and waiter roles and the global paper size, read
// from the settings table in one go on first demand. The customer receipt reads the cashier
// switches, the table ticket the cashier total, the receipt print settings page shows and
// changes the cashier switches; the waiter switches are loaded but change no printout.
class PrinterSettingsProvider : public QObject {
    Q_OBJECT
public:
    explicit PrinterSettingsProvider(QObject* parent = nullptr);
    explicit PrinterSettingsProvider(std::shared_ptr<PrinterSettingsSource> source,
                                     QObject* parent = nullptr);

    // The 16 sections of each role, from the receipt's head to its foot.
    static const QList<PrinterToggle>& cashierToggles();
    static const QList<PrinterToggle>& waiterToggles();

    // Completes when the switches and the paper size are loaded; fails with the load's error.
    // Once loaded it completes at once; while a load runs, callers share it and the settings are
    // read once. A failed load leaves the object not loaded, so the next call tries again.
    QCoro::Task<void> load();

    bool isLoaded() const { return m_isLoaded; }
    bool isLoading() const { return m_pendingLoad != nullptr; }
    // Millimetres, 80 until loaded.
    int paperSize() const { return m_paperSize; }
    const QHash<QString, bool>& cashierValues() const { return m_cashierValues; }
    const QHash<QString, bool>& waiterValues() const { return m_waiterValues; }

    // cashierThankYou() ... cashierOrderDetailsHeading(): the loaded switch, true before the load.
    // setCashierThankYou(bool) ...: completes when the value is stored; a failed write reaches
    // the caller and leaves the switch as it was.
#define POS_DECLARE_CASHIER_SWITCH(Section, CashierSetter)                                         \
    bool cashier##Section() const;                                                                 \
    QCoro::Task<void> setCashier##Section(bool value);
    POS_RECEIPT_SECTIONS(POS_DECLARE_CASHIER_SWITCH)
#undef POS_DECLARE_CASHIER_SWITCH

signals:
    void changed();

private:
    static const QHash<QString, const PrinterToggle*>& cashierToggleMap();

    bool getCashierValue(const QString& key) const;
    QCoro::Task<void> setCashierToggle(QString key, bool value);
    QCoro::Task<void> runLoad();
    QCoro::Task<void> performLoad();

    std::shared_ptr<PrinterSettingsSource> m_source;
    bool m_isLoaded = false;
    // The load in flight: every caller of load() and every setter waits on this one task.
    std::shared_ptr<QCoro::Task<void>> m_pendingLoad;
    int m_paperSize = 80;
    QHash<QString, bool> m_cashierValues;
    QHash<QString, bool> m_waiterValues;
    // Switches stored by a setter while the running load was reading; they outrank what it read.
    QHash<QString, bool> m_storedDuringLoad;
};
