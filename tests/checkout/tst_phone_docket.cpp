/*
 * Checks how a saved phone cart is turned into the data of a printed docket: its lines, its
 * totals, its customer details, and the whole path from the local database. Cart lines hold price,
 * quantity and discount as text, so most rows pin down how good, odd and unreadable texts convert.
 * The builder is given a look-up callback for item names; tests that are not about names pass one
 * that finds nothing. Only the database test needs a CheckoutFixture, and it saves the cart before
 * it loads the docket.
 */
#include "checkout_fixture.h"

#include "providers/checkout/phone_docket_builder.h"
#include "test_registry.h"

#include <QTest>

using namespace checkout;
using model::Json;

namespace {

// The price text packs up to three parts split by "|": the price, the size words and the size id,
// as in "10.5000|Large|7". The line's row is left unset here, which is why lines() expects the
// docket's row id to be the local line id "abc-1".
model::CartItem savedLine(const QString& price, const QString& qty, const QString& discount = {}) {
    model::CartItem line;
    line.categoryId = QStringLiteral("7");
    line.itemId = QStringLiteral("55");
    line.itemName = QStringLiteral("Flat white");
    line.price = price;
    line.qty = qty;
    line.discount = discount;
    line.localLineId = QStringLiteral("abc-1");
    return line;
}

// The look-up reports no stored name for whatever it is asked, so the item names in these tests
// come from the cart line itself.
PhoneDocketBuilder noNames() {
    return PhoneDocketBuilder([](const QString&, const QString&) { return std::nullopt; });
}

} // namespace

