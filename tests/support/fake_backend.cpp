/*
 * Serves scripted answers over HTTPS on the loopback address and records what each request
 * contained. A request enters through handle(), which records it, asks the answerer if one is set,
 * and otherwise lets replyFor() pick from the routes. The chosen reply goes to respond(), at once
 * or from a timer, and is written straight to the socket as a dropped connection, raw bytes or an
 * ordinary response. The work is done by the event loop, so a test has to keep that loop running
 * while it waits.
 */
#include "fake_backend.h"

#include <csignal>

#include "http_wire.h"
#include "tls_material.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <mutex>

namespace testsupport {

namespace {

// Has no trailing slash, so the API paths joined to it, and those cut from it in handle(), keep
// their leading one.
constexpr auto kApiRoot = "/pos/api";

// A throw-away authority and a server certificate for 127.0.0.1 signed by it, made once per test
// process. The keys live only in memory.
const demobackend::TlsMaterial& certificates() {
    // Several threads may ask at once: the first makes the material and the others wait for it. If
    // the result is not valid, it is kept as it is and each later FakeBackend also declines to
    // listen.
    static std::once_flag once;
    static demobackend::TlsMaterial certs;
    std::call_once(once, [] { certs = demobackend::makeTlsMaterial(); });
    return certs;
}

// The method may be scripted in any case, but the path has to match exactly: "get" and "/a" give
// "GET /a", which differs from "GET /A".
QString routeKey(const QByteArray& method, const QString& path) {
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}

// Keeps about a megabyte queued on the connection until the client goes away. On a TLS
// connection the plain text is encrypted at once, so the queue that counts is the encrypted one.
void writeForever(QTcpSocket* socket, const QByteArray& chunk) {
    // An empty chunk would never fill the queue, so the loop below would spin for ever.
    // writeWire() also relies on this return for replies that have no endless part.
    if (chunk.isEmpty())
        return;
    // The socket can go away between two runs of the pump; the guard then reads as null and the
    // loop ends.
    QPointer<QTcpSocket> guard(socket);
    auto* tls = qobject_cast<QSslSocket*>(socket);
    const auto pump = [guard, tls, chunk] {
        const auto queued = [&] {
            return guard->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
        };
        // The limit is 1,048,576 bytes. On a plain socket with nothing queued, 65,536-byte chunks
        // stop after 16 writes, and the pump resumes when the written signal reports that some
        // have left.
        while (guard && guard->state() == QAbstractSocket::ConnectedState && queued() < (1 << 20))
            guard->write(chunk);
    };
    // The signal has to match the queue being counted: on TLS it is the encrypted bytes leaving
    // that make room.
    if (tls)
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, pump);
    else
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

// Needs reply.wire to be set, which respond() checks before calling.
void writeWire(QTcpSocket* socket, const FakeReply& reply) {
    if (reply.dripEvery.count() <= 0) {
        socket->write(*reply.wire);
        writeForever(socket, reply.endlessChunk);
        return;
    }
    auto* timer = new QTimer(socket);
    // The position is shared through a pointer because it must outlast this call and change from
    // one timeout to the next. The reply is captured by value for the same reason: the caller's
    // reference is gone by then.
    auto next = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, next, reply] {
        // For "abc" every 100 ms, the bytes leave at about 100, 200 and 300 ms; the fourth timeout
        // finds position 3 of 3, stops the timer and starts the endless part, if there is one.
        if (socket->state() != QAbstractSocket::ConnectedState || *next >= reply.wire->size()) {
            timer->stop();
            if (socket->state() == QAbstractSocket::ConnectedState)
                writeForever(socket, reply.endlessChunk);
            return;
        }
        socket->write(reply.wire->mid((*next)++, 1));
    });
    timer->start(reply.dripEvery);
}

// The order sets the precedence: a drop wins over raw bytes, and raw bytes win over status,
// headers and body.
void respond(QTcpSocket* socket, const FakeReply& reply) {
    if (reply.dropConnection) {
        socket->abort();
        return;
    }
    if (reply.wire) {
        writeWire(socket, reply);
        return;
    }
    demobackend::writeResponse(socket, reply.status, reply.contentType, reply.body, reply.headers);
}

} // namespace

// dump() throws if a string in the body is not valid UTF-8.
FakeReply FakeReply::json(const FakeJson& body, int status) {
    FakeReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(body.dump());
    return reply;
}

