// The catalogue cache: categories, items and item details per order category.
#include "data/local_database.h"

#include "data/cached_item_hits.h"
#include "data/items_read_ahead.h"

#include "database/daos/categories_dao.h"
#include "database/daos/item_details_dao.h"
#include "database/daos/items_dao.h"
#include "database/daos/settings_dao.h"

#include <SQLiteCpp/Database.h>

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <QDebug>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <array>

// Turns menu models into database rows and back, and moves the writing of a whole menu off the
// calling thread. Rows are prepared first, written by a background connection, and announced to
// the table objects only after the write has finished. A full refresh goes through a staged copy:
// beginStagedCatalogue empties and seeds it, savePreparedItemsInBackground fills it, then
// replaceCatalogueWithStaged puts it in place or discardStagedCatalogue drops it. After each wait
// that is followed by an announcement, the database is checked again, since it may have been
// closed meanwhile.
Q_LOGGING_CATEGORY(lcCatalogueStore, "pos.storage.catalogue")

namespace {

db::AppDatabase& appDb() {
    return LocalDatabase::database();
}

// The models hold QList and the rows std::vector, so prices and add-ons are copied element by
// element in both directions.
template <class T> std::vector<T> toVector(const QList<T>& list) {
    return std::vector<T>(list.begin(), list.end());
}

template <class T> QList<T> toList(const std::vector<T>& vector) {
    return QList<T>(vector.begin(), vector.end());
}

// The category is the one passed in, not item.catId: an item is filed under the category it was
// loaded for. Details carried by the item are not part of this row and are written separately.
db::ItemsCompanion itemToCompanion(const model::ItemModel& item, const QString& catId,
                                   const QString& orderCatType) {
    db::ItemsCompanion c = db::ItemsCompanion::insert({
        .itemId = item.itemId,
        .catId = catId,
        .orderCatType = orderCatType,
        .packagingFee = item.packagingFee,
        .packagingIncremental = item.packagingIncremental,
        .itemName = item.itemName,
    });
    // A missing text becomes a default QString, so each of these columns is assigned in every case
    // and none is left out of the companion.
    const auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
    c.itemNameTrans = text(item.itemNameTrans);
    c.itemDescription = text(item.itemDescription);
    c.itemDescriptionTrans = text(item.itemDescriptionTrans);
    c.discount = text(item.discount);
    c.dish = text(item.dish);
    c.photo = text(item.photo);
    c.photoUrl = text(item.photoUrl);
    c.iconDish = text(item.iconDish);
    c.barcode = text(item.barcode);
    c.cookingRef = text(item.cookingRef);
    c.singleItem = item.singleItem;
    c.pricesJson = toVector(item.prices);
    return c;
}

// Rebuilds the item from its row alone. Neither the order category nor item details are set on the
// model, so a caller has to remember which order category it asked for.
model::ItemModel itemFromRow(const db::Item& row) {
    model::ItemModel item;
    item.itemId = row.itemId;
    item.catId = row.catId;
    item.packagingFee = row.packagingFee;
    item.packagingIncremental = row.packagingIncremental;
    item.itemName = row.itemName;
    item.itemDescription = row.itemDescription;
    item.discount = row.discount;
    item.dish = row.dish;
    item.photo = row.photo;
    item.itemNameTrans = row.itemNameTrans;
    item.itemDescriptionTrans = row.itemDescriptionTrans;
    item.photoUrl = row.photoUrl;
    item.prices = toList(row.pricesJson);
    item.iconDish = row.iconDish;
    item.barcode = row.barcode;
    item.singleItem = row.singleItem;
    item.cookingRef = row.cookingRef;
    return item;
}

// Takes the listings over and moves each one out, which saves copying their texts in long result
// lists. The caller's vector must not be read afterwards.
QList<model::ItemModel> itemsFromListings(std::vector<db::ItemListing>&& listings) {
    QList<model::ItemModel> out;
    out.reserve(qsizetype(listings.size()));
    for (db::ItemListing& listing : listings)
        out.push_back(itemFromListing(std::move(listing)));
    return out;
}

QList<model::ItemModel> itemsFromRows(const std::vector<db::Item>& rows) {
    QList<model::ItemModel> out;
    out.reserve(qsizetype(rows.size()));
    for (const db::Item& row : rows)
        out.push_back(itemFromRow(row));
    return out;
}

model::CategoryModel categoryFromRow(const db::Category& row) {
    // Null columns come back as empty texts, so users of a category need no null checks. The
    // difference between null and empty is lost at this point.
    const auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
    model::CategoryModel c;
    c.catId = row.catId;
    c.categoryName = row.categoryName;
    c.categoryDescription = text(row.categoryDescription);
    c.photo = text(row.photo);
    c.dish = text(row.dish);
    c.categoryNameTrans = text(row.categoryNameTrans);
    c.categoryDescriptionTrans = text(row.categoryDescriptionTrans);
    c.photoUrl = text(row.photoUrl);
    c.dishList = text(row.dishList);
    c.itemCount = text(row.itemCount);
    return c;
}

// The merchant whose catalogue is cached: the signed-in user's.
QString signedInMerchantId() {
    // Reads the settings on each call, so a change of user is seen at once. The read can throw,
    // which is why readSignedInMerchantId wraps it.
    const model::Json user =
        appDb().settingsDao().getJson(QString::fromLatin1(LocalDatabase::kUserDetails));
    // Only a text counts as a merchant id. A missing key or an id stored as a number gives an
    // empty string and no error.
    const auto it = user.find("merchant_id");
    return it != user.end() && it->is_string() ? model::toQString(it->get<std::string>())
                                               : QString();
}

model::ItemDetailsModel detailsFromRow(const db::ItemDetail& row) {
    model::ItemDetailsModel d;
    d.merchantId = row.merchantId;
    d.catId = row.catId;
    d.singleItem = row.singleItem;
    d.packagingFee = row.packagingFee;
    d.packagingIncremental = row.packagingIncremental;
    d.itemId = row.itemId;
    d.itemName = row.itemName;
    d.orderCatType = row.orderCatType;
    d.itemDescription = row.itemDescription;
    d.itemNameTrans = row.itemNameTrans;
    d.itemDescriptionTrans = row.itemDescriptionTrans;
    d.discount = row.discount;
    d.photo = row.photo;
    d.prices = toList(row.pricesJson);
    d.cookingRef = row.cookingRefJson;
    d.cookingRefTrans = row.cookingRefTrans;
    // A null column leaves the model's add-ons as the new object had them, while a stored empty
    // list is set as an empty list.
    if (row.addonItemJson)
        d.addonItem = toList(*row.addonItemJson);
    d.ingredients = row.ingredientsJson;
    d.spicydish = row.spicydish;
    d.dish = row.dish;
    d.twoFlavors = row.twoFlavors;
    d.galleryPhoto = row.galleryPhoto;
    d.notAvailable = row.notAvailable;
    d.dishList = row.dishListJson;
    d.gallery = row.galleryJson;
    d.multiplePrice = row.multiplePrice;
    d.barcode = row.barcode;
    d.isVariablePrice = row.isVariablePrice;
    return d;
}

db::ItemDetailsCompanion detailsToCompanion(const model::ItemDetailsModel& details,
                                            const QString& orderCatType,
                                            const QString& merchantId) {
    const auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
    // The order category named by the details wins over the argument if it is not empty. Details
    // marked "dinein" and saved with "phone" are stored under "dinein", and have to be looked up
    // there.
    const QString type = details.orderCatType && !details.orderCatType->isEmpty()
                             ? *details.orderCatType
                             : orderCatType;

    db::ItemDetailsCompanion c = db::ItemDetailsCompanion::insert({
        .merchantId = merchantId,
        .catId = details.catId,
        .orderCatType = type,
        .packagingFee = details.packagingFee,
        .packagingIncremental = details.packagingIncremental,
        .itemId = text(details.itemId),
        .itemName = text(details.itemName),
    });
    c.singleItem = details.singleItem;
    c.itemDescription = text(details.itemDescription);
    c.itemNameTrans = text(details.itemNameTrans);
    c.itemDescriptionTrans = text(details.itemDescriptionTrans);
    c.discount = details.discount;
    c.photo = text(details.photo);
    // Missing prices are stored as an empty list, so after a round trip "no prices given" and "an
    // empty price list" look the same.
    c.pricesJson = toVector(details.prices.value_or(QList<model::Price>()));
    // Only an object is stored. Any other JSON, such as an empty array, is treated as no value, so
    // readers of this column meet an object or null.
    c.cookingRefJson = details.cookingRef && details.cookingRef->is_object()
                           ? details.cookingRef
                           : std::optional<model::Json>();
    c.cookingRefTrans = text(details.cookingRefTrans);
    // Unlike the prices, missing add-ons stay null and do not become an empty list, so the two
    // cases can still be told apart when the row is read.
    c.addonItemJson =
        details.addonItem
            ? std::optional<std::vector<model::AddonItem>>(toVector(*details.addonItem))
            : std::nullopt;
    c.ingredientsJson = details.ingredients && details.ingredients->is_object()
                            ? details.ingredients
                            : std::optional<model::Json>();
    c.spicydish = text(details.spicydish);
    c.dish = text(details.dish);
    c.twoFlavors = text(details.twoFlavors);
    c.galleryPhoto = text(details.galleryPhoto);
    c.notAvailable = text(details.notAvailable);
    // This column and the gallery always hold an array: anything that is missing or has another
    // shape is replaced by an empty one.
    c.dishListJson =
        details.dishList && details.dishList->is_array() ? *details.dishList : model::Json::array();
    c.galleryJson =
        details.gallery && details.gallery->is_array() ? *details.gallery : model::Json::array();
    c.multiplePrice = details.multiplePrice.value_or(false);
    c.barcode = text(details.barcode);
    // Details that say nothing about a variable price are stored with the text "1", and not with
    // an empty text as the fields before it.
    c.isVariablePrice = details.isVariablePrice.value_or(QStringLiteral("1"));
    return c;
}

} // namespace

