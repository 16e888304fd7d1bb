/*
 * Empties order state at several depths: a payment choice, the checkout adjustments, a whole cart,
 * a placed order or a logged-out session. The small reset helpers change members without emitting
 * changed, and the larger clears combine them and emit it. resetCart goes furthest: for a cart
 * held by the server it waits for clearOnlineCart to succeed, and only then deletes the stored
 * snapshot and the split session. The ids those deletions need are copied before anything clears
 * them. The coroutines hold a QPointer to the provider and test it after each wait, since the
 * object may be destroyed meanwhile.
 */
#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider_internal.h"
#include "providers/order/request_identity.h"
#include "providers/table/table_provider.h"

#include <exception>

// ---- Reset pieces

void OrderProvider::resetPaymentChoice() {
    // The code, the index and the model describe one selection, so they are reset together. The
    // default option and the options list stay, and no signal goes out: the caller emits changed
    // once its other resets are done.
    m_selectedPaymentOptionCode.clear();
    m_selectedPaymentOptionIndex = kNoIndex;
    m_selectedPaymentOption = model::PaymentOptionModel{};
}

// With neither a code nor an index there is nothing to drop, and listeners are not woken. Either
// one is enough to go on, for example index 2 with an empty code.
void OrderProvider::dropPaymentChoice() {
    if (m_selectedPaymentOptionCode.isEmpty() && m_selectedPaymentOptionIndex == kNoIndex)
        return;
    resetPaymentChoice();
    emit changed();
}

// The list is taken by value and moved in. The current selection is not touched, so a caller that
// wants it gone must call dropPaymentChoice as well.
void OrderProvider::setPaymentOptionsList(QList<model::PaymentOptionModel> options) {
    m_paymentOptionsList = std::move(options);
    emit changed();
}

// Sets the default, not the choice made for the current sale. An option without a payment code is
// kept under an empty code. The members are set before changed goes out, so listeners read the new
// default, and the write to storage comes last.
void OrderProvider::selectDefaultPaymentOption(int index, const model::PaymentOptionModel& option) {
    // The option may live in a list that a listener of `changed` replaces: keep a copy to store.
    const model::PaymentOptionModel chosen = option;
    m_defaultSelectedPaymentOptionIndex = index;
    m_defaultSelectedPaymentOptionCode = chosen.paymentCode.value_or(QString());
    emit changed();
    LocalDatabase::saveDefaultPaymentMethod(chosen);
}

// Works on the records alone. m_orderTotalModel is not recalculated, so callers have to deal with
// the totals themselves.
void OrderProvider::resetCheckoutAdjustments() {
    m_appliedVoucher.reset();
    m_redeemPointsData = model::RedeemPointsModel{};
    m_redeemPointsOfflineData = model::RedeemPointsModelOfflineCashierOnly{};
}

void OrderProvider::resetLoadCartDetails() {
    m_loadCartDetailsModel = model::LoadCartDetailsModel{};
}

void OrderProvider::resetCartDetails() {
    m_onlineCartDetails = cart::emptyCartDetails();
}

void OrderProvider::resetOnlineCartTotal() {
    m_onlineCartTotal = model::OnlineCartTotal{};
}

void OrderProvider::resetRestoredAdjustments() {
    m_restoredDeliveryFee.reset();
}

// The customer is held by another provider, which may not exist; then there is nothing to clear.
// clearActiveCartLocally does not call this, so the customer survives a table-list load.
void OrderProvider::resetCustomer() {
    if (CustomerInfoProvider* customers = CustomerInfoProvider::instance()) {
        customers->clearCheckoutContext();
        customers->setPhoneCustomerOfflineData(std::nullopt);
        customers->clearSelectedCustomer();
    }
}

// Covers the table bill only. m_currentCartId and the main cart's lines are separate members and
// stay, so a table bill can be dropped without losing the sale.
void OrderProvider::resetActiveCartDisplayState() {
    m_activeTableCartId.reset();
    m_activeTableCartItems.clear();
    m_activeTableOrderTotalModel = model::OrderTotalModel{};
    m_activeTableCartDetails = cart::emptyCartDetails();
}

// ---- Clears

