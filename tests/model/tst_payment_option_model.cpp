/*
 * Checks which payment option JSON is accepted and that writing it yields all four keys, with null
 * for what was absent. Reading is lenient about missing and null values but strict about types,
 * and the written form must read back to an equal option.
 */
#include "single_quoted_json.h"
#include "test_registry.h"

#include "model/payment_option_model.h"

#include <QTest>

using model::Json;
using model::PaymentOptionModel;
using model::TypeError;

class TstPaymentOptionModel : public QObject {
    Q_OBJECT

private slots:
    void read_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");
        // An absent key and an explicit null end up the same; the "nulls" row gives identical
        // output.
        QTest::newRow("empty object is no method")
            << "{}"
            << "{'payment_code':null,'payment_name':null,'payment_logo':null,'is_enabled_offline':"
               "null}";
        QTest::newRow("cash without logo") << "{'payment_code':'cash','payment_name':'cash'}"
                                           << "{'payment_code':'cash','payment_name':'cash','"
                                              "payment_logo':null,'is_enabled_offline':null}";
        // The flag stays the integer 1 and is not turned into a boolean.
        QTest::newRow("full") << "{'payment_code':'windcave','payment_name':'Card','payment_logo':'"
                                 "https://x/l.png','is_enabled_offline':1}"
                              << "{'payment_code':'windcave','payment_name':'Card','payment_logo':'"
                                 "https://x/l.png','is_enabled_offline':1}";
        QTest::newRow("nulls") << "{'payment_code':null,'is_enabled_offline':null}"
                               << "{'payment_code':null,'payment_name':null,'payment_logo':null,'"
                                  "is_enabled_offline':null}";
    }
    void read() {
        QFETCH(QString, input);
        QFETCH(QString, written);
        const PaymentOptionModel option = PaymentOptionModel::fromJson(parse(input));
        // Compared as text, so the key order and the written nulls count as well.
        QCOMPARE(dumped(option.toJson()), written);
        QCOMPARE(PaymentOptionModel::fromJson(option.toJson()), option);
    }

    // Callers can recognise "no method" by comparing with a default-made option.
    void emptyObjectIsNoMethod() {
        QCOMPARE(PaymentOptionModel::fromJson(Json::object()), PaymentOptionModel{});
    }

    // The flag must be a JSON integer. '1', 1.0 and true all throw, even though 1.0 equals 1 in
    // value, because the type is what counts.
    void readFails_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("is_enabled_offline text") << "{'is_enabled_offline':'1'}";
        QTest::newRow("is_enabled_offline real") << "{'is_enabled_offline':1.0}";
        QTest::newRow("is_enabled_offline boolean") << "{'is_enabled_offline':true}";
        QTest::newRow("payment_code number") << "{'payment_code':5}";
        QTest::newRow("payment_logo list") << "{'payment_logo':[]}";
    }
    void readFails() {
        QFETCH(QString, input);
        QVERIFY_THROWS_EXCEPTION(TypeError, PaymentOptionModel::fromJson(parse(input)));
    }
};

POS_TEST_CLASS(TstPaymentOptionModel)
#include "tst_payment_option_model.moc"