// ---- Writing

namespace {

std::vector<db::CategoriesCompanion> categoryRows(const QList<model::CategoryModel>& categories,
                                                  const QString& orderCatType) {
    std::vector<db::CategoriesCompanion> rows;
    rows.reserve(size_t(categories.size()));
    // Counts from 0 in each call, so each order category gets its own unbroken run of positions,
    // and a list of three categories is numbered 0, 1, 2.
    qint64 position = 0;
    for (const model::CategoryModel& category : categories) {
        db::CategoriesCompanion c = db::CategoriesCompanion::insert({
            .catId = category.catId,
            .orderCatType = orderCatType,
            .categoryName = category.categoryName,
        });
        c.categoryDescription = category.categoryDescription;
        c.photo = category.photo;
        c.dish = category.dish;
        c.categoryNameTrans = category.categoryNameTrans;
        c.categoryDescriptionTrans = category.categoryDescriptionTrans;
        c.photoUrl = category.photoUrl;
        c.dishList = category.dishList;
        c.itemCount = category.itemCount;
        // The position in the back end's list: the categories read back in the menu's order.
        c.categoryOrder = position++;
        rows.push_back(std::move(c));
    }
    return rows;
}

// The whole menu is one category list for every order category.
const std::array<QString, 3> kOrderCatTypes = {QStringLiteral("phone"), QStringLiteral("dinein"),
                                               QStringLiteral("takeaway")};

} // namespace

