#pragma once

#include "model/load_cart_details_model.h"
#include "model/order_data_model.h"
#include "model/order_total_model.h"
#include "model/pdf_models/printer_data_model.h"
#include "model/pdf_models/printer_soft_settings.h"
#include "model/user_details_model.h"
#include "printing/capability_profile.h"
#include "printing/escpos_generator.h"
#include "printing/print_transport.h"
#include "printing/printer_discovery.h"
#include "utils/user_feedback.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class PrinterSettingsProvider;
namespace api {
class ApiClient;
}

// What printing an order needs besides the printer. Each reader left empty takes the stored
// value (the settings table, the preference file, the credential store, the host's name).
struct OrderPrintServices {
    api::ApiClient* api = nullptr;               // "/UpdatePrintedItem"; required for tickets
    PrinterSettingsProvider* sections = nullptr; // the receipt section switches; required
    std::function<QString()> posUserId{};        // the signed-in POS user's id
    std::function<QCoro::Task<model::UserDetailsModel>()> userDetails{}; // with the POS key
    std::function<QString()> computerName{};
    std::function<int()> paperSize{}; // the global paper size in millimetres
    std::function<model::PrinterSoftSettings(const QString& posUserId, const QString& deviceName)>
        softSettings{};
};

// Who hears how a job went: the person at the till (a message bar, the failure sound and the
// busy overlay), or nobody on screen, as when the kiosk prints unattended before a guest.
enum class PrintNotice { Told, Unattended };

// The printing state of the application: which printer the next job goes to, the printers that
// discovery found and that the POS user saved, and the paper layout of the last receipt. Every
// finished ESC/POS byte stream reaches a printer through printEscPos.
class PrinterProvider : public QObject {
    Q_OBJECT
public:
    static inline const QString kNoPrinterMessage =
        QStringLiteral("Could not print - no printer is selected. Please choose a printer.");
    static inline const QString kBluetoothFailedMessage = QStringLiteral(
        "Could not connect to the Bluetooth printer. Please check it is on and paired.");
    static inline const QString kNetworkFailedMessage = QStringLiteral(
        "Could not connect to the network printer. Please check it is on and reachable.");
    static inline const QString kNetworkNoAddressMessage =
        QStringLiteral("Could not print - the network printer has no address.");
    static inline const QString kUsbFailedMessage = QStringLiteral(
        "Could not print on the USB printer. Please check it is installed, on and connected.");
    static inline const QString kSendFailedMessage = QStringLiteral(
        "Could not print - the printer did not take the whole job. Please check it and try "
        "again.");
    static inline const QString kOrderMissingMessage =
        QStringLiteral("Could not print - order details are missing. Please try again.");
    static inline const QString kReceiptFailedMessage =
        QStringLiteral("Could not print - something went wrong while preparing the receipt.");
    static inline const QString kDocketFailedMessage =
        QStringLiteral("Could not print - something went wrong while preparing the docket.");
    static inline const QString kTicketFailedMessage =
        QStringLiteral("Could not print - something went wrong while preparing the ticket.");
    static inline const QString kMarkStatusMessage =
        QStringLiteral("Something went wrong while updating printed item. Please check internet "
                       "connectivity & try again.");
    static inline const QString kMarkFailedMessage =
        QStringLiteral("Something went wrong while setting an item as printed. Please check "
                       "internet connectivity & try again.");
    static inline const QString kSentMessage =
        QStringLiteral("Print sent to your saved printer. Please check your printer.");

    static constexpr quint16 kNetworkPort = 9100;
    static constexpr std::chrono::milliseconds kNetworkConnectTimeout{5000};
    // An RFCOMM connection to a printer that is off ends by itself after the page time-out; this
    // only guarantees that the job ends.
    static constexpr std::chrono::milliseconds kBluetoothConnectTimeout{20000};

    // printerManager opens the connection of each job; tests hand in one that reaches their
    // fake printers.
    explicit PrinterProvider(
        feedback::UserFeedback& feedback,
        printing::PrintTransportFactory printerManager = printing::defaultPrintTransportFactory(),
        QObject* parent = nullptr);

