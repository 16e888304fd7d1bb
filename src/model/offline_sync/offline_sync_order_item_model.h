#pragma once

#include "model/json_read.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace model {

// Per add-on group id, a list of texts, in the order they were stored.
using TextListMap = QList<std::pair<QString, QStringList>>;

// The upload form of one line of a locally recorded order. Keys that the form does not name are
// carried unread in `extras` and written back; a line leaves out every value that is null or "".
struct OfflineSyncOrderItemModel {
    QString itemId;
    QString categoryId;
    QString cookingRef;
    QString qty;
    QString price;
    QString twoFlavors;
    QString notes;
    QString merchantId;
    QString discount;
    QString nonTaxable;
    QString variablePrice;
    TextListMap subItem;
    TextListMap addonQty;
    QStringList requiredAddons; // values of the "require_addon_<id>" keys
    Json extras = Json::object();

    // Never fails on a value; throws TypeError only when `json` is not an object.
    static OfflineSyncOrderItemModel fromJson(const Json& json);
    Json toJson() const;
    OfflineSyncOrderItemModel copyWith(Json extras) const;

    friend bool operator==(const OfflineSyncOrderItemModel&,
                           const OfflineSyncOrderItemModel&) = default;
};

// The text form the upload form gives a value: a text unchanged; numbers and booleans as usual; a
// list "[a, b]" and an object "{k: v}" with their elements in this same form (texts unquoted);
// null "null".
QString uploadTextForm(const Json& value);

} // namespace model
