/*
 * Serves search results held in one of two forms: finished item models, or database hits that
 * still need decoding. The methods look for the model list in the variant and otherwise turn to
 * the database hits. Decoding goes through the single-item read, which the full listing calls for
 * one index after another.
 */
#include "data/cached_item_hits.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcItemHits, "pos.search.hits")

model::ItemModel itemFromListing(db::ItemListing&& listing) {
    // The listing's fields are moved out, so the caller must not rely on its contents afterwards.
    model::ItemModel item;
    item.itemId = std::move(listing.itemId);
    item.catId = std::move(listing.catId);
    item.packagingFee = std::move(listing.packagingFee);
    item.packagingIncremental = std::move(listing.packagingIncremental);
    item.itemName = std::move(listing.itemName);
    item.itemDescription = std::move(listing.itemDescription);
    item.discount = std::move(listing.discount);
    item.dish = std::move(listing.dish);
    item.photo = std::move(listing.photo);
    item.itemNameTrans = std::move(listing.itemNameTrans);
    item.itemDescriptionTrans = std::move(listing.itemDescriptionTrans);
    item.photoUrl = std::move(listing.photoUrl);
    item.prices = std::move(listing.prices);
    item.iconDish = std::move(listing.iconDish);
    item.barcode = std::move(listing.barcode);
    item.singleItem = listing.singleItem;
    item.cookingRef = std::move(listing.cookingRef);
    return item;
}

qsizetype CachedItemHits::size() const {
    if (const auto* items = std::get_if<QList<model::ItemModel>>(&m_hits))
        return items->size();
    return qsizetype(std::get<db::ItemHits>(m_hits).size());
}

std::optional<model::ItemModel> CachedItemHits::item(qsizetype index) const {
    if (index < 0 || index >= size())
        return std::nullopt;
    if (const auto* items = std::get_if<QList<model::ItemModel>>(&m_hits))
        return items->at(index);
    // Decoding can throw; catching it here costs the caller one item and not the whole listing.
    try {
        return itemFromListing(std::get<db::ItemHits>(m_hits).listing(std::size_t(index)));
    } catch (const std::exception& error) {
        qCWarning(lcItemHits) << "a cached item could not be read:" << error.what();
        return std::nullopt;
    }
}

QList<model::ItemModel> CachedItemHits::all() const {
    if (const auto* items = std::get_if<QList<model::ItemModel>>(&m_hits))
        return *items;
    QList<model::ItemModel> out;
    out.reserve(size());
    // size() counts unreadable hits too, so with 5 hits of which the third fails, the result has 4
    // items and the fourth hit sits at position 2, not 3.
    for (qsizetype i = 0; i < size(); ++i) {
        if (std::optional<model::ItemModel> found = item(i))
            out.push_back(std::move(*found));
    }
    return out;
}
