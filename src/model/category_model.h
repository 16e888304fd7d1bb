#pragma once

#include "model/json_read.h"

#include <QString>

namespace model {

// One menu category. CategoryModel{} (ten empty texts) is the order builders' fallback.
struct CategoryModel {
    QString catId;
    QString categoryName;
    QString categoryDescription;
    QString photo;
    QString dish;
    QString categoryNameTrans;
    QString categoryDescriptionTrans;
    QString photoUrl; // the picture's full address, used unchanged
    QString dishList;
    QString itemCount;

    // The nine keys up to "dish_list" must be texts; "item_count" may be absent ("") but when
    // present must be a text. Throws TypeError otherwise.
    static CategoryModel fromJson(const Json& json);
    // The ten keys in field order.
    Json toJson() const;

    bool operator==(const CategoryModel&) const = default;
};

// One entry of the back end's count of items per category.
struct CategoryWithItemCount {
    QString catId;
    QString categoryName;
    QString itemCount;

    // All three keys required as texts.
    static CategoryWithItemCount fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const CategoryWithItemCount&) const = default;
};

} // namespace model
