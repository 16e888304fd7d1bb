/*
 * Carries a chosen item from the product page into the cart. The selection methods pass each tap
 * or keystroke to m_selection and copy its running price into m_cartItemPrice;
 * addFromProductDetails then validates the choice and packs it into an operation. A queue runs
 * such operations one at a time behind a blocking overlay, and addToCart checks the user, the
 * price and the stock before it either builds a locally stored line or posts the add and reloads
 * the cart. The selection has to survive until the line is built, because addons and price are
 * read from it late, so it is cleared only after a successful add. Coroutines that go on using the
 * provider after a suspension first test a QPointer to it.
 */
#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "model/money.h"
#include "model/number_text.h"
#include "model/uuid.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/inventory/inventory_provider.h"
#include "providers/order/add_completer.h"
#include "providers/order/order_provider_internal.h"
#include "providers/order/order_provider_util.h"
#include "providers/order/product_selection.h"
#include "providers/order/request_identity.h"
#include "providers/table/table_provider.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

using model::Json;

namespace {

// These texts are compared exactly with the message in the server's reply, so changing one changes
// how a reply is classified, not just what is displayed.
const QString kDetailsOutOfStock = QStringLiteral("Out of stock");
const QString kAddedToCart = QStringLiteral("Added to cart");

// The first entry of that size wins. An entry without a size counts as an empty name, so an empty
// size finds the price of an item that has no sizes.
std::optional<model::Price> priceOfSize(const QList<model::Price>& prices, const QString& size) {
    for (const model::Price& price : prices) {
        if (price.size.value_or(QString()) == size)
            return price;
    }
    return std::nullopt;
}

// The price of `chosen`'s size (by its id, else by its name) among the item's prices in another
// order category.
std::optional<model::Price> priceOfSameSize(const model::ItemDetailsModel& details,
                                            const model::Price& chosen) {
    const QList<model::Price> prices = details.prices.value_or(QList<model::Price>());
    // A chosen id that matches none of the prices does not end the search: it falls through to the
    // comparison by name.
    if (chosen.sizeId) {
        for (const model::Price& price : prices)
            if (price.sizeId == chosen.sizeId)
                return price;
    }
    return priceOfSize(prices, chosen.size.value_or(QString()));
}

} // namespace

// Until a provider is set, guardInventoryForBody lets adds through unchecked.
void OrderProvider::setInventoryProvider(InventoryProvider* inventory) {
    m_inventory = inventory;
}

// ---- Choosing an item

void OrderProvider::selectItemDeal(const QString& label, const QString& size,
                                   const QString& unitPriceText, const QString& itemId,
                                   int entryIndex) {
    // The size is kept here as well as in m_selection because addFromProductDetails sends this
    // text, while the entry index serves chosenPriceEntry to tell apart entries with the same size
    // name.
    m_selectedItemDeal = label;
    m_selectedItemDealSize = size;
    m_selection.chooseEntry(itemId, entryIndex, unitPriceText);
    // The running price has to be copied again after each change of the selection: appendAddedLine
    // takes the line total from this copy, not from m_selection.
    m_cartItemPrice = m_selection.runningPrice();
    emit changed();
}

void OrderProvider::adjustItemDetailsQuantity(bool increment) {
    m_selection.stepQuantity(increment);
    m_cartItemPrice = m_selection.runningPrice();
    emit changed();
}

void OrderProvider::selectItemCookingRef(const QString& cookingRef) {
    m_selection.setCookingRef(cookingRef);
    emit changed();
}

// The unit price comes from the first price entry of the details. The item model is consulted only
// when no details are passed at all, so details with an empty price list lead to the empty price
// even if the item model has one.
void OrderProvider::updateVariablePriceItemQuantity(double amount,
                                                    const model::ItemDetailsModel* item,
                                                    const model::ItemModel* itemModelItem) {
    model::Price price = model::Price::empty();
    if (item && item->prices && !item->prices->isEmpty())
        price = item->prices->first();
    else if (!item && itemModelItem && !itemModelItem->prices.isEmpty())
        price = itemModelItem->prices.first();
    // The typed quantity must be set before the next reads, since both the variable part and the
    // running price are taken from the selection it updates.
    m_selection.setTypedQuantity(price.variableUnitPrice(), amount);
    m_variablePriceItemTotal = m_selection.variablePart();
    m_cartItemPrice = m_selection.runningPrice();
    if (m_catalogue)
        m_catalogue->setVariableQuantity(m_selection.typedQuantity());
    emit changed();
}

// The raw text goes to the catalogue and the parsed value to the price even when the text is
// refused, so the displayed total follows the field; the refusal only adds a message afterwards.
void OrderProvider::applyTypedQuantity(const QString& text, const model::ItemDetailsModel& item) {
    if (m_catalogue)
        m_catalogue->setVariableQuantityController(text);
    const cart::TypedQuantity typed = cart::readTypedQuantity(text);
    updateVariablePriceItemQuantity(typed.value, &item);
    if (typed.refusal)
        m_feedback.showMsg(*typed.refusal);
}

void OrderProvider::selectAddonItemIndexSaving(int index, int checkboxGridIndex,
                                               int addonSubItemQty, const QString& price,
                                               bool isOnlyOneSelectable, bool shouldBeRemoved,
                                               bool shouldUpdateQty, int subItemMaxAllowed) {
    // The selection itself decides whether the addon fits. Reaching the limit gives a sound and a
    // message but no early return, so the price is copied and listeners are told in either case.
    const cart::ProductSelection::AddonOutcome outcome = m_selection.selectAddon(
        index, checkboxGridIndex, addonSubItemQty, price, isOnlyOneSelectable, shouldBeRemoved,
        shouldUpdateQty, subItemMaxAllowed);
    if (outcome == cart::ProductSelection::AddonOutcome::limitReached) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kAddonLimitReached);
    }
    m_cartItemPrice = m_selection.runningPrice();
    emit changed();
}

