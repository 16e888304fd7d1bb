/*
 * Checks that logging::redact replaces secrets with *** and leaves the rest of a log line as it
 * was. Secrets are recognised in two ways: by the name of the field that holds them, in query
 * strings, forms and JSON, or by a value registered beforehand, wherever it appears. Registered
 * values outlast a call, so the set is emptied around every test.
 */
#include "utils/log_redactor.h"

#include "test_registry.h"

#include <QTest>

// The test data is defined after the class: moc's scanner loses its way in raw strings full of
// escaped quotes.
class LogRedactorTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each table row too. Otherwise "abc", registered by one
    // row, would also be masked in the rows after it.
    void init() { logging::clearSecrets(); }
    void cleanup() { logging::clearSecrets(); }
    void redact_data();
    void redact();
    void removedSecret();
};

void LogRedactorTest::redact_data() {
    QTest::addColumn<QStringList>("secrets"); // registered before the call
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    // The value is masked up to the next & or #, so the fragment survives.
    QTest::newRow("query string")
        << none << "url: https://h/pos/api/login?pos_keys=abc&username=bob&password=p%2Bw#x"
        << "url: https://h/pos/api/login?pos_keys=***&username=bob&password=***#x";
    QTest::newRow("form body") << none << "item_id=1&pos_key=K1&notes=a%20b&google_api_key=G-9"
                               << "item_id=1&pos_key=***&notes=a%20b&google_api_key=***";
    // token is a secret name but sessiontoken is not, so names must be compared whole and not by
    // their ending.
    QTest::newRow("maps query key and session token")
        << none << "input=Main%20St&key=AIza123&sessiontoken=u-u-i-d&token=t0"
        << "input=Main%20St&key=***&sessiontoken=u-u-i-d&token=***";
    QTest::newRow("names that only end in a secret key")
        << none << "monkey=1&passkey_hint=2&my_password=3&pos_keys_count=4"
        << "monkey=1&passkey_hint=2&my_password=3&pos_keys_count=4";
    QTest::newRow("key case does not matter") << none << "PASSWORD=x&Pos_Keys=y"
                                              << "PASSWORD=***&Pos_Keys=***";
    // An empty value is masked as well, so the output does not show that the field was blank.
    QTest::newRow("empty value") << none << "password=&lang=en"
                                 << "password=***&lang=en";
    // The escaped quote must not end the value, while the quote after the escaped backslash must.
    // Spaces around the colon are kept.
    QTest::newRow("json text")
        << none << R"({"pos_key":"abc","name":"x","password" : "a\"b\\","merchant_id":"7"})"
        << R"({"pos_key":"***","name":"x","password" : "***","merchant_id":"7"})";
    // Numbers and flags become a quoted "***", which keeps the line valid JSON.
    QTest::newRow("json number and flag") << none << R"({"pos_keys":12345,"token":true,"code":1})"
                                          << R"({"pos_keys":"***","token":"***","code":1})";
    QTest::newRow("json null stays") << none << R"({"password":null})"
                                     << R"({"password":null})";
    // In the inner text \" delimits values and \\\" is a quote within one, so the password is
    // masked past its inner quote and the outer string stays intact.
    QTest::newRow("json text inside a json string")
        << none
        << R"({"payload":"{\"pos_keys\":\"abc\",\"note\":\"say \\\"hi\\\"\",\"password\":\"p\\\"w\"}"})"
        << R"({"payload":"{\"pos_keys\":\"***\",\"note\":\"say \\\"hi\\\"\",\"password\":\"***\"}"})";
    QTest::newRow("preference keys")
        << none << R"({"mapsApiKey":"AIza","merchantKey":"MK","isSignedIn":true})"
        << R"({"mapsApiKey":"***","merchantKey":"***","isSignedIn":true})";
    QTest::newRow("registered value, plain")
        << QStringList{"MK-123"} << "merchant key is MK-123 (MK-123)"
        << "merchant key is *** (***)";
    // The field name x is no secret, so only the encoded form of the registered value can match.
    QTest::newRow("registered value, percent-encoded")
        << QStringList{"a+b/c d"} << "payload x=a%2Bb%2Fc%20d&y=1"
        << "payload x=***&y=1";
    QTest::newRow("registered value, escaped in json")
        << QStringList{R"(q"w)"} << R"({"note":"q\"w"})"
        << R"({"note":"***"})";
    // The shorter value is registered first on purpose: replacing it first would turn abcdef into
    // ***def and show the rest.
    QTest::newRow("registered value that contains another")
        << QStringList{"abc", "abcdef"} << "abcdef abc"
        << "*** ***";
    // An empty text matches at every position, so using it would scatter *** through the line.
    QTest::newRow("empty registered value is ignored") << QStringList{""} << "nothing secret here"
                                                       << "nothing secret here";
    QTest::newRow("nothing to hide") << none << "response.statusCode from api is: 200"
                                     << "response.statusCode from api is: 200";
}

void LogRedactorTest::redact() {
    QFETCH(QStringList, secrets);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    for (const auto& secret : secrets)
        logging::addSecret(secret);
    QCOMPARE(logging::redact(input), expected);
}

// A value stops being masked once removed (a new merchant key replaces the old one).
void LogRedactorTest::removedSecret() {
    logging::addSecret(QStringLiteral("OLD-KEY"));
    logging::addSecret(QStringLiteral("NEW-KEY"));
    // NEW-KEY must stay masked, which shows that removal takes out one value and not the whole
    // set.
    logging::removeSecret(QStringLiteral("OLD-KEY"));
    QCOMPARE(logging::redact(QStringLiteral("OLD-KEY NEW-KEY")), QStringLiteral("OLD-KEY ***"));
}

POS_TEST_CLASS(LogRedactorTest)
#include "tst_log_redactor.moc"
