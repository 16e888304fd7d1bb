#pragma once

#include "database/schema/executor.h"
#include "database/schema/schema.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace db {

class SettingsTable;
class PosSettingsTableTable;
class PaymentOptionsTable;
class ReviewsTable;
class CategoriesTable;
class ItemsTable;
class CartHeadersTable;
class CartItemsTable;
class CustomersTable;
class TablesTable;
class OrdersTable;
class ItemDetailsTable;
class PrintersTable;

class SettingsDao;
class PosSettingsDao;
class PaymentOptionsDao;
class ReviewsDao;
class CategoriesDao;
class ItemsDao;
class CartDao;
class CustomersDao;
class TablesDao;
class OrdersDao;
class ItemDetailsDao;
class PrintersDao;

// The database file could not be opened as ours: no documents folder, a file written by a newer
// version, or an older file that this build cannot upgrade. The text is meant for the person at
// the till; the file is left exactly as it was.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};

// A background write that a later wipe made pointless: it stored nothing.
class BackgroundWriteDropped : public std::runtime_error {
public:
    BackgroundWriteDropped();
};

// The one database object over the local SQLite file. Nothing happens at construction: the first
// statement resolves the file, opens it, creates or checks the schema, and from then on the
// connection stays open. Table objects and DAOs are built on first use and kept.
//
// Writes announce the tables they touched (noteWrite); once the outermost transaction commits (at
// once for a write outside a transaction) tablesChanged() is emitted, which the watched queries
// follow. Caches of table contents compare writeGeneration(), which moves with every write and
// every rollback, so they never serve rows that were rolled back.
//
// Large writes that would keep the screen from drawing (a downloaded catalogue) can run on a
// second connection to the same file, on a thread of their own (writeInBackground). So that the
// two connections never fail on each other, both wait for a lock another holds, and a transaction
// here takes the write lock at its start (BEGIN IMMEDIATE): a transaction that read first and
// wanted to write after the other connection committed could not go on.
class AppDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = db::kSchemaVersion;
    static constexpr const char* kFileName = "vesk_pos.db";

    // Brings a file written at an older schema version (1 to kSchemaVersion - 1) up to
    // kSchemaVersion. Installed by the migration module; without one, such a file is refused and
    // left untouched. The version is written only after the upgrade returned.
    using Migration = std::function<void(Executor& executor, int storedVersion, int targetVersion)>;
    static void setMigration(Migration migration);

    // `path` empty: "vesk_pos.db" in the user's documents folder, resolved on first use.
    explicit AppDatabase(QString path = QString(), QObject* parent = nullptr);
    ~AppDatabase() override;

    // The documents folder's "vesk_pos.db". Throws StorageError when there is no documents folder.
    static QString defaultPath();

    // The file in use (empty until opened when no path was given).
    QString path() const { return m_path; }
    bool isOpen() const { return m_executor != nullptr; }

    // The connection, opened on first use. Throws StorageError or SQLite::Exception when the file
    // cannot be opened; the next call tries again.
    Executor& executor();

    // The stored schema version of the open file.
    int schemaVersion();

    // The 13 tables.
    const SettingsTable& settings();
    const PosSettingsTableTable& posSettingsTable();
    const PaymentOptionsTable& paymentOptions();
    const ReviewsTable& reviews();
    const CategoriesTable& categories();
    const ItemsTable& items();
    const CartHeadersTable& cartHeaders();
    const CartItemsTable& cartItems();
    const CustomersTable& customers();
    const TablesTable& tables();
    const OrdersTable& orders();
    const ItemDetailsTable& itemDetails();
    const PrintersTable& printers();

    // The 12 DAOs.
    SettingsDao& settingsDao();
    PosSettingsDao& posSettingsDao();
    PaymentOptionsDao& paymentOptionsDao();
    ReviewsDao& reviewsDao();
    CategoriesDao& categoriesDao();
    ItemsDao& itemsDao();
    CartDao& cartDao();
    CustomersDao& customersDao();
    TablesDao& tablesDao();
    OrdersDao& ordersDao();
    ItemDetailsDao& itemDetailsDao();
    PrintersDao& printersDao();

    // Runs `body` in a transaction: the outermost call is BEGIN ... COMMIT, a nested call a
    // SAVEPOINT, so a failing inner step can be undone alone while the outer one decides. An
    // exception rolls back what `body` did and is rethrown. Returns what `body` returns.
    template <class F> decltype(auto) transaction(F&& body) {
        TransactionScope scope(*this);
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            body();
            scope.commit();
        } else {
            decltype(auto) result = body();
            scope.commit();
            return result;
        }
    }
    bool inTransaction() const { return m_depth > 0; }

    // Called by the DAOs after each statement that may have changed `table`.
    void noteWrite(const QString& table);

    // Runs `body` in one transaction on the background connection, after every background write
    // asked for before it; the returned future finishes there, with body's exception when the
    // transaction was rolled back. Nothing is announced on that thread: once the future finished,
    // the caller announces the write on this object's thread with announceBackgroundWrite.
    // `fetchedAt` is the wipeCount() when the rows were asked for (by default now): a write that a
    // wipe (dropQueuedBackgroundWrites) followed before it began stores nothing and fails with
    // BackgroundWriteDropped.
    QFuture<void> writeInBackground(std::function<void(Executor& executor)> body,
                                    std::optional<quint64> fetchedAt = std::nullopt);
    // Calls `announce`, which notes the background write's tables (noteWrite, through the DAOs),
    // and sends their change notice once it returned, so that caches are current when watchers
    // hear of it.
    void announceBackgroundWrite(const std::function<void()>& announce);
    // A new catalogue (categories, items, item details) is built beside the stored one, so that
    // the stored menu stays whole until the new one is complete. The staged rows go to tables of
    // the same shape in a private file of the writer thread: writeStagedInBackground runs `body`
    // on that file's connection, where Table objects made on the given executor write to the
    // staged copies. replaceWithStagedInBackground then puts the staged copies in place of the
    // stored tables in one transaction and empties them; discardStagedInBackground only empties
    // them. They run in the order asked for, among the other background writes, and as there,
    // nothing is staged or replaced after a wipe since `fetchedAt` (BackgroundWriteDropped).
    // Nothing is announced: after a replacement the caller announces the three tables.
    QFuture<void> writeStagedInBackground(std::function<void(Executor& executor)> body,
                                          quint64 fetchedAt);
    QFuture<void> replaceWithStagedInBackground(quint64 fetchedAt);
    QFuture<void> discardStagedInBackground();
    // Background writes of rows fetched before this call and not yet begun store nothing. Called
    // before a wipe, so that rows fetched for the old contents do not come back after it.
    void dropQueuedBackgroundWrites();
    // How many times dropQueuedBackgroundWrites was called.
    quint64 wipeCount() const { return m_drops.load(); }
    // Moves on every write to `table` and on every rollback that undid one.
    quint64 writeGeneration(const QString& table) const { return m_generations.value(table); }

