/*
 * Applies and removes a cart's voucher and redeemed points, and drops either one when the cart can
 * no longer carry it. Requests share one path: a guard refuses while a payment is held or orders
 * are queued, a flag admits one request at a time, a dialog opens, and the answer either reloads a
 * server cart or changes the totals kept on this device. What was applied lives in the voucher
 * record, the two points records, the shown cart details and the order totals, so these must
 * change together. Every await may outlive the order state, which is why a guarded pointer is
 * tested after it.
 */
#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "model/money.h"
#include "model/number_text.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_payload.h"
#include "providers/order/order_provider_internal.h"
#include "providers/order/request_identity.h"
#include "providers/table/table_provider.h"

#include <exception>

using model::Json;

namespace {

// The one loading dialog an operation opened, closed by its handle exactly once on every path,
// also when the cart's state object went away while the back end was awaited.
class LoadingPopup {
public:
    explicit LoadingPopup(feedback::UserFeedback& ui)
        : m_ui(ui)
        , m_handle(ui.showLoadingPopup()) {}
    ~LoadingPopup() { close(); }
    LoadingPopup(const LoadingPopup&) = delete;
    LoadingPopup& operator=(const LoadingPopup&) = delete;
    // Emptying the handle makes a second call do nothing, so a caller can close the dialog before
    // showing its message and still leave the destructor to cover the early returns.
    void close() {
        if (m_handle)
            m_ui.closeLoadingPopup(*m_handle);
        m_handle.reset();
    }

private:
    feedback::UserFeedback& m_ui;
    std::optional<feedback::PopupHandle> m_handle;
};

// Holds an operation's one-at-a-time flag for as long as it runs; a second operation that finds
// the flag taken does not hold it. The flag is given back only while its owner lives.
class OneAtATime {
public:
    // The flag is read into m_held before it is set. A second instance made while the first one
    // lives therefore starts with m_held false, and its destructor leaves the first one's flag
    // alone.
    OneAtATime(QObject* owner, bool& flag)
        : m_owner(owner)
        , m_flag(flag)
        , m_held(!flag) {
        if (m_held)
            m_flag = true;
    }
    ~OneAtATime() {
        if (m_held && m_owner)
            m_flag = false;
    }
    // A copy would also believe it held the flag and would give it back while the first holder was
    // still running.
    OneAtATime(const OneAtATime&) = delete;
    OneAtATime& operator=(const OneAtATime&) = delete;
    bool held() const { return m_held; }

private:
    // The flag is a member of this owner, so the reference below dangles once the owner is
    // destroyed. The pointer turns null at that moment and keeps the destructor from writing
    // through it.
    QPointer<QObject> m_owner;
    bool& m_flag;
    bool m_held;
};

// A 200 whose "code" is a whole number and whose "msg" is a text: anything else is no answer
// the screens can act on.
bool isReadable(const api::ApiResponse& reply) {
    // A refusal is readable too: status 200 with code 2 and a text "msg" passes here but fails
    // isSuccess, so the back end's own words are shown in red instead of the general failure text.
    return reply.hasAnswer() && reply.status == 200 && reply.code && reply.msgIsText();
}

bool isSuccess(const api::ApiResponse& reply) {
    return isReadable(reply) && *reply.code == 1;
}

// The end of a request on a server cart. Success: the cart is reloaded (as a phone order when
// `phone`), then `successText`, or the answer's "msg" when it is empty, shows in green. Anything
// else: the answer's "msg", or `failed` when no readable answer came, shows in red. The popup is
// closed before the message. False when the order state went away meanwhile.
QCoro::Task<bool> endServerCartRequest(QPointer<OrderProvider> order, feedback::UserFeedback& ui,
                                       LoadingPopup& popup, api::ApiResponse reply, bool phone,
                                       QString failed, QString successText) {
    // The dialog belongs to the caller's frame and is only borrowed here. When the order went away
    // during the reload, it is left open at this point and the caller's destructor closes it.
    if (isSuccess(reply)) {
        // The reload runs while the dialog is still up, so the success message appears only once
        // the new totals are in place.
        const OrderProvider::LoadCartOptions reload{.isPhoneOrderLocal = phone};
        co_await order->loadCart(reload);
        if (!order)
            co_return false;
        popup.close();
        ui.playSound(feedback::Sound::Success);
        ui.showMsg(successText.isEmpty() ? reply.msg : successText, feedback::kSuccessGreen);
    } else {
        popup.close();
        ui.playSound(feedback::Sound::Failure);
        ui.showMsg(isReadable(reply) ? reply.msg : failed);
    }
    // True means only that the order state still exists, not that the request succeeded. Callers
    // go on to clear their entry field after a refusal as well.
    co_return true;
}

// "can_use" grants the voucher only as 1, true or the text "1".
bool voucherUsable(const Json& details) {
    // A missing key refuses. So does a value of another kind, such as null, 1.0 or the text
    // "true", because it falls through to the final string comparison.
    if (!details.contains("can_use"))
        return false;
    const Json& value = details["can_use"];
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<qint64>() == 1;
    if (value.is_number_unsigned())
        return value.get<quint64>() == 1;
    return value.is_string() && value.get<std::string>() == "1";
}

} // namespace

