#pragma once

#include "model/item_model.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// Where the searches read their answers: the cached items of an order type. The answer comes back
// after a wait, so a later search may finish first.
using ItemSearchSource = std::function<QCoro::Task<QList<model::ItemModel>>(
    QString query, bool barcodeSearch, QString orderType)>;

// Numbers the searches of one field: each run hands back its answer only while no later run has
// started (and its owner still exists). A failed search is logged and answers no results.
class LatestSearch {
public:
    explicit LatestSearch(ItemSearchSource source)
        : m_source(std::move(source)) {}
    QCoro::Task<std::optional<QList<model::ItemModel>>> run(QObject* owner, QString query,
                                                            bool barcodeSearch, QString orderType);
    // Whatever is still on its way is dropped.
    void forget() { ++m_number; }

private:
    ItemSearchSource m_source;
    quint64 m_number = 0;
};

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
    LatestSearch m_search;
    QString m_query;
    bool m_isSearching = false;
    QList<model::ItemModel> m_searchedItems;
};

// The default source: LocalDatabase::getFilteredItemsFromHive.
ItemSearchSource cachedItemSearch();
// The retail form: LocalDatabase::getFilteredRetailItemsFromHive (one entry per item and price).
ItemSearchSource cachedRetailItemSearch();
