/*
 * Checks the order record that the device builds by itself, either from a payload and its cart
 * lines or from a stored offline order. A fixed clock and the fake readers from sources() take the
 * place of the real lookups, so expected names, dates and amounts follow from the values written
 * here. The tests then read the parts of the record: header, totals, grouped order lines and the
 * json-like data, which hold some of the same facts in different formats. Further tests cover
 * failed lookups, the choice of payment label and the choice of currency sign.
 */
#include "all_pairs.h"
#include "goldens.h"
#include "model/money.h"
#include "providers/order/order_record.h"
#include "test_registry.h"

#include <QTest>

using model::Json;

namespace {

// A fixed moment, so the date texts below can be literal. The hour is past noon, which makes the
// 12-hour form "2:07 PM" differ from the ISO form "14:07".
const QDateTime kNow(QDate(2025, 3, 5), QTime(14, 7));

// Each reader is a separate callable, so a test can replace one and keep the rest, as
// failedReadsFallBack() does.
placement::RecordSources sources() {
    placement::RecordSources s;
    s.now = kNow;
    s.paymentOptions = [] {
        model::PaymentOptionModel cash;
        // The code is upper case while payloads say "cash"; finding "Cash at till" for it requires
        // a match that ignores case.
        cash.paymentCode = QStringLiteral("CASH");
        cash.paymentName = QStringLiteral("Cash at till");
        model::PaymentOptionModel nameless;
        nameless.paymentCode = QStringLiteral("eftpos");
        nameless.paymentName = QString();
        return QList<model::PaymentOptionModel>{cash, nameless};
    };
    s.merchant = [] {
        model::MerchantInfo m;
        m.merchantName = QStringLiteral("Harbour Cafe");
        m.contactPhone = QStringLiteral("09 555 0101");
        m.address = QStringLiteral("2 Quay St");
        m.merchantTaxNumber = QStringLiteral("GST-1");
        return m;
    };
    // The category name depends on the key asked for, so a test can tell from the name which list
    // was read. Category 7 is the one entry; a line in category 12 finds no name.
    s.categories = [](const QString& key) {
        model::CategoryModel burgers;
        burgers.catId = QStringLiteral("7");
        burgers.categoryName = key == QLatin1String("phone") ? QStringLiteral("Phone burgers")
                                                             : QStringLiteral("Burgers");
        return QList<model::CategoryModel>{burgers};
    };
    // Item 11 has a name and any other id gets an empty one, so a different name in a record must
    // have come from the order itself.
    s.itemDetails = [](const QString& id, const QString&) {
        model::ItemDetailsModel d;
        d.itemId = id;
        d.itemName = id == QLatin1String("11") ? QStringLiteral("Cheeseburger") : QString();
        return d;
    };
    return s;
}

// The id is always "5", which is why it leads each packed add-on text such as "5|1.5|Cheese".
model::OnlineCartSubItem addon(const QString& category, const QString& qty, const QString& price,
                               const QString& name) {
    model::OnlineCartSubItem a;
    a.addonCategory = category;
    a.addonQty = qty;
    a.addonPrice = price;
    a.addonName = name;
    a.subItemId = QStringLiteral("5");
    return a;
}

// Category 12 is missing from the fake list on purpose of the fallback name. Extras appears before
// and after Sauce, so grouping has to gather add-ons that are not next to each other.
model::OnlineCartItem burgerLine() {
    model::OnlineCartItem l;
    l.itemId = QStringLiteral("11");
    l.itemName = QStringLiteral("Burger");
    l.sizeWords = QStringLiteral("Large");
    l.qty = 2;
    l.normalPrice = 12.5;
    l.discountedPrice = 11.5;
    l.discount = QStringLiteral("1");
    l.categoryId = QStringLiteral("12");
    l.subItem = {addon(QStringLiteral("Extras"), QStringLiteral("2"), QStringLiteral("1.5"),
                       QStringLiteral("Cheese")),
                 addon(QStringLiteral("Sauce"), QStringLiteral("1"), QStringLiteral("0.5"),
                       QStringLiteral("Aioli")),
                 addon(QStringLiteral("Extras"), QStringLiteral("1"), QStringLiteral("2"),
                       QStringLiteral("Bacon"))};
    return l;
}

// All values are text. The subtotal carries a sign that has to be stripped before formatting, and
// there is no grand_total, so the total must come from total_w_tax.
Json localPayload() {
    return Json{{"payment_provider", "cash"}, {"transaction_type", "takeaway"},
                {"sub_total", "$12.5"},       {"tax", "10"},
                {"taxable_total", "1.25"},    {"total_w_tax", "20"},
                {"customer_name", "Ada"},     {"phone", "0400"},
                {"table_number", "T4"},       {"is_retail", "1"}};
}

} // namespace

