/*
 * Feeds an ApiClient broken, oversized, slow or oddly compressed answers from a local FakeBackend
 * and checks that each request ends with the expected error, in bounded time. Small builders make
 * the bodies and headers, each table row pairs one prepared reply with its outcome, and a single
 * test body runs every row. After each row the same client sends a second, ordinary request, so an
 * answer that leaves the client stuck also fails. The table runs under reduced limits set on the
 * client; a separate test reads the built-in ones from a client left at its defaults.
 */
#include "api/api_client.h"

#include "fake_backend.h"
#include "test_registry.h"

#include <QElapsedTimer>
#include <QTest>

#include <QCoroTask>

#include <zlib.h>

using api::ApiClient;
using api::ApiResponse;
using api::TransportError;
using testsupport::FakeBackend;
using testsupport::FakeReply;
using namespace std::chrono_literals;


namespace {

// Small limits keep the big answers quick; the real values are checked on their own.
constexpr qint64 kCap = 4 * 1024 * 1024;
// Must stay below the 8000 ms bound of the rows that wait for this limit, and above the 1500 ms
// and 1900 ms bounds of the rows that have to end before it.
constexpr auto kDefaultTimeout = 5s;

// deep(2) gives [[1]]. The brackets balance, so the text is valid JSON and only its depth is
// unusual.
QByteArray deep(int levels, char open = '[', char close = ']') {
    return QByteArray(levels, open) + "1" + QByteArray(levels, close);
}

QByteArray deepObjects(int levels) {
    QByteArray out;
    for (int i = 0; i < levels; ++i)
        out += "{\"a\":";
    return out + "1" + QByteArray(levels, '}');
}

// `tail` goes in unchanged before the closing brace, so after one or more keys it must start with
// its own comma. wideObject(2) gives {"k0":0,"k1":0}.
QByteArray wideObject(int keys, const QByteArray& tail = {}) {
    QByteArray out = "{";
    // Twelve bytes fit the longest entry of a 200,000-key object: "k199999":0 and its comma.
    out.reserve(keys * 12 + tail.size() + 2);
    for (int i = 0; i < keys; ++i) {
        if (i)
            out += ',';
        out += "\"k" + QByteArray::number(i) + "\":0";
    }
    return out + tail + "}";
}

// Each header passed in must end with its own \r\n, because the \r\n added here is the blank line
// that ends the header block.
QByteArray head(const QByteArray& headers) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + headers + "\r\n";
}

// `data` in the "gzip" coding.
QByteArray gzip(const QByteArray& data) {
    z_stream stream{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of the
    // zlib ones.
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    // One call is enough: the output buffer is larger than deflateBound's worst case, so Z_FINISH
    // can complete the stream. total_out then gives the real length to trim to.
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A zlib stream (the "deflate" coding) whose expansion is `size` blanks.
QByteArray deflatedBlanks(qsizetype size) {
    // qCompress puts a four-byte length of its own before the zlib stream. It is no part of the
    // HTTP coding, so it is cut off.
    return qCompress(QByteArray(size, ' '), 9).mid(4);
}

// Content-Length counts the compressed bytes, so a small announced length can still expand past
// the size limit.
QByteArray compressedAnswer(const QByteArray& coding, const QByteArray& body) {
    return head("Content-Encoding: " + coding +
                "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n") +
           body;
}

// An answer of exactly `size` bytes that is a good envelope.
QByteArray envelopeOfSize(qint64 size) {
    const QByteArray start = R"({"code":1,"msg":")";
    const QByteArray end = R"("})";
    // The fixed parts take 17 and 2 bytes, so a size of 4194304 gets 4194285 fillers. Sizes below
    // 19 cannot be met.
    return start + QByteArray(size - start.size() - end.size(), 'x') + end;
}

ApiClient* makeClient(FakeBackend& backend, QObject* parent) {
    auto* client = new ApiClient(backend.clientSslConfiguration(), parent);
    client->setBaseAddress(backend.baseAddress());
    client->setDefaultTimeout(kDefaultTimeout);
    client->setMaxAnswerBytes(kCap);
    return client;
}

} // namespace

// Qt Test finds the table through the _data suffix, so the two answerEndsCleanly names must change
// together.
class HostileAnswerTest : public QObject {
    Q_OBJECT
private slots:
    void answerEndsCleanly_data();
    void answerEndsCleanly();
    void realLimits();
};

