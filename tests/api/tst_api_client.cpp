/*
 * Drives ApiClient through requests to a scripted FakeBackend on the same machine and checks both
 * ends: the ApiResponse the caller gets and the request the back end recorded. A test that goes
 * over the network starts the back end, scripts its replies, gives the client the back end's SSL
 * configuration and address, and then blocks in QCoro::waitFor, which keeps the event loop turning
 * until the answer is there. Tables of rows feed the test bodies, which pick their columns by
 * name. The large-answer test moves the back end to its own thread, and the log test swaps Qt's
 * message handler while it sends.
 */
#include "api/api_client.h"

#include "fake_backend.h"
#include "test_registry.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using api::ApiClient;
using api::ApiResponse;
using api::Json;
using api::Params;
using api::TransportError;
using testsupport::FakeBackend;
using testsupport::FakeReply;
using namespace std::chrono_literals;


namespace {

// Collects every message written while it lives, whatever its level or category.
class LogCapture {
public:
    // The shared list is emptied before the handler goes in, so the text holds just what was
    // written since this object was made. The list is common to all instances, so a second capture
    // alive at the same time would wipe the lines of the first.
    LogCapture() {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    // Puts back the handler that was active before. The collected lines stay in the static list
    // until the next capture clears them.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QString text() const {
        QMutexLocker lock(&s_mutex);
        return s_lines.join(QLatin1Char('\n'));
    }

private:
    // Messages may come from any thread, hence the lock. They are not passed on to the previous
    // handler, so they do not show up in the usual output while a capture lives.
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        QMutexLocker lock(&s_mutex);
        s_lines << message;
    }
    // Static because qInstallMessageHandler takes a plain function pointer, which carries no
    // object the handler could store its lines in.
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

Json parse(const char* text) {
    return Json::parse(text);
}

// Sends one request of the named kind: "get", "post" (query only), "form" or "json".
ApiResponse sendKind(ApiClient& client, const QString& kind, const QString& path,
                     const Params& query, const Params& form = {}, const Json& json = nullptr,
                     std::optional<std::chrono::milliseconds> timeout = {}) {
    // Form and json are ignored by the kinds that do not carry them, so a test can pass the full
    // set of arguments whatever its row asks for. An empty timeout is handed on as it is and
    // leaves the choice to the client.
    if (kind == QLatin1String("get"))
        return QCoro::waitFor(client.get(path, query, timeout));
    if (kind == QLatin1String("form"))
        return QCoro::waitFor(client.postForm(path, query, form, timeout));
    if (kind == QLatin1String("json"))
        return QCoro::waitFor(client.postJson(path, query, json, timeout));
    // Any other word ends up here too, so a misspelt kind in a row is sent as a query post instead
    // of failing.
    return QCoro::waitFor(client.postQuery(path, query, timeout));
}

// A port on 127.0.0.1 where nothing listens: taken from a server that is closed again at once.
quint16 closedPort() {
    // Port 0 lets the system pick a free port. A result of 0 means that listening failed, which
    // the caller has to check.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    // Read before close(), because a server that no longer listens reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// A good envelope of about `size` bytes whose "msg" numbers its pieces after `tag`, so that a
// piece lost, doubled or out of place changes it.
QByteArray numberedEnvelope(qsizetype size, char tag) {
    // Each piece is ten bytes: the tag, eight digits and a comma. A size of 25 with tag 'a' gives
    // "a00000000,a00000001,a00000002,", which is 30 bytes, since the loop stops at the first whole
    // piece that reaches the size. The JSON around it adds 19 bytes. Pieces hold nothing that JSON
    // would escape, so the text in the body equals the parsed msg.
    QByteArray msg;
    msg.reserve(size);
    for (int i = 0; msg.size() < size; ++i)
        msg += tag + QByteArray::number(i).rightJustified(8, '0') + ',';
    return R"({"code":1,"msg":")" + msg + R"("})";
}

// `body` as a whole HTTP answer: "length" (Content-Length), "chunked" (chunks of uneven sizes) or
// "deflate" (compressed, with its length).
QByteArray answerWire(const QByteArray& body, const QByteArray& framing) {
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    if (framing == "chunked") {
        // Chunk sizes run 1000, 8919, 16838 and so on, wrapping at the tenth to 2271, and stay
        // between 1000 and 70999. That makes chunk borders fall at irregular places. The last
        // chunk is shorter when mid() runs into the end of the body.
        QByteArray out = head + "Transfer-Encoding: chunked\r\n\r\n";
        qsizetype at = 0;
        for (int n = 0; at < body.size(); ++n) {
            const QByteArray chunk = body.mid(at, 1000 + (n * 7919) % 70000);
            // HTTP wants the chunk size in hexadecimal, so the first chunk of 1000 bytes is
            // announced as "3e8".
            out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            at += chunk.size();
        }
        // The chunk of size zero marks the end of the body. Without it the client would go on
        // waiting for more. An empty body consists of this mark alone.
        return out + "0\r\n\r\n";
    }
    if (framing == "deflate") {
        // qCompress puts four bytes with the unpacked size in front of the zlib stream. HTTP's
        // "deflate" is the bare zlib stream, so those four are cut off, and Content-Length counts
        // the packed bytes that are left.
        const QByteArray packed = qCompress(body, 9).mid(4);
        return head +
               "Content-Encoding: deflate\r\nContent-Length: " + QByteArray::number(packed.size()) +
               "\r\n\r\n" + packed;
    }
    return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A fake back end answering from a thread of its own, so that it goes on sending while the
// client's thread is busy.
class BackendApart {
public:
    // The back end is created inside the thread, so that it and the objects it makes belong to
    // that thread's event loop. m_context lives there just to give the queued calls a target. The
    // call blocks, so m_backend is set once the constructor returns.
    BackendApart() {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context, [this] { m_backend = std::make_unique<FakeBackend>(); },
            Qt::BlockingQueuedConnection);
    }
    // The back end is destroyed on the thread it belongs to, while that thread's event loop still
    // runs. Then the loop is ended and waited for, because destroying a QThread that is still
    // running aborts the program.
    ~BackendApart() {
        QMetaObject::invokeMethod(
            &m_context, [this] { m_backend.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Runs `setUp` on the back end's thread, and waits for it.
    void run(const std::function<void(FakeBackend&)>& setUp) {
        // The blocking call makes it fine to capture setUp by reference, as it outlives the call.
        // It must come from another thread than the back end's own, where waiting for itself would
        // deadlock.
        QMetaObject::invokeMethod(
            &m_context, [this, &setUp] { setUp(*m_backend); }, Qt::BlockingQueuedConnection);
    }
    // Read straight from the test's thread, without the queue. The test uses it for the listening
    // state, the SSL configuration and the address; work that changes the back end goes through
    // run().
    const FakeBackend& backend() const { return *m_backend; }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<FakeBackend> m_backend;
};

} // namespace

// Slots are defined after the class: moc's scanner loses its way in raw strings full of
// escaped quotes.
class ApiClientTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row that the slot of the same name with "_data" has added.
    // A slot without such a partner runs once.
    void requestArrivesAsSent_data();
    void requestArrivesAsSent();
    void envelope_data();
    void envelope();
    void codeOrNumericText_data();
    void codeOrNumericText();
    void transportFailure_data();
    void transportFailure();
    void answerWithinTimeout();
    void consecutiveRequests();
    void largeAnswerArrivesWhole_data();
    void largeAnswerArrivesWhole();
    void baseAddress_data();
    void baseAddress();
    void pathIsNeverAQuery();
    void logCarriesNoSecrets_data();
    void logCarriesNoSecrets();
    void noCookies();
};

// Every kind of request reaches the back end exactly as the caller built it.
void ApiClientTest::requestArrivesAsSent_data() {
    // Each row fills the columns in the order they are added here. A plain literal becomes a
    // QString, so the QByteArray columns need their type spelled out, or fetching them would fail.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Params>("query");
    QTest::addColumn<Params>("form");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("rawQuery");
    QTest::addColumn<QByteArray>("contentType");

    const Params awkward{{"pos_keys", "k+y&z=1#f/g"},
                         {"username", "Zoë Ärger"},
                         {"password", "p +ss%20w"},
                         {"device_platform", "ios"}};
    // Written out by hand, so that it does not depend on the client's own encoder. A blank becomes
    // %20 and a plus %2B, since many servers read a bare plus as a blank. A percent sign is
    // encoded as well: "p +ss%20w" turns into "p%20%2Bss%2520w", which decodes to the same text
    // and not to one with an extra blank.
    const QByteArray awkwardRaw = "pos_keys=k%2By%26z%3D1%23f%2Fg&username=Zo%C3%AB%20%C3%84rger"
                                  "&password=p%20%2Bss%2520w&device_platform=ios";

    QTest::newRow("post, every value in the query")
        << "post"
        << "/login" << awkward << Params{} << QByteArray() << QByteArray("POST") << awkwardRaw
        << QByteArray();
    // The keys are not in alphabetical order, so a container that sorts them would change the raw
    // query.
    QTest::newRow("get with query, order kept")
        << "get"
        << "/getSettings"
        << Params{{"device_id", "TILL-1"},
                  {"lang", "en"},
                  {"code_version", "2.3"},
                  {"pos_keys", "a+b"}}
        << Params{} << QByteArray() << QByteArray("GET")
        << QByteArray("device_id=TILL-1&lang=en&code_version=2.3&pos_keys=a%2Bb") << QByteArray();
    // Query and form travel apart: cart_id goes into the URL and the rest into the body. The empty
    // addon_ids has to arrive as a key with an empty value, not be left out.
    QTest::newRow("form body, keys in the given order")
        << "form"
        << "/addToCart" << Params{{"cart_id", "7"}}
        << Params{{"item_id", "12"},
                  {"notes", "no onion & extra + cheese = yum #1 / ünïcode"},
                  {"price", "9.50|Large|3"},
                  {"addon_ids", ""},
                  {"category_id", "4"}}
        << QByteArray() << QByteArray("POST") << QByteArray("cart_id=7")
        << QByteArray("application/x-www-form-urlencoded");
    QTest::newRow("json body")
        << "json"
        << "/payNow_pos" << Params{{"merchant_id", "m 1"}} << Params{}
        << QByteArray(R"({"items":[{"zeta":1,"alpha":"x+y & z","price":2.0,"name":"Crème"}]})")
        << QByteArray("POST") << QByteArray("merchant_id=m%201") << QByteArray("application/json");
    std::string manyOrders = R"({"orders":[)";
    for (int i = 0; i < 4000; ++i)
        manyOrders += (i ? "," : "") + std::string(R"({"order_id":"local_)") + std::to_string(i) +
                      R"(","note":"caf\u00e9 & 2+2=4 #)" + std::to_string(i) + R"("})";
    manyOrders += "]}";
    QTest::newRow("large json body")
        << "json"
        << "/sync_offline_request" << Params{{"lang", "en"}} << Params{}
        << QByteArray::fromStdString(Json::parse(manyOrders).dump()) << QByteArray("POST")
        << QByteArray("lang=en") << QByteArray("application/json");
    QTest::newRow("no parameters at all") << "post"
                                          << "/clearCart" << Params{} << Params{} << QByteArray()
                                          << QByteArray("POST") << QByteArray() << QByteArray();
}

void ApiClientTest::requestArrivesAsSent() {
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(Params, query);
    QFETCH(Params, form);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, rawQuery);
    QFETCH(QByteArray, contentType);

