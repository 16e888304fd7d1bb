/*
 * Checks how one share of a split payment is read from JSON, which defaults it takes, and whether
 * its written form reads back as an equal record. The items map gets most attention: some entries
 * are silently dropped, while others fail the whole share. Tables hold the input and the expected
 * result, and a refused input appears either as the text TypeError or as a set fails flag.
 */
#include "test_registry.h"
#include "tst_local_records_support.h"

#include "model/split_payment/split_payment_record.h"

#include <QTest>

using namespace model;
using records1::J;
using records1::keysOf;
using records1::outcome;

class TstRecords1SplitShare : public QObject {
    Q_OBJECT

private slots:
    void emptyObjectIsAPaidNowShare() {
        // The clock is read before and after the share is built, so the default paidAt must fall
        // between the two. The lower bound allows one millisecond of slack.
        const QDateTime before = QDateTime::currentDateTime();
        const SplitPaymentRecord share = SplitPaymentRecord::fromJson(Json::object());
        QCOMPARE(share.personId, 0);
        QCOMPARE(share.personName, QString());
        QCOMPARE(share.amount, 0.0);
        QCOMPARE(share.paymentType, QString());
        // No items means an unset value, not an empty map, which is why toJson can leave the key
        // out.
        QVERIFY(!share.items);
        QVERIFY(share.paidAt.dateTime >= before.addMSecs(-1));
        QVERIFY(share.paidAt.dateTime <= QDateTime::currentDateTime());
    }

    void items_data() {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("expected"); // written "items", "<none>" when left out

        // Only "1":2 survives: "x" is not a number, and the quantities 0 and -1 are not positive.
        // When nothing survives, as in the next row, the key itself disappears.
        QTest::newRow("filtered") << R"({"1":2,"x":3,"4":0,"5":-1})"
                                  << R"({"1":2})";
        QTest::newRow("only zero") << R"({"4":0})"
                                   << "<none>";
        QTest::newRow("null quantity") << R"({"4":null})"
                                       << "<none>";
        QTest::newRow("real quantity") << R"({"2":2.9})"
                                       << R"({"2":2})";
        QTest::newRow("hex key") << R"({"0x2":1})"
                                 << "<none>";
        QTest::newRow("order kept") << R"({"9":1,"3":2})"
                                    << R"({"9":1,"3":2})";
        // A value that is not an object counts as no items instead of an error.
        QTest::newRow("list") << "[1,2]"
                              << "<none>";
        QTest::newRow("null") << "null"
                              << "<none>";
        // A quantity too large for an integer costs only its own entry; the one after it is still
        // read.
        QTest::newRow("huge quantity skipped") << R"({"1":1e300,"2":1})"
                                               << R"({"2":1})";
        QTest::newRow("text quantity") << R"({"2":"3"})"
                                       << "TypeError";
        // The key "x" would be dropped anyway, yet the text quantity still fails, so the
        // quantity's type has to be checked before the key is filtered.
        QTest::newRow("text quantity, bad key") << R"({"x":"3"})"
                                                << "TypeError";
    }
    void items() {
        QFETCH(QString, items);
        QFETCH(QString, expected);
        const Json input = {{"items", J(items)}};
        const QString got = outcome([&] {
            const Json out = SplitPaymentRecord::fromJson(input).toJson();
            // The marker is itself a JSON string, so outcome() returns it with quotes, and the
            // comparison below has to include them.
            return out.contains("items") ? out.at("items") : Json("<none>");
        });
        // The two markers are not JSON and must be matched before canonical() is given the
        // expected text.
        if (expected == QLatin1String("TypeError"))
            QCOMPARE(got, expected);
        else if (expected == QLatin1String("<none>"))
            QCOMPARE(got, QStringLiteral("\"<none>\""));
        else
            QCOMPARE(got, records1::canonical(expected));
    }

    void fields_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<qint64>("personId");

        // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, not -3. In rows that
        // fail, the personId column is a filler and is not compared.
        QTest::newRow("person 2.9") << R"({"person_id":2.9})" << false << qint64(2);
        QTest::newRow("person -2.9") << R"({"person_id":-2.9})" << false << qint64(-2);
        QTest::newRow("person text") << R"({"person_id":"2"})" << true << qint64(0);
        QTest::newRow("person huge") << R"({"person_id":1e300})" << true << qint64(0);
        QTest::newRow("name number") << R"({"person_name":1})" << true << qint64(0);
        QTest::newRow("amount text") << R"({"amount":"5"})" << true << qint64(0);
        QTest::newRow("paid_at number") << R"({"paid_at":12345})" << true << qint64(0);
        // Unreadable text still gives a valid time, while a number in paid_at is refused.
        QTest::newRow("paid_at no date") << R"({"paid_at":"yesterday"})" << false << qint64(0);
    }
    void fields() {
        QFETCH(QString, input);
        QFETCH(bool, fails);
        QFETCH(qint64, personId);
        try {
            const SplitPaymentRecord share = SplitPaymentRecord::fromJson(J(input));
            // Each row must take its own path: a read that should have failed stops here, and an
            // unexpected TypeError is caught below and fails there.
            QVERIFY(!fails);
            QCOMPARE(share.personId, personId);
            QVERIFY(share.paidAt.dateTime.isValid());
        } catch (const TypeError&) {
            QVERIFY(fails);
        }
    }

    // Shares are stored in the split session's payload and read back when the checkout resumes.
    void storedFormRoundTrips_data() {
        QTest::addColumn<QString>("paidAt");
        QTest::addColumn<QString>("written");

        // QDateTime holds milliseconds only, so getting .123456 back requires the record to keep
        // the finer digits beside it.
        QTest::newRow("local, microseconds") << "2024-05-01T18:30:05.123456"
                                             << "2024-05-01T18:30:05.123456";
        QTest::newRow("utc") << "2024-05-01T18:30:05Z"
                             << "2024-05-01T18:30:05.000Z";
    }
    void storedFormRoundTrips() {
        QFETCH(QString, paidAt);
        QFETCH(QString, written);
        const Json input = {{"person_id", 2},
                            {"person_name", "Bob"},
                            {"amount", 12},
                            {"payment_type", "windcave"},
                            {"paid_at", paidAt.toStdString()},
                            {"items", {{"3", 1}, {"1", 2}}}};
        const SplitPaymentRecord share = SplitPaymentRecord::fromJson(input);
        const Json out = share.toJson();
        QCOMPARE(keysOf(out), QStringList({"person_id", "person_name", "amount", "payment_type",
                                           "paid_at", "items"}));
        // Looks at the raw text because 12 and 12.0 compare equal as JSON numbers, which would
        // hide a lost decimal point.
        QCOMPARE(QString::fromStdString(out.dump()).contains("\"amount\":12.0"), true);
        QCOMPARE(QString::fromStdString(out.at("paid_at").get<std::string>()), written);
        QCOMPARE(SplitPaymentRecord::fromJson(out), share);
    }
};

POS_TEST_CLASS(TstRecords1SplitShare)
#include "tst_local_records_split_share.moc"
