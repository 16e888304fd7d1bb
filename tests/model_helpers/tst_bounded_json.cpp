/*
 * Checks the bounded JSON parser on both sides of its limits on nesting depth and number of
 * values. Texts within the limits have to read just as Json::parse reads them; texts beyond them,
 * or not valid JSON, have to come back without a value but with the matching refusal and a reason.
 * The small builders make texts too large to write out by hand. A slot with a _data partner runs
 * once per row of that partner's table.
 */
#include "utils/bounded_json.h"

#include "test_registry.h"

#include <QTest>

using boundedjson::Json;
using boundedjson::kMaxDepth;
using boundedjson::Refusal;

// Needed for Refusal to serve as a column type in refused_data and to be fetched in refused.
Q_DECLARE_METATYPE(boundedjson::Refusal)

namespace {

// Wraps a single 1 in `levels` containers: nested(2, "[", "]") gives [[1]]. For objects the
// opening part carries the key, so two levels give {"a":{"a":1}}. The 1 adds no level, which is
// why nested(kMaxDepth, ...) sits exactly on the limit.
std::string nested(int levels, const std::string& open, const std::string& close) {
    std::string out;
    for (int i = 0; i < levels; ++i)
        out += open;
    out += "1";
    for (int i = 0; i < levels; ++i)
        out += close;
    return out;
}

// A list of zeros holding `values` values in all, the list itself included.
std::string zeros(std::size_t values) {
    std::string out = "[";
    out.reserve(2 * values + 1);
    // Starts at 1 because the list itself is the first value: zeros(3) gives [0,0]. The reserved
    // size covers two characters per value, a zero and its comma, so the text does not regrow in
    // the loop.
    for (std::size_t i = 1; i < values; ++i)
        out += i > 1 ? ",0" : "0";
    return out + "]";
}

// The value is the position at which a key is written, while the key number runs either way:
// keys(3, true) gives {"k2":0,"k1":1,"k0":2}. A test can therefore tell from key and value
// together whether the order was kept.
std::string keys(int count, bool reversed) {
    std::string out = "{";
    for (int i = 0; i < count; ++i) {
        const int n = reversed ? count - 1 - i : i;
        out += (i ? ",\"k" : "\"k") + std::to_string(n) + "\":" + std::to_string(i);
    }
    return out + "}";
}

} // namespace

class BoundedJsonTest : public QObject {
    Q_OBJECT
private slots:
    void sameAsPlainParse_data();
    void sameAsPlainParse();
    void refused_data();
    void refused();
    void wideObjectKeepsOrder();
    void valueCount_data();
    void valueCount();
};

// Whatever the bounds let through reads exactly as the library's own parse reads it: the same
// values, key order and handling of repeated keys.
void BoundedJsonTest::sameAsPlainParse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("envelope") << QByteArray(R"({"code":1,"msg":"ok","details":{"a":[1,2.0,"x"]}})");
    // The first large number is the highest unsigned 64-bit value and the next one no longer fits,
    // so it has to become a real. 1e-400 is too small for a double yet still reads, unlike 1e400
    // in refused_data.
    QTest::newRow("scalars") << QByteArray(
        R"([null,true,false,-1,18446744073709551615,18446744073709551616,1e-400,""])");
    QTest::newRow("text with escapes") << QByteArray(R"("caf\u00e9 \"x\" \ud83d\ude00")");
    QTest::newRow("repeated key, few keys") << QByteArray(R"({"a":1,"b":2,"a":3})");
    QTest::newRow("repeated key, many keys") << QByteArray(
        R"({"z":0,"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"a":9,"z":{"x":1},"a":10})");
    QTest::newRow("repeated key in a nested object")
        << QByteArray(R"([{"k":1,"k":2},{"j":[{"q":1,"r":2,"q":3}]}])");
    QTest::newRow("blanks around") << QByteArray(" \n\t{ \"a\" : [ ] , \"b\" : { } }\r\n");
    QTest::newRow("deep at the limit, lists")
        << QByteArray::fromStdString(nested(kMaxDepth, "[", "]"));
    QTest::newRow("deep at the limit, objects")
        << QByteArray::fromStdString(nested(kMaxDepth, "{\"a\":", "}"));
    QTest::newRow("keys in reverse order") << QByteArray::fromStdString(keys(50, true));
}

