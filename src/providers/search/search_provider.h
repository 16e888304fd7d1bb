#pragma once

#include "data/cached_item_hits.h"
#include "model/item_model.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <unordered_map>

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

// Where the restaurant home's search reads its answers.
using ItemHitsSource = std::function<QCoro::Task<CachedItemHits>(QString query, QString orderType)>;

// The restaurant home's search over the cached items of the order type in force. Each search is
// numbered: only the latest one's answer is kept, whatever order the answers come in. The query,
// the searching state and the results change together, when the answer is in, so that the grid
// is drawn once per answer and never pairs a new query with old results. The results are decoded
// into items only as they are asked for (the tiles in view).
class SearchProvider : public QObject {
    Q_OBJECT
public:
    // source: none searches the local database's cached items off the UI thread.
    explicit SearchProvider(ItemSearchSource source = {}, QObject* parent = nullptr);

    const QString& query() const { return m_query; }
    bool isSearching() const { return m_isSearching; }
    qsizetype searchedCount() const { return m_searched.size(); }
    // The result at `index`, or null (out of range, or an item that cannot be read). Valid until
    // the next call or the next answer.
    const model::ItemModel* searchedItemAt(qsizetype index) const;
    // Every result, decoded.
    QList<model::ItemModel> searchedItems() const { return m_searched.all(); }
    // Moves with every new set of results.
    quint64 resultsVersion() const { return m_resultsVersion; }

    void startSearching(const QString& query);
    // Text matches of the query among the order type's cached items. A failed search is logged
    // and shows no results.
    QCoro::Task<void> searchItems(QString query, QString orderType);
    // Ends the search; its results stay but are not shown. An answer still on its way is dropped.
    void stopSearching();
    // Forgets the query and the results (sign-out).
    void logout();

signals:
    void changed();

private:
    void setResults(CachedItemHits results);

    ItemHitsSource m_source;
    quint64 m_number = 0;
    QString m_query;
    bool m_isSearching = false;
    CachedItemHits m_searched;
    quint64 m_resultsVersion = 0;
    // The results decoded so far for the tiles; dropped when it grows past a few screens.
    mutable std::unordered_map<qsizetype, std::optional<model::ItemModel>> m_decoded;
};

// The default source: LocalDatabase::getFilteredItemsFromHive.
ItemSearchSource cachedItemSearch();
// The retail form: LocalDatabase::getFilteredRetailItemsFromHive (one entry per item and price).
ItemSearchSource cachedRetailItemSearch();
