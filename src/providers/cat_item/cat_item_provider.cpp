/*
 * Loads the menu's categories, items and item details, from the cache on the device where it can
 * and from the back end otherwise, and keeps that cache filled. getItems serves one category for
 * the screen, while downloadAll fetches the categories for each of the three order types; both go
 * through requestItems, which decodes on a worker, and saveFetchedItems. Request counters keep an
 * overtaken request from changing what is shown. A replaced menu is staged beside the stored one
 * and swapped in only when no download failed. A full refresh runs the registered stage actions
 * first and the menu last.
 */
#include "providers/cat_item/cat_item_provider.h"

#include "api/api_client.h"
#include "api/background_pool.h"
#include "data/local_database.h"
#include "model/html_entities.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "utils/enums.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTimer>

#include <array>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcCatalogue, "pos.catalogue")

namespace {

constexpr auto kCodeVersion = "2.3";

// Braced lists inside coroutines trip this compiler; named arrays do not.
const std::array<OrderCategory, 3> kAllCategories = {OrderCategory::phone, OrderCategory::dinein,
                                                     OrderCategory::takeaway};
// The order in which runRefresh works through the stages. The menu is downloaded by this class
// itself; the other five run whatever action was registered for them.
const QList<RefreshStage> kRefreshStages = {
    RefreshStage::tables,         RefreshStage::customers, RefreshStage::merchantProfile,
    RefreshStage::paymentOptions, RefreshStage::settings,  RefreshStage::menu};

// Details texts shown in the message bars; a missing one fails the reply's reading.
QString detailsText(const api::ApiResponse& reply, const char* key) {
    model::requireObject(reply.details, "details");
    return model::readText(reply.details, key);
}

// The category a reply files its data under: its own "cat_id" (which must then be a text), or
// the one asked for. Filing under "" would hide the data from every later cache read.
QString replyCategoryId(const api::ApiResponse& reply, const QString& requested) {
    if (model::isAbsentOrNull(reply.details, "cat_id"))
        return requested;
    return model::readText(reply.details, "cat_id");
}

// Meant for a reply already classed as Failure: the last return is reached by elimination, so a
// good reply passed in would be described as having no map.
std::string describeFailure(const api::ApiResponse& reply) {
    if (!reply.hasAnswer())
        return reply.errorText.toStdString();
    if (reply.status != 200)
        return "status " + std::to_string(reply.status);
    return "a reply whose \"details\" is not a map";
}

// The parameters that each request in this provider carries; item requests put their own category,
// item and order type in front of them.
api::Params identityQuery(const QString& posKey, const QString& merchantId) {
    api::Params query;
    query.append({QStringLiteral("pos_keys"), posKey});
    query.append({QStringLiteral("merchant_id"), merchantId});
    query.append({QStringLiteral("code_version"), QString::fromLatin1(kCodeVersion)});
    return query;
}

// Errors cross from the worker as text, and the two weigh differently: `error` makes the whole
// request fail, while `prepareError` only stops the storing, so the items can still be shown.
struct WorkerResult {
    ParsedItems parsed;
    QString error; // set when the list could not be decoded at all
    LocalDatabase::PreparedItems prepared;
    QString prepareError; // set when the items cannot be stored
};

// One category's items from the back end. With data, the items are decoded on a worker and
// filed under the reply's category; the worker also makes their rows ready for the background
// write, so that the UI thread neither decodes, nor writes, nor frees them.
struct ItemsReply {
    // LocalDatabase::catalogueWipes() when the caller began asking: a wipe since then (a
    // sign-out, a replaced menu) keeps these rows from being stored.
    quint64 fetchedAt = 0;
    api::ApiResponse reply;
    CatalogueReply kind = CatalogueReply::Failure;
    // Set, like the fields after it, only when `kind` is Data.
    QString catId;
    ParsedItems parsed;
    LocalDatabase::PreparedItems prepared;
    QString prepareError;
};

// What the caller of requestItems needs of the decoded items: the items themselves (to show
// them), or only the rows to store and what was skipped.
enum class KeepItems { Yes, No };

// Decodes the list on a short-lived worker; the UI thread only waits. The signed-in merchant is
// read here, on the connection's thread, for the details that carry no merchant of their own.
// `body`, the answer's bytes, is only let go of there: freeing a large block costs the freeing
// thread its unmapping.
QCoro::Task<std::shared_ptr<WorkerResult>> decodeInBackground(model::Json data, QString catId,
                                                              QString orderType, KeepItems keep,
                                                              QByteArray body) {
    const LocalDatabase::MerchantIdRead merchant = LocalDatabase::readSignedInMerchantId();
    // Handed over by pointer: a result taken by value would be copied here and freed twice.
    QFuture<std::shared_ptr<WorkerResult>> future =
        QtConcurrent::run(&api::backgroundPool(), [data = std::move(data), catId = std::move(catId),
                                                   orderType = std::move(orderType), merchant, keep,
                                                   body = std::move(body)]() mutable {
            // Dropped before the decoding, so that the raw bytes are not held in memory beside the
            // items being built.
            body = QByteArray();
            auto result = std::make_shared<WorkerResult>();
            try {
                result->parsed = parseItems(data, catId);
            } catch (const std::exception& error) {
                result->error = QString::fromUtf8(error.what());
                return result;
            }
            // The items are complete, so the JSON tree can go before the rows are made from them.
            data = model::Json();
            try {
                result->prepared =
                    LocalDatabase::prepareItems(catId, result->parsed.items, orderType, merchant);
            } catch (const std::exception& error) {
                result->prepareError = QString::fromUtf8(error.what());
            }
            // The rows were already made from the items, so a download that shows nothing can drop
            // them here. `skipped` stays, because the caller logs it.
            if (keep == KeepItems::No)
                result->parsed.items.clear();
            return result;
        });
    std::shared_ptr<WorkerResult> result = co_await future;
    // Raised again on the waiting side, so callers handle an unreadable list in the same catch as
    // a failed request.
    if (!result->error.isEmpty())
        throw std::runtime_error(result->error.toStdString());
    co_return result;
}

// The texts are taken by value because they must outlive the waits; `api` is a reference and has
// to live until the task ends. `fetchedAt` comes from the caller, so that a wipe during the
// caller's own earlier waits counts too.
QCoro::Task<ItemsReply> requestItems(api::ApiClient& api, QString catId, QString orderType,
                                     QString posKey, QString merchantId, KeepItems keep,
                                     quint64 fetchedAt) {
    api::Params query;
    query.append({QStringLiteral("cat_id"), catId});
    query.append({QStringLiteral("order_type"), orderType});
    query += identityQuery(posKey, merchantId);
    ItemsReply out;
    out.fetchedAt = fetchedAt;
    out.reply = co_await api.get(QStringLiteral("/loadItemByCategory"), query);
    out.kind = classifyCatalogueReply(out.reply);
    if (out.kind == CatalogueReply::Data) {
        out.catId = replyCategoryId(out.reply, catId);
        model::Json data = std::move(out.reply.details["data"]);
        // A QByteArray shares its bytes by reference count. A share left in the reply could make
        // this thread the last owner, and so the one that frees the block.
        QByteArray body = std::move(out.reply.body);
        out.reply.body = QByteArray();
        const std::shared_ptr<WorkerResult> decoded = co_await decodeInBackground(
            std::move(data), out.catId, orderType, keep, std::move(body));
        out.parsed = std::move(decoded->parsed);
        out.prepared = std::move(decoded->prepared);
        out.prepareError = std::move(decoded->prepareError);
    }
    co_return out;
}

// The items of one category and their details, written in one transaction on the database's
// background connection. A details record that cannot be stored is logged and the next one is
// tried.
QCoro::Task<void> saveFetchedItems(ItemsReply& got, LocalDatabase::CatalogueCopy copy) {
    // The worker's storing error surfaces only here, by which time getItems has already put the
    // items in its list.
    if (!got.prepareError.isEmpty())
        throw std::runtime_error(got.prepareError.toStdString());
    // The rows are moved out, so a reply can be saved only once.
    co_await LocalDatabase::savePreparedItemsInBackground(std::move(got.prepared), got.fetchedAt,
                                                          copy);
}

void logSkipped(const QStringList& skipped) {
    for (const QString& line : skipped)
        qCWarning(lcCatalogue).noquote() << line;
}

} // namespace

