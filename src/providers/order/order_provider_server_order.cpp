// Paying a cart kept on the back end ("/payNow"), the one-tap fast order ("/addtoOrder") and the
// payment methods with the e-mail receipt.
#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/kiosk_mode_store.h"
#include "data/local_database.h"
#include "model/money.h"
#include "model/uuid.h"
#include "platform/device_info.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/card_payment.h"
#include "providers/order/order_payload.h"
#include "providers/order/order_provider_internal.h"
#include "providers/order/order_provider_util.h"
#include "providers/table/table_provider.h"
#include "utils/text_helpers.h"

#include <QPointer>
#include <QScopeGuard>

namespace {

using model::Json;

const QString kServerCardCode = QStringLiteral("windcave");
const QString kServerOrderFailed =
    QStringLiteral("Something went wrong. Please check internet connectivity & try again.");
const QString kServerOrderRefusedBlank =
    QStringLiteral("The back end refused the order without giving a reason. Nothing was placed: "
                   "check the bill, then send the order again.");
const QString kServerOrderMadeUnanswered =
    QStringLiteral("The back end made the order before its answer was lost. The order is placed.");
const QString kFastOrderStatusFailed = QStringLiteral(
    "Something went wrong while adding item to cart. Please try again in some time.");
const QString kFastOrderException = QStringLiteral("Something went wrong. ");
const QString kOptionsFailed = QStringLiteral(
    "Something went wrong while getting payment options. Please check internet connectivity & "
    "try again");

QString detailTextOrNow(const Json& details, const char* key) {
    if (details.is_object() && details.contains(key) && !details[key].is_null())
        return model::textForm(details[key]);
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

// The record of "order_detail"; throws when it is missing or unreadable.
model::OrderDataModel orderDetailOf(const Json& details) {
    if (!details.is_object() || !details.contains("order_detail"))
        throw model::TypeError(QStringLiteral("order_detail"), QStringLiteral("map"),
                               QStringLiteral("nothing"));
    return model::OrderDataModel::fromJson(details["order_detail"]);
}

template <class T> T pickOr(const std::optional<T>& first, const T& second) {
    return first ? *first : second;
}

// A lost answer may hide an order the back end already made from the cart.
bool answerLost(const api::ApiResponse& reply) {
    return !reply.hasAnswer() && reply.error != api::TransportError::InvalidAddress &&
           reply.error != api::TransportError::Tls;
}

} // namespace

QCoro::Task<bool> OrderProvider::placeOrder(QString tableNo, PlaceOrderOptions options) {
    const QPointer<OrderProvider> self(this);
    feedback::UserFeedback& ui = m_feedback;
    const bool phoneOrder = m_isPhoneOrder;
    const QString cartId = m_currentCartId.value_or(QString());
    const QString saleId = m_sale.id().value_or(QString());
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return false;
    // Without a method the back end would make an order nobody pays for.
    const QString provider = m_selectedPaymentOptionCode;
    if (provider.isEmpty()) {
        ui.playSound(feedback::Sound::Failure);
        ui.showMsg(kSelectPaymentMethod);
        co_return false;
    }
    if (const std::optional<bool> held =
            holdSaleForOpenCardWindow(provider, options.closePaymentDialog))
        co_return *held;
    if (co_await resumeUnpaidCardPayment(options))
        co_return true;
    const model::OrderTotalModel& t = m_orderTotalModel;
    const model::OnlineCartTotal& o = m_onlineCartTotal;
    const double total = pickOr(t.total, o.total);
    const bool card = !options.skipWindcaveLaunch && provider == kServerCardCode;
    if (card && !(model::roundMoney(total) > 0)) {
        ui.playSound(feedback::Sound::Failure);
        ui.showMsg(card::kAmountRefused);
        co_return false;
    }

    std::optional<feedback::PopupHandle> popup = ui.showLoadingPopup();
    auto closePopup = [&ui, &popup] {
        if (popup)
            ui.closeLoadingPopup(*popup);
        popup.reset();
    };
    auto guard = qScopeGuard(closePopup);

    const QString deviceId =
        platform::getDeviceInfo().computerName + QLatin1Char('_') + user.posUserId;
    QString orderType = m_loadCartDetailsModel.cartDetails
                            ? m_loadCartDetailsModel.cartDetails->orderType
                            : QStringLiteral("pickup");
    orderType = orderType == QLatin1String("delivery") ? orderType : QStringLiteral("pickup");
    const CustomerInfoProvider* customers = CustomerInfoProvider::instance();
    double delivery = pickOr(t.deliveryCharges, o.deliveryCharges);
    if (delivery == 0 && !m_onlineCartDetails.deliveryFee.isEmpty())
        delivery = cart::parseToDouble(m_onlineCartDetails.deliveryFee).value_or(0.0);
    const QString totalText = placement::formatNumber(total);
    api::Params query{
        {QStringLiteral("pos_keys"), user.posKey},
        {QStringLiteral("merchant_id"), user.merchantId},
        {QStringLiteral("pos_user_id"), user.posUserId},
        {QStringLiteral("phone_order"), phoneOrder ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("is_retail"),
         options.isFromRetailHome ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("cart_id"), cartId},
        {QStringLiteral("table_number"), tableNo},
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("device_uiid"), deviceId},
        {QStringLiteral("transaction_type"),
         getOrderCategoryTranslated(m_orderCategory, orderType == QLatin1String("delivery")
                                                         ? OrderType::delivery
                                                         : OrderType::pickup)},
        {QStringLiteral("payment_provider"), provider},
        {QStringLiteral("code_version"), QStringLiteral("1.2")},
        {QStringLiteral("customer_first_name"),
         customers ? customers->customerFirstName() : QString()},
        {QStringLiteral("customer_last_name"),
         customers ? customers->customerLastName() : QString()},
        {QStringLiteral("customer_email"), customers ? customers->customerEmail() : QString()},
        {QStringLiteral("client_id"),
         customers ? customers->selectedCustomer().clientId : QString()},
    };
    if (options.paymentDetail && options.paymentDetail->is_array() &&
        !options.paymentDetail->empty())
        query.append({QStringLiteral("payment_detail"),
                      QString::fromStdString(options.paymentDetail->dump())});
    query.append(
        {QStringLiteral("sub_total"), placement::formatNumber(pickOr(t.subtotal, o.subtotal))});
    query.append({QStringLiteral("tax"), orderTotalsTax()});
    query.append({QStringLiteral("taxable_total"),
                  placement::formatNumber(pickOr(t.taxableTotal, o.taxableTotal))});
    query.append({QStringLiteral("delivery_charge"), placement::formatNumber(delivery)});
    query.append(
        {QStringLiteral("packaging_charge"),
         placement::formatNumber(pickOr(t.merchantPackagingCharge, o.merchantPackagingCharge))});
    query.append({QStringLiteral("total_w_tax"), totalText});
    query.append({QStringLiteral("grand_total"), totalText});
    if (const double fee = pickOr(t.serviceFee, o.serviceFee); fee != 0)
        query.append({QStringLiteral("service_fee"), placement::formatNumber(fee)});
    if (const double d = pickOr(t.discountedAmount, o.discountedAmount); d > 0)
        query.append({QStringLiteral("discounted_amount"), placement::formatNumber(d)});
    if (const double r = pickOr(t.merchantDiscountAmount, o.merchantDiscountAmount); r > 0)
        query.append({QStringLiteral("discount_percentage"), placement::formatNumber(r)});

