/*
 * Loads carts kept on the back end and turns the replies into the state the screens draw: the main
 * cart, a table's bill, and two narrower reads that serve splitting and paying a table. Each of
 * the two loads takes a number from its own counter before its first await and compares it once
 * the reply is in, so a slow answer can't replace a newer one. A code 1 reply is parsed into
 * locals first and assigned to members afterwards, so a reply that fails to parse ends in the
 * catch block with the shown lines untouched. The main load can also finish from the local store
 * without asking the back end at all.
 */
#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "model/money.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider_internal.h"
#include "providers/order/request_identity.h"
#include "providers/table/table_provider.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

using model::Json;

namespace {

// The text is compared exactly, because code 2 also covers refusals: with any other message
// loadCart and loadActiveTableCart show it as a failure. The code is optional, and a missing one
// doesn't equal 2.
bool isEmptyCartReply(const api::ApiResponse& reply) {
    return reply.code == 2 && (reply.msg == QLatin1String("Cart is empty") ||
                               reply.msg == QLatin1String("No Item added yet!"));
}

// The lines of "data"."item": an array gives each line its position as row id; an object gives
// a line without a row id its key.
QList<model::OnlineCartItem> collectLines(const Json& data) {
    QList<model::OnlineCartItem> lines;
    // A reply without "item" counts as a cart with no lines, not as an error. tableCartStillOpen
    // relies on this when it turns an empty list into "no longer open".
    if (!data.is_object() || !data.contains("item"))
        return lines;
    const Json& items = data["item"];
    if (items.is_array()) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            // In an array the position replaces any row id the line brings, so the third line gets
            // "2". A line that is neither an object nor null makes the assignment throw, which the
            // callers catch.
            Json line = items[i];
            line["row_id"] = std::to_string(i);
            lines.append(model::OnlineCartItem::fromJson(line));
        }
    } else if (items.is_object()) {
        for (auto it = items.begin(); it != items.end(); ++it) {
            Json line = it.value();
            // A row id the line already has is kept, and an explicit null counts as missing. For
            // {"a7": {...}} without a row id the line gets "a7".
            if (line.is_object() && (!line.contains("row_id") || line["row_id"].is_null()))
                line["row_id"] = it.key();
            lines.append(model::OnlineCartItem::fromJson(line));
        }
    }
    return lines;
}

// The query both cart loads start with; the table number and the customer follow.
api::Params cartLoadQuery(const model::UserDetailsModel& user, bool phone, const QString& cartId) {
    const QString device = cart::deviceIdForUser(user);
    return {
        {QStringLiteral("pos_keys"), user.posKey},
        {QStringLiteral("merchant_id"), user.merchantId},
        {QStringLiteral("pos_user_id"), user.posUserId},
        {QStringLiteral("phone_order"), phone ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("cart_id"), cartId},
        {QStringLiteral("device_id"), device},
        {QStringLiteral("device_uiid"), device},
        {QStringLiteral("code_version"), QStringLiteral("2.3")},
    };
}

// The shown lines after a reload, by its mode. A quantity refresh pairs lines by position, which
// holds only while the back end returns as many lines as are shown; otherwise (another device
// changed the cart meanwhile) the new list is shown as it is.
void applyLines(QList<model::OnlineCartItem>& shown, const QList<model::OnlineCartItem>& fresh,
                bool updatedCount, bool removedItem, const QString& rowId) {
    // updatedCount is tested before removedItem. With 3 lines shown and 3 returned, just the
    // quantity and the prices are copied and the rest of each shown line stays. With 3 shown and 2
    // returned, control passes to the last branch even when removedItem is set too, since the
    // middle one requires updatedCount to be false.
    if (updatedCount && shown.size() == fresh.size()) {
        for (int i = 0; i < fresh.size(); ++i) {
            shown[i].qty = fresh[i].qty;
            shown[i].variablePrice = fresh[i].variablePrice;
            shown[i].normalPrice = fresh[i].normalPrice;
            shown[i].discountedPrice = fresh[i].discountedPrice;
        }
    } else if (!updatedCount && removedItem) {
        // After a removal the shown list isn't rebuilt from the reply: the line with this row id
        // is taken out and the others keep their order and contents. An id that matches no line
        // changes nothing.
        shown.erase(
            std::remove_if(shown.begin(), shown.end(),
                           [&](const model::OnlineCartItem& line) { return line.rowId == rowId; }),
            shown.end());
    } else {
        shown = fresh;
    }
}

} // namespace

