/*
 * Changes and removes cart lines: by plus and minus, by an entered amount, by a typed price or by
 * deletion. For the main cart, shouldHandleCartLocally decides after the user has been read
 * whether a change goes to m_cartItemList and its stored copy or to the server; table bills go to
 * the server. Most local edits share the lookup and ending in editLocalLine, and quantity changes
 * on the server share updateServerLine, after which the cart is loaded again. Prices travel as
 * text in the form price|size|size id, and a local line's discount is for the whole line, not per
 * unit. Coroutines test a QPointer after a wait before they touch members.
 */
#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "model/money.h"
#include "model/number_text.h"
#include "providers/order/order_provider_internal.h"
#include "providers/order/order_provider_util.h"
#include "providers/order/request_identity.h"
#include "providers/split_bill/split_bill_engine.h"
#include "providers/split_bill/stored_split.h"
#include "providers/table/table_provider.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

using model::Json;

namespace {

// Passed to updateServerLine as an int. PlusMinus sends a count with the unit price unchanged. The
// two variable kinds send an entered amount and compute the price differently, and VariableActive
// is the one that works on the table bill.
enum UpdateKind { PlusMinus = 0, VariableMain = 1, VariableActive = 2 };

// Takes the price out of a descriptor: "12.5|Large|3" gives "12.5". A text without a bar comes
// back whole.
QString firstPart(const QString& descriptor) {
    return descriptor.section(QLatin1Char('|'), 0, 0);
}

// The fallback decides what an unreadable count does. Plus and minus pass 0, which leaves the line
// unchanged, while the other local paths pass 1.
qint64 wholeOr(const QString& text, qint64 fallback) {
    return model::readWholeNumber(text).value_or(fallback);
}

// A line sold by an entered amount (a weight): one unit whose descriptor holds the line's price.
bool isWeighedCartLine(const model::CartItem& line) {
    // The test is on the text: no value, an empty one or exactly "0" means a line sold by count.
    const QString amount = line.variablePrice.value_or(QString());
    return !amount.isEmpty() && amount != QLatin1String("0");
}

} // namespace

// Adds up the add-ons of one line. Each group in subItem is an array of texts with the price in
// the second part, and addonQty holds an array of quantities under the same key and in the same
// order. An entry "7|1.50|Cheese" with quantity "2" adds 3.00. The sum is for the whole line and
// is not multiplied by the line's own count.
double OrderProvider::lineAddonAmount(const model::CartItem& line) {
    double total = 0;
    if (!line.subItem || !line.subItem->is_object())
        return 0;
    // Quantities that are missing or not an object become an empty object, so the lookups below
    // stay valid and the add-ons count as zero.
    const Json quantities =
        line.addonQty && line.addonQty->is_object() ? *line.addonQty : Json::object();
    for (auto it = line.subItem->begin(); it != line.subItem->end(); ++it) {
        if (!it.value().is_array())
            continue;
        const Json qtys = quantities.contains(it.key()) && quantities[it.key()].is_array()
                              ? quantities[it.key()]
                              : Json::array();
        for (std::size_t i = 0; i < it.value().size(); ++i) {
            const QString entry = model::textForm(it.value()[i]);
            const double price = cart::numberOr0(entry.section(QLatin1Char('|'), 1, 1));
            // An add-on without a quantity at its position counts as 0, not 1, so it adds nothing
            // to the line.
            const double qty = i < qtys.size() ? cart::numberOr0(model::textForm(qtys[i])) : 0.0;
            total += price * qty;
        }
    }
    return total;
}

// Accepts the local line id or the row value, and the first line that matches either one wins. The
// index holds only until the list changes, so it must be used before anything is added or removed.
int OrderProvider::findLocalLine(const QString& rowId) const {
    for (int i = 0; i < m_cartItemList.size(); ++i) {
        const model::CartItem& line = m_cartItemList[i];
        if (line.localLineId == rowId || line.row == rowId)
            return i;
    }
    return -1;
}

// A bill with split shares taken never goes below what they collected: the money was taken for
// it.
bool OrderProvider::refuseBelowSplitCollected(const QString& rowId, qint64 unitsRemoved) {
    // With no stored split, or one that has collected nothing, there is no floor to keep and the
    // change may go on.
    const auto collected = split::storedSplitCollectedAmount(*this);
    if (!collected || collected->cents <= 0)
        return false;
    const auto line =
        std::find_if(m_onlineCartItems.begin(), m_onlineCartItems.end(),
                     [&](const model::OnlineCartItem& l) { return l.rowId == rowId; });
    if (line == m_onlineCartItems.end())
        return false;
    // The request is capped at what the line holds: asking for 1 << 30 units of a line with 3
    // gives 3. A line whose count is zero or less is treated as one unit.
    const qint64 units = line->qty > 0 ? std::min(unitsRemoved, line->qty) : 1;
    // Add-ons are taken off only when the whole line goes, because they belong to the line and not
    // to a unit. With 3 units at 5.00 and add-ons of 2.00, taking one removes 5.00 and taking all
    // three removes 17.00.
    double removed = line->discountedPrice * double(units);
    if (units >= line->qty)
        for (const auto& addon : line->subItem)
            removed += model::readRealNumber(addon.addonQty).value_or(0.0) *
                       model::readRealNumber(addon.addonPrice).value_or(0.0);
    const double total = m_orderTotalModel.total.value_or(0.0);
    // Compared in whole cents with one cent of tolerance for rounding. With 20.00 collected on a
    // bill of 30.00, removing 10.01 leaves 1999 cents and passes; removing 10.02 leaves 1998 and
    // is refused.
    if (split::roundedCents(total - removed) >= collected->cents - 1)
        return false;
    m_feedback.playSound(feedback::Sound::Failure);
    m_feedback.showMsg(QStringLiteral("This split has already collected ") + collected->sign +
                       split::centsText(collected->cents) +
                       QStringLiteral(": the bill cannot go below it. Press Open to finish the "
                                      "split first."));
    return true;
}