    const QString path = QStringLiteral("/payNow");
    const std::chrono::milliseconds timeout = m_placementTimeout;
    const api::ApiResponse reply = co_await m_api.postQuery(path, query, timeout);
    if (!self)
        co_return false;
    const bool readable =
        reply.hasAnswer() && (reply.status != 200 || (reply.code && reply.msgIsText()));
    // The order is an order now: its cart and split session go, and the cashier is told.
    const auto settlePlaced = [&](const QString& told) {
        if (options.skipWindcaveLaunch && !cartId.isEmpty()) {
            try {
                LocalDatabase::deleteSplitSessionForServerCart(cartId);
            } catch (const std::exception& e) {
                qCWarning(lcCart).noquote()
                    << QStringLiteral("split session not deleted: ") + QString::fromUtf8(e.what());
            }
        }
        markPlacedOrderPaid();
        if (CustomerInfoProvider* c = CustomerInfoProvider::instance())
            c->clearSelectedCustomer();
        if (hasNavigator() && !KioskModeStore::isKioskMode() && m_placementHooks.showOrderSuccess)
            m_placementHooks.showOrderSuccess(QString(), false);
        // Without a window the cart still goes: it is an order now.
        clearVariablesForNewItem();
        clearVariablesAfterOrderPlacement();
        ui.playSound(feedback::Sound::Success);
        ui.showMsg(told, feedback::kSuccessGreen);
        emit changed();
    };
    if (readable && reply.isOk()) {
        try {
            m_orderNumber = detailTextOrNow(reply.details, "order_number");
            m_orderId = detailTextOrNow(reply.details, "order_id");
            m_onlineCartItemsLocalVar = m_onlineCartItems;
            m_placedOrderData = orderDetailOf(reply.details);
        } catch (const std::exception& e) {
            qCWarning(lcCart).noquote()
                << QStringLiteral("placed order unreadable: ") + QString::fromUtf8(e.what());
            // Any success settles an order paid here, whatever "order_detail" holds; only the
            // card page needs the record to charge.
            m_placedOrderData = model::OrderDataModel{};
            if (card) {
                closePopup();
                ui.playSound(feedback::Sound::Failure);
                ui.showMsg(kServerOrderFailed);
                emit changed();
                co_return false;
            }
        }
        if (m_tables)
            QCoro::connect(m_tables->getTables(), this, [] {});
        closePopup();
        if (options.closePaymentDialog)
            options.closePaymentDialog();
        if (card) {
            // The card is charged what was sent for this order.
            if (hasNavigator() && m_placementHooks.launchPaymentWebView) {
                // The window belongs to the sale on screen by both its ids: a table-list load
                // resets the server cart's id, never the sale's own.
                CardPaymentLaunch launch{totalText, m_placedOrderData, m_orderId, tableNo, saleId,
                                         cartId};
                co_await m_placementHooks.launchPaymentWebView(std::move(launch));
                if (!self)
                    co_return true;
            }
            emit changed();
            co_return true;
        }
        settlePlaced(reply.msg);
        co_return true;
    }
    closePopup();
    ui.playSound(feedback::Sound::Failure);
    // A refusal that gives no reason still says what happened and what to do.
    const bool refused = readable && reply.status == 200;
    ui.showMsg(refused && !reply.msg.trimmed().isEmpty() ? reply.msg
               : refused                                 ? kServerOrderRefusedBlank
                                                         : kServerOrderFailed);
    if (answerLost(reply) || (reply.hasAnswer() && !readable)) {
        // The back end may have turned the cart into an order before the answer was lost or
        // came garbled; the next attempt starts from the cart as it now stands there.
        LoadCartOptions reload;
        reload.cartId = cartId;
        reload.tableNo = tableNo;
        reload.shouldShowLoading = false;
        const quint64 mine = m_loadCartGeneration + 1;
        co_await loadCart(reload);
        if (!self)
            co_return false;
        // The cart answered empty: the order was made from it, and was paid with what was sent
        // (a card page was never opened for it).
        if (!card && m_answeredCartLoad == mine && m_onlineCartItems.isEmpty() &&
            !cartId.isEmpty()) {
            settlePlaced(kServerOrderMadeUnanswered);
            co_return true;
        }
    }
    emit changed();
    co_return false;
}