// Lowers all three flags because a load can't tell whether it was started by a plain reload, a
// removal or a quantity change. An answer dropped as outdated skips this call, which leaves the
// loading state to the newer load.
void OrderProvider::closeMainFlags(int index) {
    changeCartLoadingStatus(false);
    changeDeletionLoadingStatus(index, false);
    changeCartUpdateCountLoadingStatus(index, false);
}

void OrderProvider::closeTableFlags(int index) {
    changeActiveCartLoadingStatus(false);
    changeActiveCartDeletionLoadingStatus(index, false);
    changeActiveCartUpdateCountLoadingStatus(index, false);
}

// Runs through up to three stages: restore the cart from the local store, refuse when the user's
// role needs a table that isn't chosen, or ask the back end. Failures are reported through sound
// and message rather than thrown, so a caller that must know whether the cart was really answered
// has to look at m_answeredCartLoad.
QCoro::Task<void> OrderProvider::loadCart(LoadCartOptions o) {
    const bool phone = o.isPhoneOrderLocal.value_or(m_isPhoneOrder);
    QString id;
    if (!o.cartId.isEmpty()) {
        m_currentCartId = o.cartId;
        id = o.cartId;
    } else {
        id = m_currentCartId.value_or(QString());
    }
    // Taken ahead of the first await, so the numbers follow the order in which loads were asked
    // for, not the order of their answers. placeOrder predicts this number as the counter plus one
    // just before it calls, which holds as long as this stays the method's single increment.
    const quint64 generation = ++m_loadCartGeneration;
    if (o.shouldShowLoading)
        changeCartLoadingStatus(true);
    // The window may close (and take this object) while the user or the back end is awaited.
    const QPointer<OrderProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return;
        // The restore below compares the sale's id with this cart id, so a phone order found in
        // the local store has to be adopted before that test.
        if (!id.isEmpty() && (phone || m_isPhoneOrder) && LocalDatabase::getCartSnapshotBundle(id))
            m_sale.adopt(id);
        const QString localId = ensureLocalCartId();

        if (shouldHandleCartLocally(user)) {
            // Stays empty when a phone order names a cart that isn't the current sale; the load
            // then goes on to the back end. Without a phone order there is always something to
            // restore: the named cart if it is the sale's own, otherwise the local id. With id "A"
            // and sale "B", a phone order restores nothing and another sale restores localId.
            std::optional<QString> restoreId;
            if ((phone || m_isPhoneOrder) && !id.isEmpty()) {
                if (m_sale.id() == id)
                    restoreId = id;
            } else {
                restoreId = (!id.isEmpty() && m_sale.id() == id) ? id : localId;
            }
            if (restoreId) {
                const bool restored = loadCartLocally(*restoreId);
                closeMainFlags(o.index);
                if (o.giveSucessSound && restored)
                    m_feedback.playSound(feedback::Sound::Success);
                co_return;
            }
        }

        const bool activeChosen =
            m_tables && TableProvider::isTableChosen(m_tables->selectedActiveTableName());
        const bool inactiveChosen =
            m_tables && m_tables->selectedInactiveTableName() != TableProvider::kSelectATable;
        // True when the name differs from the placeholder, so it stands for a selection. It isn't
        // the same test as activeChosen: this one lets a waiter through the gate, the other
        // decides which table number is sent.
        const bool activeNotSelect =
            m_tables && m_tables->selectedActiveTableName() != TableProvider::kSelectATable;
        // A cashier may load without a table, a waiter needs an active or an inactive one, and
        // other roles stop here.
        if (!(user.isCashier() || (user.isWaiter() && (activeNotSelect || inactiveChosen)))) {
            closeMainFlags(o.index);
            m_feedback.showMsg(kLoadNeedsTable);
            emit changed();
            co_return;
        }

        api::Params query = cartLoadQuery(user, phone, id);
        // An inactive table wins when both kinds are chosen, and the caller's override counts only
        // when neither is. Both flags imply that m_tables is set, so it needs no further test
        // here.
        if (activeChosen && !inactiveChosen)
            query.append({QStringLiteral("table_number"), m_tables->selectedActiveTable().id});
        else if (inactiveChosen)
            query.append({QStringLiteral("table_number"), m_tables->selectedInactiveTable().id});
        else if (o.overrideTableNo)
            query.append({QStringLiteral("table_number"), o.tableNo});
        if (const CustomerInfoProvider* customers = CustomerInfoProvider::instance();
            customers && !customers->selectedCustomer().clientId.isEmpty())
            query.append({QStringLiteral("client_id"), customers->selectedCustomer().clientId});
        const QString path = user.isCashier() && activeChosen ? QStringLiteral("/loadCart_cashier")
                                                              : QStringLiteral("/loadCart");

        const api::ApiResponse reply = co_await m_api.postQuery(path, query);
        if (!self)
            co_return;
        if (generation != m_loadCartGeneration) {
            // A newer load was started meanwhile; its answer is the one to show.
            qCInfo(lcCart) << "an older cart load was answered after a newer one; dropped";
            co_return;
        }
        // Thrown to share the catch block, which checks the generation and reports the failure
        // once.
        if (!reply.hasAnswer())
            throw std::runtime_error(reply.errorText.toStdString());
        if (reply.status != 200) {
            closeMainFlags(o.index);
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(kLoadCartFailed);
        } else if (!reply.msgIsText() || !reply.code) {
            throw std::runtime_error("the reply did not read");
        } else if (*reply.code == 1) {
            // Everything is read before anything is replaced: a reply that does not read leaves
            // the cart on screen as it was.
            if (!reply.details.is_object())
                throw std::runtime_error("the reply has no details");
            model::LoadCartDetailsModel details =
                model::LoadCartDetailsModel::fromJson(reply.details);
            const Json data = model::readObjectOrEmpty(reply.details, "data");
            // The same total is read into two models. placeOrder takes each amount from the order
            // total first and falls back to the cart total when that field is absent.
            std::optional<model::OrderTotalModel> lenientTotal;
            if (data.contains("total"))
                lenientTotal = model::OrderTotalModel::fromJson(data["total"]);
            const QList<model::OnlineCartItem> lines = collectLines(data);
            Json cartDetailsJson = model::readObjectOrEmpty(reply.details, "cart_details");
            // The table's name stands beside "cart_details" in the reply, so it is copied in
            // before the details are parsed. A missing name becomes an empty text.
            cartDetailsJson["table_name"] =
                reply.details.contains("table_name") ? reply.details["table_name"] : Json("");
            const model::OnlineCartDetails shownDetails =
                model::OnlineCartDetails::fromJson(cartDetailsJson);
            const Json totalJson = data.contains("total") ? data["total"] : Json();
            const model::OnlineCartTotal strictTotal = model::OnlineCartTotal::fromJson(totalJson);

            // Reset first so that a reply without a total can't leave the previous cart's amounts
            // on screen.
            m_orderTotalModel = model::OrderTotalModel{};
            m_loadCartDetailsModel = details;
            // A reply that names no cart keeps the id already held.
            if (details.cartId && !details.cartId->isEmpty())
                m_currentCartId = *details.cartId;
            if (lenientTotal) {
                m_orderTotalModel = *lenientTotal;
                updateCurrencyFromSettings();
            }
            applyLines(m_onlineCartItems, lines, o.updatedCount, o.removedItem, o.rowId);
            // Takes the complete new list even when the shown lines were merely adjusted in place.
            m_onlineCartItemsLocalVar = lines;

            // Points already applied outlive a reload: they are saved before the details are
            // replaced and then written over the reply. With "50" kept and "0" in the reply, "50"
            // stays.
            const QString keptApply = m_onlineCartDetails.pointsApply;
            const QString keptAmount = m_onlineCartDetails.pointsAmount;
            m_onlineCartDetails = shownDetails;
            m_onlineCartDetailsLocalVar = shownDetails;
            m_onlineCartTotal = strictTotal;
            if (!keptApply.isEmpty()) {
                m_onlineCartDetails.pointsApply = keptApply;
                m_onlineCartDetailsLocalVar.pointsApply = keptApply;
            }
            if (!keptAmount.isEmpty()) {
                m_onlineCartDetails.pointsAmount = keptAmount;
                m_onlineCartDetailsLocalVar.pointsAmount = keptAmount;
            }
            // Points redeemed offline fill in only after the kept values had their turn, and only
            // where the result is still empty or exactly "0". With nothing kept, "0" in the reply
            // and an offline discount of 5, the amount becomes "5.00".
            const auto emptyOrZero = [](const QString& t) {
                return t.isEmpty() || t == QLatin1String("0");
            };
            const QString offlineApply = m_redeemPointsOfflineData.pointsApply.value_or(QString());
            if (emptyOrZero(m_onlineCartDetails.pointsApply) && !offlineApply.isEmpty()) {
                m_onlineCartDetails.pointsApply = offlineApply;
                m_onlineCartDetailsLocalVar.pointsApply = offlineApply;
            }
            if (emptyOrZero(m_onlineCartDetails.pointsAmount) &&
                m_redeemPointsOfflineData.discountAmount) {
                const QString amount =
                    model::fixedDecimals(*m_redeemPointsOfflineData.discountAmount, 2);
                m_onlineCartDetails.pointsAmount = amount;
                m_onlineCartDetailsLocalVar.pointsAmount = amount;
            }
            m_onlineCartTotalLocalVar = strictTotal;
            // Marks this very load as answered. The empty-cart branch sets it too, whereas a
            // failed load doesn't, and that lets placeOrder tell an empty cart from an unanswered
            // one.
            m_answeredCartLoad = generation;
            closeMainFlags(o.index);
            if (o.giveSucessSound)
                m_feedback.playSound(feedback::Sound::Success);
        } else if (isEmptyCartReply(reply)) {
            // An empty cart is a proper answer, so no failure sound is played. placeOrder reads
            // the cleared list after a lost reply as the sign that the order was made.
            m_onlineCartItems.clear();
            m_orderTotalModel = model::OrderTotalModel{};
            m_onlineCartDetails = cart::emptyCartDetails();
            m_loadCartDetailsModel = model::LoadCartDetailsModel{};
            m_answeredCartLoad = generation;
            closeMainFlags(o.index);
            clearCartLocally();
        } else {
            closeMainFlags(o.index);
            m_feedback.playSound(feedback::Sound::Failure);
            // A refusal that gives no reason still tells the cashier the cart did not load.
            m_feedback.showMsg(reply.msg.isEmpty() ? kLoadCartFailed : reply.msg);
        }
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "cart could not be loaded:" << error.what();
        if (!self)
            co_return;
        if (generation == m_loadCartGeneration) {
            // Every flag is closed and the cart on screen stays as it was.
            closeMainFlags(o.index);
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(kLoadCartFailed);
        }
    }
    emit changed();
}

