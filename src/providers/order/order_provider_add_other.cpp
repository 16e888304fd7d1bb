/*
 * Adds items to the cart in three ways: a variable-price add with an explicit line total, queued
 * retail adds, and a one-tap add that picks the price itself. The variable-price and retail adds
 * share a course: refuse while a payment runs, read the user, make sure a local cart id exists,
 * build the form body, pass the inventory guard, then either add locally or post to the back end.
 * Retail adds first go through a queue that runs them one at a time. The one-tap add selects the
 * item in the catalogue and then hands over to the variable-price or the ordinary add. These are
 * coroutines on an object that may be destroyed while they are suspended, so members are touched
 * after a wait only once a QPointer shows the object still exists.
 */
#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "model/number_text.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/order/add_completer.h"
#include "providers/order/order_provider_internal.h"
#include "providers/order/order_provider_util.h"
#include "providers/order/request_identity.h"
#include "providers/table/table_provider.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

// ---- The variable-price add

QCoro::Task<void> OrderProvider::addToCartVariablePriceItem(
    QString catId, QString cookingRef, QString itemId, double lineTotal, QString notes,
    QString amount, QString tableNo, std::optional<model::ItemDetailsModel> selectedItem,
    std::optional<model::ItemModel> itemModelSelectedItem, bool shouldGoBackTwice) {
    // Checked before the first suspension, so a refused add changes neither the cart id nor the
    // loading state.
    if (refuseChangeWhilePaying())
        co_return;
    const QPointer<OrderProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return;
        const QString localCartId = ensureLocalCartId();
        changeCartLoadingStatus(true);
        // The page closes before the table check below, so it is gone even when the add is then
        // refused for want of a table.
        if (shouldGoBackTwice && m_closeTopPage)
            m_closeTopPage();
        if (!mayAdd(user)) {
            m_feedback.playSound(feedback::Sound::Failure);
            changeCartLoadingStatus(false);
            m_feedback.showMsg(kSelectTableFirst);
            showSelectTablePopupAfterFrame();
            emit changed();
            co_return;
        }
        const api::Params query = addQueryParams(user);
        const QString path = addPath();

        // Details take precedence over the list item. If details are given but hold no prices, the
        // price stays empty; the list item's price is not used as a fallback.
        model::Price price = model::Price::empty();
        double discount = 0;
        if (selectedItem) {
            if (selectedItem->prices && !selectedItem->prices->isEmpty())
                price = selectedItem->prices->first();
            discount = cart::numberOr0(selectedItem->discount);
        } else if (itemModelSelectedItem) {
            if (!itemModelSelectedItem->prices.isEmpty())
                price = itemModelSelectedItem->prices.first();
            discount =
                cart::numberOr0(itemModelSelectedItem->discount.value_or(QStringLiteral("0.0")));
        }

        // The descriptor carries the total before discount: a lineTotal of 12.5 with a discount of
        // 1.5 is sent as 14. The amount is passed twice, as the quantity and as the optional
        // variable quantity that a plain retail add leaves unset.
        const api::Params body =
            addFormBody(itemId, catId, cookingRef, amount,
                        cart::priceDescriptor(model::numberText(lineTotal + discount), price),
                        amount, notes, selectedItem ? &*selectedItem : nullptr);

        const bool inStock = co_await guardInventoryForBody(body, localCartId);
        if (!self)
            co_return;
        // A refusal by the guard ends the add before anything is stored or posted, so only the
        // loading state has to be undone here.
        if (!inStock) {
            changeCartLoadingStatus(false);
            co_return;
        }

        if (shouldHandleCartLocally(user)) {
            // addToCartLocally has no parameter for the line total, so the member must hold it
            // before the call.
            m_variablePriceItemTotal = lineTotal;
            const bool added = addToCartLocally(
                catId, cookingRef, itemId,
                itemModelSelectedItem ? &*itemModelSelectedItem : nullptr, localCartId, notes,
                price, amount, selectedItem ? &*selectedItem : nullptr, tableNo);
            finishLocalAdd(added);
            co_return;
        }

        // Both pointers refer to by-value parameters, which live in the coroutine frame and so
        // stay valid while the request is awaited.
        const model::ItemDetailsModel* details = selectedItem ? &*selectedItem : nullptr;
        const model::ItemModel* item = itemModelSelectedItem ? &*itemModelSelectedItem : nullptr;
        const bool added =
            co_await sendAddAndReload(path, query, body, details, item, tableNo, false);
        if (!self)
            co_return;
        // The variable quantity and the selection are cleared only after a successful add; after a
        // failed one this method leaves them as they were.
        if (added) {
            if (m_catalogue) {
                m_catalogue->setVariableQuantityController(QString());
                m_catalogue->setVariableQuantity(0);
            }
            clearVariablesForNewItem();
        }
        emit changed();
    } catch (const std::exception& error) {
        // Logging needs no member, so it comes before the check; the feedback and loading calls
        // below do need the object.
        qCWarning(lcCart) << "adding a variable-priced item failed:" << error.what();
        if (!self)
            co_return;
        m_feedback.playSound(feedback::Sound::Failure);
        changeCartLoadingStatus(false);
        m_feedback.showMsg(kVariableAddException);
    }
}

