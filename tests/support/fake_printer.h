#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>

namespace testsupport {

// A network receipt printer on 127.0.0.1 (a random port) that keeps every byte it receives.
class FakePrinter : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        Accept,      // takes every connection and reads everything
        Refuse,      // nothing listens on the port: connections are refused at once
        NeverAccept, // listens but never accepts, with a full backlog: connections never complete
        Silent,      // accepts, then never reads: a large job stalls once the buffers are full
    };

    explicit FakePrinter(Behaviour behaviour = Behaviour::Accept, QObject* parent = nullptr);
    ~FakePrinter() override;

    // False when the fixture could not be set up; error() tells why.
    bool isReady() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    static QString host() { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    Behaviour behaviour() const { return m_behaviour; }

    // The bytes of each accepted connection, in the order accepted.
    QList<QByteArray> connections() const { return m_connections; }
    // Connections that the client has closed.
    int closedConnections() const { return m_closed; }
    QByteArray allBytes() const;

signals:
    void connectionClosed();

private:
    void accept();

    Behaviour m_behaviour;
    QTcpServer m_server;
    quint16 m_port = 0;
    QList<QByteArray> m_connections;
    QList<QPointer<QTcpSocket>> m_sockets;
    QTcpSocket* m_backlogFiller = nullptr;
    int m_closed = 0;
    QString m_error;
};

// A printer time-out short enough for a test to wait out.
inline constexpr std::chrono::milliseconds kShortPrintTimeout{300};
// A job stopped by our time-out ends within seconds, even on a loaded machine; one left to the
// system's retransmissions would take minutes.
inline constexpr std::chrono::milliseconds kEndedByOurPrintTimeout{30000};

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::FakePrinter::Behaviour)
