// One cart, every rendering: what the cashier's panel, the customer display, the Saved carts list,
// the order sent to the back end, the order details screen, the receipt, the kitchen docket and
// the table and phone tickets say of one cart.
// Each line must read the same amount, quantity or weight, size and choices everywhere, and each
// printout must add up to the Total it prints.

#include "../printing/printing_fixture.h"
#include "placement_fixture.h"
#include "test_registry.h"

#include "all_pairs.h"
#include "escpos_decoder.h"

#include "database/daos/cart_dao.h"
#include "model/money.h"
#include "providers/all_orders/all_orders_provider.h"
#include "providers/cart_panel/cart_line_model.h"
#include "providers/cart_panel/cart_panel_model.h"
#include "providers/customer_display/customer_display_data_builder.h"
#include "providers/home/home_rules.h"
#include "providers/offline_sync/phone_order_payload.h"
#include "view/all_orders/order_texts.h"
#include "view/drawer_pages/pending_carts_page.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace placementtest;
using testsupport::EscPosDecoder;
using testsupport::PairCase;

namespace {

const QString kMain = QStringLiteral("Item 11");
const QString kSide = QStringLiteral("Item 12");

// The cart's main line, as its kind makes it, and what it must come to.
struct MainLine {
    model::CartItem line;
    double amount = 0;    // the line's money after its own discount, add-ons included
    QString quantityText; // "2" or the weight with its unit
    QString size;         // "" when the line has none
    bool weighed = false;
    std::optional<double> override; // the typed price of a price override
    // A line the menu adds (an item on offer): built by the cart, not stored by hand.
    std::optional<model::Price> menuPrice;
    model::ItemDetailsModel menuDetails;
};

// An item as the menu lists it, 14.50 for its Regular size. On offer, its tile strikes 14.50
// through and shows 12.00, and the item's own discount field agrees with that (2.50) or says
// another amount (1.00); not on offer, its discount field says 1.00 off and its tile shows the
// full price. Two of it come to twice the price its tile shows.
void fromTheMenu(MainLine& m, bool offer, const QString& field) {
    model::Price price = model::Price::empty();
    price.price = QStringLiteral("14.50");
    price.formattedPrice = QStringLiteral("$14.50");
    if (offer) {
        price.discountPrice = 12.00;
        price.formattedDiscountPrice = QStringLiteral("$12.00");
    }
    price.discount = field;
    price.size = QStringLiteral("Regular");
    price.sizeId = 3;
    price.variablePrice = QStringLiteral("0");
    m.menuPrice = price;
    m.menuDetails.itemId = m.line.itemId;
    m.menuDetails.itemName = m.line.itemName;
    m.menuDetails.discount = field;
    m.menuDetails.prices = QList<model::Price>{price};
    m.amount = 2 * home::effectivePrice(price);
    m.size = QStringLiteral("Regular");
}

MainLine mainLine(const QString& kind, const QString& override) {
    MainLine m;
    model::CartItem& l = m.line;
    l.categoryId = QStringLiteral("7");
    l.itemId = QStringLiteral("11");
    l.itemName = kMain;
    l.localLineId = QStringLiteral("L1");
    l.qty = QStringLiteral("2");
    l.price = QStringLiteral("6.00||0");
    l.totalPrice = QStringLiteral("12.00");
    m.amount = 12.00;
    m.quantityText = QStringLiteral("2");
    if (kind == QLatin1String("sized")) {
        l.qty = QStringLiteral("1");
        l.price = QStringLiteral("14.00|Large|3");
        l.totalPrice = QStringLiteral("14.00");
        m.amount = 14.00;
        m.quantityText = QStringLiteral("1");
        m.size = QStringLiteral("Large");
    } else if (kind == QLatin1String("with add-ons")) {
        l.qty = QStringLiteral("1");
        l.price = QStringLiteral("10.00|Medium|2");
        l.totalPrice = QStringLiteral("10.00");
        m.amount = 10.00;
        m.quantityText = QStringLiteral("1");
        m.size = QStringLiteral("Medium");
    } else if (kind.startsWith(QLatin1String("weighed"))) {
        // Half a kilogram at 20.00 a kilogram: the descriptor holds the line's price, its
        // discount added back.
        l.qty = QStringLiteral("1");
        l.variablePrice = QStringLiteral("0.50");
        l.price = QStringLiteral("10.00|kg|5");
        l.totalPrice = QStringLiteral("10.00");
        m.amount = 10.00;
        m.quantityText = QStringLiteral("0.50 kg");
        m.weighed = true;
        if (kind.endsWith(QLatin1String("a line discount"))) {
            l.price = QStringLiteral("11.00|kg|5");
            l.discount = QStringLiteral("1.00");
        }
    } else if (kind == QLatin1String("a line discount")) {
        l.discount = QStringLiteral("2.00");
        l.totalPrice = QStringLiteral("10.00");
        m.amount = 10.00;
    } else if (kind.endsWith(QLatin1String("overridden to 10.00"))) {
        // A total typed over a count it does not divide by.
        const bool thirty = kind.startsWith(QLatin1String("30"));
        l.qty = thirty ? QStringLiteral("30") : QStringLiteral("3");
        l.price = thirty ? QStringLiteral("1.00|Regular|4") : QStringLiteral("5.00||0");
        l.totalPrice = thirty ? QStringLiteral("30.00") : QStringLiteral("15.00");
        m.quantityText = l.qty;
        m.size = thirty ? QStringLiteral("Regular") : QString();
        m.override = 10.00;
        m.amount = 10.00;
    } else if (kind.startsWith(QLatin1String("on offer"))) {
        fromTheMenu(m, true,
                    kind.contains(QLatin1String("disagree")) ? QStringLiteral("1.00")
                                                             : QStringLiteral("2.50"));
    } else if (kind == QLatin1String("a discount field, no offer price")) {
        fromTheMenu(m, false, QStringLiteral("1.00"));
    }
    if (kind.endsWith(QLatin1String("with add-ons"))) {
        l.subItem = model::Json{{"31", {"901|2.00|Extra cheese", "902|1.50|Olives"}}};
        l.addonQty = model::Json{{"31", {"2", "1"}}};
        l.totalPrice = model::fixedDecimals(m.amount + 5.50, 2);
        m.amount += 5.50;
    }
    // The typed amount is what the whole line comes to, its add-ons and discount included.
    if (override == QLatin1String("typed amount")) {
        m.override = 9.00;
        m.amount = 9.00;
    }
    return m;
}

model::CartItem sideLine() {
    model::CartItem l = carttest::line(QStringLiteral("12"), QStringLiteral("1"),
                                       QStringLiteral("5.00"), QStringLiteral("5.00|Small|1"));
    l.localLineId = QStringLiteral("L2");
    return l;
}

double cents(double x) {
    return std::round(x * 100.0) / 100.0;
}

// What the totals must come to, worked out here on their own.
struct Expected {
    double food = 0;
    double voucher = 0;
    double discount = 0;
    double points = 0;
    double packaging = 0;
    double service = 0;
    double delivery = 0;
    double tax = 0;
    bool taxIncluded = false;
    double total = 0;
};

// The phone customer's delivery fee: it wins over the fee a stored cart carries.
constexpr double kCustomerDeliveryFee = 4.50;

// A service fee under a dollar, or the usual one.
double serviceFeeOf(const QString& charge) {
    return charge.contains(QLatin1String("under 1.00")) ? 0.60 : 1.50;
}

// The order discount is the one the totals took (their rounding is theirs to test).
Expected expectedTotals(double food, const PairCase& row, double offerTaken) {
    Expected e;
    e.food = food;
    const QString deduction = row["deduction"];
    const bool all = deduction == QLatin1String("all together");
    if (deduction == QLatin1String("percentage voucher") || all)
        e.voucher = cents(food * 0.10);
    if (deduction == QLatin1String("percentage voucher of 12.5%"))
        e.voucher = cents(food * 0.125);
    if (deduction == QLatin1String("fixed voucher above the cart"))
        e.voucher = food;
    const double afterVoucher = food - e.voucher;
    if (deduction == QLatin1String("order discount") || all)
        e.discount = offerTaken;
    if (deduction == QLatin1String("points") || all)
        e.points = 2.00;
    const double net = std::max(0.0, afterVoucher - e.discount - e.points);
    const QString charge = row["charge"];
    if (charge.contains(QLatin1String("packaging")))
        e.packaging = 0.75;
    if (charge.contains(QLatin1String("service fee")))
        e.service = serviceFeeOf(charge);
    if (charge.contains(QLatin1String("delivery")))
        e.delivery = 4.00;
    if (row.is("category", "phone delivery"))
        e.delivery = kCustomerDeliveryFee;
    // A 10 % tax: added on the food and the packaging, or already in the food's prices (where
    // food that comes to nothing holds none).
    e.taxIncluded = row["tax"].startsWith(QLatin1String("included"));
    // Tax is rounded as the till rounds money: on the decimal the double holds.
    const double R = model::roundMoney(net);
    if (row["tax"].startsWith(QLatin1String("added")))
        e.tax = model::roundMoney(0.10 * model::roundMoney(std::max(0.0, R + e.packaging)));
    else if (e.taxIncluded && R > 0)
        e.tax = model::roundMoney(R - R / 1.10);
    e.total = cents(net + (e.taxIncluded ? 0.0 : e.tax) + e.packaging + e.service + e.delivery);
    return e;
}

// Stores the cart with its deductions and charges the way a saved cart holds them.
void storeRowCart(const PairCase& row, const MainLine& main) {
    model::CartHeaderSnapshot header;
    const QString category = row["category"];
    header.orderCategory = category == QLatin1String("dine-in")    ? QStringLiteral("dinein")
                           : category == QLatin1String("takeaway") ? QStringLiteral("takeaway")
                                                                   : QStringLiteral("phone");
    header.isPhoneOrder = category.startsWith(QLatin1String("phone"));
    header.orderType = category == QLatin1String("phone delivery") ? QStringLiteral("delivery")
                                                                   : QStringLiteral("pickup");
    header.currency = QStringLiteral("$");
    if (header.isPhoneOrder) {
        header.customerName = QStringLiteral("Ana Silva");
        header.customerPhone = QStringLiteral("021 555 0100");
    }
    model::Json payload = model::Json::object();
    const QString deduction = row["deduction"];
    const bool all = deduction == QLatin1String("all together");
    if (deduction == QLatin1String("percentage voucher") || all)
        payload["voucher"] = {{"voucher_id", 41},
                              {"voucher_name", "TENOFF"},
                              {"voucher_type", "percentage"},
                              {"amount", 10}};
    // An eighth of the cart falls between cents: the voucher takes the nearest cent.
    if (deduction == QLatin1String("percentage voucher of 12.5%"))
        payload["voucher"] = {{"voucher_id", 43},
                              {"voucher_name", "EIGHTH"},
                              {"voucher_type", "percentage"},
                              {"amount", 12.5}};
    if (deduction == QLatin1String("fixed voucher above the cart"))
        payload["voucher"] = {{"voucher_id", 42},
                              {"voucher_name", "BIG"},
                              {"voucher_type", "fixed amount"},
                              {"amount", 50}};
    if (deduction == QLatin1String("points") || all) {
        payload["redeem_points_offline"] = {
            {"can_apply", 1}, {"discount_amount", 2.0}, {"points_apply", "40"}};
        // Points come back with the customer they were redeemed for.
        payload["points_customer"] = {{"client_id", "41"}};
    }
    const QString charge = row["charge"];
    // A saved cart's totals carry its packaging charge beside its service fee.
    if (charge.contains(QLatin1String("service fee"))) {
        payload["order_total"] = {{"service_fee", serviceFeeOf(charge)}};
        if (charge.contains(QLatin1String("packaging")))
            payload["order_total"]["merchant_packaging_charge"] = 0.75;
    }
    if (charge.contains(QLatin1String("delivery")))
        header.adjustmentsJson = {{"delivery_fee", 4.0}};
    header.payloadJson = payload;

    model::PosSettingsModel settings;
    settings.currencyCode = QStringLiteral("$");
    if (deduction == QLatin1String("order discount") || all) {
        settings.isMerchantOfferActive = true;
        settings.offerPercentage = 10;
        settings.offerPrice = 0;
    }
    if (charge.contains(QLatin1String("packaging"))) {
        settings.merchantPackagingEnabled = true;
        settings.merchantPackagingCharges = 0.75;
    }
    if (!row.is("tax", "none")) {
        settings.taxEnabled = true;
        settings.tax = 10;
        settings.applyTax = row["tax"].startsWith(QLatin1String("included"));
    }
    LocalDatabase::savePosSettings(settings);
    // A line the menu adds joins the stored cart once it is on screen.
    QList<model::CartItem> lines{sideLine()};
    if (!main.menuPrice)
        lines.prepend(main.line);
    carttest::CartFixture::storeCart(PlacementFixture::kCartId, lines, header);
}

// The delivery customer registered on the phone order's form, as its Save registers one: the
// back end answers with the customer's delivery fee.
void registerDeliveryCustomer(PlacementFixture& f) {
    CustomerInfoProvider::Services services;
    services.api = &f.api;
    services.feedback = &f.feedback;
    services.isDelivery = [] { return true; };
    f.customers().setServices(services);
    f.backend.setReply(
        "POST", "/PhoneCustomerRegisters_posoffline",
        testsupport::FakeReply::envelope(1, QStringLiteral("Customer saved"),
                                         testsupport::FakeJson{{"delivery_fee", "4.5"},
                                                               {"name", "Mia Chen"},
                                                               {"client_id", "77"},
                                                               {"phone", "021 555 0199"},
                                                               {"address", "12 Queen St"}}));
    const auto saved = await(f.customers().savePhoneCustomerOfflineCashierOnly(
        {}, QStringLiteral("Mia"), QStringLiteral("Chen"), QString(),
        QStringLiteral("021 555 0199"), QStringLiteral("12 Queen St")));
    QVERIFY(saved.has_value());
}

// The last amount written in a text ("$12.00", "($ 2.55)", "$ 32.00"); none when it has none.
std::optional<double> lastAmount(const QString& text) {
    static const QRegularExpression money(QStringLiteral("(\\d+\\.\\d+|\\d+)\\)?\\s*$"));
    const QRegularExpressionMatch m = money.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble();
}

// Every amount after a currency sign has two decimals.
QString badMoney(const QStringList& lines) {
    static const QRegularExpression sign(QStringLiteral("\\$\\s?\\d+(\\.\\d*)?"));
    static const QRegularExpression good(QStringLiteral("^\\$\\s?\\d+\\.\\d\\d$"));
    for (const QString& line : lines) {
        auto it = sign.globalMatch(line);
        while (it.hasNext()) {
            const QString found = it.next().captured(0);
            if (!good.match(found).hasMatch())
                return line;
        }
    }
    return QString();
}

QString lineWith(const QStringList& lines, const QString& text) {
    for (const QString& line : lines)
        if (line.contains(text))
            return line;
    return QString();
}

// The printed line that names the item, with the line after it, where a long name wraps.
QString itemLine(const QStringList& lines, const QString& name) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(name))
            return lines[i] + u' ' + lines.value(i + 1).trimmed();
    return QString();
}