// ---- Retail adds

QCoro::Task<void> OrderProvider::retailAddToCart(QString catId, model::ItemModel item,
                                                 QString itemId) {
    if (refuseChangeWhilePaying())
        co_return;
    // Held in a named value: a temporary living across the suspension is not safe with this
    // compiler's coroutines.
    const std::function<QCoro::Task<void>()> add = [this, catId, item, itemId] {
        return retailAdd(catId, item, itemId, false);
    };
    co_await runRetailAdd(add);
}

QCoro::Task<void> OrderProvider::retailAddToCartVariablePriceItem(QString catId,
                                                                  model::ItemModel item,
                                                                  QString itemId) {
    if (refuseChangeWhilePaying())
        co_return;
    // The lambda keeps its own copies of the arguments, because it may run much later, after
    // earlier scans have finished. It also holds a bare this, which is sound only because
    // runRetailAdd checks that the object exists before calling it.
    const std::function<QCoro::Task<void>()> add = [this, catId, item, itemId] {
        return retailAdd(catId, item, itemId, true);
    };
    co_await runRetailAdd(add);
}

QCoro::Task<void> OrderProvider::runRetailAdd(std::function<QCoro::Task<void>()> add) {
    // Scans arrive faster than the back end answers. Each waits for the one before it, so the
    // second sees the cart (and cart id) the first produced and neither is lost or doubled.
    auto mine = std::make_shared<cart::AddCompleter>();
    // The tail is read before this scan's own entry is pushed; the other way round the scan would
    // wait for itself. With scans A, B and C arriving together, B waits for A and C for B. The
    // shared pointer keeps the earlier completer alive even after it has left the queue.
    std::shared_ptr<cart::AddCompleter> previous =
        m_retailQueue.empty() ? nullptr : m_retailQueue.back();
    m_retailQueue.push_back(mine);
    // The scan after this one waits for `mine`, so it is completed on every path, also when the
    // window closed (and took this object) meanwhile.
    const QPointer<OrderProvider> self(this);
    if (previous)
        co_await previous->wait();
    if (self) {
        // Catching here lets control reach the completion below, so one failed add does not hold
        // up the scans queued behind it.
        try {
            co_await add();
        } catch (const std::exception& error) {
            qCWarning(lcCart) << "retail add failed:" << error.what();
        }
    }
    // Later scans may have been appended while this one ran, so the entry is found by identity
    // instead of being taken from an end. Once the last one is removed the queue is empty and the
    // next scan starts without waiting.
    if (self)
        m_retailQueue.erase(std::remove(m_retailQueue.begin(), m_retailQueue.end(), mine),
                            m_retailQueue.end());
    mine->complete();
}

