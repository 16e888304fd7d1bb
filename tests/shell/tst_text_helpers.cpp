/*
 * Table-driven checks of the order text helpers, the addon subtitle and the price parser. Each
 * _data method fills named rows, and its partner of the same name fetches the columns and compares
 * them once per row, so column names and types must match between the two. The rows pin exact
 * spelling, letter case and the fallback for unknown, empty or absent input.
 */
#include "test_registry.h"
#include "utils/enums.h"
#include "utils/price_format_util.h"
#include "utils/text_helpers.h"

#include <QTest>

#include <optional>

// Needed so that the enum values can be stored in test data columns and fetched back by type.
Q_DECLARE_METATYPE(OrderCategory)
Q_DECLARE_METATYPE(OrderType)

namespace {
// An optional without a value, as opposed to t(""), which holds an empty string; the subtitle rows
// rely on the two giving different results.
const std::optional<QString> absent;
std::optional<QString> t(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

class TestTextHelpers : public QObject {
    Q_OBJECT
private slots:
    // The helper runs while the rows are built, so enums of different types can share one string
    // column.
    void enumTextForms_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("category") << enumText(OrderCategory::dinein) << "OrderCategory.dinein";
        QTest::newRow("type") << enumText(OrderType::delivery) << "OrderType.delivery";
        QTest::newRow("status") << enumText(OrderStatusCategory::declinedOrCancelled)
                                << "OrderStatusCategory.declinedOrCancelled";
        QTest::newRow("phone list")
            << enumText(PhoneOrderListType::online) << "PhoneOrderListType.online";
        QTest::newRow("sync filter")
            << enumText(OfflineOrderSyncFilter::synced) << "OfflineOrderSyncFilter.synced";
        QTest::newRow("bell filter") << enumText(NonPosOrderNotificationFilter::unviewed)
                                     << "NonPosOrderNotificationFilter.unviewed";
        // The order-type toggles label a value with the part after the dot in capital case.
        QTest::newRow("toggle label")
            << toCapitalCase(enumText(OrderType::pickup).section(QLatin1Char('.'), 1)) << "Pickup";
    }
    void enumTextForms() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void categoryNames_data() {
        QTest::addColumn<OrderCategory>("category");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("display");
        QTest::newRow("phone") << OrderCategory::phone << "phone"
                               << "Phone Order";
        // The display name is a spelling of its own: "Dine-in" cannot be derived from "dinein" by
        // changing case.
        QTest::newRow("dinein") << OrderCategory::dinein << "dinein"
                                << "Dine-in";
        QTest::newRow("takeaway") << OrderCategory::takeaway << "takeaway"
                                  << "Takeaway";
    }
    void categoryNames() {
        QFETCH(OrderCategory, category);
        QFETCH(QString, lower);
        QFETCH(QString, display);
        QCOMPARE(lowerCaseName(category), lower);
        QCOMPARE(displayName(category), display);
    }

    // For a phone order the type decides the result, so delivery gives "delivery". Dine-in with
    // the same type stays "dinein", and takeaway with pickup stays "takeaway".
    void transactionTypeOfCart_data() {
        QTest::addColumn<OrderCategory>("category");
        QTest::addColumn<OrderType>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("phone pickup") << OrderCategory::phone << OrderType::pickup << "pickup";
        QTest::newRow("phone delivery")
            << OrderCategory::phone << OrderType::delivery << "delivery";
        QTest::newRow("dinein ignores type")
            << OrderCategory::dinein << OrderType::delivery << "dinein";
        QTest::newRow("takeaway") << OrderCategory::takeaway << OrderType::pickup << "takeaway";
    }
    void transactionTypeOfCart() {
        QFETCH(OrderCategory, category);
        QFETCH(OrderType, type);
        QFETCH(QString, expected);
        QCOMPARE(getOrderCategoryTranslated(category, type), expected);
    }

    // The phone flag decides the category of a pickup: true gives phone, false gives takeaway. For
    // a delivery the category is phone either way, and the flag only changes the label from
    // "Delivery" to "phone Delivery".
    void categoryAndLabelFromTransactionType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("isPhone");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("label");
        QTest::newRow("dinein") << "dinein" << true << "dinein"
                                << "dinein";
        QTest::newRow("capital Dinein is unknown") << "Dinein" << false << "dinein"
                                                   << "dinein";
        QTest::newRow("phone pickup") << "pickup" << true << "phone"
                                      << "phone Pickup";
        QTest::newRow("pickup counter") << "pickup" << false << "takeaway"
                                        << "takeaway";
        QTest::newRow("phone delivery") << "delivery" << true << "phone"
                                        << "phone Delivery";
        QTest::newRow("delivery not phone") << "delivery" << false << "phone"
                                            << "Delivery";
        QTest::newRow("takeaway") << "takeaway" << true << "takeaway"
                                  << "takeaway";
        // The category falls back to dinein while the label has a text of its own, so the two
        // helpers need not agree on a type.
        QTest::newRow("retail") << "retail" << false << "dinein"
                                << "Retail Order";
        QTest::newRow("empty") << "" << false << "dinein"
                               << "dinein";
    }
    void categoryAndLabelFromTransactionType() {
        QFETCH(QString, type);
        QFETCH(bool, isPhone);
        QFETCH(QString, category);
        QFETCH(QString, label);
        QCOMPARE(getOrderCategoryStringTranslated(type, isPhone), category);
        QCOMPARE(getOrderCategoryStringTranslatedToFormatedString(type, isPhone), label);
    }