    // The back end is declared before the client, so the client and its connections are destroyed
    // first.
    FakeBackend backend;
    QVERIFY(backend.isListening());
    backend.setReply(method, path, FakeReply::envelope(1, "ok"));
    ApiClient client(backend.clientSslConfiguration());
    client.setBaseAddress(backend.baseAddress());

    // Parsing empty text would throw, so rows without a JSON body get a null value.
    const Json body = json.isEmpty() ? Json(nullptr) : Json::parse(json.toStdString());
    const ApiResponse response = sendKind(client, kind, path, query, form, body);
    QCOMPARE(response.error, TransportError::None);
    QCOMPARE(response.status, 200);

    // One call of the client must lead to exactly one request, so a silent repeat fails here.
    QCOMPARE(backend.requests().size(), 1);
    const auto seen = backend.lastRequest();
    QCOMPARE(seen.method, method);
    QCOMPARE(seen.path, QStringLiteral("/pos/api") + path);
    // The raw query shows how the values were encoded, the decoded one below shows that they still
    // mean the same to the back end.
    QCOMPARE(seen.rawQuery, rawQuery);
    QCOMPARE(seen.query, query);
    QCOMPARE(seen.contentType, contentType);
    if (method == "POST") // servers may refuse a POST without a length, even an empty one
        QCOMPARE(seen.header("Content-Length"), QByteArray::number(seen.body.size()));
    if (kind == QLatin1String("form")) {
        QCOMPARE(seen.form, form);
        QCOMPARE(seen.body, ApiClient::encodeParams(form));
    } else if (kind == QLatin1String("json")) {
        // Byte for byte: key order and the 2.0 survive.
        QCOMPARE(seen.body, json);
    } else {
        QVERIFY(seen.body.isEmpty());
    }
}

