#include "printing/bluetooth_print_transport.h"

#include "printing/io_wait.h"

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>

namespace printing {

using detail::IoWait;

BluetoothPrintTransport::BluetoothPrintTransport(
    QString address, std::chrono::milliseconds connectTimeout,
    std::optional<std::chrono::milliseconds> stallTimeout)
    : m_address(std::move(address).trimmed())
    , m_connectTimeout(connectTimeout)
    , m_stallTimeout(stallTimeout.value_or(connectTimeout)) {}

QCoro::Task<PrintResult> BluetoothPrintTransport::send(QByteArray bytes) {
    if (m_address.isEmpty())
        co_return PrintResult::failed(PrintFailure::NoAddress, QStringLiteral("no address"));
    const QBluetoothAddress address(m_address);
    if (address.isNull())
        co_return PrintResult::failed(PrintFailure::ConnectFailed,
                                      QStringLiteral("not a Bluetooth address: %1").arg(m_address));
    // Without an adapter a socket cannot even be created; ask first.
    if (QBluetoothLocalDevice::allDevices().isEmpty())
        co_return PrintResult::failed(PrintFailure::NoAdapter,
                                      QStringLiteral("no Bluetooth adapter on this computer"));

    QBluetoothSocket socket(QBluetoothServiceInfo::RfcommProtocol);
    IoWait wait;
    QObject::connect(&socket, &QBluetoothSocket::connected, &wait, &IoWait::done);
    QObject::connect(&socket, &QBluetoothSocket::errorOccurred, &wait, &IoWait::failed);

    socket.connectToService(address, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    auto result = co_await wait.wait(m_connectTimeout);
    if (result != IoWait::Result::Done) {
        const QString why =
            result == IoWait::Result::TimedOut
                ? QStringLiteral("no connection within %1 ms").arg(m_connectTimeout.count())
                : socket.errorString();
        socket.abort();
        co_return PrintResult::failed(PrintFailure::ConnectFailed,
                                      QStringLiteral("%1: %2").arg(m_address, why));
    }

    socket.write(bytes);
    result = co_await detail::drainWrites(socket, wait, m_stallTimeout);
    if (result != IoWait::Result::Done) {
        const QString why = result == IoWait::Result::TimedOut
                                ? QStringLiteral("printer stopped taking data")
                                : socket.errorString();
        socket.abort();
        co_return PrintResult::failed(PrintFailure::SendFailed,
                                      QStringLiteral("%1: %2").arg(m_address, why));
    }

    socket.disconnectFromService();
    if (socket.state() != QBluetoothSocket::SocketState::UnconnectedState) {
        QObject::connect(&socket, &QBluetoothSocket::disconnected, &wait, &IoWait::done);
        wait.rearm();
        if (co_await wait.wait(m_stallTimeout) != IoWait::Result::Done)
            socket.abort();
    }
    co_return PrintResult::success();
}

} // namespace printing
