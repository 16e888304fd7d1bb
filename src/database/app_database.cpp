#include "database/app_database.h"

#include "database/connection/text_fold.h"
#include "database/daos/cart_dao.h"
#include "database/daos/categories_dao.h"
#include "database/daos/customers_dao.h"
#include "database/daos/item_details_dao.h"
#include "database/daos/items_dao.h"
#include "database/daos/orders_dao.h"
#include "database/daos/payment_options_dao.h"
#include "database/daos/pos_settings_dao.h"
#include "database/daos/printers_dao.h"
#include "database/daos/reviews_dao.h"
#include "database/daos/settings_dao.h"
#include "database/daos/tables_dao.h"
#include "database/schema/schema.h"
#include "database/tables/cart_headers_table.h"
#include "database/tables/cart_items_table.h"
#include "database/tables/categories_table.h"
#include "database/tables/customers_table.h"
#include "database/tables/item_details_table.h"
#include "database/tables/items_table.h"
#include "database/tables/orders_table.h"
#include "database/tables/payment_options_table.h"
#include "database/tables/pos_settings_table.h"
#include "database/tables/printers_table.h"
#include "database/tables/reviews_table.h"
#include "database/tables/settings_table.h"
#include "database/tables/tables_table.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>

namespace db {

StorageError::StorageError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

BackgroundWriteDropped::BackgroundWriteDropped()
    : std::runtime_error("the write was dropped: the tables were emptied after it was asked for") {}

namespace {

// How long a statement waits for the other connection's transaction before it fails. The
// background writes are one category of a catalogue each, far shorter than this.
constexpr int kBusyTimeoutMs = 5000;

// What every connection to the file is set to. FULL: a committed order survives a power cut.
void setUpConnection(Executor& executor) {
    executor.execute("PRAGMA synchronous = FULL;");
    executor.execute("PRAGMA foreign_keys = ON;");
    executor.sqlite().setBusyTimeout(kBusyTimeoutMs);
}

AppDatabase::Migration& migrationSlot() {
    static AppDatabase::Migration migration;
    return migration;
}

// The tables of the catalogue that a new one replaces as a whole.
struct StagedTable {
    std::string create;     // CREATE TABLE IF NOT EXISTS of the stored table's shape
    std::string quotedName; // "name"
    std::string columns;    // every column, quoted, in declared order
};

template <class T> StagedTable stagedTable() {
    return {T::createTableStatement().toStdString(), quoted(T::actualTableName()).toStdString(),
            T::selectList()};
}

const std::vector<StagedTable>& stagedTables() {
    static const std::vector<StagedTable> tables = {
        stagedTable<CategoriesTable>(), stagedTable<ItemsTable>(), stagedTable<ItemDetailsTable>()};
    return tables;
}

int readUserVersion(Executor& executor) {
    SQLite::Statement st(executor.sqlite(), "PRAGMA user_version");
    return st.executeStep() ? st.getColumn(0).getInt() : 0;
}

void writeUserVersion(Executor& executor, int version) {
    // A pragma takes no parameters; the value is our own constant, never outside input.
    executor.execute("PRAGMA user_version = " + std::to_string(version) + ";");
}

} // namespace

void AppDatabase::setMigration(Migration migration) {
    migrationSlot() = std::move(migration);
}

AppDatabase::AppDatabase(QString path, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path)) {
    m_writerPool.setMaxThreadCount(1);
    m_writerPool.setExpiryTimeout(-1);
}

AppDatabase::~AppDatabase() {
    // Every background write asked for ends before its connection closes.
    m_writerPool.waitForDone();
    m_staging.reset();
    m_writer.reset();
}

QString AppDatabase::defaultPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        throw StorageError(QStringLiteral(
            "The documents folder could not be found, so the local database cannot be opened."));
    return QDir(folder).filePath(QString::fromLatin1(kFileName));
}

Executor& AppDatabase::executor() {
    if (!m_executor)
        open();
    return *m_executor;
}

int AppDatabase::schemaVersion() {
    return readUserVersion(executor());
}