// What the client makes of each kind of answer.
void ApiClientTest::envelope_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("hasCode");
    // Compared just where hasCode is true. The other rows carry 0 as a filler.
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("msg");
    // True when the body parsed to something other than null, even if it is no usable envelope.
    // This tells a body that is not JSON from one that merely lacks a code.
    QTest::addColumn<bool>("isJson");
    QTest::addColumn<QByteArray>("details"); // its dump; "null" when absent
    QTest::addColumn<bool>("isOk");

    const QByteArray json = "application/json";
    QTest::newRow("success") << 200
                             << QByteArray(R"({"code":1,"msg":"ok","details":{"b":1,"a":[2.0]}})")
                             << json << true << qint64(1) << "ok" << true
                             << QByteArray(R"({"b":1,"a":[2.0]})") << true;
    QTest::newRow("refusal, code 2")
        << 200 << QByteArray(R"({"code":2,"msg":"Invalid login"})") << json << true << qint64(2)
        << "Invalid login" << true << QByteArray("null") << false;
    QTest::newRow("500 with an HTML page")
        << 500 << QByteArray("<html><body>Fatal error</body></html>") << QByteArray("text/html")
        << false << qint64(0) << "" << false << QByteArray("null") << false;
    // The code is still read as 1, yet the answer is not ok: isOk() needs a good HTTP status as
    // well as code 1.
    QTest::newRow("500 with an envelope")
        << 500 << QByteArray(R"({"code":1,"msg":"ok"})") << json << true << qint64(1) << "ok"
        << true << QByteArray("null") << false;
    QTest::newRow("malformed JSON")
        << 200 << QByteArray(R"({"code":1,"msg":"ok",)") << json << false << qint64(0) << ""
        << false << QByteArray("null") << false;
    QTest::newRow("empty body") << 200 << QByteArray() << json << false << qint64(0) << "" << false
                                << QByteArray("null") << false;
    QTest::newRow("code as text is no code")
        << 200 << QByteArray(R"({"code":"1","msg":"ok"})") << json << false << qint64(0) << "ok"
        << true << QByteArray("null") << false;
    QTest::newRow("code 1.5 is no code")
        << 200 << QByteArray(R"({"code":1.5,"msg":"ok"})") << json << false << qint64(0) << "ok"
        << true << QByteArray("null") << false;
    // What counts is that the number is whole, not how it is written: 1.0 is taken as 1, while 1.5
    // above gives no code.
    QTest::newRow("code 1.0 is code 1")
        << 200 << QByteArray(R"({"code":1.0,"msg":"ok"})") << json << true << qint64(1) << "ok"
        << true << QByteArray("null") << true;
    QTest::newRow("code null") << 200 << QByteArray(R"({"code":null,"msg":"ok"})") << json << false
                               << qint64(0) << "ok" << true << QByteArray("null") << false;
    QTest::newRow("code absent") << 200
                                 << QByteArray(
                                        R"({"msg":"Login successful","details":{"pos_key":"x"}})")
                                 << json << false << qint64(0) << "Login successful" << true
                                 << QByteArray(R"({"pos_key":"x"})") << false;
    QTest::newRow("code true is no code") << 200 << QByteArray(R"({"code":true})") << json << false
                                          << qint64(0) << "" << true << QByteArray("null") << false;
    // Converting a floating-point number that does not fit the integer type is undefined in C++,
    // so the range has to be checked before the conversion. The rest of the JSON is kept.
    QTest::newRow("code too large for 64 bits")
        << 200 << QByteArray(R"({"code":1e300})") << json << false << qint64(0) << "" << true
        << QByteArray("null") << false;
    // An empty details array stays "[]" and is told apart from absent details, which dump as
    // "null".
    QTest::newRow("msg as a number reads as its text")
        << 200 << QByteArray(R"({"code":6,"msg":5,"details":[]})") << json << true << qint64(6)
        << "5" << true << QByteArray("[]") << false;
    // The array is kept as parsed JSON, but the code inside its first element is not picked up.
    QTest::newRow("a JSON array is no envelope")
        << 200 << QByteArray(R"([{"code":1}])") << json << false << qint64(0) << "" << true
        << QByteArray("null") << false;
    // The byte E9 is "é" in Latin-1 and broken on its own in UTF-8, so the text comes out right
    // only if the charset is honoured. In these literals a hex escape takes in all hex digits that
    // follow, which is why it matters that a backslash comes next.
    QTest::newRow("latin-1 charset")
        << 200 << QByteArray("{\"code\":1,\"msg\":\"Caf\xe9\"}")
        << QByteArray("application/json; charset=ISO-8859-1") << true << qint64(1)
        << QString::fromUtf8("Café") << true << QByteArray("null") << true;
    QTest::newRow("no charset reads UTF-8")
        << 200 << QByteArray("{\"code\":1,\"msg\":\"Caf\xc3\xa9\"}") << json << true << qint64(1)
        << QString::fromUtf8("Café") << true << QByteArray("null") << true;
    QTest::newRow("unknown charset reads UTF-8")
        << 200 << QByteArray("{\"code\":1,\"msg\":\"Caf\xc3\xa9\"}")
        << QByteArray("application/json; charset=\"x-no-such-set\"") << true << qint64(1)
        << QString::fromUtf8("Café") << true << QByteArray("null") << true;
    // FF and FE cannot occur in UTF-8. Each bad byte becomes one replacement character, so two
    // bytes give two of them, and the answer as a whole remains usable.
    QTest::newRow("bytes that are not UTF-8")
        << 200 << QByteArray("{\"code\":1,\"msg\":\"a\xff\xfe\"}") << json << true << qint64(1)
        << QString::fromUtf8("a\uFFFD\uFFFD") << true << QByteArray("null") << true;
}