std::optional<model::Price> OrderProvider::chosenPriceEntry(const QList<model::Price>& prices,
                                                            const QString& itemId,
                                                            const QString& size) const {
    // The stored index is used only if it belongs to this item, lies inside the list and still
    // points at the requested size. It matters when a size name occurs twice: with "Large" at
    // positions 0 and 2 and index 2 chosen, this returns entry 2, where the search by name would
    // return entry 0.
    const int index = m_selection.entryIndex();
    if (m_selection.itemId() == itemId && index >= 0 && index < prices.size() &&
        prices[index].size.value_or(QString()) == size)
        return prices[index];
    return priceOfSize(prices, size);
}

// The arguments are taken by value because the coroutine can stay suspended long after its caller
// has returned. Size, quantity, note and table are copied into the operation here, whereas
// addToCart looks up the price entry and the addons in m_selection when the operation runs.
QCoro::Task<void> OrderProvider::addFromProductDetails(model::ItemDetailsModel details,
                                                       QString typedText, QString notes) {
    if (refuseChangeWhilePaying())
        co_return;
    if (isAddToCartBlocked())
        co_return;
    m_feedback.playSound(feedback::Sound::Button);
    // A refused add stops before anything is queued, so no overlay appears and the selection stays
    // as it was.
    if (const std::optional<cart::AddRefusal> refusal = validateAdd(details, typedText)) {
        if (refusal->failureSound)
            m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(refusal->message);
        co_return;
    }
    // The item's own category wins; the category open in the catalogue is only a fallback, and
    // without a catalogue the id stays empty.
    const QString catId = !details.catId.isEmpty() ? details.catId
                          : m_catalogue            ? m_catalogue->selectedCategoryId()
                                                   : QString();
    const QString itemId = details.itemId.value_or(QString());
    const QString tableNo = m_tables ? m_tables->selectedInactiveTable().id : QString();
    const QString cookingRef = m_selection.cookingRef();
    const QString note = notes.trimmed();
    AddOperation operation;
    if (cart::isVariablePriced(details)) {
        // The line total goes with the amount sent, whatever the last keystroke left behind.
        const QString amount = typedText.trimmed();
        updateVariablePriceItemQuantity(cart::readTypedQuantity(amount).value, &details);
        // Copied right after the recalculation, because the member may hold another total by the
        // time the queued operation runs.
        const double lineTotal = m_variablePriceItemTotal;
        operation = [this, catId, cookingRef, itemId, lineTotal, note, amount, tableNo, details] {
            return addToCartVariablePriceItem(catId, cookingRef, itemId, lineTotal, note, amount,
                                              tableNo, details, std::nullopt);
        };
    } else {
        const QString quantity = model::wholeText(m_selection.quantity());
        const QString size = m_selectedItemDealSize;
        operation = [this, catId, cookingRef, itemId, note, quantity, size, tableNo, details] {
            return addToCart(catId, cookingRef, itemId, note, quantity, size, tableNo, details,
                             std::nullopt);
        };
    }
    co_await addToCartWithBlockingLoader(operation);
}

// ---- The add queue

QCoro::Task<void> OrderProvider::addToCartWithBlockingLoader(AddOperation operation) {
    // Checked here as well as in addFromProductDetails, so that callers who bring their own
    // operation are held to the same rule.
    if (refuseChangeWhilePaying())
        co_return;
    if (isAddToCartBlocked())
        co_return;
    // Shared between the waiting caller and the queued work, so it outlives whichever of them
    // finishes first.
    auto completer = std::make_shared<cart::AddCompleter>();
    // Set by the overlay's callback and read at the end of runQueuedAdd, to tell whether the
    // closing steps have already been done.
    auto forced = std::make_shared<bool>(false);
    // The window may close while an add runs: from then on nothing here touches this object, and
    // the waiting caller is still released.
    const QPointer<OrderProvider> guard(this);
    // The lambda is no coroutine itself: it only starts runQueuedAdd, whose by-value parameters
    // live in its own frame. That is why the lambda's captures need not outlive the call.
    m_addToCartQueue.push_back([this, guard, operation = std::move(operation), completer, forced] {
        return runQueuedAdd(guard, operation, completer, forced);
    });
    // Deliberately not awaited. If a loop is already running, this call returns at once and that
    // loop picks up the new entry; the caller waits for its own add through the completer instead
    // of for the whole queue.
    processAddToCartQueue();
    co_await completer->wait();
}

