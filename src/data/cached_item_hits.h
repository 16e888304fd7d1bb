#pragma once

#include "database/daos/item_search_index.h"
#include "model/item_model.h"

#include <QList>

#include <optional>
#include <variant>

// The item a search listing stands for.
model::ItemModel itemFromListing(db::ItemListing&& listing);

// The answer of a search among the cached items: how many and which, each item decoded only
// when it is asked for, so that a search matching a whole large menu costs no more than the few
// items on screen.
class CachedItemHits {
public:
    CachedItemHits() = default;
    explicit CachedItemHits(QList<model::ItemModel> items)
        : m_hits(std::move(items)) {}
    explicit CachedItemHits(db::ItemHits hits)
        : m_hits(std::move(hits)) {}

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The item at `index` (0 <= index < size()); none when its stored prices cannot be read.
    std::optional<model::ItemModel> item(qsizetype index) const;
    // Every item, decoded (those that cannot be read left out).
    QList<model::ItemModel> all() const;

private:
    std::variant<QList<model::ItemModel>, db::ItemHits> m_hits;
};