QCoro::Task<void> OrderProvider::loadActiveTableCart(LoadCartOptions o) {
    const bool phone = o.isPhoneOrderLocal.value_or(m_isPhoneOrder);
    // The bill's own id: the main cart's server id names another cart.
    const QString id = m_activeTableCartId.value_or(QString());
    // A counter apart from the main cart's, so loading a bill doesn't make a running main cart
    // load outdated, or the other way round.
    const quint64 generation = ++m_loadActiveCartGeneration;
    if (o.shouldShowLoading) {
        changeActiveCartLoadingStatus(true);
        // The old bill is wiped for a full load only. A quantity change or a removal works on the
        // lines already shown, so they have to survive until applyLines runs.
        if (!o.updatedCount && !o.removedItem) {
            resetActiveCartDisplayState();
            emit changed();
        }
    }
    const QPointer<OrderProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return;
        const bool activeNotSelect =
            m_tables && m_tables->selectedActiveTableName() != TableProvider::kSelectATable;
        // Unlike the main load, this one needs a chosen table from a cashier as well, and it ends
        // without a message. Passing the gate also means that m_tables is set for the lines below.
        if (!((user.isCashier() || user.isWaiter()) && activeNotSelect)) {
            closeTableFlags(o.index);
            co_return;
        }
        api::Params query = cartLoadQuery(user, phone, id);
        query.append({QStringLiteral("table_number"), m_tables->selectedActiveTable().id});
        const QString path = user.isCashier() && !m_tables->selectedActiveTableName().isEmpty()
                                 ? QStringLiteral("/loadCart_cashier")
                                 : QStringLiteral("/loadCart");
        const api::ApiResponse reply = co_await m_api.postQuery(path, query);
        if (!self || generation != m_loadActiveCartGeneration)
            co_return;
        if (!reply.hasAnswer())
            throw std::runtime_error(reply.errorText.toStdString());
        if (reply.status != 200) {
            closeTableFlags(o.index);
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(kLoadActiveCartFailed);
        } else if (!reply.msgIsText() || !reply.code) {
            throw std::runtime_error("the reply did not read");
        } else if (*reply.code == 1) {
            if (!reply.details.is_object())
                throw std::runtime_error("the reply has no details");
            const model::LoadCartDetailsModel details =
                model::LoadCartDetailsModel::fromJson(reply.details);
            const Json data = model::readObject(reply.details, "data");
            const Json total = model::readObject(data, "total");
            const model::OrderTotalModel lenientTotal = model::OrderTotalModel::fromJson(total);
            const QList<model::OnlineCartItem> lines = collectLines(data);
            const model::OnlineCartDetails tableDetails = model::OnlineCartDetails::fromJson(
                model::readObject(reply.details, "cart_details"));
            model::OnlineCartTotal::fromJson(total); // must read strictly too

            // The bill is kept apart from the main cart: its id and details reach the main
            // cart only when the table is taken there (adoptActiveTableCart), so that a sale
            // on the main screen never goes out as this table's cart.
            if (details.cartId && !details.cartId->isEmpty())
                m_activeTableCartId = *details.cartId;
            m_activeTableOrderTotalModel = lenientTotal;
            updateCurrencyFromSettings();
            applyLines(m_activeTableCartItems, lines, o.updatedCount, o.removedItem, o.rowId);
            const QString keptApply = m_activeTableCartDetails.pointsApply;
            const QString keptAmount = m_activeTableCartDetails.pointsAmount;
            m_activeTableCartDetails = tableDetails;
            if (!keptApply.isEmpty())
                m_activeTableCartDetails.pointsApply = keptApply;
            if (!keptAmount.isEmpty())
                m_activeTableCartDetails.pointsAmount = keptAmount;
            closeTableFlags(o.index);
        } else if (isEmptyCartReply(reply)) {
            // After a removal the bill simply has no lines left: its screen goes back to the
            // grid rather than taking the table over.
            if (user.isCashier() && !o.removedItem) {
                // A free table: the cashier starts its order on the main screen.
                closeTableFlags(o.index);
                // Announced before the takeover is awaited, so the screen doesn't show a running
                // load while the table is being taken over.
                emit changed();
                const QPointer<TableProvider> tables = m_tables;
                bool taken = false;
                if (tables)
                    taken = co_await tables->takeOverActiveTable(tables->selectedActiveTable());
                if (!self)
                    co_return;
                if (taken)
                    emit activeTableTakenOver();
            } else {
                resetActiveCartDisplayState();
                closeTableFlags(o.index);
                // A cashier gets into this branch only after a removal, which the last condition
                // rules out, so the message is meant for a waiter who opened a chosen table and
                // got an empty answer.
                if (m_tables && !m_tables->selectedActiveTable().id.isEmpty() &&
                    TableProvider::isTableChosen(m_tables->selectedActiveTableName()) &&
                    !o.removedItem) {
                    m_feedback.playSound(feedback::Sound::Failure);
                    m_feedback.showMsg(kOtherUsersCart);
                }
            }
        } else {
            closeTableFlags(o.index);
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(reply.msg.trimmed().isEmpty() ? kLoadActiveCartFailed : reply.msg);
        }
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "table cart could not be loaded:" << error.what();
        if (!self)
            co_return;
        if (generation == m_loadActiveCartGeneration) {
            if (m_closeTopPage)
                m_closeTopPage();
            m_feedback.playSound(feedback::Sound::Failure);
            closeTableFlags(o.index);
            m_feedback.showMsg(kLoadActiveCartFailed);
        }
    }
    emit changed();
}

