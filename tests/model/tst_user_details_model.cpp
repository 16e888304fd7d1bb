/*
 * Tests the details of a signed-in user: strict reading, writing back, and the role derived from
 * the type text. loginDetails() supplies a fresh valid object that the failure tests damage in one
 * key, after which the read must raise TypeError. The error text is tested as well, because the
 * object holds a key that must not appear in it.
 */
#include "single_quoted_json.h"
#include "test_registry.h"

#include "model/user_details_model.h"

#include <QTest>

using model::Json;
using model::TypeError;
using model::UserDetailsModel;

namespace {

Json loginDetails() {
    return parse("{'merchant_id':'12','name':'Ann','type':'Cashier','pos_key':'pk-secret',"
                 "'contact_email':'ann@example.com','pos_user_id':'34'}");
}

} // namespace

class TstUserDetailsModel : public QObject {
    Q_OBJECT

private slots:
    void readAndWrite() {
        const UserDetailsModel user = UserDetailsModel::fromJson(loginDetails());
        QCOMPARE(user.posKey, QStringLiteral("pk-secret"));
        QCOMPARE(user.posUserId, QStringLiteral("34"));
        QCOMPARE(user.toJson().dump(), loginDetails().dump());
        QCOMPARE(UserDetailsModel::fromJson(user.toJson()), user);
        // The empty user (nobody signed in) survives the stored form too.
        QCOMPARE(UserDetailsModel::fromJson(UserDetailsModel{}.toJson()), UserDetailsModel{});
    }

    // The rows cover each of the six keys once, so a field that began to accept other kinds of
    // value or a missing key would be noticed.
    void readFails_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON; "-" removes the key
        QTest::newRow("merchant_id number") << "merchant_id"
                                            << "12";
        QTest::newRow("pos_key absent") << "pos_key"
                                        << "-";
        QTest::newRow("name null") << "name"
                                   << "null";
        QTest::newRow("type boolean") << "type"
                                      << "true";
        QTest::newRow("pos_user_id number") << "pos_user_id"
                                            << "34";
        QTest::newRow("contact_email object") << "contact_email"
                                              << "{}";
    }
    void readFails() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json input = loginDetails();
        // The dash marks removal and is no JSON value, so it must not reach parse().
        if (value == QLatin1String("-"))
            input.erase(key.toStdString());
        else
            input[key.toStdString()] = parse(value);
        QVERIFY_THROWS_EXCEPTION(TypeError, UserDetailsModel::fromJson(input));
    }

    void readFailureNamesNoSecret() {
        // The failure text may reach a log line: it names the key, never a value.
        Json input = loginDetails();
        // The number raises the error while pos_key still holds its text, so a message that quoted
        // the whole input would fail the check below.
        input["pos_user_id"] = 34;
        try {
            UserDetailsModel::fromJson(input);
            // Without this line, a read that does not throw would pass the test. QFAIL records the
            // failure and returns from the slot.
            QFAIL("expected a type error");
        } catch (const TypeError& error) {
            QVERIFY(!QString::fromUtf8(error.what()).contains(QLatin1String("pk-secret")));
        }
    }

    // Letter case is ignored but blanks are not trimmed. An empty or unmatched type is neither
    // cashier nor waiter, so callers cannot take one answer as the opposite of the other.
    void userType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("cashier");
        QTest::addColumn<bool>("waiter");
        QTest::newRow("Cashier") << "Cashier" << true << false;
        QTest::newRow("cashier") << "cashier" << true << false;
        QTest::newRow("WAITER") << "WAITER" << false << true;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("padded") << " waiter" << false << false;
    }
    void userType() {
        QFETCH(QString, type);
        QFETCH(bool, cashier);
        QFETCH(bool, waiter);
        UserDetailsModel user;
        user.type = type;
        QCOMPARE(user.isCashier(), cashier);
        QCOMPARE(user.isWaiter(), waiter);
    }
};

POS_TEST_CLASS(TstUserDetailsModel)
#include "tst_user_details_model.moc"