// A printed line of the main item: its quantity or weight, and its size.
bool showsQuantityAndSize(const QString& printed, const MainLine& main) {
    if (printed.isEmpty())
        return false;
    if (main.weighed) {
        if (!printed.contains(main.quantityText))
            return false;
    } else {
        static const QRegularExpression counted(QStringLiteral("^\\s*(\\d+)\\s*x"));
        const QRegularExpressionMatch m = counted.match(printed);
        if (!m.hasMatch() || m.captured(1) != main.quantityText)
            return false;
    }
    return main.size.isEmpty() || printed.contains(main.size);
}

// The add-on rows of the main line on a printout: each with its count.
bool showsChoices(const QStringList& lines, const MainLine& main) {
    if (!main.line.subItem || main.line.subItem->empty())
        return true;
    return lineWith(lines, QStringLiteral("Extra cheese")).contains(QStringLiteral("2 x")) &&
           lineWith(lines, QStringLiteral("Olives")).contains(QStringLiteral("1 x"));
}

// The amount a line of the order payload comes to.
double payloadLineAmount(const model::Json& item) {
    const QString price = model::textForm(item.value("price", model::Json("")));
    const double unit = price.section(QLatin1Char('|'), 0, 0).toDouble();
    const double qty = model::textForm(item.value("qty", model::Json("1"))).toDouble();
    const double discount = model::textForm(item.value("discount", model::Json("0"))).toDouble();
    double addons = 0;
    if (item.contains("sub_item")) {
        for (const auto& [group, entries] : item["sub_item"].items()) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const QString entry = model::textForm(entries[i]);
                const double q = model::textForm(item["addon_qty"][group][i]).toDouble();
                addons += q * entry.section(QLatin1Char('|'), 1, 1).toDouble();
            }
        }
    }
    return unit * qty - discount + addons;
}