// ---- Plus and minus

QCoro::Task<void> OrderProvider::updatingOrderCartItemCount(QString catId, int index,
                                                            bool isIncremented, QString itemId,
                                                            model::OnlineCartItem previousItem,
                                                            QString rowId, QString tableNo) {
    // Handles one tap on plus or minus. Both refusals come before the row is claimed, so neither
    // can leave a claim behind.
    if (refuseChangeWhilePaying())
        co_return;
    // Only a decrease can take the bill below what a split has collected, so plus skips the check.
    if (!isIncremented && refuseBelowSplitCollected(rowId, 1))
        co_return;
    // Declared outside the try block because the choice between the local and the server path
    // below needs it.
    model::UserDetailsModel user;
    const QPointer<OrderProvider> self(this);
    // One change per row at a time: a tap on a row that cannot be claimed is dropped, not queued.
    if (!claimRowCountUpdate(rowId))
        co_return;
    // Released here unless the server update takes it over.
    bool handedOn = false;
    // Runs on each way out, early returns included. It tests self because the coroutine can finish
    // after the provider is destroyed, and m_rowsCountUpdating would then be gone.
    const auto release = qScopeGuard([&] {
        if (self && !handedOn)
            m_rowsCountUpdating.remove(rowId);
    });
    try {
        user = co_await LocalDatabase::getUserDetails();
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "quantity change: user could not be read:" << error.what();
        if (!self)
            co_return;
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kQuantityUpdateFailed);
        co_return;
    }
    if (!self)
        co_return;
    if (shouldHandleCartLocally(user)) {
        int found = -1;
        for (int i = 0; i < m_cartItemList.size(); ++i) {
            const model::CartItem& line = m_cartItemList[i];
            // With an empty row id or the id "1000" the line is found by its item, and the first
            // line holding that item is changed. Any other row id has to equal the local line id.
            const bool byItem = rowId.isEmpty() || rowId == QLatin1String("1000");
            if (byItem ? line.itemId == itemId : line.localLineId == rowId) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            model::CartItem& line = m_cartItemList[found];
            const qint64 q = wholeOr(line.qty, 0);
            const double p = cart::numberOr0(firstPart(line.price));
            // The stored discount is for the whole line, so it is first brought down to one unit.
            // For 2 units at 10.00 with a discount of 1.00, d is 0.50; plus makes that 3 units,
            // discount 1.50 and total 28.50 before add-ons.
            const double d = q < 1 ? 0.0 : cart::numberOr0(line.discount) / q;
            // Stays equal to q when the step is not allowed: minus on a single unit, or either
            // direction on a count that read as 0. The line's texts are then left as they are.
            qint64 next = q;
            if (isIncremented && q > 0)
                next = q + 1;
            else if (!isIncremented && q >= 2)
                next = q - 1;
            if (next != q) {
                line.qty = model::wholeText(next);
                line.discount = model::fixedDecimals(d * next, 2);
                // The goods part is held at zero or above, so a discount larger than the price
                // cannot eat into the add-ons, which are added afterwards at their full amount.
                line.totalPrice =
                    model::fixedDecimals(std::max((p - d) * next, 0.0) + lineAddonAmount(line), 2);
            }
            const QString localId = ensureLocalCartId();
            if (!localId.isEmpty() && !line.localLineId.isEmpty()) {
                try {
                    LocalDatabase::CartLineUpdate update;
                    update.qty = wholeOr(line.qty, 1);
                    update.discount = cart::numberOr0(line.discount);
                    // The line's own cart id is preferred, with the current sale's id as the
                    // fallback for a line that carries none.
                    LocalDatabase::updateCartItemByLocalLineId(
                        line.localCartId.isEmpty() ? localId : line.localCartId, line.localLineId,
                        cart::numberOr0(line.totalPrice), update);
                } catch (const std::exception& error) {
                    // Logged and not shown: the change stays in memory and scheduleCartPersistence
                    // is still called below.
                    qCWarning(lcCart) << "line quantity could not be stored:" << error.what();
                }
            }
        }
        refreshLocalCartSummaries();
        scheduleCartPersistence();
        emit changed();
    } else if (previousItem.qty == 1 && !isIncremented) {
        // On the server path a single unit is not reduced to zero; taking the line off the cart is
        // the job of removeCartItemOnline.
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kCannotDecrease);
    } else {
        // Has to be set before the update starts, or the guard above would release the row while
        // the request is still running. The update is not awaited, so this coroutine ends first.
        handedOn = true;
        countUpdateThenRelease(catId, index, isIncremented, itemId, previousItem, rowId, tableNo);
    }
    emit changed();
}

