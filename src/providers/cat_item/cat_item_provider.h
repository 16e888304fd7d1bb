#pragma once

#include "model/category_model.h"
#include "model/item_model.h"
#include "utils/user_feedback.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace api {
class ApiClient;
}
class ConnectivityProvider;
class OrderProvider;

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
    void selectCategory(int index, const QString& categoryId);
    QCoro::Task<void> selectCategoryAndFetchItems(int index, QString categoryId,
                                                  bool isReloading = false);
    QCoro::Task<QList<model::ItemModel>> getItems(QString categoryId, bool isReloading,
                                                  QString orderType);

    void changeSelectedItemIdForColor(const QString& itemId);
    void changeItemsLoadingStatus(bool loading);
    // Stores the flag at once; the change is announced once the current event has been handled,
    // so that a screen being built is not rebuilt in the middle of it.
    void changeCatItemLoadingStatus(bool loading);
    void clearingCategoriesAndItems();
    // Forgets the catalogue on screen; announces nothing.
    void logout();

signals:
    void changed();

private:
    // Tests show item details that only a later load would bring.
    friend struct CatItemProviderTestAccess;

    QString orderTypeInForce() const;
    void setCurrencyFromCachedItems();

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
};
