#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace api {

using Json = nlohmann::ordered_json;

// Why no HTTP answer arrived. Anything the server answered, whatever its status, is None.
enum class TransportError {
    None,
    Timeout,           // the request's own time-out, or the socket's
    NoAnswerInTime,    // the client's limit on a request that has no time-out of its own
    ConnectionRefused, // nothing listens at the address
    HostNotFound,      // the host name does not resolve
    Network,           // any other failure of the connection (dropped, reset, unreachable)
    Tls,               // the handshake failed, e.g. an untrusted or mismatched certificate
    InvalidAddress,    // no usable base address is set; nothing was sent
    AnswerTooLarge,    // the answer passed the client's size limit; the rest was not read
    BadAnswer,         // the answer's body could not be decoded (compression, framing)
};

// The back end's envelope, {"code": ..., "msg": ..., "details": ...}, with what came around it.
struct ApiResponse {
    int status = 0;             // HTTP status; 0 when no answer arrived
    std::optional<qint64> code; // see ApiClient: only an integral number counts
    QString msg;                // "msg" in text form; "" when absent or null
    // "details"; null when absent. Held here only: it is moved out of `json` (whose "details"
    // member is then absent), so that a large answer's tree is held once.
    Json details;
    Json json;              // the whole body but "details"; null when it is not JSON
    QByteArray body;        // the body's bytes as received
    QByteArray contentType; // the answer's Content-Type header
    TransportError error = TransportError::None;
    QString errorText; // safe to show and to log: never an address or a parameter

    // The body decoded by its content type's charset, decoded when asked for: a large answer is
    // not held a second time as text.
    QString text() const;
    // An answer arrived (any status).
    bool hasAnswer() const { return error == TransportError::None; }
    // Status 200 with "code" 1: the back end's usual success.
    bool isOk() const { return hasAnswer() && status == 200 && code == 1; }
    // "msg" was sent as JSON text (some callers treat any other kind as a broken answer).
    bool msgIsText() const {
        return json.is_object() && json.contains("msg") && json["msg"].is_string();
    }
    // The server could not be reached, the connection broke, or the server kept a request
    // without its own time-out waiting past the client's limit: the "Unable to connect to the
    // server" case of the screens. A request's own time-out and certificate failures are not in it.
    bool isConnectionFailure() const {
        return error == TransportError::ConnectionRefused ||
               error == TransportError::HostNotFound || error == TransportError::Network ||
               error == TransportError::NoAnswerInTime;
    }
    // "code" as a number, or as a text holding a whole number ("1"), for the callers that accept
    // both.
    std::optional<qint64> codeOrNumericText() const;
};

} // namespace api

Q_DECLARE_METATYPE(api::TransportError)
