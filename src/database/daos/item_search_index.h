#pragma once

#include "database/tables/items_table.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;

namespace db {

class AppDatabase;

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
class ItemSearchIndex {
public:
    explicit ItemSearchIndex(AppDatabase& db)
        : m_db(db) {}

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

    // Reported by ItemsDao inside the transaction of an upsert of `rows`, after its statements
    // ran: `before` is the table's write generation before the write, `after` the one after it.
    // A copy that was current at `before` takes the rows' stored state from the table and is
    // current at `after`; any other copy stays stale.
    void rowsUpserted(const std::vector<ItemsCompanion>& rows, quint64 before, quint64 after);
    // Reported after every row of the table was deleted: every copy is empty and current.
    void allRowsDeleted(quint64 after);

    // How many times an order category was read from the table in full.
    int fullReads() const { return m_fullReads; }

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
        std::string_view barcodeOf(const Slot& slot) const {
            return std::string_view(barcodeText)
                .substr(slot.barcodeStart, std::size_t(slot.barcodeLength));
        }
    };

    Bucket& bucket(const QString& orderCatType);
    void build(Bucket& bucket, const QString& orderCatType);
    void appendRow(Bucket& bucket, sqlite3_stmt* row);
    void dropSlot(Bucket& bucket, qint64 id);
    void hashSlot(Bucket& bucket, std::uint32_t slot);
    void rehash(Bucket& bucket);
    std::vector<ItemListing> listings(const Bucket& bucket, std::vector<std::uint32_t>& hits);
    std::optional<ItemListing> readFromTable(qint64 id);

    AppDatabase& m_db;
    std::unordered_map<QString, Bucket> m_buckets;
    int m_fullReads = 0;
};

} // namespace db
