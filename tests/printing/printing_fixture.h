/*
 * Builds a PrinterProvider whose back end, printers and settings are test doubles steered through
 * plain fields. The transport factory turns a printer name into the port of the FakePrinter stored
 * under it, and the lambdas given to setOrderPrintServices supply the user, paper size and soft
 * settings. These lambdas hold the fixture's address and read its fields when called, so later
 * changes by a test still count and the fixture must not be copied or moved. LogCapture stands
 * apart and collects log lines through Qt's message handler.
 */
#pragma once

#include "fake_backend.h"
#include "fake_printer.h"
#include "recording_feedback.h"

#include "api/api_client.h"
#include "printing/network_print_transport.h"
#include "providers/printer/printer_provider.h"
#include "providers/printer_settings/printer_settings_provider.h"

#include <QCoroTimer>
#include <QHash>
#include <QTimer>

#include <map>
#include <memory>
#include <stdexcept>

namespace printtest {

// A user read that is already done.
inline QCoro::Task<model::UserDetailsModel> userNow(model::UserDetailsModel user) {
    co_return user;
}

// The receipt section switches without the settings table: all on unless a test turns one off.
class FixedSwitches : public PrinterSettingsSource {
public:
    QHash<QString, bool> values;
    int paperSize = 80;
    bool failing = false;
    int delayMs = 0; // each read waits this long, as a slow disk would

    QCoro::Task<int> readPaperSize() override { co_return paperSize; }
    // The wait comes first, so with both set a read fails only after its delay; the exception
    // reaches whoever awaits the task. A key with no entry in `values` reads as on.
    QCoro::Task<bool> readToggle(const PrinterToggle& toggle) override {
        if (delayMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delayMs);
            co_await timer;
        }
        if (failing)
            throw std::runtime_error("the settings table cannot be read");
        co_return values.value(toggle.key, true);
    }
    // A write is accepted and dropped: later reads still answer from `values`.
    QCoro::Task<void> writeToggle(const PrinterToggle&, bool) override { co_return; }
};

// A PrinterProvider whose network printers are FakePrinters on 127.0.0.1 (each printer's own
// port in place of 9100, a short time-out) and whose back end is the FakeBackend over HTTPS.
struct PrintingFixture {
    testsupport::RecordingFeedback feedback;
    testsupport::FakeBackend backend;
    api::ApiClient api;
    std::shared_ptr<FixedSwitches> switches = std::make_shared<FixedSwitches>();
    PrinterSettingsProvider sections{switches};
    std::map<QString, std::unique_ptr<testsupport::FakePrinter>> printers;
    QHash<QString, model::PrinterSoftSettings> softSettings; // by device name
    int softSettingsReads = 0;
    int paperSize = 80;
    model::UserDetailsModel user{.merchantId = QStringLiteral("M-7"),
                                 .name = QStringLiteral("Casey"),
                                 .type = QStringLiteral("waiter"),
                                 .posKey = QStringLiteral("PK-secret-key"),
                                 .contactEmail = QString(),
                                 .posUserId = QStringLiteral("42")};
    // Members are built in the order they are declared, so `feedback` and `printers` exist before
    // the provider that depends on them, and they outlive it. Moving this line above them would
    // break that.
    PrinterProvider provider{feedback, transports()};

    PrintingFixture() {
        api.setSslConfiguration(backend.clientSslConfiguration());
        api.setBaseAddress(backend.baseAddress());
        provider.setOrderPrintServices(
            {.api = &api,
             .sections = &sections,
             .posUserId = [this] { return user.posUserId; },
             .userDetails = [this] { return userNow(user); },
             .computerName = [] { return QStringLiteral("till-1"); },
             .paperSize = [this] { return paperSize; },
             .softSettings =
                 [this](const QString& posUserId, const QString& deviceName) {
                     // Reads for another user are counted too, although they get default settings.
                     ++softSettingsReads;
                     return posUserId == user.posUserId ? softSettings.value(deviceName)
                                                        : model::PrinterSoftSettings{};
                 }});
    }

    // A network printer called `name`, answered by a FakePrinter that behaves as told.
    model::PrinterDataModel addPrinter(const QString& name,
                                       testsupport::FakePrinter::Behaviour behaviour =
                                           testsupport::FakePrinter::Behaviour::Accept) {
        // A second call with the same name destroys the earlier FakePrinter, so a reference taken
        // from fake() before it is no longer valid.
        printers[name] = std::make_unique<testsupport::FakePrinter>(behaviour);
        model::PrinterDataModel printer;
        printer.deviceName = name;
        printer.address = testsupport::FakePrinter::host();
        printer.typePrinter = model::MyPrinterType::network;
        return printer;
    }
    // Throws std::out_of_range for a name that was never added.
    testsupport::FakePrinter& fake(const QString& name) { return *printers.at(name); }

    printing::PrintTransportFactory transports() {
        return
            [this](
                const printing::PrintTarget& target) -> std::unique_ptr<printing::PrintTransport> {
                // The lookup runs when a transport is made, so printers added after the provider
                // was built are found. A name without a fake gets port 1.
                const auto found = printers.find(target.printerName);
                const quint16 port = found == printers.end() ? 1 : found->second->port();
                return std::make_unique<printing::NetworkPrintTransport>(
                    target.address, port, std::chrono::milliseconds(1500));
            };
    }

    bool sawMessage(const QString& text) const {
        for (const auto& message : feedback.messages)
            if (message.text == text)
                return true;
        return false;
    }
};

// Every log line written while it lives, with its level.
class LogCapture {
public:
    LogCapture() {
        // The list is shared by all instances: a new capture starts empty, and would also empty
        // one that is still alive.
        s_lines.clear();
        // A Qt message handler is a plain function pointer, so the lambda can capture nothing and
        // the lines have to go to a static list. Lines are not passed on to the previous handler
        // while this one is installed.
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                s_lines.append({type, text});
            });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // The levels of the lines that contain `text`.
    QList<QtMsgType> levelsOf(const QString& text) const {
        QList<QtMsgType> levels;
        for (const auto& [type, line] : s_lines)
            if (line.contains(text))
                levels.append(type);
        return levels;
    }

private:
    static inline QList<std::pair<QtMsgType, QString>> s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace printtest