// ---- Rules

bool OrderProvider::shouldShowVoucherPointsFields(const model::UserDetailsModel& user,
                                                  bool queued) const {
    // The rules run from the widest to the narrowest: queued orders hide the fields for everyone,
    // a phone order needs a cart id other than its local sale id, and what remains is shown to
    // cashiers only, whatever the letter case of the user type.
    if (queued)
        return false;
    if (m_isPhoneOrder) {
        // A phone order kept on this device carries its local id as its cart id.
        const bool onServer =
            m_currentCartId && !m_currentCartId->isEmpty() && m_currentCartId != m_sale.id();
        if (!onServer)
            return false;
    }
    return user.type.toLower() == QLatin1String("cashier");
}

// The feature name opens the sentence that is shown, so it must be a capitalised plural such as
// "Vouchers". On false the user has already been told, and the caller only has to clear its field
// and stop.
bool OrderProvider::ensureOnlineFeatureAvailable(const QString& featurePlural) {
    if (!shouldQueueOrders())
        return true;
    m_feedback.playSound(feedback::Sound::Failure);
    m_feedback.showMsg(featurePlural +
                       QStringLiteral(" are unavailable while Offline mode is active. Orders will "
                                      "queue locally until connectivity returns."));
    return false;
}

// Surrounding blanks are ignored here, so whoever sends the text must trim it as well. For example
// " 25 " passes, while "0", "+5", "2.5" and an empty text do not.
bool OrderProvider::isRedeemablePoints(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Comparing with '0' to '9' rather than asking for a digit keeps out signs, decimal points and
    // digits of other scripts before the number is read.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const std::optional<qint64> whole = model::readWholeNumber(trimmed);
    return whole && *whole > 0;
}

// Gives a null text when the customer provider does not exist, so the request then goes out with
// an empty client id rather than failing here.
QString OrderProvider::selectedClientId() const {
    const CustomerInfoProvider* customers = CustomerInfoProvider::instance();
    return customers ? customers->selectedCustomer().clientId : QString();
}

// ---- The request

QCoro::Task<api::ApiResponse> OrderProvider::sendVoucherPointsRequest(QString path, api::Params own,
                                                                      bool cartIdFirst) {
    // The user is read anew for each request. The phone flag and the cart id are taken after that
    // wait, so they describe the cart as it is when the request is built, not when the button was
    // pressed.
    const QPointer<OrderProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self) {
        // Nothing was sent; the caller sees that this object went and stops.
        api::ApiResponse none;
        none.error = api::TransportError::Network;
        co_return none;
    }
    const QString device = cart::deviceIdForUser(user);
    const std::pair<QString, QString> phone{
        QStringLiteral("phone_order"), m_isPhoneOrder ? QStringLiteral("1") : QStringLiteral("0")};
    const std::pair<QString, QString> cartId{QStringLiteral("cart_id"),
                                             m_currentCartId.value_or(QString())};
    api::Params query = {{QStringLiteral("pos_keys"), user.posKey},
                         {QStringLiteral("merchant_id"), user.merchantId},
                         {QStringLiteral("pos_user_id"), user.posUserId}};
    // The two pairs only trade places. Removing points asks for the cart id first, and the other
    // requests put the phone flag first.
    query.append(cartIdFirst ? cartId : phone);
    query.append(cartIdFirst ? phone : cartId);
    query.append({QStringLiteral("device_id"), device});
    query.append({QStringLiteral("device_uiid"), device});
    query.append({QStringLiteral("device_platform"), QStringLiteral("ios")});
    query.append({QStringLiteral("code_version"), QStringLiteral("2.3")});
    // The operation's own fields follow the common ones, and the table number comes last, present
    // only when an inactive table is selected.
    query.append(own);
    if (m_tables && !m_tables->selectedInactiveTable().id.isEmpty())
        query.append({QStringLiteral("table_number"), m_tables->selectedInactiveTable().id});
    // Nothing after this wait touches a member, since the object may be gone by then. The caller
    // has to test its own pointer before it uses the reply.
    api::ApiResponse reply = co_await m_api.postQuery(path, query);
    if (!reply.hasAnswer())
        qCWarning(lcCart) << path << "failed:" << reply.errorText;
    co_return reply;
}