void ApiClientTest::envelope() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, hasCode);
    QFETCH(qint64, code);
    QFETCH(QString, msg);
    QFETCH(bool, isJson);
    QFETCH(QByteArray, details);
    QFETCH(bool, isOk);

    FakeBackend backend;
    QVERIFY(backend.isListening());
    backend.setReply("POST", "/loadCart", FakeReply::raw(body, contentType, status));
    ApiClient client(backend.clientSslConfiguration());
    client.setBaseAddress(backend.baseAddress());

    const ApiResponse response = QCoro::waitFor(client.postQuery("/loadCart", {{"cart_id", "1"}}));
    // An error status such as 500 is no transport error, because an answer did arrive. The status
    // tells the caller about it.
    QCOMPARE(response.error, TransportError::None);
    QVERIFY(response.errorText.isEmpty());
    QCOMPARE(response.status, status);
    // The body holds the bytes as received, before any charset is applied, also in the Latin-1 row
    // and the one with broken UTF-8.
    QCOMPARE(response.body, body);
    QCOMPARE(response.code.has_value(), hasCode);
    if (hasCode)
        QCOMPARE(*response.code, code);
    QCOMPARE(response.msg, msg);
    QCOMPARE(!response.json.is_null(), isJson);
    QCOMPARE(QByteArray::fromStdString(response.details.dump()), details);
    // Held once: "details" lives in `details` only.
    QVERIFY(!response.json.is_object() || !response.json.contains("details"));
    QCOMPARE(response.isOk(), isOk);
}

// The callers that accept a numeric text as code read it through codeOrNumericText().
void ApiClientTest::codeOrNumericText_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hasCode");
    QTest::addColumn<qint64>("code");

    QTest::newRow("number") << QByteArray(R"({"code":1})") << true << qint64(1);
    // The same body gives no code in ApiResponse::code, as the envelope table shows. The leniency
    // belongs to this accessor alone, and it covers whole numbers: "1.5" is refused as text just
    // as 1.5 is as a number.
    QTest::newRow("numeric text") << QByteArray(R"({"code":"1"})") << true << qint64(1);
    QTest::newRow("other text") << QByteArray(R"({"code":"one"})") << false << qint64(0);
    QTest::newRow("fraction text") << QByteArray(R"({"code":"1.5"})") << false << qint64(0);
    QTest::newRow("absent") << QByteArray(R"({})") << false << qint64(0);
}