void OrderProvider::clearCartLocally() {
    // Server lines and local lines both go, because a sale may be held in either list. The first
    // changed below comes before the totals and the customer are reset; the final state is there
    // only at the second one.
    m_onlineCartItems.clear();
    m_cartItemList.clear();
    m_currentCartId.reset();
    // Gives up the sale's local identity. A caller that still needs the local id, for example to
    // delete the stored snapshot, must copy it before this clear, as resetCart does.
    releaseLocalCartId(cart::SaleIdentity::Release::Cleared);
    m_isActiveTableCartMode = false;
    m_isSplitInProgress = false;
    changeOrderType(OrderType::pickup);
    toggleEditPhoneOrderSwitch(true);
    emit changed();
    toggleReadyToPay(false);
    setShowReadyToPaySwitch(false);
    resetPaymentChoice();
    m_orderTotalModel = model::OrderTotalModel{};
    resetRestoredAdjustments();
    resetCheckoutAdjustments();
    resetCustomer();
    resetLoadCartDetails();
    resetCartDetails();
    resetOnlineCartTotal();
    emit changed();
}

// Unlike clearCartLocally, this also deletes the stored snapshot, and it leaves the order type and
// the ready-to-pay switches alone. Its own changed goes out once, after everything is empty.
void OrderProvider::clearCartLocallyForWaiter() {
    // Read first, because the release further down gives the id up. A sale without an id has no
    // snapshot to delete.
    const QString localId = m_sale.id().value_or(QString());
    if (!localId.isEmpty()) {
        try {
            LocalDatabase::deleteCartSnapshot(localId);
        } catch (const std::exception& error) {
            // A failed delete is reported and not thrown on, so the cart in memory is still
            // cleared.
            reportStoreFailure("stored cart could not be deleted:", error, kLocalClearFailed);
        }
    }
    m_currentCartId.reset();
    releaseLocalCartId(cart::SaleIdentity::Release::Cleared);
    m_onlineCartItems.clear();
    // The lines go too: they belong to the cart just cleared, and the next local save must not
    // bring them back.
    m_cartItemList.clear();
    resetPaymentChoice();
    m_orderTotalModel = model::OrderTotalModel{};
    resetRestoredAdjustments();
    resetCheckoutAdjustments();
    if (CustomerInfoProvider* customers = CustomerInfoProvider::instance())
        customers->clearCheckoutContext();
    resetLoadCartDetails();
    resetCartDetails();
    resetOnlineCartTotal();
    if (CustomerInfoProvider* customers = CustomerInfoProvider::instance()) {
        customers->setPhoneCustomerOfflineData(std::nullopt);
        customers->clearSelectedCustomer();
    }
    emit changed();
}

// Starts from clearCartLocally and adds what belongs to the finished payment: the amounts, the
// table bill, the chosen add-ons and the item counts. The resets repeated after that call matter
// only if a listener of its changed signals has set a value again.
void OrderProvider::clearVariablesAfterOrderPlacement() {
    clearCartLocally();
    m_cartItemPrice = 0;
    m_changeAmount = 0;
    m_amountDue = 0;
    resetPaymentChoice();
    m_orderTotalModel = model::OrderTotalModel{};
    resetLoadCartDetails();
    resetCheckoutAdjustments();
    if (CustomerInfoProvider* customers = CustomerInfoProvider::instance())
        customers->clearCheckoutContext();
    resetCartDetails();
    resetActiveCartDisplayState();
    m_isActiveTableCartMode = false;
    if (CustomerInfoProvider* customers = CustomerInfoProvider::instance()) {
        customers->setPhoneCustomerOfflineData(std::nullopt);
        customers->clearSelectedCustomer();
    }
    m_selection.clearAddons();
    m_orderCartItemCount.clear();
    toggleEditPhoneOrderSwitch(true);
    emit changed();
    toggleReadyToPay(false);
    setShowReadyToPaySwitch(false);
    emit changed();
}

// Lighter than clearCartLocally: the lines, the main totals, the voucher and the customer stay.
void OrderProvider::clearActiveCartLocally() {
    // A table-list load drops the server cart, the table bill and the payment choice; the sale
    // on screen keeps who it is (a phone order kept here carries its local id as its cart id),
    // so a retry still goes out as the same order and its stored copy is the one paid.
    if (!m_sale.names(m_currentCartId))
        m_currentCartId.reset();
    resetActiveCartDisplayState();
    resetPaymentChoice();
    emit changed();
}

