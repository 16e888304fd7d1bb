#include "api/api_client.h"

#include "api/background_pool.h"
#include "utils/bounded_json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslSocket>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroTimer>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace api {

namespace {

// From this size on an answer is parsed on a worker thread: a category's items (a megabyte or
// more) take long enough to parse that the screen would stop drawing meanwhile.
constexpr qsizetype kParseOnWorkerBytes = 64 * 1024;

// Why the client itself ended a request.
enum class Stop { None, OwnTimeout, DefaultTimeout, TooLarge, BadBody };

// A compressed body ("gzip", or the zlib stream of "deflate"), inflated as it arrives so that its
// expanded size counts against the limit before it is held, and so that a broken or cut-short
// stream is an error rather than a quietly shorter body.
class Inflater {
public:
    enum class Result { Ok, Corrupt, TooLarge };

    Inflater() { m_open = inflateInit2(&m_stream, 15 + 32) == Z_OK; } // gzip or zlib header
    ~Inflater() {
        if (m_open)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    Result feed(const QByteArray& in, QByteArray& out, qint64 limit) {
        if (!m_open)
            return Result::Corrupt;
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        m_stream.avail_in = static_cast<uInt>(in.size());
        char buffer[64 * 1024];
        while (m_stream.avail_in > 0) {
            if (m_ended) {
                // Another gzip member may follow the first.
                if (inflateReset(&m_stream) != Z_OK)
                    return Result::Corrupt;
                m_ended = false;
            }
            m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
            m_stream.avail_out = sizeof buffer;
            const int rc = inflate(&m_stream, Z_NO_FLUSH);
            const qint64 produced = qint64(sizeof buffer) - m_stream.avail_out;
            if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced > 0))
                return Result::Corrupt;
            if (produced > limit - out.size())
                return Result::TooLarge;
            out.append(buffer, produced);
            m_ended = rc == Z_STREAM_END;
        }
        return Result::Ok;
    }
    // The stream reached its end marker (a body cut short did not).
    bool complete() const { return m_ended; }

private:
    z_stream m_stream{};
    bool m_open = false;
    bool m_ended = false;
};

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

// An answer's body as it was taken off the reply, piece by piece.
class BodyPieces {
public:
    qint64 size() const { return m_size; }
    void append(QByteArray piece) {
        if (piece.isEmpty())
            return;
        m_size += piece.size();
        m_pieces.append(std::move(piece));
    }
    // The pieces as one block: a copy only when there is more than one.
    QByteArray joined() && {
        if (m_pieces.size() == 1)
            return std::move(m_pieces.first());
        QByteArray out;
        out.reserve(m_size);
        for (const QByteArray& piece : std::as_const(m_pieces))
            out.append(piece);
        return out;
    }

private:
    QList<QByteArray> m_pieces;
    qint64 m_size = 0;
};

// Takes the answer off the reply as it arrives, so that nothing piles up unread, and ends the
// request when the answer is announced or grows beyond the limit, or when the time is up. The
// abort is queued: ending a reply inside its own signal would resume the waiting caller in the
// middle of the network code.
class AnswerReader : public QObject {
public:
    AnswerReader(QNetworkReply* reply, qint64 maxBytes, std::chrono::milliseconds timeout,
                 bool ownTimeout)
        : QObject(reply)
        , m_reply(reply)
        , m_maxBytes(std::max<qint64>(maxBytes, 0)) {
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            const QByteArray coding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
            if (coding == "gzip" || coding == "x-gzip" || coding == "deflate") {
                m_inflater = std::make_unique<Inflater>();
            } else if (!coding.isEmpty() && coding != "identity") {
                // Nothing else was asked for; such a body cannot be read.
                stop(Stop::BadBody);
                return;
            }
            const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
            bool ok = false;
            const qint64 length = announced.toLongLong(&ok);
            if (ok && length > m_maxBytes && !m_inflater)
                stop(Stop::TooLarge);
        });
        connect(reply, &QNetworkReply::readyRead, this, [this] { takeSlice(); });
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this,
                [this, ownTimeout] { stop(ownTimeout ? Stop::OwnTimeout : Stop::DefaultTimeout); });
        timer->start(std::max(timeout, std::chrono::milliseconds(0)));
    }

    // Everything read, in the pieces it came in; none when the request was stopped (see
    // stopped()). Asked for once nothing is left unread.
    BodyPieces body() {
        if (m_stop == Stop::None && m_inflater && !m_inflater->complete())
            stop(Stop::BadBody);
        // QNetworkAccessManager reads a chunk size that is not a number as the last chunk and
        // reports a complete, empty answer; the back end never sends an empty body in chunks.
        if (m_stop == Stop::None && m_body.size() == 0 &&
            m_reply->rawHeader("Transfer-Encoding").toLower().contains("chunked"))
            stop(Stop::BadBody);
        return m_stop == Stop::None ? std::move(m_body) : BodyPieces();
    }
    Stop stopped() const { return m_stop; }
    // Bytes arrived that are not taken yet.
    bool unread() const { return m_reply->bytesAvailable() > 0; }

    // Takes at most a slice of what arrived; the rest waits for a later turn of the event loop,
    // so that a large answer read on this thread never holds it for longer than a slice.
    void takeSlice() {
        take(kSliceBytes);
        if (unread() && !m_sliceQueued) {
            m_sliceQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_sliceQueued = false;
                    takeSlice();
                },
                Qt::QueuedConnection);
        }
    }