// Turns a tap into the absolute count the server expects, worked out from the line as it was
// shown: 3 becomes 4 or 2. Minus on 1 sends 1 again, so this path never asks for zero.
QCoro::Task<void> OrderProvider::updateCartItemCountOnline(QString catId, int index,
                                                           bool isIncremented, bool phoneOrder,
                                                           QString itemId,
                                                           model::OnlineCartItem previousItem,
                                                           QString rowId, QString tableNo) {
    if (refuseChangeWhilePaying())
        co_return;
    const qint64 q = previousItem.qty;
    const double n = isIncremented ? q + 1 : (q >= 2 ? q - 1 : q);
    co_await updateServerLine(catId, index, phoneOrder, itemId, previousItem, rowId, tableNo,
                              PlusMinus, n);
}

// ---- Variable quantities

void OrderProvider::updatingOrderCartQuantityForVariablePriceItem(
    QString catId, int index, QString itemId, model::OnlineCartItem previousItem, double quantity,
    QString rowId, QString tableNo, bool isFromActiveOrdersPage) {
    if (refuseChangeWhilePaying())
        return;
    // Zero is tested on its own because it has its own message. NaN does not compare equal to zero
    // and falls through to the next test.
    if (quantity == 0) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kCannotMakeZero);
        return;
    }
    // A negative quantity would remove the line and a non-finite one would poison its totals.
    if (!std::isfinite(quantity) || quantity < 0) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kInvalidQuantity);
        return;
    }
    // The line is named by its row id; a list position would name another line once the cart
    // has changed under the tap.
    if (rowId.trimmed().isEmpty()) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kItemNotFound);
        return;
    }
    // Neither update is awaited, so the changed below goes out while the request may still be
    // under way. The table number matters only for the main cart; a table bill takes its table
    // from the selection.
    if (isFromActiveOrdersPage)
        updateActiveCartItemQuantityOnlineForAVariablePrice(catId, index, m_isPhoneOrder, itemId,
                                                            quantity, previousItem, rowId);
    else
        updateCartItemQuantityOnlineForAVariablePrice(catId, index, m_isPhoneOrder, itemId,
                                                      quantity, previousItem, rowId, tableNo);
    emit changed();
}

// Tries the local cart first and falls through to the server. The busy flag goes up before the
// first wait, and both the local branch and the error branch take it down again; on the way to the
// server it stays up and updateServerLine takes over.
QCoro::Task<void> OrderProvider::updateCartItemQuantityOnlineForAVariablePrice(
    QString catId, int index, bool phoneOrder, QString itemId, double quantity,
    model::OnlineCartItem previousItem, QString rowId, QString tableNo) {
    if (refuseChangeWhilePaying())
        co_return;
    changeCartUpdateCountLoadingStatus(index, true);
    const QPointer<OrderProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return;
        ensureLocalCartId();
        if (shouldHandleCartLocally(user)) {
            // Only success is announced here. When the line is missing or the edit fails,
            // editLocalLine has already shown the message, and a second one would cover it.
            if (updateCartItemQuantityLocally(rowId, quantity)) {
                m_feedback.playSound(feedback::Sound::Success);
                m_feedback.showMsg(kCartUpdated, feedback::kSuccessGreen);
            }
            changeCartUpdateCountLoadingStatus(index, false);
            co_return;
        }
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "variable quantity change failed:" << error.what();
        if (!self)
            co_return;
        changeCartUpdateCountLoadingStatus(index, false);
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kUpdateCountFailed);
        co_return;
    }
    // Stands outside the try block because updateServerLine catches its own exceptions and lowers
    // the flag itself.
    co_await updateServerLine(catId, index, phoneOrder, itemId, previousItem, rowId, tableNo,
                              VariableMain, quantity);
}

// Has no local branch: a change to a table bill goes straight to the server, whatever the main
// cart does.
QCoro::Task<void> OrderProvider::updateActiveCartItemQuantityOnlineForAVariablePrice(
    QString catId, int index, bool phoneOrder, QString itemId, double quantity,
    model::OnlineCartItem previousItem, QString rowId) {
    if (refuseChangeWhilePaying())
        co_return;
    co_await updateServerLine(catId, index, phoneOrder, itemId, previousItem, rowId, QString(),
                              VariableActive, quantity);
}

// ---- The server line update shared by the three entries

