#pragma once

#include "providers/search/search_provider.h"

#include <QTimer>

// The retail scan field's state: its text and keyboard focus, the mode (exact barcode, or the
// "Type to Search" text search), whether a search runs and its results, one per item and price.
// The screen shows `searchText` and follows the focus signals; pos_core holds no widget.
// The entries a retail list shows and a scan may add: those with a price entry to sell at.
QList<model::ItemModel> sellableEntries(const QList<model::ItemModel>& entries);

class RetailSearchProvider : public QObject {
    Q_OBJECT
public:
    // source: none reads the local database's retail search.
    explicit RetailSearchProvider(ItemSearchSource source = {}, QObject* parent = nullptr);

    bool isSearching() const { return m_isSearching; }
    bool searchWithoutBarcode() const { return m_searchWithoutBarcode; }
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text) { m_searchText = text; }
    bool hasFocus() const { return m_hasFocus; }
    const QList<model::ItemModel>& searchedItems() const { return m_searchedItems; }

    void startSearching(const QString& query);
    // Barcode mode: the barcode equals the query; "Type to Search": a text search. Only the
    // latest search's answer is kept; a failed one is logged and shows no results.
    QCoro::Task<void> searchItems(QString query, QString orderType);
    // Ends the search, empties the results and the field, and asks for the focus.
    void stopSearching();
    // Asks for the focus and leaves the text alone: what an add that ends after the next scan
    // has begun may do without wiping that scan's characters.
    void requestFocus();
    // Takes the focus away, switches the mode, and stops the search after the delay (100 ms).
    void changeSearchWithoutBarcode(bool value);
    void setModeSwitchDelay(std::chrono::milliseconds delay) {
        m_stopAfterSwitch.setInterval(delay);
    }
    // Forgets the text and the results (sign-out).
    void logout();

signals:
    void changed();
    void focusRequested();
    void focusReleased();

private:
    LatestSearch m_search;
    bool m_isSearching = false;
    bool m_searchWithoutBarcode = false;
    QString m_searchText;
    bool m_hasFocus = false;
    QList<model::ItemModel> m_searchedItems;
    QTimer m_stopAfterSwitch;
};
