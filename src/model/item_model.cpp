/*
 * Converts menu items, their details, prices and add-ons between the back end's JSON and records,
 * and derives the amounts of a price entry. Items and details are driven by key tables, with
 * custom entries for nested records and for keys whose value comes in several shapes; prices and
 * add-ons name their keys by hand. Reading nests: an item reads its prices and details, the
 * details read their own prices and add-on groups, and a group reads its options. Differing shapes
 * are settled while reading, so toJson writes the settled form, which may differ from what
 * arrived.
 */
#include "model/item_model.h"

#include <cmath>

namespace model {

namespace {

// An absent value, an infinity or a NaN becomes 0, so the price arithmetic below starts from
// finite numbers.
double finiteOrZero(const std::optional<double>& value) {
    return value && std::isfinite(*value) ? *value : 0.0;
}

// Takes any list whose records have toJson. The result starts as an array, so an empty list is
// written as [] and not as null.
Json recordListJson(const auto& list) {
    Json out = Json::array();
    for (const auto& record : list)
        out.push_back(record.toJson());
    return out;
}

// Keeps none apart from empty: none is written as null, an empty list as []. The list type is
// deduced from the optional, so a plain list has to go to recordListJson instead.
template <class List> Json nullableRecordListJson(const std::optional<List>& list) {
    return list ? recordListJson(*list) : Json(nullptr);
}

// "cooking_ref" of the details: the back end sends its choices as an object of names keyed by
// id, but sends a plain list when the ids happen to run 0, 1, 2 ... (and false when there are
// none). A list is turned back into the object it stands for, so no choice is lost.
std::optional<Json> readCookingRef(const Json& object) {
    const Json* value = findKey(object, "cooking_ref");
    if (!value || value->is_null())
        return std::nullopt;
    // Either boolean means no choices and becomes an empty object, which differs from the none of
    // an absent key. The boolean itself is not kept: toJson writes {}.
    if (value->is_boolean())
        return Json::object();
    if (value->is_array()) {
        Json names = Json::object();
        // Counting from 0 restores the ids: ["Rare", "Well done"] becomes {"0": "Rare", "1": "Well
        // done"}, and an empty list becomes an empty object.
        std::size_t index = 0;
        for (const Json& name : *value)
            names[std::to_string(index++)] = name;
        return names;
    }
    if (value->is_object())
        return *value;
    // Reached by texts and numbers.
    throw TypeError(QStringLiteral("cooking_ref"), QStringLiteral("object, list or boolean"),
                    kindName(*value));
}

// "ingredients": false/true when there are none, else an object.
std::optional<Json> readIngredients(const Json& object) {
    // Follows the same steps as readCookingRef, except that a list is refused here.
    const Json* value = findKey(object, "ingredients");
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_boolean())
        return Json::object();
    if (value->is_object())
        return *value;
    throw TypeError(QStringLiteral("ingredients"), QStringLiteral("object or boolean"),
                    kindName(*value));
}

// "dish_list": any text (the back end's "" or "1,2") stands for no list.
std::optional<Json> readDishList(const Json& object) {
    const Json* value = findKey(object, "dish_list");
    if (!value || value->is_null())
        return std::nullopt;
    // The text's content is dropped, so "1,2" is later written as []. A real list is kept as it
    // came, without a check of its elements.
    if (value->is_string())
        return Json::array();
    if (value->is_array())
        return *value;
    throw TypeError(QStringLiteral("dish_list"), QStringLiteral("list or text"), kindName(*value));
}

// "addon_item": the one key the details cannot do without; false/true mean no add-on groups.
QList<AddonItem> readAddonItems(const Json& object) {
    // findKey gives a null pointer for an absent key, so the pointer is tested before the value is
    // looked at.
    const Json* value = findKey(object, "addon_item");
    if (value && value->is_boolean())
        return {};
    // Absent and null are errors here, where the neighbouring readers return none. The pointer
    // itself goes to kindName, since with an absent key there is nothing to dereference.
    if (!value || value->is_null())
        throw TypeError(QStringLiteral("addon_item"), QStringLiteral("list or boolean"),
                        kindName(value));
    return readRecordList<AddonItem>(*value, "addon_item", &AddonItem::fromJson);
}

// "is_variable_price": absent means "1"; null means none.
std::optional<QString> readIsVariablePrice(const Json& object) {
    // Has to be asked first: readNullableText gives none for an absent key as well as for a null,
    // and the "1" would be lost.
    if (!findKey(object, "is_variable_price"))
        return QStringLiteral("1");
    return readNullableText(object, "is_variable_price");
}

std::optional<ItemDetailsModel> readItemDetails(const Json& object) {
    const Json* value = findKey(object, "item_details");
    // Details may be missing altogether, but details that are present must meet their own rules:
    // without "addon_item" their reader throws.
    if (!value || value->is_null())
        return std::nullopt;
    return readRecordAt<ItemDetailsModel>(*value, "item_details", &ItemDetailsModel::fromJson);
}

// Key table of the details, in the order toJson writes them.
const std::vector<FieldRule<ItemDetailsModel>>& detailsRules() {
    using R = ItemDetailsModel;
    // Both fallbacks are none, so an absent key and a null are not told apart afterwards, while a
    // received empty text stays an empty text.
    const auto nullableText = [](std::string key, std::optional<QString> R::*member) {
        return field(std::move(key), member, Rule::Text, Or::none(), Or::none());
    };
    // Built once, on the first call, and then shared by all reads and writes. The entries hold
    // member pointers and lambdas that capture nothing, so they are tied to no single record.
    static const std::vector<FieldRule<R>> rules = {
        nullableText("merchant_id", &R::merchantId),
        nullableText("item_id", &R::itemId),
        field("single_item", &R::singleItem, Rule::Whole, Or::value(1), Or::value(1)),
        field("packaging_fee", &R::packagingFee, Rule::Text, Or::value("0.0"), Or::value("0.0")),
        field("packaging_incremental", &R::packagingIncremental, Rule::Text, Or::value("0"),
              Or::value("0")),
        nullableText("item_name", &R::itemName),
        nullableText("order_cat_type", &R::orderCatType),
        nullableText("item_description", &R::itemDescription),
        nullableText("item_name_trans", &R::itemNameTrans),
        nullableText("item_description_trans", &R::itemDescriptionTrans),
        field("discount", &R::discount, Rule::Text, Or::value(""), Or::value("")),
        nullableText("photo", &R::photo),
        custom<R>(
            "prices",
            [](const Json& o, R& r) {
                // The details can have no price list at all and then write null; the item's own
                // "prices" is a plain list and cannot be none.
                r.prices = readNullableRecordList<Price>(o, "prices", &Price::fromJson);
            },
            [](const R& r, Json& o) { o["prices"] = nullableRecordListJson(r.prices); }),
        custom<R>(
            "cooking_ref", [](const Json& o, R& r) { r.cookingRef = readCookingRef(o); },
            [](const R& r, Json& o) {
                // The key is written even without a value, as null. "ingredients" and "dish_list"
                // are handled alike.
                o["cooking_ref"] = r.cookingRef ? *r.cookingRef : Json(nullptr);
            }),
        nullableText("cooking_ref_trans", &R::cookingRefTrans),
        custom<R>(
            "addon_item", [](const Json& o, R& r) { r.addonItem = readAddonItems(o); },
            [](const R& r, Json& o) { o["addon_item"] = nullableRecordListJson(r.addonItem); }),
        custom<R>(
            "ingredients", [](const Json& o, R& r) { r.ingredients = readIngredients(o); },
            [](const R& r, Json& o) {
                o["ingredients"] = r.ingredients ? *r.ingredients : Json(nullptr);
            }),
        nullableText("spicydish", &R::spicydish),
        nullableText("dish", &R::dish),
        nullableText("two_flavors", &R::twoFlavors),
        nullableText("gallery_photo", &R::galleryPhoto),
        nullableText("not_available", &R::notAvailable),
        custom<R>(
            "dish_list", [](const Json& o, R& r) { r.dishList = readDishList(o); },
            [](const R& r, Json& o) { o["dish_list"] = r.dishList ? *r.dishList : Json(nullptr); }),
        field("gallery", &R::gallery, Rule::List, Or::none(), Or::none()),
        field("multiple_price", &R::multiplePrice, Rule::Bool, Or::none(), Or::none()),
        nullableText("barcode", &R::barcode),
        custom<R>(
            "is_variable_price",
            [](const Json& o, R& r) { r.isVariablePrice = readIsVariablePrice(o); },
            [](const R& r, Json& o) {
                // After a read without this key the member holds "1", so the default shows up as a
                // written value.
                o["is_variable_price"] = jsonNullableText(r.isVariablePrice);
            }),
    };
    return rules;
}

// Key table of a list item, in field order (read and write).
const std::vector<FieldRule<ItemModel>>& itemRules() {
    using R = ItemModel;
    // One fallback serves both an absent key and a null. The two packaging keys replace the empty
    // text with "0.0" and "0", so that their members hold a number in text form.
    const auto text = [](std::string key, QString R::*member, const char* fallback = "") {
        return field(std::move(key), member, Rule::Text, Or::value(fallback), Or::value(fallback));
    };
    // Read as "" when absent or null; a null set in code is written as "".
    const auto nullableText = [](std::string key, std::optional<QString> R::*member) {
        return field(std::move(key), member, Rule::Text, Or::value(""), Or::value(""),
                     Write::NoneAsEmpty);
    };
    // "cooking_ref" is a plain text here, whereas the details keep an object under the same key,
    // so an entry cannot simply be moved from one table to the other.
    static const std::vector<FieldRule<R>> rules = {
        text("item_id", &R::itemId),
        text("cat_id", &R::catId),
        text("packaging_fee", &R::packagingFee, "0.0"),
        text("packaging_incremental", &R::packagingIncremental, "0"),
        text("item_name", &R::itemName),
        nullableText("item_description", &R::itemDescription),
        nullableText("discount", &R::discount),
        nullableText("dish", &R::dish),
        nullableText("photo", &R::photo),
        nullableText("item_name_trans", &R::itemNameTrans),
        nullableText("item_description_trans", &R::itemDescriptionTrans),
        nullableText("photo_url", &R::photoUrl),
        custom<R>(
            "prices",
            [](const Json& o, R& r) {
                r.prices = readRecordListOrEmpty<Price>(o, "prices", &Price::fromJson);
            },
            [](const R& r, Json& o) { o["prices"] = recordListJson(r.prices); }),
        nullableText("icon_dish", &R::iconDish),
        nullableText("barcode", &R::barcode),
        field("single_item", &R::singleItem, Rule::Whole, Or::value(1), Or::value(1)),
        nullableText("cooking_ref", &R::cookingRef),
        custom<R>(
            "item_details", [](const Json& o, R& r) { r.itemDetails = readItemDetails(o); },
            [](const R& r, Json& o) {
                // The details write themselves through their own table; an item without them still
                // gets the key, as null.
                o["item_details"] = r.itemDetails ? r.itemDetails->toJson() : Json(nullptr);
            }),
    };
    return rules;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Price

Price Price::fromJson(const Json& json) {
    requireObject(json, "price");
    Price out;
    // Goes through the text-form reader, unlike "formatted_price", and stays a text in the record;
    // basePrice turns it into a number when asked.
    out.price = readNullableTextForm(json, "price");
    out.formattedPrice = readNullableText(json, "formatted_price");
    out.discount = readNullableText(json, "discount");
    out.discountPrice = readNullableReal(json, "discount_price");
    out.formattedDiscountPrice = readNullableText(json, "formatted_discount_price");
    out.size = readNullableText(json, "size");
    out.sizeId = readNullableWhole(json, "size_id");
    out.sizeTrans = readNullableText(json, "size_trans");
    // An absent key and a null both give "0", which referenceQty reads as 0 and variableUnitPrice
    // treats as having no reference quantity.
    out.variablePrice =
        readTextForm(json, "variableprice", QStringLiteral("0"), QStringLiteral("0"));
    return out;
}

Json Price::toJson() const {
    Json out = Json::object();
    out["price"] = jsonNullableText(price);
    out["formatted_price"] = jsonNullableText(formattedPrice);
    out["discount"] = jsonNullableText(discount);
    // Written as a number, as it was read, while the price itself is written as text.
    out["discount_price"] = discountPrice ? Json(*discountPrice) : Json(nullptr);
    out["formatted_discount_price"] = jsonNullableText(formattedDiscountPrice);
    out["size"] = jsonNullableText(size);
    out["size_id"] = sizeId ? Json(*sizeId) : Json(nullptr);
    out["size_trans"] = jsonNullableText(sizeTrans);
    out["variableprice"] = jsonText(variablePrice);
    return out;
}

// A blank entry whose optional members are all set, to empty texts and zeros, rather than none.
// variablePrice is an empty text here, where fromJson would fall back to "0".
Price Price::empty() {
    Price out;
    out.price = out.formattedPrice = out.discount = out.formattedDiscountPrice = out.size =
        out.sizeTrans = QString();
    out.discountPrice = 0.0;
    out.sizeId = 0;
    out.variablePrice = QString();
    return out;
}

double Price::referenceQty() const {
    // A text that readRealNumber cannot turn into a number counts as 0, as does an infinite or NaN
    // result.
    return finiteOrZero(readRealNumber(variablePrice));
}

double Price::basePrice() const {
    // No price and an unreadable price both give 0, so a caller cannot tell them from a price that
    // is really 0.
    return price ? finiteOrZero(readRealNumber(*price)) : 0.0;
}

double Price::offerOrBasePrice() const {
    // An offer of 0 means that there is none. With a price of "10", an offer of 8 gives 8, while
    // an offer of 0 or none gives 10. The two amounts are not compared; a non-zero offer is simply
    // taken.
    const double offer = finiteOrZero(discountPrice);
    return offer != 0.0 ? offer : basePrice();
}

// Price of one unit of the reference quantity: an amount of 6 for a quantity of 0.5 gives 12.
double Price::variableUnitPrice() const {
    const double reference = referenceQty();
    // The test keeps zero out of the division, so an entry with the default quantity "0" has a
    // unit price of 0; a negative quantity gives 0 too.
    return reference > 0 ? offerOrBasePrice() / reference : 0.0;
}

// ---------------------------------------------------------------------------------------------
// Add-ons

AddonItemSubItem AddonItemSubItem::fromJson(const Json& json) {
    requireObject(json, "add-on option");
    AddonItemSubItem out;
    out.subItemId = readNullableText(json, "sub_item_id");
    out.subItemName = readNullableText(json, "sub_item_name");
    out.itemDescription = readNullableText(json, "item_description");
    // Read with the strict text reader, so a JSON number here is a TypeError; only Price::fromJson
    // uses the text-form reader for its "price".
    out.price = readNullableText(json, "price");
    out.photo = readNullableText(json, "photo");
    out.subItemNameTrans = readNullableText(json, "sub_item_name_trans");
    out.itemDescriptionTrans = readNullableText(json, "item_description_trans");
    out.prettyPrice = readNullableText(json, "pretty_price");
    return out;
}

Json AddonItemSubItem::toJson() const {
    Json out = Json::object();
    out["sub_item_id"] = jsonNullableText(subItemId);
    out["sub_item_name"] = jsonNullableText(subItemName);
    out["item_description"] = jsonNullableText(itemDescription);
    out["price"] = jsonNullableText(price);
    out["photo"] = jsonNullableText(photo);
    out["sub_item_name_trans"] = jsonNullableText(subItemNameTrans);
    out["item_description_trans"] = jsonNullableText(itemDescriptionTrans);
    out["pretty_price"] = jsonNullableText(prettyPrice);
    return out;
}

AddonItem AddonItem::fromJson(const Json& json) {
    requireObject(json, "add-on group");
    AddonItem out;
    out.subcatId = readNullableText(json, "subcat_id");
    out.subcatName = readNullableText(json, "subcat_name");
    out.subcatNameTrans = readNullableText(json, "subcat_name_trans");
    out.multiOption = readNullableText(json, "multi_option");
    out.multiOptionVal = readNullableText(json, "multi_option_val");
    out.twoFlavorPosition = readNullableText(json, "two_flavor_position");
    out.requireAddons = readNullableText(json, "require_addons");
    // Each option goes through its own reader, and one malformed text in it raises a TypeError
    // there.
    out.subItem =
        readNullableRecordList<AddonItemSubItem>(json, "sub_item", &AddonItemSubItem::fromJson);
    return out;
}

Json AddonItem::toJson() const {
    Json out = Json::object();
    out["subcat_id"] = jsonNullableText(subcatId);
    out["subcat_name"] = jsonNullableText(subcatName);
    out["subcat_name_trans"] = jsonNullableText(subcatNameTrans);
    out["multi_option"] = jsonNullableText(multiOption);
    out["multi_option_val"] = jsonNullableText(multiOptionVal);
    out["two_flavor_position"] = jsonNullableText(twoFlavorPosition);
    out["require_addons"] = jsonNullableText(requireAddons);
    // A group whose list is none writes null, while a group with an empty list writes [].
    out["sub_item"] = nullableRecordListJson(subItem);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Item details

ItemDetailsModel ItemDetailsModel::fromJson(const Json& json) {
    // Filled locally, so a TypeError partway through the table discards what was read so far.
    ItemDetailsModel out;
    readFields(json, out, detailsRules());
    return out;
}

Json ItemDetailsModel::toJson() const {
    Json out = Json::object();
    // Walks the table that fromJson reads with, so both directions agree on the keys.
    writeFields(*this, out, detailsRules());
    return out;
}

ItemDetailsModel ItemDetailsModel::empty() {
    ItemDetailsModel out;
    // Runs over member pointers to set each listed text to an empty one instead of none. A text
    // member that is missing from the list keeps its default, so a new one has to be added here.
    for (std::optional<QString> ItemDetailsModel::*text :
         {&ItemDetailsModel::merchantId, &ItemDetailsModel::itemId, &ItemDetailsModel::itemName,
          &ItemDetailsModel::orderCatType, &ItemDetailsModel::itemDescription,
          &ItemDetailsModel::itemNameTrans, &ItemDetailsModel::itemDescriptionTrans,
          &ItemDetailsModel::photo, &ItemDetailsModel::cookingRefTrans,
          &ItemDetailsModel::spicydish, &ItemDetailsModel::dish, &ItemDetailsModel::twoFlavors,
          &ItemDetailsModel::galleryPhoto, &ItemDetailsModel::notAvailable,
          &ItemDetailsModel::barcode, &ItemDetailsModel::isVariablePrice})
        out.*text = QString();
    out.prices = QList<Price>();
    // The same empty shapes the readers produce: an object, as for a boolean under "ingredients",
    // and an array, as for a text under "dish_list". cookingRef and addonItem are not set here and
    // keep their defaults.
    out.ingredients = Json::object();
    out.dishList = Json::array();
    out.gallery = Json::array();
    out.multiplePrice = false;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Item

ItemModel ItemModel::fromJson(const Json& json) {
    ItemModel out;
    readFields(json, out, itemRules());
    return out;
}

Json ItemModel::toJson() const {
    Json out = Json::object();
    writeFields(*this, out, itemRules());
    return out;
}

ItemModel ItemModel::empty() {
    ItemModel out;
    // Covers the optional texts only; the plain texts, the prices and itemDetails keep the
    // defaults of a new record.
    for (std::optional<QString> ItemModel::*text :
         {&ItemModel::itemDescription, &ItemModel::discount, &ItemModel::dish, &ItemModel::photo,
          &ItemModel::itemNameTrans, &ItemModel::itemDescriptionTrans, &ItemModel::photoUrl,
          &ItemModel::iconDish, &ItemModel::barcode, &ItemModel::cookingRef})
        out.*text = QString();
    return out;
}

ItemModel ItemModel::copyWith(std::optional<QString> newCatId,
                              std::optional<QList<Price>> newPrices) const& {
    // Makes a copy and leaves the replacing to the overload below, so that logic exists once. The
    // copy has to stay an unnamed temporary: a named one would select this overload again and
    // recurse without end.
    return ItemModel(*this).copyWith(std::move(newCatId), std::move(newPrices));
}

ItemModel ItemModel::copyWith(std::optional<QString> newCatId,
                              std::optional<QList<Price>> newPrices) && {
    // Takes over the contents instead of copying them. The item this was called on is left in an
    // unspecified state and should only be assigned to or destroyed afterwards.
    ItemModel out(std::move(*this));
    // None keeps the old value, whereas an empty text or an empty list is a value and replaces it.
    if (newCatId)
        out.catId = std::move(*newCatId);
    if (newPrices)
        out.prices = std::move(*newPrices);
    return out;
}

} // namespace model