// Runs one operation under the overlay and releases the waiting caller exactly where the add ends,
// or earlier if the overlay's callback fires. That callback does not cancel the operation, which
// is still awaited, so the next queued add does not overlap with it.
QCoro::Task<void> OrderProvider::runQueuedAdd(QPointer<OrderProvider> self, AddOperation operation,
                                              std::shared_ptr<cart::AddCompleter> completer,
                                              std::shared_ptr<bool> forced) {
    m_isBlockingAddLoaderShown = true;
    emit changed();
    // The callback captures only the QPointer and the shared state, not the raw object, because it
    // may be called after the provider is gone; the caller is released even then.
    m_feedback.showBlockingLoadingOverlay([self, completer, forced] {
        *forced = true;
        if (self) {
            self->m_isBlockingAddLoaderShown = false;
            emit self->changed();
        }
        completer->complete();
    });
    co_await m_feedback.waitForLoadingPopupFrame();
    if (self) {
        // Errors stop here. If one escaped, the completer would not be completed and the catch in
        // processAddToCartQueue would end the loop with other adds still waiting.
        try {
            co_await operation();
        } catch (const std::exception& error) {
            qCWarning(lcCart) << "error in add-to-cart operation:" << error.what();
        } catch (...) {
            qCWarning(lcCart) << "error in add-to-cart operation: unknown";
        }
    }
    if (!self) {
        completer->complete();
        co_return;
    }
    // When the callback has run, the flag is already cleared and the caller released, so the
    // closing steps are skipped.
    if (!*forced) {
        m_feedback.hideBlockingLoadingOverlay();
        m_isBlockingAddLoaderShown = false;
        emit changed();
        completer->complete();
    }
}

QCoro::Task<void> OrderProvider::processAddToCartQueue() {
    // Lets a single loop run at a time, which is what keeps adds in the order they were queued and
    // stops two of them from changing the cart together.
    if (m_isProcessingAddToCartQueue)
        co_return;
    m_isProcessingAddToCartQueue = true;
    const QPointer<OrderProvider> self(this);
    try {
        // The condition is tested again after each add, so entries pushed during a suspension are
        // handled by this same loop.
        while (!m_addToCartQueue.empty()) {
            // Off the queue before it runs: the queue holds only the adds still waiting.
            AddOperation next = std::move(m_addToCartQueue.front());
            m_addToCartQueue.pop_front();
            co_await next();
            // Once the provider is gone its queue and flag are gone too, so the loop leaves
            // without touching either.
            if (!self)
                co_return;
        }
    } catch (...) {
        qCWarning(lcCart) << "add-to-cart queue stopped by an error";
    }
    // Also reached after an exception; a flag left set would make later calls return at once and
    // no add would run again.
    if (self)
        m_isProcessingAddToCartQueue = false;
}

// ---- Shared pieces of the adds

api::Params OrderProvider::addQueryParams(const model::UserDetailsModel& user) const {
    api::Params query = {{QStringLiteral("pos_keys"), user.posKey},
                         {QStringLiteral("merchant_id"), user.merchantId},
                         {QStringLiteral("pos_user_id"), user.posUserId},
                         {QStringLiteral("phone_order"),
                          m_isPhoneOrder ? QStringLiteral("1") : QStringLiteral("0")}};
    // A waiter's add carries the table id whenever tables are available. For other users it is
    // sent only if the selected name differs from the placeholder entry.
    if (m_tables &&
        (user.isWaiter() || m_tables->selectedInactiveTableName() != TableProvider::kSelectATable))
        query.append({QStringLiteral("table_number"), m_tables->selectedInactiveTable().id});
    // The same id is sent under two keys, so both have to be kept in step.
    const QString device = cart::deviceIdForUser(user);
    query.append({QStringLiteral("device_id"), device});
    query.append({QStringLiteral("device_uiid"), device});
    query.append({QStringLiteral("code_version"), QStringLiteral("2.3")});
    // Left out while no cart is known, as on a first add. The id in the reply is then stored by
    // appendAddedLine and goes along with the next request.
    if (m_currentCartId && !m_currentCartId->isEmpty())
        query.append({QStringLiteral("cart_id"), *m_currentCartId});
    return query;
}

// Turns the selected addons, held as positions, into form keys. Positions that do not exist in
// these details are skipped rather than sent.
void OrderProvider::appendAddonKeys(api::Params& body,
                                    const model::ItemDetailsModel& details) const {
    const QList<model::AddonItem> groups = details.addonItem.value_or(QList<model::AddonItem>{});
    for (const auto& [index, options] : m_selection.addons()) {
        if (index < 0 || index >= groups.size())
            continue;
        const model::AddonItem& group = groups[index];
        // A group without an id is sent under its position, the same fallback
        // serializeSelectedAddons uses for local lines.
        const QString subcat = group.subcatId.value_or(QString::number(index));
        const QList<model::AddonItemSubItem> subItems =
            group.subItem.value_or(QList<model::AddonItemSubItem>{});
        // Counts the options actually sent, so a skipped one leaves no gap. For group "7" with
        // option 0 taken once and then option 2 taken three times, the keys are sub_item[7][0]
        // with addon_qty[7][0]=1 and sub_item[7][1] with addon_qty[7][1]=3.
        int n = 0;
        for (const auto& [option, qty] : options) {
            if (option < 0 || option >= subItems.size())
                continue;
            const model::AddonItemSubItem& sub = subItems[option];
            const QString number = QString::number(n++);
            // Both values go through one arg() call, so a percent sign inside the group id is not
            // mistaken for the second placeholder.
            body.append({QStringLiteral("sub_item[%1][%2]").arg(subcat, number),
                         sub.subItemId.value_or(QString()) + QLatin1Char('|') +
                             sub.price.value_or(QString()) + QLatin1Char('|') +
                             sub.subItemName.value_or(QString())});
            body.append(
                {QStringLiteral("addon_qty[%1][%2]").arg(subcat, number), QString::number(qty)});
        }
        // Sent for each selected group that exists, even if all its options were skipped above.
        body.append(
            {QStringLiteral("require_addon_") + subcat, group.requireAddons.value_or(QString())});
    }
}

