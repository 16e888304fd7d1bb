#include "printer_settings_provider.h"

#include "utils/text_helpers.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <vector>

Q_LOGGING_CATEGORY(lcPrinterSettings, "pos.printing.settings")

QCoro::Task<int> PrinterSettingsSource::readPaperSize() {
    co_return LocalDatabase::getPaperSize();
}

QCoro::Task<bool> PrinterSettingsSource::readToggle(const PrinterToggle& toggle) {
    co_return toggle.getter();
}

QCoro::Task<void> PrinterSettingsSource::writeToggle(const PrinterToggle& toggle, bool value) {
    toggle.setter(value);
    co_return;
}

PrinterSettingsProvider::PrinterSettingsProvider(QObject* parent)
    : PrinterSettingsProvider(nullptr, parent) {}

PrinterSettingsProvider::PrinterSettingsProvider(std::shared_ptr<PrinterSettingsSource> source,
                                                 QObject* parent)
    : QObject(parent)
    , m_source(source ? std::move(source) : std::make_shared<PrinterSettingsSource>()) {}

// The shared section list runs from the receipt's foot to its head; the lists here, like the
// settings page, go head first.
const QList<PrinterToggle>& PrinterSettingsProvider::cashierToggles() {
    static const QList<PrinterToggle> toggles = [] {
        QList<PrinterToggle> list{
#define POS_CASHIER_TOGGLE(Section, CashierSetter)                                                 \
    PrinterToggle{QStringLiteral("cashier" #Section),                                              \
                  &LocalDatabase::getIs##Section##ToBePrintedForCashier,                           \
                  &LocalDatabase::saveIs##CashierSetter##ToBePrintedForCashier, true},
            POS_RECEIPT_SECTIONS(POS_CASHIER_TOGGLE)
#undef POS_CASHIER_TOGGLE
        };
        std::reverse(list.begin(), list.end());
        return list;
    }();
    return toggles;
}

const QList<PrinterToggle>& PrinterSettingsProvider::waiterToggles() {
    static const QList<PrinterToggle> toggles = [] {
        QList<PrinterToggle> list{
#define POS_WAITER_TOGGLE(Section, CashierSetter)                                                  \
    PrinterToggle{QStringLiteral("waiter" #Section),                                               \
                  &LocalDatabase::getIs##Section##ToBePrintedForWaiter,                            \
                  &LocalDatabase::saveIs##Section##ToBePrintedForWaiter, true},
            POS_RECEIPT_SECTIONS(POS_WAITER_TOGGLE)
#undef POS_WAITER_TOGGLE
        };
        std::reverse(list.begin(), list.end());
        return list;
    }();
    return toggles;
}

const QHash<QString, const PrinterToggle*>& PrinterSettingsProvider::cashierToggleMap() {
    static const QHash<QString, const PrinterToggle*> map = [] {
        QHash<QString, const PrinterToggle*> byKey;
        for (const PrinterToggle& toggle : cashierToggles())
            byKey.insert(toggle.key, &toggle);
        return byKey;
    }();
    return map;
}

QCoro::Task<void> PrinterSettingsProvider::load() {
    if (m_isLoaded)
        co_return;
    std::shared_ptr<QCoro::Task<void>> pending = m_pendingLoad;
    if (!pending) {
        pending = std::make_shared<QCoro::Task<void>>(runLoad());
        // A source that answers at once has finished already; nothing is in flight then.
        if (!pending->isReady())
            m_pendingLoad = pending;
    }
    // `pending` keeps the shared load alive for this caller; nothing of `this` is touched after.
    co_await *pending;
}

QCoro::Task<void> PrinterSettingsProvider::runLoad() {
    QPointer<PrinterSettingsProvider> self(this);
    m_storedDuringLoad.clear();
    std::exception_ptr error;
    try {
        co_await performLoad();
    } catch (...) {
        error = std::current_exception();
    }
    if (self)
        m_pendingLoad.reset();
    if (error) {
        qCDebug(lcPrinterSettings).noquote()
            << "PrinterSettingsProvider load error: " + describeException(error);
        std::rethrow_exception(error);
    }
}

QCoro::Task<void> PrinterSettingsProvider::performLoad() {
    QPointer<PrinterSettingsProvider> self(this);
    // Keeps the source alive for reads that finish after this object is gone.
    const std::shared_ptr<PrinterSettingsSource> source = m_source;

    // All 33 reads start together; each is then collected in order. Every one is waited for,
    // even after a failure, so that none outlives the source it reads from.
    QCoro::Task<int> paperRead = source->readPaperSize();
    std::vector<QCoro::Task<bool>> cashierReads;
    std::vector<QCoro::Task<bool>> waiterReads;
    for (const PrinterToggle& toggle : cashierToggles())
        cashierReads.push_back(source->readToggle(toggle));
    for (const PrinterToggle& toggle : waiterToggles())
        waiterReads.push_back(source->readToggle(toggle));

    std::exception_ptr error;
    int paperSize = 80;
    try {
        paperSize = co_await paperRead;
    } catch (...) {
        error = std::current_exception();
    }
    QHash<QString, bool> cashier;
    QHash<QString, bool> waiter;
    for (qsizetype i = 0; i < cashierToggles().size(); ++i) {
        try {
            cashier.insert(cashierToggles().at(i).key, co_await cashierReads[size_t(i)]);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    for (qsizetype i = 0; i < waiterToggles().size(); ++i) {
        try {
            waiter.insert(waiterToggles().at(i).key, co_await waiterReads[size_t(i)]);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }

    if (error) {
        qCDebug(lcPrinterSettings).noquote()
            << "PrinterSettingsProvider load exception: " + describeException(error);
        std::rethrow_exception(error);
    }
    if (!self)
        co_return;

    for (auto it = m_storedDuringLoad.cbegin(); it != m_storedDuringLoad.cend(); ++it)
        cashier.insert(it.key(), it.value());
    m_storedDuringLoad.clear();
    m_paperSize = paperSize;
    m_cashierValues = std::move(cashier);
    m_waiterValues = std::move(waiter);
    m_isLoaded = true;
    emit changed();
}

bool PrinterSettingsProvider::getCashierValue(const QString& key) const {
    const auto stored = m_cashierValues.constFind(key);
    if (stored != m_cashierValues.cend())
        return stored.value();
    const PrinterToggle* toggle = cashierToggleMap().value(key);
    return toggle ? toggle->defaultValue : true;
}

QCoro::Task<void> PrinterSettingsProvider::setCashierToggle(QString key, bool value) {
    const PrinterToggle* toggle = cashierToggleMap().value(key);
    if (!toggle)
        co_return;
    QPointer<PrinterSettingsProvider> self(this);

    // A load that is reading now would store what it read over this value when it ends, so the
    // write waits for it. Its failure is its own callers' business; the write goes ahead.
    if (const std::shared_ptr<QCoro::Task<void>> pending = m_pendingLoad) {
        try {
            co_await *pending;
        } catch (...) {
        }
        if (!self)
            co_return;
    }

    if (m_isLoaded && getCashierValue(key) == value)
        co_return;

    const std::shared_ptr<PrinterSettingsSource> source = m_source;
    co_await source->writeToggle(*toggle, value);
    if (!self)
        co_return;
    // Only this switch is known now: the others still have to come from the settings table, so
    // the object stays unloaded until a load has read them.
    m_cashierValues.insert(key, value);
    if (m_pendingLoad)
        m_storedDuringLoad.insert(key, value);
    emit changed();
}

#define POS_DEFINE_CASHIER_SWITCH(Section, CashierSetter)                                          \
    bool PrinterSettingsProvider::cashier##Section() const {                                       \
        return getCashierValue(QStringLiteral("cashier" #Section));                                \
    }                                                                                              \
    QCoro::Task<void> PrinterSettingsProvider::setCashier##Section(bool value) {                   \
        return setCashierToggle(QStringLiteral("cashier" #Section), value);                        \
    }
POS_RECEIPT_SECTIONS(POS_DEFINE_CASHIER_SWITCH)
#undef POS_DEFINE_CASHIER_SWITCH

#include "moc_printer_settings_provider.cpp"