void HostileAnswerTest::answerEndsCleanly_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("ownTimeoutMs"); // 0: none, the client's default applies
    QTest::addColumn<TransportError>("error");
    // For an answer that arrived: the number of top-level keys of the JSON read, -1 for none.
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("withinMs");

    const int none = 0;
    const QByteArray blanks(64 * 1024, ' ');
    // The chunk length is written in hexadecimal as the chunked coding requires: 65536 becomes
    // 10000.
    const QByteArray blankChunk = QByteArray::number(blanks.size(), 16) + "\r\n" + blanks + "\r\n";

    // The 100,000 levels are valid JSON, yet the row expects an answer without error and without
    // any JSON read. The key after the nesting must not be picked up either.
    QTest::newRow("deep nesting followed by a key")
        << FakeReply::raw(R"({"code":1,"details":)" + deep(100000) + R"(,"msg":"x"})",
                          "application/json")
        << none << TransportError::None << -1 << false << 5000;
    QTest::newRow("deep nesting as the last value")
        << FakeReply::raw(R"({"code":1,"details":)" + deep(100000) + "}", "application/json")
        << none << TransportError::None << -1 << false << 5000;
    QTest::newRow("deep msg") << FakeReply::raw(R"({"code":1,"msg":)" + deepObjects(100000) + "}",
                                                "application/json")
                              << none << TransportError::None << -1 << false << 5000;
    // The object is read in full, but it has no code key, so it does not count as ok. The next row
    // adds code and msg, hence 200002 keys and ok.
    QTest::newRow("200,000 keys") << FakeReply::raw(wideObject(200000), "application/json") << none
                                  << TransportError::None << 200000 << false << 10000;
    QTest::newRow("200,000 keys, then the envelope")
        << FakeReply::raw(wideObject(200000, R"(,"code":1,"msg":"wide")"), "application/json")
        << none << TransportError::None << 200002 << true << 10000;
    QTest::newRow("exactly the size limit")
        << FakeReply::raw(envelopeOfSize(kCap), "application/json") << none << TransportError::None
        << 2 << true << 10000;
    // Each chunk is well formed and the total is never announced, so only counting the received
    // bytes can end this. The 65th chunk of 64 KiB passes the 4 MiB limit.
    QTest::newRow("endless chunked body")
        << FakeReply::endless(head("Transfer-Encoding: chunked\r\n"), blankChunk) << none
        << TransportError::AnswerTooLarge << -1 << false << 10000;
    QTest::newRow("endless body until the connection closes")
        << FakeReply::endless(head("Connection: close\r\n"), blanks) << none
        << TransportError::AnswerTooLarge << -1 << false << 10000;
    QTest::newRow("complete body one byte over the limit")
        << FakeReply::rawWire(head("Connection: close\r\n") + envelopeOfSize(kCap + 1)) << none
        << TransportError::AnswerTooLarge << -1 << false << 10000;
    // Announced beyond the limit, then silence: refused on the announcement, not at the time-out.
    QTest::newRow("announced over the limit")
        << FakeReply::rawWire(head("Content-Length: 2147483648\r\n") + "{") << none
        << TransportError::AnswerTooLarge << -1 << false << 1500;
    // The 40 blanks alone need about 20 s, while a byte arrives every 500 ms. Ending near 5 s
    // therefore shows that the limit covers the whole answer, not the gap between bytes.
    QTest::newRow("one byte every half second")
        << FakeReply::dripped(head("Content-Length: 40\r\n") + QByteArray(40, ' '), 500ms) << none
        << TransportError::NoAnswerInTime << -1 << false << 8000;
    QTest::newRow("nothing at all") << FakeReply::envelope(1, "late").delayed(60s) << none
                                    << TransportError::NoAnswerInTime << -1 << false << 8000;
    // A limit given with the request ends as Timeout, not NoAnswerInTime, and the 1900 ms bound
    // shows that it replaced the 5 s default.
    QTest::newRow("one byte every half second, own time-out")
        << FakeReply::dripped(head("Content-Length: 40\r\n") + QByteArray(40, ' '), 500ms) << 700
        << TransportError::Timeout << -1 << false << 1900;
    const QByteArray envelope = R"({"code":1,"msg":"packed"})";
    QTest::newRow("gzip answer") << FakeReply::rawWire(compressedAnswer("gzip", gzip(envelope)))
                                 << none << TransportError::None << 2 << true << 5000;
    QTest::newRow("deflate answer")
        << FakeReply::rawWire(compressedAnswer("deflate", qCompress(envelope).mid(4))) << none
        << TransportError::None << 2 << true << 5000;
    // QByteArrayLiteral takes its length from the literal, so the zero byte does not cut the body
    // short.
    QTest::newRow("corrupt gzip") << FakeReply::rawWire(compressedAnswer(
                                         "gzip",
                                         QByteArrayLiteral("\x1f\x8b\x08\x00not what it claims")))
                                  << none << TransportError::BadAnswer << -1 << false << 5000;
    // The last 8 bytes of a gzip stream are its checksum and length. Content-Length matches the
    // shortened body, so the HTTP framing is sound and only the unfinished gzip stream gives the
    // cut away.
    const QByteArray packed = gzip(QByteArray(100000, 'x'));
    QTest::newRow("gzip cut short")
        << FakeReply::rawWire(compressedAnswer("gzip", packed.left(packed.size() - 8))) << none
        << TransportError::BadAnswer << -1 << false << 5000;
    QTest::newRow("coding that was not asked for")
        << FakeReply::rawWire(compressedAnswer("br", "\x0b\x02\x80{}\x03")) << none
        << TransportError::BadAnswer << -1 << false << 5000;
    QTest::newRow("compressed to exactly the limit")
        << FakeReply::rawWire(compressedAnswer("gzip", gzip(envelopeOfSize(kCap)))) << none
        << TransportError::None << 2 << true << 10000;
    // With the row before, this pins the limit to the expanded size: 4194304 bytes pass and
    // 4194305 do not, though both are far smaller on the wire.
    QTest::newRow("compressed one byte beyond the limit")
        << FakeReply::rawWire(compressedAnswer("gzip", gzip(envelopeOfSize(kCap + 1)))) << none
        << TransportError::AnswerTooLarge << -1 << false << 10000;
    QTest::newRow("compressed beyond the limit")
        << FakeReply::rawWire(compressedAnswer("deflate", deflatedBlanks(kCap * 2))) << none
        << TransportError::AnswerTooLarge << -1 << false << 10000;
    // A chunk length must be hexadecimal, so zz makes the framing unreadable although JSON follows
    // it.
    QTest::newRow("malformed chunking")
        << FakeReply::rawWire(head("Transfer-Encoding: chunked\r\n") +
                              "zz\r\n{\"code\":1}\r\n0\r\n\r\n")
        << none << TransportError::BadAnswer << -1 << false << 5000;
    // The framing is correct here, but a 200 answer with no content is still expected to be a bad
    // one.
    QTest::newRow("empty chunked body")
        << FakeReply::rawWire(head("Transfer-Encoding: chunked\r\n") + "0\r\n\r\n") << none
        << TransportError::BadAnswer << -1 << false << 5000;
}