QCoro::Task<void> OrderProvider::updateServerLine(QString catId, int index, bool phoneOrder,
                                                  QString itemId,
                                                  model::OnlineCartItem previousItem, QString rowId,
                                                  QString tableNo, int kind, double quantity) {
    // The kind settles five things below: which busy flag is used, which failure text is shown,
    // how quantity and price are written, which cart id the reply updates and which cart is loaded
    // again.
    const bool active = kind == VariableActive;
    // Captures by reference, which holds because index and active live as long as this coroutine
    // does. It calls members, so after a wait it may be used only once self has been tested.
    const auto setFlag = [&](bool on) {
        if (active)
            changeActiveCartUpdateCountLoadingStatus(index, on);
        else
            changeCartUpdateCountLoadingStatus(index, on);
    };
    const QString failed = active ? kUpdateActiveCountFailed : kUpdateCountFailed;
    setFlag(true);
    const QPointer<OrderProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return;
        const QString localCartId = ensureLocalCartId();
        const QString device = cart::deviceIdForUser(user);
        const QString activeName = m_tables ? m_tables->selectedActiveTableName() : QString();
        const QString inactiveName =
            m_tables ? m_tables->selectedInactiveTableName() : TableProvider::kSelectATable;
        // Both are false when there is no table provider. That also guards the uses of m_tables
        // further down, which sit behind these two flags.
        const bool activeNotSelect = m_tables && activeName != TableProvider::kSelectATable;
        const bool inactiveNotSelect = m_tables && inactiveName != TableProvider::kSelectATable;
        // A cashier may always change a line. A waiter needs a selected table: an active one for a
        // table bill, either kind for the main cart. Without a table provider a waiter is
        // therefore turned away.
        const bool may = active ? (user.isCashier() || (user.isWaiter() && activeNotSelect))
                                : (user.isCashier() ||
                                   (user.isWaiter() && (activeNotSelect || inactiveNotSelect)));
        // Ends without a message; the flag still has to come down, or the line would keep showing
        // as busy.
        if (!may) {
            setFlag(false);
            emit changed();
            co_return;
        }
        api::Params query = {
            {QStringLiteral("pos_keys"), user.posKey},
            {QStringLiteral("merchant_id"), user.merchantId},
            {QStringLiteral("pos_user_id"), user.posUserId},
            {QStringLiteral("phone_order"), phoneOrder ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("device_id"), device},
            {QStringLiteral("device_uiid"), device},
            {QStringLiteral("code_version"), QStringLiteral("2.3")},
        };
        // For the main cart the selected inactive table comes before the active one. A table bill
        // names the active table, and with nothing selected the field is left out.
        if (!active && inactiveNotSelect)
            query.append({QStringLiteral("table_number"), m_tables->selectedInactiveTable().id});
        else if (activeNotSelect)
            query.append({QStringLiteral("table_number"), m_tables->selectedActiveTable().id});

        // The descriptor's tail, for example "|Large|3". The price is put in front of it below, so
        // the size goes back to the server as it came.
        const QString sizePart = QLatin1Char('|') + previousItem.sizeWords + QLatin1Char('|') +
                                 model::wholeText(previousItem.sizeId);
        // The amount the shown price was worked out for. It is the divisor for both variable kinds
        // and plays no part in plus and minus.
        const double variable = cart::numberOr0(previousItem.variablePrice.value_or(QString()));
        QString qtyText;
        QString priceText;
        if (kind == PlusMinus) {
            // The count changes and the unit price does not, so going from 2 to 3 units at 9.50
            // sends quantity 3 with a price part of 9.5.
            qtyText = model::wholeText(static_cast<qint64>(quantity));
            priceText = model::numberText(previousItem.normalPrice) + sizePart;
        } else {
            // A shown line without a usable reference amount cannot be priced per unit: it is
            // refused rather than sent with a price of infinity, and the cashier is told what is
            // wrong with the line (nothing is wrong with the connection).
            if (!(variable > 0)) {
                setFlag(false);
                m_feedback.playSound(feedback::Sound::Failure);
                m_feedback.showMsg(kLineHoldsNoAmount);
                emit changed();
                co_return;
            }
            qtyText = model::numberText(quantity);
            if (kind == VariableMain) {
                // A discounted price of 0 is taken to mean that there is none, and the normal
                // price is used instead.
                const double base = previousItem.discountedPrice != 0 ? previousItem.discountedPrice
                                                                      : previousItem.normalPrice;
                // Scales the price to the new amount. A line shown at 12.00 for an amount of 1.5
                // comes to 8.00 per unit, so an amount of 2 gives 16.00. A discount of 1.00 is
                // then added back, and 17 is sent.
                const double unit = base / variable;
                priceText =
                    model::numberText(quantity * unit + cart::numberOr0(previousItem.discount)) +
                    sizePart;
            } else {
                // The table bill scales the normal price and adds no discount: 12.00 for 1.5
                // becomes 16.00 for 2.
                priceText =
                    model::numberText(previousItem.normalPrice / variable * quantity) + sizePart;
            }
        }
        api::Params body = {
            {QStringLiteral("item_id"), itemId},
            {QStringLiteral("category_id"), catId},
            {QStringLiteral("cooking_ref"), previousItem.cookingRef},
            {QStringLiteral("qty"), qtyText},
            {QStringLiteral("price"), priceText},
            {QStringLiteral("two_flavors"), QStringLiteral("0")},
        };
        // For an entered amount the same text goes out twice, as qty and as variable_price, so the
        // two cannot disagree.
        if (kind != PlusMinus)
            body.append({QStringLiteral("variable_price"), qtyText});
        body.append({QStringLiteral("notes"), previousItem.orderNotes});
        body.append({QStringLiteral("row"), rowId});
        // Counts the add-ons seen in each group, to number the form fields. Groups 4, 4 and 9 give
        // sub_item[4][0], sub_item[4][1] and sub_item[9][0].
        QMap<qint64, int> perGroup;
        for (const model::OnlineCartSubItem& sub : previousItem.subItem) {
            const QString subcat = model::wholeText(sub.subcatId);
            const int n = perGroup.value(sub.subcatId, 0);
            perGroup[sub.subcatId] = n + 1;
            body.append({QStringLiteral("sub_item[%1][%2]").arg(subcat).arg(n),
                         sub.subItemId + QLatin1Char('|') + sub.addonPrice + QLatin1Char('|') +
                             sub.addonName});
            // Uses the same group and position as the sub_item field above, which is what ties a
            // quantity to its add-on.
            body.append({QStringLiteral("addon_qty[%1][%2]").arg(subcat).arg(n), sub.addonQty});
            // Sent once per group, with its first add-on, and with an empty value.
            if (n == 0)
                body.append({QStringLiteral("require_addon_") + subcat, QString()});
        }

        // The check gets the very body that will be posted, so it judges the new quantity and not
        // the shown one. It is awaited, so self has to be tested again before the result is used.
        const bool inStock = co_await guardInventoryForBody(body, localCartId);
        if (!self)
            co_return;
        if (!inStock) {
            setFlag(false);
            co_return;
        }
        // The cashier endpoint is used only when an active table is chosen and the user is not a
        // waiter. removeCartItemOnline chooses its path by the same rule.
        const QString path = !TableProvider::isTableChosen(activeName) || user.isWaiter()
                                 ? QStringLiteral("/addToCart")
                                 : QStringLiteral("/addToCart_cashier");
        const api::ApiResponse reply = co_await m_api.postForm(path, query, body);
        if (!self)
            co_return;
        // Thrown so that a lost connection and an unreadable reply end in the one catch block
        // below, which lowers the flags and shows the failure text.
        if (!reply.hasAnswer())
            throw std::runtime_error(reply.errorText.toStdString());
        if (reply.status != 200) {
            if (active)
                changeCartLoadingStatus(false);
            setFlag(false);
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(failed);
        } else if (!reply.msgIsText() || !reply.code) {
            throw std::runtime_error("the reply did not read");
        } else if (*reply.code == 1) {
            // A table bill's id stays with the bill; the main cart's with the main cart.
            std::optional<QString>& cartId = active ? m_activeTableCartId : m_currentCartId;
            // The reply may name the cart, for example after its first line was stored. If the id
            // is missing or null the known one is kept, and where none was known an empty text is
            // stored.
            if (reply.details.is_object() && reply.details.contains("cart_id") &&
                !reply.details["cart_id"].is_null())
                cartId = model::textForm(reply.details["cart_id"]);
            else
                cartId = cartId.value_or(QString());
            m_feedback.playSound(feedback::Sound::Success);
            m_feedback.showMsg(kCartUpdated, feedback::kSuccessGreen);
            // The line is not patched from the reply; the cart is loaded again so that the totals
            // come from the server. The load is not awaited, and this branch does not lower the
            // busy flag itself: the load is given the index and updatedCount.
            if (active)
                loadActiveTableCart(LoadCartOptions{.index = index,
                                                    .isPhoneOrderLocal = phoneOrder,
                                                    .shouldShowLoading = false,
                                                    .updatedCount = true});
            else
                loadCart(LoadCartOptions{.index = index,
                                         .isPhoneOrderLocal = phoneOrder,
                                         .shouldShowLoading = false,
                                         .tableNo = tableNo,
                                         .updatedCount = true});
        } else {
            changeCartLoadingStatus(false);
            setFlag(false);
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(failed);
        }
    } catch (const std::exception& error) {
        // Covers lost connections, unreadable replies and errors from the waits above. The test of
        // self comes before the flags and the feedback, which are members.
        qCWarning(lcCart) << "line update failed:" << error.what();
        if (!self)
            co_return;
        changeCartLoadingStatus(false);
        setFlag(false);
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(failed);
    }
    emit changed();
}

