#pragma once

#include "api/api_response.h"
#include "data/items_read_ahead.h"
#include "model/category_model.h"
#include "model/item_model.h"
#include "providers/data_sync/data_sync_progress.h"
#include "utils/user_feedback.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace api {
class ApiClient;
}
class ConnectivityProvider;
class OrderProvider;

// How a catalogue reply reads: only status 200 counts, and then only whether "details" is a map
// holding "data" ("code" and "msg" are never read).
enum class CatalogueReply { Data, NoData, Failure };
CatalogueReply classifyCatalogueReply(const api::ApiResponse& reply);

// The currency sign of an item: the text of its first price's "formatted_discount_price" ("&#36;"
// when absent) up to the first ";" (with the ";"), or else up to the first blank, decoded; "$"
// for an item without prices. "&#36;12.50" and "$ 12.00" both give "$".
QString itemCurrencySignOf(const model::ItemModel& item);

// One category's item list decoded: the readable items, each filed under `catId`, with their
// item details (filed the same way) where the entry carried readable ones. Entries that are not
// maps, cannot be read or have no prices are left out and named in `skipped`; details that
// cannot be read leave their item in and are named too. Touches no shared state, so it runs on
// a worker thread.
struct ParsedItems {
    QList<model::ItemModel> items;
    QStringList skipped;
};
ParsedItems parseItems(const model::Json& data, const QString& catId);

// Cuts a list into consecutive groups of at most five, in order.
template <class T> QList<QList<T>> chunked(const QList<T>& list, qsizetype size = 5) {
    QList<QList<T>> out;
    for (qsizetype i = 0; i < list.size(); i += size)
        out.append(list.mid(i, size));
    return out;
}

// The catalogue the selling screens show: the categories of the order category in force, the
// items of the selected category and the details of the item opened last. The local database is
// its cache; the back end is asked only when the cache has nothing for a request.
class CatItemProvider : public QObject {
    Q_OBJECT
public:
    static inline const QString kCategoriesFailed = QStringLiteral(
        "Something went wrong while fetching categories. Please check internet connectivity & "
        "try again.");
    static inline const QString kItemsFailed = QStringLiteral(
        "Something went wrong while fetching items. Please check internet connectivity & try "
        "again.");
    static inline const QString kItemDetailsFailed = QStringLiteral(
        "Something went wrong while fetching item details. Please check internet connectivity & "
        "try again.");
    static inline const QString kItemCountFailed = QStringLiteral(
        "Something went wrong while updating categories item count. Please check internet "
        "connectivity & try again.");
    static inline const QString kRefreshFailed =
        QStringLiteral("Something went wrong while refreshing app data. Please try again.");
    static inline const QString kSyncStarted = QStringLiteral("Background Data Sync Started");
    static inline const QString kSyncCompleted = QStringLiteral("Data Sync Completed");
    // "Data sync finished: <n> of <planned> category downloads failed."
    static QString syncFailedText(int failed, int planned);
    static inline const QString kStoredMenuKept = QStringLiteral("The menu stored before is kept.");
    static inline const QString kMenuNotStored =
        QStringLiteral("The new menu could not be stored. The menu stored before is kept.");

    // What a refresh stage does; each handles and reports its own failures. An exception that
    // leaves one ends the refresh.
    using StageAction = std::function<QCoro::Task<void>()>;

    // order: the cart whose order category the catalogue follows.
    CatItemProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                    ConnectivityProvider& connectivity, OrderProvider* order,
                    QObject* parent = nullptr);

    const QList<model::CategoryModel>& categoryList() const { return m_categoryList; }
    const QList<model::ItemModel>& itemsList() const { return m_itemsList; }
    const QString& itemCurrencySign() const { return m_itemCurrencySign; }
    const QString& selectedItemIdForColor() const { return m_selectedItemIdForColor; }
    const model::ItemDetailsModel& itemDetails() const { return m_itemDetails; }
    const QString& variableQuantityController() const { return m_variableQuantityController; }
    void setVariableQuantityController(const QString& text) { m_variableQuantityController = text; }
    double variableQuantity() const { return m_variableQuantity; }
    void setVariableQuantity(double quantity) { m_variableQuantity = quantity; }
    bool isItemListEmpty() const { return m_isItemListEmpty; }
    int selectedCategoryIndex() const { return m_selectedCategoryIndex; }
    const QString& selectedCategoryId() const { return m_selectedCategoryId; }
    bool isLoadingCategories() const { return m_isLoadingCategories; }
    bool isLoadingItems() const { return m_isLoadingItems; }
    int itemsListVersion() const { return m_itemsListVersion; }

    // The categories of `orderType` ("phone", "dinein", "takeaway"): the cache first; the back
    // end when the cache is empty, or when a sync is forced while online. Received categories are
    // stored only on a forced or saving load.
    QCoro::Task<QList<model::CategoryModel>> getCategories(bool forceSync, bool isOnline,
                                                           QString orderType, bool saveAll,
                                                           bool isReloading = false);
    // What a load of the categories got: the categories that arrived (or were read from the
    // cache), and whether they and every category's items now replace the stored menu.
    struct CategoriesLoad {
        QList<model::CategoryModel> categories;
        bool menuReplaced = false;
    };
    // Fetches the categories and the items of every category for the three order categories and
    // replaces the stored menu with them, like a forced saving load, except that the new menu is
    // built beside the stored one and put in its place, in one transaction, only once everything
    // arrived and was stored: a failed fetch of categories or of any category's items keeps the
    // stored menu whole, and the screen shows it again.
    QCoro::Task<CategoriesLoad> replaceCatalogue(QString orderType);
    void selectCategory(int index, const QString& categoryId);
    QCoro::Task<void> selectCategoryAndFetchItems(int index, QString categoryId,
                                                  bool isReloading = false);
    QCoro::Task<QList<model::ItemModel>> getItems(QString categoryId, bool isReloading,
                                                  QString orderType);

    // Opens an item: its details become the empty details, then (when asked) those of the item
    // under the order category in force, from the cache or else from the back end; then a change
    // is announced. A later call overtakes an earlier one still waiting.
    QCoro::Task<void> selectItem(QString categoryId, QString itemId,
                                 bool shouldGetItemDetails = true);
    QCoro::Task<void> getItemDetails(QString categoryId, QString itemId, QString orderType);

    // Downloads the items and item details of every category for the three order types into the
    // cache, five categories at a time, reporting to the DataSyncProgress. A call while one runs
    // waits for that one instead of starting another.
    QCoro::Task<void> getAllItemsAndSaveThem(bool forceSync);
    // Stores the back end's item count of each category with the order type's cached categories.
    QCoro::Task<void> updateCategoriesItemCount(QString orderType);
    // Renews all local data stage by stage (tables, customers, merchant profile, payment options,
    // settings, menu). A call while one runs waits for that one.
    QCoro::Task<void> refreshAllLocalData();

    void setDataSyncProgress(DataSyncProgress* progress) { m_progress = progress; }
    void setStageAction(RefreshStage stage, StageAction action);
    // How long a finished download's progress stays shown (2 s).
    void setProgressHideDelay(std::chrono::milliseconds delay);
    bool isDownloading() const { return m_downloading; }
    bool isRefreshing() const { return m_refreshing; }

    void changeSelectedItemIdForColor(const QString& itemId);
    void changeItemsLoadingStatus(bool loading);
    // Stores the flag at once; the change is announced once the current event has been handled,
    // so that a screen being built is not rebuilt in the middle of it.
    void changeCatItemLoadingStatus(bool loading);
    void clearingCategoriesAndItems();
    // Forgets the catalogue on screen; announces nothing.
    void logout();
    // How many item lists getItems took from the first category's list read ahead.
    int itemsReadAheadTaken() const { return m_itemsReadAheadTaken; }

