/*
 * Runs item searches as coroutines and lets only the newest answer through. A run takes the next
 * number, waits for its source, and drops what it found if the number has moved on or the owner is
 * gone. LatestSearch hands the list to its caller, while SearchProvider keeps the hits with their
 * query and emits changed(). Both work through a replaceable source function, and a source that
 * throws a standard exception counts as one that found nothing.
 */
#include "providers/search/search_provider.h"

#include "data/local_database.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

Q_LOGGING_CATEGORY(lcSearch, "pos.search")

ItemSearchSource cachedItemSearch() {
    return [](QString query, bool barcodeSearch,
              QString orderType) -> QCoro::Task<QList<model::ItemModel>> {
        co_return LocalDatabase::getFilteredItemsFromHive(query, barcodeSearch, orderType);
    };
}

ItemSearchSource cachedRetailItemSearch() {
    return [](QString query, bool barcodeSearch,
              QString orderType) -> QCoro::Task<QList<model::ItemModel>> {
        co_return LocalDatabase::getFilteredRetailItemsFromHive(query, barcodeSearch, orderType);
    };
}

QCoro::Task<std::optional<QList<model::ItemModel>>>
LatestSearch::run(QObject* owner, QString query, bool barcodeSearch, QString orderType) {
    const QPointer<QObject> alive(owner);
    const quint64 number = ++m_number;
    QList<model::ItemModel> found;
    try {
        // The copy lives in this coroutine's frame, so the callable outlasts the wait even if this
        // object is destroyed meanwhile.
        const ItemSearchSource source = m_source;
        found = co_await source(query, barcodeSearch, orderType);
    } catch (const std::exception& error) {
        qCWarning(lcSearch) << "item search failed:" << error.what();
        found.clear();
    }
    // This object belongs to the owner: it is read only while the owner is there.
    if (!alive || number != m_number)
        co_return std::nullopt;
    co_return found;
}

namespace {

// Number of decoded results at which the next new index empties the whole cache.
constexpr std::size_t kDecodedKept = 512;

QCoro::Task<CachedItemHits> listedHits(ItemSearchSource source, QString query, QString orderType) {
    co_return CachedItemHits(co_await source(query, false, orderType));
}

ItemHitsSource hitsSource(ItemSearchSource source) {
    if (!source)
        return &LocalDatabase::searchCachedItems;
    // This lambda only starts listedHits, which takes its own copy of the source, so the running
    // coroutine never refers back to the lambda's capture.
    return [source = std::move(source)](QString query, QString orderType) {
        return listedHits(source, std::move(query), std::move(orderType));
    };
}

} // namespace

SearchProvider::SearchProvider(ItemSearchSource source, QObject* parent)
    : QObject(parent)
    , m_source(hitsSource(std::move(source))) {}

const model::ItemModel* SearchProvider::searchedItemAt(qsizetype index) const {
    if (index < 0 || index >= m_searched.size())
        return nullptr;
    // A result that cannot be decoded is cached as an empty entry, so it is not tried again on
    // each call.
    auto found = m_decoded.find(index);
    if (found == m_decoded.end()) {
        // Clearing destroys the items behind pointers handed out earlier. With 512 entries held,
        // asking for a new index leaves just that one.
        if (m_decoded.size() >= kDecodedKept)
            m_decoded.clear();
        found = m_decoded.emplace(index, m_searched.item(index)).first;
    }
    return found->second ? &*found->second : nullptr;
}

void SearchProvider::setResults(CachedItemHits results) {
    m_searched = std::move(results);
    // The cache is keyed by position in the result list, so it must go whenever the list is
    // replaced.
    m_decoded.clear();
    ++m_resultsVersion;
}

void SearchProvider::startSearching(const QString& query) {
    m_query = query;
    m_isSearching = true;
    emit changed();
}

QCoro::Task<void> SearchProvider::searchItems(QString query, QString orderType) {
    const QPointer<SearchProvider> self(this);
    const quint64 number = ++m_number;
    CachedItemHits found;
    try {
        const ItemHitsSource source = m_source;
        found = co_await source(query, orderType);
    } catch (const std::exception& error) {
        qCWarning(lcSearch) << "item search failed:" << error.what();
        found = CachedItemHits();
    }
    // self is tested first, because m_number may be read only while this object exists.
    if (!self || number != m_number)
        co_return;
    m_query = query;
    m_isSearching = true;
    setResults(std::move(found));
    emit changed();
}

void SearchProvider::stopSearching() {
    // Moving the number on makes a search that is still waiting fail its check in searchItems.
    ++m_number;
    m_query.clear();
    m_isSearching = false;
    emit changed();
}

void SearchProvider::logout() {
    ++m_number; // an answer still on its way belongs to the last user
    m_query.clear();
    m_isSearching = false;
    setResults(CachedItemHits());
    emit changed();
}

#include "moc_search_provider.cpp"