// ---- Pure helpers

CatalogueReply classifyCatalogueReply(const api::ApiResponse& reply) {
    // A status other than 200 is a Failure even when the details are a readable map, so NoData is
    // left for a good answer that simply has no "data".
    if (!reply.hasAnswer() || reply.status != 200 || !reply.details.is_object())
        return CatalogueReply::Failure;
    // Only the key's presence counts. A "data" of null is still Data, and parseItems then refuses
    // it as not being a list.
    return reply.details.contains("data") ? CatalogueReply::Data : CatalogueReply::NoData;
}

// Takes the sign from the front of the first price's formatted text. "&#36;12.50" has its
// semicolon at index 4, so the first five characters, "&#36;", are decoded to "$". "Rs 12.50" has
// none and is cut at the blank, giving "Rs". A text with neither is used whole.
QString itemCurrencySignOf(const model::ItemModel& item) {
    if (item.prices.isEmpty())
        return QStringLiteral("$");
    const QString text =
        item.prices.first().formattedDiscountPrice.value_or(QStringLiteral("&#36;"));
    const int semicolon = text.indexOf(QLatin1Char(';'));
    // The semicolon is kept because it closes the entity that is to be decoded.
    if (semicolon >= 0)
        return model::decodeHtmlEntities(text.left(semicolon + 1));
    const int blank = text.indexOf(QLatin1Char(' '));
    return model::decodeHtmlEntities(blank < 0 ? text : text.left(blank));
}

// A bad entry costs only itself; the call throws only when the data is not a list. With four
// entries, a bare number, an item whose details alone are unreadable, an item without prices and a
// good item, the result holds two items and three lines in `skipped`.
ParsedItems parseItems(const model::Json& data, const QString& catId) {
    if (!data.is_array())
        throw model::TypeError(QStringLiteral("data"), QStringLiteral("list"),
                               model::kindName(data));
    ParsedItems out;
    out.items.reserve(qsizetype(data.size()));
    // Starts at -1 and is raised at the top of the loop, so that the `continue` statements cannot
    // put it out of step; the first entry is 0.
    qsizetype index = -1;
    for (const model::Json& entry : data) {
        ++index;
        if (!entry.is_object()) {
            out.skipped << QStringLiteral("Skipped item entry %1: not a map").arg(index);
            continue;
        }
        // Read before the item is decoded, so that a message can name an entry whose decoding
        // throws.
        const QString id = model::textForm(entry.value("item_id", model::Json()));
        model::ItemModel item;
        try {
            item = model::ItemModel::fromJson(entry);
        } catch (const std::exception& error) {
            // Unreadable details cost the item its details only.
            if (model::isAbsentOrNull(entry, "item_details")) {
                out.skipped << QStringLiteral("Skipped item ") + id + QStringLiteral(": ") +
                                   QString::fromUtf8(error.what());
                continue;
            }
            out.skipped << QStringLiteral("Error saving item_details for item ") + id +
                               QStringLiteral(": ") + QString::fromUtf8(error.what());
            // Second try on a copy without the details. If that works, the item is kept and has no
            // details; if it fails too, the item is left out and has two lines in the log.
            model::Json bare = entry;
            bare.erase("item_details");
            try {
                item = model::ItemModel::fromJson(bare);
            } catch (const std::exception& inner) {
                out.skipped << QStringLiteral("Skipped item ") + id + QStringLiteral(": ") +
                                   QString::fromUtf8(inner.what());
                continue;
            }
        }
        if (item.prices.isEmpty()) {
            out.skipped << QStringLiteral("Skipped item ") + id + QStringLiteral(": no prices");
            continue;
        }
        // The item and its details get the category they are filed under, whatever the entry
        // itself said.
        item.catId = catId;
        if (item.itemDetails)
            item.itemDetails->catId = catId;
        out.items.append(std::move(item));
    }
    return out;
}