// ---- Local state

void OrderProvider::forgetVoucher(bool local) {
    // For a local cart this also recomputes the totals and schedules the save. For a server cart
    // just the record goes, and the shown discount stays until the cart is loaded again.
    if (local)
        dropLocalVoucher();
    else
        m_appliedVoucher.reset(); // a server cart's totals are the back end's
}

// The discount and its label are cleared before the summaries are refreshed, and the save is
// scheduled last, so the stored cart follows the recomputed state. A caller needs no further
// refresh, but it still has to emit changed().
void OrderProvider::dropLocalVoucher() {
    m_appliedVoucher.reset();
    m_orderTotalModel.lessVoucher = 0.0;
    m_orderTotalModel.voucherType.reset();
    refreshLocalCartSummaries();
    scheduleCartPersistence();
}

// Clears both kinds of points record and both copies of the shown cart details. The redeemed
// amount in the order totals is not touched here: each caller sets or resets it and decides
// whether to refresh and save.
void OrderProvider::dropRedemption() {
    m_redeemPointsData = model::RedeemPointsModel{};
    m_redeemPointsOfflineData = model::RedeemPointsModelOfflineCashierOnly{};
    for (model::OnlineCartDetails* details : {&m_onlineCartDetails, &m_onlineCartDetailsLocalVar}) {
        details->pointsApply.clear();
        details->pointsAmount.clear();
    }
}

// ---- Dropped deductions

bool OrderProvider::cartTotalsKeptHere() const {
    // An active table's cart is never counted as kept here. Otherwise the cart id decides: blank,
    // or equal to the local sale id, means this device computes the totals, and any other id means
    // a server cart.
    if (m_isActiveTableCartMode)
        return false;
    const QString serverId = m_currentCartId.value_or(QString()).trimmed();
    return serverId.isEmpty() || serverId == m_sale.id().value_or(QString());
}

// Returns a bit mask of what was really there to drop, which droppedDeductionsText turns into
// words. It neither refreshes the summaries nor saves nor emits, so those steps fall to the
// caller.
int OrderProvider::dropDeductionRecords(bool voucher, bool points) {
    // A server cart's totals and shown points are the back end's copy: only this device's own
    // records go there.
    const bool here = cartTotalsKeptHere();
    int dropped = kNothingDropped;
    if (voucher) {
        // Must be worked out before the resets below. For a cart kept here, a discount or a label
        // in the totals counts as a voucher even when no voucher record is held.
        const bool had = m_appliedVoucher ||
                         (here && (m_orderTotalModel.lessVoucher.value_or(0.0) > 0 ||
                                   !m_orderTotalModel.voucherType.value_or(QString()).isEmpty()));
        m_appliedVoucher.reset();
        if (here) {
            // An amount that was never set stays unset; only an existing one becomes zero.
            if (m_orderTotalModel.lessVoucher)
                m_orderTotalModel.lessVoucher = 0.0;
            m_orderTotalModel.voucherType.reset();
        }
        // The entry field is cleared only when a voucher was really dropped, so a code the cashier
        // is still typing survives a call that found nothing.
        if (had) {
            m_voucherController.clear();
            dropped |= kVoucherDropped;
        }
    }
    if (points) {
        // As with the voucher, this is decided before anything is cleared. For a cart kept here
        // the shown details and the redeemed amount count as well, so points known only from those
        // are reported too.
        bool had = m_redeemPointsData.pointsApply || m_redeemPointsData.pointsAmount ||
                   m_redeemPointsOfflineData.pointsApply ||
                   m_redeemPointsOfflineData.discountAmount;
        if (here) {
            had = had || !m_onlineCartDetails.pointsApply.isEmpty() ||
                  !m_onlineCartDetails.pointsAmount.isEmpty() ||
                  m_orderTotalModel.ptsRedeemAmt.value_or(0.0) > 0;
            dropRedemption();
            m_orderTotalModel.ptsRedeemAmt.reset();
        } else {
            m_redeemPointsData = model::RedeemPointsModel{};
            m_redeemPointsOfflineData = model::RedeemPointsModelOfflineCashierOnly{};
        }
        if (had) {
            m_pointsController.clear();
            dropped |= kPointsDropped;
        }
    }
    return dropped;
}