void BoundedJsonTest::sameAsPlainParse() {
    QFETCH(QByteArray, text);
    const auto outcome = boundedjson::parseDetailed(text.toStdString());
    QVERIFY(outcome.value.has_value());
    const Json plain = Json::parse(text.toStdString());
    // The dumped text shows what == lets pass: 2 and 2.0 compare equal as numbers but are written
    // differently. It also gives a readable message on failure.
    QCOMPARE(QString::fromStdString(outcome.value->dump()), QString::fromStdString(plain.dump()));
    QVERIFY(*outcome.value == plain);
}

void BoundedJsonTest::refused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Refusal>("refusal");
    QTest::newRow("one level too deep, lists")
        << QByteArray::fromStdString(nested(kMaxDepth + 1, "[", "]")) << Refusal::TooDeep;
    QTest::newRow("one level too deep, objects")
        << QByteArray::fromStdString(nested(kMaxDepth + 1, "{\"a\":", "}")) << Refusal::TooDeep;
    // The deep part is closed properly and more text follows it, so depth is the only ground for
    // refusal. At this size a parser recursing once per level could run out of stack.
    QTest::newRow("100,000 levels, then a key")
        << QByteArray::fromStdString("{\"d\":" + nested(100000, "[", "]") + ",\"k\":1}")
        << Refusal::TooDeep;
    // This text is both too deep and cut short. The depth has to be reported, so the limit must
    // act before the end of the text is reached.
    QTest::newRow("100,000 levels, never closed") << QByteArray(100000, '[') << Refusal::TooDeep;
    QTest::newRow("empty") << QByteArray() << Refusal::NotJson;
    QTest::newRow("trailing bytes") << QByteArray(R"({"a":1} x)") << Refusal::NotJson;
    QTest::newRow("two values") << QByteArray("[1][2]") << Refusal::NotJson;
    QTest::newRow("invalid UTF-8") << QByteArray("\"\xff\xfe\"") << Refusal::NotJson;
    QTest::newRow("cut short") << QByteArray(R"({"a":[1,2)") << Refusal::NotJson;
    QTest::newRow("comment") << QByteArray("[1] // no") << Refusal::NotJson;
    QTest::newRow("number beyond a double") << QByteArray("[1e400]") << Refusal::NotJson;
}

void BoundedJsonTest::refused() {
    QFETCH(QByteArray, text);
    QFETCH(Refusal, refusal);
    const auto outcome = boundedjson::parseDetailed(text.toStdString());
    QVERIFY(!outcome.value.has_value());
    QCOMPARE(outcome.refusal, refusal);
    QVERIFY(!outcome.reason.isEmpty());
    // The short form has to agree with the detailed one, only without the refusal and the reason.
    QVERIFY(!boundedjson::parse(text).has_value());
}

// 200,000 keys, in an order no sort would give, come out in the order they were written; the
// plain parse takes tens of seconds here.
void BoundedJsonTest::wideObjectKeepsOrder() {
    const std::string text = keys(200000, true);
    const auto value = boundedjson::parse(text);
    QVERIFY(value.has_value());
    QCOMPARE(value->size(), std::size_t(200000));
    auto it = value->begin();
    QCOMPARE(QString::fromStdString(it.key()), QStringLiteral("k199999"));
    QCOMPARE(it.value().get<int>(), 0);
    // Steps from the first entry to the last, whose key has the lowest number and whose value is
    // the highest position.
    std::advance(it, 199999);
    QCOMPARE(QString::fromStdString(it.key()), QStringLiteral("k0"));
    QCOMPARE(it.value().get<int>(), 199999);
}

// The bound counts every value, containers included, and holds to the value.
void BoundedJsonTest::valueCount_data() {
    QTest::addColumn<std::size_t>("values");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the bound") << boundedjson::kMaxValues << true;
    QTest::newRow("one more") << boundedjson::kMaxValues + 1 << false;
}

void BoundedJsonTest::valueCount() {
    QFETCH(std::size_t, values);
    QFETCH(bool, accepted);
    const auto outcome = boundedjson::parseDetailed(zeros(values));
    QCOMPARE(outcome.value.has_value(), accepted);
    if (accepted) {
        // The list counts as one of the values, so it holds one element fewer.
        QCOMPARE(outcome.value->size(), values - 1);
    } else {
        QCOMPARE(outcome.refusal, Refusal::TooMany);
        QVERIFY(!outcome.reason.isEmpty());
    }
}

POS_TEST_CLASS(BoundedJsonTest)
#include "tst_bounded_json.moc"
