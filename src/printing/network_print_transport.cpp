/*
 * Sends one print job over a TCP connection of its own. send() waits in turn for the connection,
 * for the queue to drain and for the close, all on one IoWait that the socket's signals settle.
 * Failing or timing out in the first two steps aborts the socket and gives a failed PrintResult
 * naming host, port and reason.
 */
#include "printing/network_print_transport.h"

#include "printing/io_wait.h"

#include <QTcpSocket>

namespace printing {

using detail::IoWait;

// Blanks around the host are dropped, so a blank one is refused in send(). Without a stall
// time-out, connectTimeout bounds all three waits.
NetworkPrintTransport::NetworkPrintTransport(QString host, quint16 port,
                                             std::chrono::milliseconds connectTimeout,
                                             std::optional<std::chrono::milliseconds> stallTimeout)
    : m_host(std::move(host).trimmed())
    , m_port(port)
    , m_connectTimeout(connectTimeout)
    , m_stallTimeout(stallTimeout.value_or(connectTimeout)) {}

QCoro::Task<PrintResult> NetworkPrintTransport::send(QByteArray bytes) {
    if (m_host.isEmpty())
        co_return PrintResult::failed(PrintFailure::NoAddress, QStringLiteral("no host"));

    QTcpSocket socket;
    IoWait wait;
    QObject::connect(&socket, &QAbstractSocket::connected, &wait, &IoWait::done);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &wait, &IoWait::failed);

    socket.connectToHost(m_host, m_port);
    auto result = co_await wait.wait(m_connectTimeout);
    if (result != IoWait::Result::Done) {
        const QString why =
            result == IoWait::Result::TimedOut
                ? QStringLiteral("no connection within %1 ms").arg(m_connectTimeout.count())
                : socket.errorString();
        socket.abort();
        co_return PrintResult::failed(PrintFailure::ConnectFailed,
                                      QStringLiteral("%1:%2: %3").arg(m_host).arg(m_port).arg(why));
    }

    socket.write(bytes);
    result = co_await detail::drainWrites(socket, wait, m_stallTimeout);
    if (result != IoWait::Result::Done) {
        // Built before abort(), which throws the unsent bytes away and would make the number left
        // read 0.
        const QString why = result == IoWait::Result::TimedOut
                                ? QStringLiteral("printer stopped taking data, %1 of %2 bytes left")
                                      .arg(socket.bytesToWrite())
                                      .arg(bytes.size())
                                : socket.errorString();
        socket.abort();
        co_return PrintResult::failed(PrintFailure::SendFailed,
                                      QStringLiteral("%1:%2: %3").arg(m_host).arg(m_port).arg(why));
    }

    // Everything is with the system now; closing sends it on and then ends the connection.
    socket.disconnectFromHost();
    // If the close has already finished, no further disconnected signal comes to wait for.
    // Connecting the signal only here keeps an earlier drop from counting as Done, and a close
    // that times out still leaves the job a success.
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        QObject::connect(&socket, &QAbstractSocket::disconnected, &wait, &IoWait::done);
        wait.rearm();
        if (co_await wait.wait(m_stallTimeout) != IoWait::Result::Done)
            socket.abort();
    }
    co_return PrintResult::success();
}

} // namespace printing
