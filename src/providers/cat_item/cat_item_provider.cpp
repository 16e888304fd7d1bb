#include "providers/cat_item/cat_item_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "model/html_entities.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "utils/enums.h"

#include <QLoggingCategory>
#include <QTimer>

#include <array>
#include <exception>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcCatalogue, "pos.catalogue")

namespace {

// The currency part of a price text such as "&#36;12.50": everything up to the first ";",
// with the ";", decoded.
QString signBeforeSemicolon(const QString& text) {
    const int end = text.indexOf(QLatin1Char(';'));
    const QString part = end < 0 ? text : text.left(end);
    return model::decodeHtmlEntities(part + QLatin1Char(';'));
}

// Braced lists inside coroutines trip this compiler; named arrays do not.
const std::array<OrderCategory, 3> kAllCategories = {OrderCategory::phone, OrderCategory::dinein,
                                                     OrderCategory::takeaway};

bool hasData(const api::ApiResponse& reply) {
    return reply.details.is_object() && reply.details.contains("data");
}

// Details texts shown in the message bars; a missing one fails the reply's reading.
QString detailsText(const api::ApiResponse& reply, const char* key) {
    model::requireObject(reply.details, "details");
    return model::readText(reply.details, key);
}

} // namespace

CatItemProvider::CatItemProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                                 ConnectivityProvider& connectivity, OrderProvider* order,
                                 QObject* parent)
    : QObject(parent)
    , m_feedback(feedback)
    , m_api(api)
    , m_connectivity(connectivity)
    , m_order(order) {}

QString CatItemProvider::orderTypeInForce() const {
    return lowerCaseName(m_order ? m_order->orderCategory() : OrderCategory::dinein);
}

QCoro::Task<QList<model::CategoryModel>>
CatItemProvider::getCategories(bool forceSync, bool isOnline, QString orderType, bool saveAll,
                               bool isReloading) {
    if (isReloading)
        changeCatItemLoadingStatus(true);
    QList<model::CategoryModel> result;
    if (!(forceSync && isOnline)) {
        try {
            result = LocalDatabase::getCategoriesFromHive(orderType);
        } catch (const std::exception& error) {
            qCWarning(lcCatalogue) << "category cache could not be read:" << error.what();
            result.clear();
        }
        m_categoryList = result;
        if (!result.isEmpty() && !forceSync && isReloading)
            changeCatItemLoadingStatus(false);
        if (!result.isEmpty() && !forceSync)
            co_return result;
    }

    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!m_connectivity.isConnected()) {
            if (isReloading)
                changeCatItemLoadingStatus(false);
            co_return result;
        }
        api::Params query;
        query.append({QStringLiteral("pos_keys"), user.posKey});
        query.append({QStringLiteral("merchant_id"), user.merchantId});
        query.append({QStringLiteral("code_version"), QStringLiteral("2.3")});
        const api::ApiResponse reply = co_await m_api.get(QStringLiteral("/loadCategory"), query);
        if (!reply.hasAnswer() || reply.status != 200)
            throw std::runtime_error(reply.hasAnswer() ? "status " + std::to_string(reply.status)
                                                       : reply.errorText.toStdString());
        if (hasData(reply)) {
            const QList<model::CategoryModel> received =
                model::readRecordListAt<model::CategoryModel>(reply.details, "data",
                                                              &model::CategoryModel::fromJson);
            m_categoryList = received;
            result = received;
            if (saveAll || forceSync) {
                for (OrderCategory type : kAllCategories)
                    LocalDatabase::saveCategories(received, lowerCaseName(type));
                // The full catalogue download and the item counts follow a saving load once
                // the background download exists.
            }
            if (isReloading)
                changeCatItemLoadingStatus(false);
        } else {
            const QString title = detailsText(reply, "title");
            const QString subTitle = detailsText(reply, "sub_title");
            m_itemsList.clear();
            m_isItemListEmpty = true;
            if (isReloading)
                changeCatItemLoadingStatus(false);
            m_feedback.showTitledMsg(title, subTitle);
        }
    } catch (const std::exception& error) {
        qCWarning(lcCatalogue) << "categories could not be loaded:" << error.what();
        m_feedback.playSound(feedback::Sound::Failure);
        if (isReloading)
            changeCatItemLoadingStatus(false);
        m_feedback.showMsg(kCategoriesFailed);
    }
    co_return result;
}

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
    co_await getItems(categoryId, isReloading, orderTypeInForce());
}

