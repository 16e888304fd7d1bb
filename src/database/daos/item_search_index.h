#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {

class AppDatabase;

// An in-memory index of the searchable texts of the items table, per order category, so that a
// search over a large catalogue does not scan and fold every row in SQLite.
//
// For each order category it keeps the case-folded item name, translated name, description,
// translated description and barcode of every item, in one buffer, in storage (row id) order, and
// a hash of the exact barcodes. It is read on the first search of an order category and read
// again after any write to the items table (AppDatabase::writeGeneration), so it never answers
// from rows that changed, were deleted or were rolled back. A rebuild reuses the memory of the
// previous one.
class ItemSearchIndex {
public:
    explicit ItemSearchIndex(AppDatabase& db)
        : m_db(db) {}

    // The row ids, in storage order, of the items of `orderCatType` whose folded name, translated
    // name, description, translated description or barcode contains the folded `query`. A NULL
    // column matches nothing; an empty query matches every item.
    std::vector<qint64> search(const QString& orderCatType, const QString& query);

    // The row ids, in storage order, of the items of `orderCatType` whose barcode equals `barcode`
    // exactly (case and all).
    std::vector<qint64> barcode(const QString& orderCatType, const QString& barcode);

    // Whether `query` can be answered by search(); a text holding the index's own separator
    // cannot, and its caller falls back to a scan in SQL.
    static bool canSearch(const QString& query);

private:
    struct Bucket {
        quint64 generation = ~quint64(0);
        std::string text;                  // every item's folded fields, each ended by a separator
        std::vector<std::uint32_t> starts; // offset of each item's first field in `text`
        std::vector<qint64> ids;           // row id of each item
        std::string barcodeText;           // the exact barcodes, one after the other
        std::vector<std::uint32_t> barcodeStart; // per item; barcodeLength says where it ends
        std::vector<std::int32_t> barcodeLength; // per item; -1 for NULL
        std::vector<std::int32_t>
            hashSlots; // open-addressing hash of items by exact barcode; -1 free

        void clear();
        std::string_view barcodeOf(std::size_t item) const {
            return std::string_view(barcodeText)
                .substr(barcodeStart[item], std::size_t(barcodeLength[item]));
        }
    };

    Bucket& bucket(const QString& orderCatType);
    void build(Bucket& bucket, const QString& orderCatType);

    AppDatabase& m_db;
    std::unordered_map<QString, Bucket> m_buckets;
};

} // namespace db
