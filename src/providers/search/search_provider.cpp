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

SearchProvider::SearchProvider(ItemSearchSource source, QObject* parent)
    : QObject(parent)
    , m_search(source ? std::move(source) : cachedItemSearch()) {}

void SearchProvider::startSearching(const QString& query) {
    m_query = query;
    m_isSearching = true;
    emit changed();
}

QCoro::Task<void> SearchProvider::searchItems(QString query, QString orderType) {
    const QPointer<SearchProvider> self(this);
    startSearching(query);
    m_searchedItems.clear();
    const std::optional<QList<model::ItemModel>> found =
        co_await m_search.run(this, query, false, orderType);
    if (!self || !found)
        co_return;
    m_searchedItems = *found;
    emit changed();
}

void SearchProvider::stopSearching() {
    m_query.clear();
    m_isSearching = false;
    emit changed();
}

void SearchProvider::logout() {
    m_search.forget(); // an answer still on its way belongs to the last user
    m_query.clear();
    m_isSearching = false;
    m_searchedItems.clear();
    emit changed();
}
