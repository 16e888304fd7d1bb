/*
 * Replays cashier taps against a real order provider and compares the running price, the last
 * feedback message and the stored add-on choice with worked figures. The second test class leaves
 * the provider out and calls the cart rules directly: whether an item may be added, how a deal is
 * labelled and which amount is read from its price text. Most tests come in pairs, where a slot
 * ending in _data fills a table and its partner runs once per row. Each run builds its own fixture
 * or selection, so no row depends on the choices of the one before it.
 */
#include "cart_fixture.h"
#include "providers/order/product_selection.h"
#include "test_registry.h"

#include <QTest>

#include <cmath>

namespace {

// The formatted text carries the dollar sign, so the running price has to read the amount back out
// of text such as "$5.00". The default variable price "0" makes a sized entry; a number above 0 is
// the reference quantity that the price is for.
model::Price entry(const QString& price, const QString& size, const QString& variable = "0") {
    model::Price p;
    p.price = price;
    p.formattedPrice = "$" + price;
    p.size = size;
    p.variablePrice = variable;
    return p;
}

// An item of two sizes (5.00 and 7.00), or sold by weight at 9.00 per 2 units.
model::ItemDetailsModel item(bool variable) {
    model::ItemDetailsModel d = model::ItemDetailsModel::empty();
    // The same id is passed by the chip steps below. A price entry's index counts just for the
    // item it was chosen on, so the two must agree.
    d.itemId = QStringLiteral("i1");
    d.prices = variable ? QList<model::Price>{entry("9.00", "kg", "2")}
                        : QList<model::Price>{entry("5.00", "Small"), entry("7.00", "Large")};
    return d;
}

} // namespace

