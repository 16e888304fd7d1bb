/*
 * Tests how a settings object is read from JSON, written back and used to decide on reminders and
 * offers. Input is single-quoted JSON text that read() turns into a PosSettingsModel; the tests
 * then check its fields, its derived methods or the text form of toJson(). The recurring rule is
 * that an unusable value gives way to a default instead of failing the read. Each test builds its
 * own model, so the order of the tests does not matter.
 */
#include "single_quoted_json.h"
#include "test_registry.h"

#include "model/pos_settings_model.h"

#include <QTest>

using model::CarouselOptionModel;
using model::IsoDateTime;
using model::Json;
using model::PosSettingsModel;

namespace {

PosSettingsModel read(const QString& json) {
    return PosSettingsModel::fromJson(parse(json));
}

// Flattens a list into one text, so that order, number and content are compared in one step: two
// options can give 15=Ready|30=30, and an empty list gives an empty text.
QString optionsText(const QList<CarouselOptionModel>& options) {
    QStringList parts;
    for (const auto& option : options)
        parts << option.value + QLatin1Char('=') + option.label;
    return parts.join(QLatin1Char('|'));
}

} // namespace

// Qt Test pairs a slot with its _data slot by name, so renaming one without the other leaves the
// test without its rows. A failed QCOMPARE or QVERIFY returns from the slot at once and skips the
// checks after it.
class TstPosSettingsModel : public QObject {
    Q_OBJECT

private slots:
    void emptyObject() {
        const PosSettingsModel settings = read(QStringLiteral("{}"));
        QCOMPARE(settings, PosSettingsModel{});
        // The comparison above would still hold if the read and the constructor changed their
        // defaults together, so the numbers are pinned here.
        QCOMPARE(settings.posUnattendedMinutes, 2);
        QCOMPARE(settings.posNumberOfAlert, 3);
        QVERIFY(!settings.validFrom && !settings.validTo && !settings.updatedAt);
        // Fixes the written form of each kind of value: amounts are texts with a decimal part,
        // some switches are the texts '0' or 'no' while others are real booleans, and the reminder
        // values are numbers. Missing offer dates become empty texts, whereas a missing updated_at
        // has no key.
        QCOMPARE(dumped(settings.toJson()),
                 QStringLiteral(
                     "{'is_merchant_offer_active':'0','merchant_offer_data':{'valid_from':'',"
                     "'valid_to':'','offer_percentage':'0.0','offer_price':'0.0'},"
                     "'is_fast_order':false,'google_api_key':'','tax':'0.0','tax_enabled':'0',"
                     "'apply_tax':'0','get_merchant_packaging_settings':'',"
                     "'merchant_packaging_enabled':'0',"
                     "'merchant_packaging_increment_description':'',"
                     "'merchant_packaging_charges':'0.0','merchant_packaging_increment':'0',"
                     "'merchant_delivery_charges':'0.0','google_default_country':'no',"
                     "'country_set':'','currency_code':'','points_enabled':false,"
                     "'points_base_amount':'0.0','points_min_spend':'0.0','points_rate':'0.0',"
                     "'pos_unattended_minutes':2,'pos_number_of_alert':3}"));
        // Counts the top-level keys, so merchant_offer_data is one key although it holds four. The
        // cast gives both sides of QCOMPARE the same type.
        QCOMPARE(settings.toJson().size(), std::size_t(22));
    }

    void notAnObjectGivesDefaults() {
        QCOMPARE(PosSettingsModel::fromJson(Json::array()), PosSettingsModel{});
        QCOMPARE(PosSettingsModel::fromJson(Json("ok")), PosSettingsModel{});
    }