void LocalDatabase::saveCategories(const QList<model::CategoryModel>& categories,
                                   const QString& orderCatType) {
    // Written directly on the calling thread, for one order category. The staged refresh builds
    // its rows with the same categoryRows, so both ways number the categories alike.
    appDb().categoriesDao().upsertCategories(categoryRows(categories, orderCatType));
}

void LocalDatabase::saveItems(const QString& catId, const QList<model::ItemModel>& items,
                              const QString& orderCatType) {
    std::vector<db::ItemsCompanion> rows;
    rows.reserve(size_t(items.size()));
    // Only the item rows are made here. Details that an item carries are not stored by this call;
    // they need saveItemDetails or the prepared way.
    for (const model::ItemModel& item : items)
        rows.push_back(itemToCompanion(item, catId, orderCatType));
    appDb().itemsDao().upsertItems(rows);
}

void LocalDatabase::saveItemDetails(const model::ItemDetailsModel& details,
                                    const QString& orderCatType) {
    // Details from "/loadItemDetails" carry no merchant id; they belong to the signed-in merchant.
    const QString own = details.merchantId.value_or(QString());
    appDb().itemDetailsDao().upsertItemDetail(
        detailsToCompanion(details, orderCatType, own.isEmpty() ? signedInMerchantId() : own));
}

