/*
 * Takes a finished ESC/POS byte stream to a printer and reports how that went. printEscPos fixes
 * the printer, appends the feed and cut for its kind and hands both to runJob. That coroutine
 * builds the connection target, sends through a transport from m_printerManager and turns the
 * result into a log line, a message and a bool. Jobs may overlap: they share one running count and
 * one busy overlay, which jobStarted and jobEnded keep in step.
 */
#include "providers/printer/printer_provider.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcPrinterProvider, "pos.printing.provider")

namespace {

QString describe(const std::optional<model::PrinterDataModel>& printer) {
    return printer ? QString::fromStdString(printer->toJson().dump()) : QStringLiteral("null");
}

} // namespace

// The feedback object is held by reference, so it must outlive the provider.
PrinterProvider::PrinterProvider(feedback::UserFeedback& feedback,
                                 printing::PrintTransportFactory printerManager, QObject* parent)
    : QObject(parent)
    , m_feedback(feedback)
    , m_printerManager(std::move(printerManager)) {}

QCoro::Task<void> PrinterProvider::printEscPos(const QByteArray& bytes,
                                               const printing::EscPosGenerator& builder) {
    // The printer is read once: a caller that selects another one while this job runs does not
    // redirect it.
    auto job = printEscPos(m_selectedPrinter, bytes, builder);
    // The task is passed in as a parameter, so it lives in the coroutine's own frame; a capture
    // would die with the temporary lambda at the end of this statement. The bool is dropped
    // because runJob has already reported the outcome.
    return [](QCoro::Task<bool> sending) -> QCoro::Task<void> { co_await sending; }(std::move(job));
}

// Not a coroutine itself: `builder` is read before this returns and only copies go on to runJob,
// so the caller's builder need not outlive the call.
QCoro::Task<bool> PrinterProvider::printEscPos(std::optional<model::PrinterDataModel> selected,
                                               QByteArray bytes,
                                               const printing::EscPosGenerator& builder,
                                               PrintNotice notice) {
    qCDebug(lcPrinterProvider).noquote() << "selectedPrinter: " + describe(selected);
    if (!selected) {
        qCWarning(lcPrinterProvider) << "[PrintEscPos] No printer selected - cannot print.";
        reportFailure(kNoPrinterMessage, notice);
        return []() -> QCoro::Task<bool> { co_return false; }();
    }
    const model::PrinterDataModel printer = *selected;

    // Feed and cut come after the layout's bytes, so the cut follows the drawer pulse. Bluetooth
    // printers get the cut alone.
    printing::EscPosGenerator trailer(builder.paperSize(), builder.profile());
    if (printer.typePrinter != model::MyPrinterType::bluetooth)
        trailer.feed(2);
    trailer.cut();

    return runJob(printer, bytes + trailer.bytes(), notice);
}

