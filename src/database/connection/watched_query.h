#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace db {

class AppDatabase;

// A query that follows the tables it reads: it runs at once, and again after every committed
// write to one of those tables. Several writes in one pass of the event loop cause one re-run.
// The result is read with value(); changed() tells that a new one is there.
class QueryWatcher : public QObject {
    Q_OBJECT
public:
    QueryWatcher(AppDatabase& db, QSet<QString> tables, QObject* parent = nullptr);
    ~QueryWatcher() override;

    const QSet<QString>& tables() const { return m_tables; }
    // The error of the last run, empty after a successful one. A failed run keeps the last result.
    const QString& lastError() const { return m_lastError; }

signals:
    void changed();
    void failed(const QString& message);

protected:
    // Runs the query and keeps its result; throws on failure.
    virtual void run() = 0;
    // The first run; called by the typed watcher's constructor.
    void start();

private:
    void onTablesChanged(const QSet<QString>& tables);
    void rerun();

    QPointer<AppDatabase> m_db;
    QSet<QString> m_tables;
    QString m_lastError;
    bool m_scheduled = false;
};

template <class T> class WatchedQuery : public QueryWatcher {
public:
    WatchedQuery(AppDatabase& db, QSet<QString> tables, std::function<T()> query,
                 QObject* parent = nullptr)
        : QueryWatcher(db, std::move(tables), parent)
        , m_query(std::move(query)) {
        start();
    }

    // The latest result; the default value only when even the first run failed.
    const T& value() const { return m_value; }

protected:
    void run() override { m_value = m_query(); }

private:
    std::function<T()> m_query;
    T m_value{};
};

} // namespace db