// A line's unit price as sent is one of whole cents: the back end multiplies it by the count.
bool wholeCentsUnit(const model::Json& item) {
    const QString price = model::textForm(item.value("price", model::Json("")));
    const double unit = price.section(QLatin1Char('|'), 0, 0).toDouble();
    return std::abs(unit * 100.0 - std::round(unit * 100.0)) < 1e-6;
}

// The first line of an order map ("items") that does not come to its cart line's amount.
QString sentLinesFault(const model::Json& order, const QList<MainLine>& expected) {
    const model::Json& items = order["items"];
    if (items.size() != std::size_t(expected.size()))
        return QStringLiteral("%1 lines").arg(items.size());
    // Exactly the line's amount: a unit rounded to cents times the count is another amount.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (std::abs(payloadLineAmount(items[i]) - expected[int(i)].amount) > 1e-6 ||
            !wholeCentsUnit(items[i]))
            return QStringLiteral("line %1: %2")
                .arg(i)
                .arg(QString::fromStdString(items[i].dump()));
    return QString();
}

// The record of an online order as the back end describes one: its lines' names without their
// sizes, which stay in the order's lines ("json_details"), the weights in "variable_price". The
// back end lists the lines of one category together, or each under its own heading.
model::OrderDataModel onlineRecord(const model::Json& stored, const Expected& e, bool oneGroup) {
    model::OrderDataModel record;
    model::OrderData header;
    header.orderId = QStringLiteral("50501");
    header.orderNumber = QStringLiteral("W-2101");
    header.status = QStringLiteral("pending");
    header.total = QStringLiteral("&#36;") + model::fixedDecimals(e.total, 2);
    header.subTotal = model::textForm(stored["sub_total"]);
    header.paymentTypeRaw = QStringLiteral("cod");
    record.orderData = header;
    model::Data data;
    data.transType = QStringLiteral("delivery");
    data.subTotal = header.subTotal;
    data.pointsDiscount = e.points > 0 ? model::fixedDecimals(e.points, 2) : QString();
    data.voucherType = e.voucher > 0 ? QStringLiteral("fixed") : QString();
    data.discountedAmount = e.discount > 0 ? model::fixedDecimals(e.discount, 2) : QString();
    data.discountPercentage = e.discount > 0 ? QStringLiteral("10") : QString();
    data.serviceFee = e.service > 0 ? model::fixedDecimals(e.service, 2) : QString();
    model::TotalDetails totals;
    totals.escapedSubtotal = QStringLiteral("&#36;") + header.subTotal;
    totals.lessVoucher = QStringLiteral("$") + model::fixedDecimals(e.voucher, 2);
    totals.deliveryCharges = QStringLiteral("$") + model::fixedDecimals(e.delivery, 2);
    totals.packagingCharge = QStringLiteral("$") + model::fixedDecimals(e.packaging, 2);
    totals.tax.taxableTotal = QStringLiteral("$") + model::fixedDecimals(e.tax, 2);
    totals.tax.taxLabel = QStringLiteral("Tax (10.0%)");
    totals.subtotal = QStringLiteral("$") + header.subTotal;
    totals.total = QStringLiteral("$") + model::fixedDecimals(e.total, 2);
    data.packaging = e.packaging > 0 ? model::fixedDecimals(e.packaging, 2) : QString();
    data.deliveryCharge = e.delivery > 0 ? model::fixedDecimals(e.delivery, 2) : QString();
    data.taxableTotal = model::fixedDecimals(e.tax, 2);
    for (const model::Json& item : stored["items"]) {
        model::CartItem line = model::CartItem::fromJson(item);
        const QString id = line.itemId;
        line.itemName = QStringLiteral("Item ") + id;
        data.itemsDetailsList.append(line);
        model::OrderDetailItem detail;
        detail.name = line.itemName;
        detail.qty = line.qty;
        const double qty = std::max(1.0, line.qty.toDouble());
        const double unit =
            line.price.section(QLatin1Char('|'), 0, 0).toDouble() - line.discount.toDouble() / qty;
        // The back end keeps the unit it works out from what it was sent: a total typed over a
        // count it does not divide by has a unit that cents cannot hold.
        detail.priceAfterDiscount = QStringLiteral("&#36;") + model::numberText(unit);
        double addons = 0;
        detail.variablePrice = line.variablePrice.value_or(QStringLiteral("0"));
        if (line.subItem && line.subItem->is_object()) {
            model::OrderDetailSubItem group;
            group.addonCategory = QStringLiteral("Extras");
            for (const auto& [key, entries] : line.subItem->items()) {
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    const QString entry = model::textForm(entries[i]);
                    const QString qty = model::textForm((*line.addonQty)[key][i]);
                    const double amount =
                        qty.toDouble() * entry.section(QLatin1Char('|'), 1, 1).toDouble();
                    addons += amount;
                    group.item.append(model::AddonSubItem{
                        entry.section(QLatin1Char('|'), 2), qty,
                        QStringLiteral("&#36;") + entry.section(QLatin1Char('|'), 1, 1),
                        QStringLiteral("&#36;") + model::fixedDecimals(amount, 2)});
                }
            }
            detail.subItem = QList<model::OrderDetailSubItem>{group};
        } else {
            detail.subItem = QList<model::OrderDetailSubItem>{};
        }
        // The back end's own total of the line before its add-ons, which it totals apart.
        detail.itemTotalPrice =
            QStringLiteral("&#36;") + model::fixedDecimals(payloadLineAmount(item) - addons, 2);
        if (oneGroup && !record.orderDetails.isEmpty())
            record.orderDetails.last().item.append(detail);
        else
            record.orderDetails.append(model::OrderDetail{QStringLiteral("Menu"), {detail}});
    }
    record.data = data;
    record.totalDetails = totals;
    return record;
}