// ---- Fast order

QCoro::Task<bool> OrderProvider::placeDirectOrder(QString catId, QString cookingRef, QString itemId,
                                                  model::ItemModel item, QString size) {
    const QPointer<OrderProvider> self(this);
    feedback::UserFeedback& ui = m_feedback;
    std::optional<feedback::PopupHandle> popup = ui.showLoadingPopup();
    auto closePopup = [&ui, &popup] {
        if (popup)
            ui.closeLoadingPopup(*popup);
        popup.reset();
    };
    auto guard = qScopeGuard(closePopup);
    const QString cartId = m_currentCartId.value_or(QString());
    const QString saleId = m_sale.id().value_or(QString());
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return false;
    const QString deviceName = platform::getDeviceInfo().computerName;
    if (user.type.toLower() != QLatin1String("cashier")) {
        closePopup();
        ui.playSound(feedback::Sound::Failure);
        changeCartLoadingStatus(false);
        ui.showMsg(kSelectTableFirst);
        if (m_selectTablePopup)
            m_selectTablePopup();
        co_return false;
    }
    auto priceEntry = [&]() -> model::Price {
        for (const model::Price& p : item.prices) {
            if (p.size.value_or(QString()) == size)
                return p;
        }
        throw std::runtime_error("no price entry of the chosen size");
    };

    if (shouldQueueOrders()) {
        try {
            const model::Price entry = priceEntry();
            QString provider =
                LocalDatabase::getDefaultPaymentMethod().paymentCode.value_or(QString());
            if (provider.isEmpty())
                provider = m_defaultSelectedPaymentOptionCode;
            // Queued sales are cash sales; a card method could never be charged later.
            model::PaymentOptionModel method;
            method.paymentCode = provider;
            for (const model::PaymentOptionModel& option : m_paymentOptionsList) {
                if (option.paymentCode.value_or(QString()) == provider) {
                    method = option;
                    break;
                }
            }
            if (provider.isEmpty() || !isCashPaymentOption(method)) {
                closePopup();
                ui.playSound(feedback::Sound::Failure);
                ui.showMsg(kCashOnlyOffline);
                co_return false;
            }
            const std::optional<model::PosSettingsModel> settings = LocalDatabase::getPosSettings();
            const QDate today = QDate::currentDate();
            // Priced alone: the working cart's voucher, points, delivery and service fee stay
            // with that cart (taken here too they would be spent twice); only the merchant's own
            // packaging and offer apply.
            placement::FastOrderTotalsInput in;
            in.price = cart::parseToDouble(entry.price.value_or(QString())).value_or(0.0);
            in.discountPrice = entry.discountPrice.value_or(0.0);
            const double rate =
                cart::resolveMerchantDiscountRate(settings, model::OrderTotalModel{});
            in.offerOn = [&settings, rate, today](double amount) {
                return cart::resolveMerchantDiscountAmount(settings, amount, rate, today);
            };
            in.packaging = settings && settings->merchantPackagingEnabled
                               ? settings->merchantPackagingCharges
                               : 0.0;
            in.taxRate = settings && settings->taxEnabled ? settings->tax : 0.0;
            in.pricesIncludeTax = settings && settings->applyTax;
            const placement::FastOrderTotals totals = placement::computeFastOrderTotals(in);

            // A fast order is a sale of its own: its ids are its own and the cart on screen stays
            // as it is.
            placement::FastOrderPayloadInput p;
            p.identity = placement::Identity{
                user.posKey,    user.merchantId,
                user.posUserId, deviceName,
                m_isPhoneOrder, getOrderCategoryTranslated(m_orderCategory, m_orderType)};
            p.paymentProvider = provider;
            p.subTotal = totals.subTotalSent;
            p.taxRate = in.taxRate;
            p.packagingCharge = model::roundMoney(in.packaging);
            p.tax = totals.tax;
            p.total = totals.total;
            p.localCartId = model::uuidV4();
            p.localOrderId = model::uuidV4();
            const Json payload = placement::buildFastOrderPayload(p);
            placement::FastOrderLineInput l;
            l.itemId = itemId;
            l.categoryId = catId;
            l.cookingRef = cookingRef;
            l.priceText = entry.price.value_or(QString());
            l.size = entry.size.value_or(QString());
            l.sizeId = entry.sizeId.value_or(0);
            l.merchantId = user.merchantId;
            l.discount = totals.lineDiscount;
            const Json stored =
                placement::storedCopy(payload, Json::array({placement::buildFastOrderLine(l)}));
            const QString currency = resolveCurrencyForLocalCart();
            model::OrderDataModel record =
                buildOrderDataModelFromLocalPayload(stored, {}, p.localOrderId, currency);
            LocalDatabase::OrderSnapshot snapshot;
            snapshot.currencySign = currency;
            snapshot.localCartId = p.localCartId;
            snapshot.localOrderId = p.localOrderId;
            snapshot.orderCategory = lowerCaseName(m_orderCategory);
            snapshot.orderType = p.identity.transactionType;
            snapshot.payload = stored;
            snapshot.status = QStringLiteral("pending");
            snapshot.totalWithTax = model::textForm(payload["total_w_tax"]);
            LocalDatabase::saveOrUpdateOrderSnapshot(snapshot);
            m_placedOrderData = std::move(record);
            closePopup();
            clearVariablesForNewItem();
            ui.playSound(feedback::Sound::Success);
            if (hasNavigator() && !KioskModeStore::isKioskMode() &&
                m_placementHooks.showOrderSuccess)
                m_placementHooks.showOrderSuccess(kFastOrderSavedLocally, false);
            emit changed();
            co_return true;
        } catch (const std::exception& e) {
            qCWarning(lcCart).noquote()
                << QStringLiteral("fast order not saved: ") + QString::fromUtf8(e.what());
            closePopup();
            ui.playSound(feedback::Sound::Failure);
            ui.showMsg(kFastOrderSaveFailed);
            co_return false;
        }
    }

    // The stored default, when it is still offered, becomes the sale's method too.
    const QString storedDefault =
        LocalDatabase::getDefaultPaymentMethod().paymentCode.value_or(QString());
    int found = -1;
    for (int i = 0; i < m_paymentOptionsList.size(); ++i) {
        if (!storedDefault.isEmpty() &&
            m_paymentOptionsList[i].paymentCode.value_or(QString()) == storedDefault) {
            found = i;
            break;
        }
    }
    try {
        if (found >= 0) {
            const model::PaymentOptionModel option = m_paymentOptionsList[found];
            selectDefaultPaymentOption(found, option);
            selectPaymentOption(found, option);
        } else if (!m_paymentOptionsList.isEmpty()) {
            const model::PaymentOptionModel first = m_paymentOptionsList.first();
            selectDefaultPaymentOption(0, first);
        }
    } catch (const std::exception& e) {
        qCWarning(lcCart).noquote()
            << QStringLiteral("default payment method not stored: ") + QString::fromUtf8(e.what());
    }
    const QString provider = m_defaultSelectedPaymentOptionCode;
    const QString deviceId = deviceName + QLatin1Char('_') + user.posUserId;
    api::Params query{
        {QStringLiteral("pos_keys"), user.posKey},
        {QStringLiteral("merchant_id"), user.merchantId},
        {QStringLiteral("pos_user_id"), user.posUserId},
        {QStringLiteral("phone_order"), m_isPhoneOrder ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("device_uiid"), deviceId},
        {QStringLiteral("transaction_type"),
         getOrderCategoryTranslated(m_orderCategory, m_orderType)},
        {QStringLiteral("payment_provider"), provider},
        {QStringLiteral("code_version"), QStringLiteral("2.3")},
    };
    if (!cartId.isEmpty())
        query.append({QStringLiteral("cart_id"), cartId});
    try {
        const model::Price entry = priceEntry();
        const api::Params body{
            {QStringLiteral("item_id"), itemId},
            {QStringLiteral("category_id"), catId},
            {QStringLiteral("cooking_ref"), cookingRef},
            {QStringLiteral("qty"), QStringLiteral("1")},
            {QStringLiteral("price"),
             cart::priceDescriptor(entry.price.value_or(QString()), entry)},
            {QStringLiteral("two_flavors"), QStringLiteral("0")},
            {QStringLiteral("notes"), QString()},
            {QStringLiteral("row"), QString()},
        };
        const QString inventoryCart = ensureLocalCartId();
        const bool allowed = co_await guardInventoryForBody(body, inventoryCart);
        if (!self)
            co_return false;
        if (!allowed) {
            closePopup();
            co_return false;
        }
        const QString path = QStringLiteral("/addtoOrder");
        const std::chrono::milliseconds timeout = m_placementTimeout;
        const api::ApiResponse reply = co_await m_api.postForm(path, query, body, timeout);
        if (!self)
            co_return false;
        if (m_catalogue)
            m_catalogue->changeSelectedItemIdForColor(QString());
        if (!reply.hasAnswer() || (reply.status == 200 && (!reply.code || !reply.msgIsText())))
            throw std::runtime_error("no readable answer");
        if (reply.status != 200) {
            closePopup();
            ui.playSound(feedback::Sound::Failure);
            ui.showMsg(kFastOrderStatusFailed);
            emit changed();
            co_return false;
        }
        if (*reply.code == 1) {
            m_orderNumber = detailTextOrNow(reply.details, "order_number");
            m_orderId = detailTextOrNow(reply.details, "order_id");
            m_placedOrderData = orderDetailOf(reply.details);
            closePopup();
            if (!hasNavigator())
                co_return true;
            // The window follows the method this order was sent with.
            if (provider == kServerCardCode) {
                if (m_placementHooks.launchPaymentWebView) {
                    QString amount =
                        m_placedOrderData.data ? m_placedOrderData.data->totalWTax : QString();
                    if (amount.isEmpty())
                        amount = QStringLiteral("0.0");
                    // A one-item order of its own: no cart on screen is its sale.
                    CardPaymentLaunch launch{amount,    m_placedOrderData, m_orderId,
                                             QString(), QString(),         QString()};
                    co_await m_placementHooks.launchPaymentWebView(std::move(launch));
                    if (!self)
                        co_return true;
                }
                emit changed();
                co_return true;
            }
            markPlacedOrderPaid();
            if (CustomerInfoProvider* c = CustomerInfoProvider::instance())
                c->clearSelectedCustomer();
            if (!KioskModeStore::isKioskMode() && m_placementHooks.showOrderSuccess)
                m_placementHooks.showOrderSuccess(QString(), false);
            clearVariablesForNewItem();
            ui.playSound(feedback::Sound::Success);
            ui.showMsg(reply.msg, feedback::kSuccessGreen);
            emit changed();
            co_return true;
        }
        closePopup();
        ui.playSound(feedback::Sound::Failure);
        if (*reply.code == 2 && !reply.msg.isEmpty()) {
            ui.showMsg(reply.msg);
        } else if (reply.msg == QLatin1String("Out of stock")) {
            ui.showMsg(QStringLiteral("Out of stock"));
        } else {
            changeCartLoadingStatus(false);
            ui.showMsg(kAddFailed);
        }
        emit changed();
        co_return false;
    } catch (const std::exception& e) {
        qCWarning(lcCart).noquote()
            << QStringLiteral("fast order failed: ") + QString::fromUtf8(e.what());
        if (!self)
            co_return false;
        closePopup();
        ui.showMsg(kFastOrderException);
        emit changed();
        co_return false;
    }
}