void OrderProvider::handleOfflineModeActivated() {
    // Offline neither can be checked, and their controls are hidden: what goes must go from the
    // totals, the next order and the stored cart too, not from the records alone.
    dropDeductions(true, true);
    resetCheckoutAdjustments();
    resetPaymentChoice();
    emit changed();
}

// ---- Reset with the stored and server copies

QCoro::Task<bool> OrderProvider::resetCart(QString tableNo) {
    // A sale the back end may hold is taken off the screen, kept; one being paid stays; a card
    // order nobody paid is let go, as the cashier agreed.
    const SaleLeave leave = saleLeaving(cart::SaleIdentity::Leave::Reset);
    // For both kinds saleLeft does the whole job and its answer is the result. Nothing below runs,
    // so no clear request goes to the server from here.
    if (leave.kind == SaleLeave::Kind::TakeOff || leave.kind == SaleLeave::Kind::LetUnpaidGo)
        co_return saleLeft(leave.kind, cart::SaleIdentity::Leave::Reset);
    if (leave.kind == SaleLeave::Kind::Refused) {
        // A refusal leaves the cart as it is and shows the reason; false tells the caller that
        // nothing was reset.
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(leave.text);
        co_return false;
    }
    // Copied because the clears below empty m_currentCartId, while the split session is looked up
    // by this id at the very end.
    const QString serverCartId = m_currentCartId.value_or(QString()).trimmed();
    // Taken now: reloading a cleared server cart forgets the local id.
    const QString localId = m_sale.id().value_or(QString());
    // The window may close (and take this object) while the user or the back end is awaited.
    const QPointer<OrderProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return false;
    // A locally handled sale skips the server. Otherwise the server has to agree first, and a
    // failure ends the reset with the stored snapshot still in place.
    if (!shouldHandleCartLocally(user)) {
        const bool cleared = co_await clearOnlineCart(m_isPhoneOrder, tableNo);
        if (!cleared || !self) {
            // The cart still exists on the back end, and with it any shares already paid:
            // nothing here may be thrown away.
            co_return false;
        }
    }
    // Reached only when the sale is local or the server has cleared its cart, so from here on the
    // local copies may go.
    if (!localId.isEmpty())
        LocalDatabase::deleteCartSnapshot(localId);
    clearVariablesForNewItem();
    clearVariablesAfterOrderPlacement();
    m_currentCartId.reset();
    releaseLocalCartId(cart::SaleIdentity::Release::Cleared);
    m_isActiveTableCartMode = false;
    if (!serverCartId.isEmpty())
        LocalDatabase::deleteSplitSessionForServerCart(serverCartId);
    emit changed();
    co_return true;
}

