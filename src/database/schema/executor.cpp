/*
 * Prepares SQL on one connection, lends the statements out and groups writes in savepoints.
 * prepare() returns a Lease on the cached entry, on an uncached copy when that entry is busy, or
 * on a newly inserted one. A Lease on a cached statement holds raw pointers into its map entry, so
 * a busy entry must stay in m_cache until the Lease ends. ScopedSavepoint sends its SQL through
 * execute(), which bypasses the cache.
 */
#include "database/schema/executor.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace db {

namespace {
// Distinct statement shapes stay few (one per table, operation and column set); the bound only
// guards against a caller that makes unbounded distinct SQL texts.
constexpr size_t kMaxCachedStatements = 512;
} // namespace

Executor::Executor(const QString& path)
    : m_db(std::make_unique<SQLite::Database>(path.toStdString(),
                                              SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)) {}

Executor::Executor(std::unique_ptr<SQLite::Database> database)
    : m_db(std::move(database)) {}

// No Lease may outlive the executor: clear() also drops entries on loan, whose statement and busy
// flag the Lease would still point to.
Executor::~Executor() {
    // Statements must be finalised before their connection closes.
    m_cache.clear();
}

Executor::Lease::Lease(SQLite::Statement* statement, bool* busy,
                       std::unique_ptr<SQLite::Statement> owned)
    : m_statement(statement)
    , m_busy(busy)
    , m_owned(std::move(owned)) {
    if (m_busy)
        *m_busy = true;
}

Executor::Lease::Lease(Lease&& other) noexcept
    : m_statement(other.m_statement)
    , m_busy(other.m_busy)
    , m_owned(std::move(other.m_owned)) {
    other.m_statement = nullptr;
    other.m_busy = nullptr;
}

Executor::Lease::~Lease() {
    // A moved-from Lease has a null statement and stops here, so only the last holder resets the
    // statement and frees the busy flag.
    if (!m_statement)
        return;
    m_statement->tryReset();
    // A destructor must not throw, so a failure here is swallowed and the busy flag is still freed
    // below.
    try {
        m_statement->clearBindings();
    } catch (...) {
    }
    if (m_busy)
        *m_busy = false;
}

Executor::Entry* Executor::find(std::string_view key) {
    auto it = m_cache.find(key);
    return it == m_cache.end() ? nullptr : &it->second;
}

Executor::Lease Executor::lease(Entry& entry) {
    // unordered_map keeps the addresses of its elements when it rehashes, so both pointers stay
    // valid while other entries are added or erased.
    return Lease(entry.statement.get(), &entry.busy, nullptr);
}

Executor::Lease Executor::uncached(const std::string& sql) {
    auto statement = std::make_unique<SQLite::Statement>(*m_db, sql);
    // Taken before the move, because the arguments of one call have no fixed order of evaluation.
    SQLite::Statement* raw = statement.get();
    return Lease(raw, nullptr, std::move(statement));
}

Executor::Lease Executor::insert(std::string_view key, std::string sql) {
    // Prepare first: a statement that fails to prepare leaves no entry behind.
    auto statement = std::make_unique<SQLite::Statement>(*m_db, sql);
    // On a miss with 512 entries every idle statement is dropped at once. Those on loan stay, so
    // the map can grow past the bound while they are busy.
    if (m_cache.size() >= kMaxCachedStatements) {
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            if (it->second.busy)
                ++it;
            else
                it = m_cache.erase(it);
        }
    }
    auto [it, inserted] =
        m_cache.emplace(std::string(key), Entry{std::move(sql), std::move(statement)});
    return lease(it->second);
}

Executor::Lease Executor::prepare(const std::string& sql) {
    return prepare(std::string_view(sql), [&] { return sql; });
}

void Executor::clearStatementCache() {
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->second.busy)
            ++it;
        else
            it = m_cache.erase(it);
    }
}

void Executor::execute(const std::string& sql) {
    m_db->exec(sql);
}

qint64 Executor::lastInsertRowId() const {
    return m_db->getLastInsertRowid();
}

ScopedSavepoint::ScopedSavepoint(Executor& executor, const QString& name)
    : m_executor(executor) {
    QString quotedName = name;
    // Doubling inner quotes keeps the name a single SQL identifier: a"b becomes "a""b".
    quotedName.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    m_name = (QLatin1Char('"') + quotedName + QLatin1Char('"')).toStdString();
    m_executor.execute("SAVEPOINT " + m_name);
}

ScopedSavepoint::~ScopedSavepoint() {
    if (m_done)
        return;
    try {
        // ROLLBACK TO undoes the writes but keeps the savepoint open, so RELEASE has to follow.
        m_executor.execute("ROLLBACK TO " + m_name);
        m_executor.execute("RELEASE " + m_name);
    } catch (...) {
    }
}

void ScopedSavepoint::release() {
    m_executor.execute("RELEASE " + m_name);
    // Set only once RELEASE has succeeded; if it throws, the destructor still rolls back.
    m_done = true;
}

} // namespace db
