#pragma once

#include "database/tables/items_table.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

template <typename T> class QFutureWatcher;

namespace db {

class AppDatabase;
struct ColumnInfo;

// An item as the item lists and the search show it: every column of its row but the row id, the
// order category and the time stamps.
struct ItemListing {
    QString itemId;
    QString catId;
    QString packagingFee;
    QString packagingIncremental;
    QString itemName;
    std::optional<QString> itemNameTrans;
    std::optional<QString> itemDescription;
    std::optional<QString> itemDescriptionTrans;
    std::optional<QString> discount;
    std::optional<QString> dish;
    std::optional<QString> photo;
    std::optional<QString> photoUrl;
    std::optional<QString> iconDish;
    std::optional<QString> barcode;
    qint64 singleItem = 1;
    std::optional<QString> cookingRef;
    QList<model::Price> prices;
};

// An in-memory copy of the items table, per order category, that answers the item and barcode
// searches without a statement per result row.
//
// For each order category it keeps, in one buffer, the case-folded item name, translated name,
// description, translated description and barcode of every item (what a search scans), the
// listing columns as stored bytes (what a result is built from), and a hash of the exact barcodes.
// The first search of an order category reads its rows in one scan.
//
// The copy follows the table's write generation (AppDatabase::writeGeneration). ItemsDao reports
// each of its writes from inside the write's transaction, and the copy applies it there, so a
// search after a write needs no new scan. Anything else that moves the generation (a write the
// copy was not told about, a rollback that undid one) leaves the copy stale, and the next search
// reads the order category again. Large writes (a whole catalogue) also just leave it stale: one
// scan afterwards is cheaper than patching row by row.
//
// A full read of a large catalogue takes far longer than a keystroke may, so it is done in the
// background wherever it can be: when the database opens, and whenever the copy went stale (a
// large write, a rollback, a write the copy was not told about). The build reads on a read-only
// connection of its own, in one read transaction, and is installed on the owner's thread only if
// the table's write generation is still the one it started at; otherwise it is dropped and
// another one started. A search that finds its order category stale waits for a build under way
// at the current generation, and reads the table itself only when there is none.
class ItemSearchIndex {
public:
    explicit ItemSearchIndex(AppDatabase& db);
    // Stops a build under way and waits for it (it checks between rows).
    ~ItemSearchIndex();
    ItemSearchIndex(const ItemSearchIndex&) = delete;
    ItemSearchIndex& operator=(const ItemSearchIndex&) = delete;

    // The listings, in storage (row id) order, of the items of `orderCatType` whose folded name,
    // translated name, description, translated description or barcode contains the folded
    // `query`. A NULL column matches nothing; an empty query matches every item.
    std::vector<ItemListing> search(const QString& orderCatType, const QString& query);

    // The listings, in storage order, of the items of `orderCatType` whose barcode equals
    // `barcode` exactly (case and all).
    std::vector<ItemListing> barcode(const QString& orderCatType, const QString& barcode);

    // Whether `query` can be answered by search(); a text holding the index's own separator
    // cannot, and its caller falls back to a scan in SQL.
    static bool canSearch(const QString& query);

    class Hits;
    // The same hits as search(), in the same order, found by a worker thread in the copy as it
    // stands now, which the hits keep: writes meanwhile change a copy of it, not what the hits
    // read. The copy is brought up to date here first, as search() does. Once the future is
    // back on this thread, complete() reads the few listings the copy does not hold.
    QFuture<Hits> searchInBackground(const QString& orderCatType, const QString& query);
    void complete(Hits& hits);

    // Reported by ItemsDao inside the transaction of an upsert of `rows`, after its statements
    // ran: `before` is the table's write generation before the write, `after` the one after it.
    // A copy that was current at `before` takes the rows' stored state from the table and is
    // current at `after`; any other copy stays stale.
    void rowsUpserted(const std::vector<ItemsCompanion>& rows, quint64 before, quint64 after);
    // Reported after every row of the table was deleted: every copy is empty and current.
    void allRowsDeleted(quint64 after);

    // Starts a background build of every order category the table holds (the database opened).
    void warmUp();
    // Builds the stale order categories in the background, once the event loop is back: after
    // every write attempt, which may have left them stale (a large write, a rollback).
    void scheduleRefresh();

    // How many times a search read an order category from the table in full itself.
    int fullReads() const { return m_fullReads; }
    // How many order categories were read in the background and installed.
    int backgroundReads() const { return m_backgroundReads; }
    // Whether a background build or a refresh is pending.
    bool busy() const { return m_build.has_value() || m_refreshQueued; }

private:
    static constexpr quint64 kStale = ~quint64(0);

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    struct Slot {
        qint64 id = 0;
        qint64 singleItem = 1;
        std::uint32_t listingStart = 0; // the listing's texts in `listings`
        std::uint32_t priceList = 0;    // index into `priceTexts`
        std::uint32_t barcodeStart = 0;
        std::int32_t barcodeLength = -1; // -1 for NULL
        bool live = true;
        // A value the listing reads by a rule the copy does not keep (a NULL in a required
        // column, a single_item that is not a whole number): read from the table on a hit, which
        // reports the fault as a direct read would.
        bool readFromTable = false;
    };