// Adds to dropDeductionRecords the refusal for a held sale and the refresh and save. Those two run
// only for a cart kept here that has lines and really lost something. Telling the user is left to
// the caller, through the returned mask.
int OrderProvider::dropDeductions(bool voucher, bool points) {
    // A held sale keeps what its attempt went with, whatever the switch or connection does.
    if (saleHeldText())
        return kNothingDropped;
    const int dropped = dropDeductionRecords(voucher, points);
    if (dropped != kNothingDropped && cartTotalsKeptHere() && !m_cartItemList.isEmpty()) {
        refreshLocalCartSummaries();
        scheduleCartPersistence();
    }
    return dropped;
}

void OrderProvider::dropDeductionsTheCartCannotBear() {
    if (!cartTotalsKeptHere())
        return;
    // Rounding to money first keeps a binary remainder from costing the customer the voucher: a
    // sum of 19.999999 counts as 20.00 and meets a minimum of 20.
    const double subtotal = model::roundMoney(cart::cartSubtotal(m_cartItemList));
    const bool lines = !m_cartItemList.isEmpty();
    int dropped = kNothingDropped;
    // The back end priced the voucher for a cart that reached its minimum; one that no longer
    // does is not entitled to it, whatever its kind.
    if (m_appliedVoucher && m_appliedVoucher->minOrder && *m_appliedVoucher->minOrder > 0 &&
        subtotal < *m_appliedVoucher->minOrder) {
        // Copied out first because the drop on the next line resets m_appliedVoucher, and the
        // message still needs the figure. With a minimum of 20 and a subtotal of 18.50 the voucher
        // goes and the message names 20.
        const double minimum = *m_appliedVoucher->minOrder;
        dropped |= dropDeductionRecords(true, false);
        // An emptied cart loses its deductions silently: there is no message, and no save is
        // scheduled from here.
        if (lines) {
            m_feedback.showMsg(
                kVoucherBelowMinimum.arg(resolveCurrency() + model::fixedDecimals(minimum, 2)));
        }
    }
    // Points are debited from the customer at their full worth: they may lower the order by no
    // less than that.
    const cart::LocalCartTotals t = cart::computeLocalCartTotals(localCartTotalsInput());
    // The totals are computed after the voucher check, so the points are measured against the
    // order as that check left it. Points worth 10 on an amount of 8 are dropped, while points
    // worth exactly 8 stay.
    if (t.points > 0 && t.points > t.afterOffer) {
        dropped |= dropDeductionRecords(false, true);
        if (lines)
            m_feedback.showMsg(kPointsAboveOrder);
    }
    // The stored cart follows at once, so that no restore brings back what went.
    if (dropped != kNothingDropped && lines)
        scheduleCartPersistence();
}

// Redeemed points belong to the customer who was selected, so they go when the customer changes,
// while the voucher stays. With no cart items the removal is not announced, but changed() is still
// emitted.
void OrderProvider::handleCheckoutCustomerChanged() {
    // The points of the customer the held attempt went with stay; the refusal says why.
    if (refuseChangeWhilePaying())
        return;
    const int dropped = dropDeductions(false, true);
    if (dropped == kNothingDropped)
        return;
    if (!m_onlineCartItems.isEmpty())
        m_feedback.showMsg(droppedDeductionsText(dropped), feedback::kCautionOrange);
    emit changed();
}

