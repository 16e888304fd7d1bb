#include "database/daos/item_search_index.h"

#include "database/app_database.h"
#include "database/schema/column_kinds.h"
#include "database/schema/errors.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace db {

namespace {

// Ends every field: no folded query that lacks it can match across two fields or two items.
constexpr char kSeparator = '\x1f';

// The listing's columns, in the order of ItemListing.
#define POS_ITEM_LISTING_COLUMNS                                                                   \
    "\"item_id\", \"cat_id\", \"packaging_fee\", \"packaging_incremental\", \"item_name\", "       \
    "\"item_name_trans\", \"item_description\", \"item_description_trans\", \"discount\", "        \
    "\"dish\", \"photo\", \"photo_url\", \"icon_dish\", \"barcode\", \"single_item\", "            \
    "\"cooking_ref\", \"prices_json\""
// What the copy reads of a row: the row id, then the listing's columns.
constexpr const char* kSelectRows =
    "SELECT \"id\", " POS_ITEM_LISTING_COLUMNS " FROM \"items\" WHERE ";
// The listing of one row, for the rows the copy does not keep.
constexpr const char* kSelectListing =
    "SELECT " POS_ITEM_LISTING_COLUMNS " FROM \"items\" WHERE \"id\" = ?";
#undef POS_ITEM_LISTING_COLUMNS
std::string selectRows(const char* where) {
    std::string sql = kSelectRows;
    sql.append(where);
    return sql;
}
constexpr int kColumnCount = 18;
// The listing's texts; the first five are required (NOT NULL).
constexpr int kTextColumns[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16};
constexpr int kRequiredTexts = 5;
constexpr int kSingleItem = 15;
constexpr int kPrices = 17;
// What a search looks in: name, translated name, description, translated description, barcode.
constexpr int kSearchColumns[] = {5, 6, 7, 8, 14};
constexpr int kBarcode = 14;

// A change budget below this is not worth a full read: small catalogues are patched freely.
constexpr std::size_t kMinChangeBudget = 1024;

using StatementPtr = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

StatementPtr prepare(sqlite3* handle, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
        throw SQLite::Exception(handle);
    return StatementPtr(raw, sqlite3_finalize);
}

void bindUtf8(sqlite3_stmt* st, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The column as the row readers see it (RawValue::fromColumn), from the type read before any
// conversion.
RawValue rawColumn(sqlite3_stmt* st, int column, int type) {
    RawValue raw;
    switch (type) {
    case SQLITE_INTEGER:
        raw.kind = RawValue::Kind::Integer;
        raw.integer = sqlite3_column_int64(st, column);
        break;
    case SQLITE_FLOAT:
        raw.kind = RawValue::Kind::Real;
        raw.real = sqlite3_column_double(st, column);
        break;
    case SQLITE_TEXT: {
        raw.kind = RawValue::Kind::Text;
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        raw.text =
            std::string_view(data ? data : "", data ? size_t(sqlite3_column_bytes(st, column)) : 0);
        break;
    }
    case SQLITE_BLOB: {
        raw.kind = RawValue::Kind::Blob;
        const auto* data = static_cast<const char*>(sqlite3_column_blob(st, column));
        raw.text =
            std::string_view(data ? data : "", data ? size_t(sqlite3_column_bytes(st, column)) : 0);
        break;
    }
    default:
        break;
    }
    return raw;
}

void appendLength(std::string& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.push_back(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(char(value));
}

std::uint32_t readLength(const char*& at) {
    std::uint32_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= std::uint32_t(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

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

// The first place at or after `from` where `needle` (not empty) stands in `text`, or npos. With
// SSE2, sixteen candidate places at a time are sifted by the needle's first and last byte, and
// only places that pass both are compared in full; the texts are folded prose, where such pairs
// are rare. This is the whole cost of a search, so it is worth the few lines.
size_t find(std::string_view text, size_t from, std::string_view needle) {
    const size_t n = needle.size();
    if (from > text.size() || text.size() - from < n)
        return std::string_view::npos;
#if defined(__SSE2__)
    if (n >= 2) {
        const char* base = text.data();
        const __m128i first = _mm_set1_epi8(needle.front());
        const __m128i last = _mm_set1_epi8(needle.back());
        size_t at = from;
        for (; at + n - 1 + 16 <= text.size(); at += 16) {
            const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
            const __m128i tails =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at + n - 1));
            auto mask = unsigned(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
            while (mask != 0) {
                const size_t place = at + size_t(std::countr_zero(mask));
                if (std::memcmp(base + place + 1, needle.data() + 1, n - 2) == 0)
                    return place;
                mask &= mask - 1;
            }
        }
        from = at; // the last few places, one by one
    }
#endif
    return text.find(needle, from);
}

std::string foldedUtf8(const QString& text) {
    const QByteArray folded = text.toCaseFolded().toUtf8();
    return std::string(folded.constData(), size_t(folded.size()));
}

// Reads the price lists in the one shape that PriceListConverter writes them:
// [{"price":..,"formatted_price":..,"discount":..,"discount_price":..,
//   "formatted_discount_price":..,"size":..,"size_id":..,"size_trans":..,"variableprice":..}, ..]
// with no blanks, texts or null for the texts, a number or null for discount_price, a whole
// number or null for size_id. That is several times faster than building a JSON tree and reading
// it. Whatever else the column holds (another key order, blanks, escapes, text beyond ASCII,
// other kinds of values, broken JSON) is refused here and read by the general reader, so both
// paths give the same prices.
class PriceListScanner {
public:
    explicit PriceListScanner(std::string_view text)
        : m_text(text) {}

    bool read(QList<model::Price>& out) {
        if (!literal("["))
            return false;
        do {
            model::Price price;
            if (!readPrice(price))
                return false;
            out.push_back(std::move(price));
        } while (literal(","));
        return literal("]") && m_at == m_text.size();
    }

private:
    bool readPrice(model::Price& p) {
        std::optional<QString> variablePrice;
        if (!(literal("{\"price\":") && text(p.price) && literal(",\"formatted_price\":") &&
              text(p.formattedPrice) && literal(",\"discount\":") && text(p.discount) &&
              literal(",\"discount_price\":") && number(p.discountPrice) &&
              literal(",\"formatted_discount_price\":") && text(p.formattedDiscountPrice) &&
              literal(",\"size\":") && text(p.size) && literal(",\"size_id\":") &&
              whole(p.sizeId) && literal(",\"size_trans\":") && text(p.sizeTrans) &&
              literal(",\"variableprice\":") && text(variablePrice) && literal("}")))
            return false;
        // The general reader's rule for this key: null reads as "0".
        p.variablePrice = variablePrice.value_or(QStringLiteral("0"));
        return true;
    }

    bool literal(std::string_view expected) {
        if (m_text.substr(m_at, expected.size()) != expected)
            return false;
        m_at += expected.size();
        return true;
    }

    // A JSON text of printable ASCII without escapes, or null.
    bool text(std::optional<QString>& out) {
        if (literal("null")) {
            out.reset();
            return true;
        }
        if (!literal("\""))
            return false;
        const size_t from = m_at;
        for (; m_at < m_text.size() && m_text[m_at] != '"'; ++m_at) {
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c < 0x20 || c >= 0x80 || c == '\\')
                return false;
        }
        if (m_at == m_text.size())
            return false;
        out = QString::fromLatin1(m_text.data() + from, qsizetype(m_at - from));
        ++m_at;
        return true;
    }

    // The span of a JSON number at the current place; empty when there is none.
    std::string_view numberSpan(bool& isWhole) {
        const size_t from = m_at;
        size_t at = m_at;
        const auto digits = [&] {
            const size_t start = at;
            while (at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9')
                ++at;
            return at - start;
        };
        if (at < m_text.size() && m_text[at] == '-')
            ++at;
        const size_t intStart = at;
        const size_t intDigits = digits();
        if (intDigits == 0 || (intDigits > 1 && m_text[intStart] == '0'))
            return {};
        isWhole = true;
        if (at < m_text.size() && m_text[at] == '.') {
            ++at;
            if (digits() == 0)
                return {};
            isWhole = false;
        }
        if (at < m_text.size() && (m_text[at] == 'e' || m_text[at] == 'E')) {
            ++at;
            if (at < m_text.size() && (m_text[at] == '+' || m_text[at] == '-'))
                ++at;
            if (digits() == 0)
                return {};
            isWhole = false;
        }
        m_at = at;
        return m_text.substr(from, at - from);
    }

    bool number(std::optional<double>& out) {
        if (literal("null")) {
            out.reset();
            return true;
        }
        bool isWhole = false;
        const std::string_view span = numberSpan(isWhole);
        double value = 0;
        if (span.empty() || span.size() > 32 ||
            std::from_chars(span.data(), span.data() + span.size(), value).ec != std::errc() ||
            !std::isfinite(value))
            return false;
        out = value;
        return true;
    }

    bool whole(std::optional<qint64>& out) {
        if (literal("null")) {
            out.reset();
            return true;
        }
        bool isWhole = false;
        const std::string_view span = numberSpan(isWhole);
        qint64 value = 0;
        if (span.empty() || !isWhole || span.size() > 18 ||
            std::from_chars(span.data(), span.data() + span.size(), value).ec != std::errc())
            return false;
        out = value;
        return true;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

QList<model::Price> readPrices(const RawValue& raw) {
    std::string scratch;
    const std::string_view text = read::textBytes(raw, scratch);
    if (text.empty() || text == "[]")
        return {};
    QList<model::Price> prices;
    if (PriceListScanner(text).read(prices))
        return prices;
    const std::vector<model::Price> general = PriceListConverter::fromSql(text);
    return QList<model::Price>(general.begin(), general.end());
}

// The columns of the listing statement, in its order, read by the same rules as whole rows.
ItemListing readListing(const SQLite::Statement& st, const ItemsTable& t) {
    int index = 0;
    const auto next = [&] { return RawValue::fromColumn(st.getColumn(index++)); };
    const auto required = [&](const ColumnInfo& column) {
        const RawValue raw = next();
        if (raw.isNull())
            throw NullValueError(column.tableName, column.sqlName);
        return raw;
    };
    const auto text = [&](const ColumnInfo& column) {
        return kind::Text::read(required(column), column);
    };
    const auto nullableText = [&](const ColumnInfo& column) {
        return kind::Text::readNullable(next(), column);
    };
    ItemListing l;
    l.itemId = text(t.itemId());
    l.catId = text(t.catId());
    l.packagingFee = text(t.packagingFee());
    l.packagingIncremental = text(t.packagingIncremental());
    l.itemName = text(t.itemName());
    l.itemNameTrans = nullableText(t.itemNameTrans());
    l.itemDescription = nullableText(t.itemDescription());
    l.itemDescriptionTrans = nullableText(t.itemDescriptionTrans());
    l.discount = nullableText(t.discount());
    l.dish = nullableText(t.dish());
    l.photo = nullableText(t.photo());
    l.photoUrl = nullableText(t.photoUrl());
    l.iconDish = nullableText(t.iconDish());
    l.barcode = nullableText(t.barcode());
    l.singleItem = kind::Integer::read(required(t.singleItem()), t.singleItem());
    l.cookingRef = nullableText(t.cookingRef());
    l.prices = readPrices(required(t.pricesJson()));
    return l;
}

} // namespace

bool ItemSearchIndex::canSearch(const QString& query) {
    return !query.contains(QLatin1Char(kSeparator));
}

void ItemSearchIndex::Bucket::clear() {
    // clear() keeps the capacity: a new read writes into memory that is already there.
    generation = kStale;
    text.clear();
    starts.clear();
    entries.clear();
    listings.clear();
    barcodeText.clear();
    hashSlots.clear();
    hashed = 0;
    priceIds.clear();
    priceTexts.clear();
    scanned = 0;
    laterSlots.clear();
    inIdOrder = true;
    maxId = 0;
    live = 0;
    changes = 0;
    changeBudget = kMinChangeBudget;
}

std::shared_ptr<ItemSearchIndex::Bucket> ItemSearchIndex::Bucket::clone() const {
    auto copy = std::make_shared<Bucket>(*this);
    for (const auto& [text, id] : copy->priceIds)
        copy->priceTexts[id] = &text;
    return copy;
}

ItemSearchIndex::Bucket& ItemSearchIndex::own(std::shared_ptr<Bucket>& held, bool keep) {
    if (!held) {
        held = std::make_shared<Bucket>();
    } else if (held.use_count() > 1) {
        // A search on another thread still reads this one.
        held = keep ? held->clone() : std::make_shared<Bucket>();
        if (!keep)
            held->clear();
    }
    return *held;
}

ItemSearchIndex::ItemSearchIndex(AppDatabase& db)
    : m_db(db)
    , m_watcher(std::make_unique<QFutureWatcher<std::shared_ptr<BuildResult>>>()) {
    // One reader beside the writer is enough; a second would only compete with the UI for a core.
    m_pool.setMaxThreadCount(1);
    m_searchPool.setMaxThreadCount(1);
    QObject::connect(m_watcher.get(), &QFutureWatcherBase::finished, m_watcher.get(),
                     [this] { buildFinished(); });
    QObject::connect(&m_db, &AppDatabase::tablesChanged, m_watcher.get(),
                     [this](const QSet<QString>& tables) {
                         if (tables.contains(QStringLiteral("items")))
                             scheduleRefresh();
                     });
}

ItemSearchIndex::~ItemSearchIndex() {
    if (m_build)
        m_build->cancel->store(true);
    // No finished() and no queued refresh may reach this object any more.
    m_watcher.reset();
    // Earlier builds were cancelled when they were replaced; this joins them all.
    m_pool.waitForDone();
    m_searchPool.waitForDone();
}

ItemSearchIndex::Bucket& ItemSearchIndex::bucket(const QString& orderCatType) {
    const quint64 generation = m_db.writeGeneration(QStringLiteral("items"));
    const auto [at, isNew] = m_buckets.try_emplace(orderCatType);
    if (!at->second)
        at->second = std::make_shared<Bucket>();
    if (isNew && m_othersEmpty == generation) {
        Bucket& b = *at->second;
        b.clear(); // an order category the table does not hold: nothing to read
        b.generation = generation;
    }
    if (at->second->generation != generation && m_build && m_build->generation == generation &&
        m_build->covers(orderCatType)) {
        // The rest of a build under way is shorter than a read of our own.
        m_build->future.waitForFinished();
        buildFinished();
        if (isNew && at->second->generation != generation && m_othersEmpty == generation) {
            Bucket& b = own(at->second, false);
            b.clear(); // the build found no rows of it
            b.generation = generation;
        }
    }
    if (at->second->generation != generation) {
        Bucket& b = own(at->second, false);
        b.clear(); // a read that fails leaves no half copy behind: the generation stays stale
        build(b, orderCatType);
        b.generation = generation;
    }
    return *at->second;
}

void ItemSearchIndex::build(Bucket& b, const QString& orderCatType) {
    ++m_fullReads;
    sqlite3* handle = m_db.executor().sqlite().getHandle();
    const StatementPtr st = prepare(handle, selectRows("\"order_cat_type\" = ? ORDER BY \"id\""));
    bindUtf8(st.get(), 1, orderCatType);
    readRows(b, handle, st.get(), m_db.items().singleItem(), nullptr);
}

void ItemSearchIndex::readRows(Bucket& b, sqlite3* handle, sqlite3_stmt* st,
                               const ColumnInfo& singleItem, const std::atomic_bool* cancel) {
    // The raw statement API: this loop reads every row of a possibly large table.
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        appendRow(b, st, singleItem);
    }
    if (rc != SQLITE_DONE)
        throw SQLite::Exception(handle, rc);
    b.scanned = b.entries.size();
    b.changeBudget = std::max(kMinChangeBudget, b.live / 4);
    rehash(b);
}

std::shared_ptr<ItemSearchIndex::BuildResult>
ItemSearchIndex::buildInBackground(const QString& path, QStringList categories, bool all,
                                   const ColumnInfo& singleItem, const std::atomic_bool& cancel) {
    auto result = std::make_shared<BuildResult>();
    if (cancel.load())
        return result;
    // A connection of this thread alone, never shared, closed before the thread lets go of it.
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(raw, sqlite3_close_v2);
    if (opened != SQLITE_OK)
        return result;
    // A WAL reader waits only in rare moments (another connection recovering the log).
    sqlite3_busy_timeout(raw, 2000);
    try {
        // One read transaction: every order category comes from the same snapshot.
        if (sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw SQLite::Exception(raw);
        if (all) {
            const StatementPtr st =
                prepare(raw, "SELECT DISTINCT \"order_cat_type\" FROM \"items\" ORDER BY 1");
            int rc;
            while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
                const QString type = QString::fromUtf8(
                    text ? text : "", qsizetype(sqlite3_column_bytes(st.get(), 0)));
                if (!categories.contains(type))
                    categories.append(type);
            }
            if (rc != SQLITE_DONE)
                throw SQLite::Exception(raw, rc);
        }
        const StatementPtr st = prepare(raw, selectRows("\"order_cat_type\" = ? ORDER BY \"id\""));
        for (const QString& type : std::as_const(categories)) {
            auto b = std::make_unique<Bucket>();
            b->clear();
            sqlite3_reset(st.get());
            bindUtf8(st.get(), 1, type);
            readRows(*b, raw, st.get(), singleItem, &cancel);
            if (cancel.load())
                return result;
            result->buckets.emplace_back(type, std::move(b));
        }
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        result->ok = true;
    } catch (const std::exception&) {
        // A copy that could not be read here is read by the next search, which reports the fault.
        result->buckets.clear();
    }
    return result;
}

void ItemSearchIndex::warmUp() {
    m_wantAll = true;
    refresh();
}

void ItemSearchIndex::scheduleRefresh() {
    if (m_refreshQueued || !m_watcher)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        m_watcher.get(),
        [this] {
            m_refreshQueued = false;
            try {
                refresh();
            } catch (const std::exception&) {
                // Nothing started: the next search reads for itself and reports the fault.
            }
        },
        Qt::QueuedConnection);
}

void ItemSearchIndex::refresh() {
    // Inside a transaction the rows may still be undone; its commit announces itself again.
    if (!m_db.isOpen() || m_db.inTransaction())
        return;
    const quint64 generation = m_db.writeGeneration(QStringLiteral("items"));
    QStringList stale;
    for (const auto& [type, b] : m_buckets) {
        if (b->generation != generation)
            stale.append(type);
    }
    if (stale.isEmpty() && !m_wantAll)
        return;
    if (m_build && m_build->generation == generation && (m_build->all || !m_wantAll) &&
        std::all_of(stale.begin(), stale.end(),
                    [&](const QString& type) { return m_build->covers(type); }))
        return;
    stale.sort();
    startBuild(m_wantAll, stale);
}

void ItemSearchIndex::startBuild(bool all, const QStringList& categories) {
    // The generation is read here, with no transaction open: every write the build's snapshot
    // could miss moves it later, and then the build is dropped instead of installed.
    if (!m_db.isOpen() || m_db.inTransaction() || !m_watcher)
        return;
    const QString path = m_db.path();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return; // not a file another connection can open: searches read for themselves
    if (m_build)
        m_build->cancel->store(true); // its result is dropped with it

    Build next;
    next.generation = m_db.writeGeneration(QStringLiteral("items"));
    next.all = all;
    next.categories = categories;
    next.cancel = std::make_shared<std::atomic_bool>(false);
    auto promise = std::make_shared<QPromise<std::shared_ptr<BuildResult>>>();
    next.future = promise->future();
    promise->start();
    m_pool.start([promise, path, categories, all,
                  singleItem = ColumnInfo(m_db.items().singleItem()), cancel = next.cancel] {
        std::shared_ptr<BuildResult> result;
        try {
            result = buildInBackground(path, categories, all, singleItem, *cancel);
        } catch (...) {
            result = std::make_shared<BuildResult>(); // out of memory: nothing to hand over
        }
        promise->addResult(std::move(result));
        promise->finish();
    });
    m_build = std::move(next);
    m_watcher->setFuture(m_build->future);
}

void ItemSearchIndex::buildFinished() {
    if (!m_build || !m_build->future.isFinished())
        return;
    const Build done = std::move(*m_build);
    m_build.reset();
    const std::shared_ptr<BuildResult> result =
        done.future.resultCount() > 0 ? done.future.result() : nullptr;
    if (!result || !result->ok)
        return; // searches read for themselves
    if (m_db.writeGeneration(QStringLiteral("items")) != done.generation) {
        // Written meanwhile: the snapshot may lack the write. Read again.
        scheduleRefresh();
        return;
    }
    if (done.all) {
        m_wantAll = false;
        m_othersEmpty = done.generation; // the read took in every order category there is
    }
    for (auto& [type, built] : result->buckets) {
        std::shared_ptr<Bucket>& b = m_buckets[type];
        if (b && b->generation == done.generation)
            continue; // a search read it meanwhile
        b = std::shared_ptr<Bucket>(std::move(built));
        b->generation = done.generation;
        ++m_backgroundReads;
    }
}

void ItemSearchIndex::appendRow(Bucket& b, sqlite3_stmt* st, const ColumnInfo& singleItem) {
    // Every column once, as stored: reading a number as text converts the column in place.
    RawValue raws[kColumnCount];
    for (int column = 1; column < kColumnCount; ++column)
        raws[column] = rawColumn(st, column, sqlite3_column_type(st, column));

    Slot slot;
    slot.id = sqlite3_column_int64(st, 0);
    slot.listingStart = std::uint32_t(b.listings.size());
    std::string scratch;
    for (int k = 0; k < int(std::size(kTextColumns)); ++k) {
        const RawValue& raw = raws[kTextColumns[k]];
        if (raw.isNull()) {
            slot.readFromTable = slot.readFromTable || k < kRequiredTexts;
            appendLength(b.listings, 0);
            continue;
        }
        std::string_view bytes = raw.text;
        if (raw.kind == RawValue::Kind::Integer || raw.kind == RawValue::Kind::Real) {
            scratch = read::text(raw).toStdString();
            bytes = scratch;
        }
        appendLength(b.listings, std::uint32_t(bytes.size()) + 1);
        b.listings.append(bytes);
    }

    const RawValue& single = raws[kSingleItem];
    try {
        if (single.isNull())
            slot.readFromTable = true;
        else
            slot.singleItem = read::integer(single, singleItem);
    } catch (const SchemaError&) {
        slot.readFromTable = true;
    }

    const RawValue& prices = raws[kPrices];
    if (prices.isNull())
        slot.readFromTable = true;
    const std::string_view priceText = read::textBytes(prices, scratch);
    auto found = b.priceIds.find(priceText);
    if (found == b.priceIds.end()) {
        found =
            b.priceIds.emplace(std::string(priceText), std::uint32_t(b.priceTexts.size())).first;
        b.priceTexts.push_back(&found->first);
    }
    slot.priceList = found->second;

    // The searched texts as SQLite gives them as text, which is what the scan in SQL compares.
    const auto sqlText = [&](int column) -> std::string_view {
        const RawValue& raw = raws[column];
        if (raw.kind == RawValue::Kind::Text || raw.kind == RawValue::Kind::Blob)
            return raw.text;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        return std::string_view(text ? text : "", size_t(sqlite3_column_bytes(st, column)));
    };
    b.starts.push_back(std::uint32_t(b.text.size()));
    for (const int column : kSearchColumns) {
        if (raws[column].isNull())
            continue; // a NULL column matches nothing, not even the empty query
        const std::string_view text = sqlText(column);
        appendFolded(b.text, text.data(), text.size());
        b.text.push_back(kSeparator);
    }

    slot.barcodeStart = std::uint32_t(b.barcodeText.size());
    if (!raws[kBarcode].isNull()) {
        const std::string_view text = sqlText(kBarcode);
        b.barcodeText.append(text);
        slot.barcodeLength = std::int32_t(text.size());
    }

    constexpr size_t kLimit = std::numeric_limits<std::uint32_t>::max();
    if (b.text.size() > kLimit || b.listings.size() > kLimit || b.barcodeText.size() > kLimit)
        throw std::length_error("the item search index is too large");

    if (!b.entries.empty() && slot.id <= b.maxId)
        b.inIdOrder = false;
    b.maxId = std::max(b.maxId, slot.id);
    b.entries.push_back(slot);
    ++b.live;
}

void ItemSearchIndex::rehash(Bucket& b) {
    // Open addressing with at least twice as many places as barcodes: short probe runs.
    size_t slotCount = 16;
    while (slotCount < b.live * 2 + 2)
        slotCount *= 2;
    b.hashSlots.assign(slotCount, -1);
    b.hashed = 0;
    for (size_t i = 0; i < b.entries.size(); ++i) {
        const Slot& slot = b.entries[i];
        if (!slot.live || slot.barcodeLength < 0)
            continue;
        size_t position = std::hash<std::string_view>{}(b.barcodeOf(slot)) & (slotCount - 1);
        while (b.hashSlots[position] >= 0)
            position = (position + 1) & (slotCount - 1);
        b.hashSlots[position] = std::int32_t(i);
        ++b.hashed;
    }
}

void ItemSearchIndex::hashSlot(Bucket& b, std::uint32_t index) {
    const Slot& slot = b.entries[index];
    if (slot.barcodeLength < 0)
        return;
    if ((b.hashed + 1) * 2 > b.hashSlots.size()) {
        rehash(b); // takes in the new slot with the others
        return;
    }
    const size_t mask = b.hashSlots.size() - 1;
    size_t position = std::hash<std::string_view>{}(b.barcodeOf(slot)) & mask;
    while (b.hashSlots[position] >= 0)
        position = (position + 1) & mask;
    b.hashSlots[position] = std::int32_t(index);
    ++b.hashed;
}

void ItemSearchIndex::dropSlot(Bucket& b, qint64 id) {
    std::uint32_t index;
    if (const auto later = b.laterSlots.find(id); later != b.laterSlots.end()) {
        index = later->second;
        b.laterSlots.erase(later);
    } else {
        const auto begin = b.entries.begin();
        const auto end = begin + std::ptrdiff_t(b.scanned);
        const auto at = std::lower_bound(
            begin, end, id, [](const Slot& slot, qint64 wanted) { return slot.id < wanted; });
        if (at == end || at->id != id || !at->live)
            return;
        index = std::uint32_t(at - begin);
    }
    Slot& slot = b.entries[index];
    slot.live = false;
    // Its folded texts can match nothing any more: a query never holds the separator.
    const size_t from = b.starts[index];
    const size_t to = index + 1 < b.starts.size() ? b.starts[index + 1] : b.text.size();
    std::fill(b.text.begin() + std::ptrdiff_t(from), b.text.begin() + std::ptrdiff_t(to),
              kSeparator);
    --b.live;
    ++b.changes;
}

void ItemSearchIndex::rowsUpserted(const std::vector<ItemsCompanion>& rows, quint64 before,
                                   quint64 after) {
    // Order categories seen for the first time are read in the background after the write.
    bool allTyped = true;
    for (const ItemsCompanion& row : rows) {
        if (row.orderCatType.hasValue()) {
            std::shared_ptr<Bucket>& held = m_buckets[row.orderCatType.value()];
            if (!held)
                held = std::make_shared<Bucket>();
        } else
            allTyped = false;
    }
    // The order categories the copy does not know stay as empty as they were.
    if (m_othersEmpty == before && allTyped)
        m_othersEmpty = after;
    std::vector<std::pair<const QString*, std::shared_ptr<Bucket>*>> current;
    for (auto& [type, b] : m_buckets) {
        if (b->generation == before)
            current.emplace_back(&type, &b);
    }
    if (current.empty())
        return;
    // Until it is patched in full, a copy is stale: a failure below leaves it to a new read.
    for (auto& entry : current)
        own(*entry.second, true).generation = kStale;
    for (const ItemsCompanion& row : rows) {
        if (!row.itemId.hasValue() || !row.catId.hasValue() || !row.orderCatType.hasValue())
            return; // a row the copy cannot find again
    }

    sqlite3* handle = m_db.executor().sqlite().getHandle();
    StatementPtr readBack(nullptr, sqlite3_finalize);
    for (auto& [type, held] : current) {
        Bucket* b = held->get();
        size_t count = 0;
        for (const ItemsCompanion& row : rows)
            count += row.orderCatType.value() == *type ? 1 : 0;
        if (count == 0) {
            b->generation = after;
            continue;
        }
        if (b->changes + count > b->changeBudget) {
            b->clear(); // most of it changed: a full read is cheaper than patching
            continue;
        }
        if (!readBack)
            readBack = prepare(handle, selectRows("\"item_id\" = ? AND \"cat_id\" = ? AND "
                                                  "\"order_cat_type\" = ?"));
        for (const ItemsCompanion& row : rows) {
            if (row.orderCatType.value() != *type)
                continue;
            sqlite3_reset(readBack.get());
            bindUtf8(readBack.get(), 1, row.itemId.value());
            bindUtf8(readBack.get(), 2, row.catId.value());
            bindUtf8(readBack.get(), 3, row.orderCatType.value());
            const int rc = sqlite3_step(readBack.get());
            if (rc == SQLITE_DONE)
                continue;
            if (rc != SQLITE_ROW)
                throw SQLite::Exception(handle, rc);
            const qint64 id = sqlite3_column_int64(readBack.get(), 0);
            dropSlot(*b, id);
            appendRow(*b, readBack.get(), m_db.items().singleItem());
            const auto index = std::uint32_t(b->entries.size() - 1);
            b->laterSlots[id] = index;
            hashSlot(*b, index);
            ++b->changes;
        }
        b->generation = after;
    }
}

void ItemSearchIndex::allRowsDeleted(quint64 after) {
    m_othersEmpty = after;
    for (auto& entry : m_buckets) {
        Bucket& b = own(entry.second, false);
        b.clear();
        b.generation = after;
    }
}

namespace {

// The slots, in slot order, whose folded texts hold the folded needle (every live slot for an
// empty one).
template <typename Bucket>
std::vector<std::uint32_t> scan(const Bucket& b, bool everything, const std::string& needle) {
    std::vector<std::uint32_t> hits;
    if (everything) {
        hits.reserve(b.live);
        for (size_t i = 0; i < b.entries.size(); ++i) {
            if (b.entries[i].live)
                hits.push_back(std::uint32_t(i));
        }
        return hits;
    }
    const std::string_view text(b.text);
    const auto starts = b.starts.begin();
    const size_t slotCount = b.starts.size();
    size_t from = 0;
    size_t current = 0; // the slot `from` lies in
    while (from < text.size()) {
        const size_t at = find(text, from, needle);
        if (at == std::string_view::npos)
            break;
        // The slot whose fields hold the hit: the first start past it is looked for ahead of
        // `current` in growing steps, then halved, so that a search matching most items costs a
        // step or two per hit instead of a walk down the whole list.
        size_t low = current + 1;
        size_t step = 1;
        while (low + step - 1 < slotCount && starts[std::ptrdiff_t(low + step - 1)] <= at) {
            low += step;
            step *= 2;
        }
        const size_t high = std::min(slotCount, low + step - 1);
        const auto next = std::upper_bound(starts + std::ptrdiff_t(low),
                                           starts + std::ptrdiff_t(high), std::uint32_t(at));
        const size_t index = size_t(next - starts) - 1;
        if (b.entries[index].live)
            hits.push_back(std::uint32_t(index));
        if (index + 1 >= slotCount)
            break;
        current = index + 1;
        from = starts[std::ptrdiff_t(current)];
    }
    return hits;
}

} // namespace

std::vector<ItemListing> ItemSearchIndex::search(const QString& orderCatType,
                                                 const QString& query) {
    Bucket& b = bucket(orderCatType);
    std::vector<std::uint32_t> hits = scan(b, query.isEmpty(), foldedUtf8(query));
    return listings(b, hits);
}

QFuture<ItemSearchIndex::Hits> ItemSearchIndex::searchInBackground(const QString& orderCatType,
                                                                   const QString& query) {
    bucket(orderCatType);
    std::shared_ptr<const Bucket> frozen = m_buckets[orderCatType];
    return QtConcurrent::run(&m_searchPool, [frozen = std::move(frozen),
                                             everything = query.isEmpty(),
                                             needle = foldedUtf8(query)] {
        Hits hits;
        hits.m_slots = scan(*frozen, everything, needle);
        if (!frozen->inIdOrder) {
            std::sort(hits.m_slots.begin(), hits.m_slots.end(),
                      [&](std::uint32_t x, std::uint32_t y) {
                          return frozen->entries[x].id < frozen->entries[y].id;
                      });
        }
        hits.m_needsTable =
            std::any_of(hits.m_slots.begin(), hits.m_slots.end(),
                        [&](std::uint32_t slot) { return frozen->entries[slot].readFromTable; });
        hits.m_bucket = frozen;
        return hits;
    });
}

void ItemSearchIndex::complete(Hits& hits) {
    if (!hits.m_needsTable)
        return;
    // As listings() does: a row that went from the table meanwhile is no hit.
    std::vector<std::uint32_t> kept;
    kept.reserve(hits.m_slots.size());
    for (const std::uint32_t index : hits.m_slots) {
        const Slot& slot = hits.m_bucket->entries[index];
        if (slot.readFromTable) {
            std::optional<ItemListing> listing = readFromTable(slot.id);
            if (!listing)
                continue;
            hits.m_read.emplace(kept.size(), std::move(*listing));
        }
        kept.push_back(index);
    }
    hits.m_slots = std::move(kept);
    hits.m_needsTable = false;
}

ItemListing ItemSearchIndex::Hits::listing(std::size_t index) const {
    if (const auto read = m_read.find(index); read != m_read.end())
        return read->second;
    std::unordered_map<std::uint32_t, QList<model::Price>> prices;
    return decode(*m_bucket, m_bucket->entries[m_slots[index]], prices);
}

std::vector<ItemListing> ItemSearchIndex::barcode(const QString& orderCatType,
                                                  const QString& barcode) {
    Bucket& b = bucket(orderCatType);
    std::vector<std::uint32_t> hits;
    if (b.hashSlots.empty())
        return {};
    const QByteArray utf8 = barcode.toUtf8();
    const std::string_view wanted(utf8.constData(), size_t(utf8.size()));
    const size_t mask = b.hashSlots.size() - 1;
    for (size_t position = std::hash<std::string_view>{}(wanted)&mask; b.hashSlots[position] >= 0;
         position = (position + 1) & mask) {
        const auto index = std::uint32_t(b.hashSlots[position]);
        const Slot& slot = b.entries[index];
        if (slot.live && b.barcodeOf(slot) == wanted)
            hits.push_back(index);
    }
    std::sort(hits.begin(), hits.end()); // slot order; listings() puts it in row id order
    return listings(b, hits);
}

std::vector<ItemListing> ItemSearchIndex::listings(const Bucket& b,
                                                   std::vector<std::uint32_t>& hits) {
    if (!b.inIdOrder) {
        std::sort(hits.begin(), hits.end(), [&](std::uint32_t x, std::uint32_t y) {
            return b.entries[x].id < b.entries[y].id;
        });
    }
    std::vector<ItemListing> out;
    out.reserve(hits.size());
    // Results share one decoded copy of each price list they have in common.
    std::unordered_map<std::uint32_t, QList<model::Price>> prices;
    for (const std::uint32_t index : hits) {
        const Slot& slot = b.entries[index];
        if (slot.readFromTable) {
            if (std::optional<ItemListing> listing = readFromTable(slot.id))
                out.push_back(std::move(*listing));
            continue;
        }
        out.push_back(decode(b, slot, prices));
    }
    return out;
}

ItemListing
ItemSearchIndex::decode(const Bucket& b, const Slot& slot,
                        std::unordered_map<std::uint32_t, QList<model::Price>>& prices) {
    const char* at = b.listings.data() + slot.listingStart;
    const auto next = [&]() -> std::optional<QString> {
        const std::uint32_t length = readLength(at);
        if (length == 0)
            return std::nullopt;
        QString text = QString::fromUtf8(at, qsizetype(length - 1));
        at += length - 1;
        return text;
    };
    ItemListing l;
    l.itemId = next().value_or(QString());
    l.catId = next().value_or(QString());
    l.packagingFee = next().value_or(QString());
    l.packagingIncremental = next().value_or(QString());
    l.itemName = next().value_or(QString());
    l.itemNameTrans = next();
    l.itemDescription = next();
    l.itemDescriptionTrans = next();
    l.discount = next();
    l.dish = next();
    l.photo = next();
    l.photoUrl = next();
    l.iconDish = next();
    l.barcode = next();
    l.cookingRef = next();
    l.singleItem = slot.singleItem;
    auto [found, isNew] = prices.try_emplace(slot.priceList);
    if (isNew) {
        RawValue raw;
        raw.kind = RawValue::Kind::Text;
        raw.text = *b.priceTexts[slot.priceList];
        found->second = readPrices(raw);
    }
    l.prices = found->second;
    return l;
}

std::optional<ItemListing> ItemSearchIndex::readFromTable(qint64 id) {
    Executor::Lease st = m_db.executor().prepare(std::string(kSelectListing));
    st->bind(1, static_cast<int64_t>(id));
    if (!st->executeStep())
        return std::nullopt;
    return readListing(*st, m_db.items());
}

} // namespace db