// Does the costly conversion ahead of the write and asks the database for nothing: the merchant
// id, or the reason it could not be read, comes in as an argument. The result owns its rows and
// can be handed to another thread.
LocalDatabase::PreparedItems LocalDatabase::prepareItems(const QString& catId,
                                                         const QList<model::ItemModel>& items,
                                                         const QString& orderCatType,
                                                         const MerchantIdRead& signedInMerchant) {
    PreparedItems out;
    out.itemRows.reserve(size_t(items.size()));
    for (const model::ItemModel& item : items)
        out.itemRows.push_back(db::ItemsTable::prepare(itemToCompanion(item, catId, orderCatType)));
    // A second pass, only for items that came with details. An item without them gets its row
    // above and no entry here.
    for (const model::ItemModel& item : items) {
        if (!item.itemDetails)
            continue;
        PreparedItems::Details entry;
        entry.itemId = item.itemId;
        // A failure is kept with its item and not thrown, so one bad set of details does not cost
        // the rest of the category. An error while the item rows are made above is not caught and
        // ends the call.
        try {
            QString merchantId = item.itemDetails->merchantId.value_or(QString());
            if (merchantId.isEmpty()) {
                // The failed settings read matters only now, when details really lack their own
                // id. Details that name their merchant are prepared even if that read went wrong.
                if (!signedInMerchant.error.isEmpty())
                    throw std::runtime_error(signedInMerchant.error.toStdString());
                merchantId = signedInMerchant.merchantId;
            }
            entry.row = db::ItemDetailsTable::prepare(
                detailsToCompanion(*item.itemDetails, orderCatType, merchantId));
        } catch (const std::exception& error) {
            entry.error = QString::fromUtf8(error.what());
        }
        // Added also when preparation failed. The entry then has no row but an error text, which
        // the writer logs under the item's id.
        out.details.push_back(std::move(entry));
    }
    return out;
}

// Carries an error as text, so the outcome can be passed to prepareItems and judged there for each
// item. If both fields are empty, the read went well but found no usable id.
LocalDatabase::MerchantIdRead LocalDatabase::readSignedInMerchantId() {
    MerchantIdRead read;
    try {
        read.merchantId = signedInMerchantId();
    } catch (const std::exception& error) {
        read.error = QString::fromUtf8(error.what());
    }
    return read;
}

quint64 LocalDatabase::catalogueWipes() {
    return appDb().wipeCount();
}

