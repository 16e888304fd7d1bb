/*
 * Receives print jobs over local TCP connections, keeps their bytes and, when set up to, writes
 * them as text to a folder and the terminal. A job grows in a dynamic property on its own socket,
 * so connections open at the same time do not mix. The closing of the connection is the only end
 * mark: finish() then stores the job, writes it out and emits jobReceived. Two receipts sent over
 * one connection therefore count as one job.
 */
#include "demo_printer_peer.h"

#include "escpos_decoder.h"

#include <QDir>
#include <QHostAddress>
#include <QSaveFile>
#include <QTcpSocket>

#include <cstdio>

namespace demobackend {

namespace {
// A job bigger than this is not a receipt; the peer stops keeping its bytes so that a runaway
// sender cannot fill the demo's memory.
constexpr qsizetype kMaxJobBytes = 4 * 1024 * 1024;
const char* const kJobBytesProperty = "demoPrinterJob";
} // namespace

DemoPrinterPeer::DemoPrinterPeer(QObject* parent)
    : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &DemoPrinterPeer::accept);
}

DemoPrinterPeer::~DemoPrinterPeer() {
    for (const auto& socket : m_open) {
        if (socket)
            socket->abort();
    }
    m_server.close();
}

quint16 DemoPrinterPeer::listen(quint16 preferredPort) {
    // A QTcpServer that is already listening refuses to listen again, so closing first lets this
    // be called more than once.
    m_server.close();
    m_onOtherPort = false;
    if (!m_server.listen(QHostAddress::LocalHost, preferredPort)) {
        // Port 0 already asks the system for a free port, so a second try would only repeat the
        // first.
        if (preferredPort == 0 || !m_server.listen(QHostAddress::LocalHost, 0)) {
            m_port = 0;
            return 0;
        }
        m_onOtherPort = true;
    }
    // Read back from the server, since with port 0 the system picks the number.
    m_port = m_server.serverPort();
    return m_port;
}

void DemoPrinterPeer::accept() {
    // One newConnection signal can stand for several waiting connections, hence the loop until
    // none is left.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        socket->setProperty(kJobBytesProperty, QByteArray());
        m_open.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [socket] {
            QByteArray job = socket->property(kJobBytesProperty).toByteArray();
            const QByteArray more = socket->readAll();
            // The bytes are read before the limit is tested, so a chunk that would pass it is
            // dropped instead of piling up in the socket. A job of exactly 4194304 bytes still
            // fits.
            if (job.size() + more.size() <= kMaxJobBytes)
                job += more;
            socket->setProperty(kJobBytesProperty, job);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
    }
}

void DemoPrinterPeer::finish(QTcpSocket* socket) {
    QByteArray job = socket->property(kJobBytesProperty).toByteArray();
    // Picks up bytes still in the socket's buffer when the connection closed, which would
    // otherwise be missing from the end of the receipt.
    if (socket->bytesAvailable() > 0 && job.size() + socket->bytesAvailable() <= kMaxJobBytes)
        job += socket->readAll();
    m_open.removeAll(socket);
    // Deletion has to wait for the event loop, because this runs inside the socket's own
    // disconnected signal.
    socket->deleteLater();
    if (job.isEmpty())
        return; // a connection test, not a job

    m_jobs.append(job);
    // The index counts from 0 and the title and file name from 1, so jobs().at(0) is
    // printer-job-1.txt.
    const int index = static_cast<int>(m_jobs.size() - 1);
    const QString title = QStringLiteral("printer job %1 on %2:%3 (%4 bytes)")
                              .arg(index + 1)
                              .arg(host())
                              .arg(m_port)
                              .arg(job.size());
    if (!m_outputFolder.isEmpty()) {
        QDir().mkpath(m_outputFolder);
        const QString path =
            QDir(m_outputFolder)
                .absoluteFilePath(QStringLiteral("printer-job-%1.txt").arg(index + 1));
        // A failed write is only reported; the job stays in m_jobs and the signal is still
        // emitted.
        if (!saveEscPosJobText(job, title, path))
            std::fprintf(stderr, "demo printer: could not write %s\n", qPrintable(path));
    }
    if (m_echo) {
        std::fputs(escPosJobText(job, title).toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
    emit jobReceived(index);
}

QString escPosJobText(const QByteArray& bytes, const QString& title) {
    QString out = QStringLiteral("==== ") + title + QStringLiteral(" ====\n");
    for (const QString& line : escpos::EscPosDecoder::lines(bytes))
        out += line + u'\n';
    QStringList commands;
    for (const QString& command : escpos::EscPosDecoder::commands(bytes)) {
        // Text and line feeds already show in the lines above, so listing them again would bury
        // the cut, pulse and style commands.
        if (command != QLatin1String("TEXT") && command != QLatin1String("LF"))
            commands.append(command);
    }
    out += QStringLiteral("==== commands: ") + commands.join(QStringLiteral(", ")) +
           QStringLiteral(" ====\n");
    return out;
}

bool saveEscPosJobText(const QByteArray& bytes, const QString& title, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of the write needs no check here: QSaveFile remembers an error and commit() then
    // returns false, leaving a file already at that path as it was.
    file.write(escPosJobText(bytes, title).toUtf8());
    return file.commit();
}

} // namespace demobackend

#include "moc_demo_printer_peer.cpp"
