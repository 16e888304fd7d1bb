// The Bluetooth links' module (printing/bluetooth_link.h): Qt Bluetooth's RFCOMM sockets.
#include "printing/bluetooth_link.h"

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QObject>

namespace {

// An empty std::function throws when called, so a hook that the caller left unset is skipped here.
void report(const std::function<void()>& hook) {
    if (hook)
        hook();
}

class QtSerialLink : public printing::BluetoothSerialLink {
public:
    // The signals are wired before the connection starts, so a failure raised during
    // connectToService still reaches the caller's hook. That hook may therefore run before the
    // constructor returns, and must not count on having the link yet.
    QtSerialLink(const QString& address, printing::BluetoothLinkEvents events)
        : m_events(std::move(events))
        , m_socket(QBluetoothServiceInfo::RfcommProtocol) {
        QObject::connect(&m_socket, &QBluetoothSocket::connected, &m_context,
                         [this] { report(m_events.connected); });
        QObject::connect(&m_socket, &QBluetoothSocket::errorOccurred, &m_context,
                         [this] { report(m_events.failed); });
        QObject::connect(&m_socket, &QBluetoothSocket::disconnected, &m_context,
                         [this] { report(m_events.disconnected); });
        m_socket.connectToService(QBluetoothAddress(address),
                                  QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    }

    // Members go in reverse order: the socket first, while the context and the hooks still exist.
    // Left connected, a signal from the closing socket would still call a hook into the owner's
    // state.
    ~QtSerialLink() override {
        // The socket reports its closing as it goes; nobody is listening any more.
        QObject::disconnect(&m_socket, nullptr, &m_context, nullptr);
    }

    QIODevice& device() override { return m_socket; }
    QString errorString() const override { return m_socket.errorString(); }
    bool isUnconnected() const override {
        return m_socket.state() == QBluetoothSocket::SocketState::UnconnectedState;
    }
    void disconnectFromService() override { m_socket.disconnectFromService(); }
    void abort() override { m_socket.abort(); }

private:
    printing::BluetoothLinkEvents m_events;
    // Receiver for the lambdas, since this class is no QObject itself; declared before the socket,
    // it outlives it.
    QObject m_context;
    QBluetoothSocket m_socket;
};

} // namespace

class QtBluetoothLinks : public QObject, public printing::BluetoothLinks {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID POS_BLUETOOTH_LINKS_IID)
    Q_INTERFACES(printing::BluetoothLinks)
public:
    // Text that does not parse as an address gives a null QBluetoothAddress.
    bool isDeviceAddress(const QString& address) const override {
        return !QBluetoothAddress(address).isNull();
    }
    bool hasAdapter() const override { return !QBluetoothLocalDevice::allDevices().isEmpty(); }
    std::unique_ptr<printing::BluetoothSerialLink>
    connectToSerialPort(const QString& address, printing::BluetoothLinkEvents events) override {
        return std::make_unique<QtSerialLink>(address, std::move(events));
    }
};

#include "bluetooth_link_module.moc"