// The order of the tests matters: the message is looked at only for status 200, known texts come
// before the code, and code 2 shows the server's own words. The result is false only when nothing
// more specific than the general failure could be said for a status 200 reply.
bool OrderProvider::handleAddReplyFailure(const api::ApiResponse& reply) {
    m_feedback.playSound(feedback::Sound::Failure);
    changeCartLoadingStatus(false);
    if (reply.status != 200) {
        m_feedback.showMsg(kAddFailed);
    } else if (reply.msg == kTableAlreadyActive) {
        m_feedback.showMsg(reply.msg);
        // The reply contradicts the table list held here, so the list is fetched again.
        if (m_tables)
            m_tables->getTables();
    } else if (reply.msg == kDetailsOutOfStock) {
        m_feedback.showMsg(kDetailsOutOfStock);
    } else if (reply.code == 2 && !reply.msg.isEmpty()) {
        m_feedback.showMsg(reply.msg);
    } else {
        m_feedback.showMsg(kAddFailed);
        return false;
    }
    return true;
}

// Must run before the reply is classified. It throws when there is no answer, or when a status 200
// answer lacks a text message or a code; addToCart catches this and shows the exception message.
// An answer with another status passes and is left to handleAddReplyFailure.
void OrderProvider::requireReadableAddReply(const api::ApiResponse& reply) {
    if (!reply.hasAnswer())
        throw std::runtime_error(reply.errorText.toStdString());
    if (reply.status == 200 && (!reply.msgIsText() || !reply.code))
        throw std::runtime_error("The answer could not be read");
}

bool OrderProvider::isAddedToCart(const api::ApiResponse& reply) {
    return reply.status == 200 && reply.msg == kAddedToCart;
}

// Builds the displayed line from the reply plus what the app already knows of the item. It relies
// on m_cartItemPrice still belonging to this add, so the selection must not be cleared before.
void OrderProvider::appendAddedLine(const api::ApiResponse& reply,
                                    const model::ItemDetailsModel* details,
                                    const model::ItemModel* item) {
    // A reply without a usable cart id keeps the id already known. If there was none, the member
    // becomes an empty string rather than unset, which is why addQueryParams tests for both.
    if (reply.details.is_object() && reply.details.contains("cart_id") &&
        !reply.details["cart_id"].is_null())
        m_currentCartId = model::textForm(reply.details["cart_id"]);
    else
        m_currentCartId = m_currentCartId.value_or(QString());
    if (!reply.json.contains("post"))
        throw std::runtime_error("The answer has no cart line");
    model::CartItem line = model::CartItem::fromJson(reply.json["post"]);
    // The line total is the price the user saw while choosing, rounded as money, and replaces
    // whatever total the reply's line carries.
    line.totalPrice = model::numberText(model::roundMoney(m_cartItemPrice));
    if (details) {
        line.photo = details->photo.value_or(QString());
        line.itemName = details->itemName.value_or(QString());
        line.discount = details->discount;
    } else if (item) {
        line.photo = item->photo.value_or(QString());
        line.itemName = item->itemName;
        line.discount = item->discount.value_or(QString());
    }
    m_cartItemList.append(line);
}

// The queued call runs once control is back in the event loop, not inside the current add. Passing
// this object as context makes Qt drop the call if it is destroyed first, and the popup hook is
// tested again because it may have been unset meanwhile.
void OrderProvider::showSelectTablePopupAfterFrame() {
    if (!m_selectTablePopup)
        return;
    QPointer<OrderProvider> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_selectTablePopup)
                self->m_selectTablePopup();
        },
        Qt::QueuedConnection);
}

// A cashier may add without a table. A waiter needs the table provider and a selected name other
// than the placeholder, and a user with neither role is refused.
bool OrderProvider::mayAdd(const model::UserDetailsModel& user) const {
    if (user.isCashier())
        return true;
    return user.isWaiter() && m_tables &&
           m_tables->selectedInactiveTableName() != TableProvider::kSelectATable;
}

// Only a chosen active table selects the cashier path; a chosen inactive table still uses the
// plain one.
QString OrderProvider::addPath() const {
    return m_tables && TableProvider::isTableChosen(m_tables->selectedActiveTableName())
               ? QStringLiteral("/addToCart_cashier")
               : QStringLiteral("/addToCart");
}

// guardInventoryForBody reads its arguments back out of this body by key. Renaming category_id,
// item_id or price here would make that guard find an empty value and let the add through
// unchecked.
api::Params OrderProvider::addFormBody(const QString& itemId, const QString& catId,
                                       const QString& cookingRef, const QString& qty,
                                       const QString& priceDescriptor,
                                       const std::optional<QString>& variablePrice,
                                       const QString& notes,
                                       const model::ItemDetailsModel* details) const {
    api::Params body = {
        {QStringLiteral("item_id"), itemId},
        {QStringLiteral("category_id"), catId},
        {QStringLiteral("cooking_ref"), cookingRef},
        {QStringLiteral("qty"), qty},
        {QStringLiteral("price"), priceDescriptor},
        {QStringLiteral("two_flavors"), QStringLiteral("0")},
    };
    if (variablePrice)
        body.append({QStringLiteral("variable_price"), *variablePrice});
    body.append({QStringLiteral("notes"), notes});
    body.append({QStringLiteral("row"), QString()});
    if (details)
        appendAddonKeys(body, *details);
    return body;
}