void AppDatabase::open() {
    const QString path = m_path.isEmpty() ? defaultPath() : m_path;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw StorageError(
            QStringLiteral("The folder of the local database could not be created."));

    auto executor = std::make_unique<Executor>(path);
    registerTextFunctions(executor->sqlite().getHandle());

    // Decide before the first write: a file we cannot handle is left byte for byte as it was.
    const int stored = readUserVersion(*executor);
    if (stored > kSchemaVersion)
        throw StorageError(QStringLiteral("The local database was written by a newer version of "
                                          "Mirtavo POS (schema %1; this version knows %2). Please "
                                          "update the application. The file was not changed.")
                               .arg(stored)
                               .arg(kSchemaVersion));
    if (stored > 0 && stored < kSchemaVersion && !migrationSlot())
        throw StorageError(QStringLiteral("The local database needs an upgrade from schema %1 "
                                          "that this build cannot perform. The file was not "
                                          "changed.")
                               .arg(stored));

    // WAL: one sequential write per commit. It is kept in the file, so the background connection
    // finds it set.
    executor->execute("PRAGMA journal_mode = WAL;");
    setUpConnection(*executor);
    // A search over a large catalogue reads one leaf page per hit; with SQLite's 2 MB default the
    // pages of a broad query fall out of the cache between searches.
    executor->execute("PRAGMA cache_size = -16384;");

    if (stored == 0) {
        // A new file, or one that holds tables but never got a version: create what is missing
        // and stamp the version in the same transaction, so a crash leaves no half schema.
        executor->execute("BEGIN;");
        try {
            createSchema(*executor);
            writeUserVersion(*executor, kSchemaVersion);
            executor->execute("COMMIT;");
        } catch (...) {
            try {
                executor->execute("ROLLBACK;");
            } catch (...) {
            }
            throw;
        }
    } else if (stored < kSchemaVersion) {
        // The upgrade steps commit one by one and are written to be re-run; the version moves
        // only once all of them succeeded.
        migrationSlot()(*executor, stored, kSchemaVersion);
        writeUserVersion(*executor, kSchemaVersion);
    } else {
        // A file written before the indexes existed gets them once.
        createIndexes(*executor);
    }

    m_path = path;
    m_executor = std::move(executor);

    // The item search copy is read in the background once the event loop is back, so that the
    // first search finds it ready instead of reading the whole catalogue itself.
    QMetaObject::invokeMethod(
        this,
        [this] {
            try {
                if (isOpen())
                    itemsDao().warmUpSearch();
            } catch (const std::exception& e) {
                qWarning() << "storage: the item search copy is read on first search:" << e.what();
            }
        },
        Qt::QueuedConnection);
}

void AppDatabase::createSchema(Executor& executor) {
    createAllTables(executor);
}

// ---- Tables and DAOs

namespace {
template <class T> struct Builder {
    static std::unique_ptr<T> make(AppDatabase& db) {
        if constexpr (std::is_constructible_v<T, AppDatabase&>)
            return std::make_unique<T>(db);
        else
            return std::make_unique<T>(&db.executor());
    }
};
} // namespace

template <class T> T& AppDatabase::lazy(std::unique_ptr<T>& slot) {
    if (!slot)
        slot = Builder<T>::make(*this);
    return *slot;
}

const SettingsTable& AppDatabase::settings() {
    return lazy(m_settings);
}
const PosSettingsTableTable& AppDatabase::posSettingsTable() {
    return lazy(m_posSettingsTable);
}
const PaymentOptionsTable& AppDatabase::paymentOptions() {
    return lazy(m_paymentOptions);
}
const ReviewsTable& AppDatabase::reviews() {
    return lazy(m_reviews);
}
const CategoriesTable& AppDatabase::categories() {
    return lazy(m_categories);
}
const ItemsTable& AppDatabase::items() {
    return lazy(m_items);
}
const CartHeadersTable& AppDatabase::cartHeaders() {
    return lazy(m_cartHeaders);
}
const CartItemsTable& AppDatabase::cartItems() {
    return lazy(m_cartItems);
}
const CustomersTable& AppDatabase::customers() {
    return lazy(m_customers);
}
const TablesTable& AppDatabase::tables() {
    return lazy(m_tables);
}
const OrdersTable& AppDatabase::orders() {
    return lazy(m_orders);
}
const ItemDetailsTable& AppDatabase::itemDetails() {
    return lazy(m_itemDetails);
}
const PrintersTable& AppDatabase::printers() {
    return lazy(m_printers);
}

