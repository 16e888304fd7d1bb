/*
 * Checks that a merchant profile is read strictly and written back unchanged. profile() supplies
 * one complete record, and the tests replace or remove a single key to see whether the read throws
 * model::TypeError or gives a record that survives another write and read. Missing keys generally
 * fail the read; the lenient cases are text in place of the opening hours and a payment list
 * without poli.
 */
#include "single_quoted_json.h"
#include "test_registry.h"

#include "model/merchant_info/merchant_info.h"

#include <QTest>

using model::Json;
using model::MerchantInfo;
using model::TypeError;

namespace {

// The keys stand in the order toJson() writes them, because readAndWrite() compares the two as
// text. Each call returns a fresh value, so a test may edit its copy freely.
Json profile() {
    return parse(
        "{'merchant_name':'Cafe Uno','contact_phone':'0400','address':'1 Main St','cuisine':'Cafe',"
        "'free_delivery':'0','ratings':{'ratings':'4.5','votes':'12'},'rating_text':'Good',"
        "'background_image':'bg.jpg','latitude':'-33.8','lontitude':'151.2',"
        "'merchant_tax_number':'ABN 1','opening_hours':[{'day':'monday','hours':'9-5',"
        "'open_text':'Open'},{'day':'tuesday','hours':'9-6','open_text':'Open'}],"
        "'payment_list':{'cod':'Cash','poli':'','pyr':''},'information':'Welcome'}");
}

} // namespace

class TstMerchantInfo : public QObject {
    Q_OBJECT

private slots:
    void readAndWrite() {
        const MerchantInfo info = MerchantInfo::fromJson(profile());
        // The member is filled from the key spelled 'lontitude'.
        QCOMPARE(info.longitude, QStringLiteral("151.2"));
        QCOMPARE(info.openingHours.size(), 2);
        QCOMPARE(info.openingHours.at(1).day, QStringLiteral("tuesday"));
        QCOMPARE(info.ratings->votes, QStringLiteral("12"));
        // Comparing the dumps checks key order and value types at every level, which the equality
        // check below would not show.
        QCOMPARE(info.toJson().dump(), profile().dump());
        QCOMPARE(MerchantInfo::fromJson(info.toJson()), info);
    }

    void variants_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON; "-" removes the key
        QTest::addColumn<bool>("fails");

        // Text of whatever content, '' or 'closed', stands for no opening hours.
        QTest::newRow("opening_hours text") << "opening_hours"
                                            << "''" << false;
        QTest::newRow("opening_hours any text") << "opening_hours"
                                                << "'closed'" << false;
        QTest::newRow("opening_hours empty list") << "opening_hours"
                                                  << "[]" << false;
        // Leniency ends with text: null, a missing key and an object all throw.
        QTest::newRow("opening_hours null") << "opening_hours"
                                            << "null" << true;
        QTest::newRow("opening_hours absent") << "opening_hours"
                                              << "-" << true;
        QTest::newRow("opening_hours object") << "opening_hours"
                                              << "{}" << true;
        // An entry needs its other fields too; with just 'day' the whole profile is refused, not
        // only that entry.
        QTest::newRow("opening hour incomplete") << "opening_hours"
                                                 << "[{'day':'monday'}]" << true;
        QTest::newRow("opening hour not an object") << "opening_hours"
                                                    << "['monday']" << true;
        // poli may be left out, but if the key is there it can't be null, as the next row shows.
        QTest::newRow("payment_list without poli") << "payment_list"
                                                   << "{'cod':'Cash'}" << false;
        QTest::newRow("payment_list poli null") << "payment_list"
                                                << "{'poli':null}" << true;
        QTest::newRow("payment_list null") << "payment_list"
                                           << "null" << true;
        QTest::newRow("payment_list absent") << "payment_list"
                                             << "-" << true;
        QTest::newRow("ratings without votes") << "ratings"
                                               << "{'ratings':'4'}" << true;
        QTest::newRow("ratings list") << "ratings"
                                      << "[]" << true;
        QTest::newRow("merchant_name number") << "merchant_name"
                                              << "5" << true;
        QTest::newRow("information absent") << "information"
                                            << "-" << true;
        QTest::newRow("lontitude absent") << "lontitude"
                                          << "-" << true;
    }
    void variants() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, fails);
        // Everything but the key under test is valid, so a throw can only stem from that key.
        Json input = profile();
        if (value == QLatin1String("-"))
            input.erase(key.toStdString());
        else
            input[key.toStdString()] = parse(value);
        if (fails) {
            // The macro leaves the function only when the check fails, so the return is needed:
            // the plain fromJson below would throw again.
            QVERIFY_THROWS_EXCEPTION(TypeError, MerchantInfo::fromJson(input));
            return;
        }
        const MerchantInfo info = MerchantInfo::fromJson(input);
        // The rows for this key that get this far hold '', 'closed' and [], and all give an empty
        // list.
        if (key == QLatin1String("opening_hours"))
            QVERIFY(info.openingHours.isEmpty());
        // The one surviving payment_list row has no poli, which reads as empty text.
        if (key == QLatin1String("payment_list"))
            QCOMPARE(info.paymentList->poli, QString());
        QCOMPARE(MerchantInfo::fromJson(info.toJson()), info);
    }

    // 'longitude' is not accepted as a substitute for 'lontitude', and it is not written either.
    // Changing the spelling on one side would break profiles already stored.
    void longitudeSpelling() {
        Json input = profile();
        input.erase("lontitude");
        input["longitude"] = "151.2";
        QVERIFY_THROWS_EXCEPTION(TypeError, MerchantInfo::fromJson(input));
        const Json written = MerchantInfo::fromJson(profile()).toJson();
        QVERIFY(written.contains("lontitude"));
        QVERIFY(!written.contains("longitude"));
    }

    // A default profile still writes all 14 keys. ratings and payment_list come out as null, which
    // the read refuses, so toJson() can be read back only for a filled profile.
    void emptyProfile() {
        const Json written = MerchantInfo{}.toJson();
        QVERIFY(written["ratings"].is_null());
        QVERIFY(written["payment_list"].is_null());
        QCOMPARE(written["opening_hours"], Json::array());
        QCOMPARE(written.size(), std::size_t(14));
        // The empty profile is never stored; its JSON form does not read back.
        QVERIFY_THROWS_EXCEPTION(TypeError, MerchantInfo::fromJson(written));
    }
};

POS_TEST_CLASS(TstMerchantInfo)
#include "tst_merchant_info.moc"