// The request data is copied into the coroutine, but details and item are plain pointers: whoever
// calls this must keep them alive until the task has finished. addToCart does so by pointing at
// its own parameters and awaiting the result.
QCoro::Task<bool> OrderProvider::sendAddAndReload(QString path, api::Params query, api::Params body,
                                                  const model::ItemDetailsModel* details,
                                                  const model::ItemModel* item, QString tableNo,
                                                  bool persistLine) {
    const QPointer<OrderProvider> self(this);
    const api::ApiResponse reply = co_await m_api.postForm(path, query, body);
    if (!self)
        co_return false;
    // Done before the reply is examined, so the item's highlight is also removed when the reply is
    // refused or the check below throws.
    if (m_catalogue)
        m_catalogue->changeSelectedItemIdForColor(QString());
    requireReadableAddReply(reply);
    if (!isAddedToCart(reply)) {
        handleAddReplyFailure(reply);
        co_return false;
    }
    // The line is appended before the reload, so the cart already shows it while loadCart is still
    // waiting for its answer.
    appendAddedLine(reply, details, item);
    if (persistLine)
        scheduleCartPersistence();
    const LoadCartOptions reload{.giveSucessSound = true,
                                 .isPhoneOrderLocal = m_isPhoneOrder,
                                 .shouldShowLoading = false,
                                 .tableNo = tableNo};
    co_await loadCart(reload);
    // The add itself has succeeded by now; false here only means that the provider disappeared
    // during the reload.
    co_return !self.isNull();
}

// Plays no failure sound, since addToCartLocally does that itself when it takes a line back, and
// keeps the selection after a failure so the user can try again.
void OrderProvider::finishLocalAdd(bool added) {
    if (m_catalogue)
        m_catalogue->changeSelectedItemIdForColor(QString());
    changeCartLoadingStatus(false);
    if (added) {
        m_feedback.playSound(feedback::Sound::Success);
        clearVariablesForNewItem();
    }
}

// ---- The sized add

QCoro::Task<void> OrderProvider::addToCart(QString catId, QString cookingRef, QString itemId,
                                           QString notes, QString quantity, QString size,
                                           QString tableNo,
                                           std::optional<model::ItemDetailsModel> selectedItem,
                                           std::optional<model::ItemModel> itemModelSelectedItem,
                                           bool shouldGoBackTwice) {
    // Asked again although the callers did so, because payment may have started while this add was
    // waiting in the queue.
    if (refuseChangeWhilePaying())
        co_return;
    // Anything that is not a whole number of at least 1 counts as one piece: " 3 " gives "3",
    // while "0" and "-2" give "1".
    QString qty = QStringLiteral("1");
    if (const std::optional<qint64> typed = model::readWholeNumber(quantity.trimmed());
        typed && *typed >= 1)
        qty = model::wholeText(*typed);

    const QString localCartId = ensureLocalCartId();
    const QPointer<OrderProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return;
        // From here on the cart is shown as loading. The refusals below, finishLocalAdd,
        // handleAddReplyFailure and the catch block switch this off, and a new early return has to
        // do the same.
        changeCartLoadingStatus(true);

        if (!mayAdd(user)) {
            m_feedback.playSound(feedback::Sound::Failure);
            changeCartLoadingStatus(false);
            m_feedback.showMsg(kSelectTableFirst);
            showSelectTablePopupAfterFrame();
            emit changed();
            co_return;
        }
        // Pages are closed only after the permission check, so a refused user stays where the
        // choice was made.
        if (shouldGoBackTwice && m_closeTopPage)
            m_closeTopPage();
        if (m_tables && (TableProvider::isTableChosen(m_tables->selectedActiveTableName()) ||
                         TableProvider::isTableChosen(m_tables->selectedInactiveTableName())))
            enableActiveTableCartMode(true);

        const api::Params query = addQueryParams(user);

        // Details without any price list yield the empty price and go on. An empty list leaves
        // nothing chosen and ends in the no-price message below, while a list that lacks the
        // requested size ends in the throw after it.
        std::optional<model::Price> chosen;
        if (selectedItem)
            chosen = selectedItem->prices ? chosenPriceEntry(*selectedItem->prices, itemId, size)
                                          : std::optional(model::Price::empty());
        else if (itemModelSelectedItem)
            chosen = chosenPriceEntry(itemModelSelectedItem->prices, itemId, size);
        if (!chosen &&
            (selectedItem ? !selectedItem->prices || selectedItem->prices->isEmpty()
                          : !itemModelSelectedItem || itemModelSelectedItem->prices.isEmpty())) {
            // Nothing can be priced: say so plainly rather than as a connection problem.
            m_feedback.playSound(feedback::Sound::Failure);
            changeCartLoadingStatus(false);
            m_feedback.showMsg(kNoPriceForRetail);
            co_return;
        }
        if (!chosen)
            throw std::runtime_error("no price of the chosen size");

        const api::Params body =
            addFormBody(itemId, catId, cookingRef, qty,
                        cart::priceDescriptor(chosen->price.value_or(QString()), *chosen),
                        std::nullopt, notes, selectedItem ? &*selectedItem : nullptr);

        // The guard receives the very body that would be posted, so the stock question and the
        // order cannot differ in item, price or quantity.
        const bool inStock = co_await guardInventoryForBody(body, localCartId);
        if (!self)
            co_return;
        // No message is needed here, because the guard has already shown one. The provider is
        // tested first since the guard also answers false when the provider is gone.
        if (!inStock) {
            changeCartLoadingStatus(false);
            co_return;
        }

        if (shouldHandleCartLocally(user)) {
            const bool added = addToCartLocally(
                catId, cookingRef, itemId,
                itemModelSelectedItem ? &*itemModelSelectedItem : nullptr, localCartId, notes,
                *chosen, qty, selectedItem ? &*selectedItem : nullptr, tableNo);
            finishLocalAdd(added);
            co_return;
        }

        const QString path = addPath();
        const model::ItemDetailsModel* details = selectedItem ? &*selectedItem : nullptr;
        const model::ItemModel* item = itemModelSelectedItem ? &*itemModelSelectedItem : nullptr;
        const bool added =
            co_await sendAddAndReload(path, query, body, details, item, tableNo, true);
        if (!self)
            co_return;
        // Cleared only on success, so a refused add leaves the chosen size, addons and quantity in
        // place.
        if (added)
            clearVariablesForNewItem();
        emit changed();
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "adding to the cart failed:" << error.what();
        // The error may have been thrown after the provider was destroyed, so even the error path
        // has to test before it touches a member.
        if (!self)
            co_return;
        changeCartLoadingStatus(false);
        m_feedback.showMsg(kAddException);
    }
}