// For example, syncFailedText(2, 30) gives "Data sync finished: 2 of 30 category downloads
// failed."
QString CatItemProvider::syncFailedText(int failed, int planned) {
    return QStringLiteral("Data sync finished: %1 of %2 category downloads failed.")
        .arg(failed)
        .arg(planned);
}

// ---- The provider

CatItemProvider::CatItemProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                                 ConnectivityProvider& connectivity, OrderProvider* order,
                                 QObject* parent)
    : QObject(parent)
    , m_feedback(feedback)
    , m_api(api)
    , m_connectivity(connectivity)
    , m_order(order) {
    // Started when a download ends, so the finished progress stays up for two seconds before -1, a
    // value outside the 0 to 1 that downloads report, takes its place.
    m_hideProgress.setSingleShot(true);
    m_hideProgress.setInterval(std::chrono::seconds(2));
    connect(&m_hideProgress, &QTimer::timeout, this, [this] {
        if (m_progress)
            m_progress->updateProgress(-1);
    });
}

// The name is sent to the back end and is also what the item cache is read by, so a fetch and the
// later read must use the same one. Without an order provider it is that of dinein.
QString CatItemProvider::orderTypeInForce() const {
    return lowerCaseName(m_order ? m_order->orderCategory() : OrderCategory::dinein);
}

// A later action for the same stage replaces the earlier one. One set for RefreshStage::menu is
// not run, because runRefresh handles that stage itself.
void CatItemProvider::setStageAction(RefreshStage stage, StageAction action) {
    m_stageActions[stage] = std::move(action);
}

void CatItemProvider::setProgressHideDelay(std::chrono::milliseconds delay) {
    m_hideProgress.setInterval(delay);
}

QCoro::Task<QList<model::CategoryModel>>
CatItemProvider::getCategories(bool forceSync, bool isOnline, QString orderType, bool saveAll,
                               bool isReloading) {
    const CategoriesLoad load = co_await loadCategories(forceSync, isOnline, std::move(orderType),
                                                        saveAll, isReloading, false);
    co_return load.categories;
}

// Asks for everything afresh with the loading flag on. The result's `menuReplaced` tells whether
// the new menu took the stored one's place.
QCoro::Task<CatItemProvider::CategoriesLoad> CatItemProvider::replaceCatalogue(QString orderType) {
    co_return co_await loadCategories(true, true, std::move(orderType), true, true, true);
}

QCoro::Task<CatItemProvider::CategoriesLoad>
CatItemProvider::loadCategories(bool forceSync, bool isOnline, QString orderType, bool saveAll,
                                bool isReloading, bool replaceCatalogue) {
    const QPointer<CatItemProvider> self(this);
    if (isReloading)
        changeCatItemLoadingStatus(true);
    CategoriesLoad load;
    QList<model::CategoryModel>& result = load.categories;
    // Only a forced sync while online passes over the cache. Without forceSync, cached categories
    // end the call here and the back end is not asked; with forceSync but not isOnline, they are
    // put in the list and the request is still tried below.
    if (!(forceSync && isOnline)) {
        try {
            result = LocalDatabase::getCategoriesFromHive(orderType);
        } catch (const std::exception& error) {
            qCWarning(lcCatalogue) << "category cache could not be read:" << error.what();
            result.clear();
        }
        m_categoryList = result;
        // Nothing is selected yet (the home's first build): the first category is the one the
        // home selects once it has drawn, so its items are read meanwhile.
        if (!result.isEmpty() && m_selectedCategoryId.isEmpty())
            m_itemsAhead = readItemsAhead(result.constFirst().catId, orderType);
        // Under forceSync the loading flag stays up, because the request still follows.
        if (!result.isEmpty() && !forceSync && isReloading)
            changeCatItemLoadingStatus(false);
        if (!result.isEmpty() && !forceSync)
            co_return load;
    }

    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return load;
        // Without a connection, whatever the cache gave is the answer, possibly an empty list, and
        // no message is shown.
        if (!m_connectivity.isConnected()) {
            if (isReloading)
                changeCatItemLoadingStatus(false);
            co_return load;
        }
        const api::Params query = identityQuery(user.posKey, user.merchantId);
        const api::ApiResponse reply = co_await m_api.get(QStringLiteral("/loadCategory"), query);
        if (!self)
            co_return load;
        switch (classifyCatalogueReply(reply)) {
        case CatalogueReply::Failure:
            throw std::runtime_error(describeFailure(reply));
        case CatalogueReply::Data: {
            const QList<model::CategoryModel> received =
                model::readRecordListAt<model::CategoryModel>(reply.details, "data",
                                                              &model::CategoryModel::fromJson);
            // Set before the download starts, because a plain download takes its categories from
            // this member.
            m_categoryList = received;
            result = received;
            if (replaceCatalogue) {
                // The stored menu stays in use, for selling offline too, until the new one has
                // arrived whole.
                m_itemsList.clear();
                emit changed();
                MenuReplacement replacement;
                replacement.categories = received;
                replacement.orderType = orderType;
                // When the replacement fails, the stored categories are put back into
                // m_categoryList, but load.categories still holds the received ones; menuReplaced
                // tells the two outcomes apart.
                load.menuReplaced = co_await downloadReplacement(std::move(replacement));
                if (!self)
                    co_return load;
                co_await updateCategoriesItemCount(orderType);
                if (!self)
                    co_return load;
            } else if (saveAll || forceSync) {
                // The same list is saved once for each order type, because the cache is read back
                // by order type.
                LocalDatabase::database().transaction([&] {
                    for (OrderCategory type : kAllCategories)
                        LocalDatabase::saveCategories(received, lowerCaseName(type));
                });
                co_await getAllItemsAndSaveThem(forceSync);
                if (!self)
                    co_return load;
                co_await updateCategoriesItemCount(orderType);
                if (!self)
                    co_return load;
            }
            if (isReloading)
                changeCatItemLoadingStatus(false);
            break;
        }
        case CatalogueReply::NoData: {
            // Both texts are read before any state changes: a reply that lacks one throws to the
            // catch below and leaves the item list as it was.
            const QString title = detailsText(reply, "title");
            const QString subTitle = detailsText(reply, "sub_title");
            m_itemsList.clear();
            m_isItemListEmpty = true;
            if (isReloading)
                changeCatItemLoadingStatus(false);
            m_feedback.showTitledMsg(title, subTitle);
            break;
        }
        }
    } catch (const std::exception& error) {
        // The exception may surface after a wait, so the object has to be checked here as well
        // before its members are used.
        if (!self)
            co_return load;
        qCWarning(lcCatalogue) << "categories could not be loaded:" << error.what();
        m_feedback.playSound(feedback::Sound::Failure);
        if (isReloading)
            changeCatItemLoadingStatus(false);
        m_feedback.showMsg(kCategoriesFailed);
    }
    co_return load;
}