// Tests the mask bit by bit, with both bits first, since either single test would also match the
// combined case. A mask with nothing dropped gives a null text.
QString OrderProvider::droppedDeductionsText(int dropped) {
    const bool voucher = dropped & kVoucherDropped;
    const bool points = dropped & kPointsDropped;
    if (voucher && points)
        return QStringLiteral("The voucher and the redeemed points were removed from the cart.");
    if (voucher)
        return QStringLiteral("The voucher was removed from the cart.");
    if (points)
        return QStringLiteral("The redeemed points were removed from the cart.");
    return QString();
}

// ---- Vouchers

QCoro::Task<void> OrderProvider::applyVoucher() {
    if (refuseChangeWhilePaying())
        co_return;
    if (!ensureOnlineFeatureAvailable(QStringLiteral("Vouchers"))) {
        m_voucherController.clear();
        emit changed();
        co_return;
    }
    const QPointer<OrderProvider> self(this);
    // Declared before the dialog, so on leaving it is destroyed after it: the dialog is closed
    // before the next operation can take the flag. A press that finds the flag taken ends here
    // without a message.
    const OneAtATime turn(this, m_voucherPointsBusy);
    if (!turn.held())
        co_return;
    // Remembered now because the order kind may change during the wait, and the reload must treat
    // the cart as the kind it was when the request began.
    const bool phoneAtStart = m_isPhoneOrder;
    LoadingPopup popup(m_feedback);
    const api::Params own = {{QStringLiteral("voucher_name"), m_voucherController.trimmed()}};
    const api::ApiResponse reply =
        co_await sendVoucherPointsRequest(QStringLiteral("/applyVoucher"), own);
    if (!self)
        co_return;
    // Left empty on purpose: endServerCartRequest then shows the back end's own "msg" on success.
    const QString answered;
    if (!co_await endServerCartRequest(self, m_feedback, popup, reply, phoneAtStart,
                                       kVoucherApplyFailed, answered))
        co_return;
    m_voucherController.clear();
    emit changed();
}

// Returns the voucher when it was granted and nothing in every other case. Unlike applyVoucher it
// reads the voucher and the discount out of the answer itself, so a cart kept on this device can
// carry them without a reload.
QCoro::Task<std::optional<model::VoucherModel>>
OrderProvider::applyVoucherOfflineCashierOnly(double subtotal) {
    if (refuseChangeWhilePaying())
        co_return std::nullopt;
    if (!ensureOnlineFeatureAvailable(QStringLiteral("Vouchers"))) {
        m_voucherController.clear();
        emit changed();
        co_return std::nullopt;
    }
    const QPointer<OrderProvider> self(this);
    const OneAtATime turn(this, m_voucherPointsBusy);
    if (!turn.held())
        co_return std::nullopt;
    const bool phoneAtStart = m_isPhoneOrder;
    LoadingPopup popup(m_feedback);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return std::nullopt;
    const bool local = shouldHandleCartLocally(user);
    // A local cart's subtotal is summed from its lines at this moment, and the argument is used
    // only for a server cart. The back end thus prices the voucher on the lines as they stand, not
    // on a figure the screen may have taken earlier.
    const double sent = local ? model::roundMoney(cart::cartSubtotal(m_cartItemList)) : subtotal;
    const api::Params own = {{QStringLiteral("voucher_name"), m_voucherController.trimmed()},
                             {QStringLiteral("subtotal"), model::numberText(sent)}};
    const api::ApiResponse reply =
        co_await sendVoucherPointsRequest(QStringLiteral("/applyVoucher_offline"), own);
    if (!self)
        co_return std::nullopt;

    std::optional<model::VoucherModel> applied;
    // Chosen before the voucher is examined, so an answer with code 1 whose "can_use" does not
    // grant it still shows the back end's explanation. Only a voucher that fails to read replaces
    // it with the general text.
    QString refusal = isReadable(reply) ? reply.msg : kVoucherApplyFailed;
    const Json& details = reply.details;
    if (isSuccess(reply) && details.is_object() && details.contains("voucher") &&
        details["voucher"].is_object()) {
        if (voucherUsable(details)) {
            try {
                applied = model::VoucherModel::fromJson(details["voucher"]);
            } catch (const std::exception& error) {
                qCWarning(lcCart) << "the voucher did not read:" << error.what();
                refusal = kVoucherApplyFailed;
            }
        }
    }

    if (applied) {
        m_appliedVoucher = applied;
        // Going through the text form lets the amount arrive as the number 4.5 or as the text
        // "4.5". A missing or unreadable amount counts as 0.
        const double discount =
            details.contains("discount_amount")
                ? cart::parseToDouble(model::textForm(details["discount_amount"])).value_or(0.0)
                : 0.0;
        if (discount > 0) {
            m_orderTotalModel.lessVoucher = model::roundMoney(discount);
            const bool percentage = applied->voucherType.value_or(QString()).contains(
                QLatin1String("percentage"), Qt::CaseInsensitive);
            // The label shown beside the discount. A percentage voucher with amount 10 reads
            // "10.00%"; a percentage voucher without an amount falls back to "fixed amount", like
            // the other kinds.
            m_orderTotalModel.voucherType =
                percentage && applied->amount
                    ? model::fixedDecimals(*applied->amount, 2) + QLatin1Char('%')
                    : QStringLiteral("fixed amount");
        }
        if (local) {
            refreshLocalCartSummaries();
            scheduleCartPersistence();
        } else {
            const LoadCartOptions reload{.isPhoneOrderLocal = phoneAtStart};
            co_await loadCart(reload);
            // The voucher is still returned when the order went away during the reload, because
            // the back end had granted it. No member may be touched on this path.
            if (!self)
                co_return applied;
        }
        popup.close();
        m_feedback.playSound(feedback::Sound::Success);
        m_feedback.showMsg(kVoucherApplied, feedback::kSuccessGreen);
    } else {
        // Refused or failed: the cart carries no voucher, and no discount that none backs.
        forgetVoucher(local);
        popup.close();
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(refusal.isEmpty() ? kVoucherApplyFailed : refusal);
    }
    m_voucherController.clear();
    emit changed();
    co_return applied;
}

