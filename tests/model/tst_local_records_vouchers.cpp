/*
 * Pins how vouchers and redeem-point records read loosely typed JSON and what they write back. The
 * tables feed one key at a time through fromJson and toJson, while the later tests check key
 * order, round trips and copyWith. The three types differ in strictness: a voucher turns an
 * unusable number into null, RedeemPointsModel throws on text where it wants a number, and the
 * offline type converts between the two. Equality after a write and a second read matters because
 * these forms are stored with the cart.
 */
#include "test_registry.h"
#include "tst_local_records_support.h"

#include "model/voucher/redeem_points_model.h"
#include "model/voucher/voucher_model.h"

#include <QTest>

using namespace model;
using records1::canonical;
using records1::J;
using records1::keysOf;
using records1::outcome;

class TstRecords1Vouchers : public QObject {
    Q_OBJECT

private slots:
    // Each row: one key of one record, and what the record writes back under it.
    void reads_data() {
        // Picks the type to read with in reads(); a name other than "voucher" or "points" falls
        // through to the offline type.
        QTest::addColumn<QString>("record"); // voucher, points, offline
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // JSON, or "TypeError"

        QTest::newRow("voucher_id 7") << "voucher"
                                      << R"({"voucher_id":7})"
                                      << "voucher_id"
                                      << "7";
        // The fraction is cut off, not rounded: 7.9 gives 7.
        QTest::newRow("voucher_id 7.9") << "voucher"
                                        << R"({"voucher_id":7.9})"
                                        << "voucher_id"
                                        << "7";
        QTest::newRow("voucher_id text") << "voucher"
                                         << R"({"voucher_id":"7"})"
                                         << "voucher_id"
                                         << "7";
        // Text must be a whole number to count. "12.5" gives null, although the JSON number 7.9
        // above is accepted and cut.
        QTest::newRow("voucher_id text real") << "voucher"
                                              << R"({"voucher_id":"12.5"})"
                                              << "voucher_id"
                                              << "null";
        QTest::newRow("voucher_id word") << "voucher"
                                         << R"({"voucher_id":"x"})"
                                         << "voucher_id"
                                         << "null";
        // A boolean is not taken as 1, neither here nor for amount below.
        QTest::newRow("voucher_id true") << "voucher"
                                         << R"({"voucher_id":true})"
                                         << "voucher_id"
                                         << "null";
        QTest::newRow("voucher_id absent") << "voucher"
                                           << "{}"
                                           << "voucher_id"
                                           << "null";
        // 1e300 is far beyond a 64-bit integer, so it reads as no value; converting it directly
        // would be undefined behaviour in C++.
        QTest::newRow("voucher_id huge") << "voucher"
                                         << R"({"voucher_id":1e300})"
                                         << "voucher_id"
                                         << "null";
        // The amount is held as a number, so the trailing zero of "5.50" is not kept.
        QTest::newRow("amount text") << "voucher"
                                     << R"({"amount":"5.50"})"
                                     << "amount"
                                     << "5.5";
        QTest::newRow("amount true") << "voucher"
                                     << R"({"amount":true})"
                                     << "amount"
                                     << "null";
        // Just the decimal point is understood. A comma doesn't cut the number to 5 but makes the
        // whole value null.
        QTest::newRow("amount comma") << "voucher"
                                      << R"({"amount":"5,50"})"
                                      << "amount"
                                      << "null";
        // Many number parsers accept "NaN", yet it must read as no value here.
        QTest::newRow("amount NaN") << "voucher"
                                    << R"({"amount":"NaN"})"
                                    << "amount"
                                    << "null";
        // Text fields are strict where the numeric ones are lenient: a number is not converted to
        // "1" but fails the read. Null, in the next row, is allowed.
        QTest::newRow("voucher_name number") << "voucher"
                                             << R"({"voucher_name":1})"
                                             << "voucher_name"
                                             << "TypeError";
        QTest::newRow("voucher_type null") << "voucher"
                                           << R"({"voucher_type":null})"
                                           << "voucher_type"
                                           << "null";

        // A whole number is stored as a real and written with its fraction. The comparison is on
        // text, so writing 12 in place of 12.0 would fail the row.
        QTest::newRow("points_amount 12") << "points"
                                          << R"({"points_amount":12})"
                                          << "points_amount"
                                          << "12.0";
        // This type does no conversion: text for a number throws here, and so does a number for
        // text in the next row.
        QTest::newRow("points_amount text") << "points"
                                            << R"({"points_amount":"12"})"
                                            << "points_amount"
                                            << "TypeError";
        QTest::newRow("points_apply number") << "points"
                                             << R"({"points_apply":150})"
                                             << "points_apply"
                                             << "TypeError";

        // The same input that throws for "points" is turned into text here, hence the quotes
        // inside the expected JSON.
        QTest::newRow("offline points_apply number") << "offline"
                                                     << R"({"points_apply":150})"
                                                     << "points_apply"
                                                     << R"("150")";
        // Blanks around the number are ignored, so " 2.5 " reads as 2.5.
        QTest::newRow("offline discount text") << "offline"
                                               << R"({"discount_amount":" 2.5 "})"
                                               << "discount_amount"
                                               << "2.5";
    }
    void reads() {
        QFETCH(QString, record);
        QFETCH(QString, input);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const Json in = J(input);
        const std::string k = key.toStdString();
        // at(k) throws when the record didn't write the key, which outcome() reports as "OTHER:
        // ...", so a missing key can't pass for a written null. The lambda returns a copy, because
        // at() refers into the temporary made by toJson().
        const QString got = outcome([&] {
            if (record == QLatin1String("voucher"))
                return VoucherModel::fromJson(in).toJson().at(k);
            if (record == QLatin1String("points"))
                return RedeemPointsModel::fromJson(in).toJson().at(k);
            return RedeemPointsModelOfflineCashierOnly::fromJson(in).toJson().at(k);
        });
        QCOMPARE(got, expected == QLatin1String("TypeError") ? expected : canonical(expected));
    }