std::optional<QList<model::ItemModel>>
CatItemProvider::takeItemsReadAhead(const QString& catId, const QString& orderType) {
    // The slot is emptied before any check, so a list read ahead is offered once; one for another
    // category or order type is simply dropped.
    std::optional<ItemsReadAhead> ahead = std::exchange(m_itemsAhead, std::nullopt);
    if (!ahead || ahead->catId != catId || ahead->orderCatType != orderType)
        return std::nullopt;
    // Not begun yet, the read runs here; begun, it is nearly done.
    ahead->items.waitForFinished();
    // A different generation means that items were written after this list was tagged, so it may
    // be out of date and the caller reads the cache instead.
    if (ahead->generation != itemsWriteGeneration())
        return std::nullopt;
    try {
        // result() throws again here whatever the read threw on its own thread; either catch then
        // sends the caller to the cache.
        QList<model::ItemModel> items = ahead->items.result();
        ++m_itemsReadAheadTaken;
        return items;
    } catch (const std::exception& error) {
        qCWarning(lcCatalogue) << "items read ahead could not be read:" << error.what();
    } catch (...) {
        qCWarning(lcCatalogue) << "items read ahead could not be read";
    }
    return std::nullopt;
}

// Needs a non-empty m_categoryList when called, as its first entry is taken unchecked.
QCoro::Task<void> CatItemProvider::selectFirstCategoryWhenRead() {
    const QPointer<CatItemProvider> self(this);
    // The two numbers catch different events during the wait: the first a newer run of this
    // function, the second a getItems call started by anyone else.
    const quint64 tag = ++m_firstSelection;
    const quint64 itemsRequest = m_itemsRequest;
    const QString catId = m_categoryList.constFirst().catId;
    // A large category's rows take longer to read and decode than a frame lasts.
    std::optional<ItemsReadAhead> ahead = readItemsAhead(catId, orderTypeInForce());
    if (ahead) {
        // A copy of the future shares its result. The wait needs its own, because the member may
        // be taken or reset in the meantime.
        QFuture<QList<model::ItemModel>> reading = ahead->items;
        m_itemsAhead = std::move(ahead);
        try {
            co_await reading;
        } catch (...) {
            // getItems reads the category itself when the list read ahead is no good.
        }
    } else {
        // Gives the event loop a turn, so that the selection does not run inside the caller.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    // Whatever was selected meanwhile was chosen after the download ended, and stays.
    if (!self || tag != m_firstSelection || itemsRequest != m_itemsRequest ||
        m_categoryList.isEmpty())
        co_return;
    // The category is read afresh from the list. If the first one changed during the wait, the
    // list read ahead no longer matches and getItems drops it.
    co_await selectCategoryAndFetchItems(0, m_categoryList.constFirst().catId);
}

// Selecting the same category again changes nothing and keeps its items. A real change empties the
// list at once, so that the old category's items are not shown under the new one.
void CatItemProvider::selectCategory(int index, const QString& categoryId) {
    if (index == m_selectedCategoryIndex && categoryId == m_selectedCategoryId)
        return;
    m_selectedCategoryIndex = index;
    m_selectedCategoryId = categoryId;
    m_itemsList.clear();
    m_isItemListEmpty = false;
    emit changed();
}

QCoro::Task<void> CatItemProvider::selectCategoryAndFetchItems(int index, QString categoryId,
                                                               bool isReloading) {
    selectCategory(index, categoryId);
    const QString orderType = orderTypeInForce();
    // Runs even when the selection did not change, so calling this for the selected category loads
    // its items again.
    co_await getItems(categoryId, isReloading, orderType);
}

QCoro::Task<QList<model::ItemModel>> CatItemProvider::getItems(QString categoryId, bool isReloading,
                                                               QString orderType) {
    const QPointer<CatItemProvider> self(this);
    // For example, a tap on one category takes tag 1 and a tap on the next takes tag 2. When the
    // first reply arrives, 1 no longer equals m_itemsRequest, so its items are stored but not
    // shown.
    const quint64 tag = ++m_itemsRequest;
    // Only the latest request shows what it got; an overtaken one only fills the cache.
    const auto isLatest = [&self, tag] { return self && tag == self->m_itemsRequest; };
    if (isReloading)
        changeItemsLoadingStatus(true);
    QList<model::ItemModel> result;
    try {
        std::optional<QList<model::ItemModel>> ahead = takeItemsReadAhead(categoryId, orderType);
        result = ahead ? std::move(*ahead) : LocalDatabase::getItemsFromHive(categoryId, orderType);
    } catch (const std::exception& error) {
        qCWarning(lcCatalogue) << "item cache could not be read:" << error.what();
        result.clear();
    }
    // Nothing has been awaited since the tag was taken, so this request is still the latest and
    // may write without asking isLatest.
    m_itemsList = result;
    ++m_itemsListVersion;
    if (!result.isEmpty()) {
        m_itemCurrencySign = itemCurrencySignOf(result.constFirst());
        m_isItemListEmpty = false;
        // Lowered even when this call did not raise it, because an overtaken request that raised
        // the flag leaves it to the latest one.
        changeItemsLoadingStatus(false);
        co_return result;
    }

    try {
        // Read before the first wait, so that a sign-out while the user is being read also keeps
        // these rows out of the cache.
        const quint64 fetchedAt = LocalDatabase::catalogueWipes();
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return result;
        ItemsReply got = co_await requestItems(m_api, categoryId, orderType, user.posKey,
                                               user.merchantId, KeepItems::Yes, fetchedAt);
        if (!self)
            co_return result;
        switch (got.kind) {
        case CatalogueReply::Failure:
            throw std::runtime_error(describeFailure(got.reply));
        case CatalogueReply::Data: {
            const ParsedItems& parsed = got.parsed;
            logSkipped(parsed.skipped);
            if (isLatest()) {
                m_itemsList = parsed.items;
                result = parsed.items;
                if (!parsed.items.isEmpty())
                    m_itemCurrencySign = itemCurrencySignOf(parsed.items.first());
            }
            // Comes after the items are in the list, so showing them does not wait for the write.
            // A write that fails goes to the catch below.
            co_await saveFetchedItems(got, LocalDatabase::CatalogueCopy::Stored);
            if (!isLatest())
                co_return parsed.items;
            // Nothing found in the cache and nothing from the back end either.
            m_isItemListEmpty = parsed.items.isEmpty();
            if (m_isItemListEmpty)
                m_feedback.playSound(feedback::Sound::Failure);
            break;
        }
        case CatalogueReply::NoData: {
            const QString title = detailsText(got.reply, "title");
            if (!isLatest())
                co_return result;
            m_itemsList.clear();
            m_isItemListEmpty = true;
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(title);
            break;
        }
        }
    } catch (const std::exception& error) {
        if (!isLatest())
            co_return result;
        qCWarning(lcCatalogue) << "items could not be loaded:" << error.what();
        // The failure may have come from storing, with the items already in the list, so the mark
        // follows the list instead of simply being set.
        m_isItemListEmpty = m_itemsList.isEmpty();
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kItemsFailed);
    }
    // An overtaken request skips this, so it cannot end the loading state of the one that replaced
    // it.
    if (isLatest())
        changeItemsLoadingStatus(false);
    co_return result;
}