// The code travels only in the body. With code 401 the HTTP status is still 200.
FakeReply FakeReply::envelope(qint64 code, const QString& msg, const FakeJson& details) {
    FakeJson body = FakeJson::object();
    body["code"] = code;
    body["msg"] = msg.toStdString();
    body["details"] = details;
    return json(body);
}

FakeReply FakeReply::raw(const QByteArray& body, const QByteArray& contentType, int status) {
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

FakeReply FakeReply::dropped() {
    FakeReply reply;
    reply.dropConnection = true;
    return reply;
}

// Even empty bytes count as set, so rawWire("") sends nothing and leaves the connection open,
// which differs from dropped().
FakeReply FakeReply::rawWire(const QByteArray& bytes) {
    FakeReply reply;
    reply.wire = bytes;
    return reply;
}

// A pace of zero or less sends all the bytes at once, as rawWire() does.
FakeReply FakeReply::dripped(const QByteArray& bytes, std::chrono::milliseconds every) {
    FakeReply reply = rawWire(bytes);
    reply.dripEvery = every;
    return reply;
}

FakeReply FakeReply::endless(const QByteArray& head, const QByteArray& chunk) {
    FakeReply reply = rawWire(head);
    reply.endlessChunk = chunk;
    return reply;
}

FakePairs decodeFormPairs(const QByteArray& encoded) {
    return demobackend::decodeFormPairs(encoded);
}

// Repeated keys are kept, so "a=1&b=2&a=3" gives a, b, a.
QStringList RecordedRequest::queryKeys() const {
    QStringList keys;
    for (const auto& pair : query)
        keys << pair.first;
    return keys;
}

QStringList RecordedRequest::formKeys() const {
    QStringList keys;
    for (const auto& pair : form)
        keys << pair.first;
    return keys;
}

// A key sent without a value gives an empty string that is not null, so isNull() tells it from an
// absent key.
QString RecordedRequest::queryValue(const QString& key) const {
    for (const auto& pair : query)
        if (pair.first == key)
            return pair.second.isNull() ? QStringLiteral("") : pair.second;
    return {};
}

QString RecordedRequest::formValue(const QString& key) const {
    for (const auto& pair : form)
        if (pair.first == key)
            return pair.second.isNull() ? QStringLiteral("") : pair.second;
    return {};
}

bool RecordedRequest::hasQuery(const QString& key) const {
    return queryKeys().contains(key);
}

bool RecordedRequest::hasForm(const QString& key) const {
    return formKeys().contains(key);
}

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    return {};
}

// Parsing with exceptions turned off marks bad input as discarded, which becomes null here. A body
// that is the literal null therefore looks the same as one that cannot be parsed.
FakeJson RecordedRequest::jsonBody() const {
    FakeJson parsed = FakeJson::parse(body.toStdString(), nullptr, false);
    return parsed.is_discarded() ? FakeJson(nullptr) : parsed;
}

// Ignoring the signal affects the whole process and is not undone by the destructor. Without a
// valid certificate the port stays 0, and isListening() reports that.
FakeBackend::FakeBackend(QObject* parent)
    : QObject(parent) {
    // An endless answer goes on being written after the client gave up on it: the broken pipe is
    // the case under test. Qt Test's crash handler, installed after the process started, would
    // take it for a crash.
    std::signal(SIGPIPE, SIG_IGN);
    const auto& certs = certificates();
    if (!certs.valid) {
        qWarning() << "FakeBackend: no test certificate; not listening";
        return;
    }
    m_server = new QHttpServer(this);
    m_server->sslSetup(demobackend::serverSslConfiguration(certs));
    // Every request goes through the missing handler: the scripts, not QHttpServer's router,
    // decide the answer, and the handler can hold the answer back or drop the connection.
    m_server->setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            handle(request, std::move(responder));
        });
    // Port 0 lets the system pick a free one, so several fakes can run side by side. TLS and the
    // handler are set up first, ready for the first connection.
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        qWarning() << "FakeBackend: could not listen on 127.0.0.1";
}

FakeBackend::~FakeBackend() = default;

QString FakeBackend::baseAddress() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QSslConfiguration FakeBackend::clientSslConfiguration() const {
    return demobackend::clientSslConfiguration(caCertificate());
}

QSslCertificate FakeBackend::caCertificate() {
    return certificates().ca;
}

void FakeBackend::setReply(const QByteArray& method, const QString& apiPath,
                           const FakeReply& reply) {
    setReplyForPath(method, QLatin1String(kApiRoot) + apiPath, reply);
}

