#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

namespace demobackend {

// A network receipt printer for the demo: it listens on 127.0.0.1 (the raw printing port 9100
// when it is free), keeps every job it receives (one job per connection, ended when the till
// closes it) and writes each job as readable text through the ESC/POS decoder: into a folder
// when one is given, and onto the terminal when asked to.
class DemoPrinterPeer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kRawPrintingPort = 9100;

    explicit DemoPrinterPeer(QObject* parent = nullptr);
    ~DemoPrinterPeer() override;

    // Listens on 127.0.0.1:preferredPort, or on a free port when that one cannot be bound (in
    // use, or not allowed). Returns the port, 0 when nothing could be bound at all.
    quint16 listen(quint16 preferredPort = kRawPrintingPort);
    static QString host() { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    // True when the preferred port could not be bound and another was taken.
    bool onOtherPort() const { return m_onOtherPort; }

    // Each finished job is also written to "<folder>/printer-job-<n>.txt" (n from 1).
    void setOutputFolder(const QString& folder) { m_outputFolder = folder; }
    // Each finished job is also written to standard output.
    void setEchoToTerminal(bool echo) { m_echo = echo; }

    // The bytes of each finished job, in the order they ended.
    const QList<QByteArray>& jobs() const { return m_jobs; }

signals:
    // A connection was closed by the till; its bytes are jobs().at(index).
    void jobReceived(int index);

private:
    void accept();
    void finish(QTcpSocket* socket);

    QTcpServer m_server;
    quint16 m_port = 0;
    bool m_onOtherPort = false;
    QString m_outputFolder;
    bool m_echo = false;
    QList<QByteArray> m_jobs;
    QList<QPointer<QTcpSocket>> m_open;
};

// A job as text: a header line, the printed lines as the decoder reads them, and the commands
// other than text and line feeds (code table, styles, pulse, feed, cut) on one closing line.
QString escPosJobText(const QByteArray& bytes, const QString& title);

// Writes escPosJobText to a file (UTF-8); false when the file cannot be written.
bool saveEscPosJobText(const QByteArray& bytes, const QString& title, const QString& path);

} // namespace demobackend