    // Whole numbers may come as JSON numbers or as text. The fallback is the default 2, while a
    // readable value is kept even when it is zero or negative.
    void wholeNumbers_data() {
        QTest::addColumn<QString>("input"); // JSON value of "pos_unattended_minutes"
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("text 5") << "'5'" << qint64(5);
        QTest::newRow("text with blanks") << "' 7 '" << qint64(7);
        QTest::newRow("hex text") << "'0x10'" << qint64(16);
        QTest::newRow("real 2.9 truncates") << "2.9" << qint64(2);
        // -2 can come neither from the default 2 nor from rounding down, which would give -3, so
        // this row pins truncation towards zero.
        QTest::newRow("real -2.9 truncates") << "-2.9" << qint64(-2);
        // A fraction is cut off from a JSON number but not from text: '2.5' is no whole number, so
        // the default is used.
        QTest::newRow("text 2.5 falls back") << "'2.5'" << qint64(2);
        QTest::newRow("word falls back") << "'two'" << qint64(2);
        QTest::newRow("empty text falls back") << "''" << qint64(2);
        QTest::newRow("null falls back") << "null" << qint64(2);
        QTest::newRow("boolean falls back") << "true" << qint64(2);
        // Zero and negative values survive the read; reminderMinutes() replaces them later.
        QTest::newRow("zero stays") << "0" << qint64(0);
        QTest::newRow("negative stays") << "-4" << qint64(-4);
        // 1e30 is far above the qint64 limit of about 9.2e18. Converting such a double directly is
        // undefined in C++, so the range has to be checked before the conversion.
        QTest::newRow("beyond 64 bits falls back") << "1e30" << qint64(2);
        QTest::newRow("text beyond 64 bits falls back") << "'99999999999999999999'" << qint64(2);
    }
    void wholeNumbers() {
        QFETCH(QString, input);
        QFETCH(qint64, minutes);
        QCOMPARE(
            read(QStringLiteral("{'pos_unattended_minutes':%1}").arg(input)).posUnattendedMinutes,
            minutes);
    }

    // This field has its own default of 3, so the rows would expose a fallback of 2 taken from the
    // minutes field.
    void alertFallbacks_data() {
        QTest::addColumn<QString>("input"); // JSON value of "pos_number_of_alert"
        QTest::addColumn<qint64>("alerts");
        QTest::newRow("boolean") << "true" << qint64(3);
        QTest::newRow("text -1") << "'-1'" << qint64(-1);
        QTest::newRow("list") << "[4]" << qint64(3);
        QTest::newRow("object") << "{}" << qint64(3);
        QTest::newRow("6") << "6" << qint64(6);
    }
    void alertFallbacks() {
        QFETCH(QString, input);
        QFETCH(qint64, alerts);
        QCOMPARE(read(QStringLiteral("{'pos_number_of_alert':%1}").arg(input)).posNumberOfAlert,
                 alerts);
    }

    // The reminder methods narrow the stored 64-bit values to int. Zero and negative values become
    // 2 minutes and 3 alerts, and positive ones pass through up to the int limit.
    void reminderValues_data() {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("alerts");
        QTest::addColumn<int>("reminderMinutes");
        QTest::addColumn<int>("reminderAlerts");
        QTest::newRow("as given") << qint64(5) << qint64(4) << 5 << 4;
        QTest::newRow("zero takes the defaults") << qint64(0) << qint64(0) << 2 << 3;
        QTest::newRow("negative takes the defaults") << qint64(-1) << qint64(-7) << 2 << 3;
        // 1 shifted left by 40 is 1099511627776, beyond the int limit of 2147483647. Its low 32
        // bits are zero, so a bare narrowing would typically give 0 alerts instead of the cap. The
        // shift needs a qint64, because shifting an int that far is undefined.
        QTest::newRow("huge is capped")
            << qint64(1) << (qint64(1) << 40) << 1 << std::numeric_limits<int>::max();
    }
    void reminderValues() {
        QFETCH(qint64, minutes);
        QFETCH(qint64, alerts);
        QFETCH(int, reminderMinutes);
        QFETCH(int, reminderAlerts);
        PosSettingsModel settings;
        settings.posUnattendedMinutes = minutes;
        settings.posNumberOfAlert = alerts;
        QCOMPARE(settings.reminderMinutes(), reminderMinutes);
        QCOMPARE(settings.reminderAlertCount(), reminderAlerts);
    }

