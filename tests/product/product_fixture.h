#pragma once

#include "cart_fixture.h"
#include "providers/cat_item/cat_item_provider.h"
#include "view/product/product_helper.h"

#include <chrono>

#include <QDir>
#include <QTest>
#include <QWidget>

// The catalogue's currency sign comes with a category's item list, which these tests do not load.
struct CatItemProviderTestAccess {
    static void setCurrencySign(CatItemProvider& c, const QString& sign) {
        c.m_itemCurrencySign = sign;
    }
};

namespace producttest {

inline model::Price entry(const QString& price, const QString& size, qint64 sizeId,
                          const QString& variable = QStringLiteral("0")) {
    model::Price p;
    p.price = price;
    p.formattedPrice = price;
    p.size = size;
    p.sizeId = sizeId;
    p.variablePrice = variable;
    return p;
}

inline model::AddonItemSubItem option(const QString& id, const QString& name,
                                      const QString& price) {
    model::AddonItemSubItem o;
    o.subItemId = id;
    o.subItemName = name;
    o.price = price;
    o.prettyPrice = QStringLiteral("&#36;") + price;
    return o;
}

inline model::AddonItem group(const QString& id, const QString& name, const QString& kind,
                              const QString& require, QList<model::AddonItemSubItem> options,
                              const QString& limit = QString()) {
    model::AddonItem g;
    g.subcatId = id;
    g.subcatName = name;
    g.multiOption = kind;
    g.multiOptionVal = limit;
    g.requireAddons = require;
    g.subItem = options;
    return g;
}

// Three sizes (the largest on offer), two crusts, and three add-on groups: toppings (any number,
// with quantities), a mandatory dip (one) and sides (up to two).
inline model::ItemDetailsModel pizza() {
    model::ItemDetailsModel d = model::ItemDetailsModel::empty();
    d.itemId = QStringLiteral("5");
    d.catId = QStringLiteral("7");
    d.itemName = QStringLiteral("Margherita Pizza");
    d.itemDescription = QStringLiteral("San Marzano tomato, fior di latte, basil");
    model::Price large = entry("15.00", "Large", 3);
    large.discountPrice = 14.0;
    large.formattedDiscountPrice = QStringLiteral("14.00");
    d.prices = QList<model::Price>{entry("9.00", "Small", 1), entry("12.50", "Medium", 2), large};
    d.cookingRef = model::Json{{"0", "Thin crust"}, {"1", "Thick crust"}};
    d.addonItem = QList<model::AddonItem>{
        group("12", "Extra toppings", "multiple", "",
              {option("100", "Olives", "1.50"), option("101", "Mushrooms", "1.00"),
               option("102", "Ham", "2.00")}),
        group("13", "Dip", "one", "2",
              {option("110", "Garlic mayo", "0.50"),
               option("111", "Smoky BBQ &amp; chilli", "0.50")}),
        group("14", "Sides", "custom", "",
              {option("120", "Fries", "3.00"), option("121", "Side salad", "3.50"),
               option("122", "Chicken wings", "4.00")},
              "2")};
    return d;
}

// Sold by weight: 4.50 per 100 g.
inline model::ItemDetailsModel salmon(const QString& id = QStringLiteral("8")) {
    model::ItemDetailsModel d = model::ItemDetailsModel::empty();
    d.itemId = id;
    d.catId = QStringLiteral("7");
    d.itemName = QStringLiteral("Smoked salmon");
    d.prices = QList<model::Price>{entry("4.50", "g", 6, "100")};
    d.addonItem = QList<model::AddonItem>{};
    return d;
}

// Two entries of one size at different prices.
inline model::ItemDetailsModel coffee() {
    model::ItemDetailsModel d = model::ItemDetailsModel::empty();
    d.itemId = QStringLiteral("9");
    d.catId = QStringLiteral("7");
    d.itemName = QStringLiteral("Flat white");
    d.prices = QList<model::Price>{entry("5.00", "Regular", 1), entry("6.00", "Regular", 2)};
    d.addonItem = QList<model::AddonItem>{};
    return d;
}

// Two entries alike in size and price: only their ids tell them apart.
inline model::ItemDetailsModel twins() {
    model::ItemDetailsModel d = coffee();
    d.itemId = QStringLiteral("10");
    d.itemName = QStringLiteral("Espresso");
    d.prices = QList<model::Price>{entry("5.00", "Regular", 1), entry("5.00", "Regular", 2)};
    return d;
}

// Opens the item as a tile does: the previous choice cleared, then its details loaded from the
// back end, which answers after `delay`. Returns at once, as the tiles do not wait.
inline void openItem(carttest::CartFixture& f, const model::ItemDetailsModel& d,
                     std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    testsupport::FakeJson details = testsupport::FakeJson::object();
    details["data"] = d.toJson();
    testsupport::FakeReply reply = testsupport::FakeReply::envelope(1, "ok", details);
    if (delay.count() > 0)
        reply = reply.delayed(delay);
    f.backend.setReply("GET", "/loadItemDetails", reply);
    CatItemProviderTestAccess::setCurrencySign(f.catalogue(), QStringLiteral("&#36;"));
    view::ProductHelper::prepareForNewItem(f.order(), f.catalogue());
    f.catalogue().selectItem(d.catId, d.itemId.value_or(QString()), true);
}

inline QString screenshotPath(const QString& name) {
    QString dir = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("pos-test-output"));
    dir += QStringLiteral("/product");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

inline bool saveShot(QWidget& widget, const QString& name) {
    QTest::qWait(120);
    return widget.grab().save(screenshotPath(name));
}

} // namespace producttest
