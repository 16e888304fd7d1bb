#pragma once

#include "model/item_model.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

// Where the searches read their answers: the cached items of an order type. The answer comes back
// after a wait, so a later search may finish first.
using ItemSearchSource = std::function<QCoro::Task<QList<model::ItemModel>>(
    QString query, bool barcodeSearch, QString orderType)>;

// The restaurant home's search over the cached items of the order type in force. Each search is
// numbered: only the latest one's answer is kept, whatever order the answers come in.
class SearchProvider : public QObject {
    Q_OBJECT
public:
    // source: none reads the local database's text search.
    explicit SearchProvider(ItemSearchSource source = {}, QObject* parent = nullptr);

    const QString& query() const { return m_query; }
    bool isSearching() const { return m_isSearching; }
    const QList<model::ItemModel>& searchedItems() const { return m_searchedItems; }

    void startSearching(const QString& query);
    // Text matches of the query among the order type's cached items. A failed search is logged
    // and shows no results.
    QCoro::Task<void> searchItems(QString query, QString orderType);
    // Ends the search; its results stay but are not shown.
    void stopSearching();
    // Forgets the query and the results (sign-out).
    void logout();

signals:
    void changed();

private:
    ItemSearchSource m_source;
    QString m_query;
    bool m_isSearching = false;
    QList<model::ItemModel> m_searchedItems;
    quint64 m_searchNumber = 0;
};

// The default source: LocalDatabase::getFilteredItemsFromHive.
ItemSearchSource cachedItemSearch();
// The retail form: LocalDatabase::getFilteredRetailItemsFromHive (one entry per item and price).
ItemSearchSource cachedRetailItemSearch();
