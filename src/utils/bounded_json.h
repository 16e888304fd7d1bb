#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

// The one way bytes from outside the process become JSON: back-end answers, payloads stored in the
// database, preference and settings files, texts that hold JSON inside a record.
//
// Copying, comparing, dumping and destroying a JSON value recurse once per level of nesting, so a
// value nested a hundred thousand levels deep (a couple of hundred kilobytes of "[") overflows the
// stack wherever it goes next. The parse here refuses such input before any of that code sees it:
// nothing the till stores or receives is nested more than a handful of levels.
//
// Objects are built in a time linear in their size. A plain parse into the ordered object type
// searches the keys read so far for every new key, which makes an object of 200,000 keys take tens
// of seconds; here the keys of an object are collected first and repeated ones are found by
// sorting them once the object is complete. Key order is kept and a repeated key keeps the place
// of its first occurrence and the value of its last, as the plain parse does.
namespace boundedjson {

using Json = nlohmann::ordered_json;

// Deepest nesting accepted: an object or list directly inside the top-level one is at depth 2.
inline constexpr int kMaxDepth = 256;

// Most values accepted in one text (every object, list, text, number, true, false and null counts
// once). The tree takes far more memory than the text: some 6 times for an answer of item records,
// and up to 30 times for a text of small values ("[0,0,...]", 16 bytes per value from 2 bytes of
// text), so the answer size limit alone would let 64 MB of text become a gigabyte. Item records
// hold about one value per 20 bytes, so 2,000,000 values is about 40 MB of them, ten times the
// largest real answer, while the worst tree stays a few hundred megabytes.
inline constexpr std::size_t kMaxValues = 2000000;

// Why a text was refused.
enum class Refusal {
    NotJson,  // a syntax error, invalid UTF-8, or trailing bytes
    TooDeep,  // nested deeper than kMaxDepth
    TooMany,  // more than kMaxValues values
    Internal, // the parse ran out of memory or failed otherwise
};

struct Outcome {
    std::optional<Json> value; // set when the text was accepted
    Refusal refusal = Refusal::NotJson;
    QString reason; // for a log line: never quotes the input
};

Outcome parseDetailed(std::string_view text);

// The value, or none when the text is not JSON or is refused (see above). Never throws.
std::optional<Json> parse(std::string_view text);
std::optional<Json> parse(const QByteArray& bytes);
std::optional<Json> parse(const QString& text);

} // namespace boundedjson
