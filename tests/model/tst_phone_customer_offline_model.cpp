/*
 * Checks the reading and writing of an offline phone customer. The delivery fee and coordinates
 * accept numbers or numeric text and fall back to no value, client_id takes any simple value as
 * text, and the other text fields throw model::TypeError on a wrong type. Writing gives all eight
 * keys in a fixed order, with null for what is not set.
 */
#include "single_quoted_json.h"
#include "test_registry.h"

#include "model/phone_customer_offline_model.h"

#include <QTest>

using model::Json;
using model::PhoneCustomerOfflineModel;
using model::TypeError;

class TstPhoneCustomerOfflineModel : public QObject {
    Q_OBJECT

private slots:
    void deliveryFee_data() {
        QTest::addColumn<QString>("value"); // JSON of "delivery_fee"
        // Separates a fee of 0, which is a real value, from no fee; the fee column is ignored when
        // this is false.
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("fee");
        QTest::newRow("text 3.50") << "'3.50'" << true << 3.5;
        // Blanks around the number are allowed, so ' 4 ' gives 4.0.
        QTest::newRow("text with blanks") << "' 4 '" << true << 4.0;
        QTest::newRow("whole number") << "3" << true << 3.0;
        QTest::newRow("real") << "2.25" << true << 2.25;
        QTest::newRow("zero") << "0" << true << 0.0;
        // Unusable input leaves the field empty and does not throw, so one bad fee doesn't lose
        // the customer.
        QTest::newRow("word") << "'abc'" << false << 0.0;
        QTest::newRow("decimal comma") << "'3,50'" << false << 0.0;
        QTest::newRow("empty text") << "''" << false << 0.0;
        QTest::newRow("boolean") << "true" << false << 0.0;
        QTest::newRow("null") << "null" << false << 0.0;
        // A non-finite fee would poison the order total.
        QTest::newRow("NaN text") << "'NaN'" << false << 0.0;
        QTest::newRow("Infinity text") << "'Infinity'" << false << 0.0;
    }
    void deliveryFee() {
        QFETCH(QString, value);
        QFETCH(bool, present);
        QFETCH(double, fee);
        // arg() replaces every %1, so one row tests the fee and both coordinates with the same
        // value.
        const auto customer = PhoneCustomerOfflineModel::fromJson(
            parse(QStringLiteral("{'delivery_fee':%1,'lat':%1,'lng':%1}").arg(value)));
        QCOMPARE(customer.deliveryFee.has_value(), present);
        QCOMPARE(customer.lat.has_value(), present);
        QCOMPARE(customer.lng.has_value(), present);
        // The optional may be dereferenced only when it holds a value.
        if (present)
            QCOMPARE(*customer.deliveryFee, fee);
    }

    // The id becomes text in the spelling of its JSON value: 4.0 gives '4.0', not '4', and false
    // gives 'false'. Null is not turned into the word 'null' but stays null.
    void clientIdAnyValue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written"); // compact JSON
        QTest::newRow("number 42") << "42"
                                   << "'42'";
        QTest::newRow("text") << "'c-9'"
                              << "'c-9'";
        QTest::newRow("real") << "4.0"
                              << "'4.0'";
        QTest::newRow("boolean") << "false"
                                 << "'false'";
        QTest::newRow("null") << "null"
                              << "null";
    }
    void clientIdAnyValue() {
        QFETCH(QString, value);
        QFETCH(QString, written);
        const auto customer = PhoneCustomerOfflineModel::fromJson(
            parse(QStringLiteral("{'client_id':%1}").arg(value)));
        QCOMPARE(dumped(customer.toJson()["client_id"]), written);
    }

    // A phone sent as a number is refused, where client_id would take it as text. The top level
    // must be an object, so [] fails as well.
    void readFails_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("phone number") << "{'phone':400123}";
        QTest::newRow("name boolean") << "{'name':true}";
        QTest::newRow("email list") << "{'email':[]}";
        QTest::newRow("address object") << "{'address':{}}";
        QTest::newRow("not an object") << "[]";
    }
    void readFails() {
        QFETCH(QString, input);
        QVERIFY_THROWS_EXCEPTION(TypeError, PhoneCustomerOfflineModel::fromJson(parse(input)));
    }

    void writeForms() {
        QCOMPARE(dumped(PhoneCustomerOfflineModel{}.toJson()),
                 QStringLiteral("{'delivery_fee':null,'lat':null,'lng':null,'name':null,"
                                "'client_id':null,'email':null,'address':null,'phone':null}"));

        // The input keys run in the reverse of the written order, and the fee is text. It comes
        // out as the number 5.0, so the dump shows both the fixed order and the conversion.
        const auto customer = PhoneCustomerOfflineModel::fromJson(
            parse("{'phone':'0400','address':'1 Main St','email':'a@b.c','client_id':'9',"
                  "'name':'Ann','lng':151.2,'lat':-33.8,'delivery_fee':'5'}"));
        QCOMPARE(dumped(customer.toJson()),
                 QStringLiteral("{'delivery_fee':5.0,'lat':-33.8,'lng':151.2,'name':'Ann',"
                                "'client_id':'9','email':'a@b.c','address':'1 Main St',"
                                "'phone':'0400'}"));
        // The fee is now a number and no longer text, and must still read back to an equal
        // customer.
        QCOMPARE(PhoneCustomerOfflineModel::fromJson(customer.toJson()), customer);
    }
};

POS_TEST_CLASS(TstPhoneCustomerOfflineModel)
#include "tst_phone_customer_offline_model.moc"