void HostileAnswerTest::answerEndsCleanly() {
    QFETCH(FakeReply, reply);
    QFETCH(int, ownTimeoutMs);
    std::optional<std::chrono::milliseconds> ownTimeout;
    if (ownTimeoutMs > 0)
        ownTimeout = std::chrono::milliseconds(ownTimeoutMs);
    QFETCH(TransportError, error);
    QFETCH(int, keys);
    QFETCH(bool, ok);
    QFETCH(int, withinMs);

    FakeBackend backend;
    QVERIFY(backend.isListening());
    backend.setReply("POST", "/addToCart", reply);
    backend.setReply("POST", "/ping", FakeReply::envelope(1, "still here"));
    // Declared after the backend, so the client is destroyed first, also when a failed check
    // returns early.
    QObject owner;
    ApiClient* client = makeClient(backend, &owner);

    QElapsedTimer clock;
    clock.start();
    // waitFor runs an event loop until the coroutine ends, so network events and timers are still
    // handled during the wait.
    const ApiResponse response =
        QCoro::waitFor(client->postForm("/addToCart", {}, {{"qty", "1"}}, ownTimeout));
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(response.error, error);
    QVERIFY2(elapsed < withinMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    if (error == TransportError::None) {
        QCOMPARE(response.status, 200);
        // Anything that is not an object counts as -1, which keeps an empty object (0 keys) apart
        // from no JSON at all.
        QCOMPARE(response.json.is_object() ? int(response.json.size()) : -1, keys);
        QCOMPARE(response.isOk(), ok);
        if (keys < 0) {
            QVERIFY(!response.code);
            QVERIFY(response.details.is_null());
            QCOMPARE(response.msg, QString());
        }
    } else {
        // A failed transfer must expose nothing of what had already arrived, not even the 200
        // status or the first part of an oversized body.
        QCOMPARE(response.status, 0);
        QVERIFY(response.json.is_null());
        QVERIFY(response.body.isEmpty());
        QCOMPARE(response.errorText, ApiClient::errorTextFor(error));
        QVERIFY(!response.errorText.isEmpty());
        // Only a wait that the client's own limit ended counts with the connection failures.
        QCOMPARE(response.isConnectionFailure(), error == TransportError::NoAnswerInTime);
    }

    // The till goes on: the same client is answered as usual.
    const ApiResponse next = QCoro::waitFor(client->postQuery("/ping", {}));
    QVERIFY(next.isOk());
    QCOMPARE(next.msg, QStringLiteral("still here"));
}

// The limits a till runs with, and one answer refused at the real size limit.
void HostileAnswerTest::realLimits() {
    FakeBackend backend;
    QVERIFY(backend.isListening());
    // Built without makeClient, whose setters would replace the defaults compared below.
    ApiClient client(backend.clientSslConfiguration());
    client.setBaseAddress(backend.baseAddress());
    QCOMPARE(client.defaultTimeout(), 30s);
    QCOMPARE(client.maxAnswerBytes(), qint64(64) * 1024 * 1024);

    // 256 blocks of 256 KiB make exactly 64 MiB, so the next one goes over the limit.
    const QByteArray blanks(256 * 1024, ' ');
    backend.setReply("GET", "/getSettings",
                     FakeReply::endless(head("Connection: close\r\n"), blanks));
    // An instrumented build reading beside other tests can take the whole 30 s for the 64 MB, so
    // this request waits longer: what ends it must be the size limit, which the error tells
    // apart from the time limit.
    const ApiResponse response = QCoro::waitFor(client.get("/getSettings", {}, 180s));
    QCOMPARE(response.error, TransportError::AnswerTooLarge);
}

POS_TEST_CLASS(HostileAnswerTest)
#include "tst_hostile_answers.moc"
