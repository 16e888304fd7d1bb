/*
 * Plays a network printer on the loopback address that accepts, refuses, stalls or never completes
 * connections. The constructor sets the behaviour up, and a failure there is kept as an error text
 * rather than thrown. In the accepting mode, bytes are gathered per connection as the event loop
 * delivers them, and a closed connection is counted and signalled.
 */
#include "fake_printer.h"

#include <QHostAddress>

namespace testsupport {

FakePrinter::FakePrinter(Behaviour behaviour, QObject* parent)
    : QObject(parent)
    , m_behaviour(behaviour) {
    if (behaviour == Behaviour::NeverAccept) {
        // With a backlog of 0 the system queues one connection; ours fills it, so every further
        // connection attempt waits in vain for the handshake.
        m_server.setListenBacklogSize(0);
    }
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        m_error = QStringLiteral("cannot listen on 127.0.0.1: ") + m_server.errorString();
        return;
    }
    // Read before the switch, since Refuse closes the server and tests still need the port number
    // to connect to.
    m_port = m_server.serverPort();

    switch (behaviour) {
    case Behaviour::Refuse:
        m_server.close();
        break;
    case Behaviour::NeverAccept:
        // Pausing keeps the server from taking the filler out of the queue, which would free the
        // place for a client.
        m_server.pauseAccepting();
        m_backlogFiller = new QTcpSocket(this);
        m_backlogFiller->connectToHost(QHostAddress::LocalHost, m_port);
        if (!m_backlogFiller->waitForConnected(2000))
            m_error = QStringLiteral("cannot fill the backlog: ") + m_backlogFiller->errorString();
        break;
    case Behaviour::Accept:
    case Behaviour::Silent:
        connect(&m_server, &QTcpServer::newConnection, this, &FakePrinter::accept);
        break;
    }
}

FakePrinter::~FakePrinter() {
    for (const auto& socket : m_sockets) {
        if (socket)
            socket->abort();
    }
    if (m_backlogFiller)
        m_backlogFiller->abort();
    m_server.close();
}

QByteArray FakePrinter::allBytes() const {
    QByteArray all;
    for (const auto& bytes : m_connections)
        all += bytes;
    return all;
}

void FakePrinter::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // The list only grows, so this index keeps pointing at the connection's own entry. A
        // silent connection has an entry too, but it stays empty.
        const qsizetype index = m_connections.size();
        m_connections.append(QByteArray());
        m_sockets.append(socket);
        if (m_behaviour == Behaviour::Silent) {
            // The socket stops reading once its one-byte buffer is full, so the system's receive
            // buffer fills and the sender stalls.
            socket->setReadBufferSize(1);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket, index] { m_connections[index] += socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, index] {
            // Collects what is left before the signal goes out, so a listener sees the complete
            // job.
            if (socket->bytesAvailable() > 0)
                m_connections[index] += socket->readAll();
            ++m_closed;
            emit connectionClosed();
        });
    }
}

} // namespace testsupport

#include "moc_fake_printer.cpp"