SettingsDao& AppDatabase::settingsDao() {
    return lazy(m_settingsDao);
}
PosSettingsDao& AppDatabase::posSettingsDao() {
    return lazy(m_posSettingsDao);
}
PaymentOptionsDao& AppDatabase::paymentOptionsDao() {
    return lazy(m_paymentOptionsDao);
}
ReviewsDao& AppDatabase::reviewsDao() {
    return lazy(m_reviewsDao);
}
CategoriesDao& AppDatabase::categoriesDao() {
    return lazy(m_categoriesDao);
}
ItemsDao& AppDatabase::itemsDao() {
    return lazy(m_itemsDao);
}
CartDao& AppDatabase::cartDao() {
    return lazy(m_cartDao);
}
CustomersDao& AppDatabase::customersDao() {
    return lazy(m_customersDao);
}
TablesDao& AppDatabase::tablesDao() {
    return lazy(m_tablesDao);
}
OrdersDao& AppDatabase::ordersDao() {
    return lazy(m_ordersDao);
}
ItemDetailsDao& AppDatabase::itemDetailsDao() {
    return lazy(m_itemDetailsDao);
}
PrintersDao& AppDatabase::printersDao() {
    return lazy(m_printersDao);
}

// ---- Transactions and change notices

AppDatabase::TransactionScope::TransactionScope(AppDatabase& db)
    : m_db(db)
    , m_level(db.m_depth) {
    Executor& ex = m_db.executor();
    if (m_level == 0)
        ex.execute("BEGIN IMMEDIATE;");
    else
        ex.execute("SAVEPOINT pos_sp_" + std::to_string(m_level) + ";");
    ++m_db.m_depth;
}

void AppDatabase::TransactionScope::commit() {
    Executor& ex = m_db.executor();
    if (m_level == 0)
        ex.execute("COMMIT;");
    else
        ex.execute("RELEASE pos_sp_" + std::to_string(m_level) + ";");
    m_done = true;
    --m_db.m_depth;
    if (m_level == 0 && m_db.m_noticeHolds == 0)
        m_db.publishChanges();
}

AppDatabase::TransactionScope::~TransactionScope() {
    if (m_done)
        return;
    --m_db.m_depth;
    // SQLite may already have rolled the whole transaction back on its own (a full disk, an I/O
    // error); then these statements fail and there is nothing left to undo.
    try {
        Executor& ex = m_db.executor();
        if (m_level == 0) {
            ex.execute("ROLLBACK;");
        } else {
            const std::string name = "pos_sp_" + std::to_string(m_level);
            ex.execute("ROLLBACK TO " + name + "; RELEASE " + name + ";");
        }
    } catch (const std::exception& e) {
        qWarning() << "storage: rollback found nothing to undo:" << e.what();
    }
    // Whatever a cache read during the undone writes is stale now.
    for (const QString& table : std::as_const(m_db.m_pending))
        ++m_db.m_generations[table];
    // Under a held notice the pending tables also hold what a background write noted.
    if (m_level == 0 && m_db.m_noticeHolds == 0)
        m_db.m_pending.clear();
}

void AppDatabase::noteWrite(const QString& table) {
    ++m_generations[table];
    if (m_depth > 0 || m_noticeHolds > 0) {
        m_pending.insert(table);
        return;
    }
    emit tablesChanged(QSet<QString>{table});
}

// ---- Background writes

QFuture<void> AppDatabase::writeInBackground(std::function<void(Executor& executor)> body,
                                             std::optional<quint64> fetchedAt) {
    return runOnWriter(WriterConnection::Stored, std::move(body),
                       fetchedAt.value_or(m_drops.load()));
}

