/*
 * Checks the helpers that read JSON members strictly or leniently, the key paths in their errors,
 * and the key tables that read and write whole records. For the single readers, runReader picks
 * one by name and turns its result or its TypeError into text, so one table of plain strings
 * covers readers with many return types. The record tests go from JSON through readFields into a
 * Sample and back out through writeFields. Expected values are mostly compact JSON text, which
 * makes key order and the difference between 2 and 2.0 part of the check.
 */
#include "model/json_read.h"
#include "optional_text.h"
#include "test_registry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace model;

namespace {

// Marks a row whose key is left out. It is not valid JSON, so it cannot clash with a real value.
const QString kAbsent = QStringLiteral("<absent>");

// The quotes make an empty text visible as '' and keep a text such as none or error apart from
// those outcomes.
QString show(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}
// A whole-valued real keeps its .0, so a row can tell a real 2.0 from the whole number 2.
QString show(double value) {
    return numberText(value);
}
QString show(qint64 value) {
    return wholeText(value);
}
QString show(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString show(const Json& value) {
    return compactJson(value);
}
QString show(const IsoDateTime& value) {
    return formatIsoDateTime(value);
}
// Hands a held value to the overload for its type. Built-in types such as double and bool are
// looked up only among the overloads declared above this template, so a new one for such a type
// belongs above it too.
template <class T> QString show(const std::optional<T>& value) {
    return value ? show(*value) : QStringLiteral("none");
}

// Runs one named reader on {"k": value} (or {} for an absent key) and shows what it gave, or
// "error" when it threw a TypeError.
QString runReader(const QString& reader, const Json& object) {
    // A default that no row uses as its input, so seeing it in a result proves that the fallback
    // was taken.
    const QString dflt = QStringLiteral("dflt");
    const std::string_view k = "k";
    try {
        if (reader == u"readText")
            return show(readText(object, k));
        if (reader == u"readTextIfPresent")
            return show(readTextIfPresent(object, k, dflt));
        if (reader == u"readTextOrEmpty")
            return show(readTextOrEmpty(object, k, dflt));
        if (reader == u"readTextOr")
            return show(readTextOr(object, k, dflt));
        if (reader == u"readNullableText")
            return show(readNullableText(object, k));
        if (reader == u"readTextForm")
            return show(readTextForm(object, k, QStringLiteral("null")));
        // With the extra argument a null gives empty text; in the form above it gives the text
        // null.
        if (reader == u"readTextFormNullEmpty")
            return show(readTextForm(object, k, QString(), QString()));
        if (reader == u"readNullableTextForm")
            return show(readNullableTextForm(object, k));
        if (reader == u"readReal")
            return show(readReal(object, k));
        // The default differs from 0, so a fallback cannot be mistaken for a zero that was read.
        if (reader == u"readRealOr")
            return show(readRealOr(object, k, -1.0));
        if (reader == u"readNullableReal")
            return show(readNullableReal(object, k));
        if (reader == u"readWhole")
            return show(readWhole(object, k));
        if (reader == u"readWholeOr")
            return show(readWholeOr(object, k, -1));
        if (reader == u"readNullableWhole")
            return show(readNullableWhole(object, k));
        if (reader == u"readBool")
            return show(readBool(object, k));
        // The default is true so that an absent key and a false that was read give different
        // results.
        if (reader == u"readBoolOr")
            return show(readBoolOr(object, k, true));
        if (reader == u"readNullableBool")
            return show(readNullableBool(object, k));
        if (reader == u"readObjectOrEmpty")
            return show(readObjectOrEmpty(object, k));
        if (reader == u"readObject")
            return show(readObject(object, k));
        if (reader == u"readNullableObject")
            return show(readNullableObject(object, k));
        if (reader == u"readList")
            return show(readList(object, k));
        if (reader == u"readListOrEmpty")
            return show(readListOrEmpty(object, k));
        if (reader == u"readNullableList")
            return show(readNullableList(object, k));
        if (reader == u"readLenientWhole")
            return show(readLenientWhole(object, k, 2));
        if (reader == u"readLenientReal")
            return show(readLenientReal(object, k, 0.0));
        if (reader == u"readFlag")
            return show(readFlag(object, k));
        if (reader == u"readLenientDate")
            return show(readLenientDate(object, k));
    } catch (const TypeError&) {
        // Only TypeError counts as a refusal. Any other exception leaves this function and fails
        // the test instead of matching an expected error.
        return QStringLiteral("error");
    }
    // A mistyped reader name in a row stops the run here, so it cannot pass for a result.
    qFatal("unknown reader %s", qPrintable(reader));
}

// Starts from an empty object, not from a default Json, which would be null. The text null gives
// {"k":null} and kAbsent gives {}, two cases that many readers treat differently.
Json objectWith(const QString& value) {
    Json object = Json::object();
    if (value != kAbsent)
        object["k"] = Json::parse(value.toStdString());
    return object;
}

// A small record of every member kind, read and written through one key table.
struct Sample {
    // The members start with values of their own, and readFields then overwrites them according to
    // the table. The two date members have different types, so Rule::Date is tried with both
    // IsoDateTime and QDateTime.
    QString id;
    std::optional<QString> note;
    QString qty;
    double price = 0;
    std::optional<double> discount;
    int count = 0;
    qint64 minutes = 0;
    // Starts at a value that no row expects: the 0 written for an absent or null key proves that
    // the fallback was really stored.
    int seats = -1;
    bool active = false;
    bool listed = false;
    Json extras;
    std::optional<IsoDateTime> updatedAt;
    std::optional<QDateTime> validFrom;

    // After the key, the member and the reading rule come the outcome for an absent key, the
    // outcome for null, and the way of writing. For minutes an absent key gives 2 but null is an
    // error. Or::read() leaves null to the rule itself, so a null qty becomes the text null and a
    // null active becomes false. The order of the rows is the order of the keys in the written
    // object.
    static const std::vector<FieldRule<Sample>>& rules() {
        // Built on the first call and shared afterwards, so the returned reference stays valid.
        // The write forms change only the output: price goes out as text, active as "0" or "1",
        // listed as "no" or "yes". An empty updated_at is left out altogether, while an empty
        // valid_from is written as empty text.
        static const std::vector<FieldRule<Sample>> table = {
            field("id", &Sample::id, Rule::Text),
            field("note", &Sample::note, Rule::Text, Or::none(), Or::none()),
            field("qty", &Sample::qty, Rule::TextForm, Or::value("null"), Or::read()),
            field("price", &Sample::price, Rule::LenientReal, Or::value(0.0), Or::value(0.0),
                  Write::TextForm),
            field("discount", &Sample::discount, Rule::Real, Or::none(), Or::none()),
            field("count", &Sample::count, Rule::LenientWhole, Or::value(3), Or::value(3)),
            field("minutes", &Sample::minutes, Rule::Whole, Or::value(2), Or::fail()),
            field("seats", &Sample::seats, Rule::Whole, Or::value(0), Or::value(0)),
            field("active", &Sample::active, Rule::Flag, Or::value(false), Or::read(),
                  Write::Flag10),
            field("listed", &Sample::listed, Rule::Flag, {}, {}, Write::FlagYesNo),
            field("extras", &Sample::extras, Rule::ObjectOrEmpty),
            field("updated_at", &Sample::updatedAt, Rule::Date, Or::none(), Or::none(),
                  Write::OmitWhenNone),
            field("valid_from", &Sample::validFrom, Rule::Date, Or::none(), Or::none(),
                  Write::DateOnly),
        };
        return table;
    }
};

} // namespace

class TestJsonRead : public QObject {
    Q_OBJECT

private slots:
    void readers_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("value"); // the JSON under "k", or <absent>
        QTest::addColumn<QString>("result");
        // Names each row after its reader and its JSON value, so a failure shows the case without
        // a lookup. For the same reason a pair of reader and value should appear only once.
        const auto row = [](const char* reader, const QString& value, const char* result) {
            QTest::addRow("%s %s", reader, qPrintable(value))
                << QString::fromLatin1(reader) << value << QString::fromUtf8(result);
        };
        // strict text: only a text passes
        row("readText", R"("abc")", "'abc'");
        // Empty text is still a text; the strict reader minds the kind, not the content.
        row("readText", R"("")", "''");
        row("readText", kAbsent, "error");
        row("readText", "null", "error");
        row("readText", "5", "error");
        row("readText", "true", "error");
        row("readText", "[]", "error");
        row("readText", "{}", "error");
        // text when present (item_name): absent default, null fails
        row("readTextIfPresent", kAbsent, "'dflt'");
        row("readTextIfPresent", "null", "error");
        row("readTextIfPresent", R"("x")", "'x'");
        row("readTextIfPresent", "1.5", "error");
        // null gives "" (notes, variable_price)
        row("readTextOrEmpty", "null", "''");
        row("readTextOrEmpty", kAbsent, "'dflt'");
        row("readTextOrEmpty", R"("n")", "'n'");
        row("readTextOrEmpty", "5", "error");
        row("readTextOrEmpty", "1.5", "error");
        // text with one default for absent and null
        row("readTextOr", kAbsent, "'dflt'");
        row("readTextOr", "null", "'dflt'");
        row("readTextOr", R"("t")", "'t'");
        row("readTextOr", "false", "error");
        row("readNullableText", kAbsent, "none");
        row("readNullableText", "null", "none");
        // An empty text stays a value here and does not turn into none.
        row("readNullableText", R"("")", "''");
        row("readNullableText", "{}", "error");
        // text form (qty, two_flavors): any kind, null "null"
        row("readTextForm", "2", "'2'");
        // The text form is the JSON spelling, so 2 and 2.0 give different texts. A JSON text, as
        // in the next row, comes through without its quotes.
        row("readTextForm", "2.0", "'2.0'");
        row("readTextForm", R"("3")", "'3'");
        row("readTextForm", "null", "'null'");
        row("readTextForm", kAbsent, "'null'");
        row("readTextForm", "true", "'true'");
        row("readTextForm", "[1,2]", "'[1,2]'");
        // text form with null as "" (cooking_ref, non_taxable)
        row("readTextFormNullEmpty", "7", "'7'");
        row("readTextFormNullEmpty", "true", "'true'");
        row("readTextFormNullEmpty", "null", "''");
        row("readTextFormNullEmpty", kAbsent, "''");
        row("readNullableTextForm", "12.0", "'12.0'");
        row("readNullableTextForm", "null", "none");
        row("readNullableTextForm", kAbsent, "none");
        // strict real: whole or real numbers only
        row("readReal", "2", "2.0");
        // Whole numbers widen to a real, but a number inside a text is refused; only the lenient
        // readers look into texts.
        row("readReal", "2.5", "2.5");
        row("readReal", R"("2.5")", "error");
        row("readReal", "null", "error");
        row("readReal", kAbsent, "error");
        row("readReal", "true", "error");
        row("readRealOr", "null", "-1.0");
        row("readRealOr", kAbsent, "-1.0");
        row("readRealOr", "0", "0.0");
        row("readRealOr", R"("1")", "error");
        row("readNullableReal", "null", "none");
        row("readNullableReal", "3", "3.0");
        row("readNullableReal", R"("3")", "error");
        // strict whole: a JSON whole number only
        row("readWhole", "7", "7");
        row("readWhole", "-7", "-7");
        // The spelling decides: 2.0 is a real in JSON and is refused although its value is whole.
        row("readWhole", "2.0", "error");
        row("readWhole", "2.5", "error");
        row("readWhole", R"("2")", "error");
        row("readWhole", "true", "error");
        // This is 2^64 - 1, beyond the signed 64-bit range. A plain cast would turn it into -1, so
        // the range has to be checked before converting.
        row("readWhole", "18446744073709551615", "error");
        row("readWholeOr", kAbsent, "-1");
        row("readWholeOr", "null", "-1");
        row("readNullableWhole", "null", "none");
        row("readNullableWhole", "5", "5");
        row("readNullableWhole", "5.5", "error");
        // strict boolean
        row("readBool", "true", "true");
        row("readBool", "false", "false");
        // Neither numbers nor texts stand in for a boolean here; readFlag is the reader that
        // accepts them.
        row("readBool", "1", "error");
        row("readBool", R"("true")", "error");
        row("readBool", kAbsent, "error");
        row("readBoolOr", kAbsent, "true");
        row("readBoolOr", "false", "false");
        row("readNullableBool", "null", "none");
        row("readNullableBool", "0", "error");
        // objects and lists
        row("readObjectOrEmpty", R"({"a":1})", R"({"a":1})");
        // A value of the wrong kind gives an empty object and no error, unlike readObject and
        // readNullableObject below.
        row("readObjectOrEmpty", "[1]", "{}");
        row("readObjectOrEmpty", "null", "{}");
        // A text that happens to hold JSON is not parsed a second time.
        row("readObjectOrEmpty", R"("{}")", "{}");
        row("readObjectOrEmpty", kAbsent, "{}");
        row("readObject", R"({"b":[]})", R"({"b":[]})");
        row("readObject", "null", "error");
        row("readObject", "[]", "error");
        row("readNullableObject", "null", "none");
        row("readNullableObject", "true", "error");
        row("readList", "[1,\"a\"]", R"([1,"a"])");
        row("readList", "{}", "error");
        row("readList", kAbsent, "error");
        row("readListOrEmpty", kAbsent, "[]");
        row("readListOrEmpty", "null", "[]");
        // For lists, OrEmpty covers only an absent key and null. A wrong kind still fails, which
        // differs from readObjectOrEmpty.
        row("readListOrEmpty", R"("[]")", "error");
        row("readNullableList", "null", "none");
        row("readNullableList", "[]", "[]");
        row("readNullableList", "false", "error");
        // lenient whole number, fallback 2 (pos_unattended_minutes)
        row("readLenientWhole", R"("5")", "5");
        // Reals are cut towards zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would
        // give -3.
        row("readLenientWhole", "2.9", "2");
        row("readLenientWhole", "-2.9", "-2");
        row("readLenientWhole", R"("2.5")", "2");
        row("readLenientWhole", R"("two")", "2");
        row("readLenientWhole", R"("")", "2");
        row("readLenientWhole", "null", "2");
        row("readLenientWhole", kAbsent, "2");
        // Zero is a proper value and must not be taken for a missing one.
        row("readLenientWhole", "0", "0");
        // A boolean is not read as 1 or 0 but gives the fallback.
        row("readLenientWhole", "true", "2");
        row("readLenientWhole", R"("-1")", "-1");
        // Blanks around the number are ignored and the 0x prefix is understood: 0x10 is 16.
        row("readLenientWhole", R"(" 0x10 ")", "16");
        // Far outside the 64-bit range, where converting a double to an integer is undefined in
        // C++, so the fallback has to be chosen before any conversion.
        row("readLenientWhole", "1e300", "2");
        row("readLenientWhole", "[5]", "2");
        // lenient real, fallback 0.0
        row("readLenientReal", R"("1.5")", "1.5");
        row("readLenientReal", "15", "15.0");
        row("readLenientReal", R"("AU")", "0.0");
        row("readLenientReal", R"(" 2e1 ")", "20.0");
        // Texts that name a non-finite number give the fallback, and so does 1e999 below, which is
        // too large for a double.
        row("readLenientReal", R"("NaN")", "0.0");
        row("readLenientReal", R"("Infinity")", "0.0");
        row("readLenientReal", R"("1e999")", "0.0");
        row("readLenientReal", "true", "0.0");
        row("readLenientReal", "null", "0.0");
        // flags
        row("readFlag", R"("1")", "true");
        row("readFlag", "1", "true");
        // For numbers, whatever is not zero is true, including negative ones.
        row("readFlag", "-1", "true");
        row("readFlag", "2", "true");
        row("readFlag", R"("true")", "true");
        // The accepted words are compared without regard to case.
        row("readFlag", R"("Yes")", "true");
        row("readFlag", R"("TRUE")", "true");
        row("readFlag", "true", "true");
        row("readFlag", R"("0")", "false");
        row("readFlag", "0", "false");
        row("readFlag", "0.0", "false");
        row("readFlag", R"("no")", "false");
        row("readFlag", R"("")", "false");
        // Blanks are not trimmed for flags, unlike in the lenient number readers, so this text
        // matches none of the accepted ones.
        row("readFlag", R"(" 1")", "false");
        row("readFlag", R"("y")", "false");
        row("readFlag", "null", "false");
        row("readFlag", kAbsent, "false");
        row("readFlag", "[1]", "false");
        // dates
        row("readLenientDate", R"("2024-01-05T10:11:12Z")", "2024-01-05T10:11:12.000Z");
        row("readLenientDate", R"("")", "none");
        row("readLenientDate", R"("two")", "none");
        // A number is read through its digits: 20240105 is taken as the compact date 2024-01-05.
        row("readLenientDate", "20240105", "2024-01-05T00:00:00.000");
        row("readLenientDate", "null", "none");
        row("readLenientDate", kAbsent, "none");
    }
    void readers() {
        QFETCH(QString, reader);
        QFETCH(QString, value);
        QFETCH(QString, result);
        QCOMPARE(runReader(reader, objectWith(value)), result);
    }

