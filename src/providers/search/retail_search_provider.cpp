/*
 * Keeps the retail scan field's text, mode, focus and results, and signals their changes. A search
 * empties the list, awaits its answer and stores the sellable entries. Stopping and signing out
 * both forget the running search before clearing, and a mode switch reaches the same stop through
 * a short timer.
 */
#include "providers/search/retail_search_provider.h"

#include <QPointer>

#include <exception>

RetailSearchProvider::RetailSearchProvider(ItemSearchSource source, QObject* parent)
    : QObject(parent)
    , m_search(source ? std::move(source) : cachedRetailItemSearch()) {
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
    startSearching(query);
    m_searchedItems.clear();
    // Read before the await, so a mode switch during the search does not change how this query is
    // matched.
    const bool barcode = !m_searchWithoutBarcode;
    const std::optional<QList<model::ItemModel>> found =
        co_await m_search.run(this, query, barcode, orderType);
    if (!self || !found)
        co_return;
    // m_isSearching stays true after the answer, and BarcodeEntryController::tapResult depends on
    // that to accept a tap.
    m_searchedItems = sellableEntries(*found);
    emit changed();
}

QList<model::ItemModel> sellableEntries(const QList<model::ItemModel>& entries) {
    QList<model::ItemModel> out;
    for (const model::ItemModel& entry : entries)
        if (!entry.prices.isEmpty())
            out.append(entry);
    return out;
}

void RetailSearchProvider::requestFocus() {
    m_hasFocus = true;
    emit focusRequested();
}

void RetailSearchProvider::stopSearching() {
    m_search.forget(); // an answer still on its way would refill the emptied list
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
    // A second switch within the delay restarts the timer, so both end in one stop.
    m_stopAfterSwitch.start();
}

void RetailSearchProvider::logout() {
    m_search.forget();
    // A stop still pending from a mode switch would otherwise ask for the focus after sign-out.
    m_stopAfterSwitch.stop();
    m_isSearching = false;
    m_searchedItems.clear();
    m_searchText.clear();
    emit changed();
}

#include "moc_retail_search_provider.cpp"