// Gives no value when the bill could not be read, 0.0 when it has no lines, and its total
// otherwise. The bill is loaded into the main cart's members, from which the lines and the total
// are then read.
QCoro::Task<std::optional<double>> OrderProvider::readTableBillForSplit(QString sessionId,
                                                                        QString tableNo) {
    const QPointer<OrderProvider> self(this);
    // A bill found gone earlier took the table off the main cart: the session still names it.
    QString serverCartId =
        LocalDatabase::serverCartIdFromSplitSessionId(sessionId).value_or(QString());
    if (serverCartId.isEmpty())
        serverCartId = m_currentCartId.value_or(QString()).trimmed();
    if (serverCartId.isEmpty())
        co_return std::nullopt;
    // Loaded as the table's bill it is, not as this device's own cart.
    const bool wasTableCart = m_isActiveTableCartMode;
    if (!wasTableCart)
        enableActiveTableCartMode(true);
    const bool answered = co_await reloadServerCartForSplit(serverCartId, tableNo);
    if (!self)
        co_return std::nullopt;
    // Table mode is undone only if it was switched on here and the load failed. After an answer it
    // stays on, because the main cart now holds the table's bill.
    if (!answered) {
        if (!wasTableCart)
            enableActiveTableCartMode(false);
        co_return std::nullopt;
    }
    if (m_onlineCartItems.isEmpty())
        co_return 0.0;
    const double total = m_orderTotalModel.total.value_or(0.0);
    if (total > 0 && !sessionId.isEmpty())
        LocalDatabase::updateSplitSessionGrandTotal(sessionId, total);
    co_return total;
}

