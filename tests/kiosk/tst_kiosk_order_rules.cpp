/*
 * Table-driven checks of the kiosk's order rules, run on plain model objects with no window or
 * database. Small builders make a cart line and a catalogue item that agree on item id "101", size
 * 2 and add-on "77", so a row only has to state what differs. Each test slot reads its row by
 * column name, builds fresh models from it and compares one or two rule functions with the
 * expected result. No state passes from one row to the next.
 */
#include "test_registry.h"

#include "providers/kiosk/kiosk_order_rules.h"

#include <QHash>
#include <QTest>

#include <optional>

// Lets the lineTotal table hold a list of add-ons as a column, since test data is stored and
// fetched through Qt's meta-type system. The macro has to stand at global scope, outside the
// namespace below.
Q_DECLARE_METATYPE(QList<model::OnlineCartSubItem>)

namespace {

// Quantity and price stay text, as in the model, so a row can pass values that are not numbers,
// such as "x" or "n/a".
model::OnlineCartSubItem ruleAddon(const QString& id, const QString& qty, const QString& price) {
    model::OnlineCartSubItem a;
    a.subItemId = id;
    a.addonQty = qty;
    a.addonPrice = price;
    return a;
}

// The id and size are fixed to the ones ruleTarget is built around. A test that needs a second,
// distinct line overwrites itemId afterwards.
model::OnlineCartItem ruleLine(double normal, double discounted, qint64 qty) {
    model::OnlineCartItem line;
    line.itemId = QStringLiteral("101");
    line.sizeId = 2;
    line.qty = qty;
    line.normalPrice = normal;
    line.discountedPrice = discounted;
    return line;
}

// The item 101 of the other order category: size 2 at that price, add-on "77" at its price.
model::ItemModel ruleTarget(const std::optional<QString>& price, qint64 sizeId,
                            const std::optional<QString>& addonPrice) {
    model::ItemModel item = model::ItemModel::empty();
    item.itemId = QStringLiteral("101");
    model::Price p;
    p.price = price;
    p.sizeId = sizeId;
    item.prices = {p};
    // Without an add-on price, itemDetails stays as empty() made it, which is how a row says that
    // the add-on is not offered.
    if (addonPrice) {
        model::AddonItemSubItem option;
        option.subItemId = QStringLiteral("77");
        option.price = *addonPrice;
        model::AddonItem group;
        group.subItem = QList<model::AddonItemSubItem>{option};
        model::ItemDetailsModel details;
        details.addonItem = QList<model::AddonItem>{group};
        item.itemDetails = details;
    }
    return item;
}

// An invalid QVariant is the table's way to say "absent". An empty string would still be valid and
// come back as a present, empty text.
std::optional<QString> optionalText(const QVariant& value) {
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Seventeen significant digits tell any two different doubles apart, so comparing these texts is
// stricter than QCOMPARE on doubles, which allows a small relative difference.
QString ruleExact(double value) {
    return QString::number(value, 'g', 17);
}

} // namespace

// Each slot named X takes its rows from X_data. The class is defined in a .cpp, so its Q_OBJECT
// code comes from the .moc include at the end.
class TestKioskOrderRules : public QObject {
    Q_OBJECT
private slots:
    void pricesMatchForTarget_data() {
        QTest::addColumn<double>("discounted"); // the cart line's unit price after its discount
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QVariant>("targetPrice"); // invalid: no price
        QTest::addColumn<qint64>("targetSize");
        QTest::addColumn<QString>("cartAddonPrice");
        QTest::addColumn<QVariant>("targetAddonPrice"); // invalid: add-on not offered
        QTest::addColumn<bool>("match");
        const QVariant none;
        const auto text = [](const char* t) { return QVariant(QString::fromLatin1(t)); };
        // This row and the next bracket the tolerance: a difference of 0.0005 still matches, one
        // of 0.01 does not.
        QTest::newRow("5.00 vs 5.0005")
            << 5.0 << true << text("5.0005") << qint64(2) << QString() << none << true;
        QTest::newRow("5.00 vs 5.01")
            << 5.0 << true << text("5.01") << qint64(2) << QString() << none << false;
        QTest::newRow("item missing")
            << 5.0 << false << text("5.00") << qint64(2) << QString() << none << false;
        // The cart line has size 2 and the target only size 3, so the equal price 5.00 must not
        // count.
        QTest::newRow("size missing")
            << 5.0 << true << text("5.00") << qint64(3) << QString() << none << false;
        QTest::newRow("price unparsable")
            << 5.0 << true << text("five") << qint64(2) << QString() << none << false;
        QTest::newRow("price absent")
            << 5.0 << true << none << qint64(2) << QString() << none << false;
        QTest::newRow("add-on same") << 5.0 << true << text("5.00") << qint64(2)
                                     << QStringLiteral("0.75") << text("0.75") << true;
        QTest::newRow("add-on differs") << 5.0 << true << text("5.00") << qint64(2)
                                        << QStringLiteral("0.75") << text("1.00") << false;
        // An add-on in the cart that the target lacks is a mismatch, even though the item's own
        // price agrees.
        QTest::newRow("add-on not offered")
            << 5.0 << true << text("5.00") << qint64(2) << QStringLiteral("0.75") << none << false;
        // The normal price is what another order category is compared with, not the discount.
        QTest::newRow("discounted line, normal price listed")
            << 4.0 << true << text("5.00") << qint64(2) << QString() << none << true;
        QTest::newRow("discounted line, its discounted price listed")
            << 4.0 << true << text("4.00") << qint64(2) << QString() << none << false;
    }
    void pricesMatchForTarget() {
        QFETCH(double, discounted);
        QFETCH(bool, listed);
        QFETCH(QVariant, targetPrice);
        QFETCH(qint64, targetSize);
        QFETCH(QString, cartAddonPrice);
        QFETCH(QVariant, targetAddonPrice);
        QFETCH(bool, match);
        // A first line that matches, so the verdict is the second line's.
        model::OnlineCartItem plain = ruleLine(5.0, 5.0, 1);
        plain.itemId = QStringLiteral("100");
        model::OnlineCartItem line = ruleLine(5.0, discounted, 1);
        if (!cartAddonPrice.isEmpty())
            line.subItem = {ruleAddon(QStringLiteral("77"), QStringLiteral("1"), cartAddonPrice)};
        // Item "100" is put in with the price and size of the first line. Item "101" is left out
        // when the row is not listed, so its lookup falls through to the empty item.
        QHash<QString, model::ItemModel> catalogue;
        model::ItemModel same = ruleTarget(QStringLiteral("5"), 2, std::nullopt);
        same.itemId = QStringLiteral("100");
        catalogue.insert(same.itemId, same);
        if (listed)
            catalogue.insert(QStringLiteral("101"),
                             ruleTarget(optionalText(targetPrice), targetSize,
                                        optionalText(targetAddonPrice)));
        QStringList asked;
        // An unknown id yields an empty item, not an error, so the rule has to read "no such item"
        // from an item without a matching price.
        const kiosk::TargetItemLookup lookup = [&](const QString& id) {
            asked << id;
            return catalogue.value(id, model::ItemModel::empty());
        };
        QCOMPARE(kiosk::pricesMatchForTarget({plain, line}, lookup), match);
        // Each id must be looked up exactly once and in cart order. This holds for the failing
        // rows too, because the mismatch is on the last line.
        QCOMPARE(asked, (QStringList{QStringLiteral("100"), QStringLiteral("101")}));
    }

