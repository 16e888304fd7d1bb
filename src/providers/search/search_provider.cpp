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

SearchProvider::SearchProvider(ItemSearchSource source, QObject* parent)
    : QObject(parent)
    , m_source(source ? std::move(source) : cachedItemSearch()) {}

void SearchProvider::startSearching(const QString& query) {
    m_query = query;
    m_isSearching = true;
    emit changed();
}

QCoro::Task<void> SearchProvider::searchItems(QString query, QString orderType) {
    const QPointer<SearchProvider> self(this);
    const quint64 number = ++m_searchNumber;
    startSearching(query);
    m_searchedItems.clear();
    QList<model::ItemModel> found;
    try {
        const ItemSearchSource source = m_source;
        found = co_await source(query, false, orderType);
    } catch (const std::exception& error) {
        qCWarning(lcSearch) << "item search failed:" << error.what();
        found.clear();
    }
    if (!self || number != m_searchNumber)
        co_return;
    m_searchedItems = found;
    emit changed();
}

void SearchProvider::stopSearching() {
    m_query.clear();
    m_isSearching = false;
    emit changed();
}

void SearchProvider::logout() {
    ++m_searchNumber; // an answer still on its way belongs to the last user
    m_query.clear();
    m_isSearching = false;
    m_searchedItems.clear();
    emit changed();
}