    struct Bucket {
        quint64 generation = kStale;
        std::string text;                  // every slot's folded fields, each ended by a separator
        std::vector<std::uint32_t> starts; // offset of each slot's first field in `text`
        std::vector<Slot> entries;         // one per row read or written, in `text` order
        std::string listings;              // the listing texts of every slot
        std::string barcodeText;           // the exact barcodes, one after the other
        std::vector<std::int32_t> hashSlots; // open addressing by exact barcode; -1 free
        std::size_t hashed = 0;              // filled places in hashSlots, dropped slots included
        // Each distinct stored price list once: catalogues repeat a few of them many times.
        std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> priceIds;
        std::vector<const std::string*> priceTexts;
        // Slots [0, scanned) came from the full read, in row id order; later ones were appended
        // by writes and are found through `laterSlots`.
        std::size_t scanned = 0;
        std::unordered_map<qint64, std::uint32_t> laterSlots;
        bool inIdOrder = true; // slot order is row id order
        qint64 maxId = 0;
        std::size_t live = 0;
        std::size_t changes = 0; // rows appended or dropped since the full read
        std::size_t changeBudget = 0;

        void clear();
        // A copy whose price texts point into its own table.
        std::shared_ptr<Bucket> clone() const;
        std::string_view barcodeOf(const Slot& slot) const {
            return std::string_view(barcodeText)
                .substr(slot.barcodeStart, std::size_t(slot.barcodeLength));
        }
    };

    // What a background build hands back: one copy per order category read.
    struct BuildResult {
        bool ok = false;
        std::vector<std::pair<QString, std::unique_ptr<Bucket>>> buckets;
    };
    using BuildFuture = QFuture<std::shared_ptr<BuildResult>>;
    struct Build {
        quint64 generation = 0;
        bool all = false; // also every order category in the table, not only `categories`
        QStringList categories;
        std::shared_ptr<std::atomic_bool> cancel;
        BuildFuture future;
        bool covers(const QString& orderCatType) const {
            return all || categories.contains(orderCatType);
        }
    };

    Bucket& bucket(const QString& orderCatType);
    // The copy of an order category for a change: made or replaced when a search still reads
    // it (and copied over when `keep`).
    static Bucket& own(std::shared_ptr<Bucket>& held, bool keep);
    static ItemListing decode(const Bucket& bucket, const Slot& slot,
                              std::unordered_map<std::uint32_t, QList<model::Price>>& prices);
    void build(Bucket& bucket, const QString& orderCatType);
    static void readRows(Bucket& bucket, sqlite3* handle, sqlite3_stmt* st,
                         const ColumnInfo& singleItem, const std::atomic_bool* cancel);
    static std::shared_ptr<BuildResult> buildInBackground(const QString& path,
                                                          QStringList categories, bool all,
                                                          const ColumnInfo& singleItem,
                                                          const std::atomic_bool& cancel);
    void refresh();
    void startBuild(bool all, const QStringList& categories);
    void buildFinished();
    static void appendRow(Bucket& bucket, sqlite3_stmt* row, const ColumnInfo& singleItem);
    void dropSlot(Bucket& bucket, qint64 id);
    void hashSlot(Bucket& bucket, std::uint32_t slot);
    static void rehash(Bucket& bucket);
    std::vector<ItemListing> listings(const Bucket& bucket, std::vector<std::uint32_t>& hits);
    std::optional<ItemListing> readFromTable(qint64 id);

    AppDatabase& m_db;
    std::unordered_map<QString, std::shared_ptr<Bucket>> m_buckets;
    // Scans one search at a time: a later keystroke's queues behind it.
    QThreadPool m_searchPool;
    int m_fullReads = 0;
    int m_backgroundReads = 0;
    bool m_refreshQueued = false;
    // Every order category in the table is to be read, not only the known stale ones (the
    // database opened, and that read was not installed yet).
    bool m_wantAll = false;
    // The write generation at which every order category without a copy holds no rows.
    quint64 m_othersEmpty = kStale;
    // One build at a time: a newer one queues behind a cancelled older one.
    QThreadPool m_pool;
    std::optional<Build> m_build;
    // Hands a finished build to the owner's thread; also the context of queued refreshes.
    std::unique_ptr<QFutureWatcher<std::shared_ptr<BuildResult>>> m_watcher;
};

// The hits of one search: which items, in order, decoded one at a time on demand from the copy
// they were found in.
class ItemSearchIndex::Hits {
public:
    std::size_t size() const { return m_slots.size(); }
    ItemListing listing(std::size_t index) const;

private:
    friend class ItemSearchIndex;
    std::shared_ptr<const Bucket> m_bucket;
    std::vector<std::uint32_t> m_slots;
    bool m_needsTable = false; // some slot is read from the table
    std::unordered_map<std::size_t, ItemListing> m_read;
};

using ItemHits = ItemSearchIndex::Hits;

} // namespace db