void CatItemProvider::setCurrencyFromCachedItems() {
    const model::ItemModel& first = m_itemsList.first();
    if (first.prices.isEmpty()) {
        m_itemCurrencySign = QStringLiteral("$");
        return;
    }
    const QString text =
        first.prices.first().formattedDiscountPrice.value_or(QStringLiteral("&#36;"));
    if (text.contains(QLatin1Char(';'))) {
        m_itemCurrencySign = signBeforeSemicolon(text);
        return;
    }
    const int blank = text.indexOf(QLatin1Char(' '));
    m_itemCurrencySign = model::decodeHtmlEntities(blank < 0 ? text : text.left(blank));
}

QCoro::Task<QList<model::ItemModel>> CatItemProvider::getItems(QString categoryId, bool isReloading,
                                                               QString orderType) {
    if (isReloading)
        changeItemsLoadingStatus(true);
    QList<model::ItemModel> result;
    try {
        m_itemsList.clear();
        m_itemsList += LocalDatabase::getItemsFromHive(categoryId, orderType);
        ++m_itemsListVersion;
        result = m_itemsList;
        if (!m_itemsList.isEmpty()) {
            setCurrencyFromCachedItems();
        } else {
            m_isItemListEmpty = true;
            m_feedback.playSound(feedback::Sound::Failure);
        }
        if (result.isEmpty()) {
            const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
            api::Params query;
            query.append({QStringLiteral("cat_id"), categoryId});
            query.append({QStringLiteral("order_type"), orderType});
            query.append({QStringLiteral("pos_keys"), user.posKey});
            query.append({QStringLiteral("merchant_id"), user.merchantId});
            query.append({QStringLiteral("code_version"), QStringLiteral("2.3")});
            const api::ApiResponse reply =
                co_await m_api.get(QStringLiteral("/loadItemByCategory"), query);
            if (!reply.hasAnswer() || reply.status != 200)
                throw std::runtime_error(reply.hasAnswer()
                                             ? "status " + std::to_string(reply.status)
                                             : reply.errorText.toStdString());
            if (hasData(reply)) {
                const QString replyCatId = model::readTextIfPresent(reply.details, "cat_id");
                const model::Json list = model::readList(reply.details, "data");
                QList<model::ItemModel> received;
                QString sign = m_itemCurrencySign;
                for (const model::Json& entry : list) {
                    model::requireObject(entry, "item");
                    model::ItemModel item = model::ItemModel::fromJson(entry);
                    if (item.prices.isEmpty())
                        throw std::runtime_error("an item without prices");
                    item.catId = replyCatId;
                    sign = signBeforeSemicolon(item.prices.first().formattedDiscountPrice.value_or(
                        QStringLiteral("&#36")));
                    received.append(std::move(item));
                }
                m_itemCurrencySign = sign;
                m_itemsList = received;
                result = received;
                LocalDatabase::saveItems(replyCatId, received, orderType);
                for (const model::Json& entry : list) {
                    if (!entry.contains("item_details") || entry["item_details"].is_null())
                        continue;
                    try {
                        model::ItemDetailsModel details =
                            model::ItemDetailsModel::fromJson(entry["item_details"]);
                        details.catId = replyCatId;
                        LocalDatabase::saveItemDetails(details, orderType);
                    } catch (const std::exception& error) {
                        qCWarning(lcCatalogue).noquote()
                            << "Error saving item_details for item " +
                                   model::textForm(entry.value("item_id", model::Json())) + ": " +
                                   QString::fromUtf8(error.what());
                    }
                }
            } else {
                const QString title = detailsText(reply, "title");
                m_itemsList.clear();
                m_isItemListEmpty = true;
                m_feedback.playSound(feedback::Sound::Failure);
                m_feedback.showMsg(title);
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcCatalogue) << "items could not be loaded:" << error.what();
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kItemsFailed);
    }
    changeItemsLoadingStatus(false);
    co_return result;
}

void CatItemProvider::changeSelectedItemIdForColor(const QString& itemId) {
    m_selectedItemIdForColor = itemId;
    emit changed();
}

void CatItemProvider::changeItemsLoadingStatus(bool loading) {
    m_isLoadingItems = loading;
    emit changed();
}

void CatItemProvider::changeCatItemLoadingStatus(bool loading) {
    m_isLoadingCategories = loading;
    QTimer::singleShot(0, this, [this] { emit changed(); });
}

void CatItemProvider::clearingCategoriesAndItems() {
    m_categoryList.clear();
    m_itemsList.clear();
    emit changed();
}

void CatItemProvider::logout() {
    m_categoryList.clear();
    m_itemsList.clear();
    m_itemCurrencySign.clear();
    m_itemDetails = model::ItemDetailsModel::empty();
    m_isItemListEmpty = false;
    m_selectedCategoryIndex = 0;
    m_selectedCategoryId.clear();
    m_isLoadingCategories = false;
}
