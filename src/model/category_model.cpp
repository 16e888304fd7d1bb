/*
 * Turns menu categories from the back end's JSON into plain records and back. Each reader first
 * insists on an object, then fills a local record key by key, so a TypeError partway through never
 * hands the caller a half-filled one. The writers use the same keys as the matching readers, so a
 * key that is renamed has to change in both places.
 */
#include "model/category_model.h"

namespace model {

CategoryModel CategoryModel::fromJson(const Json& json) {
    requireObject(json, "category");
    CategoryModel out;
    out.catId = readText(json, "cat_id");
    out.categoryName = readText(json, "category_name");
    out.categoryDescription = readText(json, "category_description");
    out.photo = readText(json, "photo");
    out.dish = readText(json, "dish");
    out.categoryNameTrans = readText(json, "category_name_trans");
    out.categoryDescriptionTrans = readText(json, "category_description_trans");
    out.photoUrl = readText(json, "photo_url");
    out.dishList = readText(json, "dish_list");
    // The one lenient read of this record: a category without a count is accepted, and toJson
    // still writes the key.
    out.itemCount = readTextIfPresent(json, "item_count");
    return out;
}

Json CategoryModel::toJson() const {
    Json out = Json::object();
    out["cat_id"] = jsonText(catId);
    out["category_name"] = jsonText(categoryName);
    out["category_description"] = jsonText(categoryDescription);
    out["photo"] = jsonText(photo);
    out["dish"] = jsonText(dish);
    out["category_name_trans"] = jsonText(categoryNameTrans);
    out["category_description_trans"] = jsonText(categoryDescriptionTrans);
    out["photo_url"] = jsonText(photoUrl);
    out["dish_list"] = jsonText(dishList);
    out["item_count"] = jsonText(itemCount);
    return out;
}

CategoryWithItemCount CategoryWithItemCount::fromJson(const Json& json) {
    requireObject(json, "category count");
    CategoryWithItemCount out;
    out.catId = readText(json, "cat_id");
    out.categoryName = readText(json, "category_name");
    // Required here, whereas CategoryModel accepts a category without it.
    out.itemCount = readText(json, "item_count");
    return out;
}

Json CategoryWithItemCount::toJson() const {
    Json out = Json::object();
    out["cat_id"] = jsonText(catId);
    out["category_name"] = jsonText(categoryName);
    out["item_count"] = jsonText(itemCount);
    return out;
}

} // namespace model