    // The label itself is "phone Pickup" with a small p; capital case raises the first word and
    // leaves the second as it was.
    void phonePickupReadsCapitalisedOnReceipts() {
        QCOMPARE(toCapitalCase(getOrderCategoryStringTranslatedToFormatedString("pickup", true)),
                 QStringLiteral("Phone Pickup"));
    }

    void orderTypeFromString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OrderType>("expected");
        QTest::newRow("delivery") << "delivery" << OrderType::delivery;
        // The match is case-sensitive and unmatched text falls back to pickup, so a wrongly cased
        // delivery becomes a pickup without any error.
        QTest::newRow("Delivery is not delivery") << "Delivery" << OrderType::pickup;
        QTest::newRow("pickup") << "pickup" << OrderType::pickup;
        QTest::newRow("empty") << "" << OrderType::pickup;
    }
    void orderTypeFromString() {
        QFETCH(QString, text);
        QFETCH(OrderType, expected);
        QCOMPARE(getOrderTypeFromString(text), expected);
    }

    void capitalCase_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Letters after the first are lowered, so "HELLO" becomes "Hello" rather than staying as
        // it is.
        QTest::newRow("all capitals") << "HELLO WORLD"
                                      << "Hello World";
        QTest::newRow("empty") << ""
                               << "";
        // Blanks are kept one for one, so splitting into words and joining them with a single
        // blank would fail here.
        QTest::newRow("two blanks kept") << "a  b"
                                         << "A  B";
        QTest::newRow("leading and trailing blanks") << " phone pickup "
                                                     << " Phone Pickup ";
        QTest::newRow("one letter") << "x"
                                    << "X";
        // A leading digit takes the place of the capital: "3rd" stays as it is, while "ORDER"
        // becomes "Order".
        QTest::newRow("digits first") << "3rd ORDER"
                                      << "3rd Order";
    }
    void capitalCase() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(toCapitalCase(text), expected);
    }

    // In these rows require_addons picks the wording: an empty string means optional, "2" means
    // required, and absent or "1" gives the neutral "Choose any option". Then multi_option picks
    // the form within that wording, and the limit appears only for custom.
    void addonSubtitle_data() {
        QTest::addColumn<std::optional<QString>>("requireAddons");
        QTest::addColumn<std::optional<QString>>("multiOption");
        QTest::addColumn<std::optional<QString>>("multiOptionVal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("optional one") << t("") << t("one") << absent << "Choose any option";
        QTest::newRow("optional multiple")
            << t("") << t("multiple") << absent << "Choose any options";
        QTest::newRow("optional custom")
            << t("") << t("custom") << t("3") << "Choose any 3 options";
        QTest::newRow("required one") << t("2") << t("one") << absent << "Choose any 1";
        QTest::newRow("required multiple")
            << t("2") << t("multiple") << absent << "Choose at least 1 and more";
        QTest::newRow("required custom")
            << t("2") << t("custom") << t("4") << "Choose at least 1 and up to 4 options";
        // Absent must not be treated like the empty string, which gives "Choose any options" for
        // the same multi_option.
        QTest::newRow("require_addons absent")
            << absent << t("multiple") << absent << "Choose any option";
        QTest::newRow("other require_addons")
            << t("1") << t("multiple") << absent << "Choose any option";
        // The group is required, yet an unknown multi_option still drops to the neutral text.
        QTest::newRow("unknown multi_option")
            << t("2") << t("two") << absent << "Choose any option";
        // A custom group without its limit must not print a blank (or "null") count.
        QTest::newRow("optional custom without limit")
            << t("") << t("custom") << absent << "Choose any options";
        // The limit is a single blank rather than an empty string, and it counts as missing: the
        // text becomes that of "multiple" instead of "up to" a count.
        QTest::newRow("required custom with blank limit")
            << t("2") << t("custom") << t(" ") << "Choose at least 1 and more";
    }
    void addonSubtitle() {
        QFETCH(std::optional<QString>, requireAddons);
        QFETCH(std::optional<QString>, multiOption);
        QFETCH(std::optional<QString>, multiOptionVal);
        QFETCH(QString, expected);
        QCOMPARE(Utils::getTheSubTitle(requireAddons, multiOption, multiOptionVal), expected);
        // The helper also accepts an object with these three member names, so a local struct is
        // enough to check that both forms give the same text.
        struct Group {
            std::optional<QString> requireAddons, multiOption, multiOptionVal;
        };
        QCOMPARE(Utils::getTheSubTitle(Group{requireAddons, multiOption, multiOptionVal}),
                 expected);
    }

    void prettyPrice_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // The currency sign and the thousands comma are dropped before the number is read, which
        // leaves 1234.50.
        QTest::newRow("sign and thousands") << "$1,234.50" << 1234.5;
        QTest::newRow("plain") << "12" << 12.0;
        QTest::newRow("sign after blank") << "NZ$ 7.25" << 7.25;
        // Two stops make the whole text invalid, so the result is 0 and not a partial reading such
        // as 1.2.
        QTest::newRow("two stops") << "1.2.3" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no digits") << "free" << 0.0;
        QTest::newRow("lone stop") << "." << 0.0;
        // A refund keeps its sign, so summing a list does not count it as a sale.
        QTest::newRow("minus before sign") << "-$12.50" << -12.5;
        QTest::newRow("minus after sign") << "$-3.20" << -3.2;
        // A minus counts as a sign only ahead of the digits, so this stays positive.
        QTest::newRow("minus after digits is no sign") << "12.50-" << 12.5;
        QTest::newRow("minus alone") << "-" << 0.0;
        QTest::newRow("minus zero") << "-$0.00" << 0.0;
    }
    void prettyPrice() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        const double value = parsePrettyPriceValue(text);
        QCOMPARE(value, expected);
        // Negative zero compares equal to 0.0, so QCOMPARE alone would accept it for "-$0.00";
        // signbit tells the two apart. Real negatives such as -12.5 pass through the second half
        // of the condition, and only a zero with its sign set fails.
        QVERIFY(!std::signbit(value) || value != 0);
    }
};

POS_TEST_CLASS(TestTextHelpers)
#include "tst_text_helpers.moc"
