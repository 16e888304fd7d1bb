// Placing a cashier's cart: the order map, the record in the orders table, "/payNow_pos" and the
// local completion.
#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/kiosk_mode_store.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "database/daos/orders_dao.h"
#include "model/money.h"
#include "model/uuid.h"
#include "platform/device_info.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/card_payment.h"
#include "providers/order/order_payload.h"
#include "providers/order/order_provider_internal.h"
#include "providers/order/order_provider_place_internal.h"
#include "providers/table/table_provider.h"
#include "utils/text_helpers.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <QCoroTimer>

namespace {

using model::Json;

QString nowMillisText() {
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

// Amounts read from the lenient totals first, the server-form totals when a field is unset.
template <class T> T pick(const std::optional<T>& first, const T& second) {
    return first ? *first : second;
}

const char* const kAppendedKeys[] = {"currency_sign", "server_response", "server_response_at",
                                     "last_error",    "last_error_at",   "queued_order",
                                     "queued_reason", "queued_at"};

QString sentMethod(const Json& payload) {
    return payload.is_object() && payload.contains("payment_provider")
               ? model::textForm(payload["payment_provider"])
               : QString();
}

// Nothing when an answer describes the order sent (the same total under "order_detail", paid
// with the method sent), else the message that names the order the back end made from an
// earlier form of the cart. A total alone cannot tell a card attempt from a cash retry of the
// same lines: an answer that names no method is this sale's only when the earlier attempt went
// with this sale's method. Nor can it tell the same lines sold for another order category: the
// answer to a retry in another category is the earlier attempt's order.
std::optional<QString> earlierOrderAnswered(const Json& sent, const Json& earlierAttempt,
                                            const QString& localOrderId, const QString& currency,
                                            const Json& details) {
    auto amount = [](const Json& payload) {
        return payload.is_object() && payload.contains("total_w_tax")
                   ? cart::parseToDouble(model::textForm(payload["total_w_tax"]))
                   : std::nullopt;
    };
    const std::optional<double> answered = placement::answeredTotal(details);
    const std::optional<double> total = amount(sent);
    const std::optional<QString> method = placement::answeredMethod(details);
    const bool sameMethod =
        method ? *method == sentMethod(sent) : sentMethod(earlierAttempt) == sentMethod(sent);
    const auto category = [](const Json& payload) {
        return payload.is_object() && payload.contains("transaction_type")
                   ? model::textForm(payload["transaction_type"])
                   : QString();
    };
    const bool sameCategory = category(earlierAttempt) == category(sent);
    if (answered && total && model::roundMoney(*answered) == model::roundMoney(*total) &&
        sameMethod && sameCategory)
        return std::nullopt;
    QString number;
    for (const char* key : {"order_number", "order_id"}) {
        if (number.isEmpty() && details.is_object() && details.contains(key) &&
            !details[key].is_null())
            number = model::textForm(details[key]);
    }
    if (number.isEmpty())
        number = localOrderId;
    const double earlierTotal = answered ? *answered : amount(earlierAttempt).value_or(0.0);
    return OrderProvider::earlierOrderStands(number,
                                             currency + model::fixedDecimals(earlierTotal, 2));
}

// What the cashier is told when the cart changed after its earlier form reached the back end:
// the order that stands, by the number the back end gave it, and its total.
QString placedEarlierText(const db::Order& row, const QString& currency) {
    QString number = row.orderNumber;
    if (number.isEmpty())
        number = row.orderId;
    if (number.isEmpty())
        number = row.localOrderId.value_or(QString());
    const Json answer = placement::storedAnswer(row);
    std::optional<double> total = answer.is_object() && answer.contains("details")
                                      ? placement::answeredTotal(answer["details"])
                                      : std::nullopt;
    if (!total)
        total = cart::parseToDouble(row.totalWTax);
    return OrderProvider::earlierOrderStands(
        number, currency + model::fixedDecimals(total.value_or(0.0), 2));
}

// The sale's customer goes with the sale: the chosen one and the phone-order one.
void clearSaleCustomer() {
    if (CustomerInfoProvider* customers = CustomerInfoProvider::instance()) {
        customers->clearSelectedCustomer();
        customers->setPhoneCustomerOfflineData(std::nullopt);
    }
}

} // namespace

namespace placement {

bool sameSale(const Json& stored, const Json& fresh) {
    if (!stored.is_object() || !fresh.is_object())
        return false;
    for (const char* key :
         {"local_cart_id", "items", "payment_provider", "grand_total", "phone_order"}) {
        const auto a = stored.find(key);
        const auto b = fresh.find(key);
        if ((a == stored.end()) != (b == fresh.end()))
            return false;
        if (a != stored.end() && *a != *b)
            return false;
    }
    return true;
}

Json storedAnswer(const db::Order& row) {
    const Json& payload = row.orderDataJson;
    if (!payload.is_object())
        return Json();
    const auto it = payload.find("server_response");
    return it == payload.end() ? Json() : *it;
}

std::optional<QString> answeredMethod(const Json& details) {
    if (!details.is_object() || !details.contains("order_detail"))
        return std::nullopt;
    try {
        const model::OrderDataModel record =
            model::OrderDataModel::fromJson(details["order_detail"]);
        if (!record.orderData || record.orderData->paymentTypeRaw.trimmed().isEmpty())
            return std::nullopt;
        return record.orderData->paymentTypeRaw.trimmed();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<double> answeredTotal(const Json& details) {
    if (!details.is_object() || !details.contains("order_detail"))
        return std::nullopt;
    try {
        const model::OrderDataModel record =
            model::OrderDataModel::fromJson(details["order_detail"]);
        if (!record.data)
            return std::nullopt;
        return cart::parseToDouble(record.data->totalWTax);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace placement

void OrderProvider::refuseBeforeItsAttemptSettles() {
    m_feedback.playSound(feedback::Sound::Failure);
    m_feedback.showMsg(kEarlierAttemptUnsettled);
    emit changed();
}

void OrderProvider::refuseOverPlacedEarlier(const QString& message) {
    m_feedback.playSound(feedback::Sound::Failure);
    m_feedback.showMsg(message);
    emit changed();
}

bool OrderProvider::hasNavigator() const {
    return !m_placementHooks.hasNavigator || m_placementHooks.hasNavigator();
}

void OrderProvider::checkpoint(const char* point) const {
    if (m_placementHooks.checkpoint)
        m_placementHooks.checkpoint(point);
}

bool OrderProvider::refuseMethodUnusableOffline(const QString& code) {
    if (code.isEmpty())
        return false;
    model::PaymentOptionModel method;
    method.paymentCode = code;
    for (const model::PaymentOptionModel& option : m_paymentOptionsList) {
        if (option.paymentCode.value_or(QString()) == code) {
            method = option;
            break;
        }
    }
    if (isCashPaymentOption(method))
        return false;
    m_feedback.playSound(feedback::Sound::Failure);
    m_feedback.showMsg(kCashOnlyOffline);
    return true;
}

placement::RecordSources OrderProvider::recordSources() const {
    placement::RecordSources s;
    s.paymentOptions = [] { return LocalDatabase::getPaymentOptions(); };
    s.merchant = [] { return LocalDatabase::getMerchantInfo(); };
    s.categories = [](const QString& key) { return LocalDatabase::getCategoriesFromHive(key); };
    s.itemDetails = [](const QString& id, const QString& key) {
        return LocalDatabase::getItemDetailsFromHive(id, key);
    };
    s.catalogueKey = lowerCaseName(m_orderCategory);
    s.now = m_clock ? m_clock() : QDateTime::currentDateTime();
    return s;
}

model::OrderDataModel OrderProvider::buildOrderDataModelFromLocalPayload(
    const Json& payload, const QList<model::OnlineCartItem>& lines, const QString& localOrderId,
    const QString& currencySign) const {
    return placement::buildOrderRecordFromLocalPayload(payload, lines, localOrderId, currencySign,
                                                       recordSources());
}

model::OrderDataModel
OrderProvider::buildOrderDataModelFromOfflineOrder(const Json& payload, const QString& currencySign,
                                                   std::optional<QDateTime> createdAt) const {
    return placement::buildOrderRecordFromOfflineOrder(payload, currencySign, recordSources(),
                                                       createdAt);
}

void OrderProvider::markPlacedOrderPaid() {
    if (m_placedOrderData.orderData) {
        m_placedOrderData.orderData->status = QStringLiteral("paid");
        m_placedOrderData.orderData->statusRaw = QStringLiteral("paid");
    }
    if (m_placedOrderData.data)
        m_placedOrderData.data->status = QStringLiteral("paid");
}

QString OrderProvider::orderTotalsTax() const {
    QString tax =
        placement::extractNumericString(pick(m_orderTotalModel.tax, m_onlineCartTotal.tax));
    if (tax.isEmpty())
        tax = placement::extractNumericString(
            pick(m_orderTotalModel.taxAmt, m_onlineCartTotal.taxAmt));
    return tax.isEmpty() ? QStringLiteral("0") : tax;
}

void OrderProvider::cleanupCartAfterOrderCompletion(const QString& localCartId) {
    try {
        if (!localCartId.isEmpty())
            LocalDatabase::deleteCartSnapshot(localCartId);
    } catch (const std::exception& e) {
        qCWarning(lcCart).noquote()
            << QStringLiteral("Error cleaning up cart after order completion: ") +
                   QString::fromUtf8(e.what());
    }
    clearVariablesForNewItem();
    clearVariablesAfterOrderPlacement();
    m_currentCartId.reset();
    releaseLocalCartId(cart::SaleIdentity::Release::Settled);
    m_isActiveTableCartMode = false;
    emit changed();
}

QCoro::Task<std::optional<OrderProvider::CartOrder>>
OrderProvider::prepareCartOrder(bool queued, bool isRetail, std::optional<Json> paymentDetail,
                                std::optional<QString> providerCode, QString tableNo,
                                bool localCompletion) {
    const QPointer<OrderProvider> self(this);
    CartOrder order;
    order.user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return std::nullopt;
    const CustomerInfoProvider* customers = CustomerInfoProvider::instance();
    const std::optional<model::PhoneCustomerOfflineModel> phone =
        customers ? customers->phoneCustomerOfflineData() : std::nullopt;
    const model::CustomerDetailsModel chosen =
        customers ? customers->selectedCustomer() : model::CustomerDetailsModel{};
    const model::OnlineCartDetails& details = m_onlineCartDetails;
    auto phoneField = [&](auto member) -> std::optional<QString> {
        if (!phone)
            return std::nullopt;
        return (*phone).*member;
    };

    placement::CartPayloadInput in;
    in.identity = {order.user.posKey,    order.user.merchantId,
                   order.user.posUserId, platform::getDeviceInfo().computerName,
                   m_isPhoneOrder,       getOrderCategoryTranslated(m_orderCategory, m_orderType)};
    const model::OrderTotalModel& t = m_orderTotalModel;
    const model::OnlineCartTotal& o = m_onlineCartTotal;
    in.subTotal = pick(t.subtotal, o.subtotal);
    in.taxableTotal = pick(t.taxableTotal, o.taxableTotal);
    in.packagingCharge = pick(t.merchantPackagingCharge, o.merchantPackagingCharge);
    in.total = pick(t.total, o.total);
    in.serviceFee = pick(t.serviceFee, o.serviceFee);
    in.discountedAmount = pick(t.discountedAmount, o.discountedAmount);
    in.discountPercentage = pick(t.merchantDiscountAmount, o.merchantDiscountAmount);
    if (phone && phone->deliveryFee) {
        in.deliveryCharge = *phone->deliveryFee;
    } else {
        in.deliveryCharge = pick(t.deliveryCharges, o.deliveryCharges);
        if (in.deliveryCharge == 0 && !details.deliveryFee.isEmpty())
            in.deliveryCharge = cart::parseToDouble(details.deliveryFee).value_or(0.0);
    }
    if (localCompletion) {
        const std::optional<model::PosSettingsModel> settings = LocalDatabase::getPosSettings();
        const double rate = settings && settings->taxEnabled ? settings->tax : 0.0;
        in.tax = placement::formatNumber(model::roundMoney(rate));
    } else {
        in.tax = orderTotalsTax();
    }
    in.deliveryInstruction = details.deliveryInstruction;
    in.isRetail = isRetail;
    if (!(queued && !localCompletion)) {
        in.tableNumber =
            !tableNo.isEmpty()
                ? tableNo
                : placement::firstNonEmpty(
                      {m_loadCartDetailsModel.cartDetails
                           ? std::optional(m_loadCartDetailsModel.cartDetails->tableNumber)
                           : std::nullopt,
                       details.tableNumber});
    }
    in.cartId = m_currentCartId.value_or(QString());
    const QString chosenName = (chosen.firstName + QLatin1Char(' ') + chosen.lastName).trimmed();
    in.customerName = placement::firstNonEmpty(
        {phoneField(&model::PhoneCustomerOfflineModel::name), chosenName, details.clientName});
    in.customerEmail = placement::firstNonEmpty(
        {phoneField(&model::PhoneCustomerOfflineModel::email), chosen.emailAddress, details.email});
    in.phone = placement::firstNonEmpty({phoneField(&model::PhoneCustomerOfflineModel::phone),
                                         chosen.contactPhone, details.contactPhone});
    in.address = placement::firstNonEmpty(
        {phoneField(&model::PhoneCustomerOfflineModel::address), details.address, chosen.street});
    in.clientId = placement::firstNonEmpty({phoneField(&model::PhoneCustomerOfflineModel::clientId),
                                            chosen.clientId, details.clientId});
    if (localCompletion)
        in.paymentProvider = providerCode.value_or(QString());
    else if (queued)
        in.paymentProvider = QStringLiteral("cod");
    else
        in.paymentProvider = !m_selectedPaymentOptionCode.isEmpty()
                                 ? m_selectedPaymentOptionCode
                                 : m_selectedPaymentOption.paymentCode.value_or(QString());
    if (!(queued && !localCompletion)) {
        if (m_appliedVoucher) {
            in.voucherName = m_appliedVoucher->voucherName.value_or(QString());
            in.voucherType = m_appliedVoucher->voucherType.value_or(QString());
            in.voucherAmount = m_appliedVoucher->amount;
        }
    }
    // Redeemed points lower the total in a queued sale too; the keys go with that total so that
    // the back end debits them when the sale reaches it.
    in.pointsApply =
        placement::firstNonEmpty({m_redeemPointsOfflineData.pointsApply,
                                  m_redeemPointsData.pointsApply, details.pointsApply});
    if (m_redeemPointsOfflineData.discountAmount)
        in.pointsAmount = placement::formatNumber(*m_redeemPointsOfflineData.discountAmount);
    else if (m_redeemPointsData.pointsAmount)
        in.pointsAmount = placement::formatNumber(*m_redeemPointsData.pointsAmount);
    else
        in.pointsAmount = details.pointsAmount;
    in.paymentDetail = std::move(paymentDetail);
    order.localCartId = ensureLocalCartId();
    in.localCartId = order.localCartId;
    order.customerName = in.customerName;

    order.items = Json::array();
    for (const model::OnlineCartItem& line : m_onlineCartItems)
        order.items.push_back(placement::buildPayNowItem(line, order.user.merchantId));
    std::optional<placement::QueuedExtras> extras;
    if (queued && !localCompletion)
        extras = placement::QueuedExtras{queueReason(),
                                         QDateTime::currentDateTime().toString(Qt::ISODateWithMs)};
    order.currency = resolveCurrencyForLocalCart();

    // A cart keeps the order it was last paid with: a retry after a lost answer sends the same
    // local order id, which the back end answers with the order it already made, and one row
    // holds it. Only a sale that differs from one already placed gets a new id.
    QString linked;
    if (const std::optional<model::CartHeaderSnapshot> header =
            LocalDatabase::getCartHeaderById(order.localCartId))
        linked = header->linkedLocalOrderId.value_or(QString());
    auto build = [&](const QString& id) {
        in.localOrderId = id;
        order.localOrderId = id;
        order.payload = placement::buildCartPayload(in);
        order.written = placement::storedCopy(order.payload, order.items, extras);
        if (!order.currency.isEmpty())
            order.written["currency_sign"] = model::jsonText(order.currency);
    };
    std::optional<db::Order> row;
    if (!linked.isEmpty())
        row = LocalDatabase::database().ordersDao().getOrderByLocalOrderId(linked);
    // Known to be a card order no page has paid: the placement's own answer settled the card
    // request stored, or the back end's answer names the card, or this till's card page for that
    // very order ended unpaid. A copy settled by an upload cannot tell: a retry by another
    // method goes out under the same local order id, and the back end keeps whichever attempt
    // reached it first.
    const auto unpaidCardOrder = [this](const db::Order& stored) {
        const Json& copy = stored.orderDataJson;
        if (copy.is_object() && copy.value("settled_by", Json()) == Json("placement"))
            return sentMethod(copy) == QLatin1String("windcave");
        const Json answer = placement::storedAnswer(stored);
        const std::optional<QString> method = answer.is_object() && answer.contains("details")
                                                  ? placement::answeredMethod(answer["details"])
                                                  : std::nullopt;
        if (method)
            return *method == QLatin1String("windcave");
        return m_card && m_card->unpaid && !stored.orderId.isEmpty() &&
               m_card->unpaid->orderId == stored.orderId;
    };
    // The same lines sold for another order category are another sale.
    const auto sameSaleAsRow = [&row, &order, category = lowerCaseName(m_orderCategory)] {
        return row->orderCategory == category &&
               placement::sameSale(row->orderDataJson, order.written);
    };
    if (row && !row->synced) {
        build(linked);
        if (!sameSaleAsRow())
            order.earlierAttempt = row->orderDataJson;
    } else if (row) {
        build(linked);
        if (sameSaleAsRow())
            order.placedBefore = row;
        else if (unpaidCardOrder(*row))
            // A card order stays placed and unpaid until its page pays it: after a decline the
            // cashier may take another method or change the cart, which is a new order.
            build(model::uuidV4());
        else
            // Any other order the back end holds may count as paid: another beside it would be a
            // second order for one sale.
            order.placedEarlier = placedEarlierText(*row, order.currency);
    } else {
        build(model::uuidV4());
    }
    co_return order;
}

namespace {

// The orders row and the cart header's link to it, in one transaction: a process killed at any
// moment leaves either neither or both, and the cart with them.
template <class CartOrderT>
void recordCartOrder(const CartOrderT& order, OrderCategory category, const QString& status,
                     const LocalDatabase::CartHeaderMeta& meta) {
    LocalDatabase::OrderSnapshot snapshot;
    snapshot.currencySign = order.currency;
    snapshot.customer = order.customerName;
    snapshot.localCartId = order.localCartId;
    snapshot.localOrderId = order.localOrderId;
    snapshot.orderCategory = lowerCaseName(category);
    snapshot.orderType = model::textForm(order.payload["transaction_type"]);
    snapshot.payload = order.written;
    snapshot.status = status;
    snapshot.totalWithTax = model::textForm(order.payload["total_w_tax"]);
    LocalDatabase::database().transaction([&] {
        LocalDatabase::saveOrUpdateOrderSnapshot(snapshot);
        LocalDatabase::updateCartHeaderMeta(order.localCartId, meta);
    });
}

} // namespace

QCoro::Task<bool> OrderProvider::placeOrderOfflineCashierOnly(PlaceOrderOptions options) {
    if (m_onlineCartItems.isEmpty()) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kAddItemsBeforePlacing);
        co_return false;
    }
    if (const std::optional<bool> held =
            holdSaleForOpenCardWindow(!m_selectedPaymentOptionCode.isEmpty()
                                          ? m_selectedPaymentOptionCode
                                          : m_selectedPaymentOption.paymentCode.value_or(QString()),
                                      options.closePaymentDialog))
        co_return *held;
    if (co_await resumeUnpaidCardPayment(options))
        co_return true;
    const QPointer<OrderProvider> self(this);
    feedback::UserFeedback& ui = m_feedback;
    const bool kiosk = KioskModeStore::isKioskMode();
    // Read once for the whole sale: the method is checked against the mode the sale is kept in.
    const bool queued = shouldQueueOrders();
    if (queued &&
        refuseMethodUnusableOffline(!m_selectedPaymentOptionCode.isEmpty()
                                        ? m_selectedPaymentOptionCode
                                        : m_selectedPaymentOption.paymentCode.value_or(QString())))
        co_return false;
    std::optional<feedback::PopupHandle> popup;
    if (!kiosk)
        popup = ui.showLoadingPopup();
    auto closePopup = [&ui, &popup] {
        if (popup)
            ui.closeLoadingPopup(*popup);
        popup.reset();
    };
    auto guard = qScopeGuard(closePopup);

    std::optional<CartOrder> order;
    try {
        order = co_await prepareCartOrder(queued, options.isFromRetailHome, options.paymentDetail,
                                          std::nullopt, options.tableNo, false);
        if (!self || !order)
            co_return false;
        if (order->placedEarlier) {
            closePopup();
            refuseOverPlacedEarlier(*order->placedEarlier);
            co_return false;
        }
        if (queued && order->earlierAttempt) {
            closePopup();
            refuseBeforeItsAttemptSettles();
            co_return false;
        }
        // A changed cart goes out under its earlier attempt's id, and that attempt stays stored
        // as it went out until an answer tells which of the two the back end holds.
        if (!order->placedBefore && !order->earlierAttempt) {
            LocalDatabase::CartHeaderMeta meta;
            meta.status = queued ? QStringLiteral("queued") : QStringLiteral("pending");
            if (queued)
                meta.queueReason = queueReason();
            meta.hasQueuedOrder = queued;
            meta.linkedLocalOrderId = order->localOrderId;
            recordCartOrder(*order, m_orderCategory, *meta.status, meta);
        }
    } catch (const std::exception& e) {
        qCWarning(lcCart).noquote()
            << QStringLiteral("order not recorded: ") + QString::fromUtf8(e.what());
        closePopup();
        ui.playSound(feedback::Sound::Failure);
        ui.showMsg(kLocalSaveFailed);
        co_return false;
    }
    checkpoint("recorded");

    if (queued) {
        cleanupCartAfterOrderCompletion(order->localCartId);
        clearSaleCustomer();
        closePopup();
        if (options.closePaymentDialog)
            options.closePaymentDialog();
        clearVariablesForNewItem();
        clearVariablesAfterOrderPlacement();
        ui.playSound(feedback::Sound::Success);
        if (m_placementHooks.showSuccessText)
            m_placementHooks.showSuccessText(kOrderSavedLocally);
        emit changed();
        co_return true;
    }

    if (order->placedBefore) {
        const Json answer = placement::storedAnswer(*order->placedBefore);
        closePopup();
        co_return co_await finishPlacedCartOrder(std::move(*order), answer, std::move(options));
    }

    Json body = Json::object();
    body["items"] = order->items;
    const api::Params query = placement::queryPairs(order->payload);
    const QString path = QStringLiteral("/payNow_pos");
    const std::chrono::milliseconds timeout = m_placementTimeout;
    const api::ApiResponse reply = co_await m_api.postJson(path, query, body, timeout);
    if (!self)
        co_return false;
    checkpoint("answered");

    const bool readable =
        reply.hasAnswer() && (reply.status != 200 || (reply.code.has_value() && reply.msgIsText()));
    // The back end read the order and said no, with or without a reason: nothing was made, so
    // nothing of this attempt may reach it later.
    // An HTTP 4xx is the same no, whatever its body says.
    const bool refusedRequest = reply.hasAnswer() && reply.status >= 400 && reply.status < 500;
    // The code decides, whatever kind of "msg" came beside it; only a text "msg" is shown.
    const bool refused =
        refusedRequest || (reply.hasAnswer() && reply.status == 200 && reply.code &&
                           *reply.code != 1 && reply.json.is_object());
    if (refused) {
        const QString reason =
            !refusedRequest && reply.msgIsText() && !reply.msg.isEmpty() ? reply.msg : QString();
        try {
            if (order->earlierAttempt) {
                // The earlier attempt is still unsettled: it stays as it went out.
                Json attempt = *order->earlierAttempt;
                attempt["last_error"] = model::jsonText(
                    refusedRequest ? QStringLiteral("HTTP ") + QString::number(reply.status)
                                   : reason);
                LocalDatabase::recordOrderSyncAttempt(order->localOrderId, attempt);
            } else {
                LocalDatabase::dropRefusedOrder(order->localOrderId, order->localCartId);
            }
        } catch (const std::exception& e) {
            qCWarning(lcCart).noquote()
                << QStringLiteral("refused order not dropped: ") + QString::fromUtf8(e.what());
        }
        closePopup();
        ui.playSound(feedback::Sound::Failure);
        ui.showMsg(reason.isEmpty() ? kPlaceOrderFailed : reason);
        emit changed();
        co_return false;
    }
    // The cart changed after an attempt whose answer was lost, and went under that attempt's id:
    // an answer that is not this cart's order is the earlier one, and this cart was not placed.
    std::optional<QString> earlier;
    if (readable && reply.isOk() && order->earlierAttempt)
        earlier = earlierOrderAnswered(order->payload, *order->earlierAttempt, order->localOrderId,
                                       order->currency, reply.details);
    if (readable && reply.isOk() && !earlier) {
        closePopup();
        // The client holds "details" apart from the rest of the envelope; the stored answer is
        // the whole envelope again, so a later retry can finish the sale from it.
        Json answer = reply.json.is_object() ? reply.json : Json::object();
        answer["details"] = reply.details;
        co_return co_await finishPlacedCartOrder(std::move(*order), std::move(answer),
                                                 std::move(options));
    }
    QString lastError;
    QString shown = kPlaceOrderFailed;
    if (earlier) {
        lastError = *earlier;
        shown = *earlier;
    } else if (readable && reply.status == 200) {
        lastError = reply.msg;
        shown = reply.msg;
    } else if (readable) {
        lastError = QStringLiteral("HTTP ") + QString::number(reply.status);
    } else {
        // The safe text: a transport error's own text would name the address.
        lastError =
            reply.hasAnswer() ? QStringLiteral("The answer could not be read.") : reply.errorText;
    }
    try {
        Json attempt = order->earlierAttempt ? *order->earlierAttempt : order->written;
        attempt["last_error"] = model::jsonText(lastError);
        LocalDatabase::recordOrderSyncAttempt(order->localOrderId, attempt);
    } catch (const std::exception& e) {
        qCWarning(lcCart).noquote()
            << QStringLiteral("order attempt not recorded: ") + QString::fromUtf8(e.what());
    }
    closePopup();
    ui.playSound(feedback::Sound::Failure);
    ui.showMsg(shown);
    emit changed();
    co_return false;
}

QCoro::Task<bool> OrderProvider::finishPlacedCartOrder(CartOrder order, Json answer,
                                                       PlaceOrderOptions options) {
    const QPointer<OrderProvider> self(this);
    const Json details =
        answer.is_object() && answer.contains("details") ? answer["details"] : Json();
    auto answered = [&](const char* key) -> std::optional<QString> {
        if (!details.is_object() || !details.contains(key) || details[key].is_null())
            return std::nullopt;
        const QString text = model::textForm(details[key]).trimmed();
        return text.isEmpty() ? std::nullopt : std::optional(text);
    };
    // A sale finished from its stored order takes the ids that order holds: the back end's,
    // which the upload that settled it wrote, or the ones the device gave it. The stored answer
    // may be a whole upload's, whose own ids name no single order of a larger batch.
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    if (order.placedBefore) {
        if (!order.placedBefore->orderId.isEmpty())
            orderId = order.placedBefore->orderId;
        if (!order.placedBefore->orderNumber.isEmpty())
            orderNumber = order.placedBefore->orderNumber;
    }
    if (!orderId)
        orderId = answered("order_id");
    if (!orderNumber)
        orderNumber = answered("order_number");
    // The back end's own id: not one the device made for a queued order.
    const bool backEndOrderId = orderId && !orderId->startsWith(QLatin1String("local_"));
    const QString provider = model::textForm(order.payload.value("payment_provider", Json("")));
    const bool cardPage = !options.skipWindcaveLaunch && provider == QLatin1String("windcave");
    if (cardPage && !backEndOrderId) {
        // A card page for an id the back end never gave would take a payment against no order.
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kNoBackEndOrderId);
        emit changed();
        co_return false;
    }
    m_orderNumber = orderNumber.value_or(nowMillisText());
    m_orderId = orderId.value_or(nowMillisText());
    m_onlineCartItemsLocalVar = m_onlineCartItems;
    // A success without readable order details still gets a printable record of this order,
    // carrying the back end's id and number, never the record of an earlier sale.
    bool fromServer = false;
    if (details.is_object() && details.contains("order_detail")) {
        try {
            m_placedOrderData = model::OrderDataModel::fromJson(details["order_detail"]);
            fromServer = true;
        } catch (const std::exception& e) {
            qCWarning(lcCart).noquote()
                << QStringLiteral("order details unreadable: ") + QString::fromUtf8(e.what());
        }
    }
    if (!fromServer) {
        m_placedOrderData = buildOrderDataModelFromLocalPayload(order.written, m_onlineCartItems,
                                                                order.localOrderId, order.currency);
        if (m_placedOrderData.orderData) {
            m_placedOrderData.orderData->orderId = m_orderId;
            m_placedOrderData.orderData->orderNumber = m_orderNumber;
        }
        if (m_placedOrderData.data)
            m_placedOrderData.data->orderId = m_orderId;
    }
    if (!order.placedBefore) {
        try {
            Json synced = order.written;
            synced["server_response"] = answer;
            // The stored copy is the very request this answer settled; an upload's answer
            // settles whatever attempt under this id reached the back end first.
            synced["settled_by"] = "placement";
            LocalDatabase::database().transaction([&] {
                LocalDatabase::markOrderSynced(order.localOrderId, m_orderNumber, synced,
                                               m_orderId);
                LocalDatabase::CartHeaderMeta meta;
                meta.status = QStringLiteral("synced");
                meta.hasQueuedOrder = false;
                meta.synced = true;
                meta.syncedAt = QDateTime::currentDateTime();
                meta.lastError = QString();
                LocalDatabase::updateCartHeaderMeta(order.localCartId, meta);
            });
        } catch (const std::exception& e) {
            qCWarning(lcCart).noquote()
                << QStringLiteral("placed order not marked synced: ") + QString::fromUtf8(e.what());
        }
    }
    checkpoint("synced");
    const bool kiosk = KioskModeStore::isKioskMode();
    // A kiosk has no tables to reload.
    if (m_tables && !kiosk)
        QCoro::connect(m_tables->getTables(), this, [] {});
    if (!kiosk && options.closePaymentDialog)
        options.closePaymentDialog();

    if (cardPage) {
        if (hasNavigator() && m_placementHooks.launchPaymentWebView) {
            QString amount = m_placedOrderData.data ? m_placedOrderData.data->totalWTax : QString();
            if (amount.isEmpty())
                amount = model::textForm(order.payload["total_w_tax"]);
            CardPaymentLaunch launch{amount,          m_placedOrderData, m_orderId,
                                     options.tableNo, order.localCartId, QString()};
            co_await m_placementHooks.launchPaymentWebView(std::move(launch));
            if (!self)
                co_return true;
        }
        emit changed();
        co_return true;
    }

    markPlacedOrderPaid();
    clearSaleCustomer();
    if (hasNavigator() && !kiosk && m_placementHooks.showOrderSuccess)
        m_placementHooks.showOrderSuccess(QString(), false);
    // Without a window the sale is still over: the cart goes either way.
    cleanupCartAfterOrderCompletion(order.localCartId);
    m_feedback.playSound(feedback::Sound::Success);
    m_feedback.showMsg(model::textForm(answer.value("msg", Json(""))), feedback::kSuccessGreen);
    emit changed();
    co_return true;
}

QCoro::Task<bool> OrderProvider::completeOrderLocally(LocalCompletionOptions options) {
    if (m_onlineCartItems.isEmpty()) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kAddItemsBeforePlacing);
        co_return false;
    }
    if (const std::optional<bool> held = holdSaleForOpenCardWindow(
            options.paymentProviderCode.value_or(QString()), options.closePaymentDialog))
        co_return *held;
    if (refuseMethodUnusableOffline(options.paymentProviderCode.value_or(QString())))
        co_return false;
    const QPointer<OrderProvider> self(this);
    feedback::UserFeedback& ui = m_feedback;
    std::optional<feedback::PopupHandle> popup = ui.showLoadingPopup();
    auto closePopup = [&ui, &popup] {
        if (popup)
            ui.closeLoadingPopup(*popup);
        popup.reset();
    };
    auto guard = qScopeGuard(closePopup);
    try {
        std::optional<CartOrder> order =
            co_await prepareCartOrder(false, false, options.paymentDetail,
                                      options.paymentProviderCode, options.tableNo, true);
        if (!self || !order)
            co_return false;
        if (order->placedEarlier) {
            closePopup();
            refuseOverPlacedEarlier(*order->placedEarlier);
            co_return false;
        }
        const bool phoneWithoutPayment =
            (m_isPhoneOrder || m_orderCategory == OrderCategory::phone) &&
            options.paymentProviderCode.value_or(QString()).isEmpty();
        if (phoneWithoutPayment) {
            m_placedOrderData = buildOrderDataModelFromLocalPayload(
                order->written, m_onlineCartItems, order->localOrderId, order->currency);
            if (!m_isPhoneOrder)
                m_isPhoneOrder = true;
            persistCartSnapshot();
            LocalDatabase::CartHeaderMeta meta = cart::pendingPhoneOrderMeta();
            auto given = [&](const char* key) -> std::optional<QString> {
                const QString v = model::textForm(order->payload.value(key, Json("")));
                return v.isEmpty() ? std::nullopt : std::optional(v);
            };
            meta.customerName = given("customer_name");
            meta.customerPhone = given("phone");
            meta.customerEmail = given("customer_email");
            meta.customerAddress = given("address");
            LocalDatabase::updateCartHeaderMeta(order->localCartId, meta);
            closePopup();
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
            if (!self)
                co_return true;
            ui.playSound(feedback::Sound::Success);
            if (!hasNavigator())
                co_return true;
            if (!KioskModeStore::isKioskMode() && m_placementHooks.showOrderSuccess)
                m_placementHooks.showOrderSuccess(kPhoneOrderSaved, true);
            clearSaleCustomer();
            m_lastPhoneOrderLocalCartId = order->localCartId;
            clearVariablesForNewItem();
            clearVariablesAfterOrderPlacement();
            m_currentCartId.reset();
            releaseLocalCartId(cart::SaleIdentity::Release::PutAway);
            emit changed();
            co_return true;
        }

        if (order->earlierAttempt) {
            closePopup();
            refuseBeforeItsAttemptSettles();
            co_return false;
        }
        // The record is built first: a build that fails leaves no row behind for a sale the
        // cashier is told did not happen.
        model::OrderDataModel record = buildOrderDataModelFromLocalPayload(
            order->written, m_onlineCartItems, order->localOrderId, order->currency);
        if (!order->placedBefore) {
            LocalDatabase::CartHeaderMeta meta;
            meta.status = QStringLiteral("pending");
            meta.hasQueuedOrder = true;
            meta.linkedLocalOrderId = order->localOrderId;
            recordCartOrder(*order, m_orderCategory, QStringLiteral("pending"), meta);
        }
        checkpoint("recorded");
        m_placedOrderData = std::move(record);
        cleanupCartAfterOrderCompletion(order->localCartId);
        clearSaleCustomer();
        closePopup();
        if (options.closePaymentDialog)
            options.closePaymentDialog();
        ui.playSound(feedback::Sound::Success);
        if (hasNavigator() && !KioskModeStore::isKioskMode() && m_placementHooks.showOrderSuccess)
            m_placementHooks.showOrderSuccess(kOrderSavedLocally, false);
        co_return true;
    } catch (const std::exception& e) {
        qCWarning(lcCart).noquote()
            << QStringLiteral("local completion failed: ") + QString::fromUtf8(e.what());
        if (!self)
            co_return false;
        closePopup();
        ui.playSound(feedback::Sound::Failure);
        ui.showMsg(kLocalSaveFailed);
        co_return false;
    }
}