void ApiClientTest::codeOrNumericText() {
    QFETCH(QByteArray, body);
    QFETCH(bool, hasCode);
    QFETCH(qint64, code);
    // parseAnswer is called directly with status, body and content type, so no back end or event
    // loop is needed here.
    const auto response = ApiClient::parseAnswer(200, body, "application/json");
    const auto value = response.codeOrNumericText();
    QCOMPARE(value.has_value(), hasCode);
    if (hasCode)
        QCOMPARE(*value, code);
}

// Failures without an answer come back as a clean envelope with a safe text.
void ApiClientTest::transportFailure_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<TransportError>("error");
    // Counts the HTTP requests the back end recorded. It is 0 where the connection is refused, the
    // TLS handshake fails or nothing is sent at all.
    QTest::addColumn<int>("requestsSeen");

    QTest::newRow("dropped query post") << "drop"
                                        << "post" << TransportError::Network << 1;
    QTest::newRow("dropped form post") << "drop"
                                       << "form" << TransportError::Network << 1;
    QTest::newRow("dropped json post") << "drop"
                                       << "json" << TransportError::Network << 1;
    // Two requests are one good and one dropped. A third would mean that the dropped post had been
    // repeated.
    QTest::newRow("dropped post after a good one") << "dropAfterSuccess"
                                                   << "post" << TransportError::Network << 2;
    QTest::newRow("answer later than the time-out") << "slow"
                                                    << "post" << TransportError::Timeout << 1;
    QTest::newRow("nothing listens") << "refused"
                                     << "get" << TransportError::ConnectionRefused << 0;
    QTest::newRow("certificate not trusted") << "untrusted"
                                             << "post" << TransportError::Tls << 0;
    QTest::newRow("no base address") << "noaddress"
                                     << "post" << TransportError::InvalidAddress << 0;
}

void ApiClientTest::transportFailure() {
    QFETCH(QString, scenario);
    QFETCH(QString, kind);
    QFETCH(TransportError, error);
    QFETCH(int, requestsSeen);

    FakeBackend backend;
    QVERIFY(backend.isListening());
    ApiClient client(backend.clientSslConfiguration());
    client.setBaseAddress(backend.baseAddress());
    // Stays empty except in the slow scenario, so the other rows run with whatever the client uses
    // by itself.
    std::optional<std::chrono::milliseconds> timeout;

    if (scenario == QLatin1String("drop")) {
        backend.setReply("POST", "/payNow", FakeReply::dropped());
    } else if (scenario == QLatin1String("dropAfterSuccess")) {
        // Queued replies are used up in order, so the first post succeeds and the second is
        // dropped. That way the break can meet a connection that has already served a request.
        backend.enqueueReply("POST", "/payNow", FakeReply::envelope(1, "ok"));
        backend.enqueueReply("POST", "/payNow", FakeReply::dropped());
        QVERIFY(QCoro::waitFor(client.postQuery("/payNow", {})).isOk());
    } else if (scenario == QLatin1String("slow")) {
        // The answer would come after 3 s, the client gives up after 300 ms, and the clock check
        // below allows 2.5 s. A slow machine thus has ample room, while waiting for the answer
        // itself would still fail.
        backend.setReply("POST", "/payNow", FakeReply::envelope(1, "ok").delayed(3s));
        timeout = 300ms;
    } else if (scenario == QLatin1String("refused")) {
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        client.setBaseAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    } else if (scenario == QLatin1String("untrusted")) {
        // A client with the system's authorities only: the fake's certificate is refused.
        client.setSslConfiguration(QSslConfiguration::defaultConfiguration());
        backend.setReply("POST", "/payNow", FakeReply::envelope(1, "ok"));
    } else if (scenario == QLatin1String("noaddress")) {
        // Replaces the valid address set above with an empty one.
        client.setBaseAddress(QString());
    }

    // Started after the scenario is set up, so it measures the one request below and not the good
    // one sent before it.
    QElapsedTimer clock;
    clock.start();
    const ApiResponse response = sendKind(client, kind, "/payNow", {{"pos_keys", "SECRET-KEY"}},
                                          {{"qty", "1"}}, parse(R"({"items":[]})"), timeout);
    QCOMPARE(response.error, error);
    // With no HTTP answer there is no status to report, and 0 stands for that.
    QCOMPARE(response.status, 0);
    QVERIFY(!response.code);
    QVERIFY(response.json.is_null());
    QVERIFY(!response.isOk());
    QVERIFY(!response.errorText.isEmpty());
    // The text may be shown to a user, and Qt's own error strings can quote the request's URL. The
    // key sent above is a marked value so that a quoted query would be noticed here.
    QVERIFY(!response.errorText.contains(QLatin1String("127.0.0.1")));
    QVERIFY(!response.errorText.contains(QLatin1String("SECRET")));
    QVERIFY(!response.errorText.contains(QLatin1String("pos_keys")));
    if (scenario == QLatin1String("slow"))
        QVERIFY2(clock.elapsed() < 2500, "the time-out did not cut the wait short");
    // A POST whose connection broke is never sent again behind the caller's back: the back
    // end may already have taken the order.
    QCOMPARE(backend.requests().size(), requestsSeen);
}

// An answer within the time-out is taken as usual.
void ApiClientTest::answerWithinTimeout() {
    FakeBackend backend;
    QVERIFY(backend.isListening());
    // The counterpart to the slow scenario: a reply after 50 ms with a limit of 5 s must come
    // through untouched by the timer.
    backend.setReply("POST", "/EmailOrderReceipt", FakeReply::envelope(1, "sent").delayed(50ms));
    ApiClient client(backend.clientSslConfiguration());
    client.setBaseAddress(backend.baseAddress());
    const auto response = QCoro::waitFor(client.postQuery("/EmailOrderReceipt", {}, 5s));
    QCOMPARE(response.error, TransportError::None);
    QVERIFY(response.isOk());
    QCOMPARE(response.msg, QStringLiteral("sent"));
}