// ---- Local quantity and price

bool OrderProvider::editLocalLine(const QString& rowId, const QString& failed, const char* what,
                                  const LocalLineEdit& edit) {
    // Frames a local edit: find the line, run the edit, then refresh the summaries, schedule
    // saving and emit changed. The edit gets the line's index and may throw, in which case the
    // given failure text is shown and the result is false.
    const int found = findLocalLine(rowId);
    if (found < 0) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kItemNotFound);
        return false;
    }
    try {
        // An edit that gives a value has finished the matter itself, for example by removing the
        // line or showing its own message, and the shared ending is skipped. With nullopt the
        // ending runs.
        if (const std::optional<bool> answer = edit(found))
            return *answer;
        refreshLocalCartSummaries();
        scheduleCartPersistence();
        emit changed();
        return true;
    } catch (const std::exception& error) {
        qCWarning(lcCart) << what << error.what();
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(failed);
        return false;
    }
}

// Sets an absolute quantity: an entered amount for a weighed line, a count for the rest. A
// quantity too small to keep becomes a removal.
bool OrderProvider::updateCartItemQuantityLocally(const QString& rowId, double quantity) {
    if (refuseChangeWhilePaying())
        return false;
    return editLocalLine(
        rowId, kQuantityUpdateFailed,
        "local quantity change failed:", [&](int found) -> std::optional<bool> {
            // A reference into the list, so it dies once the line is taken out. That is why both
            // removal branches return at once with the answer of removeCartItemLocally, which has
            // already run the shared ending.
            model::CartItem& line = m_cartItemList[found];
            const QString variable = line.variablePrice.value_or(QString());
            const QString cartId =
                line.localCartId.isEmpty() ? ensureLocalCartId() : line.localCartId;
            // A weighed line keeps a count of 1; the entered amount goes into variablePrice and is
            // multiplied into the price.
            if (!variable.isEmpty() && variable != QLatin1String("0")) {
                if (quantity <= 0)
                    return removeCartItemLocally(rowId);
                // The unit price is read from the stored item, not from the line, whose descriptor
                // holds the price for the previous amount. The first price of the item is used,
                // and without one the line stays unchanged.
                const model::ItemDetailsModel details = LocalDatabase::getItemDetailsFromHive(
                    line.itemId, lowerCaseName(m_orderCategory));
                if (!details.prices || details.prices->isEmpty()) {
                    m_feedback.playSound(feedback::Sound::Failure);
                    m_feedback.showMsg(kPriceNotFound);
                    return false;
                }
                const model::Price price = details.prices->first();
                const double unit = price.variableUnitPrice();
                const double d = resolvePerUnitDiscount(&details, nullptr);
                line.qty = QStringLiteral("1");
                line.variablePrice = model::fixedDecimals(quantity, 2);
                // The descriptor carries the discount added back, while the total does not. With a
                // unit price of 8.00, an amount of 1.5 and a discount of 1.00, the price part is
                // 13.00 and the total is 12.00 plus add-ons.
                line.price = model::fixedDecimals(unit * quantity + d, 2) + QLatin1Char('|') +
                             price.size.value_or(QString()) + QLatin1Char('|') +
                             model::wholeText(price.sizeId.value_or(0));
                line.totalPrice =
                    model::fixedDecimals(std::max(unit * quantity, 0.0) + lineAddonAmount(line), 2);
                line.discount = model::fixedDecimals(d, 2);
                if (!line.localLineId.isEmpty()) {
                    LocalDatabase::CartLineUpdate update;
                    update.qty = 1;
                    update.variablePrice = *line.variablePrice;
                    update.priceDescriptor = line.price;
                    LocalDatabase::updateCartItemByLocalLineId(
                        cartId, line.localLineId, cart::numberOr0(line.totalPrice), update);
                }
            } else {
                // A count is whole, so a fraction is cut off: 2.9 becomes 2. An entry of 0.6
                // becomes 0 and takes the line off the cart.
                const std::optional<qint64> whole = model::truncTowardZero(quantity);
                if (!whole || *whole < 1)
                    return removeCartItemLocally(rowId);
                const double p = cart::numberOr0(firstPart(line.price));
                // The old count has to be read before line.qty is overwritten, because the
                // discount per unit is derived from it. From 2 units with a discount of 1.00 to 5
                // units, the discount becomes 2.50; at 10.00 each the total is 47.50 before
                // add-ons.
                const qint64 q = wholeOr(line.qty, 1);
                const double d = q < 1 ? 0.0 : cart::numberOr0(line.discount) / q;
                line.qty = model::wholeText(*whole);
                line.totalPrice = model::fixedDecimals(
                    std::max((p - d) * *whole, 0.0) + lineAddonAmount(line), 2);
                line.discount = model::fixedDecimals(d * *whole, 2);
                if (!line.localLineId.isEmpty()) {
                    LocalDatabase::CartLineUpdate update;
                    update.qty = *whole;
                    update.discount = cart::numberOr0(line.discount);
                    LocalDatabase::updateCartItemByLocalLineId(
                        cartId, line.localLineId, cart::numberOr0(line.totalPrice), update);
                }
            }
            return std::nullopt;
        });
}