QFuture<void> AppDatabase::writeStagedInBackground(std::function<void(Executor& executor)> body,
                                                   quint64 fetchedAt) {
    return runOnWriter(WriterConnection::Staged, std::move(body), fetchedAt);
}

QFuture<void> AppDatabase::replaceWithStagedInBackground(quint64 fetchedAt) {
    return runOnWriter(
        WriterConnection::Staged,
        [](Executor& ex) {
            for (const StagedTable& table : stagedTables()) {
                const std::string& name = table.quotedName;
                const std::string& columns = table.columns;
                ex.execute("DELETE FROM live." + name + ";");
                ex.execute("INSERT INTO live." + name + " (" + columns + ") SELECT " + columns +
                           " FROM main." + name + ";");
                ex.execute("DELETE FROM main." + name + ";");
            }
        },
        fetchedAt);
}

QFuture<void> AppDatabase::discardStagedInBackground() {
    return runOnWriter(
        WriterConnection::Staged,
        [](Executor& ex) {
            for (const StagedTable& table : stagedTables())
                ex.execute("DELETE FROM main." + table.quotedName + ";");
        },
        std::nullopt);
}

QFuture<void> AppDatabase::runOnWriter(WriterConnection connection,
                                       std::function<void(Executor& executor)> body,
                                       std::optional<quint64> drops) {
    // The file is resolved and its schema in place before a second connection opens it.
    executor();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    m_writerPool.start(
        [this, promise, connection, drops, path = m_path, body = std::move(body)]() mutable {
            try {
                Executor& ex = connection == WriterConnection::Staged ? stagingConnection(path)
                                                                      : writerConnection(path);
                // On the staging connection this locks the attached database file as well.
                ex.execute("BEGIN IMMEDIATE;");
                try {
                    // Checked under the write lock: a wipe either waits for this write or comes
                    // before it, never in between.
                    if (drops && m_drops.load() != *drops)
                        throw BackgroundWriteDropped();
                    body(ex);
                    ex.execute("COMMIT;");
                } catch (...) {
                    try {
                        ex.execute("ROLLBACK;");
                    } catch (...) {
                    }
                    throw;
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            // What the write held is freed here, not on the thread that waits for it.
            body = nullptr;
            promise->finish();
        });
    return future;
}

Executor& AppDatabase::writerConnection(const QString& path) {
    if (!m_writer) {
        auto writer = std::make_unique<Executor>(path);
        registerTextFunctions(writer->sqlite().getHandle());
        setUpConnection(*writer);
        m_writer = std::move(writer);
    }
    return *m_writer;
}

Executor& AppDatabase::stagingConnection(const QString& path) {
    if (!m_staging) {
        // An empty name: a private file of this connection, removed when it closes. The staged
        // rows are worth nothing after a crash, so they are not synced.
        auto staging = std::make_unique<Executor>(QString());
        registerTextFunctions(staging->sqlite().getHandle());
        setUpConnection(*staging);
        staging->execute("PRAGMA main.synchronous = OFF;");
        // Made before the database file is attached, so that they cannot name its tables.
        for (const StagedTable& table : stagedTables())
            staging->execute(table.create);
        SQLite::Statement attach(staging->sqlite(), "ATTACH DATABASE ? AS live");
        attach.bind(1, path.toStdString());
        attach.exec();
        staging->execute("PRAGMA live.synchronous = FULL;");
        m_staging = std::move(staging);
    }
    return *m_staging;
}

void AppDatabase::announceBackgroundWrite(const std::function<void()>& announce) {
    // Also when `announce` throws, what it noted is announced.
    struct Hold {
        AppDatabase& db;
        ~Hold() {
            if (--db.m_noticeHolds == 0 && db.m_depth == 0)
                db.publishChanges();
        }
    };
    ++m_noticeHolds;
    const Hold hold{*this};
    announce();
}

void AppDatabase::dropQueuedBackgroundWrites() {
    ++m_drops;
}

void AppDatabase::publishChanges() {
    if (m_pending.isEmpty())
        return;
    const QSet<QString> changed = std::exchange(m_pending, {});
    emit tablesChanged(changed);
}

} // namespace db

#include "moc_app_database.cpp"