    // The flag has three states. A number is true when it equals 1 and false otherwise, even for
    // 2. Text is matched without regard to case, but only known words count; anything else gives
    // no value and no exception.
    void canApply_data() {
        QTest::addColumn<QString>("value"); // JSON; "-" leaves the key out
        // An int, because a bool column couldn't express the "no value" rows.
        QTest::addColumn<int>("expected");  // 1 true, 0 false, -1 none

        QTest::newRow("true") << "true" << 1;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("1.0") << "1.0" << 1;
        QTest::newRow("text 1") << R"("1")" << 1;
        QTest::newRow("TRUE") << R"("TRUE")" << 1;
        QTest::newRow("false") << "false" << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("2") << "2" << 0;
        QTest::newRow("text 0") << R"("0")" << 0;
        QTest::newRow("False") << R"("False")" << 0;
        QTest::newRow("yes") << R"("yes")" << -1;
        // The blank is not trimmed here, unlike the blanks around discount_amount in reads_data().
        QTest::newRow("blank true") << R"(" true")" << -1;
        QTest::newRow("list") << "[1]" << -1;
        QTest::newRow("absent") << "-" << -1;
    }
    void canApply() {
        QFETCH(QString, value);
        QFETCH(int, expected);
        // The value is parsed as JSON, so "1" with inner quotes is text while a bare 1 is a
        // number. With "-" the object simply stays empty.
        const Json in = records1::withKey(Json::object(), "can_apply", value);
        const auto points = RedeemPointsModelOfflineCashierOnly::fromJson(in);
        // An expected value of -1 means canApply must be empty; 0 and 1 both mean it must be set.
        QCOMPARE(points.canApply.has_value(), expected >= 0);
        if (points.canApply)
            QCOMPARE(*points.canApply, expected == 1);
        // Written as "1"/"0"/null, and that reads back to the same value.
        QCOMPARE(RedeemPointsModelOfflineCashierOnly::fromJson(points.toJson()), points);
    }

    // These forms are stored in the saved cart's adjustments and payload.
    void storedForms() {
        // The input keys are shuffled, min_order first and voucher_id last, so the order checked
        // below has to come from toJson() and not from the input.
        const VoucherModel voucher = VoucherModel::fromJson(
            J(R"({"min_order":10,"amount":5,"voucher_type":"fixed","voucher_name":"FIVE",)"
              R"("merchant_id":"3","voucher_id":9})"));
        QCOMPARE(keysOf(voucher.toJson()), QStringList({"voucher_id", "merchant_id", "voucher_name",
                                                        "voucher_type", "amount", "min_order"}));
        QCOMPARE(VoucherModel::fromJson(voucher.toJson()), voucher);

        // The input order is the exact reverse of the order written.
        const RedeemPointsModel points = RedeemPointsModel::fromJson(
            J(R"({"pretty_points_amount":"$1.00","points_amount":1,"points_apply":"100"})"));
        QCOMPARE(keysOf(points.toJson()),
                 QStringList({"points_apply", "points_amount", "pretty_points_amount"}));
        QCOMPARE(RedeemPointsModel::fromJson(points.toJson()), points);

        const auto offline = RedeemPointsModelOfflineCashierOnly::fromJson(
            J(R"({"points_apply":"50","redeem_value_one_point":0.01,"discount_amount":0.5,)"
              R"("can_apply":false})"));
        const Json out = offline.toJson();
        QCOMPARE(keysOf(out), QStringList({"can_apply", "discount_amount", "redeem_value_one_point",
                                           "points_apply"}));
        // The flag is read as the boolean false but written as the text "0", which the next check
        // shows reads back as false.
        QCOMPARE(out.at("can_apply"), Json("0"));
        QCOMPARE(RedeemPointsModelOfflineCashierOnly::fromJson(out), offline);
    }

    // copyWith takes new points text and carries over the flag, the discount and the value of one
    // point. The discount is not recalculated: it is still 2 after "100" is set.
    void copyWithKeepsTheRest() {
        const auto points = RedeemPointsModelOfflineCashierOnly::fromJson(
            J(R"({"can_apply":true,"discount_amount":2,"redeem_value_one_point":0.02})"));
        const auto typed = points.copyWith("100");
        // pointsApply was absent from the input, so this also covers setting a value that wasn't
        // there before.
        QVERIFY(typed.pointsApply == QStringLiteral("100"));
        QCOMPARE(typed.canApply, points.canApply);
        QCOMPARE(typed.discountAmount, points.discountAmount);
        QCOMPARE(typed.redeemValueOnePoint, points.redeemValueOnePoint);
    }
};

POS_TEST_CLASS(TstRecords1Vouchers)
#include "tst_local_records_vouchers.moc"
