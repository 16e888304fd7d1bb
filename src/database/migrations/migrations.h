#pragma once

namespace db {

class Executor;

// Makes AppDatabase upgrade files written by earlier versions of the application (schema 1 to
// kSchemaVersion - 1) instead of refusing them. Call once at start-up, before the first
// statement reaches the database.
void installMigrations();

// Brings the open file from `storedVersion` to `targetVersion`: step N runs when the stored
// version is below N, in ascending order, each step in a transaction of its own. Before the steps,
// a table rebuild that an earlier version left half done (a leftover "<table>_old") is finished or
// undone. Every step looks at the file before it changes it, so a pass that was interrupted can
// simply run again from the same stored version. Throws the SQLite error of a failing step; the
// steps before it stay committed, the failing one leaves nothing behind. Does not write the
// version (AppDatabase does, once this returned).
void migrate(Executor& executor, int storedVersion, int targetVersion);

} // namespace db