// Several requests in a row, over a reused connection, each get their own scripted answer;
// an unscripted path gets a 404.
void ApiClientTest::consecutiveRequests() {
    FakeBackend backend;
    QVERIFY(backend.isListening());
    // Queued replies go first and the fixed one answers once the queue is empty, although it is
    // set before the first request. Three posts therefore read "Added to cart", "Out of stock" and
    // "fixed".
    backend.enqueueReply("POST", "/addToCart", FakeReply::envelope(1, "Added to cart"));
    backend.enqueueReply("POST", "/addToCart", FakeReply::envelope(2, "Out of stock"));
    backend.setReply("POST", "/addToCart", FakeReply::envelope(1, "fixed"));
    ApiClient client(backend.clientSslConfiguration());
    client.setBaseAddress(backend.baseAddress());

    QStringList msgs;
    for (int i = 0; i < 3; ++i)
        msgs << QCoro::waitFor(client.postForm("/addToCart", {}, {{"qty", "1"}})).msg;
    QCOMPARE(msgs, (QStringList{"Added to cart", "Out of stock", "fixed"}));

    const auto missing = QCoro::waitFor(client.get("/nowhere", {}));
    QCOMPARE(missing.error, TransportError::None);
    QCOMPARE(missing.status, 404);
    // Three posts and the one get. The unscripted path is recorded like the others, even though it
    // is answered with a 404.
    QCOMPARE(backend.requests().size(), 4);
}

// A large answer is taken off the connection a slice at a time and joined elsewhere: every byte
// arrives, once and in its place, however it was framed, when answers are read side by side, and
// when the answer piled up unread while the till was busy, so that much of it is still to be
// taken when the connection reports it complete. What piled up waits in the reply and is taken
// over many turns of the event loop, never all at once where it arrives.
void ApiClientTest::largeAnswerArrivesWhole_data() {
    QTest::addColumn<QByteArray>("framing");
    QTest::addColumn<int>("size");
    // How many requests are under way together.
    QTest::addColumn<int>("atOnce");
    // How long the test's thread sleeps without turning its event loop while answers come in. 0
    // means that it does not sleep.
    QTest::addColumn<int>("busyMs");

    const int large = 3 * 1024 * 1024;
    QTest::newRow("with its length") << QByteArray("length") << large << 1 << 0;
    QTest::newRow("in chunks") << QByteArray("chunked") << large << 1 << 0;
    QTest::newRow("compressed") << QByteArray("deflate") << large << 1 << 0;
    QTest::newRow("just under the size parsed on a worker")
        << QByteArray("chunked") << 60000 << 1 << 0;
    QTest::newRow("three answers side by side") << QByteArray("length") << large << 3 << 0;
    QTest::newRow("three chunked answers side by side") << QByteArray("chunked") << large << 3 << 0;
    QTest::newRow("piled up while busy") << QByteArray("length") << large << 1 << 1000;
    QTest::newRow("piled up in chunks while busy") << QByteArray("chunked") << large << 1 << 1000;
    QTest::newRow("compressed, piled up while busy") << QByteArray("deflate") << large << 1 << 1000;
    QTest::newRow("three piled up while busy") << QByteArray("length") << large << 3 << 1000;
}

