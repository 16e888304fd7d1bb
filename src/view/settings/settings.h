#pragma once

#include <QCheckBox>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>

class AppSettingsProvider;
class CatItemProvider;
class OfflineSyncProvider;
class OrderProvider;
class PrinterProvider;
class QVBoxLayout;
class TableProvider;
namespace feedback {
class UserFeedback;
}
namespace ui {
class AppBar;
}

namespace view {

// The rows of the settings page, in their order.
enum class SettingsRow {
    Loading,
    ClickToAdd,
    FastOrder,
    OfflineMode,
    PaperSize,
    AddPrinter,
    CustomerDisplay,
    ManagePrinters,
    ReceiptPrintSettings,
    ManualDrawerOpen,
    DefaultPaymentMethod,
    Deactivate,
};

// The rows a user sees: a cashier (type compared in lower case) has the fast-order, offline and
// default payment rows more, once the application settings are loaded.
QList<SettingsRow> settingsRows(bool settingsLoaded, const QString& userType);

// The back end's deactivation page: "https://" + base address + "/deactivate".
QUrl deactivateUrl(const QString& baseAddress);

// The manual drawer opening for 80 mm paper: "Manual Drawer Opened" in bold, centred, then the
// drawer pulse.
QByteArray manualDrawerJob();

struct SettingsDeps {
    AppSettingsProvider* appSettings = nullptr;
    OfflineSyncProvider* offlineSync = nullptr;
    PrinterProvider* printer = nullptr;
    TableProvider* tables = nullptr;
    OrderProvider* order = nullptr;
    CatItemProvider* catalogue = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    // The connection chip of the top bar (may be null); the page takes it.
    QWidget* statusChip = nullptr;
    // Takes the page off the navigator.
    std::function<void()> close;
    std::function<void(QWidget*)> pushPage;
    // The pages the rows open; an unset one leaves its row inert.
    std::function<QWidget*()> makeAddPrinterPage;
    std::function<QWidget*()> makeSavedPrintersPage;
    std::function<QWidget*()> makeReceiptSettingsPage;
    std::function<QWidget*()> makeDefaultPaymentPage;
    // The back end's host (and port) as stored now.
    std::function<QString()> baseAddress;
    // Opens an address in the default browser; false when it could not.
    std::function<bool(const QUrl&)> openUrl;
    // A dialog with one text and an OK button.
    std::function<void(const QString&)> showTextDialog;
    // The customer display's stored auto-open choice, and storing a new one.
    std::function<bool()> customerDisplayAutoOpen;
    std::function<void(bool)> setCustomerDisplayAutoOpen;
    // Opens the customer display window unless this run opened one; unset: no window opens.
    std::function<void()> openCustomerDisplay;
};

// The settings page: local modes (offline, "Click to Add"), the receipt paper width, the printer
// pages and the default payment method, the customer display's automatic opening, the manual
// drawer opening and the back end's deactivation page.
class Settings : public QWidget {
    Q_OBJECT
public:
    static inline const QString kOfflineTitle = QStringLiteral("Offline Mode (Queued) Enabled");
    static inline const QString kOnlineTitle = QStringLiteral("Online Mode Enabled");
    static inline const QString kOfflineText = QStringLiteral(
        "You are Offline Currently. Orders stay local until you sync pending tickets. Tables "
        "cannot be assigned, and new vouchers or loyalty points cannot be applied in this mode. "
        "Non-cash payment options are also disabled.");
    static inline const QString kOnlineText = QStringLiteral(
        "You are Online currently. Orders are sent directly to the backend. If you switch to "
        "Offline mode, tables, vouchers, loyalty points, and non-cash payments will be "
        "unavailable until you come back online.");
    static inline const QString kPendingNote =
        QStringLiteral("Pending offline orders must be synced before returning to Online mode.");
    static inline const QString kFastOrderOn = QStringLiteral(
        "Enabled by your merchant. One-tap ordering is available on eligible items.");
    static inline const QString kFastOrderOff = QStringLiteral(
        "Disabled by your merchant. Contact your administrator to enable fast order.");
    static inline const QString kCustomerDisplayText = QStringLiteral(
        "When on, a second window showing the current order automatically opens the next time "
        "this app starts. Turning this off does not close an already-open window - close it "
        "directly if it's currently showing.");
    static inline const QString kOrdersSyncFailed =
        QStringLiteral("Error syncing pending offline orders. Please try again.");
    static inline const QString kPhoneSyncFailed =
        QStringLiteral("Error syncing pending phone orders. Please try again.");
    static inline const QString kStillPending =
        QStringLiteral("Sync pending offline orders before switching back to Online mode.");
    static inline const QString kClearOrProcess =
        QStringLiteral("Either clear the cart or process it.");
    static inline const QString kSyncThrew =
        QStringLiteral("Error syncing pending orders. Please try again.");
    static inline const QString kOfflineEnabled =
        QStringLiteral("Offline mode enabled. Orders will queue locally until you sync them.");
    static inline const QString kOnlineEnabled =
        QStringLiteral("Online mode enabled. Orders will be sent directly to the backend.");
    static inline const QString kDeactivateFailed =
        QStringLiteral("Could not launch the deactivate site. Please try again");

    explicit Settings(SettingsDeps deps, QWidget* parent = nullptr);
    ~Settings() override;

    ui::AppBar* appBar() const { return m_appBar; }
    QList<SettingsRow> shownRows() const { return m_rows; }
    // The row's tap target or control box; null when the row is not shown.
    QWidget* row(SettingsRow row) const;
    QPushButton* clickToAddSegment(bool on) const;
    QPushButton* paperSegment(int millimetres) const;
    QCheckBox* offlineSwitch() const { return m_offlineSwitch; }
    QCheckBox* fastOrderSwitch() const { return m_fastOrderSwitch; }
    QCheckBox* customerDisplaySwitch() const { return m_displaySwitch; }
    bool isOfflineToggleBusy() const { return m_offlineBusy; }

    // The offline switch's action; a call while one runs does nothing.
    QCoro::Task<void> handleOfflineModeToggle(bool value);

private:
    void rebuild();
    void addRow(SettingsRow row);
    QWidget* tapRow(const QString& title, std::function<void()> onTap);
    void tapClickToAdd(bool on);
    void tapPaperSize(int millimetres);
    void switchCustomerDisplay(bool on);
    void openDrawer();
    void openDefaultPayment();
    void deactivate();
    void push(const std::function<QWidget*()>& make);
    void reloadCatalogue();
    void buttonSound() const;
    bool cartHoldsPendingPhoneOrder() const;

    SettingsDeps m_deps;
    bool m_offlineBusy = false;
    bool m_autoOpen = false;
    bool m_reloaded = false;
    ui::AppBar* m_appBar = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<SettingsRow> m_rows;
    std::map<SettingsRow, QPointer<QWidget>> m_rowWidgets;
    QPointer<QPushButton> m_clickOff;
    QPointer<QPushButton> m_clickOn;
    QPointer<QPushButton> m_paper58;
    QPointer<QPushButton> m_paper80;
    QPointer<QCheckBox> m_offlineSwitch;
    QPointer<QCheckBox> m_fastOrderSwitch;
    QPointer<QCheckBox> m_displaySwitch;
};

} // namespace view
