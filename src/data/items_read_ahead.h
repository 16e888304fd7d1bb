#pragma once

#include "model/item_model.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

// A category's stored items, read as LocalDatabase::getItemsFromHive reads them but ahead of
// need, on a worker thread with a read-only connection of its own (the file is in WAL mode, so
// the reader never holds up a write of the main connection). The list counts only while
// `generation` still equals itemsWriteGeneration(): an item written since may be missing from it.
struct ItemsReadAhead {
    QString catId;
    QString orderCatType;
    quint64 generation = 0;
    QFuture<QList<model::ItemModel>> items;
};

// None when the database is not a file another connection can open.
std::optional<ItemsReadAhead> readItemsAhead(const QString& catId, const QString& orderCatType);
// Moves with every write to the stored items.
quint64 itemsWriteGeneration();