// Performs one retail add for both kinds; the flag decides where the quantity comes from and how a
// failure is worded. It relies on runRetailAdd for its turn and handles standard exceptions
// itself, so a failed add normally ends as a message to the user.
QCoro::Task<void> OrderProvider::retailAdd(QString catId, model::ItemModel item, QString itemId,
                                           bool variable) {
    const QPointer<OrderProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return;
        const QString localCartId = ensureLocalCartId();
        if (variable && m_stopRetailSearch)
            m_stopRetailSearch();
        changeCartLoadingStatus(true);
        if (!variable && m_stopRetailSearch)
            m_stopRetailSearch();

        if (item.prices.isEmpty()) {
            // Nothing can be priced: say so and leave the cart as it was.
            m_feedback.playSound(feedback::Sound::Failure);
            changeCartLoadingStatus(false);
            m_feedback.showMsg(kNoPriceForRetail);
            co_return;
        }
        const model::Price price = item.prices.first();

        api::Params query = {{QStringLiteral("pos_keys"), user.posKey},
                             {QStringLiteral("merchant_id"), user.merchantId},
                             {QStringLiteral("pos_user_id"), user.posUserId},
                             {QStringLiteral("phone_order"),
                              m_isPhoneOrder ? QStringLiteral("1") : QStringLiteral("0")},
                             {QStringLiteral("is_retail"), QStringLiteral("1")}};
        const QString device = cart::deviceIdForUser(user);
        query.append({QStringLiteral("device_id"), device});
        query.append({QStringLiteral("device_uiid"), device});
        query.append({QStringLiteral("code_version"), QStringLiteral("2.3")});

        // A variable item takes its quantity from the price record: a variablePrice of "0.75" is
        // sent both as the quantity and as the variable quantity. A plain item sends "1" and
        // leaves the variable quantity unset.
        const api::Params body = addFormBody(
            itemId, catId, QString(), variable ? price.variablePrice : QStringLiteral("1"),
            cart::priceDescriptor(price.price.value_or(QString()), price),
            variable ? std::optional(price.variablePrice) : std::nullopt, QString(), nullptr);

        const bool inStock = co_await guardInventoryForBody(body, localCartId);
        if (!self)
            co_return;
        if (!inStock) {
            changeCartLoadingStatus(false);
            co_return;
        }

        // The catalogue may be showing another item, so its details are used only when their id
        // matches. They are copied into the frame, which keeps the pointer passed on below valid
        // across the request, whatever is selected meanwhile.
        std::optional<model::ItemDetailsModel> details;
        if (m_catalogue && m_catalogue->itemDetails().itemId.value_or(QString()) == itemId)
            details = m_catalogue->itemDetails();

        if (shouldHandleCartLocally(user)) {
            const bool added =
                addToCartLocally(catId, QString(), itemId, &item, localCartId, QString(), price,
                                 variable ? price.variablePrice : QStringLiteral("1"),
                                 details ? &*details : nullptr, QString());
            changeCartLoadingStatus(false);
            if (added) {
                m_feedback.playSound(feedback::Sound::Success);
                clearVariablesForNewItem();
            }
            co_return;
        }

        const api::ApiResponse reply =
            co_await m_api.postForm(QStringLiteral("/addToCartRetail"), query, body);
        if (!self)
            co_return;
        requireReadableAddReply(reply);
        if (isAddedToCart(reply)) {
            // The line is appended from the reply before the reload is started. loadCart is not
            // awaited, so this add, and with it the scan's place in the queue, does not wait for
            // asynchronous work in the reload.
            appendAddedLine(reply, details ? &*details : nullptr, &item);
            if (!variable)
                scheduleCartPersistence();
            loadCart(LoadCartOptions{.giveSucessSound = true, .isPhoneOrderLocal = m_isPhoneOrder});
            clearVariablesForNewItem();
        } else {
            handleAddReplyFailure(reply);
            if (!variable && reply.msg != kTableAlreadyActive && m_stopRetailSearch)
                m_stopRetailSearch();
        }
        emit changed();
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "retail add failed:" << error.what();
        if (!self)
            co_return;
        m_feedback.playSound(feedback::Sound::Failure);
        changeCartLoadingStatus(false);
        // A variable add shows the exception's own text, a plain one the fixed message.
        m_feedback.showMsg(variable ? QString::fromUtf8(error.what()) : kAddFailed);
    }
}

// ---- The one-tap add of the compact home

QCoro::Task<void> OrderProvider::maxHomeModeCombinedAddToCart(
    model::ItemModel item, std::optional<QString> searchCategoryId, bool isMobile) {
    if (refuseChangeWhilePaying())
        co_return;
    const AddOperation add = [this, item, searchCategoryId, isMobile] {
        return performMaxHomeModeCombinedAddToCart(item, searchCategoryId, isMobile);
    };
    co_await addToCartWithBlockingLoader(add);
}

