#pragma once

#include "await_task.h"
#include "fake_printer.h"
#include "recording_feedback.h"
#include "temp_home.h"

#include "data/local_database.h"
#include "database/app_database.h"
#include "platform/credential_store.h"
#include "printing/network_print_transport.h"
#include "printing/usb_print_transport.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/printer_settings/printer_settings_provider.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QUuid>

#include <memory>

namespace printertest {

using testsupport::await;

constexpr std::chrono::milliseconds kShortTimeout{2000};
inline const QString kPosUserId = QStringLiteral("501");

// A fresh home with its database and preference file, a credential store of its own, a signed-in
// cashier and the printing state objects. Network printers are reached over real TCP: the
// fixture's FakePrinter stands at the port that jobs would use, since 9100 is not ours to take.
class PrinterFixture {
public:
    PrinterFixture()
        : m_credentials(QStringLiteral("Mirtavo POS printer test ") +
                        QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        LocalDatabase::setCredentialStore(&m_credentials);
        model::UserDetailsModel user;
        user.merchantId = QStringLiteral("m-7");
        user.name = QStringLiteral("Casey");
        user.type = QStringLiteral("cashier");
        user.posKey = QStringLiteral("PK-printers");
        user.contactEmail = QStringLiteral("casey@shop.test");
        user.posUserId = kPosUserId;
        await(LocalDatabase::saveUserDetails(user));
        appSettings = std::make_unique<AppSettingsProvider>();
        await(appSettings->load());
        printers = std::make_unique<PrinterProvider>(feedback, factory());
        printerSettings = std::make_unique<PrinterSettingsProvider>();
    }
    ~PrinterFixture() {
        printers.reset();
        printerSettings.reset();
        appSettings.reset();
        try {
            await(m_credentials.remove(QString::fromLatin1(LocalDatabase::kPosKeyCredential)));
        } catch (...) {
        }
        LocalDatabase::setCredentialStore(nullptr);
        LocalDatabase::setDatabase(nullptr);
    }
    PrinterFixture(const PrinterFixture&) = delete;
    PrinterFixture& operator=(const PrinterFixture&) = delete;

    printing::PrintTransportFactory factory() {
        return
            [this](
                const printing::PrintTarget& target) -> std::unique_ptr<printing::PrintTransport> {
                targets.append(target);
                if (target.kind == printing::TransportKind::Usb)
                    return std::make_unique<printing::UsbPrintTransport>(target.printerName);
                return std::make_unique<printing::NetworkPrintTransport>(
                    target.address, fakePrinter.port(), kShortTimeout);
            };
    }

    SQLite::Database& sqlite() { return LocalDatabase::database().executor().sqlite(); }
    QString appDataPath() const { return m_home.appDataPath(); }
    QString home() const { return m_home.path(); }

    QList<model::PrinterDataModel> stored() {
        return LocalDatabase::getPrintersListForASpecificUser(kPosUserId);
    }

private:
    testsupport::TempHome m_home;
    platform::CredentialStore m_credentials;

public:
    testsupport::RecordingFeedback feedback;
    testsupport::FakePrinter fakePrinter;
    QList<printing::PrintTarget> targets;
    std::unique_ptr<AppSettingsProvider> appSettings;
    std::unique_ptr<PrinterProvider> printers;
    std::unique_ptr<PrinterSettingsProvider> printerSettings;
};

// Where the pages' pictures go: POS_TEST_OUTPUT when set, else a folder in the temporary folder.
inline QString screenshotDir() {
    QString dir = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("pos-test-output"));
    dir += QStringLiteral("/printers");
    QDir().mkpath(dir);
    return dir;
}

inline model::PrinterDataModel networkPrinter(const QString& name, const QString& address) {
    model::PrinterDataModel printer;
    printer.deviceName = name;
    printer.typePrinter = model::MyPrinterType::network;
    printer.address = address;
    return printer;
}

} // namespace printertest