class OrderRecordTest : public QObject {
    Q_OBJECT
private slots:
    void headerTotalsAndLine() {
        const model::OrderDataModel r = placement::buildOrderRecordFromLocalPayload(
            localPayload(), {burgerLine()}, QStringLiteral("abc"), QStringLiteral("&#36;"),
            sources());
        // A failed QVERIFY leaves the slot, so the dereferences below are not reached when a part
        // is absent.
        QVERIFY(r.orderData && r.totalDetails && r.data);
        const model::OrderData& h = *r.orderData;
        QCOMPARE(h.orderNumber, QStringLiteral("Local-abc"));
        // The label comes from the matching payment option, while the raw field keeps the provider
        // as the payload gave it.
        QCOMPARE(h.paymentType, QStringLiteral("Cash at till"));
        QCOMPARE(h.paymentTypeRaw, QStringLiteral("cash"));
        QCOMPARE(h.status, QStringLiteral("paid"));
        // One moment is written in several forms: joined here, split into date and time below, and
        // as ISO text with milliseconds in the data part.
        QCOMPARE(h.dateCreated, QStringLiteral("Mar 5,2025 2:07 PM"));
        QCOMPARE(h.deliveryDate, QStringLiteral("Mar 5,2025"));
        QCOMPARE(h.deliveryTime, QStringLiteral("2:07 PM"));
        QCOMPARE(h.merchantName, QStringLiteral("Harbour Cafe"));
        // The header subtotal has no currency sign, although the header total has one.
        QCOMPARE(h.subTotal, QStringLiteral("12.50"));
        QCOMPARE(h.total, QStringLiteral("&#36; 20.00")); // no grand_total: total_w_tax
        QCOMPARE(h.dineinTableNumber, QStringLiteral("T4"));
        // The sign passed by the caller is used, not the "$" inside the payload's subtotal. The
        // payload has no voucher, which gives 0.00 rather than empty text.
        QCOMPARE(r.totalDetails->subtotal, QStringLiteral("&#36; 12.50"));
        QCOMPARE(r.totalDetails->tax.taxLabel, QStringLiteral("Tax (10%)"));
        QCOMPARE(r.totalDetails->lessVoucher, QStringLiteral("&#36; 0.00"));
        // The data part keeps the payload's own text: "$12.5" is neither stripped nor padded here.
        QCOMPARE(r.data->subTotal, QStringLiteral("$12.5"));
        QCOMPARE(r.data->totalWTax, QStringLiteral("20"));
        QCOMPARE(r.data->isRetail, true);
        QCOMPARE(r.data->phones, QStringLiteral("0400"));
        QCOMPARE(r.data->merchantTaxNumber, QStringLiteral("GST-1"));
        QCOMPARE(r.data->dateCreated, QStringLiteral("2025-03-05T14:07:00.000"));
        QCOMPARE(r.timezone, QStringLiteral("UTC"));

        QCOMPARE(r.orderDetails.size(), 1);
        // A category without a name falls back to its id. The number in brackets is the line's
        // position, counted from 1.
        QCOMPARE(r.orderDetails[0].categoryName, QStringLiteral("Category 12 (Item 1)"));
        const model::OrderDetailItem& item = r.orderDetails[0].item.first();
        QCOMPARE(item.name, QStringLiteral("Burger (Large)"));
        // The price shown is the normal 12.50, but the line total further down is worked out from
        // the discounted 11.50.
        QCOMPARE(item.price, QStringLiteral("&#36; 12.50"));
        QCOMPARE(item.discount, QStringLiteral("&#36; 1.00"));
        // 11.5 x 2 plus the add-ons 2 x 1.5 + 0.5 + 2.
        QCOMPARE(item.itemTotalPrice, QStringLiteral("&#36; 28.50"));
        QVERIFY(item.subItem.has_value());
        // Three add-ons become two groups in order of first appearance: Extras with Cheese and
        // Bacon, then Sauce with Aioli.
        QCOMPARE(item.subItem->size(), 2);
        QCOMPARE((*item.subItem)[0].addonCategory, QStringLiteral("Extras"));
        QCOMPARE((*item.subItem)[0].item.size(), 2);
        // An add-on total uses the add-on's own quantity, 2 x 1.5; the line quantity of 2 does not
        // multiply it again.
        QCOMPARE((*item.subItem)[0].item[0].subItemTotal, QStringLiteral("&#36; 3.00"));
        const model::CartItem& json = r.data->itemsDetailsList.first();
        QCOMPARE(json.price, QStringLiteral("12.5"));
        QCOMPARE(json.totalPrice, QStringLiteral("28.5"));
        // Each add-on is packed as id, price and name. The quantities sit in a second map with the
        // same groups and order, so an entry is matched to its quantity by position and both must
        // be built in step.
        QCOMPARE(json.subItem->dump(),
                 std::string(
                     "{\"Extras\":[\"5|1.5|Cheese\",\"5|2|Bacon\"],\"Sauce\":[\"5|0.5|Aioli\"]}"));
        QCOMPARE(json.addonQty->dump(),
                 std::string("{\"Extras\":[\"2\",\"1\"],\"Sauce\":[\"1\"]}"));
    }