    // The kind that discovery looks for.
    model::MyPrinterType defaultPrinterType() const { return m_defaultPrinterType; }
    void setDefaultPrinterType(model::MyPrinterType type) { m_defaultPrinterType = type; }
    bool isBle() const { return m_isBle; }
    void setIsBle(bool isBle) { m_isBle = isBle; }
    bool reconnect() const { return m_reconnect; }
    void setReconnect(bool reconnect) { m_reconnect = reconnect; }
    const printing::PrintTransportFactory& printerManager() const { return m_printerManager; }

    const QList<model::PrinterDataModel>& devices() const { return m_devices; }
    void setDevices(QList<model::PrinterDataModel> devices) { m_devices = std::move(devices); }
    const QList<model::PrinterDataModel>& savedPrinters() const { return m_savedPrinters; }
    void setSavedPrinters(QList<model::PrinterDataModel> printers) {
        m_savedPrinters = std::move(printers);
    }

    // The printer the next job goes to. Callers set it right before they print; setting it
    // neither notifies nor saves, and never redirects a job that has already started.
    const std::optional<model::PrinterDataModel>& selectedPrinter() const {
        return m_selectedPrinter;
    }
    void setSelectedPrinter(std::optional<model::PrinterDataModel> printer) {
        m_selectedPrinter = std::move(printer);
    }

    // The layout of the last receipt or ticket.
    printing::PaperSize paperSize() const { return m_paperSize; }
    void setPaperSize(printing::PaperSize size) { m_paperSize = size; }

    // Sends a finished byte stream to the selected printer, adding the feed and cut that its kind
    // needs (taken from `builder`), on a connection of its own. Completes when the job has ended;
    // the outcome is told to the person at the till (a green message when sent, the failure
    // sound and a red message otherwise). Layouts start it without waiting for it.
    QCoro::Task<void> printEscPos(const QByteArray& bytes,
                                  const printing::EscPosGenerator& builder);

    // The same for a printer given by the caller, so that concurrent prints never take each
    // other's printer (none: the no-printer message). True when every byte was handed over.
    QCoro::Task<bool> printEscPos(std::optional<model::PrinterDataModel> printer, QByteArray bytes,
                                  const printing::EscPosGenerator& builder,
                                  PrintNotice notice = PrintNotice::Told);

    void setOrderPrintServices(OrderPrintServices services);

    // The customer receipt of a placed order on the selected printer, or its kitchen docket when
    // that printer's settings ask for one. Completes when the job has started (or after a
    // message); the job reports its own outcome.
    QCoro::Task<void> printOrderDetails(model::OrderDataModel order);
    // The same on the given printer, whatever is selected meanwhile. An unattended print (the
    // kiosk's, in front of a guest) tells the screen nothing: its outcome goes to the log.
    QCoro::Task<void> printOrderDetails(model::OrderDataModel order,
                                        std::optional<model::PrinterDataModel> printer,
                                        PrintNotice notice = PrintNotice::Told);

    // The ticket of a table order or a phone order on the selected printer: the lines not printed
    // yet. A table order's printed lines are marked printed on the back end once the printer has
    // taken the ticket; a ticket that did not print marks nothing. Completes after that.
    QCoro::Task<void> printWaiterOrderDetails(QList<model::OnlineCartItem> lines,
                                              model::OnlineCartTotal total,
                                              model::OnlineCartDetails details,
                                              QString currencySign, bool isPhoneOrder = false);

    // Marks one cart line printed on the back end and says how that went in a message bar.
    QCoro::Task<void> setIsPrinterForAnItem(QString rowId, QString tableNumber);

    // Jobs started and not yet ended.
    int runningJobs() const { return m_runningJobs; }

    // ---- Finding, saving and removing the POS user's printers

    static inline const QString kSaveFailedMessage =
        QStringLiteral("Could not save the printer. Please try again.");