placement::RecordSources reprintSources() {
    placement::RecordSources s;
    s.itemDetails = [](const QString& id, const QString&) {
        model::ItemDetailsModel d;
        d.itemId = id;
        d.itemName = QStringLiteral("Item ") + id;
        return d;
    };
    s.now = QDateTime(QDate(2026, 12, 17), QTime(12, 0));
    return s;
}

// A receipt's rows read back: the line and add-on amounts, the deductions, the charges and the
// Total, and whether they add up.
QString receiptProblem(const QStringList& lines, const QList<MainLine>& expectLines,
                       const Expected& e) {
    double items = 0;
    double deductions = 0;
    std::optional<double> subTotal;
    double charges = 0;
    double tax = 0;
    std::optional<double> total;
    for (const QString& line : lines) {
        const std::optional<double> amount = lastAmount(line);
        if (!amount)
            continue;
        const QString text = line.trimmed();
        if (text.startsWith(QLatin1String("Tax")))
            tax += *amount;
        if (text.startsWith(QLatin1String("Less Voucher")) ||
            text.startsWith(QLatin1String("Points")) || text.startsWith(QLatin1String("Discount")))
            deductions += *amount;
        else if (text.startsWith(QLatin1String("Sub Total")))
            subTotal = amount;
        else if (text.startsWith(QLatin1String("Total")))
            total = amount;
        else if (text.startsWith(QLatin1String("Delivery Fee")) ||
                 text.startsWith(QLatin1String("Packaging Fee")) ||
                 text.startsWith(QLatin1String("Service Fee")) ||
                 text.startsWith(QLatin1String("Tax")))
            charges += *amount;
        else if (text.contains(QLatin1String(" x ")))
            items += *amount;
    }
    for (const MainLine& l : expectLines) {
        const QString printed = lineWith(lines, l.line.itemName);
        const std::optional<double> amount = lastAmount(printed);
        double itemAmount = l.amount;
        if (l.line.subItem && !l.line.subItem->empty())
            itemAmount -= 5.50; // its add-ons print on their own rows
        if (!amount || std::abs(*amount - itemAmount) > 0.005)
            return QStringLiteral("line \"%1\" prints %2, not %3")
                .arg(printed)
                .arg(amount ? *amount : -1)
                .arg(itemAmount);
    }
    if (!total || std::abs(*total - e.total) > 0.005)
        return QStringLiteral("Total %1, not %2").arg(total ? *total : -1).arg(e.total);
    if (!subTotal)
        return QStringLiteral("no Sub Total");
    if (std::abs(tax - e.tax) > 0.005)
        return QStringLiteral("tax %1, not %2").arg(tax).arg(e.tax);
    // Prices that include tax show it beside the Sub Total it was taken out of.
    const double itemsPart = e.taxIncluded ? *subTotal + tax : *subTotal;
    if (std::abs(cents(items - deductions) - cents(itemsPart)) > 0.005)
        return QStringLiteral("lines %1 less deductions %2 are not the Sub Total %3")
            .arg(items)
            .arg(deductions)
            .arg(itemsPart);
    if (std::abs(cents(*subTotal + charges) - *total) > 0.005)
        return QStringLiteral("Sub Total %1 and charges %2 are not the Total %3")
            .arg(*subTotal)
            .arg(charges)
            .arg(*total);
    return QString();
}