QCoro::Task<void> LocalDatabase::savePreparedItemsInBackground(PreparedItems prepared,
                                                               quint64 fetchedAt,
                                                               CatalogueCopy copy) {
    db::AppDatabase& d = appDb();
    // The database can be destroyed while this coroutine waits. The guarded pointer turns null in
    // that case, whereas the plain reference would dangle.
    const QPointer<db::AppDatabase> database(&d);
    // Everything goes with the write and is freed on its thread.
    const bool anyItems = !prepared.itemRows.empty();
    const bool anyDetails = !prepared.details.empty();
    // Behind a shared pointer the write can be copied without copying the rows.
    auto rows = std::make_shared<PreparedItems>(std::move(prepared));
    auto write = [rows = std::move(rows)](db::Executor& executor) {
        const db::ItemsTable itemsTable(&executor);
        // Worked out once for all rows, since the upsert key depends on the table and not on the
        // row.
        const db::ColumnSet itemKey = db::ItemsDao::upsertTarget(itemsTable);
        // Not guarded, unlike the details below: an item row that fails lets the exception out of
        // the write, and with it the whole write fails.
        for (const db::PreparedRow& row : rows->itemRows)
            itemsTable.upsert(row, itemKey);
        const db::ItemDetailsTable detailsTable(&executor);
        const db::ColumnSet detailsKey = db::ItemDetailsDao::upsertTarget(detailsTable);
        for (const PreparedItems::Details& details : rows->details) {
            try {
                // Turns a failed preparation into an exception, so that it ends in the same log
                // message as a failed write, and the loop goes on with the next item.
                if (!details.row)
                    throw std::runtime_error(details.error.toStdString());
                // Each details row has its own savepoint, and release() is reached only once the
                // upsert has gone through. This limits a failure to that one row, while the items
                // and the other details stay in the write.
                db::ScopedSavepoint one(executor, QStringLiteral("item_details_row"));
                detailsTable.upsert(*details.row, detailsKey);
                one.release();
            } catch (const std::exception& error) {
                qCWarning(lcCatalogueStore).noquote() << "Error saving item_details for item " +
                                                             details.itemId + ": " +
                                                             QString::fromUtf8(error.what());
            }
        }
    };
    // The same write serves both copies. Only the target differs, which keeps staged rows equal to
    // those written straight into the live catalogue.
    QFuture<void> written = copy == CatalogueCopy::Staged
                                ? d.writeStagedInBackground(std::move(write), fetchedAt)
                                : d.writeInBackground(std::move(write), fetchedAt);
    // An error in the background write comes out here as an exception, so nothing below is
    // announced for a write that failed.
    co_await written;
    if (!database)
        throw db::StorageError(
            QStringLiteral("The local database was closed before the items were announced."));
    // Staged rows are not visible yet, so there is nothing to announce. That happens when the
    // staged copy takes the place of the live one.
    if (copy == CatalogueCopy::Staged)
        co_return;
    // Tells only the tables that got rows, so a batch without details does not make their readers
    // load again. The details flag is set even if single details rows failed and were logged.
    d.announceBackgroundWrite([&] {
        if (anyItems)
            d.itemsDao().upsertedElsewhere();
        if (anyDetails)
            d.itemDetailsDao().upsertedElsewhere();
    });
}

QCoro::Task<void> LocalDatabase::beginStagedCatalogue(const QList<model::CategoryModel>& categories,
                                                      quint64 fetchedAt) {
    // Made ready here (a menu has few categories); only written on the background connection.
    auto rows = std::make_shared<std::vector<db::PreparedRow>>();
    // Each category is stored once for each order category, so a menu of 20 categories makes 60
    // rows. The list comes in by reference and is used only up to here, before the coroutine first
    // waits; the write owns its own rows.
    for (const QString& type : kOrderCatTypes) {
        for (const db::CategoriesCompanion& c : categoryRows(categories, type))
            rows->push_back(db::CategoriesTable::prepare(c));
    }
    auto write = [rows = std::move(rows)](db::Executor& executor) {
        const db::CategoriesTable table(&executor);
        // All three tables of the staged copy are emptied before the categories go in. Anything
        // left by an earlier refresh that was not finished would otherwise end up in the new menu.
        table.deleteAll();
        db::ItemsTable(&executor).deleteAll();
        db::ItemDetailsTable(&executor).deleteAll();
        // The category id alone is not unique, since the same id is stored for each order
        // category. With a shorter key, the later rows would overwrite the earlier ones.
        const db::ColumnSet key{table.catId(), table.orderCatType()};
        for (const db::PreparedRow& row : *rows)
            table.upsert(row, key);
    };
    co_await appDb().writeStagedInBackground(std::move(write), fetchedAt);
}

QCoro::Task<void> LocalDatabase::replaceCatalogueWithStaged(quint64 fetchedAt) {
    db::AppDatabase& d = appDb();
    const QPointer<db::AppDatabase> database(&d);
    // Has to follow the staged writes of items and details. What has not been staged by now is
    // missing from the menu that takes over.
    co_await d.replaceWithStagedInBackground(fetchedAt);
    if (!database)
        throw db::StorageError(
            QStringLiteral("The local database was closed before the menu was announced."));
    // All three tables are announced, because the whole catalogue has changed, and only after the
    // switch, so that readers who load again find the new menu.
    d.announceBackgroundWrite([&] {
        d.categoriesDao().replacedElsewhere();
        d.itemsDao().upsertedElsewhere();
        d.itemDetailsDao().upsertedElsewhere();
    });
}

