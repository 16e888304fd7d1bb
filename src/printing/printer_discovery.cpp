/*
 * Asks the system's print spooler for the names of the installed printers and bounds that question
 * in time for the caller. A build has one of three blocking versions of the lookup: Windows
 * spooler, CUPS, or an empty list. discover() runs it on a pool thread and waits on the caller's
 * thread through a future watcher. A failed or late lookup gives an empty list, with no separate
 * error.
 */
#include "printing/printer_discovery.h"

#include "printing/io_wait.h"

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#if defined(Q_OS_WIN)
#include <vector>
#include <windows.h>
#include <winspool.h>
#elif defined(POS_HAVE_CUPS)
#include "printing/cups_library.h"
#endif

Q_LOGGING_CATEGORY(lcDiscovery, "pos.printing.discovery")

namespace printing {

#if defined(Q_OS_WIN)

QStringList installedPrinterNames() {
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD count = 0;
    // Asked without a buffer, the call just reports the bytes it needs in `needed`; its own return
    // value says nothing useful here.
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed == 0)
        return {};
    std::vector<BYTE> buffer(needed);
    // A printer added between the two calls can make the buffer too small; the call then fails and
    // the list is empty.
    if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count))
        return {};
    QStringList names;
    // The records stand at the front of the buffer and point to names further back in it, so the
    // names are copied out before it goes.
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        names.append(QString::fromWCharArray(info[i].pPrinterName));
    return names;
}

#elif defined(POS_HAVE_CUPS)

QStringList installedPrinterNames() {
    const cups::Library& spooler = cups::library();
    if (!spooler.usable()) {
        qCWarning(lcDiscovery).noquote() << "no installed printers listed: " + spooler.error;
        return {};
    }
    // The scheduler's address is kept per thread; take the one configured now.
    spooler.setServer(nullptr);
    // Only the scheduler's own queues: asking it directly lists no printer that a network
    // browse would add.
    ipp_t* request = spooler.newRequest(IPP_OP_CUPS_GET_PRINTERS);
    spooler.addString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "printer-name");
    // doRequest frees the request whether or not it succeeds, so just the response is left to
    // release.
    ipp_t* response = spooler.doRequest(CUPS_HTTP_DEFAULT, request, "/");
    QStringList names;
    if (!response) {
        qCDebug(lcDiscovery).noquote() << "no printer list from the scheduler: " +
                                              QString::fromUtf8(spooler.lastErrorString());
        return names;
    }
    for (ipp_attribute_t* attr = spooler.findAttribute(response, "printer-name", IPP_TAG_NAME);
         attr; attr = spooler.findNextAttribute(response, "printer-name", IPP_TAG_NAME)) {
        if (const char* name = spooler.getString(attr, 0, nullptr))
            names.append(QString::fromUtf8(name));
    }
    // The names were copied into QStrings above; the pointers from getString end with the
    // response.
    spooler.deleteIpp(response);
    return names;
}

#else

QStringList installedPrinterNames() {
    return {};
}

#endif

InstalledPrinterDiscovery::InstalledPrinterDiscovery(std::chrono::milliseconds timeout)
    : m_timeout(timeout) {}

QCoro::Task<QStringList> InstalledPrinterDiscovery::discover(TransportKind kind) {
    if (kind != TransportKind::Usb)
        co_return QStringList{};
    QFuture<QStringList> future = QtConcurrent::run(installedPrinterNames);
    QFutureWatcher<QStringList> watcher;
    detail::IoWait wait;
    // Connected before setFuture, so that the finish of a very quick lookup is not missed.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &wait, &detail::IoWait::done);
    watcher.setFuture(future);
    // A finished future is read without waiting. On a time-out the lookup is not stopped: it runs
    // to its end on the pool thread and its result is dropped.
    if (!future.isFinished() && co_await wait.wait(m_timeout) != detail::IoWait::Result::Done) {
        qCWarning(lcDiscovery) << "the print scheduler did not list its printers in time";
        co_return QStringList{};
    }
    co_return future.result();
}

} // namespace printing
