// Time and memory of hostile and large answers at the client's real limits, over real HTTPS.
// Run it under /usr/bin/time -v to read the peak memory:
//   bench_answers endless   an answer that never ends (refused at the size limit)
//   bench_answers valid N   a valid answer of about N MB: a list of item-like objects
//   bench_answers wide N    an object of N keys
//   bench_answers deep N    N levels of "[" inside "details", a key after it
#include "api/api_client.h"

#include "fake_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QCoroTask>

#include <cstdio>

using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {

QByteArray validAnswer(qint64 megabytes) {
    const QByteArray item =
        R"({"item_id":"12345","item_name":"Grilled chicken sandwich with fries","price":"12.50",)"
        R"("category_id":"77","is_available":1,"description":"Served with a side of house salad",)"
        R"("addons":[{"id":"1","name":"Extra cheese","price":"1.00"}]})";
    QByteArray out = R"({"code":1,"msg":"ok","details":[)";
    out.reserve(megabytes * 1024 * 1024 + item.size() * 2);
    while (out.size() < megabytes * 1024 * 1024) {
        if (out.endsWith('}'))
            out += ',';
        out += item;
    }
    return out + "]}";
}

QByteArray wideAnswer(int keys) {
    QByteArray out = "{";
    for (int i = 0; i < keys; ++i)
        out += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
    return out + R"(,"code":1})";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("endless");
    const qint64 amount = argc > 2 ? QByteArray(argv[2]).toLongLong() : 0;

    FakeBackend backend;
    if (!backend.isListening())
        return 1;
    if (mode == "endless")
        backend.setReply("GET", "/answer",
                         FakeReply::endless("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                            "Connection: close\r\n\r\n",
                                            QByteArray(256 * 1024, ' ')));
    else if (mode == "valid")
        backend.setReply("GET", "/answer",
                         FakeReply::raw(validAnswer(amount ? amount : 60), "application/json"));
    else if (mode == "wide")
        backend.setReply(
            "GET", "/answer",
            FakeReply::raw(wideAnswer(amount ? int(amount) : 200000), "application/json"));
    else if (mode == "deep")
        backend.setReply(
            "GET", "/answer",
            FakeReply::raw(R"({"code":1,"details":)" + QByteArray(amount ? amount : 100000, '[') +
                               "1" + QByteArray(amount ? amount : 100000, ']') + R"(,"msg":"x"})",
                           "application/json"));
    else
        return 2;

    api::ApiClient client(backend.clientSslConfiguration());
    client.setBaseAddress(backend.baseAddress());
    QElapsedTimer clock;
    clock.start();
    const api::ApiResponse response = QCoro::waitFor(client.get("/answer", {}));
    std::printf("%s: error %d (%s), status %d, code %lld, body %lld bytes, %lld ms\n",
                mode.constData(), int(response.error), qPrintable(response.errorText),
                response.status, response.code ? *response.code : -1LL,
                qint64(response.body.size()), clock.elapsed());
    return 0;
}