QCoro::Task<void> CatItemProvider::selectItem(QString categoryId, QString itemId,
                                              bool shouldGetItemDetails) {
    const QPointer<CatItemProvider> self(this);
    // Emptied before the wait, so that the item opened earlier does not lend its details to this
    // one while they load.
    m_itemDetails = model::ItemDetailsModel::empty();
    // Whatever an earlier opening still waits for must not replace this one.
    ++m_detailsRequest;
    if (shouldGetItemDetails) {
        const QString orderType = orderTypeInForce();
        co_await getItemDetails(categoryId, itemId, orderType);
        if (!self)
            co_return;
    }
    // getItemDetails sets the details without a signal, so this is the one that announces them. It
    // also covers the case where no details were asked for and they stay empty.
    emit changed();
}

QCoro::Task<void> CatItemProvider::getItemDetails(QString categoryId, QString itemId,
                                                  QString orderType) {
    const QPointer<CatItemProvider> self(this);
    const quint64 tag = ++m_detailsRequest;
    const auto isLatest = [&self, tag] { return self && tag == self->m_detailsRequest; };
    model::ItemDetailsModel cached;
    try {
        cached = LocalDatabase::getItemDetailsFromHive(itemId, orderType);
    } catch (const std::exception& error) {
        qCWarning(lcCatalogue) << "item details cache could not be read:" << error.what();
        cached = model::ItemDetailsModel::empty();
        // Even an empty record carries the order type and, below, the category, so both are known
        // when nothing can be loaded.
        cached.orderCatType = orderType;
    }
    cached.catId = categoryId;
    m_itemDetails = cached;
    // A cached record counts as found only when it has an item id; a missing id and an empty one
    // both lead to the request below.
    if (!cached.itemId.value_or(QString()).isEmpty())
        co_return;

    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return;
        api::Params query;
        query.append({QStringLiteral("item_id"), itemId});
        query.append({QStringLiteral("cat_id"), categoryId});
        query.append({QStringLiteral("order_type"), orderType});
        query += identityQuery(user.posKey, user.merchantId);
        const api::ApiResponse reply =
            co_await m_api.get(QStringLiteral("/loadItemDetails"), query);
        if (!self)
            co_return;
        switch (classifyCatalogueReply(reply)) {
        case CatalogueReply::Failure:
            throw std::runtime_error(describeFailure(reply));
        case CatalogueReply::Data: {
            model::ItemDetailsModel details =
                model::ItemDetailsModel::fromJson(reply.details["data"]);
            details.catId = replyCategoryId(reply, categoryId);
            if (isLatest())
                m_itemDetails = details;
            // Stored even when a later request has taken over the screen, because the record is
            // still right for its own item. A throw here is reported as a failed load, though the
            // details may already be set.
            LocalDatabase::saveItemDetails(details, orderType);
            break;
        }
        case CatalogueReply::NoData: {
            const QString title = detailsText(reply, "title");
            const QString subTitle = detailsText(reply, "sub_title");
            if (!isLatest())
                co_return;
            m_itemDetails = model::ItemDetailsModel::empty();
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showTitledMsg(title, subTitle);
            break;
        }
        }
    } catch (const std::exception& error) {
        if (!isLatest())
            co_return;
        qCWarning(lcCatalogue) << "item details could not be loaded:" << error.what();
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kItemDetailsFailed);
    }
}

