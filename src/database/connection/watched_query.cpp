#include "database/connection/watched_query.h"

#include "database/app_database.h"

#include <QDebug>
#include <QTimer>

namespace db {

QueryWatcher::QueryWatcher(AppDatabase& db, QSet<QString> tables, QObject* parent)
    : QObject(parent)
    , m_db(&db)
    , m_tables(std::move(tables)) {
    connect(&db, &AppDatabase::tablesChanged, this, &QueryWatcher::onTablesChanged);
}

QueryWatcher::~QueryWatcher() = default;

void QueryWatcher::start() {
    // The first result is there when the caller gets the watcher; a failure of the first run
    // reaches the caller as it would for the plain query.
    run();
}

void QueryWatcher::onTablesChanged(const QSet<QString>& tables) {
    if (m_scheduled || !tables.intersects(m_tables))
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &QueryWatcher::rerun);
}

void QueryWatcher::rerun() {
    m_scheduled = false;
    if (!m_db)
        return;
    try {
        run();
        m_lastError.clear();
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
        qWarning() << "storage: a watched query failed:" << m_lastError;
        emit failed(m_lastError);
        return;
    }
    emit changed();
}

} // namespace db

#include "moc_watched_query.cpp"
