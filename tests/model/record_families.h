#pragma once

#include "model/json_read.h"

#include <QString>

#include <span>

namespace recordfamilies {

// One kind of record as read from outside: its name and a read that runs the record's own reader
// on a value, then writes the record back out and dumps that. Returns "read" when the reader
// accepted the value, or "refused" when it threw a model::TypeError (the records' way of saying
// the value has the wrong kind). Anything else a reader throws escapes: it is a fault.
struct Family {
    const char* name;
    QString (*read)(const model::Json& value);
    bool neverThrows; // documented never to refuse a value
};

std::span<const Family> all();

// The form a default record writes: a value with every key the family knows.
model::Json ownForm(const Family& family);

// Every reader that takes JSON from outside, fed the text as the back end or the database would
// hand it over: through the one bounded entry point, then each family in turn, and the readers
// that take a whole JSON text (the stored cart lines). Never throws for any input.
void readEverything(std::string_view bytes);

} // namespace recordfamilies
