#pragma once

#include <QString>

#include <string>

struct sqlite3;

namespace db {

// The one case rule of every local search: Unicode simple case folding, so that "É" finds "é" and
// "Ä" finds "ä" just as "A" finds "a". SQLite's own lower() and LIKE fold only A to Z.
QString foldCase(const QString& text);
std::string foldCaseUtf8(const QString& text);

// Registers pos_fold(text) on the connection: the folded text, NULL for NULL. Deterministic, so
// SQLite may use it in indexes and may call it once per row.
void registerTextFunctions(sqlite3* handle);

// The SQL condition "column contains the bound needle after folding both", for searches written
// in SQL. instr() compares characters literally, so a typed "%" or "_" matches only itself, and a
// NULL column matches nothing.
QString foldedContains(const char* column);

} // namespace db