    // A line whose amount its count does not divide (a price override, 30 over 10.00): the record
    // the device builds carries the line's own amount, on the order details page's line and in
    // its json details, never a unit rounded to cents times the count.
    void lineAmountOverItsCount_data() {
        // 10.00 over 30 is 0.333..., and rounding that to 0.33 first would bring the line to 9.90.
        // 100.00 over 7 errs the other way: 14.29 x 7 is 100.03. 9.99 over 3 divides evenly and a
        // count of 1 needs no division.
        testsupport::pairRows({{"count", {"30", "3", "7", "1"}},
                               {"amount", {"10.00", "9.99", "100.00"}},
                               {"add-ons", {"none", "one at 1.50"}},
                               {"sign", {"&#36;", "$"}}});
    }
    void lineAmountOverItsCount() {
        QFETCH(testsupport::PairCase, row);
        const qint64 count = row["count"].toLongLong();
        const double amount = row["amount"].toDouble();
        const QString sign = row["sign"];
        // As the till shows a line kept on this device: the amount shared over its units.
        model::OnlineCartItem line;
        line.itemId = QStringLiteral("11");
        line.itemName = QStringLiteral("Dish 16");
        line.sizeWords = QStringLiteral("Regular");
        line.qty = count;
        // Differs from the discounted price in every row, so a total taken from the normal price
        // would show up: 30 units would come to 30.00 instead of 10.00.
        line.normalPrice = 1.0;
        // Left unrounded, since multiplying it by the count has to give the amount back.
        line.discountedPrice = amount / double(count);
        line.categoryId = QStringLiteral("7");
        double addons = 0;
        if (row.is("add-ons", "one at 1.50")) {
            // The add-on counts once for the whole line: 30 units for 10.00 with one add-on come
            // to 11.50, not 55.00.
            line.subItem = {addon(QStringLiteral("Extras"), QStringLiteral("1"),
                                  QStringLiteral("1.5"), QStringLiteral("Cheese"))};
            addons = 1.5;
        }
        const model::OrderDataModel r = placement::buildOrderRecordFromLocalPayload(
            localPayload(), {line}, QStringLiteral("abc"), sign, sources());
        QVERIFY(r.data);
        QCOMPARE(r.orderDetails.size(), 1);
        const double total = amount + addons;
        QCOMPARE(r.orderDetails[0].item.first().itemTotalPrice,
                 sign + u' ' + model::fixedDecimals(total, 2));
        QCOMPARE(r.data->itemsDetailsList.size(), 1);
        const model::CartItem& json = r.data->itemsDetailsList.first();
        QCOMPARE(json.qty, row["count"]);
        // Sharing and multiplying doubles can leave an error in the last bits, so the comparison
        // allows a tiny gap. It is far below the 0.10 that a unit price rounded to cents would
        // cause.
        QVERIFY2(std::abs(json.totalPrice.toDouble() - total) < 1e-9,
                 qPrintable(json.qty + QStringLiteral(" x ") + json.itemName +
                            QStringLiteral(" comes to ") + json.totalPrice));
    }

