#pragma once

#include <SQLiteCpp/Statement.h>

#include <QtGlobal>

// What a bare read costs: steps the statement to its end, reading every column of every row as
// text. Returns the bytes read, so that the work cannot be left out.
inline qint64 readEveryColumn(SQLite::Statement& query) {
    qint64 bytes = 0;
    while (query.executeStep())
        for (int c = 0; c < query.getColumnCount(); ++c)
            bytes += query.getColumn(c).getString().size();
    return bytes;
}