// Ends in one of three ways: opening the product details without adding, a variable-price add, or
// an ordinary add of one. It has no handler of its own, so exceptions thrown here pass to whoever
// awaits it.
QCoro::Task<void> OrderProvider::performMaxHomeModeCombinedAddToCart(
    model::ItemModel item, std::optional<QString> searchCategoryId, bool isMobile) {
    if (m_catalogue)
        m_catalogue->changeSelectedItemIdForColor(item.itemId);
    m_feedback.playSound(feedback::Sound::Button);
    clearVariablesForNewItem();
    if (m_catalogue) {
        m_catalogue->setVariableQuantity(0);
        m_catalogue->setVariableQuantityController(QString());
    }
    // Assigned, not incremented: each tap starts again at one, whatever count was held for this
    // item.
    m_orderCartItemCount[item.itemId] = 1;

    // The details opened are those of the tapped item, under the category it was found in: the
    // search result's while searching, else the category on screen.
    const QString selectedCategory = m_catalogue ? m_catalogue->selectedCategoryId() : QString();
    if (m_catalogue) {
        const QPointer<OrderProvider> self(this);
        const QString selectionCategory = searchCategoryId.value_or(selectedCategory);
        co_await m_catalogue->selectItem(selectionCategory, item.itemId, item.singleItem == 1);
        if (!self)
            co_return;
    }

    // The selection above has been awaited by now, so the details page opens after the catalogue
    // has dealt with this item. Nothing is added to the cart on this path.
    if (item.singleItem == 1) {
        if (m_openProductDetails)
            m_openProductDetails();
        co_return;
    }
    if (item.prices.isEmpty())
        throw std::runtime_error("the item has no price");
    const model::Price first = item.prices.first();
    const QString shown = cart::unitPriceText(first);
    const QString currency = m_catalogue ? m_catalogue->itemCurrencySign() : QString();
    selectItemDeal(cart::dealLabel(first, currency), first.size.value_or(QString()),
                   shown.isEmpty() ? QStringLiteral("0.0") : shown, item.itemId, 0);

    // The item's own category wins. The fallback is the category read before selectItem was
    // awaited, so a change of selection during that wait does not affect it.
    const QString catId = item.catId.isEmpty() ? selectedCategory : item.catId;
    const QString tableNo = m_tables ? m_tables->selectedInactiveTable().id : QString();

    if (first.isVariablePrice()) {
        updateVariablePriceItemQuantity(cart::numberOr0(first.variablePrice), nullptr, &item);
        if (m_catalogue)
            m_catalogue->setVariableQuantityController(first.variablePrice);
        // Surrounding blanks are dropped before both checks: " 1.5 " goes on as "1.5", blanks
        // alone get the first message, and text such as "abc" gets the second. Either message ends
        // the tap without an add.
        const QString typed = first.variablePrice.trimmed();
        if (typed.isEmpty()) {
            m_feedback.showMsg(QStringLiteral("Please enter a valid quantity"));
            co_return;
        }
        if (!model::readRealNumber(typed)) {
            m_feedback.showMsg(QStringLiteral("Please enter a valid number format quantity"));
            co_return;
        }
        // With no details passed, the variable-price add takes both price and discount from the
        // tile.
        const std::optional<model::ItemDetailsModel> noDetails;
        const std::optional<model::ItemModel> tile = item;
        const QString cookingRef = m_selection.cookingRef();
        // Read after updateVariablePriceItemQuantity has run and passed by value, so later changes
        // to the member do not alter the total being added.
        const double lineTotal = m_variablePriceItemTotal;
        co_await addToCartVariablePriceItem(catId, cookingRef, item.itemId, lineTotal, QString(),
                                            typed, tableNo, noDetails, tile, false);
        co_return;
    }
    const std::optional<model::ItemDetailsModel> noDetails;
    const std::optional<model::ItemModel> tile = item;
    const QString size = m_selectedItemDealSize;
    const QString one = QStringLiteral("1");
    co_await addToCart(catId, QString(), item.itemId, QString(), one, size, tableNo, noDetails,
                       tile, false);
    Q_UNUSED(isMobile);
}