// Works backwards from a typed line total to the unit price that produces it, so that the
// descriptor and the total agree. The count stays as it is; only the price, the total and
// sometimes the discount change.
bool OrderProvider::updateCartItemPriceLocally(bool isVariable, const QString& quantityText,
                                               const QString& rowId, double newTotal) {
    if (refuseChangeWhilePaying())
        return false;
    return editLocalLine(
        rowId, kPriceUpdateFailed, "price override failed:", [&](int found) -> std::optional<bool> {
            model::CartItem& line = m_cartItemList[found];
            // The typed amount is what the whole line comes to, its add-ons included: the price
            // part carries the rest, so the line shows, prints and sends the typed amount.
            const double addons = lineAddonAmount(line);
            // A typed 12.00 on a line with 3.00 of add-ons leaves 9.00 for the goods. An amount
            // below the add-ons throws before the line is touched, and editLocalLine shows the
            // failure text.
            const double goods = newTotal - addons;
            if (goods < 0)
                throw std::runtime_error("the new price is below the line's add-ons");
            const double lineDiscount = cart::numberOr0(line.discount);
            double unit = 0;
            // Stays empty as long as the line's discount is kept. Both the line and the stored
            // copy get a new discount only when this holds one.
            std::optional<double> newDiscount;
            if (isWeighedCartLine(line)) {
                // A weighed line is one unit whose descriptor holds the line's price (with its
                // discount added back), whatever weight the caller names.
                unit = goods + lineDiscount;
            } else {
                // The divisor is the typed quantity when it reads as a finite number, then the
                // entered amount for a variable item, and otherwise the line's count, with 1 if
                // that cannot be read.
                double q = 0;
                if (const std::optional<double> typed = model::readRealNumber(quantityText);
                    typed && std::isfinite(*typed))
                    q = *typed;
                else if (isVariable)
                    q = cart::numberOr0(line.variablePrice.value_or(QString()));
                else
                    q = model::readRealNumber(line.qty).value_or(1);
                // Tried first, since dividing a total by a count can leave fractions of a cent:
                // 10.00 over 3 units has no unit price in whole cents. When there is a split, its
                // unit and discount are used as a pair.
                if (const std::optional<cart::CentsSplit> split =
                        cart::splitIntoWholeCents(goods, lineDiscount, q)) {
                    unit = split->unit;
                    // A total the count divides keeps the line's discount as it was written.
                    if (model::roundMoney(split->discount) != model::roundMoney(lineDiscount))
                        newDiscount = split->discount;
                } else {
                    // Without a split the discount is spread over the units and added back. Goods
                    // of 9.00, a discount of 1.50 and 3 units give d 0.50 and a unit price of
                    // 3.50, and 3 times 3.00 is 9.00 again. A quantity of zero or less gives a
                    // price of 0 and avoids the division.
                    const double d = q <= 0 ? 0.0 : lineDiscount / q;
                    unit = q <= 0 ? 0.0 : (d > 0 ? (goods + d * q) / q : goods / q);
                }
            }
            // Only the price part is replaced: "10|Large|3" with a unit price of 12.5 becomes
            // "12.5|Large|3". A shorter descriptor is filled up with an empty size and the id 0,
            // so it still has three parts.
            const QStringList parts = line.price.split(QLatin1Char('|'));
            line.price = model::numberText(unit) + QLatin1Char('|') +
                         (parts.size() >= 2 ? parts[1] : QString()) + QLatin1Char('|') +
                         (parts.size() >= 3 ? parts[2] : QStringLiteral("0"));
            // The typed amount is written as it is, not worked out again from the rounded unit
            // price, so no cent can go astray here.
            line.totalPrice = model::fixedDecimals(newTotal, 2);
            if (newDiscount)
                line.discount = model::fixedDecimals(*newDiscount, 2);
            // A line without a local line id cannot be addressed in storage, so only the copy in
            // memory changes here.
            if (!line.localLineId.isEmpty()) {
                LocalDatabase::CartLineUpdate update;
                update.price = unit;
                update.priceDescriptor = line.price;
                update.discount = newDiscount;
                LocalDatabase::updateCartItemByLocalLineId(
                    line.localCartId.isEmpty() ? ensureLocalCartId() : line.localCartId,
                    line.localLineId, newTotal, update);
            }
            return std::nullopt;
        });
}

