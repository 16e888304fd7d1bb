/*
 * Extends the sample menu with a shop shelf of scannable items and prints that shelf for the start
 * text. Both draw ids, names, barcodes or notes from one table, while sizes, prices and photos are
 * given where the catalogue is put together.
 */
#include "demo_retail.h"

#include "demo_backend.h"

#include <QTextStream>

namespace demobackend {

namespace {

using Json = nlohmann::ordered_json;

struct ShelfItem {
    const char* id;
    const char* name;
    const char* barcode;
    const char* note;
};

// What the start text lists; the catalogue below holds the same items.
const ShelfItem kShelf[] = {
    {"1701", "Organic Milk 1 L", "9400000017010", "plain item"},
    {"1702", "Cotton Tee", "9400000017027", "one code, three sizes"},
    {"1703", "Kalamata Olives", "2100000017035", "variable price per 100 g"},
    {"1704", "Manuka Honey 250 g", "9400000017041", "on offer"},
    {"1705", "Green Tea Box", "GT-TEA-40", "code stored in capitals"},
    {"1706", "Gift Wrap", "9400000017065", "no prices: never listed or added"},
};

} // namespace

DemoCatalogue DemoCatalogue::sampleWithRetailShelf() {
    DemoCatalogue c = sample();
    c.m_categories.push_back({QStringLiteral("17"), QStringLiteral("Shop Shelf"),
                              QStringLiteral("Scanned at the till"), QStringLiteral("deli.png")});
    // Sets what the shelf's items share and leaves sizes and photo to the caller. The category id
    // must match the category pushed above, or the dishes would belong to no shelf.
    const auto item = [](const ShelfItem& shelf, std::vector<Size> sizes, const char* photo) {
        Dish d;
        d.id = QString::fromLatin1(shelf.id);
        d.catId = QStringLiteral("17");
        d.name = QString::fromUtf8(shelf.name);
        d.sizes = std::move(sizes);
        d.singleItem = 2;
        d.barcode = QString::fromLatin1(shelf.barcode);
        d.photo = QString::fromLatin1(photo);
        return d;
    };
    // Items are picked by their position in kShelf, so reordering that table would pair them with
    // another item's sizes and photo.
    c.m_dishes.push_back(item(kShelf[0], {{"1 L", 3.20}}, "lemonade.png"));
    c.m_dishes.push_back(
        item(kShelf[1], {{"Small", 25.00}, {"Medium", 27.00}, {"Large", 29.00}}, "mains.png"));
    // Kept in a variable because the unit and quantity are set after the helper returns: 4.50 is
    // the price of 100 g.
    Dish olives = item(kShelf[2], {{"g", 4.50}}, "deli.png");
    olives.variableUnit = QStringLiteral("g");
    olives.variableQty = QStringLiteral("100");
    c.m_dishes.push_back(olives);
    // The third value is the offer price: 24.00 normally, 19.50 now.
    c.m_dishes.push_back(item(kShelf[3], {{"Jar", 24.00, 19.50}}, "desserts.png"));
    c.m_dishes.push_back(item(kShelf[4], {{"Box", 8.90}}, "drinks.png"));
    c.m_dishes.push_back(item(kShelf[5], {}, "starters.png"));
    return c;
}

void writeRetailShelf(QTextStream& out) {
    out << "  retail shelf (start with --retail-mode to open the retail home):\n";
    for (const ShelfItem& shelf : kShelf)
        out << "    " << shelf.barcode << "  " << shelf.name << " (" << shelf.note << ")\n";
}

} // namespace demobackend