void ApiClientTest::largeAnswerArrivesWhole() {
    QFETCH(QByteArray, framing);
    QFETCH(int, size);
    QFETCH(int, atOnce);
    QFETCH(int, busyMs);

    BackendApart apart;
    QVERIFY(apart.backend().isListening());
    QList<QByteArray> bodies;
    // Each answer has its own letter, 'a', 'b' or 'c', so pieces that slip from one answer into
    // another show up in the comparison.
    for (int i = 0; i < atOnce; ++i)
        bodies << numberedEnvelope(size, char('a' + i));
    // Counted up on the back end's thread and read on the test's, hence atomic. The shared pointer
    // lets the connected lambda keep the counter alive for as long as the connection exists.
    auto received = std::make_shared<std::atomic<int>>(0);
    apart.run([&bodies, &framing, received](FakeBackend& backend) {
        for (qsizetype i = 0; i < bodies.size(); ++i)
            backend.setReply("GET", QStringLiteral("/loadItemByCategory%1").arg(i),
                             FakeReply::rawWire(answerWire(bodies[i], framing)));
        // With the back end as context object, the counting runs on its thread and does not depend
        // on the test's event loop, which is about to stand still.
        QObject::connect(&backend, &FakeBackend::requestReceived, &backend,
                         [received] { ++*received; });
    });
    ApiClient client(apart.backend().clientSslConfiguration());
    client.setBaseAddress(apart.backend().baseAddress());

    // A QCoro task starts running when it is created, so after this loop the requests are under
    // way and their replies exist, before anything is awaited.
    std::vector<QCoro::Task<ApiResponse>> requests;
    for (int i = 0; i < atOnce; ++i)
        requests.push_back(client.get(QStringLiteral("/loadItemByCategory%1").arg(i), {}));
    // The client may delete a reply once it has been read. QPointer then turns null, and the timer
    // below counts that reply as 0 instead of touching a dead object.
    QList<QPointer<QNetworkReply>> replies;
    for (QNetworkReply* reply :
         client.findChild<QNetworkAccessManager*>()->findChildren<QNetworkReply*>())
        replies << reply;
    // The measurement below relies on finding the manager as a child of the client and the replies
    // as children of the manager. An empty list would leave it at 0 for the wrong reason.
    QCOMPARE(replies.size(), atOnce);
    if (busyMs > 0) {
        // Once every request is out, the till is busy while the answers come in.
        QVERIFY(QTest::qWaitFor([&] { return *received == atOnce; }, 5000));
        // A plain sleep, not QTest::qWait, which would keep handling events and let the client
        // read along.
        QThread::msleep(ulong(busyMs));
    }
    // The most that waited unread in the replies at a turn of the event loop.
    qint64 mostWaiting = 0;
    // An interval of 0 fires once per turn of the event loop. The loop turns inside the waitFor
    // calls below, so the unread bytes are sampled while the client takes the answers in.
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, &turns, [&] {
        qint64 waiting = 0;
        for (const QPointer<QNetworkReply>& reply : std::as_const(replies))
            waiting += reply ? reply->bytesAvailable() : 0;
        mostWaiting = std::max(mostWaiting, waiting);
    });
    turns.start();
    for (int i = 0; i < atOnce; ++i) {
        // All requests move forward during each wait, since they share the event loop. They are
        // merely collected one by one, and moved because a task cannot be copied.
        const ApiResponse response = QCoro::waitFor(std::move(requests[size_t(i)]));
        QCOMPARE(response.error, TransportError::None);
        QCOMPARE(response.status, 200);
        // The sizes come first because they make a readable failure. The content check then
        // reports just the number of the answer, not megabytes of data.
        QCOMPARE(response.body.size(), bodies[i].size());
        QVERIFY2(response.body == bodies[i],
                 qPrintable(QStringLiteral("answer %1 differs").arg(i)));
        QVERIFY(response.isOk());
        const QByteArray msgStart = R"({"code":1,"msg":")";
        // The part before the text is 17 bytes and the closing quote and brace are 2, so msg is
        // what remains of the body after taking off 19.
        QCOMPARE(response.msg.toUtf8(),
                 bodies[i].mid(msgStart.size(), bodies[i].size() - msgStart.size() - 2));
    }
    turns.stop();
    const qint64 slice = 64 * 1024;
    // Applies to the busy rows that are not compressed. For one answer the mark is 8 * 65536 =
    // 524288 bytes out of some 3 MiB, for three it is 1572864. A client that emptied the reply in
    // one go would leave less than that to be seen here.
    if (busyMs > 0 && framing != "deflate")
        QVERIFY2(mostWaiting > 8 * slice * atOnce,
                 qPrintable(QStringLiteral("at most %1 bytes waited").arg(mostWaiting)));
}

// A base address is a host with an optional port; anything else is refused before sending.
void ApiClientTest::baseAddress_data() {
    QTest::addColumn<QString>("address"); // "%1" stands for the fake's port
    QTest::addColumn<bool>("usable");

    // The rows with a marker use the fake's real port, so a request that is sent in spite of a bad
    // address would reach it and be counted.
    QTest::newRow("host and port") << "127.0.0.1:%1" << true;
    // Blanks at the ends are tolerated, while a blank inside, as in the last row, makes the
    // address unusable.
    QTest::newRow("blanks around it") << "  127.0.0.1:%1 \t" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("with a scheme") << "https://127.0.0.1:%1" << false;
    QTest::newRow("with a path") << "127.0.0.1:%1/evil" << false;
    QTest::newRow("with a query") << "127.0.0.1:%1?x=1" << false;
    QTest::newRow("with a fragment") << "127.0.0.1:%1#x" << false;
    QTest::newRow("with user info") << "user:pw@127.0.0.1:%1" << false;
    // Ports end at 65535.
    QTest::newRow("port out of range") << "127.0.0.1:99999" << false;
    QTest::newRow("port not a number") << "127.0.0.1:abc" << false;
    QTest::newRow("blank inside") << "127.0 .0.1:%1" << false;
}

void ApiClientTest::baseAddress() {
    QFETCH(QString, address);
    QFETCH(bool, usable);

    FakeBackend backend;
    QVERIFY(backend.isListening());
    backend.setReply("GET", "/getSettings", FakeReply::envelope(1, "ok"));
    ApiClient client(backend.clientSslConfiguration());
    // arg() is called just for rows that have the marker, because Qt prints a warning when there
    // is nothing to replace.
    client.setBaseAddress(address.contains(QLatin1String("%1")) ? address.arg(backend.port())
                                                                : address);
    const auto response = QCoro::waitFor(client.get("/getSettings", {{"lang", "en"}}));
    if (usable) {
        QCOMPARE(response.error, TransportError::None);
        QCOMPARE(backend.requests().size(), 1);
        QCOMPARE(backend.lastRequest().path, QStringLiteral("/pos/api/getSettings"));
    } else {
        QCOMPARE(response.error, TransportError::InvalidAddress);
        // The URL helper refuses a bad address as well, by returning an empty URL.
        QVERIFY(client.endpointUrl("/getSettings").isEmpty());
        QCOMPARE(backend.requests().size(), 0);
    }
}