// Takes one of three ways, tested in this order: while orders are queued only this device's copy
// is cleared, a local cart is changed without a request, and a server cart asks the back end and
// reloads.
QCoro::Task<void> OrderProvider::removeVoucher() {
    if (refuseChangeWhilePaying())
        co_return;
    const QPointer<OrderProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return;
    const bool local = shouldHandleCartLocally(user);
    if (shouldQueueOrders()) {
        // Only this device's copy can change; the full total comes back with it.
        forgetVoucher(local);
        m_voucherController.clear();
        emit changed();
        m_feedback.showMsg(kVoucherClearedLocally, feedback::kCautionOrange);
        co_return;
    }
    if (local) {
        dropLocalVoucher();
        m_voucherController.clear();
        m_feedback.playSound(feedback::Sound::Success);
        m_feedback.showMsg(kVoucherRemoved, feedback::kSuccessGreen);
        emit changed();
        co_return;
    }

    // Taken only now because the two ways above finish without waiting again after the user was
    // read. From here on a request is in flight and must not overlap another voucher or points
    // operation.
    const OneAtATime turn(this, m_voucherPointsBusy);
    if (!turn.held())
        co_return;
    const bool phoneAtStart = m_isPhoneOrder;
    LoadingPopup popup(m_feedback);
    const api::Params none;
    const api::ApiResponse reply =
        co_await sendVoucherPointsRequest(QStringLiteral("/removeVoucher"), none);
    if (!self)
        co_return;
    // Only the record is dropped here. The totals without the voucher arrive with the reload
    // inside endServerCartRequest, and on a refusal the record stays.
    if (isSuccess(reply))
        m_appliedVoucher.reset();
    const QString answered;
    if (!co_await endServerCartRequest(self, m_feedback, popup, reply, phoneAtStart,
                                       kVoucherRemoveFailed, answered))
        co_return;
    m_voucherController.clear();
    emit changed();
}

// Does not test the connection itself; the caller decides when that applies. Table carts and held
// sales are left alone, and a discount left in the totals is enough to clear even without a
// voucher record. No sound or message accompanies it.
QCoro::Task<void> OrderProvider::clearVoucherDueToOfflineIfNeeded() {
    if (m_isActiveTableCartMode || saleHeldText())
        co_return;
    if (!m_appliedVoucher && m_orderTotalModel.lessVoucher.value_or(0.0) <= 0)
        co_return;
    m_voucherController.clear();
    dropLocalVoucher();
    emit changed();
}