// A price block read top to bottom (label, amount): the food total less the bracketed deductions
// is the Subtotal, and the Subtotal with every row under it is the Total.
QString blockProblem(const QList<std::pair<QString, QString>>& rows, const QString& totalText,
                     const Expected& e) {
    double food = 0;
    double deductions = 0;
    std::optional<double> subTotal;
    double charges = 0;
    double tax = 0;
    for (const auto& [label, value] : rows) {
        const double amount = lastAmount(value).value_or(0);
        if (label.startsWith(QLatin1String("Tax")))
            tax += amount;
        if (label.startsWith(QLatin1String("Food Total")))
            food = amount;
        else if (label.startsWith(QLatin1String("Subtotal")))
            subTotal = amount;
        else if (!subTotal && value.contains(u'('))
            deductions += amount;
        else if (subTotal)
            charges += amount;
    }
    const double total = lastAmount(totalText).value_or(-1);
    if (std::abs(tax - e.tax) > 0.005)
        return QStringLiteral("tax %1, not %2").arg(tax).arg(e.tax);
    // Prices that include tax show it beside the Subtotal it was taken out of.
    const double foodPart = subTotal ? (e.taxIncluded ? *subTotal + tax : *subTotal) : -1;
    if (!subTotal || std::abs(cents(food - deductions) - cents(foodPart)) > 0.005)
        return QStringLiteral("food %1 less %2 is not the Subtotal %3")
            .arg(food)
            .arg(deductions)
            .arg(foodPart);
    if (std::abs(cents(*subTotal + charges) - total) > 0.005)
        return QStringLiteral("Subtotal %1 and the rows under it %2 are not the Total %3")
            .arg(*subTotal)
            .arg(charges)
            .arg(total);
    return QString();
}

// A rendering's line that names the main or side line, with its size or its weight.
bool namesSizeOrWeight(const QString& name, const QString& quantity, const MainLine& l) {
    if (!name.contains(l.line.itemName))
        return false;
    if (l.weighed)
        return quantity.contains(l.quantityText);
    return l.size.isEmpty() || name.contains(QStringLiteral("(") + l.size + u')');
}

// The order details screen of a placed order: each line with its size or weight and its amount,
// the add-ons with two decimals, and the rows under the lines adding up to the Total shown.
QString detailsProblem(const model::OrderDataModel& order, const QList<MainLine>& expectLines,
                       const Expected& e) {
    const QList<orderview::DetailsLine> lines = orderview::detailsLines(order, QStringLiteral("$"));
    if (lines.size() != expectLines.size())
        return QStringLiteral("%1 lines").arg(lines.size());
    double food = 0;
    for (const MainLine& l : expectLines) {
        const auto shown = std::find_if(lines.cbegin(), lines.cend(), [&](const auto& d) {
            return d.name.contains(l.line.itemName);
        });
        if (shown == lines.cend())
            return QStringLiteral("no line names ") + l.line.itemName;
        if (!namesSizeOrWeight(shown->name, shown->quantity, l))
            return QStringLiteral("line \"%1\" \"%2\"").arg(shown->name, shown->quantity);
        const double amount = lastAmount(shown->amount).value_or(-1);
        if (std::abs(amount - l.amount) > 0.005)
            return QStringLiteral("line %1 shows %2, not %3").arg(shown->name).arg(amount).arg(
                l.amount);
        for (const orderview::AddonRow& addon : shown->addons)
            if (!badMoney({addon.right}).isEmpty())
                return QStringLiteral("add-on ") + addon.left + u' ' + addon.right;
        food += amount;
    }
    QList<std::pair<QString, QString>> block{{QStringLiteral("Food Total"),
                                              model::fixedDecimals(food, 2)}};
    for (const orderview::LabelValue& row : orderview::totalsRows(order, QStringLiteral("$")))
        block.append({row.label, row.value});
    const QString total = orderview::orderTotalText(order);
    if (std::abs(lastAmount(total).value_or(-1) - e.total) > 0.005)
        return QStringLiteral("Total ") + total;
    const QString fault = blockProblem(block, total, e);
    if (fault.isEmpty())
        return fault;
    QStringList rows;
    for (const auto& [label, value] : block)
        rows << label + QStringLiteral(" = ") + value;
    return fault + QStringLiteral("\n") + rows.join(u'\n') + QStringLiteral("\nTotal ") + total;
}

