#pragma once

#include "http_wire.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace demobackend {

struct DemoMerchant;
struct DemoAnswer;

// The menu the demo back end serves: the sample restaurant's, or a generated one of any size.
// Items are the same for every order type; item and category maps are those of the back end,
// names and prices with HTML character references as it sends them.
class DemoCatalogue {
public:
    using Json = nlohmann::ordered_json;

    // About twenty dishes in five categories: one to five sizes, discounts, a variable-priced
    // item, cooking references, add-on groups of every kind, simple and detailed items, barcodes.
    static DemoCatalogue sample();
    // `itemCount` generated items with details, 500 to a category.
    static DemoCatalogue generated(int itemCount);
    // The sample menu with the retail shelf after it (demo_retail.cpp).
    static DemoCatalogue sampleWithRetailShelf();

    // The category maps, in menu order.
    Json categories() const;
    int categoryCount() const;
    // The item maps of a category (each with its "item_details"); none for an unknown id.
    std::optional<Json> itemsOf(const QString& catId, const QString& orderType) const;
    // The details map of an item; none for an unknown id.
    std::optional<Json> detailsOf(const QString& itemId, const QString& orderType) const;
    // The "/getAllCategory" entries: "cat_id", "category_name", "item_count" texts.
    Json itemCounts() const;
    int itemCount() const;

    // Where the pictures are served, e.g. "https://127.0.0.1:8443"; the maps carry full
    // addresses under "/demo-photos/".
    void setPhotoHost(const QString& host) { m_photoHost = host; }

private:
    struct Size {
        const char* name;
        double price;
        double discountTo = 0; // 0: no discount
    };
    struct Addon {
        const char* name;
        double price;
    };
    struct AddonGroup {
        const char* name;
        const char* kind;  // "one", "multiple", "custom"
        const char* limit; // for "custom"
        bool mandatory;
        std::vector<Addon> options;
    };
    struct Dish {
        QString id;
        QString catId;
        QString name; // as the back end sends it
        QString description;
        std::vector<Size> sizes;
        int singleItem = 1;
        QString barcode;
        std::vector<QString> cookingRefs;
        std::vector<AddonGroup> addons;
        QString variableUnit; // "g": priced per `variableQty` of it
        QString variableQty;
        QString photo;          // file name under /demo-photos/
        double takeawayOff = 0; // taken off every size's price for takeaway
    };
    struct Category {
        QString id;
        QString name;
        QString description;
        QString photo;
    };

    Json itemMap(const Dish& dish, const QString& orderType) const;
    Json detailsMap(const Dish& dish, const QString& orderType) const;
    std::string itemDiscountOf(const Dish& dish, const QString& orderType) const;
    Json pricesOf(const Dish& dish, const QString& orderType) const;
    Json categoryMap(const Category& category) const;
    Dish generatedDish(int index) const;
    QString photoUrl(const QString& file) const;

    std::vector<Category> m_categories;
    std::vector<Dish> m_dishes;
    int m_generatedItems = 0; // > 0: dishes are made on demand
    QString m_photoHost;
};

// The catalogue and table routes of the demo back end, or none when the path is not one of them.
// The identity is checked as the back end does; a stranger gets a "no data" answer.
std::optional<DemoAnswer> answerCatalogue(const DemoCatalogue& catalogue,
                                          const DemoMerchant& merchant, const QString& apiPath,
                                          const Pairs& query);

// The picture of a dish or category served under "/demo-photos/<name>": a PNG drawn for it.
std::optional<QByteArray> demoPhoto(const QString& name);

} // namespace demobackend
