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

#include <algorithm>

#include <QCoroTimer>

namespace {

using model::Json;

// Amounts read from the lenient totals first, the server-form totals when a field is unset.
template <class T> T pick(const std::optional<T>& first, const T& second) {
    return first ? *first : second;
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

QString sentMethod(const Json& payload) {
    return payload.is_object() && payload.contains("payment_provider")
               ? model::textForm(payload["payment_provider"])
               : QString();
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
    // A plain sale held by its attempt is paid through payHeldSale; what reaches here is an
    // attempt whose card page ended unpaid (the sale is paid again as a new attempt), or a phone
    // order's or split's stored order, which goes as that order.
    if (row && row->synced && cardAttemptEndedUnpaid(*row)) {
        build(model::uuidV4());
    } else if (row) {
        build(linked);
        if (row->synced)
            order.placedBefore = row;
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
    // A named local: a temporary built inside the co_await is destroyed twice by this compiler.
    const QString chosenMethod = !m_selectedPaymentOptionCode.isEmpty()
                                     ? m_selectedPaymentOptionCode
                                     : m_selectedPaymentOption.paymentCode.value_or(QString());
    if (const std::optional<bool> held = co_await payHeldSale(chosenMethod, queued, options))
        co_return *held;
    if (!self)
        co_return false;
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
        // An order stored before goes as it is: its row is not written again.
        if (!order->placedBefore) {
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
    closePopup();
    co_return co_await sendCartOrder(std::move(*order), std::move(options));
}

QCoro::Task<bool> OrderProvider::sendCartOrder(CartOrder sent, PlaceOrderOptions options) {
    const QPointer<OrderProvider> self(this);
    feedback::UserFeedback& ui = m_feedback;
    std::optional<feedback::PopupHandle> popup;
    if (!KioskModeStore::isKioskMode())
        popup = ui.showLoadingPopup();
    auto closePopup = [&ui, &popup] {
        if (popup)
            ui.closeLoadingPopup(*popup);
        popup.reset();
    };
    auto guard = qScopeGuard(closePopup);
    CartOrder* order = &sent;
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
            // An order the back end made before stays as it was made.
            if (!order->placedBefore) {
                LocalDatabase::dropRefusedOrder(order->localOrderId, order->localCartId);
                m_sale.tell(cart::SaleIdentity::Payment::Refused);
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
    // Any success to the very attempt settles it, whatever "order_detail" holds.
    if (readable && reply.isOk()) {
        closePopup();
        // The client holds "details" apart from the rest of the envelope; the stored answer is
        // the whole envelope again, so a later retry can finish the sale from it.
        Json answer = reply.json.is_object() ? reply.json : Json::object();
        answer["details"] = reply.details;
        // Placed before and sent again to learn its ids: the answer is the one stored now.
        order->placedBefore.reset();
        co_return co_await finishPlacedCartOrder(std::move(*order), std::move(answer),
                                                 std::move(options));
    }
    QString lastError;
    QString shown = kPlaceOrderFailed;
    if (readable && reply.status == 200) {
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
        // The attempt stays stored as it went out; an order made before stays synced.
        if (!order->placedBefore) {
            Json attempt = order->written;
            attempt["last_error"] = model::jsonText(lastError);
            LocalDatabase::recordOrderSyncAttempt(order->localOrderId, attempt);
            m_sale.tell(cart::SaleIdentity::Payment::InDoubt);
        }
    } catch (const std::exception& e) {
        qCWarning(lcCart).noquote()
            << QStringLiteral("order attempt not recorded: ") + QString::fromUtf8(e.what());
    }
    closePopup();
    ui.playSound(feedback::Sound::Failure);
    // What may be done now: the attempt is sent again as it was. A kiosk's guest is told only
    // that it did not go through; its Continue sends the same attempt again.
    ui.showMsg(KioskModeStore::isKioskMode() ? shown : saleHeldText().value_or(shown));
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
    // The back end's own ids: not ones the device made for a queued order.
    const auto backEnd = [](const std::optional<QString>& id) {
        return id && !id->isEmpty() && !id->startsWith(QLatin1String("local_")) &&
               !id->startsWith(QLatin1String("offline-"));
    };
    if (!backEnd(orderId))
        orderId.reset();
    if (!backEnd(orderNumber))
        orderNumber.reset();
    const QString provider = model::textForm(order.payload.value("payment_provider", Json("")));
    const bool cardPage = !options.skipWindcaveLaunch && provider == QLatin1String("windcave");
    // Never an id from the clock or the device: an order the back end named not is shown without.
    m_orderNumber = orderNumber.value_or(QString());
    m_orderId = orderId.value_or(QString());
    if (!order.placedBefore) {
        try {
            Json synced = order.written;
            synced.erase("last_error");
            synced.erase("last_error_at");
            synced["server_response"] = answer;
            LocalDatabase::database().transaction([&] {
                LocalDatabase::markOrderSynced(order.localOrderId,
                                               orderNumber ? std::optional<QString>(*orderNumber)
                                                           : std::nullopt,
                                               synced, m_orderId);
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
        m_sale.tell(cart::SaleIdentity::Payment::Settled);
    }
    if (cardPage && !orderId) {
        // A card page for an id the back end never gave would take a payment against no order;
        // the attempt, settled, is sent again as itself to learn it.
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kNoBackEndOrderId);
        emit changed();
        co_return false;
    }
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
    checkpoint("synced");
    const bool kiosk = KioskModeStore::isKioskMode();
    // A kiosk has no tables to reload.
    if (m_tables && !kiosk)
        QCoro::connect(m_tables->getTables(), this, [] {});
    if (!kiosk && options.closePaymentDialog)
        options.closePaymentDialog();

    if (cardPage && order.placedBefore) {
        // The back end held this card order before: a page opened for it earlier may have been
        // paid while the till was stopped.
        if (co_await cardOrderPaidAtBackEnd(m_orderId)) {
            if (!self)
                co_return true;
            finishCardSalePaidBefore(order.localCartId, m_orderId, m_placedOrderData);
            co_return true;
        }
        if (!self)
            co_return true;
    }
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
    const QPointer<OrderProvider> self(this);
    {
        PlaceOrderOptions held;
        held.tableNo = options.tableNo;
        held.closePaymentDialog = options.closePaymentDialog;
        const QString chosenMethod = options.paymentProviderCode.value_or(QString());
        if (const std::optional<bool> paid =
                co_await payHeldSale(chosenMethod, true, std::move(held)))
            co_return *paid;
        if (!self)
            co_return false;
    }
    if (refuseMethodUnusableOffline(options.paymentProviderCode.value_or(QString())))
        co_return false;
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

        // The record is built first: a build that fails leaves no row behind for a sale the
        // cashier is told did not happen.
        model::OrderDataModel record = buildOrderDataModelFromLocalPayload(
            order->written, m_onlineCartItems, order->localOrderId, order->currency);
        if (!order->placedBefore) {
            // The money is taken and the cart goes: nothing of this sale is awaited, and a
            // refusal of its upload is the cashier's to settle.
            order->written[LocalDatabase::kCompletedLocallyKey] = true;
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

// ---- Where the sale's payment stands: a sale whose card page is open or whose attempt the back
// end may hold does not change, leaves the till only as that attempt and stays in view until an
// answer settles it.

namespace {

using model::Json;
using Payment = cart::SaleIdentity::Payment;

const QString kHeldCardCode = QStringLiteral("windcave");

// Keys the orders row adds to the request it stores; the request sent again goes without them.
const char* const kResentWithout[] = {"currency_sign", "server_response", "server_response_at",
                                      "last_error",    "last_error_at",   "queued_order",
                                      "queued_reason", "queued_at",       "items"};

// The attempt's amount with the currency it was stored with.
QString heldAttemptAmount(const db::Order& attempt, const QString& fallbackCurrency) {
    const Json& sent = attempt.orderDataJson;
    QString currency = sent.is_object() && sent.contains("currency_sign")
                           ? model::textForm(sent["currency_sign"])
                           : QString();
    if (currency.isEmpty())
        currency = fallbackCurrency;
    return currency + model::fixedDecimals(cart::parseToDouble(attempt.totalWTax).value_or(0.0), 2);
}

} // namespace

std::optional<db::Order> OrderProvider::saleAttempt() const {
    const std::optional<QString>& id = m_sale.id();
    if (!id || id->isEmpty())
        return std::nullopt;
    try {
        const std::optional<model::CartHeaderSnapshot> header =
            LocalDatabase::getCartHeaderById(*id);
        // A phone order paid from the till is a sale like any other; one kept to be sent as a
        // phone order is that order's, settled by its own upload.
        if (!header || header->hasQueuedOrder ||
            header->status == QLatin1String("phone_order_pending"))
            return std::nullopt;
        const QString linked = header->linkedLocalOrderId.value_or(QString());
        if (linked.isEmpty())
            return std::nullopt;
        return LocalDatabase::database().ordersDao().getOrderByLocalOrderId(linked);
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "the sale's attempt could not be read:" << error.what();
        return std::nullopt;
    }
}

bool OrderProvider::cardAttemptEndedUnpaid(const db::Order& attempt) const {
    // The last card page of this sale ended unpaid: it was the page of the sale's attempt, the
    // only one placed for it, whichever id the stored row was given. A cash attempt made after
    // that page is no page's: the sale is that cash order now.
    return attempt.synced && placement::sentMethod(attempt.orderDataJson) == kHeldCardCode &&
           m_card && m_card->unpaid && !m_card->unpaid->isOpen() &&
           ((!attempt.orderId.isEmpty() && m_card->unpaid->orderId == attempt.orderId) ||
            cardLaunchPaysThisSale(*m_card->unpaid));
}

Payment OrderProvider::salePayment() {
    Payment now = m_sale.payment();
    if (openCardLaunch(true)) {
        now = Payment::BeingPaid;
    } else if (heldTableBill()) {
        now = Payment::InDoubt;
    } else if (const std::optional<db::Order> attempt = saleAttempt()) {
        // An upload's answer settles the attempt as a placement's does.
        now = attempt->synced ? Payment::Settled : Payment::InDoubt;
    } else if (now == Payment::BeingPaid || now == Payment::InDoubt) {
        // Its page ended, or its attempt was refused or finished.
        now = Payment::Open;
    }
    m_sale.tell(now);
    return now;
}

std::optional<QString> OrderProvider::saleHeldText() {
    const Payment payment = salePayment();
    if (payment == Payment::BeingPaid) {
        const std::shared_ptr<card::PaymentLaunch> open = openCardLaunch(true);
        const double amount = cart::parseToDouble(open->amount).value_or(0.0);
        return kHeldBeingPaid.arg(open->currency + model::fixedDecimals(amount, 2));
    }
    if (payment != Payment::InDoubt && payment != Payment::Settled)
        return std::nullopt;
    if (const std::optional<Json> bill = heldTableBill()) {
        const QString amount =
            resolveCurrency() +
            model::fixedDecimals(
                cart::parseToDouble(model::textForm(bill->value("total", Json(""))))
                    .value_or(0.0),
                2);
        const QString number = model::textForm(bill->value("order_number", Json("")));
        if (!model::textForm(bill->value("order_id", Json(""))).isEmpty())
            return kHeldTableCardUnpaid.arg(
                number.isEmpty() ? QStringLiteral("the card order ")
                                 : QStringLiteral("card order ") + number + QLatin1Char(' '),
                amount);
        return (shouldQueueOrders() ? kHeldTableBillOffline : kHeldInDoubt).arg(amount);
    }
    const std::optional<db::Order> attempt = saleAttempt();
    if (!attempt || cardAttemptEndedUnpaid(*attempt))
        return std::nullopt;
    const QString amount = heldAttemptAmount(*attempt, resolveCurrency());
    if (!attempt->synced && saleIsSplit())
        return (shouldQueueOrders() ? kHeldSplitInDoubtOffline : kHeldSplitInDoubt).arg(amount);
    if (attempt->synced && saleIsSplit() && finishSettledSplits())
        return std::nullopt;
    if (attempt->synced && placement::sentMethod(attempt->orderDataJson) == kHeldCardCode)
        return kHeldUnpaidCard.arg(amount);
    if (attempt->synced)
        return kHeldPlaced.arg(amount);
    return (shouldQueueOrders() ? kHeldInDoubtOffline : kHeldInDoubt).arg(amount);
}

bool OrderProvider::refuseChangeWhilePaying() {
    const std::optional<QString> why = saleHeldText();
    if (!why) {
        letEndedCardAttemptGo();
        return false;
    }
    qCInfo(lcCart) << "change refused: the sale is" << cart::paymentName(m_sale.payment());
    m_feedback.playSound(feedback::Sound::Failure);
    m_feedback.showMsg(*why);
    emit changed();
    return true;
}

void OrderProvider::letEndedCardAttemptGo() {
    // Only this run of the till knows the page ended: a link kept past the change would bring the
    // sale back after a restart as the order the back end holds, for what the cart was before.
    const std::optional<db::Order> attempt = saleAttempt();
    if (!attempt || !cardAttemptEndedUnpaid(*attempt))
        return;
    try {
        LocalDatabase::CartHeaderMeta meta;
        meta.linkedLocalOrderId = QString();
        LocalDatabase::updateCartHeaderMeta(m_sale.id().value_or(QString()), meta);
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "the ended card attempt could not be let go:" << error.what();
    }
}

void OrderProvider::putAwaySaleInDoubt() {
    // The stored cart and its attempt stay as they are: Offline Orders lists it, awaiting an
    // answer, and brings it back.
    const QString was = m_sale.id().value_or(QString());
    releaseLocalCartId(cart::SaleIdentity::Release::PutAway);
    clearVariablesAfterOrderPlacement();
    m_currentCartId.reset();
    qCInfo(lcCart) << "sale in doubt put away:" << !was.isEmpty();
    emit changed();
}

namespace {

// An order id or number the back end gave, not one the device stored it under.
bool isBackEndId(const QString& id) {
    return !id.isEmpty() && !id.startsWith(QLatin1String("local_")) &&
           !id.startsWith(QLatin1String("offline-"));
}

} // namespace

OrderProvider::SaleLeave OrderProvider::saleLeaving(cart::SaleIdentity::Leave why) {
    using Leave = cart::SaleIdentity::Leave;
    SaleLeave free;
    const Payment payment = salePayment();
    if (payment == Payment::BeingPaid) {
        // Its window pays the sale wherever the screen is: a saved cart may come beside it.
        if (why == Leave::Resumed)
            return free;
        return {SaleLeave::Kind::Refused, saleHeldText().value_or(QString()), {}, {}};
    }
    // A table's bill in doubt has no stored cart to be listed under: it stays on screen until
    // the back end answers for it.
    if (heldTableBill())
        return {SaleLeave::Kind::Refused, saleHeldText().value_or(QString()), {}, {}};
    const std::optional<db::Order> attempt = saleAttempt();
    if (!attempt)
        return free;
    // The split's shares paid the order the back end holds: the sale is finished, not let go.
    if (attempt->synced && saleIsSplit() && finishSettledSplits())
        return free;
    const QString amount = heldAttemptAmount(*attempt, resolveCurrency());
    SaleLeave asked;
    if (payment == Payment::InDoubt && !attempt->synced) {
        asked = {SaleLeave::Kind::TakeOff, kTakeOffInDoubt.arg(amount), kTakeOffTitle, kTakeOffYes};
    } else if (attempt->synced && placement::sentMethod(attempt->orderDataJson) == kHeldCardCode) {
        // Nobody paid the card order: the customer may have walked away. Paying it is not the
        // only way to end the shift.
        const QString number = isBackEndId(attempt->orderNumber) ? attempt->orderNumber
                               : isBackEndId(attempt->orderId)   ? attempt->orderId
                                                                 : QString();
        asked = {SaleLeave::Kind::LetUnpaidGo,
                 kLetUnpaidGo.arg(number.isEmpty()
                                      ? QStringLiteral("the order ")
                                      : QStringLiteral("order ") + number + QLatin1Char(' '),
                                  amount),
                 kLetUnpaidGoTitle, kLetUnpaidGoYes};
    } else if (const std::optional<QString> held = saleHeldText()) {
        return {SaleLeave::Kind::Refused, *held, {}, {}};
    } else {
        return free;
    }
    // A saved cart or a listed order is brought back only over a sale that is free: the one on
    // screen is finished or taken off from its own cart first.
    if (why == Leave::Resumed)
        return {SaleLeave::Kind::Refused,
                asked.kind == SaleLeave::Kind::LetUnpaidGo ? kHeldUnpaidCard.arg(amount)
                                                           : saleHeldText().value_or(asked.text),
                {},
                {}};
    return asked;
}

bool OrderProvider::saleLeft(SaleLeave::Kind agreed, cart::SaleIdentity::Leave why) {
    // The answer came after the question: what it agreed to must still be the case.
    const SaleLeave now = saleLeaving(why);
    if (now.kind != agreed)
        return now.kind == SaleLeave::Kind::Free;
    if (agreed == SaleLeave::Kind::TakeOff) {
        putAwaySaleInDoubt();
        return true;
    }
    if (agreed != SaleLeave::Kind::LetUnpaidGo)
        return true;
    const QString localId = m_sale.id().value_or(QString());
    try {
        // The order row stays, synced, as the record of what the back end holds; the cart that
        // kept it waiting for its payment goes.
        LocalDatabase::deleteCartSnapshot(localId);
    } catch (const std::exception& error) {
        reportStoreFailure("the unpaid order's cart could not be let go:", error, kLocalSaveFailed);
        return false;
    }
    qCInfo(lcCart) << "unpaid card order let go; why:" << int(why);
    releaseLocalCartId(cart::SaleIdentity::Release::Cleared);
    clearVariablesAfterOrderPlacement();
    m_currentCartId.reset();
    emit changed();
    return true;
}

QCoro::Task<bool> OrderProvider::letSaleLeave(cart::SaleIdentity::Leave why) {
    const SaleLeave leave = saleLeaving(why);
    if (leave.kind == SaleLeave::Kind::Free)
        co_return true;
    if (leave.kind == SaleLeave::Kind::Refused) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(leave.text);
        co_return false;
    }
    const QPointer<OrderProvider> self(this);
    const bool agreed =
        co_await m_feedback.confirm(leave.title, leave.text, leave.yes, QStringLiteral("Cancel"));
    if (!self || !agreed)
        co_return false;
    if (saleLeft(leave.kind, why))
        co_return true;
    // The sale's payment changed under the question (an answer or an upload came): what was
    // agreed is not done, and the gate is asked again about the sale as it now stands.
    if (saleLeaving(why).kind == leave.kind)
        co_return false;
    co_return co_await letSaleLeave(why);
}

QCoro::Task<OrderProvider::CartOrder> OrderProvider::attemptAsSent(db::Order attempt) {
    CartOrder order;
    order.user = co_await LocalDatabase::getUserDetails();
    order.localCartId = m_sale.id().value_or(attempt.localCartId.value_or(QString()));
    order.localOrderId = attempt.localOrderId.value_or(QString());
    order.customerName = attempt.customer;
    const Json& stored = attempt.orderDataJson;
    order.written = stored.is_object() ? stored : Json::object();
    for (const char* key : {"last_error", "last_error_at", "server_response", "server_response_at"})
        order.written.erase(key);
    order.items = order.written.contains("items") && order.written["items"].is_array()
                      ? order.written["items"]
                      : Json::array();
    order.currency = order.written.contains("currency_sign")
                         ? model::textForm(order.written["currency_sign"])
                         : QString();
    order.payload = Json::object();
    for (const auto& [key, value] : order.written.items()) {
        if (std::find_if(std::begin(kResentWithout), std::end(kResentWithout),
                         [&key](const char* k) { return key == k; }) != std::end(kResentWithout))
            continue;
        if (key == "pos_keys")
            order.payload[key] = model::jsonText(order.user.posKey);
        else if (key == "payment_detail" && !value.is_string())
            order.payload[key] = value.dump();
        else
            order.payload[key] = value;
    }
    if (attempt.synced)
        order.placedBefore = std::move(attempt);
    co_return order;
}

QCoro::Task<std::optional<bool>> OrderProvider::payHeldSale(QString method, bool offline,
                                                            PlaceOrderOptions options) {
    const std::optional<db::Order> attempt = saleAttempt();
    if (!attempt || cardAttemptEndedUnpaid(*attempt))
        co_return std::nullopt;
    salePayment();
    // The attempt is paid as it went out, whatever method is chosen on screen: another method
    // would be another request under its id.
    const QString attemptMethod = placement::sentMethod(attempt->orderDataJson);
    if (!method.isEmpty() && method != attemptMethod)
        qCInfo(lcCart) << "held sale paid with its attempt's method";
    const QPointer<OrderProvider> self(this);
    const bool card = attemptMethod == kHeldCardCode;
    const bool idKnown = isBackEndId(attempt->orderId) || isBackEndId(attempt->orderNumber);
    if (offline) {
        if (card && attempt->synced) {
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(
                kHeldCardNeedsConnection.arg(heldAttemptAmount(*attempt, resolveCurrency())));
            co_return false;
        }
        if (card) {
            bool keep = false;
            if (m_placementHooks.askKeepForLater)
                keep = co_await m_placementHooks.askKeepForLater(
                    kKeepForLater.arg(heldAttemptAmount(*attempt, resolveCurrency())));
            if (!self || !keep)
                co_return false;
            if (options.closePaymentDialog)
                options.closePaymentDialog();
            putAwaySaleInDoubt();
            co_return true;
        }
        if (!attempt->synced) {
            // The cash attempt is the queued order it already is: uploaded as it went out.
            try {
                LocalDatabase::CartHeaderMeta meta;
                meta.status = QStringLiteral("pending");
                meta.hasQueuedOrder = true;
                meta.linkedLocalOrderId = attempt->localOrderId;
                Json kept = attempt->orderDataJson;
                kept.erase("last_error");
                kept.erase("last_error_at");
                LocalDatabase::database().transaction([&] {
                    LocalDatabase::recordOrderSyncAttempt(attempt->localOrderId.value_or(QString()),
                                                          kept);
                    LocalDatabase::updateCartHeaderMeta(m_sale.id().value_or(QString()), meta);
                });
            } catch (const std::exception& e) {
                qCWarning(lcCart).noquote()
                    << QStringLiteral("attempt not kept: ") + QString::fromUtf8(e.what());
                m_feedback.playSound(feedback::Sound::Failure);
                m_feedback.showMsg(kLocalSaveFailed);
                co_return false;
            }
            CartOrder order = co_await attemptAsSent(*attempt);
            if (!self)
                co_return false;
            m_placedOrderData = buildOrderDataModelFromLocalPayload(
                order.written, m_onlineCartItems, order.localOrderId, order.currency);
            cleanupCartAfterOrderCompletion(order.localCartId);
            if (options.closePaymentDialog)
                options.closePaymentDialog();
            m_feedback.playSound(feedback::Sound::Success);
            if (m_placementHooks.showSuccessText)
                m_placementHooks.showSuccessText(kOrderSavedLocally);
            co_return true;
        }
    }
    CartOrder order = co_await attemptAsSent(*attempt);
    if (!self)
        co_return false;
    if (order.placedBefore && (idKnown || (offline && !card))) {
        const Json answer = placement::storedAnswer(*order.placedBefore);
        co_return co_await finishPlacedCartOrder(std::move(order), answer, std::move(options));
    }
    // In doubt, or placed without the back end's ids: sent again as itself, the back end
    // answers with the order it holds under that id.
    co_return co_await sendCartOrder(std::move(order), std::move(options));
}
