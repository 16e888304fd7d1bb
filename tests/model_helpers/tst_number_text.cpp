/*
 * Checks how numbers and JSON values turn into text and how typed text turns back into numbers.
 * Each table slot feeds the test slot of the same name, and an empty optional stands for text or a
 * value that is refused. numberText and readRealNumber are tied together, since a finite number
 * written by the first must be read back unchanged by the second. The whole-number reader and the
 * real-number reader follow different rules on hex, exponents and overflow, so a change to one
 * should not be copied to the other without looking at both tables.
 */
#include "model/json_read.h"
#include "model/number_text.h"
#include "optional_text.h"
#include "test_registry.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using model::Json;

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void numberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const double inf = std::numeric_limits<double>::infinity();
        // The ".0" keeps a real apart from an integer: textForm gives "2.0" for the JSON value 2.0
        // but "2" for 2.
        QTest::newRow("whole keeps .0") << 3.0 << "3.0";
        QTest::newRow("fraction") << 2.5 << "2.5";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("shortest 0.1") << 0.1 << "0.1";
        // The sum is not the double nearest to 0.3, so the shortest text that reads back to it
        // needs 17 digits.
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("negative") << -12.75 << "-12.75";
        QTest::newRow("15.0") << 15.0 << "15.0";
        QTest::newRow("1e20 still fixed") << 1e20 << "100000000000000000000.0";
        // Large values switch from plain digits to an exponent between 1e20 and 1e21; small ones
        // do so between 1e-6 and 1.5e-7. The exponent has a sign but no padding zeros.
        QTest::newRow("1e21 exponent") << 1e21 << "1e+21";
        QTest::newRow("1.5e300") << 1.5e300 << "1.5e+300";
        QTest::newRow("1e-6 fixed") << 1e-6 << "0.000001";
        QTest::newRow("1.5e-7 exponent") << 1.5e-7 << "1.5e-7";
        QTest::newRow("123456.789") << 123456.789 << "123456.789";
        // 2^53 + 1 does not fit a double, so the literal itself becomes 9007199254740992 before
        // numberText sees it.
        QTest::newRow("max int in double") << 9007199254740993.0 << "9007199254740992.0";
        QTest::newRow("NaN") << std::nan("") << "NaN";
        QTest::newRow("Infinity") << inf << "Infinity";
        QTest::newRow("-Infinity") << -inf << "-Infinity";
    }
    void numberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(model::numberText(value), text);
        // Every finite text reads back to the very same double.
        if (std::isfinite(value))
            QCOMPARE(model::readRealNumber(text), std::optional<double>(value));
    }

    void textForm_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("text unchanged") << R"("a b")"
                                        << "a b";
        // A JSON string is passed on as it is, so its leading zeros survive even though it looks
        // like a number.
        QTest::newRow("text with digits") << R"("0012")"
                                          << "0012";
        QTest::newRow("integer 2") << "2"
                                   << "2";
        QTest::newRow("negative integer") << "-17"
                                          << "-17";
        QTest::newRow("real 2.0") << "2.0"
                                  << "2.0";
        QTest::newRow("real 2.5") << "2.5"
                                  << "2.5";
        QTest::newRow("exponent real") << "1e3"
                                       << "1000.0";
        // This is 2^64 - 1, too large for qint64. Going through a double would change it to
        // 18446744073709551616.
        QTest::newRow("large unsigned") << "18446744073709551615"
                                        << "18446744073709551615";
        QTest::newRow("true") << "true"
                              << "true";
        QTest::newRow("false") << "false"
                               << "false";
        QTest::newRow("null") << "null"
                              << "null";
        // Blanks between tokens are dropped, and a real inside a nested value still keeps its
        // ".0".
        QTest::newRow("list compact") << R"([1, "a", {"b" : 2.0}])"
                                      << R"([1,"a",{"b":2.0}])";
        // A container that sorts its keys would put "a" first; the order of the source text must
        // be kept.
        QTest::newRow("object keeps key order") << R"({"z":1,"a":2})"
                                                << R"({"z":1,"a":2})";
        QTest::newRow("unicode kept") << R"("€ café")" << QString::fromUtf8("€ café");
    }
    void textForm() {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(model::textForm(Json::parse(json.toStdString())), text);
    }

    void readWholeNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("value");
        const std::optional<qint64> none;
        QTest::newRow("digits") << "42" << std::optional<qint64>(42);
        // Blanks are ignored at both ends only; "1 2" further down is refused.
        QTest::newRow("blanks around") << " \t 42 \n" << std::optional<qint64>(42);
        QTest::newRow("plus sign") << "+7" << std::optional<qint64>(7);
        QTest::newRow("minus sign") << "-1" << std::optional<qint64>(-1);
        QTest::newRow("leading zeros") << "007" << std::optional<qint64>(7);
        QTest::newRow("hex") << "0x1F" << std::optional<qint64>(31);
        QTest::newRow("hex upper X") << "0XfF" << std::optional<qint64>(255);
        // The sign stands before the 0x prefix and applies to the whole value: 0x10 is 16, so the
        // result is -16.
        QTest::newRow("negative hex") << "-0x10" << std::optional<qint64>(-16);
        QTest::newRow("max") << "9223372036854775807"
                             << std::optional<qint64>(std::numeric_limits<qint64>::max());
        // The digits alone, 2^63, do not fit qint64, so reading them as a positive qint64 and
        // negating afterwards would fail for this value.
        QTest::newRow("min") << "-9223372036854775808"
                             << std::optional<qint64>(std::numeric_limits<qint64>::min());
        // One above the maximum gives no value; it is neither clamped nor wrapped.
        QTest::newRow("overflow") << "9223372036854775808" << none;
        QTest::newRow("huge") << "99999999999999999999999" << none;
        QTest::newRow("hex max") << "0x7FFFFFFFFFFFFFFF"
                                 << std::optional<qint64>(std::numeric_limits<qint64>::max());
        // As a bit pattern this would be the smallest qint64, but it is read as the number 2^63
        // and so refused.
        QTest::newRow("hex overflow") << "0x8000000000000000" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("blank") << "   " << none;
        QTest::newRow("sign only") << "-" << none;
        QTest::newRow("0x only") << "0x" << none;
        QTest::newRow("real") << "2.5" << none;
        QTest::newRow("exponent") << "1e3" << none;
        QTest::newRow("trailing letters") << "12abc" << none;
        QTest::newRow("inner blank") << "1 2" << none;
        QTest::newRow("word") << "two" << none;
        QTest::newRow("double sign") << "--1" << none;
        // Unicode counts these characters as digits, so a general digit test would let them
        // through; only 0 to 9 are accepted.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢") << none;
    }
    void readWholeNumber() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, value);
        QCOMPARE(model::readWholeNumber(text), value);
    }

    void readRealNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");
        const std::optional<double> none;
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("12.5") << "12.5" << std::optional<double>(12.5);
        QTest::newRow("blanks") << "  12.5\t" << std::optional<double>(12.5);
        QTest::newRow(".5") << ".5" << std::optional<double>(0.5);
        // Digits on one side of the point are enough, but a point with none on either side is
        // refused.
        QTest::newRow("5.") << "5." << std::optional<double>(5.0);
        QTest::newRow("1e3") << "1e3" << std::optional<double>(1000.0);
        QTest::newRow("-2.5E-3") << "-2.5E-3" << std::optional<double>(-0.0025);
        QTest::newRow("+4") << "+4" << std::optional<double>(4.0);
        QTest::newRow("whole") << "15" << std::optional<double>(15.0);
        QTest::newRow("Infinity") << "Infinity" << std::optional<double>(inf);
        QTest::newRow("-Infinity") << "-Infinity" << std::optional<double>(-inf);
        // A well-formed number out of range becomes infinity or zero, unlike in readWholeNumber,
        // so overflow has to be told apart from bad syntax.
        QTest::newRow("overflow to infinity") << "1e999" << std::optional<double>(inf);
        QTest::newRow("negative overflow") << "-1e999" << std::optional<double>(-inf);
        QTest::newRow("underflow to zero") << "1e-999" << std::optional<double>(0.0);
        // The exponent 300 alone would fit, but twenty digits before it make the value about
        // 1.2e319, above the double limit of about 1.8e308.
        QTest::newRow("many digits overflow")
            << "12345678901234567890e300" << std::optional<double>(inf);
        QTest::newRow("decimal comma") << "1,5" << none;
        QTest::newRow("decimal comma 12,5") << "12,5" << none;
        QTest::newRow("currency") << "$5" << none;
        QTest::newRow("unit") << "5kg" << none;
        // Hex is accepted by readWholeNumber only.
        QTest::newRow("hex") << "0x10" << none;
        QTest::newRow("lone dot") << "." << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("exponent without digits") << "1e" << none;
        QTest::newRow("exponent sign only") << "1e+" << none;
        QTest::newRow("word") << "abc" << none;
        QTest::newRow("lower-case nan") << "nan" << none;
        QTest::newRow("inf short") << "inf" << none;
        QTest::newRow("two dots") << "1.2.3" << none;
    }
    void readRealNumber() {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        QCOMPARE(model::readRealNumber(text), value);
    }

    void readRealNumberNaN() {
        // NaN is not equal to itself, so it cannot be a row in the table above and is tested with
        // isnan.
        const auto nan = model::readRealNumber(u"NaN");
        QVERIFY(nan.has_value());
        QVERIFY(std::isnan(*nan));
        // If the text were refused, value_or would yield 0 and the isnan check would fail.
        QVERIFY(std::isnan(model::readRealNumber(u" -NaN ").value_or(0)));
    }

    // The grammar is the same whatever language the till runs in.
    void readRealNumberIgnoresLocale() {
        const QLocale old;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // A failing QCOMPARE returns from the slot at once; the guard still puts the default
        // locale back, so later tests do not run in German.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(old); });
        QCOMPARE(model::readRealNumber(u"1.5"), std::optional<double>(1.5));
        QCOMPARE(model::readRealNumber(u"1,5"), std::optional<double>());
        QCOMPARE(model::numberText(1.5), QStringLiteral("1.5"));
    }

    void truncTowardZero_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<std::optional<qint64>>("whole");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("2.9") << 2.9 << std::optional<qint64>(2);
        QTest::newRow("-2.9") << -2.9 << std::optional<qint64>(-2);
        QTest::newRow("-0.5") << -0.5 << std::optional<qint64>(0);
        // Doubles just below 2^63 are 1024 apart, so this is 2^63 - 1024 and the next one up is
        // 2^63 itself.
        QTest::newRow("largest below 2^63")
            << 9223372036854774784.0 << std::optional<qint64>(9223372036854774784LL);
        // The largest qint64 turns into 2^63 when converted to double, so a check for "not above
        // the maximum" would let this value reach an undefined cast. The upper limit must exclude
        // 2^63, while -2^63 is still allowed.
        QTest::newRow("2^63") << 9223372036854775808.0 << std::optional<qint64>();
        QTest::newRow("-2^63") << -9223372036854775808.0
                               << std::optional<qint64>(std::numeric_limits<qint64>::min());
        QTest::newRow("infinity") << inf << std::optional<qint64>();
        QTest::newRow("NaN") << std::nan("") << std::optional<qint64>();
    }
    void truncTowardZero() {
        QFETCH(double, value);
        QFETCH(std::optional<qint64>, whole);
        QCOMPARE(model::truncTowardZero(value), whole);
    }
};

// The .moc include has to follow the class, because the generated code needs its full definition.
POS_TEST_CLASS(TestNumberText)
#include "tst_number_text.moc"
