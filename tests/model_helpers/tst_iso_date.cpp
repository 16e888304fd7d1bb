/*
 * Checks the reading and writing of ISO dates and times, including the microseconds that QDateTime
 * cannot hold. Most texts are read and written back, so one expected text covers both directions,
 * while separate slots look at the instant itself and at plain QDateTime values. The expected
 * results depend on the zone that initTestCase sets for the whole process and cleanupTestCase puts
 * back.
 */
#include "model/iso_date.h"
#include "optional_text.h"
#include "test_registry.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace model;

// Runs in a fixed zone with summer time, so that local and UTC values really differ.
class TestIsoDate : public QObject {
    Q_OBJECT

    QByteArray m_oldTz;

private slots:
    // QTest calls this before the first test slot. The old value is kept because TZ belongs to the
    // whole process, and tzset makes the C library take up the new one.
    void initTestCase() {
        m_oldTz = qgetenv("TZ");
        qputenv("TZ", "Australia/Sydney");
        tzset();
    }
    void cleanupTestCase() {
        // A null value means that TZ was not set before, so it is removed again instead of being
        // left behind as an empty setting.
        if (m_oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_oldTz);
        tzset();
    }

    // Each text read and written back in the extended form ("none" when it does not read).
    void parseAndFormat_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // A text without a zone is written without one, and the fraction has at least three digits
        // even when none was given.
        QTest::newRow("compact") << "20240105T101112"
                                 << "2024-01-05T10:11:12.000";
        // Six digits are written only when the milliseconds do not hold the whole fraction; .120
        // in the next row stays at three.
        QTest::newRow("extended blank, micros") << "2024-01-05 10:11:12.123456"
                                                << "2024-01-05T10:11:12.123456";
        QTest::newRow("millis only") << "2024-01-05T10:11:12.120"
                                     << "2024-01-05T10:11:12.120";
        // Fraction digits count from the left: .5 is 500 milliseconds, not 5.
        QTest::newRow("one fraction digit") << "2024-01-05T10:11:12.5"
                                            << "2024-01-05T10:11:12.500";
        // Digits after the sixth are cut off, not rounded; rounding .1234569 would give .123457.
        QTest::newRow("fraction beyond micros dropped") << "2024-01-05T10:11:12.1234569"
                                                        << "2024-01-05T10:11:12.123456";
        QTest::newRow("comma fraction") << "2024-01-05T10:11:12,25"
                                        << "2024-01-05T10:11:12.250";
        QTest::newRow("Z") << "2024-01-05T10:11:12Z"
                           << "2024-01-05T10:11:12.000Z";
        QTest::newRow("lower z") << "2024-01-05T10:11:12z"
                                 << "2024-01-05T10:11:12.000Z";
        // The offset is how far the local clock runs ahead of UTC, so it is subtracted: 10:11 at
        // +02:00 is 08:11 UTC.
        QTest::newRow("+02:00") << "2024-01-05T10:11:12+02:00"
                                << "2024-01-05T08:11:12.000Z";
        QTest::newRow("+0200") << "2024-01-05T10:11:12+0200"
                               << "2024-01-05T08:11:12.000Z";
        // A negative offset is added instead: 22:00 plus five hours is 03:00 on the next day.
        QTest::newRow("-05 hours only") << "2024-01-05T22:00-05"
                                        << "2024-01-06T03:00:00.000Z";
        QTest::newRow("blank before zone") << "2024-01-05 10:11:12 Z"
                                           << "2024-01-05T10:11:12.000Z";
        // The change to UTC moves the date back over midnight and has to leave the last
        // microsecond alone.
        QTest::newRow("offset with micros") << "2024-01-05T00:00:00.000001+01:00"
                                            << "2024-01-04T23:00:00.000001Z";
        // A missing time means the start of the day, in local time because no zone is given.
        QTest::newRow("date only") << "2024-01-05"
                                   << "2024-01-05T00:00:00.000";
        QTest::newRow("compact date only") << "20240105"
                                           << "2024-01-05T00:00:00.000";
        QTest::newRow("hours and minutes") << "2024-01-05T10:11"
                                           << "2024-01-05T10:11:00.000";
        QTest::newRow("compact time no seconds") << "20240105T1011"
                                                 << "2024-01-05T10:11:00.000";
        QTest::newRow("hours only") << "2024-01-05T10"
                                    << "2024-01-05T10:00:00.000";
        QTest::newRow("blanks around") << "  2024-01-05  "
                                       << "2024-01-05T00:00:00.000";
        QTest::newRow("leap day") << "2024-02-29"
                                  << "2024-02-29T00:00:00.000";
        QTest::newRow("month 13") << "2024-13-01"
                                  << "none";
        QTest::newRow("30 February") << "2024-02-30"
                                     << "none";
        QTest::newRow("hour 25") << "2024-01-05T25:00"
                                 << "none";
        // Midnight written as hour 24 is refused, not moved on to 00:00 of the next day.
        QTest::newRow("hour 24") << "2024-01-05T24:00:00"
                                 << "none";
        // Leap seconds are refused as well, since QTime has no second 60.
        QTest::newRow("second 60") << "2024-01-05T10:11:60"
                                   << "none";
        QTest::newRow("offset hour 24") << "2024-01-05T10:11:12+24:00"
                                        << "none";
        QTest::newRow("empty") << ""
                               << "none";
        QTest::newRow("word") << "two"
                              << "none";
        QTest::newRow("slashes") << "05/01/2024"
                                 << "none";
        QTest::newRow("two-digit year") << "24-01-05"
                                        << "none";
        // The whole text has to match; a valid beginning is not enough.
        QTest::newRow("trailing garbage") << "2024-01-05T10:11:12abc"
                                          << "none";
        QTest::newRow("dangling T") << "2024-01-05T"
                                    << "none";
        QTest::newRow("dangling colon") << "2024-01-05T10:"
                                        << "none";
        QTest::newRow("empty fraction") << "2024-01-05T10:11:12."
                                        << "none";
        QTest::newRow("one-digit month") << "2024-1-05"
                                         << "none";
    }
    void parseAndFormat() {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const auto parsed = parseIsoDateTime(text);
        QCOMPARE(parsed ? formatIsoDateTime(*parsed) : QStringLiteral("none"), written);
    }

    // No zone is local time; a zone gives the UTC instant.
    void zoneDecidesTheInstant() {
        const auto local = parseIsoDateTime(u"2024-01-05T10:11:12.123456");
        QVERIFY(local);
        QCOMPARE(local->dateTime.timeSpec(), Qt::LocalTime);
        // micros holds the whole fraction of the second, not just the digits below a millisecond,
        // so it overlaps with the msec part of dateTime.
        QCOMPARE(local->micros, 123456);
        QCOMPARE(local->dateTime.time().msec(), 123);
        // Sydney is UTC+11 in January.
        QCOMPARE(local->dateTime.toUTC(),
                 QDateTime(QDate(2024, 1, 4), QTime(23, 11, 12, 123), Qt::UTC));

        const auto utc = parseIsoDateTime(u"2024-01-05T10:11:12+11:00");
        QVERIFY(utc);
        QVERIFY(utc->isUtc());
        // 10:11:12+11:00 is the local time above without its fraction, so taking off 123
        // milliseconds makes both equal. QDateTime compares instants here, whatever the time spec
        // of each side.
        QCOMPARE(utc->dateTime, local->dateTime.addMSecs(-123));
    }

    void formatFromQDateTime_data() {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("dateOnly");
        QTest::newRow("local") << QDateTime(QDate(2024, 3, 4), QTime(18, 5, 6, 7), Qt::LocalTime)
                               << "2024-03-04T18:05:06.007"
                               << "2024-03-04";
        // In Sydney this instant is already 10:30 on 5 March, so a detour through local time would
        // give the wrong day.
        QTest::newRow("utc keeps its day")
            << QDateTime(QDate(2024, 3, 4), QTime(23, 30), Qt::UTC) << "2024-03-04T23:30:00.000Z"
            << "2024-03-04";
        // 01:00 at one hour ahead of UTC is 00:00 UTC on the same day.
        QTest::newRow("offset written as UTC")
            << QDateTime(QDate(2024, 3, 4), QTime(1, 0), QTimeZone(3600))
            << "2024-03-04T00:00:00.000Z"
            << "2024-03-04";
        // The full form pads the year to four digits, the date-only form does not.
        QTest::newRow("small year")
            << QDateTime(QDate(987, 6, 5), QTime(0, 0), Qt::UTC) << "0987-06-05T00:00:00.000Z"
            << "987-06-05";
        // An invalid date gives an empty text in both forms.
        QTest::newRow("invalid") << QDateTime() << ""
                                 << "";
    }
    void formatFromQDateTime() {
        QFETCH(QDateTime, value);
        QFETCH(QString, iso);
        QFETCH(QString, dateOnly);
        QCOMPARE(formatIsoDateTime(value), iso);
        QCOMPARE(formatDateOnly(value), dateOnly);
    }

    // Microseconds survive a write and a read.
    void microsRoundTrip() {
        // The two members have to agree: 999001 microseconds are the 999 milliseconds in the QTime
        // plus one more microsecond, which only micros can carry.
        const IsoDateTime value{QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
                                999'001};
        const QString text = formatIsoDateTime(value);
        QCOMPARE(text, QStringLiteral("2023-12-31T23:59:59.999001Z"));
        const auto back = parseIsoDateTime(text);
        QVERIFY(back);
        QVERIFY(*back == value);
    }
};

POS_TEST_CLASS(TestIsoDate)
#include "tst_iso_date.moc"