// ---- The background download

QCoro::Task<void> CatItemProvider::getAllItemsAndSaveThem(bool forceSync) {
    // A caller that comes during a download waits for that one to end instead of starting a
    // second; its own forceSync then has no effect.
    if (m_downloading) {
        co_await qCoro(this, &CatItemProvider::downloadFinished);
        co_return;
    }
    const QPointer<CatItemProvider> self(this);
    m_downloading = true;
    try {
        co_await downloadAll(forceSync, std::nullopt);
    } catch (const std::exception& error) {
        qCWarning(lcCatalogue) << "catalogue download stopped:" << error.what();
    }
    if (!self)
        co_return;
    // Lowered before the signal, because a replacement waiting in downloadReplacement tests the
    // flag again when it wakes; if it were still up, that caller would wait for another signal.
    m_downloading = false;
    emit downloadFinished();
}

QCoro::Task<bool> CatItemProvider::downloadReplacement(MenuReplacement replacement) {
    const QPointer<CatItemProvider> self(this);
    // Its categories must not be staged while another download still stages or stores.
    while (m_downloading) {
        // Tested in a loop because several callers may wake on the same signal, and the first to
        // go on raises the flag again.
        co_await qCoro(this, &CatItemProvider::downloadFinished);
        if (!self)
            co_return false;
    }
    m_downloading = true;
    // Copied out now, because `replacement` is moved away below and the order type is still needed
    // after a failure.
    const QString orderType = replacement.orderType;
    bool replaced = false;
    try {
        replaced = co_await downloadAll(true, std::move(replacement));
    } catch (const std::exception& error) {
        qCWarning(lcCatalogue) << "catalogue download stopped:" << error.what();
    }
    if (!self)
        co_return false;
    // downloadAll puts the stored categories back only near its end. A lost connection or a throw
    // gets here earlier, with m_categoryList still holding the new menu's categories.
    if (!replaced)
        showStoredCategories(orderType);
    m_downloading = false;
    emit downloadFinished();
    co_return replaced;
}

// Undoes the early switch made by loadCategories, which lists the new categories before they are
// stored. If the cache cannot be read, the list is left empty.
void CatItemProvider::showStoredCategories(const QString& orderType) {
    try {
        m_categoryList = LocalDatabase::getCategoriesFromHive(orderType);
    } catch (const std::exception& error) {
        qCWarning(lcCatalogue) << "category cache could not be read:" << error.what();
        m_categoryList.clear();
    }
    emit changed();
}