signals:
    void changed();
    void downloadFinished();
    void refreshFinished();

private:
    // Tests show item details that only a later load would bring.
    friend struct CatItemProviderTestAccess;

    // A new menu to download in place of the stored one: its categories, and the order category
    // whose stored categories the screen shows again when it cannot replace the stored menu.
    struct MenuReplacement {
        QList<model::CategoryModel> categories;
        QString orderType;
    };

    QString orderTypeInForce() const;
    QCoro::Task<CategoriesLoad> loadCategories(bool forceSync, bool isOnline, QString orderType,
                                               bool saveAll, bool isReloading,
                                               bool replaceCatalogue);
    // Without a replacement: the items of categoryList, stored as they arrive; true when every
    // fetch stored its items. With one: its items, staged and put in place of the stored menu
    // together with its categories once all of them arrived; true when the menu was replaced.
    QCoro::Task<bool> downloadAll(bool forceSync, std::optional<MenuReplacement> replacement);
    // The replacement's download, after the download that runs now, if any.
    QCoro::Task<bool> downloadReplacement(MenuReplacement replacement);
    // One category of one order type; true when its items were saved (`staged`: to the staged
    // menu). `fetchedAt` is the catalogue's wipe count when the download began: rows of a
    // download that a sign-out or a replaced menu overtook are not stored.
    QCoro::Task<bool> fetchCategory(QString catId, QString orderType, QString posKey,
                                    QString merchantId, quint64 fetchedAt, bool staged);
    // categoryList becomes the stored categories of the order type again (none when they cannot
    // be read); announced.
    void showStoredCategories(const QString& orderType);
    // The list read ahead for that category and order type, once, when nothing was written to
    // the items since it was read; none otherwise.
    std::optional<QList<model::ItemModel>> takeItemsReadAhead(const QString& catId,
                                                              const QString& orderType);
    // After a download: the first category is selected once its items have been read on a
    // worker, unless a later download or a selection made meanwhile overtook it.
    QCoro::Task<void> selectFirstCategoryWhenRead();
    QCoro::Task<void> runRefresh();

    feedback::UserFeedback& m_feedback;
    api::ApiClient& m_api;
    ConnectivityProvider& m_connectivity;
    QPointer<OrderProvider> m_order;

    QList<model::CategoryModel> m_categoryList;
    QList<model::ItemModel> m_itemsList;
    QString m_itemCurrencySign;
    QString m_selectedItemIdForColor;
    model::ItemDetailsModel m_itemDetails = model::ItemDetailsModel::empty();
    QString m_variableQuantityController;
    double m_variableQuantity = 0;
    bool m_isItemListEmpty = false;
    int m_selectedCategoryIndex = 0;
    QString m_selectedCategoryId;
    bool m_isLoadingCategories = false;
    bool m_isLoadingItems = false;
    int m_itemsListVersion = 0;

    // Tags of the latest items and item-details requests: an overtaken reply is cached only.
    quint64 m_itemsRequest = 0;
    quint64 m_detailsRequest = 0;
    // The first stored category's items, read on a worker while the home is being built so that
    // its first selection finds them decoded.
    std::optional<ItemsReadAhead> m_itemsAhead;
    int m_itemsReadAheadTaken = 0;
    // Tag of the latest selectFirstCategoryWhenRead.
    quint64 m_firstSelection = 0;

    QPointer<DataSyncProgress> m_progress;
    int m_fetchPlanned = 0;
    int m_fetchFinished = 0;
    int m_fetchFailed = 0;
    std::map<RefreshStage, StageAction> m_stageActions;
    QTimer m_hideProgress;
    bool m_downloading = false;
    bool m_refreshing = false;
};
