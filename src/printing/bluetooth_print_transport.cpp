/*
 * Sends one print job over a Bluetooth serial link opened for that job alone. send() checks the
 * address, loads the module and looks for an adapter, then passes through three waits: connecting,
 * draining the queued bytes and closing. One IoWait serves them all; the link's hooks settle it,
 * and it is rearmed between steps. A failure or time-out while connecting or sending aborts the
 * link and gives a failed PrintResult with the address and the reason.
 */
#include "printing/bluetooth_print_transport.h"

#include "printing/bluetooth_link.h"
#include "printing/io_wait.h"

#include <QIODevice>

#include <exception>

namespace printing {

using detail::IoWait;

// Trimming here makes an address of blanks alone count as empty in send().
BluetoothPrintTransport::BluetoothPrintTransport(
    QString address, std::chrono::milliseconds connectTimeout,
    std::optional<std::chrono::milliseconds> stallTimeout, QString modulePath)
    : m_address(std::move(address).trimmed())
    , m_connectTimeout(connectTimeout)
    , m_stallTimeout(stallTimeout.value_or(connectTimeout))
    , m_modulePath(std::move(modulePath)) {}

QCoro::Task<PrintResult> BluetoothPrintTransport::send(QByteArray bytes) {
    if (m_address.isEmpty())
        co_return PrintResult::failed(PrintFailure::NoAddress, QStringLiteral("no address"));
    BluetoothLinks* links = nullptr;
    try {
        links = &bluetoothLinks(m_modulePath);
    } catch (const std::exception& error) {
        co_return PrintResult::failed(PrintFailure::Unsupported, QString::fromUtf8(error.what()));
    }
    if (!links->isDeviceAddress(m_address))
        co_return PrintResult::failed(PrintFailure::ConnectFailed,
                                      QStringLiteral("not a Bluetooth address: %1").arg(m_address));
    // Without an adapter a socket cannot even be created; ask first.
    if (!links->hasAdapter())
        co_return PrintResult::failed(PrintFailure::NoAdapter,
                                      QStringLiteral("no Bluetooth adapter on this computer"));

    // The wait outlives the link, which may report before it is even returned.
    IoWait wait;
    bool closing = false;
    BluetoothLinkEvents events;
    events.connected = [&wait] { wait.done(); };
    events.failed = [&wait] { wait.failed(); };
    // While closing is false a disconnect settles nothing; the step in progress ends by progress,
    // failure or time-out.
    events.disconnected = [&wait, &closing] {
        if (closing)
            wait.done();
    };
    const std::unique_ptr<BluetoothSerialLink> link =
        links->connectToSerialPort(m_address, std::move(events));
    auto result = co_await wait.wait(m_connectTimeout);
    if (result != IoWait::Result::Done) {
        const QString why =
            result == IoWait::Result::TimedOut
                ? QStringLiteral("no connection within %1 ms").arg(m_connectTimeout.count())
                : link->errorString();
        link->abort();
        co_return PrintResult::failed(PrintFailure::ConnectFailed,
                                      QStringLiteral("%1: %2").arg(m_address, why));
    }

    QIODevice& device = link->device();
    device.write(bytes);
    result = co_await detail::drainWrites(device, wait, m_stallTimeout);
    if (result != IoWait::Result::Done) {
        const QString why = result == IoWait::Result::TimedOut
                                ? QStringLiteral("printer stopped taking data")
                                : link->errorString();
        link->abort();
        co_return PrintResult::failed(PrintFailure::SendFailed,
                                      QStringLiteral("%1: %2").arg(m_address, why));
    }

    link->disconnectFromService();
    // A link that is already down gives no further disconnect report, so waiting for one would
    // only run into the time-out.
    if (!link->isUnconnected()) {
        // Its end is awaited only from here: a link dropped while sending has failed already.
        closing = true;
        // An earlier step left Done behind, which would end this wait at once. A failed close only
        // aborts the link: the bytes have left the queue, so the job still succeeds.
        wait.rearm();
        if (co_await wait.wait(m_stallTimeout) != IoWait::Result::Done)
            link->abort();
    }
    co_return PrintResult::success();
}

} // namespace printing