    void lineTotal_data() {
        QTest::addColumn<double>("unit");
        QTest::addColumn<qint64>("qty");
        QTest::addColumn<QList<model::OnlineCartSubItem>>("addons");
        QTest::addColumn<double>("total");
        // 4.5 x 2 is 9.00 and the add-on brings 0.75 once: add-ons are not multiplied by the
        // line's quantity.
        QTest::newRow("4.5 x 2 + 0.75")
            << 4.5 << qint64(2)
            << QList<model::OnlineCartSubItem>{ruleAddon("1", "1", "0.75")} << 9.75;
        // One add-on has an unreadable price, the other an unreadable quantity. Both count as 0,
        // so 4.5 x 2 = 9.0 remains.
        QTest::newRow("bad add-on adds 0")
            << 4.5 << qint64(2)
            << QList<model::OnlineCartSubItem>{ruleAddon("1", "1", "n/a"), ruleAddon("2", "x", "1.00")} << 9.0;
        QTest::newRow("0.1 x 3") << 0.1 << qint64(3) << QList<model::OnlineCartSubItem>{} << 0.3;
        // The add-on's own quantity does count: 1.0 + 2 x 0.5 = 2.0.
        QTest::newRow("two add-ons of 2") << 1.0 << qint64(1)
                                          << QList<model::OnlineCartSubItem>{ruleAddon("1", "2", "0.5")}
                                          << 2.0;
    }
    void lineTotal() {
        QFETCH(double, unit);
        QFETCH(qint64, qty);
        QFETCH(QList<model::OnlineCartSubItem>, addons);
        QFETCH(double, total);
        model::OnlineCartItem line = ruleLine(unit, unit, qty);
        line.subItem = addons;
        // Exact: a total off by a binary remainder would show "0.30000000000000004" somewhere.
        QCOMPARE(ruleExact(kiosk::lineTotal(line)), ruleExact(total));
    }

