/*
 * Checks how a customer record is read from the back end's JSON and which parts of it are written
 * out again. The reader keeps the secret fields in the record, while the written form drops them,
 * so a customer read back equals the first one only after the secrets are copied over. The tables
 * change one key of a full customer at a time, which separates tolerated values, such as null for
 * a city, from those refused with a TypeError.
 */
#include "single_quoted_json.h"
#include "test_registry.h"

#include "model/customer_details_model.h"

#include <QTest>

using model::CustomerDetailsModel;
using model::Json;
using model::TypeError;

namespace {

// The keys toJson() must leave out. A new secret also needs a value in fullCustomer(), an entry
// among the values searched for in writtenFormLeavesSecretsOut(), and a line there that copies it
// back before the last comparison.
const char* const kSecretKeys[] = {"password", "lost_password_token", "token",
                                   "mobile_verification_code", "email_verification_code"};

// A customer as "/ListCustomers" sends one, every key set, secrets included.
Json fullCustomer() {
    // The keys stand in the order toJson() writes them. Each secret has a value that occurs
    // nowhere else in the object, so a text search for it cannot match another field.
    return parse(
        "{'client_id':'7','merchant_id':'2','social_strategy':'web','first_name':'Ann',"
        "'last_name':'Lee','email_address':'ann@example.com','password':'pw-hash-1',"
        "'street':'1 Main St','city':'Sydney','state':'NSW','zipcode':'2000',"
        "'country_code':'AU','location_name':'Home','contact_phone':'0400',"
        "'lost_password_token':'lpt-2','date_created':'2024-01-01','date_modified':'',"
        "'last_login':'','ip_address':'10.0.0.1','status':'active','token':'tok-3',"
        "'mobile_verification_code':'mvc-4','mobile_verification_date':'','custom_field1':'',"
        "'custom_field2':'','avatar':'','email_verification_code':'evc-5','is_guest':'0',"
        "'device_platform':'','device_id':'','enabled_push':'1','registration_type':'',"
        "'verify_code_requested':'','single_app_merchant_id':'','social_id':'',"
        "'payment_customer_id':'','single_app_device_uiid':'','payment_customer_type':'',"
        "'author_url':'https://a/x.png','available_points':12.5,'available_points_label':'12 "
        "pts'}");
}

} // namespace

class TstCustomerDetailsModel : public QObject {
    Q_OBJECT

private slots:
    // Shows that client_id is enough: the absent keys leave their fields as a default-constructed
    // record has them.
    void onlyClientId() {
        const CustomerDetailsModel customer =
            CustomerDetailsModel::fromJson(parse("{'client_id':'7'}"));
        CustomerDetailsModel expected;
        expected.clientId = QStringLiteral("7");
        QCOMPARE(customer, expected);
        // These defaults are spelled out because the comparison above builds both sides from the
        // same class and would still pass if a default changed.
        QVERIFY(customer.authorUrl.is_null());
        QCOMPARE(customer.availablePoints, 0.0);
        QCOMPARE(customer.authorUrlText(), QString());
    }

    void readAll() {
        const CustomerDetailsModel customer = CustomerDetailsModel::fromJson(fullCustomer());
        QCOMPARE(customer.emailAddress, QStringLiteral("ann@example.com"));
        // Qt compares a null QString and an empty one as equal, so this accepts either.
        QCOMPARE(customer.paymentCustomerType, QString());
        QCOMPARE(customer.availablePointsLabel, QStringLiteral("12 pts"));
        // The secrets are read and kept for this run.
        QCOMPARE(customer.password, QStringLiteral("pw-hash-1"));
        QCOMPARE(customer.token, QStringLiteral("tok-3"));
        QCOMPARE(customer.emailVerificationCode, QStringLiteral("evc-5"));
    }

    void writtenFormLeavesSecretsOut() {
        const CustomerDetailsModel customer = CustomerDetailsModel::fromJson(fullCustomer());
        const Json written = customer.toJson();

        Json expected = fullCustomer();
        for (const char* key : kSecretKeys)
            expected.erase(key);
        QCOMPARE(written.dump(), expected.dump()); // the back end's order, secrets removed
        const QString text = dumped(written);
        // This search does not depend on kSecretKeys. If a key were missing from that list and
        // also written by toJson(), it would stand in both dumps above and the comparison would
        // pass; here its value would still be found.
        for (const char* secret : {"pw-hash-1", "lpt-2", "tok-3", "mvc-4", "evc-5"})
            QVERIFY2(!text.contains(QLatin1String(secret)), secret);

        CustomerDetailsModel again = CustomerDetailsModel::fromJson(written);
        QCOMPARE(again.password, QString());
        // Only the five secrets are copied over, so the final comparison fails if the written form
        // lost another field.
        again.password = customer.password;
        again.lostPasswordToken = customer.lostPasswordToken;
        again.token = customer.token;
        again.mobileVerificationCode = customer.mobileVerificationCode;
        again.emailVerificationCode = customer.emailVerificationCode;
        QCOMPARE(again, customer);
    }