// The Saved carts list's card of the cart on screen: each line with its size or weight and its
// amount, and the Grand total the screen shows.
QString savedCartProblem(const QList<MainLine>& expectLines, const Expected& e) {
    const std::optional<model::CartHeaderSnapshot> header =
        LocalDatabase::getCartHeaderById(PlacementFixture::kCartId);
    if (!header)
        return QStringLiteral("no saved cart");
    const model::PendingCartSummary card =
        model::PendingCartSummary::fromHeader(*header, QDateTime::currentDateTime());
    if (std::abs(card.grandTotal - e.total) > 0.005)
        return QStringLiteral("Grand total ") + card.grandTotalWithCurrency();
    const auto bundle = LocalDatabase::getCartSnapshotBundle(PlacementFixture::kCartId);
    if (!bundle)
        return QStringLiteral("no saved lines");
    const QList<model::CartItem>& lines = bundle->items;
    for (const MainLine& l : expectLines) {
        const auto line = std::find_if(lines.cbegin(), lines.cend(), [&](const auto& c) {
            return c.itemId == l.line.itemId;
        });
        if (line == lines.cend())
            return QStringLiteral("no line ") + l.line.itemName;
        const model::LineNaming naming = view::pendingLineNaming(*line);
        if (!namesSizeOrWeight(naming.name, naming.weighed ? naming.amount : QString(), l))
            return QStringLiteral("line \"%1\" \"%2\"").arg(naming.name, naming.amount);
        if (std::abs(view::pendingLineTotal(*line) - l.amount) > 0.005)
            return QStringLiteral("line %1 shows %2").arg(naming.name).arg(
                view::pendingLineTotal(*line));
    }
    return QString();
}

struct Printouts {
    QStringList receipt;
    QStringList docket;
};

Printouts printRecord(printtest::PrintingFixture& p, const model::OrderDataModel& record,
                      const QString& width) {
    Printouts out;
    for (const QString& format : {QStringLiteral("receipt"), QStringLiteral("kitchen_docket")}) {
        const QString name = QStringLiteral("P-") + format;
        const auto printer = p.addPrinter(name);
        p.softSettings[name].printFormat = format;
        p.softSettings[name].paperWidth = width;
        p.provider.setSelectedPrinter(printer);
        testsupport::await(p.provider.printOrderDetails(record));
        const bool reached =
            QTest::qWaitFor([&] { return p.fake(name).closedConnections() >= 1; }, 5000);
        const QStringList lines = reached ? EscPosDecoder::lines(p.fake(name).allBytes())
                                          : QStringList{QStringLiteral("(never printed)")};
        (format == QLatin1String("receipt") ? out.receipt : out.docket) = lines;
    }
    return out;
}

} // namespace

