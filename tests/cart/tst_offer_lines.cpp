// An item on offer is sold at the price its tile shows, whichever way it reaches the cart and
// however its count is changed afterwards. The catalogue's own fields may disagree (an offer price
// beside a discount field that does not make the full price into it, or a discount field without
// an offer price); the tile shows one price and the cart line charges that one.
#include "all_pairs.h"
#include "cart_fixture.h"
#include "cart_replies.h"
#include "test_registry.h"

#include "model/money.h"
#include "model/number_text.h"
#include "providers/order/order_provider_internal.h"
#include "utils/enums.h"

#include <QTest>

using carttest::replies::catalogueItem;
using testsupport::await;

namespace {

const QString kItem = QStringLiteral("5");
const QString kCategory = QStringLiteral("7");

// The item's one size in an order category, as the catalogue holds it for `kind`: full price,
// offer price, and the item's discount field.
struct Pricing {
    double full = 0;
    std::optional<double> offer;
    QString discountField;
    // What the tile shows for one.
    double tile() const { return offer ? *offer : full; }
};

Pricing pricingOf(const QString& kind, OrderCategory category) {
    const bool dinein = category == OrderCategory::dinein;
    const double full = dinein ? 14.50 : 13.50;
    const double offer = dinein ? 12.00 : 11.00;
    if (kind == QLatin1String("on offer, fields agree"))
        return {full, offer, model::fixedDecimals(full - offer, 2)};
    if (kind == QLatin1String("on offer, fields disagree"))
        return {full, offer, QStringLiteral("1.00")};
    if (kind == QLatin1String("discount field without offer price"))
        return {full, std::nullopt, QStringLiteral("1.00")};
    return {full, std::nullopt, QStringLiteral("0")};
}

model::Price priceOf(const Pricing& p) {
    model::Price price;
    price.price = model::fixedDecimals(p.full, 2);
    price.formattedPrice = QStringLiteral("$") + *price.price;
    price.discount = p.discountField;
    if (p.offer) {
        price.discountPrice = *p.offer;
        price.formattedDiscountPrice = QStringLiteral("$") + model::fixedDecimals(*p.offer, 2);
    }
    price.size = QStringLiteral("Regular");
    price.sizeId = 1;
    return price;
}

model::ItemModel tileOf(const QString& kind, OrderCategory category) {
    const Pricing p = pricingOf(kind, category);
    model::ItemModel item = catalogueItem(kItem, model::fixedDecimals(p.full, 2));
    item.itemName = QStringLiteral("Fish Pie");
    item.discount = p.discountField;
    item.prices = {priceOf(p)};
    return item;
}

// The item in the local catalogue of each order category, as the menu reads it.
void storeCatalogue(const QString& kind) {
    for (OrderCategory category : {OrderCategory::dinein, OrderCategory::takeaway}) {
        const QString type = lowerCaseName(category);
        const model::ItemModel tile = tileOf(kind, category);
        model::CategoryModel heading;
        heading.catId = kCategory;
        heading.categoryName = QStringLiteral("Mains");
        LocalDatabase::saveCategories({heading}, type);
        LocalDatabase::saveItems(kCategory, {tile}, type);
        model::ItemDetailsModel details;
        details.itemId = kItem;
        details.itemName = tile.itemName;
        details.orderCatType = type;
        details.discount = tile.discount.value_or(QString());
        details.prices = tile.prices;
        LocalDatabase::saveItemDetails(details, type);
    }
}

const model::CartItem* lineOfItem(const QList<model::CartItem>& lines) {
    for (const model::CartItem& line : lines)
        if (line.itemId == kItem)
            return &line;
    return nullptr;
}

} // namespace