// ---- The inventory guard

bool OrderProvider::inventoryChecksAllowed() const {
    // A missing offline hook counts as online; the connectivity state still has to agree.
    const bool offline = m_isOfflineMode && m_isOfflineMode();
    return !offline && m_connectivity.isConnected();
}

// A cart with no recorded answer is asked about. guardInventoryForBody stores whether checking was
// enabled, so one disabled answer spares that cart further requests.
bool OrderProvider::shouldCallInventoryForCart(const QString& localCartId) const {
    return m_inventoryCheckNeeded.value(localCartId, true);
}

// The order type matters only for phone orders, where the loaded cart's type overrides the one set
// here and anything but "delivery" becomes "pickup". With a loaded cart of type "delivery", a
// phone order gives "delivery" but a takeaway order still gives "takeaway".
QString OrderProvider::resolveTransactionType() const {
    QString orderType = lowerCaseName(m_orderType);
    if (m_loadCartDetailsModel.cartDetails &&
        !m_loadCartDetailsModel.cartDetails->orderType.isEmpty())
        orderType = m_loadCartDetailsModel.cartDetails->orderType;
    const QString resolved = orderType == QLatin1String("delivery") ? QStringLiteral("delivery")
                                                                    : QStringLiteral("pickup");
    switch (m_orderCategory) {
    case OrderCategory::phone:
        return resolved;
    case OrderCategory::dinein:
        return QStringLiteral("dinein");
    case OrderCategory::takeaway:
        return QStringLiteral("takeaway");
    }
    return QStringLiteral("dinein");
}

// True means the add may go on, which includes the cases where no check is possible: offline,
// checking switched off for this cart, an incomplete body or no inventory provider.
QCoro::Task<bool> OrderProvider::guardInventoryForBody(api::Params body, QString localCartId) {
    if (!inventoryChecksAllowed())
        co_return true;
    if (!shouldCallInventoryForCart(localCartId))
        co_return true;
    const QString categoryId = cart::pairValue(body, QStringLiteral("category_id"));
    const QString itemId = cart::pairValue(body, QStringLiteral("item_id"));
    const QString price = cart::pairValue(body, QStringLiteral("price"));
    if (categoryId.isEmpty() || itemId.isEmpty() || price.isEmpty() || !m_inventory)
        co_return true;
    // Tests for null and not for empty: an absent key gets the default, while a value that is
    // present but empty is passed on as it is.
    QString twoFlavors = cart::pairValue(body, QStringLiteral("two_flavors"));
    if (twoFlavors.isNull())
        twoFlavors = QStringLiteral("0");
    // Every argument is a named value: temporaries that live across the suspension are not safe
    // with this compiler's coroutines.
    const QString notes = cart::pairValue(body, QStringLiteral("notes"));
    const qint64 qty = parseQuantity(model::jsonText(cart::pairValue(body, QStringLiteral("qty"))));
    const QString transactionType = resolveTransactionType();
    const QPointer<OrderProvider> self(this);
    const InventoryProvider::Result result = co_await m_inventory->checkInventory(
        categoryId, itemId, notes, price, qty, transactionType, twoFlavors);
    if (!self)
        co_return false;
    // Recorded before the result is judged, so the next add to this cart knows whether to ask,
    // whatever the outcome of this one.
    m_inventoryCheckNeeded[localCartId] = result.enabled;
    if (!result.enabled || result.allowed)
        co_return result.allowed;
    m_feedback.playSound(feedback::Sound::Failure);
    m_feedback.showMsg(kInventoryRefused);
    co_return false;
}

// ---- The local line

qint64 OrderProvider::parseQuantity(const Json& value) {
    // Rounds half away from zero and turns a zero result into 1: 2.5 gives 3 and 0.4 gives 1.
    // Infinite and NaN values are caught first, because converting them to an integer is
    // undefined. Negative quantities keep their sign.
    const auto fromReal = [](double real) -> qint64 {
        if (!std::isfinite(real))
            return 1;
        const qint64 rounded = static_cast<qint64>(std::round(real));
        return rounded == 0 ? 1 : rounded;
    };
    if (value.is_null())
        return 1;
    // Has to come before the general number test, which is also true for integers and would send
    // them through a double, losing digits in very large values.
    if (value.is_number_integer()) {
        const qint64 whole = value.get<qint64>();
        return whole == 0 ? 1 : whole;
    }
    if (value.is_number())
        return fromReal(value.get<double>());
    const QString text =
        value.is_string() ? model::toQString(value.get<std::string>()) : model::textForm(value);
    // Whole numbers are tried before real ones for the same reason; text that is neither counts as
    // one piece.
    if (const std::optional<qint64> whole = model::readWholeNumber(text))
        return *whole == 0 ? 1 : *whole;
    if (const std::optional<double> real = model::readRealNumber(text))
        return fromReal(*real);
    return 1;
}