    void payment_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("status");
        QTest::newRow("none") << ""
                              << "Unpaid"
                              << "pending";
        // The option exists but has no name, so the provider text serves as the label. An unlisted
        // provider, in the next row, gets the same treatment and also counts as paid.
        QTest::newRow("nameless option") << "eftpos"
                                         << "eftpos"
                                         << "paid";
        QTest::newRow("unknown") << "voucher"
                                 << "voucher"
                                 << "paid";
        // No card result exists for an order built here: it never reads as paid.
        QTest::newRow("card") << "windcave"
                              << "Unpaid"
                              << "pending";
    }
    void payment() {
        QFETCH(QString, provider);
        Json payload = localPayload();
        // An empty row value removes the key altogether, so the first row covers a payload without
        // a provider rather than one with an empty string.
        if (provider.isEmpty())
            payload.erase("payment_provider");
        else
            payload["payment_provider"] = provider.toStdString();
        // No cart lines are passed. The record must still be built, with both line lists empty.
        const model::OrderDataModel r = placement::buildOrderRecordFromLocalPayload(
            payload, {}, QStringLiteral("abc"), QStringLiteral("$"), sources());
        QTEST(r.orderData->paymentType, "label");
        QTEST(r.orderData->status, "status");
        // The status is kept in the header and in the data part, and the two must agree.
        QTEST(r.data->status, "status");
        QVERIFY(r.orderDetails.isEmpty());
        QVERIFY(r.data->itemsDetailsList.isEmpty());
    }

    // Three of the lookups throw, and the record must still come out with plainer text. An
    // exception that escaped the builder would fail this test.
    void failedReadsFallBack() {
        placement::RecordSources s = sources();
        s.paymentOptions = []() -> QList<model::PaymentOptionModel> {
            throw std::runtime_error("x");
        };
        s.merchant = []() -> model::MerchantInfo { throw std::runtime_error("x"); };
        s.categories = [](const QString&) -> QList<model::CategoryModel> {
            throw std::runtime_error("x");
        };
        // A line with nothing set is still listed: with no category id it becomes "Other", and it
        // keeps its place as item 2.
        model::OnlineCartItem none;
        const model::OrderDataModel r = placement::buildOrderRecordFromLocalPayload(
            Json{{"payment_provider", "cash"}, {"tax", ""}}, {burgerLine(), none},
            QStringLiteral("abc"), QStringLiteral("$"), s);
        // With the options unreadable the label is the bare provider "cash" instead of "Cash at
        // till".
        QCOMPARE(r.orderData->paymentType, QStringLiteral("cash"));
        QCOMPARE(r.orderData->merchantName, QString());
        QCOMPARE(r.orderDetails[0].categoryName, QStringLiteral("Category 12 (Item 1)"));
        QCOMPARE(r.orderDetails[1].categoryName, QStringLiteral("Other (Item 2)"));
        // An empty tax value drops the percentage, so the label is not "Tax (0%)" or "Tax (%)".
        QCOMPARE(r.totalDetails->tax.taxLabel, QStringLiteral("Tax"));
        QCOMPARE(r.orderData->total, QStringLiteral("$ 0.00"));
        // A missing total reads "0.0" in the data part, while the header formats the same absence
        // as "$ 0.00".
        QCOMPARE(r.data->totalWTax, QStringLiteral("0.0"));
        // The payload names no transaction type, so pickup is filled in.
        QCOMPARE(r.orderData->transType, QStringLiteral("pickup"));
    }

    // ---- Stored offline orders

    void storedOrder() {
        const Json stored = Json::parse(golden::storedOfflineOrder());
        // Both the caller's currency and a clock three days later are meant to lose. The record
        // shows &#36; instead of NZD, and the sale's date of 1 February instead of 8 March.
        const model::OrderDataModel r = placement::buildOrderRecordFromOfflineOrder(
            stored, QStringLiteral("NZD"), sources(), kNow.addDays(3));
        QCOMPARE(r.orderData->orderNumber, QStringLiteral("Local-lo-1"));
        // A reprint is dated when the sale was taken.
        QCOMPARE(r.orderData->dateCreated, QStringLiteral("Feb 1,2025 9:30 AM"));
        // Only keys the stored copy holds are normalised: the total kept as total_w_tax prints.
        QCOMPARE(r.orderData->total, QStringLiteral("&#36; 22.00"));
        QCOMPARE(r.orderDetails.size(), 2);
        // This name exists in the fake list for the "phone" key alone, so it proves which category
        // list was read.
        QCOMPARE(r.orderDetails[0].categoryName, QStringLiteral("Phone burgers (Item 1)"));
        const model::OrderDetailItem& first = r.orderDetails[0].item.first();
        // The name comes from the item details of item 11. "Tea" on the second line cannot, as the
        // fake details know no such name.
        QCOMPARE(first.name, QStringLiteral("Cheeseburger (Large)"));
        QCOMPARE(first.qty, QStringLiteral("1"));
        QCOMPARE(first.priceAfterDiscount, QStringLiteral("&#36; 12.00"));
        QCOMPARE(first.subItem->first().item.size(), 2);
        QCOMPARE(first.subItem->first().item[0].qty, QStringLiteral("2"));
        QCOMPARE(first.subItem->first().item[1].qty, QStringLiteral("1")); // none stored
        QCOMPARE(first.subItem->first().item[1].name, QStringLiteral("0.5"));
        QCOMPARE(r.orderDetails[1].categoryName, QStringLiteral("Other (Item 2)"));
        QCOMPARE(r.orderDetails[1].item.first().name, QStringLiteral("Tea"));
    }

    void legacyReader() {
        const Json stored = Json::parse(golden::legacyOfflineOrder());
        // No clock is passed, so the default applies, and the empty currency leads to the "$"
        // expected in the total.
        const model::OrderDataModel r =
            placement::buildOrderRecordFromOfflineOrder(stored, QString(), sources());
        QCOMPARE(r.orderData->orderId, QStringLiteral("lo-2"));
        QCOMPARE(r.orderDetails.size(), 1);
        const model::OrderDetailItem& item = r.orderDetails[0].item.first();
        QCOMPARE(item.name, QStringLiteral("Fries (Small)"));
        QCOMPARE(item.subItem->first().item.first().qty, QStringLiteral("1"));
        QCOMPARE(r.orderData->total, QStringLiteral("$ 0.00"));
        // Items that are text instead of a list raise an exception rather than giving an empty
        // record, so callers have to be ready to catch it.
        QVERIFY_THROWS_EXCEPTION(std::exception, placement::buildOrderRecordFromOfflineOrder(
                                                     Json{{"items", "x"}}, QString(), sources()));
    }

    // The sign is looked for in a fixed order: the stored one, the caller's, the one in front of
    // the subtotal in the server's answer, and "$" last.
    void currency_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("sign");
        // The blanks around the stored sign are trimmed, and it wins over the caller's NZD.
        QTest::newRow("stored") << "{\"currency_sign\":\" &#36; \"}"
                                << "NZD"
                                << "&#36;";
        QTest::newRow("caller") << "{}"
                                << "NZD"
                                << "NZD";
        // There is no blank between sign and amount here, so the sign has to end with the
        // reference; the digits inside &#36; must not be taken for the start of the amount. In the
        // next row a blank ends the sign.
        QTest::newRow("answer reference") << "{\"server_response\":{\"details\":{\"order_detail\":{"
                                             "\"total_details\":{\"subtotal\":\"&#36;12.00\"}}}}}"
                                          << ""
                                          << "&#36;";
        QTest::newRow("answer blank") << "{\"server_response\":{\"details\":{\"order_detail\":{"
                                         "\"total_details\":{\"subtotal\":\"NZD 12.00\"}}}}}"
                                      << ""
                                      << "NZD";
        QTest::newRow("nothing") << "{}"
                                 << ""
                                 << "$";
    }
    void currency() {
        QFETCH(QString, payload);
        QFETCH(QString, caller);
        Json p = Json::parse(payload.toStdString());
        // Gives every row the same total, so the expected text differs in the sign alone.
        p["grand_total"] = "1";
        const model::OrderDataModel r =
            placement::buildOrderRecordFromOfflineOrder(p, caller, sources());
        QFETCH(QString, sign);
        QCOMPARE(r.orderData->total, sign + QStringLiteral(" 1.00"));
    }
};

POS_TEST_CLASS(OrderRecordTest)
#include "tst_order_record.moc"