// ---- Points

QCoro::Task<void> OrderProvider::redeemPoints(QString points, double subtotal) {
    if (refuseChangeWhilePaying())
        co_return;
    if (!ensureOnlineFeatureAvailable(QStringLiteral("Loyalty points"))) {
        m_pointsController.clear();
        emit changed();
        co_return;
    }
    // Checked before the flag is taken and the dialog opened, so a bad entry costs no request. The
    // typed text stays in the field for correction, unlike in the offline case above.
    if (!isRedeemablePoints(points)) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kInvalidPoints);
        co_return;
    }
    const QPointer<OrderProvider> self(this);
    const OneAtATime turn(this, m_voucherPointsBusy);
    if (!turn.held())
        co_return;
    const bool phoneAtStart = m_isPhoneOrder;
    LoadingPopup popup(m_feedback);
    const api::Params own = {{QStringLiteral("points"), points.trimmed()},
                             {QStringLiteral("client_id"), selectedClientId()},
                             {QStringLiteral("subtotal"), model::numberText(subtotal)}};
    const api::ApiResponse reply =
        co_await sendVoucherPointsRequest(QStringLiteral("/applyRedeemPoints"), own);
    if (!self)
        co_return;
    if (isSuccess(reply)) {
        // Emptied before reading, so an answer whose details are absent or do not read cannot
        // leave an earlier redemption's figures behind.
        m_redeemPointsData = model::RedeemPointsModel{};
        if (reply.details.is_object()) {
            try {
                m_redeemPointsData = model::RedeemPointsModel::fromJson(reply.details);
            } catch (const std::exception& error) {
                // The back end holds the redemption; the reload below shows it.
                qCWarning(lcCart) << "the redemption did not read:" << error.what();
            }
        }
        // Only values the answer really brought overwrite the shown details, and they are set
        // before the reload that follows.
        if (const QString apply = m_redeemPointsData.pointsApply.value_or(QString());
            !apply.isEmpty())
            m_onlineCartDetails.pointsApply = apply;
        if (m_redeemPointsData.pointsAmount)
            m_onlineCartDetails.pointsAmount =
                placement::formatNumber(*m_redeemPointsData.pointsAmount);
    }
    const QString answered;
    if (!co_await endServerCartRequest(self, m_feedback, popup, reply, phoneAtStart, kRedeemFailed,
                                       answered))
        co_return;
    m_pointsController.clear();
    emit changed();
}