// ---- Payment methods

bool OrderProvider::isCashPaymentOption(const model::PaymentOptionModel& option) {
    const QString code = option.paymentCode.value_or(QString()).toLower();
    return code == QLatin1String("cod") || code == QLatin1String("cash") ||
           option.isEnabledOffline == 1;
}

void OrderProvider::selectPaymentOption(int index, const model::PaymentOptionModel& option) {
    if (shouldQueueOrders() && !isCashPaymentOption(option)) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kCashOnlyOffline);
        return;
    }
    m_selectedPaymentOptionIndex = index;
    m_selectedPaymentOptionCode = option.paymentCode.value_or(QString());
    m_selectedPaymentOption = option;
    emit changed();
}

QCoro::Task<void> OrderProvider::getPaymentOptionsList(bool silent) {
    const QPointer<OrderProvider> self(this);
    feedback::UserFeedback& ui = m_feedback;
    if (!silent)
        changePaymentOptionsLoadingStatus(true);
    auto stopLoading = [&] {
        if (!silent)
            m_isPaymentOptionsLoading = false;
    };
    // A reload keeps the cashier's choice and the default by their codes: positions move when
    // the back end's list changes.
    auto replaceList = [this](QList<model::PaymentOptionModel> options) {
        m_paymentOptionsList = std::move(options);
        auto indexOf = [this](const QString& code) {
            for (int i = 0; i < m_paymentOptionsList.size(); ++i) {
                if (!code.isEmpty() &&
                    m_paymentOptionsList[i].paymentCode.value_or(QString()) == code)
                    return i;
            }
            return -1;
        };
        if (!m_selectedPaymentOptionCode.isEmpty()) {
            const int i = indexOf(m_selectedPaymentOptionCode);
            if (i >= 0) {
                m_selectedPaymentOptionIndex = i;
                m_selectedPaymentOption = m_paymentOptionsList[i];
            } else {
                resetPaymentChoice();
            }
        }
        if (!m_defaultSelectedPaymentOptionCode.isEmpty()) {
            const int i = indexOf(m_defaultSelectedPaymentOptionCode);
            m_defaultSelectedPaymentOptionIndex = i >= 0 ? i : kNoIndex;
        }
    };
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return;
    if (shouldQueueOrders()) {
        try {
            const QList<model::PaymentOptionModel> stored = LocalDatabase::getPaymentOptions();
            if (!stored.isEmpty()) {
                replaceList(stored);
            } else {
                const model::PaymentOptionModel fallback = LocalDatabase::getDefaultPaymentMethod();
                if (!fallback.paymentCode.value_or(QString()).isEmpty())
                    replaceList({fallback});
            }
        } catch (const std::exception& e) {
            qCWarning(lcCart).noquote() << QStringLiteral("stored payment options unreadable: ") +
                                               QString::fromUtf8(e.what());
        }
        stopLoading();
        emit changed();
        co_return;
    }
    const QString deviceId =
        platform::getDeviceInfo().computerName + QLatin1Char('_') + user.posUserId;
    const api::Params query{{QStringLiteral("pos_keys"), user.posKey},
                            {QStringLiteral("merchant_id"), user.merchantId},
                            {QStringLiteral("pos_user_id"), user.posUserId},
                            {QStringLiteral("device_id"), deviceId},
                            {QStringLiteral("device_uiid"), deviceId},
                            {QStringLiteral("code_version"), QStringLiteral("2.3")}};
    const QString path = QStringLiteral("/loadPaymentListOption");
    const api::ApiResponse reply = co_await m_api.postQuery(path, query);
    if (!self)
        co_return;
    const bool enveloped = reply.hasAnswer() && reply.status == 200 && reply.json.is_object() &&
                           reply.code.has_value();
    bool failed = false;
    if (enveloped && *reply.code == 1) {
        try {
            QList<model::PaymentOptionModel> options;
            const Json data =
                reply.details.is_object() ? reply.details.value("data", Json()) : Json();
            if (!data.is_array())
                throw model::TypeError(QStringLiteral("data"), QStringLiteral("list"),
                                       model::kindName(data));
            for (const Json& entry : data)
                options.append(model::PaymentOptionModel::fromJson(entry));
            LocalDatabase::savePaymentOptions(options);
            replaceList(std::move(options));
        } catch (const std::exception& e) {
            qCWarning(lcCart).noquote()
                << QStringLiteral("payment options unreadable: ") + QString::fromUtf8(e.what());
            failed = true;
        }
        stopLoading();
    } else if (enveloped) {
        stopLoading();
        ui.playSound(feedback::Sound::Failure);
        ui.showMsg(reply.msg.isEmpty() ? kOptionsFailed : reply.msg);
    } else if (reply.hasAnswer() && reply.status != 200) {
        stopLoading();
        ui.playSound(feedback::Sound::Failure);
        ui.showMsg(kOptionsFailed + QLatin1Char('.'));
    } else {
        stopLoading();
        // No connection: the device is taken to be offline and says nothing.
        failed = !reply.isConnectionFailure();
    }
    if (failed && !silent) {
        ui.playSound(feedback::Sound::Failure);
        ui.showMsg(kOptionsFailed + QLatin1Char('.'));
    }
    emit changed();
}

QCoro::Task<bool> OrderProvider::emailOrderReceipt(QString email, QString orderId) {
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    const QString deviceId =
        platform::getDeviceInfo().computerName + QLatin1Char('_') + user.posUserId;
    const api::Params query{{QStringLiteral("pos_keys"), user.posKey},
                            {QStringLiteral("merchant_id"), user.merchantId},
                            {QStringLiteral("pos_user_id"), user.posUserId},
                            {QStringLiteral("order_id"), orderId},
                            {QStringLiteral("email"), email},
                            {QStringLiteral("device_id"), deviceId},
                            {QStringLiteral("device_uiid"), deviceId},
                            {QStringLiteral("device_platform"), QStringLiteral("windows")},
                            {QStringLiteral("code_version"), QStringLiteral("2.3")}};
    const QString path = QStringLiteral("/EmailOrderReceipt");
    const std::chrono::milliseconds timeout{15000};
    const api::ApiResponse reply = co_await m_api.postQuery(path, query, timeout);
    if (!reply.hasAnswer())
        qDebug().noquote() << QStringLiteral("emailOrderReceipt request failed: ") +
                                  reply.errorText;
    co_return reply.isOk();
}
