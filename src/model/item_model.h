#pragma once

#include "model/json_read.h"

#include <QList>
#include <QString>

#include <optional>

// Catalogue item records. Every reader here also runs on the catalogue download's background
// workers: they read only their argument and build new values.
namespace model {

// One size of an item with its price. Price{} is what an empty JSON object reads as; the cart
// engine's "no matching size" fallback is Price::empty().
struct Price {
    std::optional<QString> price;          // unit price as a plain number text
    std::optional<QString> formattedPrice; // display text, currency first
    std::optional<QString> discount;
    std::optional<double> discountPrice; // other than 0: the size is on offer
    std::optional<QString> formattedDiscountPrice;
    std::optional<QString> size;
    std::optional<qint64> sizeId;
    std::optional<QString> sizeTrans;
    QString variablePrice = QStringLiteral("0"); // reference quantity of a variable price

    // Throws TypeError on a value of the wrong kind ("price" and "variableprice" take any value
    // in its text form).
    static Price fromJson(const Json& json);
    // Nine keys: price, formatted_price, discount, discount_price, formatted_discount_price, size,
    // size_id, size_trans, variableprice; unset values as null.
    Json toJson() const;

    // Every text "", discountPrice 0.0, sizeId 0.
    static Price empty();

    // The reference quantity: variablePrice read as a real number, 0 when it is not a finite
    // number. This is the one test of a variable price: the back end sends "0", "0.0" or "" for
    // a fixed price, and only a quantity above 0 may ever divide a price.
    double referenceQty() const;
    bool isVariablePrice() const { return referenceQty() > 0; }

    // price read as a number, 0 when absent or not a finite number.
    double basePrice() const;
    // The price the reference quantity is for: discountPrice when set and not 0, else basePrice().
    double offerOrBasePrice() const;
    // Price of one unit of a variable-priced size: offerOrBasePrice() / referenceQty(), 0 when
    // the size has no reference quantity.
    double variableUnitPrice() const;

    bool operator==(const Price&) const = default;
};

// One option of an add-on group.
struct AddonItemSubItem {
    std::optional<QString> subItemId;
    std::optional<QString> subItemName;
    std::optional<QString> itemDescription;
    std::optional<QString> price; // unit price as a number text; a JSON number fails
    std::optional<QString> photo;
    std::optional<QString> subItemNameTrans;
    std::optional<QString> itemDescriptionTrans;
    std::optional<QString> prettyPrice; // display text

    static AddonItemSubItem fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const AddonItemSubItem&) const = default;
};

// One add-on group of an item.
struct AddonItem {
    std::optional<QString> subcatId;
    std::optional<QString> subcatName;
    std::optional<QString> subcatNameTrans;
    std::optional<QString> multiOption;    // "one", "multiple" or "custom"
    std::optional<QString> multiOptionVal; // the limit of "custom", a whole number as text
    std::optional<QString> twoFlavorPosition;
    std::optional<QString> requireAddons; // "2": at least one option must be chosen
    std::optional<QList<AddonItemSubItem>> subItem;

    static AddonItem fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const AddonItem&) const = default;
};

// Everything the product details dialog needs about one item of one order category.
struct ItemDetailsModel {
    std::optional<QString> merchantId;
    QString catId; // never read from JSON; the caller sets it
    qint64 singleItem = 1;
    QString packagingFee = QStringLiteral("0.0");
    QString packagingIncremental = QStringLiteral("0");
    std::optional<QString> itemId; // "" marks details that are not loaded
    std::optional<QString> itemName;
    std::optional<QString> orderCatType;
    std::optional<QString> itemDescription;
    std::optional<QString> itemNameTrans;
    std::optional<QString> itemDescriptionTrans;
    QString discount;
    std::optional<QString> photo;
    std::optional<QList<Price>> prices;
    std::optional<Json> cookingRef; // object of cooking-reference names, in order
    std::optional<QString> cookingRefTrans;
    std::optional<QList<AddonItem>> addonItem;
    std::optional<Json> ingredients; // object
    std::optional<QString> spicydish;
    std::optional<QString> dish;
    std::optional<QString> twoFlavors;
    std::optional<QString> galleryPhoto;
    std::optional<QString> notAvailable;
    std::optional<Json> dishList; // array
    std::optional<Json> gallery;  // array
    std::optional<bool> multiplePrice;
    std::optional<QString> barcode;
    std::optional<QString> isVariablePrice;

    // Throws TypeError on a wrong kind and on an absent or null "addon_item". A cooking_ref list
    // of names keeps its names as {"0": name, "1": name, ...}.
    static ItemDetailsModel fromJson(const Json& json);
    // 27 keys (no "cat_id").
    Json toJson() const;

    // What the catalogue holds while no details are loaded (itemId "").
    static ItemDetailsModel empty();

    bool operator==(const ItemDetailsModel&) const = default;
};

// One menu item of a category list.
struct ItemModel {
    QString itemId;
    QString catId;
    QString packagingFee = QStringLiteral("0.0");
    QString packagingIncremental = QStringLiteral("0");
    QString itemName;
    std::optional<QString> itemDescription;
    std::optional<QString> discount;
    std::optional<QString> dish;
    std::optional<QString> photo;
    std::optional<QString> itemNameTrans;
    std::optional<QString> itemDescriptionTrans;
    std::optional<QString> photoUrl; // the picture's full address, used unchanged
    QList<Price> prices;             // the first one is the default size
    std::optional<QString> iconDish;
    std::optional<QString> barcode;
    qint64 singleItem = 1; // 1: a tap opens the details in "Click to Add" mode
    std::optional<QString> cookingRef;
    std::optional<ItemDetailsModel> itemDetails;

    // Throws TypeError on a wrong kind. Null texts read as "".
    static ItemModel fromJson(const Json& json);
    // 18 keys in field order; null texts written as "".
    Json toJson() const;

    // The storage's answer when an item lookup finds nothing: what an empty object reads as
    // (every nullable text "", not unset).
    static ItemModel empty();

    // A copy with catId and/or prices replaced when given.
    ItemModel copyWith(std::optional<QString> catId = std::nullopt,
                       std::optional<QList<Price>> prices = std::nullopt) const&;
    ItemModel copyWith(std::optional<QString> catId = std::nullopt,
                       std::optional<QList<Price>> prices = std::nullopt) &&;

    bool operator==(const ItemModel&) const = default;
};

// Element type of the cart engine's never-filled selectedAddons list; it has no fields.
struct SelectedAddonsModel {
    bool operator==(const SelectedAddonsModel&) const = default;
};

} // namespace model