// Works like redeemPoints up to the answer, but never reloads the cart: the discount is written
// straight into the shown details and the order totals. Returns the record only when the points
// were applied.
QCoro::Task<std::optional<model::RedeemPointsModelOfflineCashierOnly>>
OrderProvider::redeemPointsOfflineCashierOnly(QString points, double subtotal) {
    if (refuseChangeWhilePaying())
        co_return std::nullopt;
    if (!ensureOnlineFeatureAvailable(QStringLiteral("Loyalty points"))) {
        m_pointsController.clear();
        emit changed();
        co_return std::nullopt;
    }
    if (!isRedeemablePoints(points)) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kInvalidPoints);
        co_return std::nullopt;
    }
    const QString entered = points.trimmed();
    const QPointer<OrderProvider> self(this);
    const OneAtATime turn(this, m_voucherPointsBusy);
    if (!turn.held())
        co_return std::nullopt;
    LoadingPopup popup(m_feedback);
    const api::Params own = {{QStringLiteral("points"), entered},
                             {QStringLiteral("client_id"), selectedClientId()},
                             {QStringLiteral("subtotal"), model::numberText(subtotal)}};
    const api::ApiResponse reply =
        co_await sendVoucherPointsRequest(QStringLiteral("/applyRedeemPoints_posoffline"), own);
    if (!self)
        co_return std::nullopt;
    // Closed at once, since no further wait follows and each branch below shows its own message.
    popup.close();

    std::optional<model::RedeemPointsModelOfflineCashierOnly> applied;
    if (isSuccess(reply) && reply.details.is_object()) {
        const model::RedeemPointsModelOfflineCashierOnly record =
            model::RedeemPointsModelOfflineCashierOnly::fromJson(reply.details).copyWith(entered);
        if (record.canApply == true) {
            m_redeemPointsOfflineData = record;
            const QString amount = record.discountAmount
                                       ? model::fixedDecimals(*record.discountAmount, 2)
                                       : QStringLiteral("0.00");
            // Both copies of the cart details get the same figures, the counterpart of
            // dropRedemption, which clears both.
            for (model::OnlineCartDetails* details :
                 {&m_onlineCartDetails, &m_onlineCartDetailsLocalVar}) {
                details->pointsApply = entered;
                details->pointsAmount = amount;
            }
            // Without a discount amount the details show 0.00 and the order totals are left as
            // they are.
            if (record.discountAmount) {
                m_orderTotalModel.ptsRedeemAmt = record.discountAmount;
                refreshLocalCartSummaries();
                // The stored cart keeps what the screen takes off: a restart or a resume brings
                // back the same total.
                if (cartTotalsKeptHere() && !m_cartItemList.isEmpty())
                    scheduleCartPersistence();
            }
            applied = record;
            emit changed();
            m_feedback.playSound(feedback::Sound::Success);
            m_feedback.showMsg(reply.msg, feedback::kSuccessGreen);
        } else {
            // A readable answer that does not allow the points also takes back any earlier
            // redemption, so the totals are recomputed with no points deducted.
            dropRedemption();
            m_orderTotalModel.ptsRedeemAmt = 0.0;
            refreshLocalCartSummaries();
            emit changed();
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(reply.msg);
        }
    } else {
        m_redeemPointsOfflineData = model::RedeemPointsModelOfflineCashierOnly{};
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(isReadable(reply) ? reply.msg : kRedeemOfflineFailed);
    }
    m_pointsController.clear();
    emit changed();
    co_return applied;
}

QCoro::Task<void> OrderProvider::removeRedeemPoints() {
    if (refuseChangeWhilePaying())
        co_return;
    const QPointer<OrderProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return;
    const bool local = shouldHandleCartLocally(user);
    // Both cases are settled without a request. The queued one is tested again below because it
    // ends with a caution instead of a success message.
    if (shouldQueueOrders() || local) {
        dropRedemption();
        m_orderTotalModel.ptsRedeemAmt = 0.0;
        m_pointsController.clear();
        // A server cart's shown totals are the back end's; only a local cart's are computed here.
        if (local)
            refreshLocalCartSummaries();
        if (shouldQueueOrders()) {
            emit changed();
            m_feedback.showMsg(kPointsClearedLocally, feedback::kCautionOrange);
            co_return;
        }
        scheduleCartPersistence();
        m_feedback.playSound(feedback::Sound::Success);
        m_feedback.showMsg(kPointsUndone, feedback::kSuccessGreen);
        emit changed();
        co_return;
    }

    const OneAtATime turn(this, m_voucherPointsBusy);
    if (!turn.held())
        co_return;
    const bool phoneAtStart = m_isPhoneOrder;
    LoadingPopup popup(m_feedback);
    const api::Params own = {{QStringLiteral("points"), QString(QLatin1String(""))},
                             {QStringLiteral("client_id"), selectedClientId()}};
    // The last argument puts the cart id ahead of the phone flag in the query. The points field is
    // sent empty, since the whole redemption is undone and not a part of it.
    const api::ApiResponse reply =
        co_await sendVoucherPointsRequest(QStringLiteral("/removePoints"), own, true);
    if (!self)
        co_return;
    // Cleared before the reload, so the reload starts without the old figures. A refusal leaves
    // the records and the shown points untouched.
    if (isSuccess(reply)) {
        m_redeemPointsData = model::RedeemPointsModel{};
        m_redeemPointsOfflineData = model::RedeemPointsModelOfflineCashierOnly{};
        m_onlineCartDetails.pointsApply.clear();
        m_onlineCartDetails.pointsAmount.clear();
    }
    if (!co_await endServerCartRequest(self, m_feedback, popup, reply, phoneAtStart,
                                       kRedeemUndoFailed, kPointsUndone))
        co_return;
    m_pointsController.clear();
    emit changed();
}