void FakeBackend::enqueueReply(const QByteArray& method, const QString& apiPath,
                               const FakeReply& reply) {
    enqueueReplyForPath(method, QLatin1String(kApiRoot) + apiPath, reply);
}

// Replaces the fixed reply but leaves queued ones in place, and they are still used first. With A
// and B queued and C fixed, four requests get A, B, C, C.
void FakeBackend::setReplyForPath(const QByteArray& method, const QString& path,
                                  const FakeReply& reply) {
    m_routes[routeKey(method, path)].fixed = reply;
}

void FakeBackend::enqueueReplyForPath(const QByteArray& method, const QString& path,
                                      const FakeReply& reply) {
    m_routes[routeKey(method, path)].queue.push_back(reply);
}

// Leaves the answerer and the recorded requests alone. A delayed reply already chosen still goes
// out, because its timer holds a copy.
void FakeBackend::clearReplies() {
    m_routes.clear();
}

QList<RecordedRequest> FakeBackend::requestsTo(const QString& apiPath) const {
    QList<RecordedRequest> out;
    for (const auto& request : m_requests)
        if (request.apiPath == apiPath)
            out << request;
    return out;
}

RecordedRequest FakeBackend::lastRequest() const {
    return m_requests.isEmpty() ? RecordedRequest() : m_requests.last();
}

// Uses up a queued reply, so call it once per request. A route with one queued reply and no fixed
// one answers the second request with the 404 below.
FakeReply FakeBackend::replyFor(const QByteArray& method, const QString& path) {
    auto it = m_routes.find(routeKey(method, path));
    if (it != m_routes.end()) {
        if (!it->queue.empty()) {
            FakeReply reply = it->queue.front();
            it->queue.pop_front();
            return reply;
        }
        if (it->fixed)
            return *it->fixed;
    }
    FakeJson body = FakeJson::object();
    body["code"] = 404;
    body["msg"] = "No route for " + method.toStdString() + " " + path.toStdString();
    return FakeReply::json(body, 404);
}

void FakeBackend::handle(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    RecordedRequest recorded;
    const auto methodMeta = QMetaEnum::fromType<QHttpServerRequest::Method>();
    const char* methodName = methodMeta.valueToKey(static_cast<int>(request.method()));
    recorded.method = QByteArray(methodName ? methodName : "UNKNOWN").toUpper();
    const QUrl url = request.url();
    recorded.path = url.path(QUrl::FullyDecoded);
    const QString root = QLatin1String(kApiRoot);
    // The slash is part of the test so that "/pos/apix" does not count as an API path. For
    // "/pos/api/login" the first 8 characters are cut, leaving "/login".
    if (recorded.path.startsWith(root + QLatin1Char('/')))
        recorded.apiPath = recorded.path.mid(root.size());
    // Kept encoded so that the pairs are split before decoding; otherwise a "%26" inside a value
    // would be taken for a separator.
    recorded.rawQuery = url.query(QUrl::FullyEncoded).toLatin1();
    recorded.query = decodeFormPairs(recorded.rawQuery);
    recorded.body = request.body();
    recorded.headers = request.headers();
    recorded.contentType = recorded.header("Content-Type");
    if (recorded.contentType.toLower().startsWith("application/x-www-form-urlencoded"))
        recorded.form = decodeFormPairs(recorded.body);
    // Recorded before the answer is chosen, so an answerer that looks at requests() finds the
    // current one there too.
    m_requests.append(recorded);

    std::optional<FakeReply> decided;
    if (m_answerer)
        decided = m_answerer(recorded);
    // When the answerer decides, replyFor() is not called and the queued replies stay for later
    // requests.
    const FakeReply reply = decided ? *decided : replyFor(recorded.method, recorded.path);
    // The answer is written straight to the connection, so that it can wait or never come.
    QPointer<QTcpSocket> socket = responder.socket();
    if (reply.delay.count() <= 0) {
        if (socket)
            respond(socket, reply);
    } else {
        // With this object as context, a pending answer is cancelled if the back end is destroyed
        // first.
        QTimer::singleShot(reply.delay, this, [socket, reply] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                respond(socket, reply);
        });
    }
    // Means that the request was recorded, not that it was answered: a delayed reply is still to
    // come.
    emit requestReceived();
}

} // namespace testsupport

#include "moc_fake_backend.cpp"