class PhoneDocketTest : public QObject {
    Q_OBJECT
private slots:
    void lines_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<double>("unit");
        QTest::addColumn<QString>("size");
        // Values streamed into a row must have exactly the column's type, or the test stops at run
        // time. A bare 7 is an int, hence the qint64(...) around whole numbers in the rows below.
        QTest::addColumn<qint64>("sizeId");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<double>("discounted");
        // The discount is taken off each unit and not spread over the quantity: 10.5 - 1 = 9.5,
        // although two are bought.
        QTest::newRow("full descriptor") << "10.5000|Large|7"
                                         << "2"
                                         << "1" << 10.5 << "Large" << qint64(7) << qint64(2) << 9.5;
        QTest::newRow("price only") << "8"
                                    << "1"
                                    << "" << 8.0 << "" << qint64(0) << qint64(1) << 8.0;
        // The discount "abc" is not a number and counts as nothing, so the discounted price stays
        // 8.0. With no third part in the price text the size id is 0.
        QTest::newRow("price and size") << "8|Small"
                                        << "3"
                                        << "abc" << 8.0 << "Small" << qint64(0) << qint64(3) << 8.0;
        // The parts are read independently: "x" gives a price of 0.0 and "y" a size id of 0, yet
        // the size "Small" between them is kept.
        QTest::newRow("unreadable price") << "x|Small|y"
                                          << "1"
                                          << "" << 0.0 << "Small" << qint64(0) << qint64(1) << 0.0;
        // Quantities as the cart engine stores them: a zero fraction still counts.
        QTest::newRow("qty 2.0") << "8"
                                 << "2.0"
                                 << "" << 8.0 << "" << qint64(0) << qint64(2) << 8.0;
        // A quantity that is not whole falls back to 1; it is neither rounded nor cut to 2.
        QTest::newRow("qty 2.5") << "8"
                                 << "2.5"
                                 << "" << 8.0 << "" << qint64(0) << qint64(1) << 8.0;
        QTest::newRow("qty empty") << "8"
                                   << ""
                                   << "" << 8.0 << "" << qint64(0) << qint64(1) << 8.0;
        QTest::newRow("qty abc") << "8"
                                 << "abc"
                                 << "" << 8.0 << "" << qint64(0) << qint64(1) << 8.0;
        // Converting a NaN to an integer is undefined in C++, so this must end in the fallback of
        // 1 before any such conversion.
        QTest::newRow("qty NaN") << "8"
                                 << "NaN"
                                 << "" << 8.0 << "" << qint64(0) << qint64(1) << 8.0;
    }
    void lines() {
        QFETCH(QString, price);
        QFETCH(QString, qty);
        QFETCH(QString, discount);
        const QList<model::OnlineCartItem> items = noNames().buildItems(
            {savedLine(price, qty, discount)}, false, QStringLiteral("pickup"));
        // A failed QCOMPARE leaves the test here, which keeps first() from being called on an
        // empty list.
        QCOMPARE(items.size(), 1);
        const model::OnlineCartItem& item = items.first();
        QTEST(item.normalPrice, "unit");
        QTEST(item.sizeWords, "size");
        QTEST(item.sizeId, "sizeId");
        QTEST(item.qty, "quantity");
        QTEST(item.discountedPrice, "discounted");
        // The discount text is passed on unchanged, even "abc", which counted as zero in the price
        // above.
        QCOMPARE(item.discount, discount);
        QCOMPARE(item.isPrinted, qint64(0));
        QCOMPARE(item.rowId, "abc-1");
    }

    // The rows fix the order in which a name is found: the line's own name, then the stored one,
    // then the item id.
    void names_data() {
        QTest::addColumn<QString>("lineName");
        QTest::addColumn<QString>("itemId");
        QTest::addColumn<QString>("stored"); // "!" throws
        QTest::addColumn<QString>("expected");
        QTest::newRow("own name") << "Mocha"
                                  << "55"
                                  << "Latte"
                                  << "Mocha";
        QTest::newRow("stored name") << ""
                                     << "55"
                                     << "Latte"
                                     << "Latte";
        // The look-up succeeds here but holds an empty text, unlike the nullopt of noNames(). An
        // empty stored name must not be used, so the id "55" is shown.
        QTest::newRow("nothing stored") << ""
                                        << "55"
                                        << ""
                                        << "55";
        QTest::newRow("look-up fails") << ""
                                       << "55"
                                       << "!"
                                       << "55";
        // Without an id there is nothing to ask for: "Latte" would be returned, but the name stays
        // empty.
        QTest::newRow("no name, no id") << ""
                                        << ""
                                        << "Latte"
                                        << "";
    }
    void names() {
        QFETCH(QString, lineName);
        QFETCH(QString, itemId);
        QFETCH(QString, stored);
        // Records each look-up as "id/category", so the test can also tell whether the look-up ran
        // at all and how often.
        QStringList asked;
        const PhoneDocketBuilder builder(
            [&](const QString& id, const QString& category) -> std::optional<QString> {
                asked << id + '/' + category;
                // The exception must not escape buildItems: the row expects the docket line to
                // appear with its id as the name.
                if (stored == QLatin1String("!"))
                    throw std::runtime_error("cache unreadable");
                return stored;
            });
        model::CartItem line = savedLine("8", "1");
        line.itemName = lineName;
        line.itemId = itemId;
        QTEST(builder.buildItems({line}, true, QStringLiteral("pickup")).first().itemName,
              "expected");
        // A phone pickup looks items up in the phone catalogue.
        if (!lineName.isEmpty() || itemId.isEmpty())
            QVERIFY(asked.isEmpty());
        else
            QCOMPARE(asked, QStringList{itemId + "/phone"});
    }

    void rowIdAndAddons() {
        model::CartItem line = savedLine("8", "1");
        line.row = QStringLiteral("r-9");
        // Groups are keyed by subcategory id and their entries read "id|price|name". Two entries
        // from "12", one from "13" and none from the null "14" make the three add-ons expected
        // below.
        line.subItem = Json{{"12", {"345|1.50|Extra cheese", "346|0.50|Onion"}},
                            {"13", "Extra cheese"},
                            {"14", nullptr}};
        // Quantities pair with the entries of the same group by position. "2" goes to the cheese;
        // the onion has no partner and gets "1".
        line.addonQty = Json{{"12", {"2"}}};
        const model::OnlineCartItem item =
            noNames().buildItems({line}, false, QStringLiteral("dinein")).first();
        QCOMPARE(item.rowId, "r-9");
        QCOMPARE(item.subItem.size(), 3);
        QCOMPARE(item.subItem.at(0).addonQty, "2");
        QCOMPARE(item.subItem.at(1).addonQty, "1");
        QCOMPARE(item.subItem.at(0).addonPrice, "1.50");
        QCOMPARE(item.subItem.at(1).addonName, "Onion");
        QCOMPARE(item.subItem.at(1).subItemId, "346");
        QCOMPARE(item.subItem.at(0).subcatId, qint64(12));
        // A single text counts as a one-entry group; an entry without "|" is its own name and id.
        QCOMPARE(item.subItem.at(2).addonName, "Extra cheese");
        QCOMPARE(item.subItem.at(2).subItemId, "Extra cheese");
        QCOMPARE(item.subItem.at(2).addonPrice, "0");
    }

    void totals() {
        model::CartHeaderSnapshot header;
        header.itemSubtotal = 20;
        header.taxTotal = 2;
        header.grandTotal = 23.5;
        header.discountTotal = 1;
        // One amount is a text and the other a number; both must come out as doubles. There is no
        // service fee here, so that total is expected to be 0.0.
        header.adjustmentsJson = Json{{"delivery_fee", "2.5"}, {"voucher_amount", 3}};
        // "curr" is missing, so the saved totals do not read and the header's are used.
        header.payloadJson = Json{{"order_total", {{"subtotal", 99}, {"total", 99}}}};
        const model::OnlineCartTotal fallback = PhoneDocketBuilder::buildCartTotal(header);
        QCOMPARE(fallback.total, 23.5);
        QCOMPARE(fallback.subtotal, 20.0);
        QCOMPARE(fallback.deliveryCharges, 2.5);
        QCOMPARE(fallback.lessVoucher, 3.0);
        QCOMPARE(fallback.serviceFee, 0.0);

        // With "curr" set the saved totals can be read back, and their 42 wins over the header's
        // 23.5.
        model::OnlineCartTotal saved;
        saved.total = 42;
        saved.curr = QStringLiteral("$");
        header.payloadJson = Json{{"order_total", saved.toJson()}};
        QCOMPARE(PhoneDocketBuilder::buildCartTotal(header).total, 42.0);
    }

    void details() {
        model::CartHeaderSnapshot header;
        header.isPhoneOrder = true;
        header.orderType = QStringLiteral("delivery");
        header.customerName = QString(); // present but empty: it wins over the payload
        // Unlike the empty name above, an absent phone lets the payload's "0400" through.
        header.customerPhone = std::nullopt;
        header.tableNumber = QStringLiteral("4");
        header.adjustmentsJson = Json{{"delivery_fee", 5}};
        header.payloadJson =
            Json{{"customer", {{"name", "Ana"}, {"phone", "0400"}, {"notes", "ring twice"}}}};
        header.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7, 120));
        const model::OnlineCartDetails d = noNames().buildCartDetails(header);
        QCOMPARE(d.clientName, "");
        QCOMPARE(d.phones, "0400");
        QCOMPARE(d.deliveryInstruction, "ring twice");
        // The fee was the whole number 5, but it is written as a decimal.
        QCOMPARE(d.deliveryFee, "5.0");
        QCOMPARE(d.isPhoneOrder, "1");
        QCOMPARE(d.tableNumber, "4");
        QCOMPARE(d.orderType, "delivery");
        QCOMPARE(d.dateModified, "2026-03-01T09:05:07.120");
    }

    void parseDouble_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("value");
        QTest::newRow("none") << "null" << 0.0;
        QTest::newRow("number") << "2.5" << 2.5;
        QTest::newRow("text") << "\"2.5\"" << 2.5;
        QTest::newRow("unreadable") << "\"abc\"" << 0.0;
        // A JSON true is not taken as 1.
        QTest::newRow("bool") << "true" << 0.0;
    }
    void parseDouble() {
        QFETCH(QString, json);
        QTEST(PhoneDocketBuilder::parseDouble(Json::parse(json.toStdString())), "value");
    }

    // From the saved cart in a real database file, with the stored catalogue's names.
    void fromLocalDatabase() {
        checkouttest::CheckoutFixture f;
        // An unknown cart id gives no docket at all, not an empty one.
        QVERIFY(!loadLocalPhonePrintData(QStringLiteral("nope"), QStringLiteral("$")));
        model::CartHeaderSnapshot header;
        header.localCartId = QStringLiteral("phone-1");
        header.isPhoneOrder = true;
        // The cart's own currency must win over the "$" passed to the loader as a fallback.
        header.currency = QStringLiteral("€");
        header.grandTotal = 17;
        model::CartItem line = savedLine("8.5|Regular|1", "2");
        // Ties the line to its header.
        line.localCartId = header.localCartId;
        QList<model::CartItem> lines{line};
        LocalDatabase::saveCartSnapshot(header, lines);
        const std::optional<DocketContent> docket =
            loadLocalPhonePrintData(QStringLiteral("phone-1"), QStringLiteral("$"));
        QVERIFY(docket);
        QCOMPARE(docket->lines.size(), 1);
        QCOMPARE(docket->lines.first().qty, qint64(2));
        QCOMPARE(docket->currencySign, "€");
        // The header carries no saved order total in its payload, so its own grand total of 17 is
        // used.
        QCOMPARE(docket->total.total, 17.0);
        QCOMPARE(docket->details.isPhoneOrder, "1");
    }
};

// Q_OBJECT in a .cpp file needs moc's output included below, after the class is complete.
POS_TEST_CLASS(PhoneDocketTest)
#include "tst_phone_docket.moc"