// Gives true only after the server has answered with code 1. Other outcomes give false, with a
// failure sound and a message unless the provider is gone by then.
QCoro::Task<bool> OrderProvider::clearOnlineCart(bool phoneOrderFlag, QString tableNo) {
    bool cleared = false;
    const QPointer<OrderProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return false;
        // Read after the wait, so the request names the cart that is current when it is built.
        const QString cartId = m_currentCartId.value_or(QString());
        qCInfo(lcCart) << "clearing the server cart; phone order asked:" << phoneOrderFlag;

        api::Params query = {{QStringLiteral("pos_keys"), user.posKey},
                             {QStringLiteral("merchant_id"), user.merchantId},
                             {QStringLiteral("pos_user_id"), user.posUserId},
                             {QStringLiteral("phone_order"),
                              m_isPhoneOrder ? QStringLiteral("1") : QStringLiteral("0")}};
        // A waiter's table comes from the caller. For other users it is the selected inactive
        // table, and the field is left out when none is selected.
        if (user.isWaiter()) {
            query.append({QStringLiteral("table_number"), tableNo});
        } else if (m_tables && !m_tables->selectedInactiveTable().id.isEmpty()) {
            query.append({QStringLiteral("table_number"), m_tables->selectedInactiveTable().id});
        }
        const QString device = cart::deviceIdForUser(user);
        query.append({QStringLiteral("device_id"), device});
        query.append({QStringLiteral("device_uiid"), device});
        query.append({QStringLiteral("code_version"), QStringLiteral("2.3")});
        if (!cartId.isEmpty())
            query.append({QStringLiteral("cart_id"), cartId});

        const api::ApiResponse reply =
            co_await m_api.postQuery(QStringLiteral("/clearCart"), query);
        if (!self)
            co_return false;
        // The checks run from the least usable reply to the most usable: no answer, a status other
        // than 200, a body without a code or a text, then code 1. What remains is a refusal by the
        // server, shown in its own words when it sent some.
        if (!reply.hasAnswer()) {
            qCWarning(lcCart) << "clearing the cart failed:" << reply.errorText;
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(kClearFailedWithStop);
        } else if (reply.status != 200) {
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(kClearFailedWithStop);
        } else if (!reply.code || !reply.msgIsText()) {
            qCWarning(lcCart) << "clearing the cart: the reply did not read";
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(kClearFailedWithStop);
        } else if (*reply.code == 1) {
            // Set before the reload is awaited: the server cart is already gone, so a provider
            // destroyed during loadCart still reports true.
            cleared = true;
            LocalDatabase::deleteWholeCart();
            const LoadCartOptions reload{.isPhoneOrderLocal = m_isPhoneOrder, .tableNo = tableNo};
            co_await loadCart(reload);
            if (!self)
                co_return true;
            m_feedback.playSound(feedback::Sound::Success);
            if (m_tables)
                m_tables->getTables();
            m_feedback.showMsg(reply.msg, feedback::kSuccessGreen);
        } else {
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(reply.msg.isEmpty() ? kClearFailed : reply.msg);
        }
    } catch (const std::exception& error) {
        // Only the log line may come before the test of self; the feedback calls below use members
        // of an object that may be gone.
        qCWarning(lcCart) << "clearing the cart failed:" << error.what();
        if (!self)
            co_return false;
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kClearFailedWithStop);
    }
    emit changed();
    co_return cleared;
}

// Runs clearCartLocally and then empties what outlives a single sale, such as the item selection,
// the order number, the currency symbol, the payment options and the loading flags, so the next
// user does not inherit them.
void OrderProvider::logout() {
    clearCartLocally();
    m_selectedItemDeal.clear();
    m_selectedItemDealSize.clear();
    m_selection.clear();
    m_orderNumber.clear();
    m_orderId.clear();
    m_currencySymbol.clear();
    m_selectedPaymentOptionCode.clear();
    m_cartItemPrice = 0;
    m_changeAmount = 0;
    m_amountDue = 0;
    m_orderTotalModel = model::OrderTotalModel{};
    m_activeTableOrderTotalModel = model::OrderTotalModel{};
    m_selectedPaymentOption = model::PaymentOptionModel{};
    m_onlineCartDetails = cart::emptyCartDetails();
    m_activeTableCartDetails = cart::emptyCartDetails();
    resetOnlineCartTotal();
    m_isActiveCartLoading = false;
    m_isCartUpdateCountLoading = false;
    m_isActiveCartUpdateCountLoading = false;
    m_isDeletionLoading = false;
    m_isActiveCartDeletionLoading = false;
    m_isPaymentOptionsLoading = false;
    m_updatingCartItemIndex = kNoIndex;
    m_updatingActiveCartItemIndex = kNoIndex;
    // The deleting indexes have an idle value of their own, kNoDeletingIndex, while the updating
    // indexes use kNoIndex. Keep the two apart when adding a field here.
    m_deletingCartItemIndex = kNoDeletingIndex;
    m_deletingActiveCartItemIndex = kNoDeletingIndex;
    m_selectedPaymentOptionIndex = kNoIndex;
    m_orderCartItemCount.clear();
    m_cartItemList.clear();
    m_paymentOptionsList.clear();
    m_onlineCartItems.clear();
    m_activeTableCartItems.clear();
    m_onlineCartItemsLocalVar.clear();
    m_voucherController.clear();
    m_currentCartId.reset();
    toggleReadyToPay(false);
    setShowReadyToPaySwitch(false);
    changeOrderType(OrderType::pickup);
}