private:
    // Copying into fresh memory faults its pages in, which on a loaded machine costs as much as
    // the copy: a slice of this size stays well within a frame.
    static constexpr qint64 kSliceBytes = 64 * 1024;

    void take(qint64 most) {
        if (m_stop != Stop::None) {
            m_reply->skip(m_reply->bytesAvailable());
            return;
        }
        const qint64 available = std::min(m_reply->bytesAvailable(), most);
        if (available <= 0)
            return;
        if (m_inflater) {
            QByteArray inflated;
            switch (
                m_inflater->feed(m_reply->read(available), inflated, m_maxBytes - m_body.size())) {
            case Inflater::Result::Ok:
                m_body.append(std::move(inflated));
                return;
            case Inflater::Result::Corrupt:
                stop(Stop::BadBody);
                return;
            case Inflater::Result::TooLarge:
                stop(Stop::TooLarge);
                return;
            }
        }
        if (available > m_maxBytes - m_body.size()) {
            stop(Stop::TooLarge);
            return;
        }
        // Kept as pieces, not grown into one block: joining them, with the faulting-in of the
        // block's fresh pages, is left to whoever parses the answer (a worker, for a large one).
        m_body.append(m_reply->read(available));
    }

    void stop(Stop why) {
        if (m_stop != Stop::None)
            return;
        m_stop = why;
        m_body = BodyPieces();
        m_reply->skip(m_reply->bytesAvailable());
        if (!m_reply->isFinished())
            QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    std::unique_ptr<Inflater> m_inflater;
    BodyPieces m_body;
    Stop m_stop = Stop::None;
    bool m_sliceQueued = false;
};