    // A switch is on for true, for a number other than zero and for the texts 1, true and yes,
    // with letter case ignored. PrinterSoftSettings reads its switches by a narrower rule, so the
    // two tables are not interchangeable.
    void flags_data() {
        QTest::addColumn<QString>("input"); // JSON value of "tax_enabled"
        QTest::addColumn<bool>("on");
        QTest::newRow("text 1") << "'1'" << true;
        QTest::newRow("number 1") << "1" << true;
        QTest::newRow("number 2") << "2" << true;
        QTest::newRow("number -1") << "-1" << true;
        // The number is compared with zero as it stands; truncating it to an integer first would
        // turn 0.5 into off.
        QTest::newRow("real 0.5") << "0.5" << true;
        QTest::newRow("text true") << "'true'" << true;
        QTest::newRow("text TRUE") << "'TRUE'" << true;
        QTest::newRow("text Yes") << "'Yes'" << true;
        QTest::newRow("boolean true") << "true" << true;
        QTest::newRow("text 0") << "'0'" << false;
        QTest::newRow("number 0") << "0" << false;
        QTest::newRow("real 0.0") << "0.0" << false;
        QTest::newRow("text no") << "'no'" << false;
        QTest::newRow("empty text") << "''" << false;
        // Unlike the whole numbers above, flag text is not trimmed, so the leading blank means
        // off.
        QTest::newRow("text with a blank") << "' 1'" << false;
        QTest::newRow("text y") << "'y'" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("list") << "['1']" << false;
    }
    void flags() {
        QFETCH(QString, input);
        QFETCH(bool, on);
        const PosSettingsModel settings = read(QStringLiteral("{'tax_enabled':%1}").arg(input));
        QCOMPARE(settings.taxEnabled, on);
        // Writing reduces the accepted forms to '1' or '0': both 2 and 'Yes' are written as '1',
        // so the form that came in is lost.
        QCOMPARE(settings.toJson()["tax_enabled"], Json(on ? "1" : "0"));
    }

    void writeForms_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("written"); // compact JSON of the written value