    // A row changes one key but states the outcome for both the points and the author URL. The one
    // it leaves alone keeps the value from fullCustomer(), 12.5 points or the https text.
    void values_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON; "-" removes the key
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("authorUrl"); // written back, compact JSON
        QTest::addColumn<QString>("authorUrlText");

        QTest::newRow("points whole") << "available_points"
                                      << "12" << 12.0 << "'https://a/x.png'"
                                      << "https://a/x.png";
        // Null and absent points both read as 0.0, so the record does not tell a missing balance
        // from an empty one.
        QTest::newRow("points null") << "available_points"
                                     << "null" << 0.0 << "'https://a/x.png'"
                                     << "https://a/x.png";
        QTest::newRow("points absent") << "available_points"
                                       << "-" << 0.0 << "'https://a/x.png'"
                                       << "https://a/x.png";
        QTest::newRow("author_url number") << "author_url"
                                           << "5" << 12.5 << "5"
                                           << "5";
        // author_url keeps whatever JSON it was given and writes it back unchanged.
        // authorUrlText() gives a text value without quotes, other values as compact JSON, and
        // null as empty text.
        QTest::newRow("author_url object") << "author_url"
                                           << "{'a':1}" << 12.5 << "{'a':1}"
                                           << "{'a':1}";
        QTest::newRow("author_url null") << "author_url"
                                         << "null" << 12.5 << "null"
                                         << "";
        // An absent URL is held as null and written as null, so the written form has the key
        // although the input did not.
        QTest::newRow("author_url absent") << "author_url"
                                           << "-" << 12.5 << "null"
                                           << "";
        QTest::newRow("text null is empty") << "city"
                                            << "null" << 12.5 << "'https://a/x.png'"
                                            << "https://a/x.png";
    }
    void values() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(double, points);
        QFETCH(QString, authorUrl);
        QFETCH(QString, authorUrlText);
        Json input = fullCustomer();
        if (value == QLatin1String("-"))
            input.erase(key.toStdString());
        else
            input[key.toStdString()] = parse(value);
        const CustomerDetailsModel customer = CustomerDetailsModel::fromJson(input);
        QCOMPARE(customer.availablePoints, points);
        QCOMPARE(dumped(customer.toJson()["author_url"]), authorUrl);
        // For an object authorUrlText() returns JSON with double quotes, which are turned into the
        // table's single quotes here; dumped() does the same for the line above.
        QCOMPARE(customer.authorUrlText().replace(QLatin1Char('"'), QLatin1Char('\'')),
                 authorUrlText);
        // The city row has no column for its own outcome, so the field is checked here.
        if (key == QLatin1String("city"))
            QCOMPARE(customer.city, QString());
    }

    void readFails_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON; "-" removes the key
        QTest::newRow("client_id number") << "client_id"
                                          << "7";
        // Null is an error for the required client_id, although the same null in city reads as
        // empty text.
        QTest::newRow("client_id null") << "client_id"
                                        << "null";
        QTest::newRow("client_id absent") << "client_id"
                                          << "-";
        QTest::newRow("contact_phone number") << "contact_phone"
                                              << "400";
        QTest::newRow("is_guest boolean") << "is_guest"
                                          << "false";
        QTest::newRow("password number") << "password"
                                         << "1234";
        // Points take a JSON number or null. The text "12" is not converted, and neither is a
        // boolean.
        QTest::newRow("available_points text") << "available_points"
                                               << "'12'";
        QTest::newRow("available_points boolean") << "available_points"
                                                  << "true";
        QTest::newRow("available_points_label number") << "available_points_label"
                                                       << "12";
    }
    void readFails() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json input = fullCustomer();
        if (value == QLatin1String("-"))
            input.erase(key.toStdString());
        else
            input[key.toStdString()] = parse(value);
        QVERIFY_THROWS_EXCEPTION(TypeError, CustomerDetailsModel::fromJson(input));
    }
};

POS_TEST_CLASS(TstCustomerDetailsModel)
#include "tst_customer_details_model.moc"
