/*
 * Hands a job's bytes, unrendered, to the print spooler of this computer and reports how far it
 * got. send() runs the blocking printRaw() on a pool thread and waits for it with a time limit.
 * printRaw() exists once per build: for the Windows spooler, for CUPS, or as a stub that reports
 * Unsupported. The two real versions go through the same stages: find the queue, open a job, write
 * the bytes, close it. The stage that fails decides the PrintFailure.
 */
#include "printing/usb_print_transport.h"

#include "printing/io_wait.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#if defined(Q_OS_WIN)
#include <windows.h>
#include <winspool.h>
#elif defined(POS_HAVE_CUPS)
#include "printing/cups_library.h"
#endif

namespace printing {

namespace {

const char* const kJobTitle = "Mirtavo POS";

#if defined(Q_OS_WIN)

// Call it straight after the call that failed, since a later Windows call may overwrite the
// thread's error code.
QString lastWindowsError() {
    return QStringLiteral("Windows error %1").arg(GetLastError());
}

// Blocking; runs on a worker thread.
PrintResult printRaw(const QString& printerName, const QByteArray& bytes) {
    // A local copy, because OpenPrinterW takes a pointer to writable text.
    std::wstring name = printerName.toStdWString();
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return PrintResult::failed(PrintFailure::PrinterNotFound, lastWindowsError());

    wchar_t docName[] = L"Mirtavo POS";
    // RAW tells the spooler to pass the bytes on as they are, so the printer's own control codes
    // survive.
    wchar_t dataType[] = L"RAW";
    DOC_INFO_1W doc{};
    doc.pDocName = docName;
    doc.pOutputFile = nullptr;
    doc.pDatatype = dataType;
    if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
        // The error is read before ClosePrinter, which could replace it.
        const QString why = lastWindowsError();
        ClosePrinter(printer);
        return PrintResult::failed(PrintFailure::ConnectFailed, why);
    }
    // From here on a failure does not return at once: the page, the document and the handle are
    // still closed below, and `ok` carries the outcome past them.
    bool ok = StartPagePrinter(printer);
    DWORD written = 0;
    ok = ok && WritePrinter(printer, const_cast<char*>(bytes.constData()),
                            static_cast<DWORD>(bytes.size()), &written);
    // Taken before the closing calls for the same reason as above; it stays empty when the write
    // itself succeeded.
    const QString why = ok ? QString() : lastWindowsError();
    EndPagePrinter(printer);
    EndDocPrinter(printer);
    ClosePrinter(printer);
    // A write can succeed and still take fewer bytes, say 300 of 500. `why` is empty then, so the
    // text "short write" stands in.
    if (!ok || written != static_cast<DWORD>(bytes.size()))
        return PrintResult::failed(PrintFailure::SendFailed,
                                   why.isEmpty() ? QStringLiteral("short write") : why);
    return PrintResult::success();
}

#elif defined(POS_HAVE_CUPS)

// Blocking; runs on a worker thread.
PrintResult printRaw(const QString& printerName, const QByteArray& bytes) {
    const cups::Library& spooler = cups::library();
    if (!spooler.usable())
        return PrintResult::failed(PrintFailure::Unsupported,
                                   QStringLiteral("%1: %2").arg(printerName, spooler.error));
    const auto lastCupsError = [&spooler] { return QString::fromUtf8(spooler.lastErrorString()); };
    // The scheduler's address is kept per thread; take the one configured now rather than one
    // that an earlier job on this pooled thread saw.
    spooler.setServer(nullptr);

    // An empty name would silently pick the default destination.
    if (printerName.trimmed().isEmpty())
        return PrintResult::failed(PrintFailure::PrinterNotFound, QStringLiteral("no name"));
    const QByteArray name = printerName.toUtf8();
    // Looked up just to tell an unknown printer from a refused job; the later calls go by name, so
    // the destination is freed at once.
    cups_dest_t* dest = spooler.getNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return PrintResult::failed(PrintFailure::PrinterNotFound,
                                   QStringLiteral("%1: %2").arg(printerName, lastCupsError()));
    spooler.freeDests(1, dest);

    // Job 0 means that none was created, so there is nothing to cancel yet.
    const int job = spooler.createJob(CUPS_HTTP_DEFAULT, name.constData(), kJobTitle, 0, nullptr);
    if (job == 0)
        return PrintResult::failed(PrintFailure::ConnectFailed,
                                   QStringLiteral("%1: %2").arg(printerName, lastCupsError()));

    // Once a job exists, a failure leaves through here, so that no half-filled job stays in the
    // queue. The error text is an argument and thus read before cancelJob2 can change it.
    auto abandon = [&](const QString& why) {
        spooler.cancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return PrintResult::failed(PrintFailure::SendFailed,
                                   QStringLiteral("%1: %2").arg(printerName, why));
    };
    // The final 1 marks this as the job's last document. HTTP "continue" is the answer that lets
    // the data follow.
    if (spooler.startDocument(CUPS_HTTP_DEFAULT, name.constData(), job, kJobTitle, CUPS_FORMAT_RAW,
                              1) != HTTP_STATUS_CONTINUE)
        return abandon(lastCupsError());
    if (spooler.writeRequestData(CUPS_HTTP_DEFAULT, bytes.constData(),
                                 static_cast<size_t>(bytes.size())) != HTTP_STATUS_CONTINUE) {
        // Kept first, since finishDocument sets a new last error. The document is closed before
        // the job is cancelled to end the request still open on the connection.
        const QString why = lastCupsError();
        spooler.finishDocument(CUPS_HTTP_DEFAULT, name.constData());
        return abandon(why);
    }
    // IPP numbers its success codes lowest, up to this one, so a greater value is an error. Until
    // this answer the job does not count as accepted.
    if (spooler.finishDocument(CUPS_HTTP_DEFAULT, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return abandon(lastCupsError());
    return PrintResult::success();
}

#else

PrintResult printRaw(const QString&, const QByteArray&) {
    return PrintResult::failed(PrintFailure::Unsupported,
                               QStringLiteral("built without a print spooler interface"));
}

#endif

} // namespace

UsbPrintTransport::UsbPrintTransport(QString printerName, std::chrono::milliseconds timeout)
    : m_printerName(std::move(printerName))
    , m_timeout(timeout) {}

QCoro::Task<PrintResult> UsbPrintTransport::send(QByteArray bytes) {
    // The spooler's calls block; the worker owns copies of the name and the bytes, so it may
    // finish after this job has given up on it.
    QFuture<PrintResult> future = QtConcurrent::run(printRaw, m_printerName, bytes);
    QFutureWatcher<PrintResult> watcher;
    detail::IoWait wait;
    // Connected before setFuture, so that the finish signal has a receiver from the start.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &wait, &detail::IoWait::done);
    watcher.setFuture(future);
    // A time-out ends the wait but not the worker, whose later result is dropped. SendFailed
    // therefore means here that the outcome was not learned in time.
    if (!future.isFinished() && co_await wait.wait(m_timeout) != detail::IoWait::Result::Done)
        co_return PrintResult::failed(PrintFailure::SendFailed,
                                      QStringLiteral("%1: the spooler did not answer within %2 ms")
                                          .arg(m_printerName)
                                          .arg(m_timeout.count()));
    // Success means that the spooler took the job; paper or cable trouble after that does not show
    // here.
    co_return future.result();
}

} // namespace printing