signals:
    // After a committed write: the tables it touched.
    void tablesChanged(const QSet<QString>& tables);

private:
    class TransactionScope {
    public:
        explicit TransactionScope(AppDatabase& db);
        ~TransactionScope();
        TransactionScope(const TransactionScope&) = delete;
        TransactionScope& operator=(const TransactionScope&) = delete;
        void commit();

    private:
        AppDatabase& m_db;
        int m_level;
        bool m_done = false;
    };

    enum class WriterConnection { Stored, Staged };

    void open();
    void createSchema(Executor& executor);
    // Runs `body` in one transaction on the writer thread; with `drops`, only while no wipe
    // followed it.
    QFuture<void> runOnWriter(WriterConnection connection,
                              std::function<void(Executor& executor)> body,
                              std::optional<quint64> drops);
    // The writer thread's connections, opened there on first use.
    Executor& writerConnection(const QString& path);
    Executor& stagingConnection(const QString& path);
    void publishChanges();

    template <class T> T& lazy(std::unique_ptr<T>& slot);

    QString m_path;
    std::unique_ptr<Executor> m_executor;
    int m_depth = 0;
    int m_noticeHolds = 0;

    // The background connection: opened on the writer thread and used there only. One thread, so
    // the writes run one after the other in the order asked for. The pool is declared after what
    // its writes use, so that it is gone (its writes ended) before those.
    std::unique_ptr<Executor> m_writer;
    // The staged catalogue's private file, with the database file attached as "live".
    std::unique_ptr<Executor> m_staging;
    std::atomic<quint64> m_drops{0};
    QThreadPool m_writerPool;
    QSet<QString> m_pending;
    QHash<QString, quint64> m_generations;

    std::unique_ptr<SettingsTable> m_settings;
    std::unique_ptr<PosSettingsTableTable> m_posSettingsTable;
    std::unique_ptr<PaymentOptionsTable> m_paymentOptions;
    std::unique_ptr<ReviewsTable> m_reviews;
    std::unique_ptr<CategoriesTable> m_categories;
    std::unique_ptr<ItemsTable> m_items;
    std::unique_ptr<CartHeadersTable> m_cartHeaders;
    std::unique_ptr<CartItemsTable> m_cartItems;
    std::unique_ptr<CustomersTable> m_customers;
    std::unique_ptr<TablesTable> m_tables;
    std::unique_ptr<OrdersTable> m_orders;
    std::unique_ptr<ItemDetailsTable> m_itemDetails;
    std::unique_ptr<PrintersTable> m_printers;

    std::unique_ptr<SettingsDao> m_settingsDao;
    std::unique_ptr<PosSettingsDao> m_posSettingsDao;
    std::unique_ptr<PaymentOptionsDao> m_paymentOptionsDao;
    std::unique_ptr<ReviewsDao> m_reviewsDao;
    std::unique_ptr<CategoriesDao> m_categoriesDao;
    std::unique_ptr<ItemsDao> m_itemsDao;
    std::unique_ptr<CartDao> m_cartDao;
    std::unique_ptr<CustomersDao> m_customersDao;
    std::unique_ptr<TablesDao> m_tablesDao;
    std::unique_ptr<OrdersDao> m_ordersDao;
    std::unique_ptr<ItemDetailsDao> m_itemDetailsDao;
    std::unique_ptr<PrintersDao> m_printersDao;
};

} // namespace db
