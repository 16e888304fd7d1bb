#include "record_families.h"

#include "utils/bounded_json.h"

#include "test_registry.h"

#include <QElapsedTimer>
#include <QTest>

using model::Json;
using recordfamilies::Family;

namespace {

constexpr auto kMarker = "@@hostile@@";

std::string nestedLists(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') + "1" +
           std::string(static_cast<std::size_t>(levels), ']');
}

std::string wideObject(int keys) {
    std::string out = "{";
    for (int i = 0; i < keys; ++i)
        out += (i ? ",\"w" : "\"w") + std::to_string(i) + "\":\"v\"";
    return out + "}";
}

// The family's own form as a text, with every value (of the record, and of each record in a list)
// replaced by `value`, which is spliced in as text: a value this deep cannot be built and dumped.
std::string everyValueReplaced(const Json& form, const std::string& value) {
    Json marked = form;
    const auto mark = [](Json& object) {
        // A record that writes nothing by default still reads a value under some key.
        if (object.empty())
            object["value"] = nullptr;
        for (auto& [key, v] : object.items())
            v = kMarker;
    };
    if (marked.is_object())
        mark(marked);
    else if (marked.is_array())
        for (Json& element : marked)
            if (element.is_object())
                mark(element);
    std::string text = marked.dump();
    const std::string quoted = std::string("\"") + kMarker + "\"";
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t found = text.find(quoted, at);
        out += text.substr(at, found == std::string::npos ? std::string::npos : found - at);
        if (found == std::string::npos)
            break;
        out += value;
        at = found + quoted.size();
    }
    return out;
}

// The form with 200,000 keys of no meaning added at the end.
std::string withExtraKeys(const Json& form, int count) {
    std::string text = form.is_object() ? form.dump() : std::string("{}");
    const std::string extra = wideObject(count).substr(1);
    text.pop_back();
    return text + (text.size() > 1 ? "," : "") + extra;
}

} // namespace

class ExternalValuesTest : public QObject {
    Q_OBJECT
private slots:
    void recordsMeetHostileValues_data();
    void recordsMeetHostileValues();
};

void ExternalValuesTest::recordsMeetHostileValues_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("shape");
    const auto families = recordfamilies::all();
    for (int i = 0; i < int(families.size()); ++i)
        for (const char* shape :
             {"deep beyond the limit", "deep at the limit", "wide values", "200,000 extra keys"})
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(families[i].name, shape)))
                << i << QString::fromLatin1(shape);
}

// Each record family fed the hostile values through the one entry point: a value nested beyond
// the limit never reaches a reader; whatever is let through is read or refused with the records'
// own error, in bounded time, and the record written back out.
void ExternalValuesTest::recordsMeetHostileValues() {
    QFETCH(int, family);
    QFETCH(QString, shape);
    const Family& reader = recordfamilies::all()[family];
    const Json form = recordfamilies::ownForm(reader);

    std::string text;
    if (shape == QLatin1String("deep beyond the limit"))
        text = everyValueReplaced(form, nestedLists(100000));
    else if (shape == QLatin1String("deep at the limit"))
        // The record is one level, a record inside a list two.
        text = everyValueReplaced(form, nestedLists(boundedjson::kMaxDepth - 3));
    else if (shape == QLatin1String("wide values"))
        text = everyValueReplaced(form, wideObject(2000));
    else
        text = withExtraKeys(form, 200000);

    QElapsedTimer clock;
    clock.start();
    const auto outcome = boundedjson::parseDetailed(text);
    if (shape == QLatin1String("deep beyond the limit")) {
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.refusal, boundedjson::Refusal::TooDeep);
        return;
    }
    QVERIFY2(outcome.value, qPrintable(outcome.reason));
    QString result;
    try {
        result = reader.read(*outcome.value);
    } catch (const std::exception& error) {
        QFAIL(qPrintable(QStringLiteral("the reader threw: ") + QString::fromUtf8(error.what())));
    }
    QVERIFY2(result == QLatin1String("read") || result == QLatin1String("refused"),
             qPrintable(result));
    if (reader.neverThrows)
        QCOMPARE(result, QStringLiteral("read"));
    // A generous bound: reading a wide object one key at a time took tens of seconds.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
}

POS_TEST_CLASS(ExternalValuesTest)
#include "tst_external_values.moc"