// Returns true for a plain download when no fetch failed, and for a replacement only when the new
// menu was actually swapped in. The caller raises m_downloading first, as the counters below are
// shared by the whole run.
QCoro::Task<bool> CatItemProvider::downloadAll(bool forceSync,
                                               std::optional<MenuReplacement> replacement) {
    if (!m_connectivity.isConnected())
        co_return false;
    const QPointer<CatItemProvider> self(this);
    // A new run owns the progress: the last run's pending hide must not blank it.
    m_hideProgress.stop();
    m_feedback.showMsg(kSyncStarted, feedback::kSuccessGreen);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return false;
    // Remembered here and passed to each fetch, so that the rows go to the staged copy and the
    // stored menu is not mixed with the new one.
    const bool staged = replacement.has_value();
    const QList<model::CategoryModel> categories =
        staged ? replacement->categories : m_categoryList;
    // The same number goes to the staging, to each fetch and to the final swap, so a wipe at any
    // point after this line can be told from it.
    const quint64 fetchedAt = LocalDatabase::catalogueWipes();
    // One fetch per category and order type: 12 categories make 36.
    m_fetchPlanned = 3 * int(categories.size());
    m_fetchFinished = 0;
    m_fetchFailed = 0;
    if (m_progress)
        m_progress->updateProgress(0);

    // When staging fails, the fetches are skipped but the run still goes to its end, so that the
    // staged rows are dropped, the stored categories come back and a message is shown.
    bool begun = true;
    if (staged) {
        try {
            co_await LocalDatabase::beginStagedCatalogue(categories, fetchedAt);
        } catch (const std::exception& error) {
            qCWarning(lcCatalogue) << "the new menu could not be staged:" << error.what();
            begun = false;
        }
        if (!self)
            co_return false;
    }

    for (OrderCategory category : kAllCategories) {
        if (!begun)
            break;
        const QString orderType = lowerCaseName(category);
        if (!forceSync) {
            // Skipped only when every category already has items of this type in the cache.
            QSet<QString> cached;
            // A failed read leaves the set empty, so the categories count as missing and the order
            // type is downloaded.
            try {
                cached = LocalDatabase::getCachedCategoryIdsFromHive(orderType);
            } catch (const std::exception& error) {
                qCWarning(lcCatalogue) << "item cache could not be read:" << error.what();
            }
            // All or nothing for one order type: with three categories and only two of them
            // cached, all three are fetched again.
            bool complete = true;
            for (const model::CategoryModel& c : categories)
                complete = complete && cached.contains(c.catId);
            if (complete)
                continue;
        }
        for (const QList<model::CategoryModel>& group : chunked(categories)) {
            // Started together; the next group waits until all of these have ended.
            std::vector<QCoro::Task<bool>> fetches;
            for (const model::CategoryModel& c : group)
                fetches.push_back(fetchCategory(c.catId, orderType, user.posKey, user.merchantId,
                                                fetchedAt, staged));
            // Awaited in starting order although they run side by side. The results need no look
            // here, since fetchCategory catches its own errors and counts failures in
            // m_fetchFailed.
            for (QCoro::Task<bool>& fetch : fetches)
                co_await fetch;
            if (!self)
                co_return false;
        }
    }

    // The new menu takes the stored one's place only whole; anything less leaves the stored one.
    bool replaced = false;
    if (staged) {
        // A single failed fetch is enough to drop the staged menu, because a swap would then lose
        // that category's items.
        if (begun && m_fetchFailed == 0) {
            try {
                co_await LocalDatabase::replaceCatalogueWithStaged(fetchedAt);
                replaced = true;
            } catch (const std::exception& error) {
                qCWarning(lcCatalogue) << "the new menu could not be stored:" << error.what();
            }
        } else {
            try {
                co_await LocalDatabase::discardStagedCatalogue();
            } catch (const std::exception& error) {
                qCWarning(lcCatalogue) << "the staged menu could not be dropped:" << error.what();
            }
        }
        if (!self)
            co_return false;
        if (!replaced)
            showStoredCategories(replacement->orderType);
    }

    // Not awaited: the selection goes on by itself while this run reports its end.
    if (!m_categoryList.isEmpty())
        selectFirstCategoryWhenRead();
    // Order types skipped as cached were planned but never counted as finished. With 10 categories
    // and one type skipped, the fetches stop at 20 of 30, and this brings the progress to its full
    // value.
    if (m_progress)
        m_progress->updateProgress(1);
    // A replacement can fail with no failed fetch, when staging or the swap went wrong; that case
    // gets kMenuNotStored. With failed fetches the message gives their number, and a replacement
    // adds that the stored menu was kept.
    if (m_fetchFailed == 0 && (!staged || replaced)) {
        m_feedback.playSound(feedback::Sound::Success2);
        m_feedback.showMsg(kSyncCompleted, feedback::kSuccessGreen);
    } else {
        m_feedback.playSound(feedback::Sound::Failure);
        if (m_fetchFailed == 0)
            m_feedback.showMsg(kMenuNotStored);
        else if (staged)
            m_feedback.showMsg(syncFailedText(m_fetchFailed, m_fetchPlanned) + QLatin1Char(' ') +
                               kStoredMenuKept);
        else
            m_feedback.showMsg(syncFailedText(m_fetchFailed, m_fetchPlanned));
    }
    m_hideProgress.start();
    co_return staged ? replaced : m_fetchFailed == 0;
}

// Handles its own failures, so one bad category neither stops its group nor the ones after it. The
// texts are taken by value because several of these run at once, each across its own waits.
QCoro::Task<bool> CatItemProvider::fetchCategory(QString catId, QString orderType, QString posKey,
                                                 QString merchantId, quint64 fetchedAt,
                                                 bool staged) {
    const QPointer<CatItemProvider> self(this);
    bool ok = false;
    try {
        ItemsReply got = co_await requestItems(m_api, catId, orderType, posKey, merchantId,
                                               KeepItems::No, fetchedAt);
        if (!self)
            co_return false;
        switch (got.kind) {
        case CatalogueReply::Failure:
            qCWarning(lcCatalogue).noquote()
                << QStringLiteral("Failed to fetch items for category %1 (Status Code: %2)")
                       .arg(catId)
                       .arg(got.reply.status);
            break;
        case CatalogueReply::NoData:
            // An empty category: nothing to store, and nothing went wrong.
            qCInfo(lcCatalogue).noquote() << "No items for category " + catId;
            ok = true;
            break;
        case CatalogueReply::Data: {
            logSkipped(got.parsed.skipped);
            // Awaited before `ok` is set, so a category that arrived but could not be written
            // counts as failed and also blocks a replacement.
            co_await saveFetchedItems(got, staged ? LocalDatabase::CatalogueCopy::Staged
                                                  : LocalDatabase::CatalogueCopy::Stored);
            ok = true;
            break;
        }
        }
    } catch (const std::exception& error) {
        qCWarning(lcCatalogue).noquote()
            << "Error fetching all items " + catId + ": " + QString::fromUtf8(error.what());
    }
    if (!self)
        co_return ok;
    // Counted whether the fetch worked or not, so the progress moves on after a failure too. With
    // 3 categories, 9 fetches are planned, and the fourth to end reports 4 / 9, about 0.44.
    ++m_fetchFinished;
    if (!ok)
        ++m_fetchFailed;
    if (m_progress && m_fetchPlanned > 0)
        m_progress->updateProgress(double(m_fetchFinished) / m_fetchPlanned);
    co_return ok;
}