// Blank details fall back to the item's discount, but a "0" in the details is not blank and
// therefore wins over it.
double OrderProvider::resolvePerUnitDiscount(const model::ItemDetailsModel* details,
                                             const model::ItemModel* item) {
    QString text;
    if (details && !details->discount.trimmed().isEmpty())
        text = details->discount;
    else if (item)
        text = item->discount.value_or(QStringLiteral("0"));
    else
        text = QStringLiteral("0");
    return cart::numberOr0(text);
}

OrderProvider::AddonSerializationResult
OrderProvider::serializeSelectedAddons(const model::ItemDetailsModel& details) const {
    // The stored counterpart of appendAddonKeys: for each group, two arrays in which the same
    // position describes the same option, one with id, price and name and one with the quantity.
    AddonSerializationResult result;
    const QList<model::AddonItem> groups = details.addonItem.value_or(QList<model::AddonItem>{});
    for (const auto& [index, options] : m_selection.addons()) {
        if (index < 0 || index >= groups.size())
            continue;
        const model::AddonItem& group = groups[index];
        const QString key = group.subcatId.value_or(QString::number(index));
        if (!group.subItem)
            continue;
        Json subItems = Json::array();
        Json quantities = Json::array();
        for (const auto& [option, qty] : options) {
            if (option < 0 || option >= group.subItem->size())
                continue;
            const model::AddonItemSubItem& sub = group.subItem->at(option);
            // Adds price times quantity for each option kept: 1.50 taken twice and 0.75 taken once
            // make 3.75. A price that cannot be read contributes 0.
            result.addonTotal += cart::numberOr0(sub.price.value_or(QString())) * qty;
            subItems.push_back(model::toStdString(sub.subItemId.value_or(QString()) +
                                                  QLatin1Char('|') + sub.price.value_or(QString()) +
                                                  QLatin1Char('|') +
                                                  sub.subItemName.value_or(QString())));
            quantities.push_back(model::toStdString(QString::number(qty)));
        }
        // A group whose options were all skipped leaves no key in either map, so the two maps
        // always have the same keys.
        if (subItems.empty())
            continue;
        result.subItemMap[model::toStdString(key)] = subItems;
        result.addonQtyMap[model::toStdString(key)] = quantities;
    }
    return result;
}

