#pragma once

#include "model/json_read.h"

#include <QString>

namespace model {

// A dining table from "/ActiveTables" or "/AvailableTables". Shown, chosen and matched by name.
struct TableDetailsModel {
    QString id;
    QString mId;
    QString mUserId;
    QString name;
    QString dateCreated;

    // Each of the five keys must be present and a text, else TypeError.
    static TableDetailsModel fromJson(const Json& json);
    // id, m_id, m_user_id, name, date_created.
    Json toJson() const;

    // A separate record with the same five texts.
    TableDetailsModel copyWith() const { return *this; }

    // The table pickers' empty choice: name "Select a table", the other texts "".
    static TableDetailsModel selectATable();

    bool operator==(const TableDetailsModel&) const = default;
};

} // namespace model
