/*
 * Checks the rules that decide what the home screen loads, shows and answers to a tap, by calling
 * functions of the home namespace with plain values and comparing what they return. Where a test
 * has a partner ending in _data, QTest runs the partner first to fill a table, then runs the test
 * once per row, and QFETCH takes the cells by column name. The small builders at the top make
 * prices and expected loads for those rows. No window, database or event loop is set up here, and
 * the rows share no state, so a failing row points at one rule.
 */
#include "providers/home/home_rules.h"
#include "test_registry.h"

#include <QTest>

using home::CategoriesContent;
using home::GridContent;
using home::SelectorTap;
using home::StartupLoads;

// A table cell travels through QVariant, so the types used as columns below are declared as
// metatypes. The macro has to stand outside any namespace and ahead of the first addColumn or
// QFETCH that uses the type.
Q_DECLARE_METATYPE(home::StartupLoads)
Q_DECLARE_METATYPE(home::GridContent)
Q_DECLARE_METATYPE(home::SelectorTap)
Q_DECLARE_METATYPE(home::CategoriesContent)
Q_DECLARE_METATYPE(QList<model::Price>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// A null regular or formattedDiscount leaves that field as the model made it. The defaults
// describe a price without a "per" amount: variable "0" adds nothing to the text, whatever the
// size says.
model::Price price(const char* regular, std::optional<double> discount, const char* formatted,
                   const char* formattedDiscount = nullptr, const char* size = "Regular",
                   const char* variable = "0") {
    model::Price p;
    if (regular)
        p.price = QString::fromLatin1(regular);
    // Handed on as an optional, so that rows can tell an absent discount from one of 0.0. The
    // tables expect both to count as no discount.
    p.discountPrice = discount;
    p.formattedPrice = QString::fromLatin1(formatted);
    if (formattedDiscount)
        p.formattedDiscountPrice = QString::fromLatin1(formattedDiscount);
    p.size = QString::fromLatin1(size);
    p.variablePrice = QString::fromLatin1(variable);
    return p;
}

// Builds an expected result: the first flag moves four loads together, the second only the
// refresh.
StartupLoads loads(bool tables, bool refresh) {
    StartupLoads l;
    l.tables = l.customers = l.merchantInfo = l.paymentOptions = tables;
    l.refresh = refresh;
    // On in every expected result, so even the row named "nothing" requires the printer stream.
    l.printerStream = true;
    return l;
}

} // namespace

// The class is declared in a .cpp file, so the moc output has to be included at the end for
// Q_OBJECT to link. QTest finds the private slots by name; renaming a test without its _data
// partner parts it from its table.
class HomeRulesTest : public QObject {
    Q_OBJECT
private slots:
    // A refresh is expected only when all three conditions meet: from the login, with initial
    // loads wanted, and sync not succeeded. With loadInitialData false nothing is refreshed even
    // after a login.
    void startupLoads_data() {
        QTest::addColumn<bool>("fromLogin");
        QTest::addColumn<bool>("loadInitialData");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<StartupLoads>("expected");
        QTest::newRow("login, sync succeeded: loads, no refresh")
            << true << true << true << loads(true, false);
        QTest::newRow("login, sync not succeeded: loads and refresh")
            << true << true << false << loads(true, true);
        QTest::newRow("start-up chooser: loads, never a refresh")
            << false << true << false << loads(true, false);
        QTest::newRow("compact switch: nothing") << false << false << false << loads(false, false);
        QTest::newRow("no loads wins over the login")
            << true << false << false << loads(false, false);
    }
    void startupLoads() {
        QFETCH(bool, fromLogin);
        QFETCH(bool, loadInitialData);
        QFETCH(bool, synced);
        QFETCH(StartupLoads, expected);
        QCOMPARE(home::startupLoads(fromLogin, loadInitialData, synced), expected);
    }

    // The two connection flags have opposite senses: wasOffline is true for offline, now is true
    // for online. So true, true is a connection regained and false, false is one lost.
    void banner_data() {
        QTest::addColumn<bool>("wasOffline");
        QTest::addColumn<bool>("now");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("pendingPhone");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<std::optional<bool>>("banner");
        // The empty optional means the banner stays as it is, which differs from false, which
        // hides it.
        const std::optional<bool> unchanged;
        QTest::newRow("back with orders")
            << true << true << true << false << true << std::optional<bool>(true);
        QTest::newRow("back with phone orders")
            << true << true << false << true << true << std::optional<bool>(true);
        QTest::newRow("back with nothing queued")
            << true << true << false << false << true << unchanged;
        // Losing the connection hides the banner though both kinds of orders are pending, and the
        // pending orders are not even asked for.
        QTest::newRow("lost: hidden")
            << false << false << true << true << false << std::optional<bool>(false);
        QTest::newRow("still offline") << true << false << true << true << false << unchanged;
        QTest::newRow("still online") << false << true << true << true << false << unchanged;
    }
    void banner() {
        QFETCH(bool, wasOffline);
        QFETCH(bool, now);
        QFETCH(bool, pending);
        QFETCH(bool, pendingPhone);
        QFETCH(bool, asks);
        QFETCH(std::optional<bool>, banner);
        QCOMPARE(home::bannerAsksPending(wasOffline, now), asks);
        QCOMPARE(home::bannerAfterChange(wasOffline, now, pending, pendingPhone), banner);
    }