    void isPaid_data() {
        QTest::addColumn<QString>("statusRaw");
        QTest::addColumn<QString>("recordStatus");
        QTest::addColumn<bool>("paid");
        QTest::newRow("PAID") << QStringLiteral("PAID") << QString() << true;
        // When both statuses are present, the one in orderData decides, so "paid" on the record
        // does not help.
        QTest::newRow("pending") << QStringLiteral("pending") << QStringLiteral("paid") << false;
        QTest::newRow("record's paid") << QString() << QStringLiteral("paid") << true;
        QTest::newRow("nothing") << QString() << QString() << false;
    }
    void isPaid() {
        QFETCH(QString, statusRaw);
        QFETCH(QString, recordStatus);
        QFETCH(bool, paid);
        model::OrderDataModel order;
        // The optional parts are created only for a non-empty text. An empty cell therefore means
        // the whole part is missing, not that it holds an empty status.
        if (!statusRaw.isEmpty()) {
            order.orderData.emplace();
            order.orderData->statusRaw = statusRaw;
        }
        if (!recordStatus.isEmpty()) {
            order.data.emplace();
            order.data->status = recordStatus;
        }
        QCOMPARE(kiosk::isPaid(order), paid);
        // An empty order (what processing starts from) never counts as paid.
        QVERIFY(!kiosk::isPaid(model::OrderDataModel{}));
    }

    void confirmationTexts_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("shownNumber");
        QTest::addColumn<QString>("shownTotal");
        // The total arrives with its currency sign as an HTML entity and must be shown decoded.
        QTest::newRow("the order's") << QStringLiteral("K-42") << QStringLiteral("&#36;12.50")
                                     << QStringLiteral("K-42") << QStringLiteral("$12.50");
        // Here orderData exists but its texts are empty, which must be treated like missing: the
        // number comes from the fallback argument, the total from the cart's 12.5 and its
        // currency.
        QTest::newRow("fallbacks") << QString() << QString() << QStringLiteral("POS-7")
                                   << QStringLiteral("$12.50");
    }
    void confirmationTexts() {
        QFETCH(QString, number);
        QFETCH(QString, total);
        QFETCH(QString, shownNumber);
        QFETCH(QString, shownTotal);
        model::OrderDataModel order;
        order.orderData.emplace();
        order.orderData->orderNumber = number;
        order.orderData->total = total;
        model::OnlineCartTotal cart;
        cart.curr = QStringLiteral("&#36;");
        cart.total = 12.5;
        QCOMPARE(kiosk::confirmationOrderNumber(order, QStringLiteral("POS-7")), shownNumber);
        QCOMPARE(kiosk::confirmationTotal(order, cart), shownTotal);
    }

    void menuCardPrice_data() {
        QTest::addColumn<bool>("hasPrice");
        QTest::addColumn<QVariant>("discount"); // invalid: none
        QTest::addColumn<bool>("discounted");
        // A stored discount of 0 means no discount, the same as none at all.
        QTest::newRow("discount 0") << true << QVariant(0.0) << false;
        QTest::newRow("discount 2.5") << true << QVariant(2.5) << true;
        QTest::newRow("no discount") << true << QVariant() << false;
        QTest::newRow("no prices") << false << QVariant() << false;
    }
    void menuCardPrice() {
        QFETCH(bool, hasPrice);
        QFETCH(QVariant, discount);
        QFETCH(bool, discounted);
        model::ItemModel item = model::ItemModel::empty();
        item.prices.clear();
        if (hasPrice) {
            model::Price p;
            p.formattedPrice = QStringLiteral("&#36;5.00");
            if (discount.isValid())
                p.discountPrice = discount.toDouble();
            // The formatted discount text is set whether or not the row has a discount, so the
            // discounted flag has to follow from the numeric discountPrice.
            p.formattedDiscountPrice = QStringLiteral("&#36;2.50");
            item.prices = {p};
        }
        const kiosk::MenuCardPrice shown = kiosk::menuCardPrice(item);
        QCOMPARE(shown.shown, hasPrice);
        QCOMPARE(shown.discounted, discounted);
        if (hasPrice) {
            QCOMPARE(shown.price, QStringLiteral("$5.00"));
            QCOMPARE(shown.discountPrice, QStringLiteral("$2.50"));
        }
    }
};

POS_TEST_CLASS(TestKioskOrderRules)
#include "tst_kiosk_order_rules.moc"