// Adds the line in memory, stores it and reads the cart back, or undoes the line and returns
// false. The selection is only read here; finishLocalAdd clears it afterwards.
bool OrderProvider::addToCartLocally(const QString& catId, const QString& cookingRef,
                                     const QString& itemId, const model::ItemModel* item,
                                     const QString& localCartId, const QString& notes,
                                     const model::Price& price, const QString& quantityText,
                                     const model::ItemDetailsModel* details,
                                     const QString& tableNo) {
    if (refuseChangeWhilePaying())
        return false;
    // An open sale keeps its id, and only a sale without one adopts the local cart id, so all
    // lines of a sale are stored under a single cart.
    const QString cartId = (m_sale.id() && !m_sale.id()->isEmpty()) ? *m_sale.id() : localCartId;
    if (!m_sale.id() || m_sale.id()->isEmpty())
        m_sale.adopt(cartId);
    // Copied before anything changes, because the catch block restores the counts as a whole
    // instead of subtracting.
    const QMap<QString, int> countsBefore = m_orderCartItemCount;
    QString lineId;
    bool stored = false;
    QString refusal = kLocalAddFailed;
    try {
        // Remembered before the load below, which can replace m_orderCategory with that of the
        // stored cart.
        const OrderCategory tappedIn = m_orderCategory;
        // With no lines in memory, the stored ones are loaded first. Otherwise the snapshot
        // written below would hold the new line alone and the earlier lines would be lost.
        if (m_cartItemList.isEmpty() && !cartId.isEmpty()) {
            if (!loadCartLocally(cartId))
                throw std::runtime_error("the stored cart could not be read");
        }
        // The stored cart came back in another order category: the new line is sold at that
        // category's price of the same size, the price its menu shows once it follows the cart.
        const bool recategorised = m_orderCategory != tappedIn;
        // The caller's details are reused only while the category is unchanged; otherwise they are
        // read from local storage for the category now in force.
        const model::ItemDetailsModel read =
            details && !recategorised
                ? *details
                : LocalDatabase::getItemDetailsFromHive(itemId, lowerCaseName(m_orderCategory));
        std::optional<model::Price> samePrice;
        if (recategorised) {
            samePrice = priceOfSameSize(read, price);
            if (!samePrice) {
                refusal = kNotSoldInCartCategory.arg(displayName(m_orderCategory));
                throw std::runtime_error("the item's size has no price in the cart's category");
            }
        }
        const model::Price& linePrice = samePrice ? *samePrice : price;
        const AddonSerializationResult addons = serializeSelectedAddons(read);
        // A reference quantity above zero marks an item sold by weight, and both the price and the
        // stored fields depend on this test from here on.
        const double reference = linePrice.referenceQty();
        double base = linePrice.basePrice();
        // One price for the item, the one its tile shows. A weighed line carries the item's
        // discount in its descriptor and takes it off again, so it charges the tile's price for
        // its weight. A counted line is sold at the full price its tile shows unless the price
        // is on offer: the item's discount field alone takes nothing off.
        double perUnitDiscount = reference > 0 ? resolvePerUnitDiscount(&read, item) : 0.0;
        std::optional<QString> offerDescriptor;
        // With a full price of 10 and an offer of 8, the discount is 2 per piece, so three pieces
        // make 30 less 6, which is 24. Should the offer be the higher one, say 9 against 8, the
        // base is raised to 9, the descriptor says "9.00" and the discount is 0. Reading
        // discountPrice without a test relies on isOnOffer being true only when it is set.
        if (reference <= 0 && cart::isOnOffer(linePrice)) {
            // Sold at the price its tile shows: the line's discount is what takes the full price
            // to the offer price, whatever the item's own discount field says.
            const double offer = *linePrice.discountPrice;
            if (offer > base) {
                base = offer;
                offerDescriptor = model::fixedDecimals(offer, 2);
            }
            perUnitDiscount = base - offer;
        }

        qint64 lineQty = 1;
        double beforeDiscount = 0;
        double lineDiscount = 0;
        QString descriptorPrice;
        if (reference > 0) {
            const double amount = cart::numberOr0(quantityText);
            // The discount is added here and taken off again below. At 4 per unit, an amount of
            // 2.5 and a discount of 1, the value before discount is 11, the descriptor shows
            // "11.00" and the charge is 10.
            beforeDiscount = linePrice.variableUnitPrice() * amount + perUnitDiscount;
            lineDiscount = perUnitDiscount;
            descriptorPrice = model::fixedDecimals(beforeDiscount, 2);
        } else {
            lineQty = parseQuantity(model::jsonText(quantityText));
            beforeDiscount = base * lineQty;
            lineDiscount = lineQty * perUnitDiscount;
            // The price's own text is preferred so that the descriptor repeats it unchanged; a
            // number is formatted only if the offer raised the base or no text exists.
            descriptorPrice = offerDescriptor   ? *offerDescriptor
                              : linePrice.price ? *linePrice.price
                                                : model::fixedDecimals(base, 2);
        }
        // Limited to zero before the addons are added, so a large discount cannot eat into them: 5
        // less 6 plus addons of 2 gives 2, not 1.
        const double afterDiscount = std::max(beforeDiscount - lineDiscount, 0.0);
        const double lineTotal = std::max(afterDiscount + addons.addonTotal, 0.0);

        model::CartItem line;
        line.categoryId = catId;
        line.itemId = itemId;
        line.itemName =
            firstNonEmpty(read.itemName, item ? std::optional(item->itemName) : std::nullopt);
        line.photo = firstNonEmpty(read.photo, item ? item->photo : std::nullopt);
        line.price = cart::priceDescriptor(descriptorPrice, linePrice);
        // A weighed line has quantity 1, and its amount is kept as typed in variablePrice.
        line.qty = model::wholeText(lineQty);
        line.totalPrice = model::fixedDecimals(lineTotal, 2);
        line.discount = model::fixedDecimals(lineDiscount, 2);
        line.row = QString();
        line.tableNumber = tableNo;
        line.twoFlavors = QStringLiteral("0");
        line.notes = notes;
        line.cookingRef = cookingRef;
        line.nonTaxable = QStringLiteral("0");
        line.subItem = addons.subItemMap;
        line.addonQty = addons.addonQtyMap;
        line.variablePrice = reference > 0 ? quantityText : QString();
        line.localCartId = cartId;
        // This id is what the catch block uses to find the line again. Until it is copied into
        // lineId, a failure has no line to remove.
        line.localLineId = model::uuidV4();
        lineId = line.localLineId;

        m_cartItemList.append(line);
        m_orderCartItemCount[itemId] = m_orderCartItemCount.value(itemId, 0) + lineQty;

        // The line is stored with the snapshot that holds it, in one transaction: one commit (one
        // flush to disk) per add, and a failure leaves neither behind. Storing the line on its
        // own first would only be deleted and written again by the snapshot.
        LocalDatabase::database().transaction([&] { persistCartSnapshot(); });
        // Set only after the transaction has returned. If it throws, nothing was stored and the
        // catch block must not try to delete the line.
        stored = true;
        // The cart is read back so that what is shown is what was stored; a failed read counts as
        // a failed add even though the line was written.
        if (!loadCartLocally(cartId))
            throw std::runtime_error("the cart could not be read back");
        return true;
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "local line could not be added:" << error.what();
        // Nothing of the failed add may stay behind: a line shown but not stored (or stored but
        // not shown) would be charged, or lost, at checkout.
        m_cartItemList.erase(std::remove_if(m_cartItemList.begin(), m_cartItemList.end(),
                                            [&](const model::CartItem& l) {
                                                // The test for an empty id protects other lines:
                                                // after an early failure, lines without a local id
                                                // would otherwise match and be removed.
                                                return !lineId.isEmpty() && l.localLineId == lineId;
                                            }),
                             m_cartItemList.end());
        m_orderCartItemCount = countsBefore;
        if (stored) {
            // Has its own handler so that a second database error cannot prevent the message and
            // the change signal below, nor escape to the caller.
            try {
                LocalDatabase::deleteCartItemByLocalLineId(cartId, lineId);
            } catch (const std::exception& again) {
                qCWarning(lcCart) << "failed line could not be taken back:" << again.what();
            }
        }
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(refusal);
        emit changed();
        return false;
    }
}

#include "moc_add_completer.cpp"