    // With 0 items, itemListEmpty tells a category fetched and found empty from one not fetched
    // yet. Only the latter gets the six placeholders.
    void grid_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("itemListEmpty");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<int>("searched");
        QTest::addColumn<GridContent>("expected");
        QTest::newRow("not fetched: six placeholders")
            << 0 << false << false << 0 << GridContent{6, true, false};
        // The 40 search results are ignored here: placeholders win over a search until items are
        // fetched.
        QTest::newRow("not fetched, searching: still placeholders")
            << 0 << false << true << 40 << GridContent{6, true, false};
        QTest::newRow("empty category: empty grid")
            << 0 << true << false << 0 << GridContent{0, false, false};
        QTest::newRow("items") << 7 << false << false << 3 << GridContent{7, false, false};
        // While searching, the count comes from the results, so 3 replaces the category's 7.
        QTest::newRow("search results") << 7 << false << true << 3 << GridContent{3, false, true};
        QTest::newRow("search without results")
            << 7 << false << true << 0 << GridContent{0, false, true};
    }
    void grid() {
        QFETCH(int, items);
        QFETCH(bool, itemListEmpty);
        QFETCH(bool, searching);
        QFETCH(int, searched);
        QFETCH(GridContent, expected);
        QCOMPARE(home::gridContent(items, itemListEmpty, searching, searched), expected);
    }

    void categories_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("count");
        QTest::addColumn<CategoriesContent>("expected");
        QTest::newRow("loading, none yet") << true << 0 << CategoriesContent::Placeholders;
        QTest::newRow("none, not loading") << false << 0 << CategoriesContent::EmptyText;
        // Categories already held stay on show during a reload; placeholders need both loading and
        // a count of 0.
        QTest::newRow("held while reloading") << true << 3 << CategoriesContent::Chips;
        QTest::newRow("held") << false << 3 << CategoriesContent::Chips;
    }
    void categories() {
        QFETCH(bool, loading);
        QFETCH(int, count);
        QFETCH(CategoriesContent, expected);
        QCOMPARE(home::categoriesContent(loading, count), expected);
    }

    // Both counts must be 0; either one above 0 is enough to turn the message off.
    void compactNoItems() {
        QVERIFY(home::compactListShowsNoItems(0, 0));
        QVERIFY(!home::compactListShowsNoItems(0, 2));
        QVERIFY(!home::compactListShowsNoItems(4, 0));
    }

    void selectorVisibility_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("visible");
        QTest::newRow("cashier") << true << "cashier" << true;
        QTest::newRow("waiter") << true << "waiter" << false;
        // The capital letter must not let a waiter see the selector.
        QTest::newRow("Waiter in capitals") << true << "Waiter" << false;
        QTest::newRow("settings not loaded") << false << "cashier" << false;
    }
    void selectorVisibility() {
        QFETCH(bool, loaded);
        QFETCH(QString, type);
        QFETCH(bool, visible);
        QCOMPARE(home::selectorVisible(loaded, type), visible);
    }

    // The expected flags are, in order, the sound, the tap taking effect and the refusal.
    void selectorTap_data() {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("cartEmpty");
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("onMark");
        QTest::addColumn<SelectorTap>("expected");
        // Kept as int so the column needs no metatype; the test casts it back to OrderCategory.
        const int phone = int(OrderCategory::phone);
        const int dinein = int(OrderCategory::dinein);
        // The current category is dine-in throughout.
        QTest::newRow("enabled, other pill")
            << true << true << phone << false << SelectorTap{true, true, false};
        QTest::newRow("enabled, current pill reloads")
            << true << true << dinein << false << SelectorTap{true, true, false};
        QTest::newRow("enabled, other mark")
            << true << true << phone << true << SelectorTap{true, true, false};
        // The mark of the current category is silent, while its pill reloads.
        QTest::newRow("enabled, current mark: nothing")
            << true << true << dinein << true << SelectorTap{};
        QTest::newRow("lines in the cart, other: refusal")
            << true << false << phone << false << SelectorTap{true, false, true};
        QTest::newRow("lines in the cart, current: sound only")
            << true << false << dinein << false << SelectorTap{true, false, false};
        // Once the selector is disabled, a tap on the mark gives the same answer as one on the
        // pill.
        QTest::newRow("lines in the cart, mark goes to the pill")
            << true << false << phone << true << SelectorTap{true, false, true};
        QTest::newRow("switch off, empty cart: refusal")
            << false << true << phone << false << SelectorTap{true, false, true};
    }
    void selectorTap() {
        QFETCH(bool, switchOn);
        QFETCH(bool, cartEmpty);
        QFETCH(int, option);
        QFETCH(bool, onMark);
        QFETCH(SelectorTap, expected);
        // The row passes through both rules: enabled needs the switch on and an empty cart, and
        // radioOptionTap then works from that one flag.
        const bool enabled = home::selectorEnabled(switchOn, cartEmpty);
        QCOMPARE(home::radioOptionTap(enabled, OrderCategory(option), OrderCategory::dinein,
                                      onMark ? home::RadioPart::Mark : home::RadioPart::Pill),
                 expected);
    }

    // Unlike a disabled pill, a refused dropdown makes no sound. The extra parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    void dropdownTap() {
        QCOMPARE(home::dropdownTap(true), (SelectorTap{true, true, false}));
        QCOMPARE(home::dropdownTap(false), (SelectorTap{false, false, true}));
    }

    // Prices compete by what is paid: the discount price if there is one, otherwise the regular
    // price. In the first row 5 beats 10, and the text is the winner's own formatted string after
    // "From".
    void lowestPrice_data() {
        QTest::addColumn<QList<model::Price>>("prices");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("discounted");
        QTest::newRow("discounted 5 (regular 8) beside a plain 10")
            << QList<model::Price>{price("8", 5.0, "$8.00", "$5.00", "Small"),
                                   price("10", 0.0, "$10.00", nullptr, "Large")}
            << "From $5.00" << true;
        QTest::newRow("plain 10 before a discounted 5")
            << QList<model::Price>{price("10", 0.0, "$10.00", nullptr, "Large"),
                                   price("8", 5.0, "$8.00", "$5.00", "Small")}
            << "From $5.00" << true;
        QTest::newRow("8 and 5 without discount")
            << QList<model::Price>{price("8", 0.0, "$8.00"), price("5", 0.0, "$5.00")}
            << "From $5.00" << false;
        // The flag belongs to the winner alone: 7 after discount loses to a plain 6, so discounted
        // is false although the list holds a discount.
        QTest::newRow("discounted first, plain second cheaper")
            << QList<model::Price>{price("9", 7.0, "$9.00", "$7.00"), price("6", 0.0, "$6.00")}
            << "From $6.00" << false;
        QTest::newRow("absent discount is none")
            << QList<model::Price>{price("4", std::nullopt, "$4.00"), price("6", 0.0, "$6.00")}
            << "From $4.00" << false;
        // On equal prices the later entry wins, and the HTML entity &#36; comes out as a dollar
        // sign.
        QTest::newRow("tie: the later one")
            << QList<model::Price>{price("5", 0.0, "&#36;5.00 a"), price("5", 0.0, "&#36;5.00 b")}
            << "From $5.00 b" << false;
        // A variable amount of "100" with size "g" adds "per 100 g".
        QTest::newRow("per form") << QList<model::Price>{price("4.5", 0.0, "$4.50", nullptr, "g",
                                                               "100")}
                                  << "From $4.50 per 100 g" << false;
        // "abc" counts as 0, which is below 3, so its formatted text is the one shown.
        QTest::newRow("unreadable price reads 0")
            << QList<model::Price>{price("3", 0.0, "$3.00"), price("abc", 0.0, "$?")} << "From $?"
            << false;
    }
    void lowestPrice() {
        QFETCH(QList<model::Price>, prices);
        QFETCH(QString, text);
        QFETCH(bool, discounted);
        const std::optional<home::LowestPriceText> shown = home::lowestPriceText(prices);
        // QVERIFY leaves the test on failure, so the optional is not dereferenced when empty.
        QVERIFY(shown.has_value());
        QCOMPARE(shown->text, text);
        QCOMPARE(shown->discounted, discounted);
    }

    // An empty list gives an empty optional from both functions, not a price of 0.
    void noPricesNoLowest() {
        QVERIFY(!home::lowestPrice({}).has_value());
        QVERIFY(!home::lowestPriceText({}).has_value());
    }
};

POS_TEST_CLASS(HomeRulesTest)
#include "tst_home_rules.moc"