QCoro::Task<void> LocalDatabase::discardStagedCatalogue() {
    // The live catalogue is not touched, so no table is announced and no check for a closed
    // database is needed afterwards.
    co_await appDb().discardStagedInBackground();
}

QCoro::Task<void>
LocalDatabase::updateCategoriesItemCountInBackground(QList<model::CategoryWithItemCount> counts,
                                                     QString orderCatType) {
    db::AppDatabase& d = appDb();
    const QPointer<db::AppDatabase> database(&d);
    // The counts and the order category are moved into the write, which runs on another thread and
    // must not refer to this coroutine's parameters.
    auto write = [counts = std::move(counts),
                  orderCatType = std::move(orderCatType)](db::Executor& executor) {
        // Paired by category id: the count list need not follow the stored order or hold every
        // category, and a position-based pairing would give counts to the wrong categories.
        const db::CategoriesTable table(&executor);
        for (const model::CategoryWithItemCount& count : counts)
            db::CategoriesDao::updateItemCount(table, count.catId, orderCatType, count.itemCount);
    };
    co_await d.writeInBackground(std::move(write));
    if (!database)
        throw db::StorageError(
            QStringLiteral("The local database was closed before the counts were announced."));
    // Counts are part of the category rows, so only the category table is announced. Items and
    // details have not changed.
    d.announceBackgroundWrite([&] { d.categoriesDao().replacedElsewhere(); });
}

void LocalDatabase::deleteAllCategories() {
    // Clears the categories alone. Items and details have their own calls, so emptying the whole
    // catalogue takes all three.
    appDb().categoriesDao().deleteAllCategories();
}

void LocalDatabase::deleteItems() {
    appDb().itemsDao().deleteAllItems();
}

void LocalDatabase::deleteAllItemDetails() {
    appDb().itemDetailsDao().deleteAllItemDetails();
}

// ---- Reading

QList<model::CategoryModel> LocalDatabase::getCategoriesFromHive(const QString& orderCatType) {
    QList<model::CategoryModel> out;
    // An order category with nothing stored gives an empty list, not an error.
    for (const db::Category& row : appDb().categoriesDao().getCategoriesByOrderType(orderCatType))
        out.push_back(categoryFromRow(row));
    return out;
}

QList<model::ItemModel> LocalDatabase::getItemsFromHive(const QString& catId,
                                                        const QString& orderCatType) {
    return itemsFromRows(appDb().itemsDao().getItemsByCategoryAndType(catId, orderCatType));
}

quint64 itemsWriteGeneration() {
    // Counts writes to the items table only. A list read earlier is still current as long as this
    // number equals the one noted with it; writes to categories or details do not move it.
    return appDb().writeGeneration(QStringLiteral("items"));
}

std::optional<ItemsReadAhead> readItemsAhead(const QString& catId, const QString& orderCatType) {
    const QString path = appDb().path();
    // The worker opens a connection of its own, which needs a database that lives in a file.
    // Without one there is nothing to read ahead, and the caller has to load the items the usual
    // way.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    ItemsReadAhead ahead;
    ahead.catId = catId;
    ahead.orderCatType = orderCatType;
    // Read before the worker starts: a write committed meanwhile moves it on and voids the list.
    ahead.generation = itemsWriteGeneration();
    // Path and keys are captured by copy, as the caller's references may be gone when the worker
    // runs. An error in there, such as a failed open, shows up when the future's result is taken.
    ahead.items = QtConcurrent::run([path, catId, orderCatType] {
        // A separate read-only connection, so the worker neither shares the application's
        // connection nor can change any data.
        db::Executor executor(
            std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READONLY));
        // Waits up to two seconds for a lock held by another connection before the read fails.
        executor.sqlite().setBusyTimeout(2000);
        const db::ItemsTable items(&executor);
        return itemsFromRows(db::ItemsDao::itemsByCategoryAndType(items, catId, orderCatType));
    });
    return ahead;
}

model::ItemModel LocalDatabase::getSpecificItemsByIdFromHive(const QString& itemId,
                                                             const QString& orderCatType) {
    const auto row = appDb().itemsDao().getItemByIdAndOrderType(itemId, orderCatType);
    // An unknown item gives the model's empty value and not an optional, so callers have to test
    // for that before they use the result.
    return row ? itemFromRow(*row) : model::ItemModel::empty();
}

