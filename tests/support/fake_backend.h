#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace testsupport {

using FakeJson = nlohmann::ordered_json;
using FakePairs = QList<std::pair<QString, QString>>;

// One scripted answer of the fake back end.
struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::chrono::milliseconds delay{0}; // wait this long before answering (or dropping)
    bool dropConnection = false;        // close the connection instead of answering
    QList<std::pair<QByteArray, QByteArray>> headers; // extra header lines

    // Hostile or broken answers. When set, `wire` is written to the connection as it stands
    // (status line, headers, body) in place of an answer built from the fields above; with
    // `dripEvery`, one byte at a time at that pace; then `endlessChunk`, if set, again and again
    // for as long as the client keeps reading.
    std::optional<QByteArray> wire;
    std::chrono::milliseconds dripEvery{0};
    QByteArray endlessChunk;

    static FakeReply json(const FakeJson& body, int status = 200);
    // The usual envelope {"code": code, "msg": msg, "details": details}.
    static FakeReply envelope(qint64 code, const QString& msg, const FakeJson& details = nullptr);
    static FakeReply raw(const QByteArray& body, const QByteArray& contentType, int status = 200);
    static FakeReply dropped();
    static FakeReply rawWire(const QByteArray& bytes);
    static FakeReply dripped(const QByteArray& bytes, std::chrono::milliseconds every);
    static FakeReply endless(const QByteArray& head, const QByteArray& chunk);

    FakeReply delayed(std::chrono::milliseconds by) const {
        FakeReply copy = *this;
        copy.delay = by;
        return copy;
    }
};

// Everything the fake saw of one request.
struct RecordedRequest {
    QByteArray method;   // "GET", "POST", ...
    QString path;        // the decoded path, e.g. "/pos/api/login"
    QString apiPath;     // the part after "/pos/api" ("/login"); empty outside it
    FakePairs query;     // decoded ("+" reads as a blank, as the back end reads it), in order
    QByteArray rawQuery; // as it came on the wire, without "?"
    QByteArray body;
    QByteArray contentType; // the Content-Type header, as sent
    QList<std::pair<QByteArray, QByteArray>> headers;
    FakePairs form; // the decoded form body when the content type is a form

    QStringList queryKeys() const;
    QStringList formKeys() const;
    QString queryValue(const QString& key) const; // first value; null when absent
    QString formValue(const QString& key) const;
    // Whether the key was sent at all. QString compares a null (absent) value equal to "", so
    // a test that tells "sent empty" from "not sent" asks these.
    bool hasQuery(const QString& key) const;
    bool hasForm(const QString& key) const;
    QByteArray header(const QByteArray& name) const; // case-insensitive; null when absent
    FakeJson jsonBody() const;                       // null when the body is not JSON
};

// A real HTTPS back end on 127.0.0.1 and a random free port, with a certificate made for the test
// run, whose answers the test scripts per method and path. Requests that match no script get a
// 404 JSON answer. Every request is recorded.
//
// Scripts are looked up by method and path: a queued reply is used once, in order; when the queue
// for a route is empty its fixed reply answers (if any).
class FakeBackend : public QObject {
    Q_OBJECT
public:
    explicit FakeBackend(QObject* parent = nullptr);
    ~FakeBackend() override;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // What the client takes as its base address: "127.0.0.1:<port>".
    QString baseAddress() const;
    // Trusts the fake's certificate authority, and only that.
    QSslConfiguration clientSslConfiguration() const;
    static QSslCertificate caCertificate();

    // Paths under "/pos/api": setReply("POST", "/login", ...).
    void setReply(const QByteArray& method, const QString& apiPath, const FakeReply& reply);
    void enqueueReply(const QByteArray& method, const QString& apiPath, const FakeReply& reply);
    // Any other path on the host, e.g. "/paywind.php".
    void setReplyForPath(const QByteArray& method, const QString& path, const FakeReply& reply);
    void enqueueReplyForPath(const QByteArray& method, const QString& path, const FakeReply& reply);
    void clearReplies();
    // A back end that decides from what was sent: asked first for every request; an answer it
    // gives goes out in place of the scripted one, nothing leaves the request to the scripts.
    using Answerer = std::function<std::optional<FakeReply>(const RecordedRequest&)>;
    void setAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString& apiPath) const;
    RecordedRequest lastRequest() const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived();

private:
    struct Route {
        std::deque<FakeReply> queue;
        std::optional<FakeReply> fixed;
    };

    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    FakeReply replyFor(const QByteArray& method, const QString& path);

    QHttpServer* m_server = nullptr;
    quint16 m_port = 0;
    QHash<QString, Route> m_routes;
    QList<RecordedRequest> m_requests;
    Answerer m_answerer;
};

// Decodes "k=v&k=v" as a form-reading server does: "+" is a blank, %XX is a byte, text is UTF-8.
FakePairs decodeFormPairs(const QByteArray& encoded);

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::FakeReply)