// ---- Removal

bool OrderProvider::removeCartItemLocally(const QString& rowId) {
    // Also reached from updateCartItemQuantityLocally, inside its own edit. This inner
    // editLocalLine then does the refresh and the signal, and the outer one passes the answer on.
    if (refuseChangeWhilePaying())
        return false;
    return editLocalLine(
        rowId, kRemoveLocalFailed, "local removal failed:", [&](int found) -> std::optional<bool> {
            // Held by value: the line has left the list, and its ids are still needed to delete
            // the stored copy.
            const model::CartItem line = m_cartItemList.takeAt(found);
            if (!line.localLineId.isEmpty())
                LocalDatabase::deleteCartItemByLocalLineId(
                    line.localCartId.isEmpty() ? ensureLocalCartId() : line.localCartId,
                    line.localLineId);
            return std::nullopt;
        });
}

QCoro::Task<void> OrderProvider::removeCartItemOnline(int index, QString rowId, QString tableNo,
                                                      bool isFromActiveOrdersPage) {
    if (refuseChangeWhilePaying())
        co_return;
    // 1 << 30 stands for the whole line, since the check caps it at the line's count and then
    // takes the add-ons off too. The table page is left out because the check looks the row up in
    // the main cart and measures against the main total.
    if (!isFromActiveOrdersPage && refuseBelowSplitCollected(rowId, 1 << 30))
        co_return;
    // One removal at a time: a second tap while one runs would remove by a reference that the
    // first removal's reload is about to change.
    if (m_isDeletionLoading || m_isActiveCartDeletionLoading)
        co_return;
    if (rowId.trimmed().isEmpty()) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kItemNotFound);
        co_return;
    }
    // The phone flag and the cart id are fixed before the first wait, so the request names the
    // cart that was meant at the tap even if the current one changes meanwhile.
    const bool phone = m_isPhoneOrder;
    const QString cartId =
        (isFromActiveOrdersPage ? m_activeTableCartId : m_currentCartId).value_or(QString());
    // Both flags go up, whichever cart the line is in, and the test for a running removal above
    // reads both. A path that ends the removal therefore has to see to both, or later removals are
    // turned away.
    changeDeletionLoadingStatus(index, true);
    changeActiveCartDeletionLoadingStatus(index, true);
    // The shared ending for a failed removal. It uses members, so after a wait it may be called
    // only once self has been tested.
    const auto fail = [&](const QString& message) {
        changeCartLoadingStatus(false);
        changeDeletionLoadingStatus(index, false);
        changeActiveCartDeletionLoadingStatus(index, false);
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(message);
    };
    const QPointer<OrderProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return;
        ensureLocalCartId();
        // Only the main cart can be held locally; a line of a table bill is removed on the server
        // even when the main cart is local.
        if (shouldHandleCartLocally(user) && !isFromActiveOrdersPage) {
            if (removeCartItemLocally(rowId)) {
                m_feedback.playSound(feedback::Sound::Success);
                m_feedback.showMsg(kItemDeleted, feedback::kSuccessGreen);
            }
            changeDeletionLoadingStatus(index, false);
            changeActiveCartDeletionLoadingStatus(index, false);
            co_return;
        }
        const QString device = cart::deviceIdForUser(user);
        const QString activeName = m_tables ? m_tables->selectedActiveTableName() : QString();
        api::Params query = {
            {QStringLiteral("pos_keys"), user.posKey},
            {QStringLiteral("merchant_id"), user.merchantId},
            {QStringLiteral("pos_user_id"), user.posUserId},
            {QStringLiteral("phone_order"), phone ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("cart_id"), cartId},
        };
        // A waiter sends the table given by the caller. For others the selected active table is
        // sent, and the field is left out when none is selected.
        if (user.isWaiter())
            query.append({QStringLiteral("table_number"), tableNo});
        else if (m_tables && activeName != TableProvider::kSelectATable)
            query.append({QStringLiteral("table_number"), m_tables->selectedActiveTable().id});
        query.append({QStringLiteral("row"), rowId});
        query.append({QStringLiteral("device_id"), device});
        query.append({QStringLiteral("device_uiid"), device});
        query.append({QStringLiteral("device_platform"), QStringLiteral("ios")});
        query.append({QStringLiteral("code_version"), QStringLiteral("2.3")});
        // The same choice as in updateServerLine: the separate endpoint is for a user who is not a
        // waiter and has an active table chosen.
        const QString path = !TableProvider::isTableChosen(activeName) || user.isWaiter()
                                 ? QStringLiteral("/removeCartItem")
                                 : QStringLiteral("/removeCartItem_cahier_for_waiterorder");
        const api::ApiResponse reply = co_await m_api.postQuery(path, query);
        if (!self)
            co_return;
        if (!reply.hasAnswer())
            throw std::runtime_error(reply.errorText.toStdString());
        if (reply.status != 200) {
            fail(kRemoveFailed);
        } else if (!reply.msgIsText() || !reply.code) {
            throw std::runtime_error("the reply did not read");
        } else if (*reply.code == 1) {
            m_feedback.playSound(feedback::Sound::Success);
            m_feedback.showMsg(kItemDeleted, feedback::kSuccessGreen);
            if (isFromActiveOrdersPage) {
                {
                    const LoadCartOptions reload{.index = index,
                                                 .isPhoneOrderLocal = phone,
                                                 .removedItem = true,
                                                 .rowId = rowId,
                                                 .shouldShowLoading = false};
                    // Awaited, unlike the reload after a quantity change, because the code below
                    // has to see whether any lines are left.
                    co_await loadActiveTableCart(reload);
                }
                if (!self)
                    co_return;
                // The reload ends the table cart's busy state only; the removal raised both.
                changeDeletionLoadingStatus(index, false);
                // If the removed line was the table's last, the table list is fetched again and
                // the loading state of the selected table is ended.
                if (m_activeTableCartItems.isEmpty() && m_tables) {
                    m_tables->getTables(false, true, true, true);
                    m_tables->changeHasSelectedTableLoadingStatus(false);
                }
            } else {
                {
                    const LoadCartOptions reload{.index = index,
                                                 .isPhoneOrderLocal = phone,
                                                 .removedItem = true,
                                                 .rowId = rowId,
                                                 .shouldShowLoading = false,
                                                 .tableNo = tableNo};
                    co_await loadCart(reload);
                }
                if (!self)
                    co_return;
                // Looks at the lines as reloaded, so the tables are fetched only when the cart is
                // now empty.
                if (m_onlineCartItems.isEmpty() && m_tables)
                    m_tables->getTables();
            }
        } else if (reply.code == 2 && reply.msg == QLatin1String("Cannot find cart row")) {
            // This one refusal is shown in the server's own words: the row is not in the cart, so
            // the general failure text would say less. Other codes get the general text.
            fail(reply.msg);
        } else {
            fail(kRemoveFailed);
        }
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "removal failed:" << error.what();
        if (!self)
            co_return;
        fail(kRemoveFailed);
    }
    emit changed();
}