model::ItemDetailsModel LocalDatabase::getItemDetailsFromHive(const QString& itemId,
                                                              const QString& orderCatType) {
    // Looked up by item and order category. The merchant id stored with the row plays no part in
    // the search and is only handed back in the result.
    const auto row = appDb().itemDetailsDao().getItemDetailByCompositeKey(itemId, orderCatType);
    if (row)
        return detailsFromRow(*row);
    model::ItemDetailsModel empty = model::ItemDetailsModel::empty();
    // The empty answer still names the order category that was asked for, so the caller can tell
    // which lookup found nothing.
    empty.orderCatType = orderCatType;
    return empty;
}

int LocalDatabase::getAllItemsLengthForTypedCategoriesFromHive(const QString& orderCatType) {
    return appDb().itemsDao().countItemsByOrderType(orderCatType);
}

QSet<QString> LocalDatabase::getCachedCategoryIdsFromHive(const QString& orderCatType) {
    return appDb().itemsDao().categoryIdsWithItems(orderCatType);
}

QList<model::ItemModel> LocalDatabase::getFilteredItemsFromHive(const QString& query,
                                                                bool barcodeSearch,
                                                                const QString& orderCatType) {
    qDebug().noquote() << "orderCatType in getFilteredItemsFromHive: " + orderCatType;
    db::ItemsDao& dao = appDb().itemsDao();
    // Both searches run on the calling thread and return the same kind of listing, so the barcode
    // flag changes only how items are matched and not what they look like.
    return itemsFromListings(barcodeSearch ? dao.searchItemsByBarcode(query, orderCatType)
                                           : dao.searchItems(query, orderCatType));
}

// Query and order category are taken by value, because the coroutine may still need them after its
// caller has gone on.
QCoro::Task<CachedItemHits> LocalDatabase::searchCachedItems(QString query, QString orderCatType) {
    qDebug().noquote() << "orderCatType in getFilteredItemsFromHive: " + orderCatType;
    db::AppDatabase& d = appDb();
    // A query the search index cannot handle is answered at once on this thread by the ordinary
    // search, with the items fully converted. The caller gets the same type either way.
    if (!db::ItemSearchIndex::canSearch(query))
        co_return CachedItemHits(itemsFromListings(d.itemsDao().searchItems(query, orderCatType)));
    const QPointer<db::AppDatabase> database(&d);
    QFuture<db::ItemHits> scan = d.itemsDao().searchItemsInBackground(query, orderCatType);
    db::ItemHits hits = co_await scan;
    // Checked before the items table is used again, since that object belongs to the database.
    // Without the check, a close during the scan would lead to a call on a destroyed object.
    if (!database)
        throw db::StorageError(
            QStringLiteral("The local database was closed before the search had answered."));
    // Done on this side of the wait, with the application's own database, and before the hits are
    // moved into the result.
    database->itemsDao().completeSearch(hits);
    co_return CachedItemHits(std::move(hits));
}

QList<model::ItemModel> LocalDatabase::getFilteredRetailItemsFromHive(const QString& query,
                                                                      bool barcodeSearch,
                                                                      const QString& orderCatType) {
    QList<model::ItemModel> out;
    // Guards against an item that the search returns more than once, for example from two
    // categories: the first one found is kept. Items without an id are dropped, as they could not
    // be compared.
    QSet<QString> seen;
    for (const model::ItemModel& item :
         getFilteredItemsFromHive(query, barcodeSearch, orderCatType)) {
        if (item.itemId.isEmpty() || seen.contains(item.itemId))
            continue;
        seen.insert(item.itemId);
        // An item without prices still gets one entry. The loop below would produce none for it,
        // and the item would vanish from the results.
        if (item.prices.isEmpty()) {
            out.push_back(item);
            continue;
        }
        // Makes one entry for each price, each holding just that price: an item with three sizes
        // appears three times. The item id is therefore not unique in the returned list, and an
        // entry is told apart by its price.
        for (const model::Price& price : item.prices)
            out.push_back(item.copyWith(std::nullopt, QList<model::Price>{price}));
    }
    return out;
}
