#pragma once

#include "model/payment_option_model.h"
#include "view/drawer_pages/drawer_pages_deps.h"
#include "view/kiosk/kiosk_deps.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace view {

// "#" and the colour's six digits RRGGBB in upper case; the alpha is dropped.
QString kioskToHex(quint32 argb);
// Six digits (opaque) or eight (AARRGGBB), either case, after blanks and one "#" are dropped;
// anything else is no colour.
std::optional<quint32> kioskParseHex(const QString& text);
// The payment options the kiosk may use: those not enabled for offline use, in list order.
QList<model::PaymentOptionModel> kioskPaymentOptions(const QList<model::PaymentOptionModel>& all);

// The staff page that prepares the device as a kiosk (brand colour, payment method, printers)
// and switches it into kiosk mode behind the staff gate. Every choice is stored at once.
class KioskSetupPage : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 kSwatches[10] = {0xFFFF5722, 0xFFE53935, 0xFF1E88E5, 0xFF43A047,
                                              0xFF8E24AA, 0xFF00897B, 0xFFD81B60, 0xFF6D4C41,
                                              0xFF3949AB, 0xFFFFB300};
    static constexpr const char* kNoPaymentChosen = "Choose a payment method for the kiosk first.";
    static constexpr const char* kHexError = "Enter a valid hex color, e.g. FF5733";

    KioskSetupPage(KioskDeps kiosk, DrawerPagesDeps page, QWidget* parent = nullptr);

    quint32 brandColor() const { return m_brandColor; }
    std::optional<QString> hexError() const { return m_hexError; }
    std::optional<QString> selectedPaymentCode() const { return m_selectedPaymentCode; }
    QStringList selectedPrinterNames() const { return m_selectedPrinterNames; }
    const QList<model::PaymentOptionModel>& paymentOptions() const { return m_paymentOptions; }
    bool isLoadingPayments() const { return m_isLoadingPayments; }
    bool isBusy() const { return m_isBusy; }
    bool storedKioskMode() const { return m_storedKioskMode.value_or(false); }

    QLineEdit* hexInput() const { return m_hexInput; }
    QPushButton* applyButton() const { return m_apply; }
    QToolButton* swatch(int index) const { return m_swatches.value(index); }
    // The row of a payment option by its code, and of a printer by its device name.
    QPushButton* paymentRow(const QString& code) const;
    QCheckBox* printerRow(const QString& deviceName) const;
    // "Enter Kiosk Mode", or "Force Start" while the stored flag is on.
    QPushButton* switchButton() const { return m_switchButton; }

    void applyHex();
    void pickColor(quint32 argb);
    void selectDefaultPayment(const QString& code);
    void togglePrinter(const QString& deviceName, bool selected);
    void enterKioskMode();

private:
    friend QCoro::Task<void> loadKioskPaymentOptions(QPointer<KioskSetupPage> page);
    friend QCoro::Task<void> switchIntoKiosk(QPointer<KioskSetupPage> page, bool force);

    void load();
    void loadPrinters();
    void buildBody(QVBoxLayout* column);
    void setHexError(const std::optional<QString>& error);
    void storeBrandColor();
    void refreshColours();
    void refreshPayments();
    void refreshSwitchButton();
    bool chosenPaymentIsOffered() const;

    KioskDeps m_kiosk;
    DrawerPagesDeps m_page;
    std::optional<bool> m_storedKioskMode;
    quint32 m_brandColor;
    std::optional<QString> m_hexError;
    QList<model::PaymentOptionModel> m_paymentOptions;
    std::optional<QString> m_selectedPaymentCode;
    bool m_isLoadingPayments = true;
    QList<model::PrinterDataModel> m_printers;
    QStringList m_selectedPrinterNames;
    bool m_isLoadingPrinters = true;
    bool m_isBusy = false;

    QLabel* m_icon = nullptr;
    QList<QToolButton*> m_swatches;
    QLineEdit* m_hexInput = nullptr;
    QLabel* m_hexErrorLabel = nullptr;
    QLabel* m_colourDot = nullptr;
    QPushButton* m_apply = nullptr;
    QVBoxLayout* m_paymentColumn = nullptr;
    QList<QPushButton*> m_paymentRows;
    QVBoxLayout* m_printerColumn = nullptr;
    QList<QCheckBox*> m_printerRows;
    QLabel* m_banner = nullptr;
    QPushButton* m_switchButton = nullptr;
    QVBoxLayout* m_switchColumn = nullptr;
};

QCoro::Task<void> loadKioskPaymentOptions(QPointer<KioskSetupPage> page);
QCoro::Task<void> switchIntoKiosk(QPointer<KioskSetupPage> page, bool force);

} // namespace view