    // Where scan() looks; the installed printers of this computer unless a test hands in another.
    void setDiscovery(std::shared_ptr<printing::PrinterDiscovery> discovery) {
        m_discovery = std::move(discovery);
    }
    // Empties the found devices and starts a discovery of defaultPrinterType(); each device it
    // reports joins devices() with a notification. A device that an earlier discovery reports
    // after this one started is dropped.
    void scan();
    // Ends the running discovery: whatever it reports later is dropped.
    void stopScan();
    // The page's kind choice: clears the selection and the BLE flag, then scans anew.
    void changePrinterType(model::MyPrinterType type);
    // Makes the printer the selected one and saves it for the signed-in POS user (a tag given
    // earlier is kept). False, with a red message, when the save failed; the printer then stays
    // selected for this run but not saved.
    QCoro::Task<bool> selectDevice(model::PrinterDataModel printer);
    // Adds a printer that a person entered by hand to the found devices and selects and saves it
    // as selectDevice does.
    QCoro::Task<bool> addEnteredPrinter(model::PrinterDataModel printer);
    // Reloads savedPrinters() from the store for the signed-in POS user; a store that cannot be
    // read leaves the list empty.
    QCoro::Task<void> getAllSavedPrinters();
    // Removes every entry that isSamePrinter() holds for from savedPrinters(); the store is the
    // caller's.
    void deleteAPrinter(const model::PrinterDataModel& printer);
    // Puts a removed entry back at its place (a removal the store refused).
    void restoreSavedPrinter(int index, const model::PrinterDataModel& printer);
    // Same kind and device name; then the same address (network, Bluetooth) or the same vendor
    // and product ids (USB). Absent equals absent; an empty text does not equal an absent one.
    static bool isSamePrinter(const model::PrinterDataModel& a, const model::PrinterDataModel& b);

    // The test ticket on the 80 mm layout: "Test Print", two products, a 42-dash rule for a global
    // paper size of 80 (else a full one), a full rule and the drawer pulse.
    static printing::EscPosGenerator testTicket(int globalPaperSize);
    // Prints the test ticket on the selected printer, after the receipt settings are loaded.
    QCoro::Task<void> printReceiveTest(PrinterSettingsProvider& settings);

signals:
    void changed();

private:
    QCoro::Task<bool> runJob(model::PrinterDataModel printer, QByteArray bytes, PrintNotice notice);
    QCoro::Task<void> printKitchenDocket(model::OrderDataModel order,
                                         model::PrinterSoftSettings settings,
                                         std::optional<model::PrinterDataModel> printer,
                                         PrintNotice notice);
    void startJob(std::optional<model::PrinterDataModel> printer, QByteArray bytes,
                  printing::PaperSize paper, PrintNotice notice);
    model::PrinterSoftSettings
    softSettingsOf(const std::optional<model::PrinterDataModel>& printer);
    QCoro::Task<model::UserDetailsModel> userDetails();
    int globalPaperSize();
    void jobStarted();
    void jobEnded();
    void reportFailure(const QString& message, PrintNotice notice = PrintNotice::Told);
    QString messageFor(model::MyPrinterType kind, printing::PrintFailure failure) const;

    feedback::UserFeedback& m_feedback;
    model::MyPrinterType m_defaultPrinterType = model::MyPrinterType::network;
    bool m_isBle = false;
    bool m_reconnect = false;
    printing::PrintTransportFactory m_printerManager;
    QList<model::PrinterDataModel> m_devices;
    QList<model::PrinterDataModel> m_savedPrinters;
    std::optional<model::PrinterDataModel> m_selectedPrinter;
    printing::PaperSize m_paperSize = printing::PaperSize::mm80;

    OrderPrintServices m_services;
    int m_runningJobs = 0;
    bool m_overlayShown = false;

    QCoro::Task<void> runScan(quint64 scan, model::MyPrinterType kind, bool isBle);
    std::shared_ptr<printing::PrinterDiscovery> m_discovery;
    quint64 m_scans = 0; // numbers the discoveries; only the latest one may add devices
};
