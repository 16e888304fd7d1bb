#pragma once

#include "api/api_response.h"

#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace api {

// Parameters in the order the back end receives them; order is part of the contract.
using Params = QList<std::pair<QString, QString>>;

enum class Method { Get, Post };
enum class BodyKind { None, Form, Json };

struct ApiRequest {
    Method method = Method::Post;
    QString path; // endpoint path under "/pos/api", e.g. "/login"
    Params query; // sent in the query string
    BodyKind bodyKind = BodyKind::None;
    Params form;                                      // BodyKind::Form
    Json json;                                        // BodyKind::Json
    std::optional<std::chrono::milliseconds> timeout; // none: the client's default time-out
};

// The one HTTPS client of the back end: "https://" + base address + "/pos/api" + path.
//
// Every query and form value is percent-encoded in full (only A-Z a-z 0-9 - . _ ~ stay as they
// are), so "+", "&", "=", "#", "/", blanks and non-ASCII text (as UTF-8) reach the back end
// unchanged; "+" in particular would otherwise read as a blank there.
//
// The answer is decoded by its content type's charset (UTF-8 when none is named or the name is
// unknown) and parsed as JSON. `code` is set only when "code" is a JSON number with a whole value
// that fits 64 bits (1 and 1.0 give 1; 1.5, "1", true, null or no "code" give none): the back end
// sends a number and the screens compare it with the number 1, so a text is not a code. The few
// callers that accept a numeric text use ApiResponse::codeOrNumericText(). A body that is not JSON,
// or that the bounded parse refuses (see utils/bounded_json.h), gives json null and no code; no
// failure is thrown out of the client. "details" is moved out of `json` into `details`, and the
// text form of the body is decoded only when asked for, so that a large answer is held once as
// bytes and once as a tree. An answer of 64 KB or more is parsed on a worker thread, so that a
// category's items do not stop the screen; the caller resumes on its own thread as before.
//
// No request waits for ever and no answer fills the memory: a request without a time-out of its
// own ends after defaultTimeout() (TransportError::NoAnswerInTime, a connection failure), however
// slowly the server keeps sending; an answer announced or grown beyond maxAnswerBytes() is dropped
// while it is read (TransportError::AnswerTooLarge); a body that cannot be decompressed or whose
// framing is broken is TransportError::BadAnswer, never a success with an empty body.
//
// Certificates are always verified; a QSslConfiguration can add trusted authorities (the tests'
// fake back end) but cannot switch verification off. No cookies are kept or sent: identity
// travels in the parameters.
//
// Logs carry the address without its query ("url: ...") and the status; never parameter values,
// bodies, passwords or keys.
//
// The client must outlive the requests it started; one client per process is the expected use.
class ApiClient : public QObject {
    Q_OBJECT
public:
    explicit ApiClient(QObject* parent = nullptr);
    explicit ApiClient(const QSslConfiguration& ssl, QObject* parent = nullptr);
    ~ApiClient() override;

    // A host name or address with an optional ":port", as the user typed it (blanks around it are
    // dropped). Anything else (a scheme, a path, user info) is refused at send time with
    // TransportError::InvalidAddress.
    void setBaseAddress(const QString& baseAddress);
    QString baseAddress() const { return m_baseAddress; }

    // What precedes every request's path: "/pos/api" for the back end; "" for a client of
    // another HTTPS service (the address lookup), whose paths are then taken whole.
    void setApiRoot(const QString& root) { m_apiRoot = root; }

    void setSslConfiguration(const QSslConfiguration& ssl);
    QSslConfiguration sslConfiguration() const { return m_ssl; }

    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};
    // The largest real answer (a category's items) is a few megabytes.
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024 * 1024;

    void setDefaultTimeout(std::chrono::milliseconds timeout) { m_defaultTimeout = timeout; }
    std::chrono::milliseconds defaultTimeout() const { return m_defaultTimeout; }
    // The limit counts the body as delivered, after any decompression.
    void setMaxAnswerBytes(qint64 bytes) { m_maxAnswerBytes = bytes; }
    qint64 maxAnswerBytes() const { return m_maxAnswerBytes; }

    QCoro::Task<ApiResponse> send(ApiRequest request);

    // POST with every parameter in the query string and no body.
    QCoro::Task<ApiResponse> postQuery(QString path, Params query,
                                       std::optional<std::chrono::milliseconds> timeout = {});
    // POST with the query and an application/x-www-form-urlencoded body, keys in the given order.
    QCoro::Task<ApiResponse> postForm(QString path, Params query, Params form,
                                      std::optional<std::chrono::milliseconds> timeout = {});
    // POST with the query and an application/json body.
    QCoro::Task<ApiResponse> postJson(QString path, Params query, Json body,
                                      std::optional<std::chrono::milliseconds> timeout = {});
    // GET with the query.
    QCoro::Task<ApiResponse> get(QString path, Params query,
                                 std::optional<std::chrono::milliseconds> timeout = {});

    // The full request address; empty when the base address is not usable. Exposed for the
    // callers that build a page address on the same host and for tests.
    QUrl endpointUrl(const QString& path, const Params& query = {}) const;

    // Percent-encodes pairs as "k=v&k=v" (the query and form encoding above).
    static QByteArray encodeParams(const Params& params);
    // Builds the envelope from a status and body; exposed for tests and for decoding stored
    // answers.
    static ApiResponse parseAnswer(int status, const QByteArray& body,
                                   const QByteArray& contentType);
    // The safe text for a transport error.
    static QString errorTextFor(TransportError error);

private:
    QNetworkAccessManager* m_nam;
    QString m_baseAddress;
    QString m_apiRoot = QStringLiteral("/pos/api");
    QSslConfiguration m_ssl;
    std::chrono::milliseconds m_defaultTimeout = kDefaultTimeout;
    qint64 m_maxAnswerBytes = kMaxAnswerBytes;
};

} // namespace api
