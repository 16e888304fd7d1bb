#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace db {

// Runs statements on one SQLite connection and keeps their prepared forms, so that a bulk write
// prepares each distinct statement once and then only binds and steps. Used from one thread.
class Executor {
public:
    // Opens (and creates when missing) the database file at `path`.
    explicit Executor(const QString& path);
    explicit Executor(std::unique_ptr<SQLite::Database> database);
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    SQLite::Database& sqlite() { return *m_db; }

    // A prepared statement on loan. Returning it resets the statement and clears its bindings,
    // also when the step failed, so a failed statement never poisons the next use.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        SQLite::Statement& operator*() const { return *m_statement; }
        SQLite::Statement* operator->() const { return m_statement; }

    private:
        friend class Executor;
        Lease(SQLite::Statement* statement, bool* busy, std::unique_ptr<SQLite::Statement> owned);
        SQLite::Statement* m_statement;
        bool* m_busy;
        std::unique_ptr<SQLite::Statement> m_owned;
    };

    // The statement cached under `key`, prepared from makeSql() on first use. A key names one
    // SQL text for the executor's lifetime. A statement still on loan (a re-entrant use) gets a
    // fresh uncached copy instead.
    template <class MakeSql> Lease prepare(std::string_view key, MakeSql&& makeSql) {
        if (Entry* entry = find(key)) {
            if (!entry->busy)
                return lease(*entry);
            return uncached(entry->sql);
        }
        return insert(key, makeSql());
    }
    // The statement for `sql`, cached under its own text.
    Lease prepare(const std::string& sql);

    // Builds cache keys without allocating once warm: reset, append, then prepare(key()).
    std::string& keyBuffer() { return m_keyBuffer; }

    void clearStatementCache();
    size_t cachedStatementCount() const { return m_cache.size(); }

    // Runs one or more statements without results.
    void execute(const std::string& sql);
    qint64 lastInsertRowId() const;

private:
    struct Entry {
        std::string sql;
        std::unique_ptr<SQLite::Statement> statement;
        bool busy = false;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    Entry* find(std::string_view key);
    Lease lease(Entry& entry);
    Lease uncached(const std::string& sql);
    Lease insert(std::string_view key, std::string sql);

    std::unique_ptr<SQLite::Database> m_db;
    std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> m_cache;
    std::string m_keyBuffer;
};

// A savepoint that is rolled back and closed when it goes out of scope unreleased, so a failure
// leaves neither its writes nor an open transaction behind (SQLite::Savepoint of the installed
// SQLiteCpp rolls back but leaves the savepoint, and with it a transaction, open). Savepoints nest,
// inside or outside a transaction.
class ScopedSavepoint {
public:
    ScopedSavepoint(Executor& executor, const QString& name);
    ~ScopedSavepoint();
    ScopedSavepoint(const ScopedSavepoint&) = delete;
    ScopedSavepoint& operator=(const ScopedSavepoint&) = delete;
    // Keeps the writes made since the savepoint (they commit with the enclosing transaction, or
    // at once when there is none).
    void release();

private:
    Executor& m_executor;
    std::string m_name;
    bool m_done = false;
};

} // namespace db