// Printer and bytes come by value because the coroutine still needs them after it suspends in
// send().
QCoro::Task<bool> PrinterProvider::runJob(model::PrinterDataModel printer, QByteArray bytes,
                                          PrintNotice notice) {
    const auto kind = printer.typePrinter;
    qCDebug(lcPrinterProvider).noquote() << "printerType: " + model::myPrinterTypeFullText(kind);
    const bool told = notice == PrintNotice::Told;
    // An unattended job is neither counted in m_runningJobs nor covered by the overlay.
    if (told)
        jobStarted();

    printing::PrintTarget target;
    target.printerName = printer.deviceName;
    // An absent address and one of blanks only both become empty here, which the check below turns
    // into NoAddress for network and Bluetooth printers.
    target.address = printer.address.value_or(QString()).trimmed();
    switch (kind) {
    case model::MyPrinterType::usb:
        target.kind = printing::TransportKind::Usb;
        break;
    case model::MyPrinterType::bluetooth:
        target.kind = printing::TransportKind::Bluetooth;
        target.connectTimeout = kBluetoothConnectTimeout;
        break;
    case model::MyPrinterType::network:
        // Always the raw printing port, whatever the record's port field holds.
        target.kind = printing::TransportKind::Network;
        target.port = kNetworkPort;
        target.connectTimeout = kNetworkConnectTimeout;
        qCDebug(lcPrinterProvider) << "trying to connect to wifi wala";
        break;
    }

    printing::PrintResult result;
    if (target.address.isEmpty() && kind != model::MyPrinterType::usb) {
        result = printing::PrintResult::failed(printing::PrintFailure::NoAddress,
                                               QStringLiteral("the printer has no address"));
    } else if (auto transport = m_printerManager ? m_printerManager(target) : nullptr) {
        // The provider can be destroyed while the send is suspended, so no member may be touched
        // after the await until this pointer has been checked.
        QPointer<PrinterProvider> self(this);
        result = co_await transport->send(std::move(bytes));
        if (!self)
            co_return result.ok(); // the application is closing; nobody is left to tell
    } else {
        result = printing::PrintResult::failed(printing::PrintFailure::Unsupported,
                                               QStringLiteral("no transport for this printer"));
    }
    if (kind == model::MyPrinterType::network)
        qCDebug(lcPrinterProvider) << "after the wifi wala connect";

    // Ends the job before any message, on success and failure alike, so the last job's overlay is
    // gone when its outcome appears.
    if (told)
        jobEnded();
    if (result.ok()) {
        if (told)
            m_feedback.showMsg(kSentMessage, feedback::kSuccessGreen);
        co_return true;
    }
    const QString logLine = kind == model::MyPrinterType::bluetooth
                                ? QStringLiteral("error in print ecs pos ")
                                : QStringLiteral("exception in print ecs pos ");
    qCWarning(lcPrinterProvider).noquote() << logLine + printing::printFailureName(result.failure) +
                                                  QStringLiteral(": ") + result.detail;
    reportFailure(messageFor(kind, result.failure), notice);
    co_return false;
}

// Counts each job but shows the overlay only if none is up. With two jobs the count goes 1, 2
// under one overlay; the first end leaves 1 and keeps it, the second reaches 0 and hides it. If it
// was dismissed meanwhile, the next job brings it up again.
void PrinterProvider::jobStarted() {
    ++m_runningJobs;
    if (m_overlayShown)
        return;
    m_overlayShown = true;
    // The overlay's callback may run after the provider is gone, hence the guarded pointer instead
    // of a plain `this`.
    QPointer<PrinterProvider> self(this);
    m_feedback.showBlockingLoadingOverlay([self] {
        // Dismissed by force: the jobs go on and report for themselves.
        if (self)
            self->m_overlayShown = false;
    });
}

void PrinterProvider::jobEnded() {
    m_runningJobs = std::max(0, m_runningJobs - 1);
    // One overlay for all jobs: it stays until the last running job has ended.
    if (m_runningJobs == 0 && m_overlayShown) {
        m_overlayShown = false;
        m_feedback.hideBlockingLoadingOverlay();
    }
}

void PrinterProvider::reportFailure(const QString& message, PrintNotice notice) {
    if (notice == PrintNotice::Unattended) {
        qCWarning(lcPrinterProvider).noquote() << "unattended print: " + message;
        return;
    }
    m_feedback.playSound(feedback::Sound::Failure);
    m_feedback.showMsg(message);
}

QString PrinterProvider::messageFor(model::MyPrinterType kind,
                                    printing::PrintFailure failure) const {
    // Checked before the kind, so a failed send reads the same for every printer. Of the other
    // failures, only a network printer's NoAddress has its own text; a Bluetooth printer without
    // an address gets the general Bluetooth message.
    if (failure == printing::PrintFailure::SendFailed)
        return kSendFailedMessage;
    switch (kind) {
    case model::MyPrinterType::bluetooth:
        return kBluetoothFailedMessage;
    case model::MyPrinterType::network:
        return failure == printing::PrintFailure::NoAddress ? kNetworkNoAddressMessage
                                                            : kNetworkFailedMessage;
    case model::MyPrinterType::usb:
        return kUsbFailedMessage;
    }
    // Reached only by a kind outside the three enumerators handled above.
    return kNetworkFailedMessage;
}

#include "moc_printer_provider.cpp"