QCoro::Task<void> CatItemProvider::updateCategoriesItemCount(QString orderType) {
    // Without a connection the counts are left as they are, and no message is shown.
    if (!m_connectivity.isConnected())
        co_return;
    const QPointer<CatItemProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return;
        const api::Params query = identityQuery(user.posKey, user.merchantId);
        const api::ApiResponse reply = co_await m_api.get(QStringLiteral("/getAllCategory"), query);
        if (!self)
            co_return;
        switch (classifyCatalogueReply(reply)) {
        case CatalogueReply::Failure:
            throw std::runtime_error(describeFailure(reply));
        case CatalogueReply::Data: {
            const QList<model::CategoryWithItemCount> counts =
                model::readRecordListAt<model::CategoryWithItemCount>(
                    reply.details, "data", &model::CategoryWithItemCount::fromJson);
            // The counts go to the database; m_categoryList is not changed here.
            co_await LocalDatabase::updateCategoriesItemCountInBackground(counts, orderType);
            break;
        }
        case CatalogueReply::NoData: {
            // Counts missing say nothing about the items on screen: they stay.
            const QString title = detailsText(reply, "title");
            const QString subTitle = detailsText(reply, "sub_title");
            m_feedback.showTitledMsg(title, subTitle);
            break;
        }
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        qCWarning(lcCatalogue) << "item counts could not be updated:" << error.what();
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kItemCountFailed);
    }
}

// ---- The staged refresh

QCoro::Task<void> CatItemProvider::refreshAllLocalData() {
    // A second caller joins the refresh in progress and returns when it ends, without running the
    // stages again.
    if (m_refreshing) {
        co_await qCoro(this, &CatItemProvider::refreshFinished);
        co_return;
    }
    const QPointer<CatItemProvider> self(this);
    m_refreshing = true;
    co_await runRefresh();
    if (!self)
        co_return;
    // Lowered before the signal, so that a slot reacting to the end can start a new refresh at
    // once.
    m_refreshing = false;
    emit refreshFinished();
}

QCoro::Task<void> CatItemProvider::runRefresh() {
    const QPointer<CatItemProvider> self(this);
    if (m_progress)
        m_progress->beginRefresh(kRefreshStages);
    // One try around all the stages: an action that throws ends the refresh, and the stages after
    // it, the menu among them, are not run.
    try {
        for (RefreshStage stage : kRefreshStages) {
            const bool menu = stage == RefreshStage::menu;
            if (m_progress) {
                m_progress->startRefreshStage(stage);
                // The other stages only report a small start and a full end. The menu gets no
                // fixed steps here, since downloadAll reports its progress as the fetches finish.
                if (!menu)
                    m_progress->updateRefreshStageProgress(0.05);
            }
            if (menu) {
                const QString orderType = orderTypeInForce();
                // The result is not looked at: the category loading and the download show their
                // own messages, and the stage is completed either way.
                co_await replaceCatalogue(orderType);
            } else {
                const auto action = m_stageActions.find(stage);
                // A stage without an action, or with an empty one, is passed through and marked
                // complete.
                if (action != m_stageActions.end() && action->second) {
                    // Run from a copy, so that replacing the action with setStageAction during the
                    // wait does not destroy the function being run.
                    const StageAction run = action->second;
                    co_await run();
                }
            }
            if (!self)
                co_return;
            if (m_progress) {
                if (!menu)
                    m_progress->updateRefreshStageProgress(1);
                m_progress->completeRefreshStage(stage);
            }
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        qCWarning(lcCatalogue).noquote()
            << "refreshAllLocalData failed: " + QString::fromUtf8(error.what());
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kRefreshFailed);
    }
    // Reached after success and after a caught failure alike, so the progress is not left in the
    // refresh state.
    if (m_progress)
        m_progress->endRefresh();
}

// ---- Flags and lists

void CatItemProvider::changeSelectedItemIdForColor(const QString& itemId) {
    m_selectedItemIdForColor = itemId;
    emit changed();
}

void CatItemProvider::changeItemsLoadingStatus(bool loading) {
    m_isLoadingItems = loading;
    emit changed();
}

void CatItemProvider::changeCatItemLoadingStatus(bool loading) {
    // The flag changes at once, but the signal waits for the next turn of the event loop, so
    // listeners do not run inside the caller. With `this` as context, the signal is dropped if the
    // provider is destroyed first.
    m_isLoadingCategories = loading;
    QTimer::singleShot(0, this, [this] { emit changed(); });
}

// Also drops the list read ahead, which belongs to the categories being removed. The selection and
// the loading flags stay as they are.
void CatItemProvider::clearingCategoriesAndItems() {
    m_categoryList.clear();
    m_itemsList.clear();
    m_itemsAhead.reset();
    emit changed();
}

// Resets the shown state for the next user but emits no signal, unlike clearingCategoriesAndItems.
void CatItemProvider::logout() {
    m_categoryList.clear();
    m_itemsList.clear();
    m_itemsAhead.reset();
    m_itemCurrencySign.clear();
    m_itemDetails = model::ItemDetailsModel::empty();
    m_isItemListEmpty = false;
    m_selectedCategoryIndex = 0;
    // An empty id also lets the next loadCategories read the first category's items ahead, which
    // it does only while nothing is selected.
    m_selectedCategoryId.clear();
    m_isLoadingCategories = false;
}

#include "moc_cat_item_provider.cpp"