// A stray "?" or "#" in an endpoint path cannot start a query or fragment of its own.
void ApiClientTest::pathIsNeverAQuery() {
    // No reply is scripted, so the 404 is expected. What matters is how the back end took the
    // request apart.
    FakeBackend backend;
    QVERIFY(backend.isListening());
    ApiClient client(backend.clientSslConfiguration());
    client.setBaseAddress(backend.baseAddress());
    const auto response =
        QCoro::waitFor(client.postQuery("/getOrderDetails?x=1#y", {{"order_id", "5"}}));
    QCOMPARE(response.status, 404);
    const auto seen = backend.lastRequest();
    // The recorded path is the decoded one. For "?" and "#" to show up in it, the client has to
    // send them as %3F and %23; otherwise the path would end at the question mark and the raw
    // query below would start with "x=1".
    QCOMPARE(seen.path, QStringLiteral("/pos/api/getOrderDetails?x=1#y"));
    QCOMPARE(seen.rawQuery, QByteArray("order_id=5"));
}

// The developer log shows where a request went and its status, never what it carried.
void ApiClientTest::logCarriesNoSecrets_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("scenario");
    // A piece of text the log must contain, which also proves that the capture worked. An empty
    // log would pass the search for secrets without having shown anything.
    QTest::addColumn<QString>("expectedLine");

    QTest::newRow("query post") << "post"
                                << "ok"
                                << "response.statusCode from api is: 200";
    QTest::newRow("get") << "get"
                         << "ok"
                         << "response.statusCode from api is: 200";
    QTest::newRow("form") << "form"
                          << "ok"
                          << "response.statusCode from api is: 200";
    QTest::newRow("json") << "json"
                          << "ok"
                          << "response.statusCode from api is: 200";
    QTest::newRow("server error") << "post"
                                  << "500"
                                  << "response.statusCode from api is: 500";
    QTest::newRow("untrusted certificate") << "post"
                                           << "untrusted"
                                           << "[ApiClient] no answer";
    QTest::newRow("dropped") << "form"
                             << "drop"
                             << "[ApiClient] no answer";
}

void ApiClientTest::logCarriesNoSecrets() {
    QFETCH(QString, kind);
    QFETCH(QString, scenario);
    QFETCH(QString, expectedLine);

    FakeBackend backend;
    QVERIFY(backend.isListening());
    ApiClient client(backend.clientSslConfiguration());
    client.setBaseAddress(backend.baseAddress());
    // The default reply holds a key of its own, so the check covers what comes back as well as
    // what is sent. The 500 reply below repeats the password for the same reason.
    FakeReply reply =
        FakeReply::json(parse(R"({"code":1,"msg":"ok","details":{"pos_key":"reply-key-123"}})"));
    if (scenario == QLatin1String("500"))
        reply = FakeReply::raw("Fatal error near password=hunter2", "text/plain", 500);
    else if (scenario == QLatin1String("drop"))
        reply = FakeReply::dropped();
    else if (scenario == QLatin1String("untrusted"))
        client.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    // The method has to fit the kind, or the request would get a 404 and the expected status line
    // would not appear.
    backend.setReply(kind == QLatin1String("get") ? "GET" : "POST", "/login", reply);

    // The values consist of letters, digits and hyphens, which percent-encoding leaves alone. They
    // would be found in the log in encoded form too.
    const Params query{
        {"pos_keys", "merchant-key-987"}, {"username", "alice"}, {"password", "hunter2"}};
    const Params form{{"notes", "form-value-555"}};
    const Json json = parse(R"({"orders":[{"password":"json-value-444"}]})");

    // Created right before sending, so nothing from the setup is in the text. The response is
    // dropped because just the log is judged here.
    LogCapture capture;
    sendKind(client, kind, "/login", query, form, json);
    const QString log = capture.text();

    const QString url = QStringLiteral("url: https://%1/pos/api/login").arg(backend.baseAddress());
    QVERIFY2(log.contains(url), qPrintable(log));
    QVERIFY2(log.contains(expectedLine), qPrintable(log));
    // The last entry is no value but the start of a query parameter. It catches a logged query
    // string even if its values were masked.
    for (const char* secret : {"merchant-key-987", "alice", "hunter2", "form-value-555",
                               "json-value-444", "reply-key-123", "pos_keys="}) {
        QVERIFY2(!log.contains(QLatin1String(secret)),
                 qPrintable(QStringLiteral("log shows %1:\n%2").arg(secret, log)));
    }
}

// No cookie the back end sets is stored or sent back: identity travels in the parameters.
void ApiClientTest::noCookies() {
    FakeBackend backend;
    QVERIFY(backend.isListening());
    ApiClient client(backend.clientSslConfiguration());
    client.setBaseAddress(backend.baseAddress());
    FakeReply reply = FakeReply::envelope(1, "ok");
    // Path=/ makes the cookie valid for the whole host, so a client that stored it would return it
    // with the second request.
    reply.headers = {{"Set-Cookie", "PHPSESSID=abc; Path=/"}};
    backend.setReply("POST", "/login", reply);
    QCoro::waitFor(client.postQuery("/login", {}));
    QCoro::waitFor(client.postQuery("/login", {}));
    QCOMPARE(backend.requests().size(), 2);
    // The second request is the one to look at, as the first was sent before any cookie had been
    // set. Null means that the header is absent, not just empty.
    QVERIFY(backend.requests().at(1).header("Cookie").isNull());
}

// The class is declared with Q_OBJECT in a .cpp file, so the moc output has to be included here,
// after the class definition, for its slots to be known.
POS_TEST_CLASS(ApiClientTest)
#include "tst_api_client.moc"