    // The object argument itself must be an object, for every reader.
    void readersRefuseNonObjects_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("notAnObject");
        // Takes strict and lenient readers alike, because the lenient ones could easily hide the
        // mistake behind their fallback. Leniency applies to the member, not to the record that
        // holds it.
        for (const char* reader : {"readText", "readTextForm", "readObjectOrEmpty",
                                   "readLenientWhole", "readFlag", "readLenientDate"}) {
            for (const char* value : {"[]", "null", R"("k")", "3"})
                QTest::addRow("%s %s", reader, value) << reader << value;
        }
    }
    void readersRefuseNonObjects() {
        QFETCH(QString, reader);
        QFETCH(QString, notAnObject);
        // The parsed value is passed as the record itself, without a key around it. A null record
        // must fail too and not act like an object whose key is absent.
        QCOMPARE(runReader(reader, Json::parse(notAnObject.toStdString())), "error");
    }

    void typeErrorNamesKeyAndKinds_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("message");
        // The message gives the key, the kind that was wanted and the kind that was found. An
        // absent key and a null are reported as different kinds.
        QTest::newRow("number for text") << R"({"item_id": 5})"
                                         << "item_id: expected text, got whole number";
        QTest::newRow("absent") << R"({})"
                                << "item_id: expected text, got absent";
        QTest::newRow("null") << R"({"item_id": null})"
                              << "item_id: expected text, got null";
        QTest::newRow("list") << R"({"item_id": []})"
                              << "item_id: expected text, got list";
        // When the record itself has the wrong kind there is no member to blame, so the word
        // record takes the place of the key.
        QTest::newRow("not an object") << "[]"
                                       << "record: expected object, got list";
    }
    void typeErrorNamesKeyAndKinds() {
        QFETCH(QString, json);
        QFETCH(QString, message);
        try {
            readText(Json::parse(json.toStdString()), "item_id");
            // Reached only when nothing was thrown. Without it a reader that wrongly accepts the
            // value would let the test pass.
            QFAIL("no TypeError");
        } catch (const TypeError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void parseDoubleLenient_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<double>>("value");
        // QTest needs the data type to match the column type exactly, so the rows use an explicit
        // optional and not a bare double or std::nullopt.
        const std::optional<double> none;
        QTest::newRow("null") << "null" << none;
        QTest::newRow("real unchanged") << "2.25" << std::optional<double>(2.25);
        QTest::newRow("whole as real") << "2" << std::optional<double>(2.0);
        QTest::newRow("true") << "true" << none;
        QTest::newRow("empty text") << R"("")" << none;
        QTest::newRow("word") << R"("abc")" << none;
        // Only a point separates decimals. The comma makes the whole text unreadable; it does not
        // stop the reading at 12.
        QTest::newRow("decimal comma") << R"("12,5")" << none;
        QTest::newRow("text 12.5") << R"("12.5")" << std::optional<double>(12.5);
        QTest::newRow("blanks") << R"("  12.5  ")" << std::optional<double>(12.5);
        QTest::newRow("exponent") << R"("1e3")" << std::optional<double>(1000.0);
        QTest::newRow("text NaN") << R"("NaN")" << none;
        QTest::newRow("text Infinity") << R"("Infinity")" << none;
        QTest::newRow("text -Infinity") << R"("-Infinity")" << none;
        // Overflows a double. The result would be infinity, which counts as no value.
        QTest::newRow("text overflowing") << R"("1e400")" << none;
        QTest::newRow("list") << "[1]" << none;
        QTest::newRow("object") << "{}" << none;
        QTest::newRow("currency") << R"("$5")" << none;
    }
    void parseDoubleLenient() {
        QFETCH(QString, json);
        QFETCH(std::optional<double>, value);
        // The model:: prefix is needed because this slot has the same name and would hide the
        // function inside the class.
        QCOMPARE(model::parseDoubleLenient(Json::parse(json.toStdString())), value);
    }

    // A non-finite number never gets through a lenient real read, whatever its kind.
    void lenientRealRefusesNonFiniteNumbers() {
        const double inf = std::numeric_limits<double>::infinity();
        // JSON text has no spelling for infinity or NaN, so the values are put into Json directly
        // instead of being parsed.
        for (const double bad : {inf, -inf, std::nan("")}) {
            QCOMPARE(model::parseDoubleLenient(Json(bad)), std::optional<double>());
            QCOMPARE(model::lenientReal(Json(bad)), std::optional<double>());
        }
    }

    void recordListReportsPath_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("message"); // "" when it reads
        QTest::newRow("reads") << R"({"prices": [{"size_id": 1}, {"size_id": 2}]})"
                               << "";
        QTest::newRow("empty") << R"({"prices": []})"
                               << "";
        // Positions count from 0, so the second element is prices[1]. The path runs from the list
        // key through the position to the field that failed.
        QTest::newRow("element field") << R"({"prices": [{"size_id": 1}, {"size_id": "2"}]})"
                                       << "prices[1].size_id: expected whole number, got text";
        // Here the element itself has the wrong kind, so the path ends at its position and no
        // field is named.
        QTest::newRow("element kind") << R"({"prices": ["x"]})"
                                      << "prices[0]: expected object, got text";
        QTest::newRow("not a list") << R"({"prices": {}})"
                                    << "prices: expected list, got object";
        QTest::newRow("absent") << R"({})"
                                << "prices: expected list, got absent";
    }
    void recordListReportsPath() {
        QFETCH(QString, json);
        QFETCH(QString, message);
        // Reads one element and knows only its own key. The list name and the position in the
        // message have to be added by readRecordListAt.
        const auto readSize = [](const Json& o) { return readWhole(o, "size_id"); };
        try {
            const auto sizes =
                readRecordListAt<qint64>(Json::parse(json.toStdString()), "prices", readSize);
            // Getting here means nothing was thrown, which is right only for rows with an empty
            // message. For the other rows this comparison fails and shows the message that was
            // expected.
            QCOMPARE(QString(), message);
            QVERIFY(sizes.size() <= 2);
            // The ids in the rows count up from 1, so sizes[i] == i + 1 also proves that the order
            // of the list is kept.
            for (qsizetype i = 0; i < sizes.size(); ++i)
                QCOMPARE(sizes[i], i + 1);
        } catch (const TypeError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void recordListVariants() {
        const auto readSize = [](const Json& o) { return readWhole(o, "size_id"); };
        const Json withNull = Json::parse(R"({"prices": null})");
        // The same null gives an empty list here and no list at all in the nullable form, so only
        // the latter lets a caller tell null from [].
        QVERIFY(readRecordListOrEmpty<qint64>(withNull, "prices", readSize).isEmpty());
        QVERIFY(!readNullableRecordList<qint64>(withNull, "prices", readSize).has_value());
        const Json nested = Json::parse(R"({"details": {"size_id": true}})");
        try {
            // The inner object is passed in directly, and "details" serves only as the path to put
            // before the failing key, giving details.size_id.
            readRecordAt<qint64>(nested["details"], "details", readSize);
            QFAIL("no TypeError");
        } catch (const TypeError& error) {
            QCOMPARE(error.key(), QStringLiteral("details.size_id"));
            QCOMPARE(error.expected(), QStringLiteral("whole number"));
            QCOMPARE(error.found(), QStringLiteral("boolean"));
        }
    }

    void keyTableReadsAndWrites_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written"); // "error" when the read fails
        // Only the strict id is given, so the rest shows the outcomes for absent keys: count 3,
        // minutes 2 and seats 0 come from the table. updated_at is missing from the output, while
        // note and discount are written as null.
        QTest::newRow("minimal")
            << R"({"id": "a"})"
            << R"({"id":"a","note":null,"qty":"null","price":"0.0",)"
               R"("discount":null,"count":3,"minutes":2,"seats":0,"active":"0",)"
               R"("listed":"no","extras":{},"valid_from":""})";
        // Values change form on the way through: the price text is read as a number and written as
        // text again, the discount 2 comes out as the real 2.0, and valid_from loses its time of
        // day. The keys inside extras keep their order, z before a.
        QTest::newRow("full")
            << R"({"id": "b", "note": "hi", "qty": 2.0, "price": "1.5", "discount": 2,)"
               R"( "count": "7", "minutes": 9, "seats": null, "active": "Yes", "listed": 1,)"
               R"( "extras": {"z": 1, "a": [2]}, "updated_at": "2024-01-05T10:11:12.5Z",)"
               R"( "valid_from": "2024-03-04 18:30:00"})"
            << R"({"id":"b","note":"hi","qty":"2.0","price":"1.5","discount":2.0,"count":7,)"
               R"("minutes":9,"seats":0,"active":"1","listed":"yes","extras":{"z":1,"a":[2]},)"
               R"("updated_at":"2024-01-05T10:11:12.500Z","valid_from":"2024-03-04"})";
        // Unreadable values fall back quietly under the lenient rules: price AU gives 0.0, the
        // list under extras gives {}, and the date "soon" counts as none, so its key is left out.
        // A count of 2.9 is readable and is cut to 2, not replaced by the fallback 3.
        QTest::newRow("lenient fallbacks")
            << R"({"id": "c", "qty": null, "price": "AU", "count": 2.9, "active": null,)"
               R"( "extras": [1], "updated_at": "soon"})"
            << R"({"id":"c","note":null,"qty":"null","price":"0.0","discount":null,"count":2,)"
               R"("minutes":2,"seats":0,"active":"0","listed":"no","extras":{},"valid_from":""})";
        QTest::newRow("strict id missing") << R"({"note": "x"})"
                                           << "error";
        QTest::newRow("strict id number") << R"({"id": 1})"
                                          << "error";
        QTest::newRow("note number") << R"({"id": "d", "note": 4})"
                                     << "error";
        QTest::newRow("discount text") << R"({"id": "d", "discount": "4"})"
                                       << "error";
        // The fallback 2 covers only an absent key; Or::fail() makes an explicit null an error.
        QTest::newRow("minutes null") << R"({"id": "d", "minutes": null})"
                                      << "error";
        // The strict whole rule refuses 2.0, while count with its lenient rule accepts even 2.9.
        QTest::newRow("minutes real") << R"({"id": "d", "minutes": 2.0})"
                                      << "error";
        // This is 2^32, which fits the 64-bit number being read but not the int member. Plain
        // narrowing would store 0, so the range of the member has to be checked as well.
        QTest::newRow("count beyond int") << R"({"id": "d", "count": 4294967296})"
                                          << "error";
        QTest::newRow("not an object") << R"(["id"])"
                                       << "error";
    }
    void keyTableReadsAndWrites() {
        QFETCH(QString, input);
        QFETCH(QString, written);
        Sample sample;
        try {
            readFields(Json::parse(input.toStdString()), sample, Sample::rules());
        } catch (const TypeError&) {
            // A failed read is right only for rows that expect the word error; for other rows this
            // comparison fails and shows the JSON that was expected.
            QCOMPARE(QStringLiteral("error"), written);
            // After a failed read there is no complete record to write, so the test ends here.
            return;
        }
        // Starts as null, and writeFields has to turn it into an object.
        Json out;
        writeFields(sample, out, Sample::rules());
        // Compared as text, so the order of the keys has to match the table as well.
        QCOMPARE(compactJson(out), written);
    }
};

POS_TEST_CLASS(TestJsonRead)
#include "tst_json_read.moc"
