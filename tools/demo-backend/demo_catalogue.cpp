/*
 * Keeps a restaurant menu in memory, answers the till's menu and table requests from it as JSON,
 * and draws the dish pictures. A request goes through answerCatalogue, which checks the path and
 * the sign-in, asks the catalogue for data and wraps the result with withData or noData. The
 * catalogue either holds a fixed list of dishes or, when m_generatedItems is above zero, makes
 * each dish from its number when asked. Both kinds become a Dish and pass through the same
 * pricesOf, itemMap and detailsMap, so their answers have one shape. demoPhoto needs no catalogue,
 * only a file name.
 */
#include "demo_catalogue.h"
#include "demo_json.h"

#include "demo_backend.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

namespace demobackend {

namespace {

using Json = DemoCatalogue::Json;

// Category numbers and dish numbers are converted into each other with this size in generated,
// generatedDish, itemsOf and itemCounts, so all four have to keep using the same value.
constexpr int kGeneratedPerCategory = 500;

// QString::number ignores the system locale, so 6.5 is "6.50" with a point on every machine.
QString money(double amount) {
    return QString::number(amount, 'f', 2);
}

// The back end writes money with the currency's character reference in front.
QString formatted(double amount) {
    return QStringLiteral("&#36;") + money(amount);
}

// A refusal or an empty result: code 2 marks it, and the title goes out twice, as msg and inside
// details. Callers send it with status 200, so a client has to look at code to tell it from a
// success.
Json noData(const char* title, const char* subTitle) {
    Json details = Json::object();
    details["title"] = title;
    details["sub_title"] = subTitle;
    Json body = Json::object();
    body["code"] = 2;
    body["msg"] = title;
    body["details"] = std::move(details);
    return body;
}

// The success envelope, marked by code 1. Details is taken by value and moved on, so a caller that
// moves its large item list in avoids copying it.
Json withData(Json details) {
    Json body = Json::object();
    body["code"] = 1;
    body["msg"] = "ok";
    body["details"] = std::move(details);
    return body;
}

// Only the id, the name and the merchant vary; the user id and the creation date are fixed, so the
// same request gets the same answer in each run.
Json table(const char* id, const char* name, const QString& merchantId) {
    Json t = Json::object();
    t["id"] = id;
    t["m_id"] = utf8(merchantId);
    t["m_user_id"] = "31";
    t["name"] = name;
    t["date_created"] = "2026-03-02 09:15:00";
    return t;
}

} // namespace

// ---- The sample restaurant

DemoCatalogue DemoCatalogue::sample() {
    // Dish ids start with their category's id, 1203 being in category 12, but the lookups go by
    // catId alone. Names may contain character references, as in the deli category, and are sent
    // on without being decoded here.
    DemoCatalogue c;
    c.m_categories = {
        {QStringLiteral("11"), QStringLiteral("Starters"), QStringLiteral("Small plates to share"),
         QStringLiteral("starters.png")},
        {QStringLiteral("12"), QStringLiteral("Mains"),
         QStringLiteral("From the grill and the fryer"), QStringLiteral("mains.png")},
        {QStringLiteral("13"), QStringLiteral("Pizza"), QStringLiteral("Wood-fired, 24 hour dough"),
         QStringLiteral("pizza.png")},
        {QStringLiteral("14"), QStringLiteral("Deli &amp; Bakery"),
         QStringLiteral("Sold by weight or by the piece"), QStringLiteral("deli.png")},
        {QStringLiteral("15"), QStringLiteral("Drinks"),
         QStringLiteral("Coffee, juices and soft drinks"), QStringLiteral("drinks.png")},
        {QStringLiteral("16"), QStringLiteral("Desserts"), QStringLiteral("Made in house daily"),
         QStringLiteral("desserts.png")},
    };
    const std::vector<Addon> sauces = {
        {"Tartare sauce", 1.00}, {"Aioli", 1.50}, {"Tomato sauce", 0.50}, {"Sweet chilli", 0.50}};
    // The values are the group's name, kind, limit, whether it is mandatory, and its options. A
    // limit is given only with the kind "custom": "3" for the pizza toppings and "2" for the ice
    // cream scoops.
    const AddonGroup sides = {"Choose a side",
                              "one",
                              "",
                              true,
                              {{"Chips", 0}, {"Garden salad", 0}, {"Kumara fries", 2.00}}};
    const AddonGroup extraSauces = {"Extra sauces", "multiple", "", false, sauces};
    const AddonGroup steakSauce = {"Steak sauce",
                                   "one",
                                   "",
                                   true,
                                   {{"Peppercorn", 0}, {"Mushroom", 0}, {"Garlic butter", 1.00}}};
    const AddonGroup toppings = {"Extra toppings (up to 3)",
                                 "custom",
                                 "3",
                                 false,
                                 {{"Mozzarella", 2.00},
                                  {"Mushrooms", 1.50},
                                  {"Olives", 1.50},
                                  {"Jalape&ntilde;os", 1.00},
                                  {"Pepperoni", 2.50}}};
    const AddonGroup milk = {
        "Milk", "one", "", false, {{"Oat milk", 0.80}, {"Soy milk", 0.80}, {"Almond milk", 0.80}}};
    const AddonGroup coffeeExtras = {
        "Extras",
        "multiple",
        "",
        false,
        {{"Extra shot", 1.00}, {"Vanilla syrup", 0.70}, {"Caramel syrup", 0.70}}};
    const AddonGroup scoops = {
        "Pick 2 flavours",
        "custom",
        "2",
        true,
        {{"Vanilla", 0}, {"Chocolate", 0}, {"Hokey pokey", 0}, {"Boysenberry", 0.50}}};
    const std::vector<QString> doneness = {QStringLiteral("Rare"), QStringLiteral("Medium rare"),
                                           QStringLiteral("Medium"), QStringLiteral("Medium well"),
                                           QStringLiteral("Well done")};
    // Fills in what every sample dish has; add-ons, barcode, cooking choices and the like keep the
    // defaults of Dish until they are set below. A size is a name, a price and optionally the
    // price it is reduced to, not the amount taken off: 14.50, 12.00 means 2.50 less.
    const auto dish = [](const char* id, const char* cat, const char* name, const char* description,
                         std::vector<Size> sizes, const char* photo) {
        Dish d;
        d.id = QString::fromLatin1(id);
        d.catId = QString::fromLatin1(cat);
        d.name = QString::fromUtf8(name);
        d.description = QString::fromUtf8(description);
        d.sizes = std::move(sizes);
        d.photo = QString::fromLatin1(photo);
        return d;
    };

    Dish bread = dish("1101", "11", "Garlic Bread", "Toasted ciabatta, garlic and herb butter",
                      {{"Regular", 6.50}}, "garlic-bread.png");
    // Within this sample, 2 is given to exactly those dishes that have one size, no add-ons and no
    // cooking choices, so adding a second size or an add-on group to such a dish calls for a look
    // at this value too.
    bread.singleItem = 2;
    bread.barcode = QStringLiteral("9400000001101");
    // Cheaper to take away, so switching the kiosk's order type with it in the cart asks first.
    bread.takeawayOff = 1.00;
    Dish soup = dish("1102", "11", "Soup of the Day", "Ask us what is in the pot today",
                     {{"Cup", 7.00}, {"Bowl", 11.00}}, "soup.png");
    Dish squid = dish("1103", "11", "Salt &amp; Pepper Squid", "With lime aioli",
                      {{"Regular", 14.50, 12.00}}, "squid.png");
    squid.addons = {extraSauces};

    Dish fish = dish("1201", "12", "Fish &amp; Chips", "Beer-battered tarakihi, chips and slaw",
                     {{"Regular", 12.50}, {"Large", 16.00}}, "fish-and-chips.png");
    fish.addons = {sides, extraSauces};
    fish.barcode = QStringLiteral("9400000001201");
    Dish steak = dish("1202", "12", "Ribeye Steak", "300 g grass-fed ribeye, roasted vegetables",
                      {{"300 g", 34.00}, {"450 g", 44.00}}, "steak.png");
    steak.cookingRefs = doneness;
    steak.addons = {steakSauce, sides};
    Dish burger = dish("1203", "12", "Chicken Burger", "Crispy chicken, slaw, chipotle mayo",
                       {{"Single", 18.00}, {"Double", 23.00}}, "burger.png");
    burger.addons = {sides, extraSauces};
    // The lunch special: the small size is on offer at 5 beside the full price of the large.
    Dish special = dish("1204", "12", "Lunch Special", "Today's pasta with a side salad",
                        {{"Small", 8.00, 5.00}, {"Large", 10.00}}, "lunch-special.png");

    // The offer is on the third size, so only that entry of the price list carries a discount, of
    // 2.50; the item's own discount field stays empty because itemDiscountOf looks at the first
    // size alone.
    Dish margherita = dish("1301", "13", "Margherita Pizza", "Tomato, fior di latte, basil",
                           {{"Small", 14.00},
                            {"Medium", 18.00},
                            {"Large", 22.00, 19.50},
                            {"Family", 28.00},
                            {"Party", 36.00}},
                           "margherita.png");
    margherita.addons = {toppings};
    Dish pepperoni = dish("1302", "13", "Pepperoni Pizza", "Spicy pepperoni, mozzarella",
                          {{"Small", 16.00}, {"Medium", 20.00}, {"Large", 25.00}}, "pepperoni.png");
    pepperoni.addons = {toppings};

    Dish salmon = dish("1401", "14", "Smoked Salmon", "Manuka-smoked, sliced to order",
                       {{"g", 12.00}}, "smoked-salmon.png");
    salmon.variableUnit = QStringLiteral("g");
    // A quantity that is not empty is what marks the dish as variable: pricesOf then sends "100"
    // as variableprice instead of "0", and detailsMap sets is_variable_price to "1".
    salmon.variableQty = QStringLiteral("100");
    salmon.singleItem = 2;
    salmon.barcode = QStringLiteral("2100000001401");
    Dish loaf = dish("1402", "14", "Sourdough Loaf", "Baked this morning", {{"Loaf", 9.00}},
                     "sourdough.png");
    loaf.singleItem = 2;
    loaf.barcode = QStringLiteral("9400000001402");
    Dish croissant =
        dish("1403", "14", "Butter Croissant", "", {{"Each", 4.50, 3.50}}, "croissant.png");
    croissant.singleItem = 2;
    croissant.barcode = QStringLiteral("9400000001403");

    Dish flatWhite = dish("1501", "15", "Flat White", "Double shot, house blend",
                          {{"Small", 4.80}, {"Regular", 5.50}, {"Large", 6.20}}, "flat-white.png");
    flatWhite.addons = {milk, coffeeExtras};
    Dish lemonade = dish("1502", "15", "Homemade Lemonade", "Lemon, mint and cane sugar",
                         {{"Glass", 6.00}}, "lemonade.png");
    lemonade.singleItem = 2;
    lemonade.barcode = QStringLiteral("9400000001502");
    Dish water = dish("1503", "15", "Sparkling Water", "750 ml bottle", {{"Bottle", 5.00}},
                      "sparkling-water.png");
    water.singleItem = 2;
    water.barcode = QStringLiteral("9400000001503");
    Dish juice = dish("1504", "15", "Fresh Orange Juice", "",
                      {{"Small", 5.50}, {"Medium", 6.50}, {"Large", 7.50}, {"Jug", 18.00}},
                      "orange-juice.png");

    Dish brownie = dish("1601", "16", "Chocolate Brownie", "Warm, with vanilla bean ice cream",
                        {{"Regular", 11.00, 9.00}}, "brownie.png");
    brownie.singleItem = 2;
    Dish iceCream = dish("1602", "16", "Ice Cream Sundae", "Two scoops, sauce and crumble",
                         {{"Regular", 9.50}}, "sundae.png");
    iceCream.addons = {scoops};

    // A dish defined above is served only if it is in this list too, and the dishes of a category
    // are returned in the order they have here.
    c.m_dishes = {bread,     soup,       squid,     fish,   steak,   burger,
                  special,   margherita, pepperoni, salmon, loaf,    croissant,
                  flatWhite, lemonade,   water,     juice,  brownie, iceCream};
    return c;
}

// Stores only the number of items and the categories; the dishes themselves are made on demand by
// generatedDish, so a very large menu takes hardly more memory than a small one.
DemoCatalogue DemoCatalogue::generated(int itemCount) {
    DemoCatalogue c;
    // A negative count becomes zero. With zero the lookups use the list of fixed dishes, which is
    // empty here, so the result is a menu with no categories and no items.
    c.m_generatedItems = std::max(itemCount, 0);
    // Rounds up so that a last, partly filled category is counted: 1200 items give 1699 / 500 = 3
    // categories, and 0 items give 499 / 500 = 0.
    const int categories = (c.m_generatedItems + kGeneratedPerCategory - 1) / kGeneratedPerCategory;
    for (int i = 0; i < categories; ++i)
        c.m_categories.push_back(
            {QString::number(1000 + i), QStringLiteral("Menu section %1").arg(i + 1),
             QStringLiteral("Generated section"), QStringLiteral("mains.png")});
    return c;
}

// A generated dish: one to three sizes, a discount on every seventh, add-ons on every fifth.
DemoCatalogue::Dish DemoCatalogue::generatedDish(int index) const {
    // The dish depends on nothing but its index, which is why the list and the details of an item
    // agree although it is built anew for each. Index 1234 gives id 101234, category 1002 and the
    // name "Dish 1235". The index is not checked here; itemsOf and detailsOf keep it within the
    // item count.
    Dish d;
    d.id = QString::number(100000 + index);
    d.catId = QString::number(1000 + index / kGeneratedPerCategory);
    d.name = QStringLiteral("Dish %1").arg(index + 1);
    d.description = QStringLiteral("Generated dish number %1 of the test menu").arg(index + 1);
    // Runs from 5.00 to 24.50 in steps of 0.50 and starts again after 40 dishes. The lowest offer
    // price is therefore 4.00, well clear of the 0 that stands for no offer.
    const double base = 5.0 + (index % 40) * 0.5;
    d.sizes.push_back({"Regular", base, index % 7 == 0 ? base - 1.0 : 0.0});
    // The remainder by 3 sets the number of sizes: 0 leaves Regular alone, 1 adds Large, and 2
    // adds both Large and Family.
    if (index % 3 != 0)
        d.sizes.push_back({"Large", base + 4.0});
    if (index % 3 == 2)
        d.sizes.push_back({"Family", base + 9.0});
    d.singleItem = index % 4 == 0 ? 2 : 1;
    // The index is padded with zeros to 11 digits, which with the prefix makes 13: index 42
    // becomes 9400000000042. Each dish so gets a barcode of its own.
    d.barcode = QStringLiteral("94%1").arg(index, 11, 10, QLatin1Char('0'));
    // The group is mandatory on every second dish that has it: optional for index 5, required for
    // index 10.
    if (index % 5 == 0)
        d.addons = {{"Sides", "one", "", index % 10 == 0, {{"Chips", 0}, {"Salad", 1.50}}}};
    d.photo = QStringLiteral("mains.png");
    return d;
}

int DemoCatalogue::categoryCount() const {
    return int(m_categories.size());
}

int DemoCatalogue::itemCount() const {
    return m_generatedItems > 0 ? m_generatedItems : int(m_dishes.size());
}

QString DemoCatalogue::photoUrl(const QString& file) const {
    // The host is put in front as it stands, so it has to come without a slash at its end.
    return m_photoHost + QStringLiteral("/demo-photos/") + file;
}

Json DemoCatalogue::categoryMap(const Category& category) const {
    // Photo carries the bare file name and photo_url the full address built from it. Fields the
    // sample has no value for are sent as empty strings rather than left out.
    Json m = Json::object();
    m["cat_id"] = utf8(category.id);
    m["category_name"] = utf8(category.name);
    m["category_description"] = utf8(category.description);
    m["photo"] = utf8(category.photo);
    m["dish"] = "";
    m["category_name_trans"] = "";
    m["category_description_trans"] = "";
    m["photo_url"] = utf8(photoUrl(category.photo));
    m["dish_list"] = "";
    return m;
}

Json DemoCatalogue::categories() const {
    Json list = Json::array();
    for (const Category& category : m_categories)
        list.push_back(categoryMap(category));
    return list;
}

Json DemoCatalogue::pricesOf(const Dish& dish, const QString& orderType) const {
    Json prices = Json::array();
    // Size ids are the dish id times ten plus the size's position, counted from 1: dish 1202 has
    // 12021 and 12022. They stay distinct between neighbouring dishes for up to ten sizes each; an
    // eleventh would take the first id of the next dish.
    qint64 sizeId = dish.id.toLongLong() * 10;
    // Only the exact text "takeaway" lowers the price; another order type or none gives the full
    // one. Garlic bread at 6.50 is then sent as 5.50.
    const double off = orderType == QLatin1String("takeaway") ? dish.takeawayOff : 0;
    // Size is a copy on purpose: the reduction below must not change the stored dish, or it would
    // be taken off again at the next request.
    for (Size size : dish.sizes) {
        size.price -= off;
        // For a size at 14.50 reduced to 12.00, price is "14.50", discount "2.50" and
        // discount_price the number 12. Without an offer, discount is empty, discount_price is 0
        // and the formatted discount price repeats the ordinary one.
        const bool onOffer = size.discountTo > 0;
        Json p = Json::object();
        p["price"] = utf8(money(size.price));
        p["formatted_price"] = utf8(formatted(size.price));
        p["discount"] = onOffer ? utf8(money(size.price - size.discountTo)) : "";
        p["discount_price"] = onOffer ? size.discountTo : 0;
        p["formatted_discount_price"] = utf8(formatted(onOffer ? size.discountTo : size.price));
        p["size"] = size.name;
        p["size_id"] = ++sizeId;
        p["size_trans"] = "";
        p["variableprice"] = dish.variableQty.isEmpty() ? "0" : utf8(dish.variableQty);
        prices.push_back(std::move(p));
    }
    return prices;
}

// The item's own discount field: what its first size's offer takes off that size's price, as
// its price list says (a back end that sent another amount would price the item twice).
std::string DemoCatalogue::itemDiscountOf(const Dish& dish, const QString& orderType) const {
    // Having no offer on the first size gives an empty string, not "0.00", just as pricesOf does
    // for a size without one. The test for no sizes has to come first, since front() on an empty
    // list is undefined.
    if (dish.sizes.empty() || dish.sizes.front().discountTo <= 0)
        return "";
    // The takeaway reduction has to be worked out as in pricesOf, otherwise the two discounts
    // would differ for a dish that has both a reduction and an offer.
    const double off = orderType == QLatin1String("takeaway") ? dish.takeawayOff : 0;
    const Size& first = dish.sizes.front();
    return utf8(money(first.price - off - first.discountTo));
}

Json DemoCatalogue::detailsMap(const Dish& dish, const QString& orderType) const {
    // Used both on its own, for a single item, and inside itemMap as item_details. The type of
    // cooking_ref and addon_item depends on the dish: false when there are none, otherwise an
    // object and an array.
    Json d = Json::object();
    d["merchant_id"] = "501";
    d["item_id"] = utf8(dish.id);
    d["single_item"] = dish.singleItem;
    d["packaging_fee"] = "0.0";
    d["packaging_incremental"] = "0";
    d["item_name"] = utf8(dish.name);
    d["order_cat_type"] = utf8(orderType);
    d["item_description"] = utf8(dish.description);
    d["item_name_trans"] = "";
    d["item_description_trans"] = "";
    d["discount"] = itemDiscountOf(dish, orderType);
    d["photo"] = utf8(dish.photo);
    d["prices"] = pricesOf(dish, orderType);
    if (dish.cookingRefs.empty()) {
        d["cooking_ref"] = false;
    } else {
        // The choices are keyed by position as text, so the steak sends "1" for Rare up to "5" for
        // Well done; changing their order changes which key means what.
        Json refs = Json::object();
        int id = 1;
        for (const QString& name : dish.cookingRefs)
            refs[std::to_string(id++)] = utf8(name);
        d["cooking_ref"] = std::move(refs);
    }
    d["cooking_ref_trans"] = "";
    if (dish.addons.empty()) {
        d["addon_item"] = false;
    } else {
        Json groups = Json::array();
        // Groups are numbered anew for each dish, so the same group can have different ids: the
        // sides are group 1 on the fish and group 2 on the steak.
        int groupId = 1;
        for (const AddonGroup& group : dish.addons) {
            Json g = Json::object();
            g["subcat_id"] = std::to_string(groupId);
            g["subcat_name"] = group.name;
            g["subcat_name_trans"] = "";
            g["multi_option"] = group.kind;
            g["multi_option_val"] = group.limit;
            g["two_flavor_position"] = "";
            g["require_addons"] = group.mandatory ? "2" : "";
            Json options = Json::array();
            int optionId = 1;
            for (const Addon& addon : group.options) {
                Json o = Json::object();
                // The group number times 100 plus the option's position: the fish has sides 101 to
                // 103 and sauces 201 to 204. These ids are unique only within one dish, so an
                // add-on has to be looked up together with its item.
                o["sub_item_id"] = std::to_string(groupId * 100 + optionId++);
                o["sub_item_name"] = addon.name;
                o["item_description"] = "";
                o["price"] = utf8(money(addon.price));
                o["photo"] = "";
                o["sub_item_name_trans"] = "";
                o["item_description_trans"] = "";
                o["pretty_price"] = utf8(formatted(addon.price));
                options.push_back(std::move(o));
            }
            g["sub_item"] = std::move(options);
            groups.push_back(std::move(g));
            ++groupId;
        }
        d["addon_item"] = std::move(groups);
    }
    d["ingredients"] = false;
    d["spicydish"] = "";
    d["dish"] = "";
    d["two_flavors"] = "";
    d["gallery_photo"] = "";
    d["not_available"] = "";
    d["dish_list"] = "";
    d["gallery"] = Json::array();
    // True only from the second size on; unlike most flags around it, this is sent as a JSON
    // boolean.
    d["multiple_price"] = dish.sizes.size() > 1;
    d["barcode"] = utf8(dish.barcode);
    d["is_variable_price"] = dish.variableQty.isEmpty() ? "0" : "1";
    return d;
}

Json DemoCatalogue::itemMap(const Dish& dish, const QString& orderType) const {
    // A list entry already contains the full details of its item, built for the same order type,
    // so its prices and add-ons match those of a separate details request.
    Json m = Json::object();
    m["item_id"] = utf8(dish.id);
    m["cat_id"] = utf8(dish.catId);
    m["packaging_fee"] = "0.0";
    m["packaging_incremental"] = "0";
    m["item_name"] = utf8(dish.name);
    m["item_description"] = utf8(dish.description);
    m["discount"] = itemDiscountOf(dish, orderType);
    m["dish"] = "";
    m["photo"] = utf8(dish.photo);
    m["item_name_trans"] = "";
    m["item_description_trans"] = "";
    m["photo_url"] = utf8(photoUrl(dish.photo));
    m["prices"] = pricesOf(dish, orderType);
    m["icon_dish"] = "";
    m["barcode"] = utf8(dish.barcode);
    m["single_item"] = dish.singleItem;
    // Here only a flag, "1" or empty; the choices themselves are in the cooking_ref of
    // item_details.
    m["cooking_ref"] = dish.cookingRefs.empty() ? "" : "1";
    m["item_details"] = detailsMap(dish, orderType);
    return m;
}

std::optional<Json> DemoCatalogue::itemsOf(const QString& catId, const QString& orderType) const {
    // An unknown category gives no value, while a known one without dishes gives an empty array,
    // so a caller can tell the two apart.
    Json list = Json::array();
    bool known = false;
    for (const Category& category : m_categories)
        known = known || category.id == catId;
    // This has to come before the arithmetic below: only ids made by generated get past it, so the
    // conversion to a number cannot fail and the range starts within the menu.
    if (!known)
        return std::nullopt;
    if (m_generatedItems > 0) {
        // With 1200 items, category 1002 starts at dish 1000 and ends before min(1500, 1200),
        // which gives the last 200 dishes.
        const int first = (catId.toInt() - 1000) * kGeneratedPerCategory;
        const int end = std::min(first + kGeneratedPerCategory, m_generatedItems);
        for (int i = first; i < end; ++i)
            list.push_back(itemMap(generatedDish(i), orderType));
        return list;
    }
    for (const Dish& dish : m_dishes)
        if (dish.catId == catId)
            list.push_back(itemMap(dish, orderType));
    return list;
}

std::optional<Json> DemoCatalogue::detailsOf(const QString& itemId,
                                             const QString& orderType) const {
    if (m_generatedItems > 0) {
        bool ok = false;
        // Undoes the id made in generatedDish: 101234 gives index 1234. Text that is not a number,
        // an id below 100000 and one past the last item are all refused, so no dish is made up
        // outside the menu.
        const int index = itemId.toInt(&ok) - 100000;
        if (!ok || index < 0 || index >= m_generatedItems)
            return std::nullopt;
        return detailsMap(generatedDish(index), orderType);
    }
    for (const Dish& dish : m_dishes)
        if (dish.id == itemId)
            return detailsMap(dish, orderType);
    return std::nullopt;
}

Json DemoCatalogue::itemCounts() const {
    Json list = Json::array();
    for (const Category& category : m_categories) {
        int count = 0;
        if (m_generatedItems > 0) {
            // The count comes from arithmetic, without building a dish: 1200 items in three
            // categories give 500, 500 and 200. It has to follow the same ranges as itemsOf, or
            // the totals would not match the lists.
            const int first = (category.id.toInt() - 1000) * kGeneratedPerCategory;
            count = std::max(0, std::min(kGeneratedPerCategory, m_generatedItems - first));
        } else {
            for (const Dish& dish : m_dishes)
                count += dish.catId == category.id ? 1 : 0;
        }
        Json e = Json::object();
        e["cat_id"] = utf8(category.id);
        e["category_name"] = utf8(category.name);
        // Sent as text, not as a number.
        e["item_count"] = std::to_string(count);
        list.push_back(std::move(e));
    }
    return list;
}

// ---- Routes

std::optional<DemoAnswer> answerCatalogue(const DemoCatalogue& catalogue,
                                          const DemoMerchant& merchant, const QString& apiPath,
                                          const Pairs& query) {
    // A path outside this list yields no value before anything else is checked, which tells the
    // caller that the request is not for the catalogue. A new route needs an entry here and a
    // branch below; with the entry alone it would fall through to the end and be answered with the
    // active tables.
    static const QStringList kPaths = {
        QStringLiteral("/loadCategory"),    QStringLiteral("/loadItemByCategory"),
        QStringLiteral("/loadItemDetails"), QStringLiteral("/getAllCategory"),
        QStringLiteral("/AvailableTables"), QStringLiteral("/ActiveTables")};
    if (!kPaths.contains(apiPath))
        return std::nullopt;
    // The user is needed only as proof that the key is known; nothing in the answers depends on
    // who it is. The merchant id has to match as well, and either failure gives the same refusal.
    const DemoUser* user = merchant.userByPosKey(pairValue(query, QStringLiteral("pos_keys")));
    if (!user || pairValue(query, QStringLiteral("merchant_id")) != merchant.merchantId)
        return DemoAnswer{200, noData("Not signed in", "Please sign in again.")};
    const QString orderType = pairValue(query, QStringLiteral("order_type"));

    if (apiPath == QLatin1String("/loadCategory")) {
        Json details = Json::object();
        details["data"] = catalogue.categories();
        return DemoAnswer{200, withData(std::move(details))};
    }
    if (apiPath == QLatin1String("/loadItemByCategory")) {
        const QString catId = pairValue(query, QStringLiteral("cat_id"));
        std::optional<Json> items = catalogue.itemsOf(catId, orderType);
        // An unknown category and an empty one get the same answer. The missing value is tested
        // first, since the list may be read only when there is one.
        if (!items || items->empty())
            return DemoAnswer{200, noData("No items found", "This category has no items yet.")};
        Json details = Json::object();
        details["cat_id"] = utf8(catId);
        details["data"] = std::move(*items);
        return DemoAnswer{200, withData(std::move(details))};
    }
    if (apiPath == QLatin1String("/loadItemDetails")) {
        std::optional<Json> data =
            catalogue.detailsOf(pairValue(query, QStringLiteral("item_id")), orderType);
        if (!data)
            return DemoAnswer{200, noData("Item not found", "It may have been removed.")};
        Json details = Json::object();
        // Echoed from the request; the item is found by its item_id alone.
        details["cat_id"] = utf8(pairValue(query, QStringLiteral("cat_id")));
        details["data"] = std::move(*data);
        return DemoAnswer{200, withData(std::move(details))};
    }
    if (apiPath == QLatin1String("/getAllCategory")) {
        Json details = Json::object();
        details["data"] = catalogue.itemCounts();
        return DemoAnswer{200, withData(std::move(details))};
    }
    // Only the two table paths are left at this point, so the else branch below stands for
    // "/ActiveTables".
    Json details = Json::object();
    Json tables = Json::array();
    if (apiPath == QLatin1String("/AvailableTables")) {
        // Numbers 4 and 7 are absent because they are the active tables below. Both lists are
        // fixed, so a table has to be moved by hand from one to the other to appear in only one of
        // them.
        static const std::pair<const char*, const char*> kFree[] = {{"1", "Table 1"},
                                                                    {"2", "Table 2"},
                                                                    {"3", "Table 3"},
                                                                    {"5", "Window 5"},
                                                                    {"6", "Patio 6"}};
        for (const auto& [id, name] : kFree)
            tables.push_back(table(id, name, merchant.merchantId));
    } else {
        tables.push_back(table("4", "Table 4", merchant.merchantId));
        tables.push_back(table("7", "Bar 7", merchant.merchantId));
    }
    details["tables"] = std::move(tables);
    return DemoAnswer{200, withData(std::move(details))};
}

// ---- Pictures

std::optional<QByteArray> demoPhoto(const QString& name) {
    // The name must end in ".png", contain no slash and have at most 64 characters. It is not
    // compared with the menu, so a picture is drawn for names no dish uses as well.
    if (!name.endsWith(QLatin1String(".png")) || name.contains(QLatin1Char('/')) ||
        name.size() > 64)
        return std::nullopt;
    // A plate with a dish of the name's own colour: the same picture for the same name.
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    // Turns one byte of the hash into a hue: 0 stays 0, 128 gives 180 and 255 gives 359, the
    // highest hue fromHsv takes. The cast to quint8 matters because char may be signed, and a
    // negative hue would not be a valid colour.
    const auto hue = [&](int i) { return int(quint8(hash.at(i))) * 359 / 255; };
    QImage image(320, 240, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv(hue(0), 40, 245));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    // Shapes drawn later cover earlier ones, so the order is rim, inner plate, then the three
    // parts of the dish from largest to smallest.
    painter.drawEllipse(QPointF(160, 120), 105, 105);
    painter.setBrush(QColor(230, 230, 230));
    painter.drawEllipse(QPointF(160, 120), 80, 80);
    painter.setBrush(QColor::fromHsv(hue(1), 170, 210));
    painter.drawEllipse(QPointF(145, 110), 48, 40);
    painter.setBrush(QColor::fromHsv(hue(2), 150, 190));
    painter.drawEllipse(QPointF(185, 135), 36, 30);
    painter.setBrush(QColor::fromHsv(hue(3), 120, 230));
    painter.drawEllipse(QPointF(150, 150), 20, 16);
    // Painting has to be finished before the image is saved; the painter would otherwise still be
    // active on it until the function returns.
    painter.end();
    QByteArray png;
    // The buffer writes straight into png through the pointer, so the array has to be declared
    // before it and outlive it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace demobackend