class EveryRenderingTest : public QObject {
    Q_OBJECT
private slots:
    void oneCartEveryRendering_data() {
        testsupport::pairRows(
            {{"line kind",
              {"counted", "sized", "with add-ons", "weighed", "weighed with add-ons",
               "a line discount", "weighed with a line discount", "3 overridden to 10.00",
               "30 overridden to 10.00", "on offer", "on offer, fields disagree",
               "a discount field, no offer price"}},
             {"price override", {"none", "typed amount"}},
             {"deduction",
              {"none", "percentage voucher", "percentage voucher of 12.5%",
               "fixed voucher above the cart", "points", "order discount", "all together"}},
             {"charge",
              {"none", "packaging under 1.00", "service fee", "service fee under 1.00", "delivery",
               "service fee with delivery", "service fee under 1.00 with packaging"}},
             // With no food left, a voucher took all of it.
             {"tax",
              {"none", "added", "included", "added, no food left", "included, no food left"}},
             {"category", {"dine-in", "takeaway", "phone pickup", "phone delivery"}},
             {"source",
              {"placement answer", "record built on the device", "stored order reprinted",
               "older stored order reprinted", "online order, a group a line",
               "online order, one group for the lines", "phone-order upload"}},
             // The receipt's paper and the cashier's panel.
             {"width",
              {"80mm paper, desktop panel", "58mm paper, phone panel",
               "72mm paper, desktop panel"}}},
            // Only a phone order's cart is uploaded as one; a voucher above the cart is what
            // leaves no food; a total typed over a count is the line's only override.
            [](const PairCase& c) {
                return (!c.is("source", "phone-order upload") ||
                        c["category"].startsWith(QLatin1String("phone"))) &&
                       (c["tax"].endsWith(QLatin1String("no food left"))
                            ? c.is("deduction", "fixed voucher above the cart")
                            : !c.is("deduction", "fixed voucher above the cart") ||
                                  c.is("tax", "none")) &&
                       (!c["line kind"].endsWith(QLatin1String("overridden to 10.00")) ||
                        c.is("price override", "none"));
            });
    }
    void oneCartEveryRendering() {
        QFETCH(PairCase, row);
        PlacementFixture f;
        const MainLine main = mainLine(row["line kind"], row["price override"]);
        MainLine side;
        side.line = sideLine();
        side.amount = 5.00;
        side.quantityText = QStringLiteral("1");
        side.size = QStringLiteral("Small");
        storeRowCart(row, main);
        QVERIFY(f.order().loadCartLocally(PlacementFixture::kCartId));
        if (main.menuPrice)
            QVERIFY(f.order().addToCartLocally(main.line.categoryId, QString(), main.line.itemId,
                                               nullptr, PlacementFixture::kCartId, QString(),
                                               *main.menuPrice, main.quantityText,
                                               &main.menuDetails, QString()));
        if (row.is("category", "phone delivery")) {
            registerDeliveryCustomer(f);
            if (QTest::currentTestFailed())
                return;
        }
        if (main.override) {
            QString rowId;
            for (const model::OnlineCartItem& shownLine : f.order().onlineCartItems())
                if (shownLine.itemId == main.line.itemId)
                    rowId = shownLine.rowId;
            QVERIFY(f.order().updateCartItemPriceLocally(
                main.weighed, main.quantityText.section(QLatin1Char(' '), 0, 0), rowId,
                *main.override));
        }
        const Expected e = expectedTotals(main.amount + side.amount, row,
                                          f.order().orderTotalModel().discountedAmount.value_or(0));
        // A line the menu adds comes after the stored one.
        const QList<MainLine> expectLines =
            main.menuPrice ? QList<MainLine>{side, main} : QList<MainLine>{main, side};

        // The cashier's panel, line by line and in total.
        const QList<model::OnlineCartItem> shown = f.order().onlineCartItems();
        QCOMPARE(shown.size(), 2);
        for (int i = 0; i < 2; ++i)
            QVERIFY2(std::abs(cartpanel::lineTotal(shown[i]) - expectLines[i].amount) < 0.005,
                     qPrintable(QStringLiteral("panel line %1 shows %2, not %3")
                                    .arg(i)
                                    .arg(cartpanel::lineTotal(shown[i]))
                                    .arg(expectLines[i].amount)));
        // The add-ons read in brackets under an own cart's line and without them under a retail
        // line or a table's bill.
        for (const bool bracketed : {true, false})
            for (const model::OnlineCartItem& line : shown)
                for (const cartline::AddonRow& addon :
                     cartline::addonRows(line, QStringLiteral("$"), bracketed))
                    QVERIFY2(badMoney({addon.text, addon.amount}).isEmpty(),
                             qPrintable(QStringLiteral("panel add-on: ") + addon.text + u' ' +
                                        addon.amount));
        const QList<cartpanel::TotalsRow> rows =
            cartpanel::totalsRows(cartpanel::totalsInputOf(f.order()),
                                  row["width"].endsWith(QLatin1String("phone panel")));
        const auto totalRow = std::find_if(rows.cbegin(), rows.cend(), [](const auto& r) {
            return r.kind == cartpanel::TotalsRow::Total;
        });
        QVERIFY(totalRow != rows.cend());
        QCOMPARE(totalRow->value, QStringLiteral("$") + model::fixedDecimals(e.total, 2));
        QList<std::pair<QString, QString>> panelBlock;
        for (const cartpanel::TotalsRow& r : rows)
            if (r.kind == cartpanel::TotalsRow::Row)
                panelBlock.append({r.label, r.value});
        const QString panelFault = blockProblem(panelBlock, totalRow->value, e);
        QVERIFY2(panelFault.isEmpty(), qPrintable(QStringLiteral("panel: ") + panelFault));

        // The customer display.
        const CustomerDisplayCartData display =
            buildCustomerDisplayData(customerDisplaySourceOf(f.order()));
        QCOMPARE(display.items.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const CustomerDisplayCartItem& item = display.items[1 - i]; // newest first
            // The display shows what the line comes to beside its count, its choices on their
            // own rows.
            double amount = lastAmount(item.price).value_or(-1);
            for (const QString& addon : item.addons)
                amount += lastAmount(addon).value_or(-1);
            // Its size after its name, a weighed line its weight in place of a count.
            QVERIFY2(namesSizeOrWeight(item.name, item.weight, expectLines[i]),
                     qPrintable(QStringLiteral("display names \"%1\" \"%2\" x%3")
                                    .arg(item.name, item.weight)
                                    .arg(item.qty)));
            QVERIFY2(std::abs(amount - expectLines[i].amount) < 0.005,
                     qPrintable(QStringLiteral("display shows %1 x %2 %3 for %4")
                                    .arg(item.qty)
                                    .arg(item.price, item.addons.join(u','),
                                         expectLines[i].line.itemName)));
        }
        QVERIFY2(display.total.contains(model::fixedDecimals(e.total, 2)),
                 qPrintable(display.total));
        QList<std::pair<QString, QString>> displayBlock;
        for (const CustomerDisplayBreakdownLine& r : display.breakdown)
            displayBlock.append({r.label, r.value});
        const QString displayFault = blockProblem(displayBlock, display.total, e);
        QVERIFY2(displayFault.isEmpty(), qPrintable(QStringLiteral("display: ") + displayFault));

        // The Saved carts list shows the cart as it stands.
        f.order().persistCartSnapshot();
        const QString savedFault = savedCartProblem(expectLines, e);
        QVERIFY2(savedFault.isEmpty(), qPrintable(QStringLiteral("saved cart: ") + savedFault));

        // The table and phone tickets print the cart.
        printtest::PrintingFixture p;
        const auto ticketPrinter = p.addPrinter(QStringLiteral("Tickets"));
        const QString paper = row["width"].section(QLatin1Char(' '), 0, 0);
        p.paperSize = paper == QLatin1String("58mm") ? 58 : 80;
        p.provider.setSelectedPrinter(ticketPrinter);
        const bool phone = row["category"].startsWith(QLatin1String("phone"));
        testsupport::await(p.provider.printWaiterOrderDetails(shown, f.order().onlineCartTotal(),
                                                              f.order().onlineCartDetails(),
                                                              f.order().currencySymbol(), phone));
        QVERIFY(QTest::qWaitFor(
            [&] { return p.fake(QStringLiteral("Tickets")).closedConnections() >= 1; }, 5000));
        const QStringList ticket =
            EscPosDecoder::lines(p.fake(QStringLiteral("Tickets")).allBytes());
        for (const MainLine& l : expectLines)
            QVERIFY2(showsQuantityAndSize(itemLine(ticket, l.line.itemName), l),
                     qPrintable(QStringLiteral("ticket: ") + itemLine(ticket, l.line.itemName)));
        QVERIFY2(showsChoices(ticket, main), qPrintable(ticket.join(u'\n')));
        QVERIFY2(badMoney(ticket).isEmpty(),
                 qPrintable(QStringLiteral("ticket: ") + badMoney(ticket)));
        if (phone) {
            QVERIFY2(lineWith(ticket, QStringLiteral("Total:"))
                         .contains(model::fixedDecimals(e.total, 2)),
                     qPrintable(ticket.join(u'\n')));
            // Whoever delivers collects by the paper: the fee in its Total is on it.
            const QString feeRow = lineWith(ticket, QStringLiteral("Delivery Fee"));
            QVERIFY2(e.delivery > 0 ? lastAmount(feeRow) == e.delivery : feeRow.isEmpty(),
                     qPrintable(ticket.join(u'\n')));
        }

        // A phone order's cart as it is uploaded, from the cart the till keeps.
        if (row.is("source", "phone-order upload")) {
            const std::optional<model::CartHeaderSnapshot> header =
                LocalDatabase::getCartHeaderById(PlacementFixture::kCartId);
            QVERIFY(header);
            const model::Json upload = offline_sync::phoneOrderPayload(
                *header,
                LocalDatabase::database().cartDao().getCartItemsByLocalCartId(
                    PlacementFixture::kCartId),
                offline_sync::PhoneOrderIdentity{});
            const QString fault = sentLinesFault(upload, expectLines);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("uploaded ") + fault));
            // The Total on screen and the delivery fee in it, each under its own name.
            QVERIFY2(upload.contains("grand_total") &&
                         model::textForm(upload["grand_total"]).toDouble() == e.total,
                     qPrintable(QString::fromStdString(upload.dump())));
            QCOMPARE(model::textForm(upload.value("delivery_charge", model::Json("0"))).toDouble(),
                     e.delivery);
        }

        // The order as it leaves the till.
        model::OrderDataModel record;
        model::Json stored;
        const QString source = row["source"];
        f.chooseCash();
        if (source == QLatin1String("record built on the device")) {
            OrderProvider::LocalCompletionOptions o;
            o.paymentProviderCode = QStringLiteral("cash");
            QVERIFY(await(f.order().completeOrderLocally(o)));
            record = f.order().placedOrderData();
        } else {
            // The back end names the order and sends no details of it: the till builds the
            // record it prints from what it sent.
            f.backend.setReply("POST", "/payNow_pos",
                               placed(QStringLiteral("Thanks"), true, false));
            QVERIFY(f.placeLocal());
            record = f.order().placedOrderData();
        }
        QCOMPARE(f.rows().size(), 1);
        stored = f.rows().first().orderDataJson;
        if (source == QLatin1String("stored order reprinted"))
            record = placement::buildOrderRecordFromOfflineOrder(stored, QStringLiteral("$"),
                                                                 reprintSources());
        else if (source == QLatin1String("older stored order reprinted")) {
            // The older format is told apart by an entry of its lines that is no line: the
            // current reader refuses the whole order, the older reader leaves that entry out.
            model::Json older = stored;
            older["items"].push_back("a line this till no longer reads");
            record = placement::buildOrderRecordFromOfflineOrder(older, QStringLiteral("$"),
                                                                 reprintSources());
        } else if (source.startsWith(QLatin1String("online order")))
            record =
                onlineRecord(stored, e, source.endsWith(QLatin1String("one group for the lines")));

        const QString sentFault = sentLinesFault(stored, expectLines);
        QVERIFY2(sentFault.isEmpty(), qPrintable(QStringLiteral("sent ") + sentFault));
        QCOMPARE(model::textForm(stored["grand_total"]).toDouble(), e.total);
        QCOMPARE(model::textForm(stored["taxable_total"]).toDouble(), e.tax);
        QCOMPARE(model::textForm(stored["delivery_charge"]).toDouble(), e.delivery);

        // The order details screen of an order the back end describes, its lines as the day's
        // orders enrich them.
        if (source.startsWith(QLatin1String("online order"))) {
            model::OrderDataModel shown = record;
            enrichOrderLines(shown);
            const QString detailsFault = detailsProblem(shown, expectLines, e);
            QVERIFY2(detailsFault.isEmpty(),
                     qPrintable(QStringLiteral("order details: ") + detailsFault));
        }

        // The receipt and the docket of that order.
        const Printouts printed = printRecord(p, record, paper);
        const QString receiptFault = receiptProblem(printed.receipt, expectLines, e);
        QVERIFY2(receiptFault.isEmpty(),
                 qPrintable(receiptFault + QStringLiteral("\n") + printed.receipt.join(u'\n')));
        for (const MainLine& l : expectLines)
            QVERIFY2(showsQuantityAndSize(itemLine(printed.receipt, l.line.itemName), l),
                     qPrintable(QStringLiteral("receipt: ") +
                                itemLine(printed.receipt, l.line.itemName)));
        QVERIFY2(showsChoices(printed.receipt, main), qPrintable(printed.receipt.join(u'\n')));
        QVERIFY2(badMoney(printed.receipt).isEmpty(),
                 qPrintable(QStringLiteral("receipt: ") + badMoney(printed.receipt)));
        for (const MainLine& l : expectLines)
            QVERIFY2(
                showsQuantityAndSize(itemLine(printed.docket, l.line.itemName), l),
                qPrintable(QStringLiteral("docket: ") + itemLine(printed.docket, l.line.itemName)));
        QVERIFY2(showsChoices(printed.docket, main), qPrintable(printed.docket.join(u'\n')));
        QVERIFY2(lastAmount(lineWith(printed.docket, QStringLiteral("TOTAL"))).value_or(-1) ==
                     e.total,
                 qPrintable(lineWith(printed.docket, QStringLiteral("TOTAL"))));
        QVERIFY2(badMoney(printed.docket).isEmpty(),
                 qPrintable(QStringLiteral("docket: ") + badMoney(printed.docket)));
    }
};

POS_TEST_CLASS(EveryRenderingTest)
#include "tst_every_rendering.moc"
