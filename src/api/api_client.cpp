#include "api/api_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <QCoroNetworkReply>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace api {

namespace {

constexpr auto kApiRoot = "/pos/api";
constexpr auto kTimedOutProperty = "posApiTimedOut";

QString textForm(const Json& value) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<qint64> integralCode(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(v);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 is exactly representable; anything at or above it does not fit.
        constexpr double kLimit = 9223372036854775808.0;
        if (std::isfinite(d) && d == std::trunc(d) && d >= -kLimit && d < kLimit)
            return static_cast<qint64>(d);
    }
    return std::nullopt;
}

QByteArray charsetOf(const QByteArray& contentType) {
    const auto parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray name = part.mid(eq + 1).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        return name;
    }
    return {};
}

QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8.decode(body);
}

// Errors of the connection itself, as opposed to those QNetworkReply derives from an HTTP status
// (404, 500, ...). A status seen before one of these belongs to an answer that never completed.
bool isConnectionError(QNetworkReply::NetworkError error) {
    const int e = static_cast<int>(error);
    return (e > QNetworkReply::NoError && e <= QNetworkReply::UnknownNetworkError) ||
           (e >= QNetworkReply::ProxyConnectionRefusedError &&
            e <= QNetworkReply::UnknownProxyError) ||
           error == QNetworkReply::ContentReSendError ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// The body of a POST, readable once. QNetworkAccessManager quietly sends a request again when its
// connection closes before the answer, if it can rewind the body (and always when there is no
// body). A POST that the back end may already have acted on (an order, a payment) must never be
// repeated behind the caller's back, so every POST carries this body, which cannot be rewound:
// such a resend fails instead, and the caller sees the broken connection.
class OneShotBody : public QIODevice {
public:
    OneShotBody(QByteArray data, QObject* parent)
        : QIODevice(parent)
        , m_data(std::move(data)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return m_data.size() - m_pos + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return m_pos >= m_data.size(); }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }

protected:
    qint64 readData(char* out, qint64 maxSize) override {
        const qint64 n = std::min<qint64>(maxSize, m_data.size() - m_pos);
        if (n <= 0)
            return m_pos >= m_data.size() ? -1 : 0;
        std::memcpy(out, m_data.constData() + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

TransportError transportErrorFor(QNetworkReply::NetworkError error, bool timedOut) {
    switch (error) {
    case QNetworkReply::NoError:
        return TransportError::None;
    case QNetworkReply::ConnectionRefusedError:
        return TransportError::ConnectionRefused;
    case QNetworkReply::HostNotFoundError:
        return TransportError::HostNotFound;
    case QNetworkReply::TimeoutError:
        return TransportError::Timeout;
    case QNetworkReply::OperationCanceledError:
        return timedOut ? TransportError::Timeout : TransportError::Network;
    case QNetworkReply::SslHandshakeFailedError:
        return TransportError::Tls;
    default:
        return TransportError::Network;
    }
}

ApiResponse transportFailure(TransportError error) {
    ApiResponse response;
    response.error = error;
    response.errorText = ApiClient::errorTextFor(error);
    return response;
}

QCoro::Task<ApiResponse> ready(ApiResponse response) {
    co_return response;
}

// Waits for the reply and reads it. Touches nothing of the client, so that the client's state is
// never read after the wait.
QCoro::Task<ApiResponse> finish(QNetworkReply* reply) {
    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    if (!guard) {
        qDebug().noquote() << QStringLiteral("[ApiClient] request dropped: the client went away");
        co_return transportFailure(TransportError::Network);
    }

    ApiResponse response;
    try {
        const auto netError = reply->error();
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool timedOut = reply->property(kTimedOutProperty).toBool();
        const bool answered = statusAttr.isValid() && !isConnectionError(netError);
        if (!answered) {
            const TransportError kind = transportErrorFor(netError, timedOut);
            response =
                transportFailure(kind == TransportError::None ? TransportError::Network : kind);
            qDebug().noquote() << QStringLiteral("[ApiClient] no answer: ") + response.errorText;
        } else {
            const int status = statusAttr.toInt();
            qDebug().noquote() << QStringLiteral("response.statusCode from api is: ") +
                                      QString::number(status);
            response = ApiClient::parseAnswer(
                status, reply->readAll(),
                reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1());
        }
    } catch (const std::exception&) {
        response = transportFailure(TransportError::Network);
    }
    reply->deleteLater();
    co_return response;
}

} // namespace

std::optional<qint64> ApiResponse::codeOrNumericText() const {
    if (code)
        return code;
    if (!json.is_object() || !json.contains("code") || !json["code"].is_string())
        return std::nullopt;
    bool ok = false;
    const qint64 value = QString::fromStdString(json["code"].get<std::string>()).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

ApiClient::ApiClient(QObject* parent)
    : ApiClient(QSslConfiguration::defaultConfiguration(), parent) {}

ApiClient::ApiClient(const QSslConfiguration& ssl, QObject* parent)
    : QObject(parent)
    , m_nam(new QNetworkAccessManager(this)) {
    setSslConfiguration(ssl);
}

ApiClient::~ApiClient() = default;

void ApiClient::setBaseAddress(const QString& baseAddress) {
    m_baseAddress = baseAddress.trimmed();
}

void ApiClient::setSslConfiguration(const QSslConfiguration& ssl) {
    m_ssl = ssl;
    // Whatever the caller hands in, the server's certificate is checked.
    m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

QUrl ApiClient::endpointUrl(const QString& path, const Params& query) const {
    if (m_baseAddress.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(m_baseAddress, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    // The path is taken as text: a stray "?" or "#" in it is encoded, never a query or fragment.
    url.setPath(QLatin1String(kApiRoot) + path, QUrl::DecodedMode);
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(encodeParams(query)), QUrl::StrictMode);
    if (!url.isValid())
        return {};
    return url;
}

QByteArray ApiClient::encodeParams(const Params& params) {
    QByteArray out;
    for (const auto& [key, value] : params) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key);
        out += '=';
        out += QUrl::toPercentEncoding(value);
    }
    return out;
}

ApiResponse ApiClient::parseAnswer(int status, const QByteArray& body,
                                   const QByteArray& contentType) {
    ApiResponse response;
    response.status = status;
    response.body = body;
    response.text = decodeBody(body, contentType);
    try {
        Json parsed = Json::parse(response.text.toStdString(), nullptr, false);
        if (parsed.is_discarded())
            parsed = nullptr;
        response.json = std::move(parsed);
    } catch (const std::exception&) {
        response.json = nullptr;
    }
    if (response.json.is_object()) {
        const auto& object = response.json;
        if (auto it = object.find("code"); it != object.end())
            response.code = integralCode(*it);
        if (auto it = object.find("msg"); it != object.end())
            response.msg = textForm(*it);
        if (auto it = object.find("details"); it != object.end())
            response.details = *it;
    }
    return response;
}

QString ApiClient::errorTextFor(TransportError error) {
    switch (error) {
    case TransportError::None:
        return {};
    case TransportError::Timeout:
        return QStringLiteral("The server did not answer in time.");
    case TransportError::ConnectionRefused:
        return QStringLiteral("The server refused the connection.");
    case TransportError::HostNotFound:
        return QStringLiteral("The server's address could not be found.");
    case TransportError::Network:
        return QStringLiteral("The connection to the server failed.");
    case TransportError::Tls:
        return QStringLiteral("A secure connection to the server could not be established.");
    case TransportError::InvalidAddress:
        return QStringLiteral("The server address is not valid.");
    }
    return QStringLiteral("The connection to the server failed.");
}

QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request) {
    const QUrl url = endpointUrl(request.path, request.query);
    if (url.isEmpty()) {
        qDebug().noquote() << QStringLiteral("[ApiClient] not sent: ") +
                                  errorTextFor(TransportError::InvalidAddress);
        return ready(transportFailure(TransportError::InvalidAddress));
    }
    qDebug().noquote() << QStringLiteral("url: ") + url.toString(QUrl::RemoveQuery |
                                                                 QUrl::RemoveFragment |
                                                                 QUrl::RemoveUserInfo);

    QNetworkRequest req(url);
    req.setSslConfiguration(m_ssl);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // HTTP/1.1 only: the guarantee that a POST is never repeated (OneShotBody) rests on how that
    // protocol's connections retry, and it is what the back end and the tests speak.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkReply* reply = nullptr;
    if (request.method == Method::Get) {
        reply = m_nam->get(req);
    } else {
        QByteArray body;
        switch (request.bodyKind) {
        case BodyKind::None:
            break;
        case BodyKind::Form:
            req.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
            body = encodeParams(request.form);
            break;
        case BodyKind::Json:
            req.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
            body = QByteArray::fromStdString(
                request.json.dump(-1, ' ', false, Json::error_handler_t::replace));
            break;
        }
        // The body goes as it is, never buffered into something QNetworkAccessManager could
        // rewind and send again (see OneShotBody).
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        auto* device = new OneShotBody(std::move(body), nullptr);
        // A custom "POST" keeps a query-only request free of an invented content type.
        reply = m_nam->sendCustomRequest(req, QByteArrayLiteral("POST"), device);
        device->setParent(reply);
    }

    if (request.timeout) {
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, reply, [reply] {
            reply->setProperty(kTimedOutProperty, true);
            reply->abort();
        });
        timer->start(std::max(*request.timeout, std::chrono::milliseconds(0)));
    }
    return finish(reply);
}

QCoro::Task<ApiResponse> ApiClient::postQuery(QString path, Params query,
                                              std::optional<std::chrono::milliseconds> timeout) {
    ApiRequest request;
    request.path = std::move(path);
    request.query = std::move(query);
    request.timeout = timeout;
    return send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::postForm(QString path, Params query, Params form,
                                             std::optional<std::chrono::milliseconds> timeout) {
    ApiRequest request;
    request.path = std::move(path);
    request.query = std::move(query);
    request.bodyKind = BodyKind::Form;
    request.form = std::move(form);
    request.timeout = timeout;
    return send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::postJson(QString path, Params query, Json body,
                                             std::optional<std::chrono::milliseconds> timeout) {
    ApiRequest request;
    request.path = std::move(path);
    request.query = std::move(query);
    request.bodyKind = BodyKind::Json;
    request.json = std::move(body);
    request.timeout = timeout;
    return send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, Params query,
                                        std::optional<std::chrono::milliseconds> timeout) {
    ApiRequest request;
    request.method = Method::Get;
    request.path = std::move(path);
    request.query = std::move(query);
    request.timeout = timeout;
    return send(std::move(request));
}

} // namespace api
