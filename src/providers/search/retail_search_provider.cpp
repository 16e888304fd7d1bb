#include "providers/search/retail_search_provider.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

Q_LOGGING_CATEGORY(lcRetailSearch, "pos.search.retail")

RetailSearchProvider::RetailSearchProvider(ItemSearchSource source, QObject* parent)
    : QObject(parent)
    , m_source(source ? std::move(source) : cachedRetailItemSearch()) {
    m_stopAfterSwitch.setSingleShot(true);
    m_stopAfterSwitch.setInterval(std::chrono::milliseconds(100));
    connect(&m_stopAfterSwitch, &QTimer::timeout, this, &RetailSearchProvider::stopSearching);
}

void RetailSearchProvider::startSearching(const QString&) {
    m_isSearching = true;
    emit changed();
}

QCoro::Task<void> RetailSearchProvider::searchItems(QString query, QString orderType) {
    const QPointer<RetailSearchProvider> self(this);
    const quint64 number = ++m_searchNumber;
    startSearching(query);
    m_searchedItems.clear();
    QList<model::ItemModel> found;
    try {
        const ItemSearchSource source = m_source;
        const bool barcode = !m_searchWithoutBarcode;
        found = co_await source(query, barcode, orderType);
    } catch (const std::exception& error) {
        qCWarning(lcRetailSearch) << "retail item search failed:" << error.what();
        found.clear();
    }
    if (!self || number != m_searchNumber)
        co_return;
    m_searchedItems = found;
    emit changed();
}

void RetailSearchProvider::stopSearching() {
    ++m_searchNumber; // an answer still on its way would refill the emptied list
    m_isSearching = false;
    m_searchedItems.clear();
    m_searchText.clear();
    m_hasFocus = true;
    emit focusRequested();
    emit changed();
}

void RetailSearchProvider::changeSearchWithoutBarcode(bool value) {
    m_hasFocus = false;
    emit focusReleased();
    m_searchWithoutBarcode = value;
    emit changed();
    m_stopAfterSwitch.start();
}

void RetailSearchProvider::logout() {
    ++m_searchNumber;
    m_stopAfterSwitch.stop();
    m_isSearching = false;
    m_searchedItems.clear();
    m_searchText.clear();
    emit changed();
}