// Asks about a cart without changing what is shown: no member is written and no load counter
// moves. True means it still has lines, false that it is gone, and no value that the reply doesn't
// settle the question.
QCoro::Task<std::optional<bool>> OrderProvider::tableCartStillOpen(QString cartId,
                                                                   QString tableNo) {
    const QPointer<OrderProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self || cartId.isEmpty())
        co_return std::nullopt;
    api::Params query = cartLoadQuery(user, false, cartId);
    query.append({QStringLiteral("table_number"), tableNo});
    const api::ApiResponse reply =
        co_await m_api.postQuery(QStringLiteral("/loadCart_cashier"), query);
    // An unusable reply must not come out as false, because placeOrder takes false as the sign
    // that the order was made and sends the payment request again.
    if (!self || !reply.hasAnswer() || reply.status != 200 || !reply.code || !reply.msgIsText())
        co_return std::nullopt;
    if (isEmptyCartReply(reply))
        co_return false;
    if (*reply.code != 1 || !reply.details.is_object())
        co_return std::nullopt;
    try {
        // Another cart under that id, or none, is no answer about this one.
        const model::LoadCartDetailsModel details =
            model::LoadCartDetailsModel::fromJson(reply.details);
        if (details.cartId && !details.cartId->isEmpty() && *details.cartId != cartId)
            co_return std::nullopt;
        // Code 1 with no lines counts as gone, just like the explicit empty-cart message.
        co_return !collectLines(model::readObjectOrEmpty(reply.details, "data")).isEmpty();
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "the table's cart did not read:" << error.what();
        co_return std::nullopt;
    }
}