// The running price through the real cart state: every row is a sequence of taps.
class RunningPriceTest : public QObject {
    Q_OBJECT
private slots:
    // Add-ons are added once to the line and are not multiplied by its quantity. A chip sets the
    // unit price but keeps the quantity already stepped up, and a typed quantity works on the
    // price per unit, here 9.00 / 2 = 4.50.
    void runningPrice_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("message");
        // group,option=quantity, or "none" when the option must not be chosen.
        QTest::addColumn<QString>("addon");
        // One "+" takes the quantity from 1 to 2, so the price is 5.00 * 2 + 1.00 = 11.00. Had the
        // add-on been multiplied as well, it would be 12.00.
        QTest::newRow("5.00 x 2 + 1.00")
            << QStringList{"chip 0", "+", "addon 0 0 1.00"} << 11.0 << QString() << "0,0=1";
        // The quantity of 3 and both add-ons outlive the change of chip: 7.00 * 3 + 1.00 + 0.50 =
        // 22.50.
        QTest::newRow("plus, plus, other chip")
            << QStringList{"chip 0", "+", "+", "addon 0 0 1.00", "addon 1 2 0.50", "chip 1"}
            << 7.0 * 3 + 1.5 << QString() << "1,2=1";
        // The quantity stops at 1 and no message is given, so the price stays at one unit.
        QTest::newRow("minus at 1") << QStringList{"chip 0", "-"} << 5.0 << QString() << "";
        // The second tap on the same option takes it off again, which leaves the bare 5.00 and no
        // stored quantity.
        QTest::newRow("single choice tapped twice")
            << QStringList{"chip 0", "one 0 0 2.00", "one 0 0 2.00"} << 5.0 << QString()
            << "0,0=none";
        // A group with a limit of 1 swaps its option instead of refusing the second: 5.00 + 3.00 =
        // 8.00, with option 0 gone.
        QTest::newRow("single choice replaced")
            << QStringList{"chip 0", "one 0 0 2.00", "one 0 1 3.00"} << 8.0 << QString()
            << "0,0=none";
        // Two options fit, 5.00 + 1.00 + 1.00 = 7.00. The third leaves both the price and the
        // earlier choices as they were and is reported.
        QTest::newRow("custom max 2: third refused")
            << QStringList{"chip 0", "max2 0 0 1.00", "max2 0 1 1.00", "max2 0 2 1.00"} << 7.0
            << OrderProvider::kAddonLimitReached << "0,2=none";
        // The add-on has a count of its own, 3 at 1.00, which the line's "+" does not touch: 5.00
        // * 2 + 3.00 = 13.00.
        QTest::newRow("multiple at 3 stays 3 after the quantity")
            << QStringList{"chip 0", "addon 0 0 1.00", "up 0 0 2", "up 0 0 3", "+"} << 5.0 * 2 + 3.0
            << QString() << "0,0=3";
        QTest::newRow("multiple stepped down to 1 then removed")
            << QStringList{"chip 0", "addon 0 0 1.00", "up 0 0 2", "down 0 0 1", "remove 0 0"}
            << 5.0 << QString() << "0,0=none";
        // The unit price is 9.00 / 2 = 4.50, so the total is 1.5 * 4.50 + 1.00 = 7.75.
        QTest::newRow("typed 1.5")
            << QStringList{"typed 1.5", "addon 0 0 1.00"} << 1.5 * 4.5 + 1 << QString() << "";
        QTest::newRow("typed with blanks") << QStringList{"typed  2 "} << 9.0 << QString() << "";
        // A comma is not read as a decimal point. The item's part drops to 0 instead of keeping
        // the 3 typed before, and the add-on's 1.00 remains.
        QTest::newRow("1,5: typed part 0") << QStringList{"typed 3", "addon 0 0 1.00", "typed 1,5"}
                                           << 1.0 << cart::kEnterValidNumberQuantity << "";
        QTest::newRow("emptied: add-ons only") << QStringList{"typed 3", "addon 0 0 1.00", "typed "}
                                               << 1.0 << cart::kEnterValidQuantity << "";
        // A negative number is readable, so it gets the plain quantity message and not the one for
        // text that is no number. It counts as 0 and cannot pull the price below zero.
        QTest::newRow("negative") << QStringList{"typed -2"} << 0.0 << cart::kEnterValidQuantity
                                  << "";
        // The text has the form of a number but is too large for a double, so it is refused as no
        // valid number and the price stays finite.
        QTest::newRow("1e999") << QStringList{"typed 1e999"} << 0.0
                               << cart::kEnterValidNumberQuantity << "";
        QTest::newRow("another item's add-ons are not counted")
            << QStringList{"addon 0 0 1.00", "other 3.00"} << 3.0 << QString() << "0,0=none";
    }
    // Plays the row's steps in order on one provider, then checks the price, the message and,
    // where the row names one, the add-on. The first word of a step picks the call and the rest
    // are its arguments.
    void runningPrice() {
        QFETCH(QStringList, steps);
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        const model::ItemDetailsModel sized = item(false);
        const model::ItemDetailsModel byWeight = item(true);
        for (const QString& step : steps) {
            const QStringList w = step.split(' ');
            const QString op = w.first();
            // An argument that is absent or no number gives 0, because value() returns an empty
            // string past the end of the list.
            const auto n = [&](int i) { return w.value(i).toInt(); };
            if (op == "chip") {
                const model::Price& p = sized.prices->at(n(1));
                o.selectItemDeal(*p.size, *p.size, *p.price, "i1", n(1));
            } else if (op == "other") {
                o.selectItemDeal("X", "X", w[1], "i2", 0);
            } else if (op == "+" || op == "-") {
                o.adjustItemDetailsQuantity(op == "+");
            } else if (op == "addon") {
                o.selectAddonItemIndexSaving(n(1), n(2), 1, w[3]);
            } else if (op == "one") {
                // The flag after the price marks a single choice, and the last argument is the
                // group's limit. The later steps use the two flags between them, first to remove
                // an option and then to set its quantity outright.
                o.selectAddonItemIndexSaving(n(1), n(2), 1, w[3], true, false, false, 1);
            } else if (op == "max2") {
                o.selectAddonItemIndexSaving(n(1), n(2), 1, w[3], false, false, false, 2);
            } else if (op == "up" || op == "down") {
                // Both directions make the same call: the step carries the new quantity itself,
                // not a difference, so "up 0 0 3" sets 3.
                o.selectAddonItemIndexSaving(n(1), n(2), n(3), "1.00", false, false, true);
            } else if (op == "remove") {
                o.selectAddonItemIndexSaving(n(1), n(2), 1, "1.00", false, true);
            } else if (op == "typed") {
                // The text is cut after the six characters of "typed " and not taken from the
                // split words, so blanks around the number and an empty entry reach the provider
                // as typed.
                o.applyTypedQuantity(step.mid(6), byWeight);
            } else {
                // QFAIL returns from the test function, so a misspelt step in a row cannot be
                // passed over in silence.
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QFETCH(double, price);
        // The sums are doubles, so they are compared within a small tolerance, and the actual
        // price is printed on a mismatch.
        QVERIFY2(std::abs(o.cartItemPrice() - price) < 1e-9,
                 qPrintable(QString::number(o.cartItemPrice())));
        // The price the provider reports and the one its selection computes must agree, since
        // callers can read either.
        QCOMPARE(o.cartItemPrice(), o.productSelection().runningPrice());
        QTEST(f.feedback.lastMessage(), "message");
        QFETCH(QString, addon);
        if (!addon.isEmpty()) {
            const QStringList kv = addon.split('=');
            const QStringList go = kv[0].split(',');
            // An empty optional means the option is not chosen, which is kept apart from any
            // stored number.
            const std::optional<int> qty =
                o.productSelection().addonQuantity(go[0].toInt(), go[1].toInt());
            if (kv[1] == "none")
                QVERIFY(!qty.has_value());
            else
                QCOMPARE(qty, std::optional<int>(kv[1].toInt()));
        }
    }

    // Two entries of one size: the chosen one is the one sent, and only it is chosen.
    void sameSizeEntriesStayApart() {
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        QList<model::Price> prices{entry("5.00", "Regular"), entry("6.00", "Regular")};
        // Different ids, besides the different prices, make the two entries unequal, so the
        // comparisons below can tell which one was returned.
        prices[0].sizeId = 1;
        prices[1].sizeId = 2;
        o.selectItemDeal("Regular $6.00", "Regular", "6.00", "i1", 1);
        QCOMPARE(o.chosenPriceEntry(prices, "i1", "Regular"), std::optional(prices[1]));
        QCOMPARE(o.productSelection().entryIndex(), 1);
        // Only the size known (the one-tap path): the first entry of that size.
        o.selectItemDeal("Regular $6.00", "Regular", "6.00", "i1");
        // Without an index the size alone decides. The 6.00 passed in does not steer the lookup to
        // the second entry.
        QCOMPARE(o.chosenPriceEntry(prices, "i1", "Regular"), std::optional(prices[0]));
        // Another item's index is not used.
        o.selectItemDeal("Regular $6.00", "Regular", "6.00", "i9", 1);
        QCOMPARE(o.chosenPriceEntry(prices, "i1", "Regular"), std::optional(prices[0]));
    }
};

// Checks the rules with a ProductSelection made on the spot, without a provider or a back end, so
// a failure here points at the cart functions themselves.
class AddRuleTest : public QObject {
    Q_OBJECT
private slots:
    // Sets out the order in which refusals are reported and which of them ask for the failure
    // sound. A missing choice or price entry does, a bad typed quantity does not.
    void validateAdd_data() {
        QTest::addColumn<bool>("cookingRefs");
        QTest::addColumn<bool>("refChosen");
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<bool>("mandatoryChosen");
        QTest::addColumn<QString>("variable"); // first entry's "variableprice"; "none": no entry
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // "" when the add may go on
        QTest::addColumn<bool>("failureSound");
        QTest::newRow("all chosen") << true << true << true << true << "0"
                                    << ""
                                    << "" << false;
        // Two things are missing but one refusal comes back. The cooking choice is checked before
        // the add-on groups, so its message wins.
        QTest::newRow("cooking and mandatory missing: cooking only")
            << true << false << true << false << "0"
            << "" << cart::kSelectCookingRef << true;
        QTest::newRow("mandatory missing") << true << true << true << false << "0"
                                           << "" << cart::kSelectMandatoryAddons << true;
        QTest::newRow("optional group left empty") << false << false << false << false << "0"
                                                   << ""
                                                   << "" << false;
        QTest::newRow("no price entry") << false << false << false << false << "none"
                                        << "" << cart::kNoPrice << true;
        // Blanks count as an empty field. The reference quantity of 100 makes this an item sold by
        // measure, so the field is looked at.
        QTest::newRow("typed empty") << false << false << false << false << "100"
                                     << "  " << cart::kEnterValidQuantity << false;
        QTest::newRow("typed 0") << false << false << false << false << "100"
                                 << "0" << cart::kEnterValidQuantity << false;
        QTest::newRow("typed -2") << false << false << false << false << "100"
                                  << "-2" << cart::kEnterValidQuantity << false;
        // None of these gives a finite number: words, the spellings of not-a-number and infinity,
        // an overflow and a decimal comma. They share one message, which differs from the one for
        // 0 and -2.
        for (const char* bad : {"abc", "nan", "NaN", "inf", "Infinity", "1e999", "1,5"})
            QTest::newRow(qPrintable(QStringLiteral("typed ") + bad))
                << false << false << false << false << "100" << bad
                << cart::kEnterValidNumberQuantity << false;
        QTest::newRow("typed 1.5 with blanks") << false << false << false << false << "100"
                                               << " 1.5 "
                                               << "" << false;
        // A reference quantity that is not above 0 makes a sized item: the field plays no part.
        QTest::newRow("variableprice 0.0 is sized") << false << false << false << false << "0.0"
                                                    << ""
                                                    << "" << false;
        QTest::newRow("variableprice abc is sized") << false << false << false << false << "abc"
                                                    << ""
                                                    << "" << false;
    }
    // Builds an item with two add-on groups, the first optional and the second required when the
    // row says so, then makes the row's choices and asks for a verdict.
    void validateAdd() {
        QFETCH(bool, cookingRefs);
        QFETCH(bool, mandatory);
        QFETCH(QString, variable);
        model::ItemDetailsModel d = model::ItemDetailsModel::empty();
        d.itemId = QStringLiteral("i1");
        d.prices = variable == "none" ? QList<model::Price>{}
                                      : QList<model::Price>{entry("9.00", "g", variable)};
        // Cooking choices are required as soon as the item lists some, and "Rare" is one of the
        // values listed, matching the choice made below.
        if (cookingRefs)
            d.cookingRef = model::Json{{"0", "Rare"}, {"1", "Well done"}};
        model::AddonItem optional;
        optional.requireAddons = QString();
        model::AddonItem required;
        required.requireAddons = mandatory ? QStringLiteral("2") : QString();
        // The position in this list is the group number given to selectAddon: 0 is the optional
        // group and 1 the one that may be required.
        d.addonItem = QList<model::AddonItem>{optional, required};

        cart::ProductSelection s;
        QFETCH(bool, refChosen);
        if (refChosen)
            s.setCookingRef("Rare");
        QFETCH(bool, mandatoryChosen);
        if (mandatoryChosen)
            s.selectAddon(1, 0, 1, "1.00", true, false, false, 1);
        // An emptied group counts as no choice.
        s.selectAddon(0, 0, 1, "1.00", true, false, false, 1);
        // Choosing the same single option again takes it off, so group 0 has been used but holds
        // nothing.
        s.selectAddon(0, 0, 1, "1.00", true, false, false, 1);

        QFETCH(QString, typed);
        const std::optional<cart::AddRefusal> refusal = cart::validateAdd(d, s, typed);
        QFETCH(QString, message);
        if (message.isEmpty()) {
            // The message argument may be evaluated even when the check passes, hence the guard
            // before the refusal is read.
            QVERIFY2(!refusal, qPrintable(refusal ? refusal->message : QString()));
        } else {
            QFETCH(bool, failureSound);
            QCOMPARE(refusal, std::optional(cart::AddRefusal{message, failureSound}));
        }
        // Nothing here may divide by a reference quantity of 0.
        s.setTypedQuantity(d.prices->value(0, model::Price::empty()).variableUnitPrice(), 2);
        // isfinite fails for both infinity and NaN, the results of dividing by 0. With a reference
        // of 100 the item's part is 9.00 / 100 * 2 = 0.18.
        QVERIFY(std::isfinite(s.runningPrice()));
    }

    // The back end's formatted prices carry the sign as a character reference: the label does
    // not repeat it and the running price still reads the amount.
    void dealLabelAndAmount_data() {
        // The sign is put in front when the price text has none, whether that sign is a plain "$"
        // or a reference. The digits inside "&#36;" must not be read as part of the amount:
        // "&#36;5.00" is 5.00.
        QTest::addColumn<QString>("formattedPrice");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("amount");
        QTest::newRow("plain") << "5.00"
                               << "Large &#36;5.00" << 5.0;
        QTest::newRow("sign as a reference") << "&#36;5.00"
                                             << "Large &#36;5.00" << 5.0;
        QTest::newRow("sign as is") << "$5.00"
                                    << "Large $5.00" << 5.0;
        QTest::newRow("no amount") << "abc"
                                   << "Large &#36;abc" << 0.0;
    }
    // The entry has no discount price, so the unit price text comes from the formatted price under
    // test. One step up makes the quantity 2, which gives 10.00 for the readable rows and 0 for
    // "abc".
    void dealLabelAndAmount() {
        QFETCH(QString, formattedPrice);
        model::Price p = entry("5.00", "Large");
        p.formattedPrice = formattedPrice;
        QTEST(cart::dealLabel(p, "&#36;"), "label");
        QTEST(cart::unitPriceValue(cart::unitPriceText(p)), "amount");
        cart::ProductSelection s;
        s.chooseEntry("i1", 0, cart::unitPriceText(p));
        s.stepQuantity(true);
        QFETCH(double, amount);
        QCOMPARE(s.runningPrice(), amount * 2);
    }

    // The numeric discount price decides and not the formatted one, which holds "$4.00" in each
    // row. Zero means the same as absent, otherwise an item without an offer would be shown as
    // discounted.
    void unitPriceText_data() {
        QTest::addColumn<std::optional<double>>("discountPrice");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent: no discount") << std::optional<double>() << "$5.00";
        QTest::newRow("zero: no discount") << std::optional<double>(0) << "$5.00";
        QTest::newRow("on offer") << std::optional<double>(4) << "$4.00";
    }
    void unitPriceText() {
        QFETCH(std::optional<double>, discountPrice);
        model::Price p = entry("5.00", "Small");
        p.discountPrice = discountPrice;
        p.formattedDiscountPrice = "$4.00";
        QTEST(cart::unitPriceText(p), "expected");
    }
};

// The moc output is included at the very end because the Q_OBJECT classes are defined in this
// source file and moc's code needs their full definitions.
POS_TEST_CLASS(RunningPriceTest)
POS_TEST_CLASS(AddRuleTest)
#include "tst_product_selection.moc"
