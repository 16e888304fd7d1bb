/*
 * Holds back or replaces the answer to a category request: handle() copies the current settings
 * and the usual body, and a one-shot timer writes the response once the delay has passed.
 */
#include "demo_initial_sync.h"

#include "http_wire.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace demobackend {

namespace {
const QByteArray kJson = QByteArrayLiteral("application/json; charset=utf-8");
// What a back end that is down for maintenance answers.
const QByteArray kFailure =
    QByteArrayLiteral(R"({"code":500,"msg":"The menu service is not available","details":null})");
} // namespace

bool DemoCategoryFault::handle(QTcpSocket* socket, const QByteArray& usualBody) {
    if (!m_failing && m_delay.count() <= 0)
        return false;
    // The socket may be deleted while the timer runs; the QPointer is null then.
    const QPointer<QTcpSocket> peer(socket);
    const bool failing = m_failing;
    // A failure without a delay also goes through the timer, so it is written after handle() has
    // returned.
    QTimer::singleShot(m_delay, this, [peer, failing, usualBody] {
        if (!peer || peer->state() != QAbstractSocket::ConnectedState)
            return;
        if (failing)
            writeResponse(peer, 500, kJson, kFailure);
        else
            writeResponse(peer, 200, kJson, usualBody);
    });
    return true;
}

} // namespace demobackend

#include "moc_demo_initial_sync.cpp"
