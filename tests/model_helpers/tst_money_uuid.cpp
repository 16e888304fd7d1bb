/*
 * Checks the money and UUID helpers of model against tables of inputs and expected results. Qt
 * Test runs a slot such as roundMoney_data first, then calls roundMoney once for each row, which
 * fetches its columns by name. The money tables pin down that rounding goes by the exact value a
 * double holds, that halves go away from zero and that a result of zero carries no minus sign. The
 * UUID tests run generated ids and then hand-written texts through the same validator.
 */
#include "model/money.h"
#include "model/uuid.h"
#include "optional_text.h"
#include "test_registry.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

using namespace model;

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void roundMoney_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("exact tie up") << 0.125 << 0.13;
        QTest::newRow("exact tie negative away from zero") << -0.125 << -0.13;
        // The double nearest to 1.005 is about 1.00499999999999989, so it goes down. 2.675 is also
        // held slightly low, yet 2.675 * 100 comes out as exactly 267.5, so scaling first and
        // rounding after would give 2.68 instead of 2.67.
        QTest::newRow("1.005 is below the tie") << 1.005 << 1.0;
        QTest::newRow("2.675 is below the tie") << 2.675 << 2.67;
        QTest::newRow("1.015 is below the tie") << 1.015 << 1.01;
        QTest::newRow("2.345 is above the tie") << 2.345 << 2.35;
        QTest::newRow("0.375 exact tie") << 0.375 << 0.38;
        QTest::newRow("already two decimals") << 12.34 << 12.34;
        QTest::newRow("sum drift") << 0.1 + 0.2 << 0.3;
        QTest::newRow("whole") << 10.0 << 10.0;
        QTest::newRow("carry") << 9.999 << 10.0;
        QTest::newRow("negative carry") << -99.995 << -100.0; // -99.99500000000000454...
        QTest::newRow("tiny negative is zero") << -0.001 << 0.0;
        QTest::newRow("large") << 123456789.125 << 123456789.13;
        QTest::newRow("zero") << 0.0 << 0.0;
    }
    void roundMoney() {
        QFETCH(double, value);
        QFETCH(double, rounded);
        // The model:: prefix is needed because the slot of the same name hides the function inside
        // this class.
        const double result = model::roundMoney(value);
        QCOMPARE(result, rounded);
        // QCOMPARE takes 0.0 and -0.0 as equal, so the sign needs a check of its own.
        QVERIFY(!std::signbit(result) || result != 0); // never -0.0
    }

    void roundMoneyKeepsNonFinite() {
        QVERIFY(std::isinf(model::roundMoney(std::numeric_limits<double>::infinity())));
        QVERIFY(std::isnan(model::roundMoney(std::nan(""))));
    }

    void fixedDecimals_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals") << 2.0 << 2 << "2.00";
        QTest::newRow("tie") << 0.125 << 2 << "0.13";
        QTest::newRow("below tie") << 1.005 << 2 << "1.00";
        QTest::newRow("negative zero") << -0.001 << 2 << "0.00";
        // Rounding half to even would give 2 here; halves go away from zero, so 2.5 becomes 3 and
        // -2.5 becomes -3.
        QTest::newRow("no decimals tie") << 2.5 << 0 << "3";
        QTest::newRow("no decimals negative") << -2.5 << 0 << "-3";
        QTest::newRow("three decimals") << 1.0005 << 3 << "1.000"; // 1.000499999...
        // 1e20 is beyond the 64-bit integer range and must still come out as plain digits, without
        // an exponent.
        QTest::newRow("huge") << 1e20 << 2 << "100000000000000000000.00";
        // Infinity turns into zero text here, while roundMoney passes it through unchanged.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 2 << "0.00";
    }
    void fixedDecimals() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(model::fixedDecimals(value, decimals), text);
    }

    void moneyText_data() {
        QTest::addColumn<std::optional<double>>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << std::optional<double>() << "0";
        QTest::newRow("zero") << std::optional<double>(0.0) << "0";
        QTest::newRow("whole") << std::optional<double>(10.0) << "10";
        // Zeros are dropped only after the decimal point: 12.50 may shrink to 12.5, but 100 must
        // not shrink to 1.
        QTest::newRow("hundred") << std::optional<double>(100.0) << "100";
        QTest::newRow("one decimal") << std::optional<double>(12.5) << "12.5";
        QTest::newRow("two decimals") << std::optional<double>(12.34) << "12.34";
        QTest::newRow("drift") << std::optional<double>(0.1 + 0.2) << "0.3";
        QTest::newRow("three decimals") << std::optional<double>(1.234) << "1.234";
        // Up to three decimals are kept, one more than roundMoney keeps, so 1.23456 gives 1.235.
        QTest::newRow("rounded to three") << std::optional<double>(1.23456) << "1.235";
        QTest::newRow("negative") << std::optional<double>(-5.5) << "-5.5";
        QTest::newRow("tiny negative") << std::optional<double>(-0.0001) << "0";
        QTest::newRow("NaN") << std::optional<double>(std::nan("")) << "0";
    }
    void moneyText() {
        QFETCH(std::optional<double>, amount);
        QFETCH(QString, text);
        QCOMPARE(model::moneyText(amount), text);
    }
};

class TestUuid : public QObject {
    Q_OBJECT

private slots:
    void form() {
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = uuidV4();
            QCOMPARE(id.size(), 36);
            QVERIFY2(model::isUuidV4(id), qPrintable(id));
            // isUuidV4 also accepts upper case, so the lower-case form of generated ids has to be
            // checked separately.
            QCOMPARE(id, id.toLower());
            QCOMPARE(id.at(14), QLatin1Char('4'));
            // Position 19 opens the fourth group: 8 + 1 + 4 + 1 + 4 + 1 characters come before it.
            QVERIFY(QStringLiteral("89ab").contains(id.at(19)));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 200);
    }

    void isUuidV4_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("v4") << "123e4567-e89b-42d3-a456-426614174000" << true;
        QTest::newRow("upper case") << "123E4567-E89B-42D3-B456-426614174000" << true;
        QTest::newRow("version 1") << "123e4567-e89b-12d3-a456-426614174000" << false;
        QTest::newRow("wrong variant") << "123e4567-e89b-42d3-c456-426614174000" << false;
        QTest::newRow("no dashes") << "123e4567e89b42d3a456426614174000" << false;
        QTest::newRow("bad char") << "123e4567-e89b-42d3-a456-42661417400g" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isUuidV4() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(model::isUuidV4(text), valid);
    }
};

POS_TEST_CLASS(TestMoney)
POS_TEST_CLASS(TestUuid)
#include "tst_money_uuid.moc"