TransportError transportErrorFor(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::NoError:
        return TransportError::None;
    case QNetworkReply::ConnectionRefusedError:
        return TransportError::ConnectionRefused;
    case QNetworkReply::HostNotFoundError:
        return TransportError::HostNotFound;
    case QNetworkReply::TimeoutError:
        return TransportError::Timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return TransportError::Tls;
    case QNetworkReply::ProtocolFailure:
        return TransportError::BadAnswer;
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

TransportError transportErrorFor(Stop stop) {
    switch (stop) {
    case Stop::OwnTimeout:
        return TransportError::Timeout;
    case Stop::DefaultTimeout:
        return TransportError::NoAnswerInTime;
    case Stop::TooLarge:
        return TransportError::AnswerTooLarge;
    case Stop::BadBody:
        return TransportError::BadAnswer;
    case Stop::None:
        break;
    }
    return TransportError::Network;
}

// Waits for the reply and reads it. Touches nothing of the client, so that the client's state is
// never read after the wait.
QCoro::Task<ApiResponse> finish(QNetworkReply* reply, AnswerReader* reader) {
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
        const bool arrived = statusAttr.isValid() && !isConnectionError(netError);
        // What is still unread is taken a slice per turn of the event loop, as it was while it
        // arrived.
        if (arrived)
            reader->takeSlice();
        while (arrived && reader->unread()) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!guard) {
                qDebug().noquote()
                    << QStringLiteral("[ApiClient] request dropped: the client went away");
                co_return transportFailure(TransportError::Network);
            }
        }
        // Reading the rest may still find the body broken.
        BodyPieces body = arrived ? reader->body() : BodyPieces();
        const Stop stop = reader->stopped();
        const bool answered = arrived && stop == Stop::None;
        if (!answered) {
            const TransportError kind =
                stop != Stop::None ? transportErrorFor(stop) : transportErrorFor(netError);
            response =
                transportFailure(kind == TransportError::None ? TransportError::Network : kind);
            qDebug().noquote() << QStringLiteral("[ApiClient] no answer: ") + response.errorText;
        } else {
            const int status = statusAttr.toInt();
            qDebug().noquote() << QStringLiteral("response.statusCode from api is: ") +
                                      QString::number(status);
            QByteArray contentType =
                reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1();
            // Done with the reply before the wait below, which it may not outlive.
            reply->deleteLater();
            if (body.size() < kParseOnWorkerBytes) {
                response = ApiClient::parseAnswer(status, std::move(body).joined(), contentType);
            } else {
                // Handed over by pointer: the future gives its result by copy, and a copy of the
                // tree here would be the very stall this avoids. The pieces are joined there too.
                QFuture<std::shared_ptr<ApiResponse>> parsing = QtConcurrent::run(
                    &backgroundPool(), [status, body = std::move(body),
                                        contentType = std::move(contentType)]() mutable {
                        return std::make_shared<ApiResponse>(
                            ApiClient::parseAnswer(status, std::move(body).joined(), contentType));
                    });
                const std::shared_ptr<ApiResponse> parsed = co_await parsing;
                response = std::move(*parsed);
            }
            co_return response;
        }
    } catch (const std::exception&) {
        response = transportFailure(TransportError::Network);
    }
    if (guard)
        reply->deleteLater();
    co_return response;
}

} // namespace

QThreadPool& backgroundPool() {
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setThreadPriority(QThread::IdlePriority);
        return created;
    }();
    return *pool;
}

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
    url.setPath(m_apiRoot + path, QUrl::DecodedMode);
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
    response.contentType = contentType;
    // UTF-8 as it came needs no copy; anything else is parsed in the decoded form, as before.
    const QByteArray charset = charsetOf(contentType).toLower();
    const bool plainUtf8 = (charset.isEmpty() || charset == "utf-8" || charset == "utf8") &&
                           !body.startsWith("\xEF\xBB\xBF") && QUtf8StringView(body).isValidUtf8();
    boundedjson::Outcome parsed =
        plainUtf8 ? boundedjson::parseDetailed(std::string_view(body.constData(), body.size()))
                  : boundedjson::parseDetailed(response.text().toStdString());
    if (parsed.value) {
        response.json = std::move(*parsed.value);
    } else {
        response.json = nullptr;
        if (parsed.refusal != boundedjson::Refusal::NotJson)
            qDebug().noquote() << QStringLiteral("[ApiClient] answer refused: ") + parsed.reason;
    }
    if (response.json.is_object()) {
        auto& object = *response.json.get_ptr<Json::object_t*>();
        if (auto it = object.find("code"); it != object.end())
            response.code = integralCode(it->second);
        if (auto it = object.find("msg"); it != object.end())
            response.msg = textForm(it->second);
        // Moved, not copied: "details" is most of a large answer.
        if (auto it = object.find("details"); it != object.end()) {
            response.details = std::move(it->second);
            object.erase(it);
        }
    }
    return response;
}

QString ApiResponse::text() const {
    return decodeBody(body, contentType);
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
    case TransportError::NoAnswerInTime:
        return QStringLiteral("The server did not answer in time.");
    case TransportError::AnswerTooLarge:
        return QStringLiteral("The server's answer is too large.");
    case TransportError::BadAnswer:
        return QStringLiteral("The server's answer could not be read.");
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
    // The client inflates compressed answers itself (see Inflater): asking for the coding by hand
    // keeps QNetworkAccessManager from doing it, which gives an empty body for a corrupt stream.
    req.setRawHeader("Accept-Encoding", "gzip");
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

    auto* reader =
        new AnswerReader(reply, m_maxAnswerBytes, request.timeout.value_or(m_defaultTimeout),
                         request.timeout.has_value());
    return finish(reply, reader);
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

#include "moc_api_client.cpp"
