#include "database/daos/item_search_index.h"

#include "database/app_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace db {

namespace {

// Ends every field: no folded query that lacks it can match across two fields or two items.
constexpr char kSeparator = '\x1f';

bool isAscii(const char* text, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

// Appends the case-folded form of UTF-8 `text`. ASCII folds to lower case byte by byte; anything
// else goes through the full Unicode rule, as the query does.
void appendFolded(std::string& out, const char* text, size_t size) {
    if (isAscii(text, size)) {
        const size_t from = out.size();
        out.append(text, size);
        for (size_t i = from; i < out.size(); ++i) {
            if (out[i] >= 'A' && out[i] <= 'Z')
                out[i] = char(out[i] - 'A' + 'a');
        }
        return;
    }
    const QByteArray folded = QString::fromUtf8(text, qsizetype(size)).toCaseFolded().toUtf8();
    out.append(folded.constData(), size_t(folded.size()));
}

std::string foldedUtf8(const QString& text) {
    const QByteArray folded = text.toCaseFolded().toUtf8();
    return std::string(folded.constData(), size_t(folded.size()));
}

} // namespace

bool ItemSearchIndex::canSearch(const QString& query) {
    return !query.contains(QLatin1Char(kSeparator));
}

void ItemSearchIndex::Bucket::clear() {
    // clear() keeps the capacity: a rebuild writes into memory that is already there.
    text.clear();
    starts.clear();
    ids.clear();
    barcodeText.clear();
    barcodeStart.clear();
    barcodeLength.clear();
    hashSlots.clear();
}

ItemSearchIndex::Bucket& ItemSearchIndex::bucket(const QString& orderCatType) {
    // Any write to the table makes every order category's copy stale.
    const quint64 generation = m_db.writeGeneration(QStringLiteral("items"));
    Bucket& b = m_buckets[orderCatType];
    if (b.generation != generation) {
        b.generation = ~quint64(0); // a build that fails leaves no half index behind
        b.clear();
        build(b, orderCatType);
        b.generation = generation;
    }
    return b;
}

void ItemSearchIndex::build(Bucket& b, const QString& orderCatType) {
    // The raw statement API: this loop reads every row of a possibly large table.
    sqlite3* handle = m_db.executor().sqlite().getHandle();
    sqlite3_stmt* raw = nullptr;
    const char* sql = "SELECT \"id\", \"item_name\", \"item_name_trans\", \"item_description\", "
                      "\"item_description_trans\", \"barcode\" FROM \"items\" "
                      "WHERE \"order_cat_type\" = ? ORDER BY \"id\"";
    if (sqlite3_prepare_v2(handle, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw SQLite::Exception(handle);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(raw, sqlite3_finalize);
    const QByteArray type = orderCatType.toUtf8();
    sqlite3_bind_text(raw, 1, type.constData(), int(type.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        b.ids.push_back(sqlite3_column_int64(raw, 0));
        b.starts.push_back(std::uint32_t(b.text.size()));
        for (int column = 1; column <= 5; ++column) {
            if (sqlite3_column_type(raw, column) == SQLITE_NULL)
                continue; // a NULL column matches nothing, not even the empty query
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
            const size_t size = size_t(sqlite3_column_bytes(raw, column));
            appendFolded(b.text, text, size);
            b.text.push_back(kSeparator);
        }
        b.barcodeStart.push_back(std::uint32_t(b.barcodeText.size()));
        if (sqlite3_column_type(raw, 5) == SQLITE_NULL) {
            b.barcodeLength.push_back(-1);
        } else {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 5));
            const int size = sqlite3_column_bytes(raw, 5);
            b.barcodeText.append(text, size_t(size));
            b.barcodeLength.push_back(size);
        }
    }
    if (rc != SQLITE_DONE)
        throw SQLite::Exception(handle, rc);
    if (b.text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("the item search index is too large");

    // Open addressing with at least twice as many slots as items: short probe runs.
    size_t slotCount = 16;
    while (slotCount < b.ids.size() * 2)
        slotCount *= 2;
    b.hashSlots.assign(slotCount, -1);
    for (size_t item = 0; item < b.ids.size(); ++item) {
        if (b.barcodeLength[item] < 0)
            continue;
        size_t position = std::hash<std::string_view>{}(b.barcodeOf(item)) & (slotCount - 1);
        while (b.hashSlots[position] >= 0)
            position = (position + 1) & (slotCount - 1);
        b.hashSlots[position] = std::int32_t(item);
    }
}

std::vector<qint64> ItemSearchIndex::search(const QString& orderCatType, const QString& query) {
    Bucket& b = bucket(orderCatType);
    if (query.isEmpty())
        return b.ids;
    const std::string needle = foldedUtf8(query);
    std::vector<qint64> out;
    const char* base = b.text.data();
    const size_t size = b.text.size();
    size_t from = 0;
    while (from < size) {
        const void* hit = memmem(base + from, size - from, needle.data(), needle.size());
        if (!hit)
            break;
        const size_t at = size_t(static_cast<const char*>(hit) - base);
        // The item whose fields hold the hit; the search goes on with the next item.
        const auto next = std::upper_bound(b.starts.begin(), b.starts.end(), at);
        const size_t item = size_t(next - b.starts.begin()) - 1;
        out.push_back(b.ids[item]);
        if (next == b.starts.end())
            break;
        from = *next;
    }
    return out;
}

std::vector<qint64> ItemSearchIndex::barcode(const QString& orderCatType, const QString& barcode) {
    Bucket& b = bucket(orderCatType);
    std::vector<qint64> out;
    if (b.hashSlots.empty())
        return out;
    const QByteArray utf8 = barcode.toUtf8();
    const std::string_view wanted(utf8.constData(), size_t(utf8.size()));
    const size_t mask = b.hashSlots.size() - 1;
    std::vector<std::int32_t> items;
    for (size_t position = std::hash<std::string_view>{}(wanted)&mask; b.hashSlots[position] >= 0;
         position = (position + 1) & mask) {
        const size_t item = size_t(b.hashSlots[position]);
        if (b.barcodeOf(item) == wanted)
            items.push_back(std::int32_t(item));
    }
    std::sort(items.begin(), items.end()); // storage order
    for (std::int32_t item : items)
        out.push_back(b.ids[size_t(item)]);
    return out;
}

} // namespace db