class TestOfferLines : public QObject {
    Q_OBJECT
private slots:
    // The add path, the item's catalogue fields, and the count changes made on the line after.
    void soldAtTheTilePrice_data() {
        testsupport::pairRows(
            {{"add path",
              {"menu tile tap", "retail scan", "one-tap", "tile tap into a cart restored in "
                                                          "another category"}},
             {"item",
              {"on offer, fields agree", "on offer, fields disagree",
               "discount field without offer price", "plain"}},
             {"count change",
              {"as added", "plus", "plus then minus", "typed 3", "typed 3 then 2"}}});
    }
    void soldAtTheTilePrice() {
        QFETCH(testsupport::PairCase, row);
        carttest::CartFixture f;
        OrderProvider& o = f.order();
        const QString kind = row["item"];
        storeCatalogue(kind);
        OrderCategory sellsIn = OrderCategory::dinein;
        const model::ItemModel tile = tileOf(kind, OrderCategory::dinein);
        const QString path = row["add path"];
        if (path.startsWith(QLatin1String("tile tap into"))) {
            // The cart kept for takeaway comes back while the till stands on dine-in: the item
            // is sold at the takeaway tile's price of the same size.
            sellsIn = OrderCategory::takeaway;
            model::CartHeaderSnapshot header;
            header.status = QStringLiteral("active");
            header.orderCategory = QStringLiteral("takeaway");
            carttest::CartFixture::storeCart(QStringLiteral("L-9"),
                                             {carttest::line("9", "1", "10.00")}, header);
            OrderProviderTestAccess::setLocalCartId(o, QStringLiteral("L-9"));
        }
        if (path == QLatin1String("retail scan"))
            await(o.retailAddToCart(kCategory, tile, kItem));
        else if (path == QLatin1String("one-tap"))
            await(o.maxHomeModeCombinedAddToCart(tile, std::nullopt, false));
        else
            await(o.addToCart(kCategory, QString(), kItem, QString(), QStringLiteral("1"),
                              QStringLiteral("Regular"), QString(), std::nullopt, tile));
        const model::CartItem* added = lineOfItem(o.cartItemList());
        QVERIFY2(added, qPrintable(f.feedback.lastMessage()));
        QCOMPARE(o.orderCategory(), sellsIn);
        const QString lineId = added->localLineId;

        const QString change = row["count change"];
        qint64 count = 1;
        const auto step = [&](bool plus) {
            await(o.updatingOrderCartItemCount(kCategory, 0, plus, kItem, {}, lineId, QString()));
            count += plus ? 1 : -1;
        };
        const auto typed = [&](qint64 to) {
            QVERIFY(o.updateCartItemQuantityLocally(lineId, double(to)));
            count = to;
        };
        if (change.startsWith(QLatin1String("plus")))
            step(true);
        if (change == QLatin1String("plus then minus"))
            step(false);
        if (change.startsWith(QLatin1String("typed 3")))
            typed(3);
        if (change == QLatin1String("typed 3 then 2"))
            typed(2);

        const double expected = pricingOf(kind, sellsIn).tile() * double(count);
        const model::CartItem* line = lineOfItem(o.cartItemList());
        QVERIFY(line);
        QCOMPARE(line->qty, model::wholeText(count));
        QVERIFY2(line->totalPrice == model::fixedDecimals(expected, 2),
                 qPrintable(QStringLiteral("%1 x %2 comes to %3 (price %4, discount %5), not %6")
                                .arg(line->qty, line->itemName, line->totalPrice, line->price,
                                     line->discount, model::fixedDecimals(expected, 2))));
        // The line as the cart panel shows it and as it is kept.
        bool shown = false;
        for (const model::OnlineCartItem& item : o.onlineCartItems()) {
            if (item.itemId != kItem)
                continue;
            shown = true;
            QVERIFY2(std::abs(item.discountedPrice * double(item.qty) - expected) < 0.005,
                     qPrintable(QStringLiteral("shown %1 x %2").arg(item.qty).arg(
                         item.discountedPrice)));
        }
        QVERIFY(shown);
        const auto stored = LocalDatabase::getCartSnapshotBundle(*o.currentLocalCartId());
        QVERIFY(stored);
        const model::CartItem* kept = lineOfItem(stored->items);
        QVERIFY(kept);
        QCOMPARE(kept->totalPrice, model::fixedDecimals(expected, 2));
        QCOMPARE(kept->qty, model::wholeText(count));
    }
};

POS_TEST_CLASS(TestOfferLines)
#include "tst_offer_lines.moc"
