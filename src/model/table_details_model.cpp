/*
 * Maps a dining table to and from a JSON object of five texts, unconverted and under the same keys
 * in both directions.
 */
#include "model/table_details_model.h"

namespace model {

TableDetailsModel TableDetailsModel::fromJson(const Json& json) {
    requireObject(json, "table");
    TableDetailsModel out;
    out.id = readText(json, "id");
    out.mId = readText(json, "m_id");
    out.mUserId = readText(json, "m_user_id");
    out.name = readText(json, "name");
    out.dateCreated = readText(json, "date_created");
    return out;
}

Json TableDetailsModel::toJson() const {
    Json out = Json::object();
    out["id"] = jsonText(id);
    out["m_id"] = jsonText(mId);
    out["m_user_id"] = jsonText(mUserId);
    out["name"] = jsonText(name);
    out["date_created"] = jsonText(dateCreated);
    return out;
}

TableDetailsModel TableDetailsModel::selectATable() {
    TableDetailsModel out;
    // Only the name is filled in; as tables are matched by name, a real table called this would
    // match it too.
    out.name = QStringLiteral("Select a table");
    return out;
}

} // namespace model
