/*
 * Builds the orders, cart lines and cart headers that the printing tests feed in. Each function
 * returns a new value, so a test can change its copy without affecting another. detailOf and
 * addonOf make the parts that sampleOrder joins with a header, a record and totals, while cartLine
 * makes the lines that tableLines fills in further. Amounts are deliberately uneven text, with
 * HTML entities, plain pound signs, a missing decimal or an extra space, so the printing code
 * meets each form.
 */
#pragma once

#include "model/load_cart_details_model.h"
#include "model/order_data_model.h"
#include "model/order_total_model.h"

#include <QStringList>

// Orders and carts that the printing tests print: small, with every section the layouts know.
namespace printtest {

// Wraps a single item in a category of its own, so callers can reach it as item[0].
inline model::OrderDetail detailOf(const QString& name, const QString& qty, const QString& price,
                                   const QList<model::AddonSubItem>& addons = {}) {
    model::OrderDetailItem item;
    item.name = name;
    item.qty = qty;
    item.price = price;
    // Equal to the price, so the item itself carries no discount.
    item.priceAfterDiscount = price;
    // Set to an empty list first, so the append below has a list to work on and an item without
    // add-ons holds an empty list rather than no value.
    item.subItem = QList<model::OrderDetailSubItem>{};
    if (!addons.isEmpty())
        item.subItem->append(model::OrderDetailSubItem{QStringLiteral("Extras"), addons});
    model::OrderDetail detail;
    detail.categoryName = QStringLiteral("Mains");
    detail.item = {item};
    return detail;
}

// The last field is left as a null string.
inline model::AddonSubItem addonOf(const QString& name, const QString& qty, const QString& price) {
    return model::AddonSubItem{name, qty, price, QString()};
}

// A paid delivery order in pounds: an item with an add-on and a note (with an emoji the printer
// cannot show), a variable-price line, a voucher, a merchant discount, fees and tax.
inline model::OrderDataModel sampleOrder(const QString& orderNumber = QStringLiteral("A-101")) {
    model::OrderData header;
    header.orderId = QStringLiteral("101");
    // Only the order number follows the parameter. The id stays "101", so two samples with
    // different numbers still share it.
    header.orderNumber = orderNumber;
    header.merchantName = QStringLiteral("Harbour Kitchen");
    header.merchantAddress = QStringLiteral("1 Quay St, Auckland");
    header.merchantContactPhone = QStringLiteral("09 555 0100");
    header.customerName = QStringLiteral("Mia Chen");
    header.dateCreated = QStringLiteral("2026-03-02 12:30:00");
    header.paymentTypeRaw = QStringLiteral("card");
    header.paymentType = QStringLiteral("credit_card");
    header.status = QStringLiteral("Complete");
    // The same subtotal appears in three forms: "31.5" here, and in the totals below once with the
    // entity and once with the pound sign. All amounts are literals, so changing an item does not
    // change them.
    header.subTotal = QStringLiteral("31.5");
    header.total = QStringLiteral("&#163;34.95");
    header.deliveryAddress = QStringLiteral("7 Kestrel Rd");
    header.deliveryDate = QStringLiteral("2026-03-02");
    header.deliveryTime = QStringLiteral("13:00");

    model::Data record;
    record.transType = QStringLiteral("delivery");
    record.dateCreated = QStringLiteral("2026-03-02 12:30:00");
    record.deliveryDate = QStringLiteral("2026-03-02");
    record.voucherType = QStringLiteral("fixed amount");
    record.pointsDiscount = QStringLiteral("0");
    record.taxableTotal = QStringLiteral("4.11");
    record.customerEmail = QStringLiteral("mia@example.test");
    record.customerPhone = QStringLiteral("021 555 0199");
    record.merchantTaxNumber = QStringLiteral("123-456-789");
    record.discountedAmount = QStringLiteral("&#163;2.00");
    record.discountPercentage = QStringLiteral("5");

    model::TotalDetails totals;
    totals.escapedSubtotal = QStringLiteral("&#163;31.50");
    totals.subtotal = QStringLiteral("\u00a331.50");
    totals.lessVoucher = QStringLiteral("\u00a35.00");
    totals.deliveryCharges = QStringLiteral("\u00a33.50");
    // A zero charge with a space after the sign, unlike the other amounts.
    totals.packagingCharge = QStringLiteral("\u00a3 0.00");
    totals.tax = model::TaxModel{QStringLiteral("\u00a34.11"), QStringLiteral("GST 15%")};

    model::OrderDataModel order;
    order.orderData = header;
    order.data = record;
    order.totalDetails = totals;
    model::OrderDetail pizza = detailOf(
        QStringLiteral("Margherita &amp; Basil"), QStringLiteral("2"), QStringLiteral("&#163;6.25"),
        {addonOf(QStringLiteral("Extra cheese"), QStringLiteral("2"),
                 QStringLiteral("&#163;1.5"))});
    // This character lies outside the basic plane, so it takes two UTF-16 units in the QString.
    // Code that cuts or counts by unit can split it.
    pizza.item[0].orderNotes = QStringLiteral("No basil \U0001F33F");
    pizza.item[0].cookingRef = QStringLiteral("Well done");
    model::OrderDetail lemonade =
        detailOf(QStringLiteral("Lemonade"), QStringLiteral("1"), QStringLiteral("&#163;3.00"));
    // The line has both a price of 3.00 and a variable price of 1.5.
    lemonade.item[0].variablePrice = QStringLiteral("1.5");
    // The list takes copies, so the notes and the variable price have to be set before this line.
    order.orderDetails = {pizza, lemonade};
    return order;
}

// Quantities are integers here, whereas the order items above hold them as text. In tableLines,
// isPrinted is 0 for a new line and 1 for one already sent.
inline model::OnlineCartItem cartLine(const QString& rowId, const QString& name, qint64 qty,
                                      qint64 isPrinted, const QString& printedAlready = {}) {
    model::OnlineCartItem line;
    line.rowId = rowId;
    line.itemName = name;
    line.qty = qty;
    line.isPrinted = isPrinted;
    line.isPrintedAlready = printedAlready;
    return line;
}

// Table 4: two new lines (one sold by weight) and one sent to the kitchen earlier.
inline QList<model::OnlineCartItem> tableLines() {
    model::OnlineCartItem coffee =
        cartLine(QStringLiteral("r1"), QStringLiteral("Flat White"), 2, 0);
    coffee.sizeWords = QStringLiteral("Large");
    coffee.orderNotes = QStringLiteral("Oat milk");
    // "0" stands beside the "1.5" of the cheese line, so the tests cover a zero variable price as
    // well as a real one.
    coffee.variablePrice = QStringLiteral("0");
    model::OnlineCartItem cheese =
        cartLine(QStringLiteral("r2"), QStringLiteral("Brie &amp; Figs"), 3, 0);
    cheese.variablePrice = QStringLiteral("1.5");
    cheese.cookingRef = QStringLiteral("Warm");
    // This add-on has a name and a quantity but no price set.
    model::OnlineCartSubItem honey;
    honey.addonName = QStringLiteral("Honey");
    honey.addonQty = QStringLiteral("1");
    cheese.subItem = {honey};
    // The line already printed comes last, although its row id "r0" sorts first.
    return {coffee, cheese,
            cartLine(QStringLiteral("r0"), QStringLiteral("Garlic Bread"), 1, 1,
                     QStringLiteral("Printed 12:02"))};
}

// The phone order flag and the customer fields are not set here, which separates this header from
// the one in phoneDetails.
inline model::OnlineCartDetails tableDetails() {
    model::OnlineCartDetails details;
    details.tableName = QStringLiteral("T4");
    details.tableNumber = QStringLiteral("4");
    details.dateModified = QStringLiteral("2026-03-02 12:40:00");
    return details;
}

inline model::OnlineCartDetails phoneDetails() {
    model::OnlineCartDetails details;
    // The flag is text, not a bool. No table name or number is set for a phone order.
    details.isPhoneOrder = QStringLiteral("1");
    details.orderType = QStringLiteral("delivery");
    details.clientName = QStringLiteral("Sam Lee");
    details.phones = QStringLiteral("021 555 0123");
    details.email = QStringLiteral("sam@example.test");
    details.address = QStringLiteral("3 Bay Rd");
    details.dateModified = QStringLiteral("2026-03-02 12:45:00");
    return details;
}

} // namespace printtest