        // Switches have three written forms: yes or no here, the texts 1 or 0 for apply_tax, and a
        // JSON boolean for is_fast_order. The form depends on the key and not on the input.
        QTest::newRow("google_default_country yes") << "{'google_default_country':'yes'}"
                                                    << "google_default_country"
                                                    << "'yes'";
        QTest::newRow("apply_tax true") << "{'apply_tax':true}"
                                        << "apply_tax"
                                        << "'1'";
        QTest::newRow("is_fast_order 1") << "{'is_fast_order':'1'}"
                                         << "is_fast_order"
                                         << "true";
        QTest::newRow("points_enabled yes") << "{'points_enabled':'yes'}"
                                            << "points_enabled"
                                            << "true";
        // Amounts are written with at least one decimal, so 15 becomes '15.0' while 7.5 needs no
        // padding.
        QTest::newRow("tax integer 15") << "{'tax':15}"
                                        << "tax"
                                        << "'15.0'";
        QTest::newRow("tax text 7.5") << "{'tax':'7.5'}"
                                      << "tax"
                                      << "'7.5'";
        QTest::newRow("tax text AU") << "{'tax':'AU'}"
                                     << "tax"
                                     << "'0.0'";
        // A non-finite rate would poison every total it reaches.
        QTest::newRow("tax text NaN") << "{'tax':'NaN'}"
                                      << "tax"
                                      << "'0.0'";
        QTest::newRow("tax text Infinity") << "{'tax':'Infinity'}"
                                           << "tax"
                                           << "'0.0'";
        // Taking true as 1 would set a tax of 1.0, so a boolean counts as unreadable for amounts
        // although switches accept it.
        QTest::newRow("tax boolean") << "{'tax':true}"
                                     << "tax"
                                     << "'0.0'";
        QTest::newRow("charges with exponent") << "{'merchant_delivery_charges':' 1e1 '}"
                                               << "merchant_delivery_charges"
                                               << "'10.0'";
        QTest::newRow("text from number") << "{'country_set':61}"
                                          << "country_set"
                                          << "'61'";
        QTest::newRow("text null") << "{'currency_code':null}"
                                   << "currency_code"
                                   << "''";
        QTest::newRow("currency reference kept") << "{'currency_code':'&#36;'}"
                                                 << "currency_code"
                                                 << "'&#36;'";
        QTest::newRow("minutes as number") << "{'pos_unattended_minutes':'5'}"
                                           << "pos_unattended_minutes"
                                           << "5";
        QTest::newRow("offer_price text")
            << "{'merchant_offer_data':{'offer_price':'1.5'}}"
            << "merchant_offer_data"
            << "{'valid_from':'','valid_to':'','offer_percentage':'0.0','offer_price':'1.5'}";
        QTest::newRow("offer data as list")
            << "{'merchant_offer_data':[]}"
            << "merchant_offer_data"
            << "{'valid_from':'','valid_to':'','offer_percentage':'0.0','offer_price':'0.0'}";
        // The escape sequence is JSON for a double quote, so the value is a text that itself
        // contains an object. It is not parsed a second time, hence the price is 0.0 and not 5.0.
        QTest::newRow("offer data as text")
            << "{'merchant_offer_data':'{\\u0022offer_price\\u0022:5}'}"
            << "merchant_offer_data"
            << "{'valid_from':'','valid_to':'','offer_percentage':'0.0','offer_price':'0.0'}";
        // Offer dates are written as a bare day: 18:30:00 is dropped, and the compact 20240305
        // comes back with dashes.
        QTest::newRow("offer dates keep the day")
            << "{'merchant_offer_data':{'valid_from':'2024-03-01 18:30:00',"
               "'valid_to':'20240305','offer_percentage':10}}"
            << "merchant_offer_data"
            << "{'valid_from':'2024-03-01','valid_to':'2024-03-05','offer_percentage':'10.0',"
               "'offer_price':'0.0'}";
        QTest::newRow("unreadable dates")
            << "{'merchant_offer_data':{'valid_from':'','valid_to':'two'}}"
            << "merchant_offer_data"
            << "{'valid_from':'','valid_to':'','offer_percentage':'0.0','offer_price':'0.0'}";
        // QDateTime stores milliseconds, so passing the value through it would cut 123456 down to
        // 123.
        QTest::newRow("updated_at with microseconds")
            << "{'updated_at':'2024-01-05T10:11:12.123456'}"
            << "updated_at"
            << "'2024-01-05T10:11:12.123456'";
        // The Z has to be kept, since the same digits without it would not be marked as UTC.
        QTest::newRow("updated_at in UTC") << "{'updated_at':'2024-01-05T10:11:12Z'}"
                                           << "updated_at"
                                           << "'2024-01-05T10:11:12.000Z'";
    }
    void writeForms() {
        QFETCH(QString, input);
        QFETCH(QString, key);
        QFETCH(QString, written);
        QCOMPARE(dumped(read(input).toJson()[key.toStdString()]), written);
    }

    void updatedAtLeftOutWhenNone() {
        // An unreadable or null updated_at leaves the key out, in contrast to the offer dates,
        // which are written as empty texts.
        QVERIFY(!read(QStringLiteral("{'updated_at':'soon'}")).toJson().contains("updated_at"));
        QVERIFY(!read(QStringLiteral("{'updated_at':null}")).toJson().contains("updated_at"));
    }

    void offerDatesReadAsLocalDateTimes() {
        const PosSettingsModel settings =
            read(QStringLiteral("{'merchant_offer_data':{'valid_from':'2024-03-01 18:30:00'}}"));
        QVERIFY(settings.validFrom.has_value());
        // The field keeps the time of day; it is lost later, when toJson() writes the bare day.
        QCOMPARE(*settings.validFrom, QDateTime(QDate(2024, 3, 1), QTime(18, 30)));
        // Two QDateTime values are equal when they denote the same moment, so the time
        // specification needs its own check.
        QCOMPARE(settings.validFrom->timeSpec(), Qt::LocalTime);
    }

    // The last day of an offer counts in full, and so does the first.
    void offerWindow_data() {
        QTest::addColumn<QString>("offer"); // "merchant_offer_data"
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("valid");

        // The window starts at 18:00 on 1 March and ends at midnight at the beginning of 5 March.
        // Comparing calendar days makes both days valid in full; comparing exact times would cut
        // into each of them.
        const QString window =
            QStringLiteral("{'valid_from':'2024-03-01 18:00:00','valid_to':'2024-03-05'}");
        QTest::newRow("day before the first") << window << QDate(2024, 2, 29) << false;
        QTest::newRow("first day, before its hour") << window << QDate(2024, 3, 1) << true;
        QTest::newRow("inside") << window << QDate(2024, 3, 3) << true;
        QTest::newRow("last day") << window << QDate(2024, 3, 5) << true;
        QTest::newRow("day after the last") << window << QDate(2024, 3, 6) << false;
        // A missing bound does not restrict, so with neither bound even a day in 1999 is valid.
        QTest::newRow("no bounds") << "{}" << QDate(1999, 1, 1) << true;
        QTest::newRow("only an end")
            << "{'valid_to':'2024-03-05T00:00:00'}" << QDate(2024, 3, 5) << true;
        QTest::newRow("only a start")
            << "{'valid_from':'2024-03-05'}" << QDate(2024, 3, 4) << false;
    }
    void offerWindow() {
        QFETCH(QString, offer);
        QFETCH(QDate, day);
        QFETCH(bool, valid);
        const PosSettingsModel settings =
            read(QStringLiteral("{'merchant_offer_data':%1}").arg(offer));
        QCOMPARE(settings.isMerchantOfferValidOn(day), valid);
    }

    // An offer applies when it is switched on, the amount is above offer_price and the day lies in
    // the window. Each failing row breaks a single condition.
    void offerApplies_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("applies");
        QTest::newRow("above the minimum on the last day")
            << true << 20.01 << QDate(2024, 3, 5) << true;
        // The minimum is exclusive: 20.01 passes and 20.0 does not.
        QTest::newRow("at the minimum") << true << 20.0 << QDate(2024, 3, 5) << false;
        QTest::newRow("switched off") << false << 50.0 << QDate(2024, 3, 5) << false;
        QTest::newRow("after the window") << true << 50.0 << QDate(2024, 3, 6) << false;
    }
    void offerApplies() {
        QFETCH(bool, active);
        QFETCH(double, amount);
        QFETCH(QDate, day);
        QFETCH(bool, applies);
        PosSettingsModel settings = read(
            QStringLiteral("{'merchant_offer_data':{'valid_to':'2024-03-05','offer_price':'20'}}"));
        // The JSON above has no is_merchant_offer_active, which would read as off, so the row sets
        // the switch on the model.
        settings.isMerchantOfferActive = active;
        QCOMPARE(settings.merchantOfferAppliesTo(amount, day), applies);
    }

    void optionLists_data() {
        QTest::addColumn<QString>("input"); // a JSON value
        QTest::addColumn<QString>("options");
        // Two of the four entries survive: the number 15 becomes text, and the bare '30' serves as
        // both value and label. An option needs a value, so the empty value and the lone label are
        // left out.
        QTest::newRow("mixed entries")
            << "[{'value':15,'label':'Ready'},{'value':''},'30',{'label':'only a label'}]"
            << "15=Ready|30=30";
        // A JSON escape takes exactly four hex digits, so this text is a quoted 15 in brackets. It
        // is not parsed as a list.
        QTest::newRow("text holding a list") << "'[\\u002215\\u0022]'"
                                             << "";
        QTest::newRow("object") << "{'value':'1'}"
                                << "";
        QTest::newRow("null") << "null"
                              << "";
        // A null entry becomes the text null and is kept, unlike a null label, which counts as
        // absent.
        QTest::newRow("null entry") << "[null]"
                                    << "null=null";
        QTest::newRow("numbers and booleans") << "[2.0,false]"
                                              << "2.0=2.0|false=false";
        QTest::newRow("label absent") << "[{'value':'cash'}]"
                                      << "cash=cash";
        QTest::newRow("label null") << "[{'value':'cash','label':null}]"
                                    << "cash=cash";
        // An empty label is kept as given, whereas an absent or null one takes the value.
        QTest::newRow("label empty") << "[{'value':'cash','label':''}]"
                                     << "cash=";
        QTest::newRow("label number") << "[{'value':'a','label':5}]"
                                      << "a=5";
    }
    // One call to arg() fills the three places below, since QString::arg() replaces each
    // occurrence of the lowest marker.
    void optionLists() {
        QFETCH(QString, input);
        QFETCH(QString, options);
        QCOMPARE(optionsText(CarouselOptionModel::parseList(parse(input))), options);
        // The same rules apply under each of the three keys, and none of them is written.
        const PosSettingsModel settings =
            read(QStringLiteral("{'time_list_ready':%1,'reason_decline':%1,'order_status_list':%1}")
                     .arg(input));
        QCOMPARE(optionsText(settings.timeListReady), options);
        QCOMPARE(optionsText(settings.reasonDecline), options);
        QCOMPARE(optionsText(settings.orderStatusList), options);
        QVERIFY(!settings.toJson().contains("time_list_ready"));
    }

    void roundTrip() {
        const PosSettingsModel settings = read(QStringLiteral(
            "{'is_merchant_offer_active':'1','merchant_offer_data':{'valid_from':'2024-03-01 "
            "18:30',"
            "'valid_to':'2024-03-05','offer_percentage':'12.5','offer_price':30},"
            "'is_fast_order':1,'google_api_key':'k-123','tax':'10','tax_enabled':'yes',"
            "'apply_tax':'0','get_merchant_packaging_settings':'merchant',"
            "'merchant_packaging_enabled':true,'merchant_packaging_increment_description':'Bag',"
            "'merchant_packaging_charges':'0.2','merchant_packaging_increment':'1',"
            "'merchant_delivery_charges':5,'google_default_country':'yes','country_set':'au',"
            "'currency_code':'&#36;','updated_at':'2024-01-05T10:11:12.5',"
            "'points_enabled':'1','points_base_amount':'1','points_min_spend':'10',"
            "'points_rate':'0.5','pos_unattended_minutes':'4','pos_number_of_alert':5,"
            "'time_list_ready':['5','10']}"));
        // Writing loses two things, and the expected model repeats them: the list of times has no
        // key in the output, and valid_from keeps its day but not 18:30. valid_to already lies at
        // midnight and needs no change.
        PosSettingsModel expected = settings;
        expected.timeListReady.clear();
        expected.validFrom = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        QCOMPARE(PosSettingsModel::fromJson(settings.toJson()), expected);
    }

    void copyWithKeepsLists() {
        const PosSettingsModel settings =
            read(QStringLiteral("{'tax':'5','reason_decline':['Busy'],'order_status_list':['a']}"));
        const QDateTime now(QDate(2024, 5, 1), QTime(9, 30, 15, 250));
        const PosSettingsModel stamped = settings.copyWith(now);
        QCOMPARE(stamped.updatedAt, std::optional<IsoDateTime>(IsoDateTime::fromDateTime(now)));
        // Apart from updatedAt the copy has to equal its source, so the stamp is carried over
        // before the complete models are compared.
        PosSettingsModel expected = settings;
        expected.updatedAt = stamped.updatedAt;
        QCOMPARE(stamped, expected);
        // A copy made by writing to JSON and reading back would lose the lists, and this check
        // would reveal it.
        QCOMPARE(optionsText(stamped.reasonDecline), QStringLiteral("Busy=Busy"));
        QCOMPARE(dumped(stamped.toJson()["updated_at"]),
                 QStringLiteral("'2024-05-01T09:30:15.250'"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the code that moc generates for it is included
// below, where the full class definition is known.
POS_TEST_CLASS(TstPosSettingsModel)
#include "tst_pos_settings_model.moc"
