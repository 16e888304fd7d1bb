// Paying a cart kept on the back end ("/payNow"), the one-tap fast order ("/addtoOrder") and the
// payment methods with the e-mail receipt.
#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/kiosk_mode_store.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "database/daos/settings_dao.h"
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

// The payment code that leads to a card page. Orders sent with another method are settled as soon
// as the back end has made them.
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

// A missing or null field is replaced by the current time in milliseconds, so the result can look
// like an id the back end gave. Code that needs the real one has to check the reply first, as
// placeOrder does for a table's card payment.
QString detailTextOrNow(const Json& details, const char* key) {
    if (details.is_object() && details.contains(key) && !details[key].is_null())
        return model::textForm(details[key]);
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

// The record of "order_detail"; throws when it is missing or unreadable.
model::OrderDataModel orderDetailOf(const Json& details) {
    // The test for the key comes first because operator[] on a const Json with an absent key is
    // undefined behaviour, not an exception.
    if (!details.is_object() || !details.contains("order_detail"))
        throw model::TypeError(QStringLiteral("order_detail"), QStringLiteral("map"),
                               QStringLiteral("nothing"));
    return model::OrderDataModel::fromJson(details["order_detail"]);
}

// A value that is present wins even when it is zero: 0.0 against 12.5 gives 0.0. The second is
// used just when the first is absent.
template <class T> T pickOr(const std::optional<T>& first, const T& second) {
    return first ? *first : second;
}

// A lost answer may hide an order the back end already made from the cart.
bool answerLost(const api::ApiResponse& reply) {
    // The two excluded errors count as requests that didn't get through, so no order can be hidden
    // behind them.
    return !reply.hasAnswer() && reply.error != api::TransportError::InvalidAddress &&
           reply.error != api::TransportError::Tls;
}

// No answer that says what became of the request: lost on the way back, a server error or one
// that does not read. A request that never left (a bad address) is no such answer.
bool answerLostOrBroken(const api::ApiResponse& reply) {
    // Examples: no reply after a timeout, status 503, or status 200 without a code all count as
    // lost or broken. Status 404 doesn't, and neither does 200 with code 2 and a readable message,
    // since both say what became of the request.
    if (!reply.hasAnswer())
        return answerLost(reply);
    return reply.status >= 500 || (reply.status == 200 && (!reply.code || !reply.msgIsText()));
}

} // namespace

// Works in stages: settle what still holds this sale, build the request or take the stored one,
// keep a table's bill before sending, send, find out what happened if the answer was lost, then
// settle or report. True means the order exists; with a card method it may still be unpaid. For a
// table's bill the stored record is what ties these stages together across attempts and restarts.
QCoro::Task<bool> OrderProvider::placeOrder(QString tableNo, PlaceOrderOptions options) {
    const QPointer<OrderProvider> self(this);
    feedback::UserFeedback& ui = m_feedback;
    // These three are copied before the first await, so that the payment stays with the sale that
    // was on screen when it was started.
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
    // No value means that nothing holds the sale and placement goes on. A value is already the
    // final result.
    if (const std::optional<bool> held =
            holdSaleForOpenCardWindow(provider, options.closePaymentDialog))
        co_return *held;
    if (co_await resumeUnpaidCardPayment(options))
        co_return true;
    // A table's bill whose answer was lost goes again only as it went out, whatever is chosen on
    // screen now: the back end answers a cart it already made into an order with that order.
    const bool tableBill = m_isActiveTableCartMode && !phoneOrder && !options.skipWindcaveLaunch;
    const std::optional<Json> held = tableBill ? heldTableBill() : std::nullopt;
    // The table number is replaced as well, because the check for an open cart and the card window
    // use it further down and must name the table the stored request was for.
    if (held)
        tableNo = model::textForm(held->value("table_number", Json("")));
    const QString sentCartId = held ? model::textForm(held->value("cart_id", Json(""))) : cartId;
    // References to the members, not copies. The whole request is therefore built before the next
    // await, during which the totals could change.
    const model::OrderTotalModel& t = m_orderTotalModel;
    const model::OnlineCartTotal& o = m_onlineCartTotal;
    const double total = held ? cart::parseToDouble(model::textForm(held->value("total", Json(""))))
                                    .value_or(0.0)
                              : pickOr(t.total, o.total);
    const QString sentMethod =
        held ? model::textForm(held->value("method", Json(""))) : provider;
    const bool card = !options.skipWindcaveLaunch && sentMethod == kServerCardCode;
    // Without an amount there is nothing to charge on a card page. Other methods may go out with a
    // zero total, and a held bill skips the test because it has to be repeated unchanged.
    if (!held && card && !(model::roundMoney(total) > 0)) {
        ui.playSound(feedback::Sound::Failure);
        ui.showMsg(card::kAmountRefused);
        co_return false;
    }

    std::optional<feedback::PopupHandle> popup = ui.showLoadingPopup();
    // Can be called repeatedly: the handle is emptied after the first close, so the scope guard
    // does nothing when a path has already closed the popup. The guard covers the exits that don't
    // do so themselves.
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
    // Anything other than "delivery" is sent as pickup, so "dinein" becomes "pickup" here.
    orderType = orderType == QLatin1String("delivery") ? orderType : QStringLiteral("pickup");
    const CustomerInfoProvider* customers = CustomerInfoProvider::instance();
    // When the totals give no delivery charge, the fee text of the cart details is tried: "3.50"
    // gives 3.5, an unreadable text 0.
    double delivery = pickOr(t.deliveryCharges, o.deliveryCharges);
    if (delivery == 0 && !m_onlineCartDetails.deliveryFee.isEmpty())
        delivery = cart::parseToDouble(m_onlineCartDetails.deliveryFee).value_or(0.0);
    // One text serves the total, the grand total, the stored record and the card window, so the
    // amount charged can't differ from the amount sent through separate formatting.
    const QString totalText = placement::formatNumber(total);
    const QString amountShown = resolveCurrency() + model::fixedDecimals(total, 2);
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
    // Sent as JSON text, and left out altogether when there is no list or an empty one.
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
    // A service fee goes out whenever it isn't zero, while the two discount fields below are sent
    // only when they are above zero.
    if (const double fee = pickOr(t.serviceFee, o.serviceFee); fee != 0)
        query.append({QStringLiteral("service_fee"), placement::formatNumber(fee)});
    if (const double d = pickOr(t.discountedAmount, o.discountedAmount); d > 0)
        query.append({QStringLiteral("discounted_amount"), placement::formatNumber(d)});
    if (const double r = pickOr(t.merchantDiscountAmount, o.merchantDiscountAmount); r > 0)
        query.append({QStringLiteral("discount_percentage"), placement::formatNumber(r)});

    if (held) {
        // Drops everything built above and sends the stored pairs in their stored order, so a
        // changed method or total on screen has no effect on the repeat. heldTableBill has already
        // made sure that "query" is an array; entries that aren't pairs are skipped.
        query.clear();
        for (const Json& pair : (*held)["query"])
            if (pair.is_array() && pair.size() == 2)
                query.append({model::textForm(pair[0]), model::textForm(pair[1])});
    } else if (tableBill) {
        // Kept before it goes: a till stopped while it is out finds the bill in doubt again.
        try {
            Json record = Json::object();
            // The sale's id is what heldTableBill compares later, so the record is picked up for
            // this sale and not for another one.
            record["sale"] = model::jsonText(saleId);
            record["cart_id"] = model::jsonText(cartId);
            record["table_number"] = model::jsonText(tableNo);
            record["method"] = model::jsonText(provider);
            record["total"] = model::jsonText(totalText);
            // Stored as a list of pairs rather than an object, because an object would lose the
            // order of the parameters and merge repeated names.
            Json sent = Json::array();
            for (const auto& [key, value] : query)
                sent.push_back(Json::array({model::jsonText(key), model::jsonText(value)}));
            record["query"] = sent;
            // From here on the record holds what bringBackHeldTableBill needs to draw the bill
            // again. None of it is part of the request.
            Json lines = Json::array();
            for (const model::OnlineCartItem& line : m_onlineCartItems)
                lines.push_back(line.toJson());
            record["items"] = lines;
            record["totals"] = m_orderTotalModel.toJson();
            record["online_total"] = m_onlineCartTotal.toJson();
            record["details"] = m_onlineCartDetails.toJson();
            record["loaded"] = m_loadCartDetailsModel.toJson();
            keepTableBill(record);
        } catch (const std::exception& e) {
            qCWarning(lcCart).noquote()
                << QStringLiteral("table's bill not kept: ") + QString::fromUtf8(e.what());
            // Nothing has been sent yet, so giving up here leaves the bill as it was. Going on
            // without a record would mean that a lost answer couldn't be followed up after a
            // restart.
            closePopup();
            ui.playSound(feedback::Sound::Failure);
            ui.showMsg(kLocalSaveFailed);
            co_return false;
        }
    }

    const QString path = QStringLiteral("/payNow");
    const std::chrono::milliseconds timeout = m_placementTimeout;
    api::ApiResponse reply = co_await m_api.postQuery(path, query, timeout);
    if (!self)
        co_return false;
    // The back end read the request and said no: nothing was made from the cart.
    const auto refusedAnswer = [](const api::ApiResponse& r) {
        // Examples: 404 is a refusal, and so is 200 with code 2 and a readable message. Status 500
        // or 200 without a code isn't, since neither shows that the request was turned down.
        // Written as a function because the reply may be replaced by that of a second send.
        return r.hasAnswer() && ((r.status >= 400 && r.status < 500) ||
                                 (r.status == 200 && r.code && *r.code != 1 && r.msgIsText()));
    };
    const auto madeAnswer = [](const api::ApiResponse& r) {
        return r.isOk() && r.msgIsText();
    };
    // Has three states: true when the cart still has its lines, false when it is gone, and empty
    // when the question wasn't asked or got no clear answer.
    std::optional<bool> cartStillOpen;
    if (tableBill && !madeAnswer(reply) && !refusedAnswer(reply) && answerLostOrBroken(reply)) {
        // Whether the back end made the order: the table's cart as it loads it now.
        m_sale.tell(cart::SaleIdentity::Payment::InDoubt);
        // The sale is marked in doubt before this await, so whatever looks at it in the meantime
        // doesn't take the bill for an open one.
        cartStillOpen = co_await tableCartStillOpen(sentCartId, tableNo);
        if (!self)
            co_return false;
        // Compared with false on purpose: an empty optional isn't equal to false, so a missing
        // answer doesn't cause a second send. Testing with ! would ask whether there is a value
        // instead.
        if (cartStillOpen == false) {
            // Made: sent again as itself, it is answered with that order.
            reply = co_await m_api.postQuery(path, query, timeout);
            // From here the second reply stands in for the first, and everything below judges that
            // one.
            if (!self)
                co_return false;
        }
    }
    // A status other than 200 is enough to report a failure, so it counts as readable without a
    // body. With 200 both the code and the message text are needed.
    const bool readable =
        reply.hasAnswer() && (reply.status != 200 || (reply.code && reply.msgIsText()));
    // The order is an order now: its cart and split session go, and the cashier is told.
    const auto settlePlaced = [&](const QString& told) {
        // Shared by the normal success and by the case where a reload shows that the order was
        // made after all. A split session that can't be deleted is just logged, because the order
        // exists either way.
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
        // Checked on the raw reply, because detailTextOrNow fills a missing id with the current
        // time and the result would pass for a real order id.
        const bool namedOrder = reply.details.is_object() && reply.details.contains("order_id") &&
                                !reply.details["order_id"].is_null() &&
                                !model::textForm(reply.details["order_id"]).isEmpty();
        if (tableBill && card && !namedOrder) {
            // A card page needs the order's own id; the bill stays in doubt until it is given.
            closePopup();
            ui.playSound(feedback::Sound::Failure);
            ui.showMsg(kNoBackEndOrderId);
            emit changed();
            co_return false;
        }
        m_orderNumber = detailTextOrNow(reply.details, "order_number");
        m_orderId = detailTextOrNow(reply.details, "order_id");
        if (tableBill && card) {
            // Until its page is paid the bill waits for it, after a restart too: Pay Now
            // brings the same order's page back.
            try {
                // On a first attempt the record written before sending is read back and extended;
                // on a repeat the one already in hand is used. If saving fails the payment still
                // goes on, since the order has been made.
                Json record = held ? *held : heldTableBill().value_or(Json::object());
                record["order_id"] = model::jsonText(m_orderId);
                record["order_number"] = model::jsonText(m_orderNumber);
                keepTableBill(record);
            } catch (const std::exception& e) {
                qCWarning(lcCart).noquote()
                    << QStringLiteral("table's card order not kept: ") + QString::fromUtf8(e.what());
            }
        } else if (tableBill) {
            // No card page follows, so the order is complete and nothing about this bill is in
            // doubt any more.
            forgetTableBill();
        }
        m_onlineCartItemsLocalVar = m_onlineCartItems;
        try {
            // An unreadable "order_detail" doesn't undo the order. For a cart that isn't a table's
            // bill the record is left blank, which stops a card payment; for a table's bill it is
            // rebuilt from the request.
            m_placedOrderData = orderDetailOf(reply.details);
        } catch (const std::exception& e) {
            qCWarning(lcCart).noquote()
                << QStringLiteral("placed order unreadable: ") + QString::fromUtf8(e.what());
            if (!tableBill) {
                // Any success settles an order paid here, whatever "order_detail" holds; only
                // the card page needs the record to charge.
                m_placedOrderData = model::OrderDataModel{};
                if (card) {
                    closePopup();
                    ui.playSound(feedback::Sound::Failure);
                    ui.showMsg(kServerOrderFailed);
                    emit changed();
                    co_return false;
                }
            } else {
                // The back end made the order: its record is the one the request describes.
                Json sent = Json::object();
                // The pairs become an object keyed by parameter name, the form in which the local
                // payloads are handed to the builder. A repeated name would keep its last value.
                for (const auto& [key, value] : query)
                    sent[key.toStdString()] = model::jsonText(value);
                m_placedOrderData = buildOrderDataModelFromLocalPayload(sent, m_onlineCartItems,
                                                                        m_orderId, resolveCurrency());
                // The request carries no order id, so the ids taken from the reply are written
                // over whatever the rebuild produced.
                if (m_placedOrderData.orderData) {
                    m_placedOrderData.orderData->orderId = m_orderId;
                    m_placedOrderData.orderData->orderNumber = m_orderNumber;
                }
                if (m_placedOrderData.data)
                    m_placedOrderData.data->orderId = m_orderId;
            }
        }
        // Refreshes the tables without waiting for them: the empty callback merely starts the
        // task, and its result isn't used here.
        if (m_tables)
            QCoro::connect(m_tables->getTables(), this, [] {});
        closePopup();
        if (options.closePaymentDialog)
            options.closePaymentDialog();
        // settlePlaced isn't called on this path, because an opened card page doesn't mean that it
        // was paid. The result is true even if this object goes away while the window is open,
        // since the order has been made.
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
    if (tableBill) {
        // Sorts a failed table bill into open or in doubt. A 404 is a refusal, a bad address means
        // the request didn't get out, and a cart that still has its lines shows that no order came
        // of it: all three open the bill again. A timeout without a clear answer about the cart
        // stays in doubt, and so does a cart found gone whose second send was lost too. In that
        // case the stored record is kept for the next attempt.
        if (refusedAnswer(reply) || cartStillOpen == true || !answerLostOrBroken(reply)) {
            // Nothing was made from the cart: the bill is open again, as it is on screen.
            forgetTableBill();
            m_sale.tell(cart::SaleIdentity::Payment::Open);
            if (refusedAnswer(reply))
                ui.showMsg(reply.status != 200                  ? kServerOrderFailed
                           : !reply.msg.trimmed().isEmpty() ? reply.msg
                                                            : kServerOrderRefusedBlank);
            else if (cartStillOpen == true)
                ui.showMsg(kTableBillNotPlaced.arg(amountShown));
            else
                ui.showMsg(kServerOrderFailed);
        } else {
            m_sale.tell(cart::SaleIdentity::Payment::InDoubt);
            ui.showMsg(saleHeldText().value_or(kHeldInDoubt.arg(amountShown)));
        }
        emit changed();
        co_return false;
    }
    // A refusal that gives no reason still says what happened and what to do.
    const bool refused = readable && reply.status == 200;
    ui.showMsg(refused && !reply.msg.trimmed().isEmpty() ? reply.msg
               : refused                                 ? kServerOrderRefusedBlank
                                                         : kServerOrderFailed);
    // Reached only for carts that aren't a table's bill, after a lost reply or a 200 that did not
    // read.
    if (answerLost(reply) || (reply.hasAnswer() && !readable)) {
        // The back end may have turned the cart into an order before the answer was lost or
        // came garbled; the next attempt starts from the cart as it now stands there.
        LoadCartOptions reload;
        reload.cartId = cartId;
        reload.tableNo = tableNo;
        reload.shouldShowLoading = false;
        // The number loadCart is about to take; it has to be read right before the call. With the
        // counter at 7 this is 8. If another load takes 9 meanwhile, the answer to 8 is dropped,
        // m_answeredCartLoad doesn't become 8, and the empty list isn't taken as proof.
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
    // Sells one item straight away, in one of two ways. While orders are being queued it prices
    // the item here and saves a complete order locally; otherwise it posts the item and lets the
    // back end make the order. Neither way goes through the stored record that placeOrder keeps
    // for tables.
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
    // Only a cashier can sell without a table, so other users are sent to the table choice
    // instead.
    if (user.type.toLower() != QLatin1String("cashier")) {
        closePopup();
        ui.playSound(feedback::Sound::Failure);
        changeCartLoadingStatus(false);
        ui.showMsg(kSelectTableFirst);
        if (m_selectTablePopup)
            m_selectTablePopup();
        co_return false;
    }
    // Finds the first price whose size equals the chosen one, where an entry without a size
    // matches an empty choice. It throws when nothing fits, so it has to be called inside the try
    // blocks below.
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
            // The stored default comes first, and the one held in memory steps in when nothing is
            // stored.
            QString provider =
                LocalDatabase::getDefaultPaymentMethod().paymentCode.value_or(QString());
            if (provider.isEmpty())
                provider = m_defaultSelectedPaymentOptionCode;
            // Queued sales are cash sales; a card method could never be charged later.
            model::PaymentOptionModel method;
            // Starts out with nothing but the code, so a method missing from the list can still be
            // judged by it. If the list has the method, the full entry replaces this one and its
            // offline flag counts as well.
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
            // A price text that doesn't read counts as 0.0 rather than stopping the sale.
            in.price = cart::parseToDouble(entry.price.value_or(QString())).value_or(0.0);
            in.discountPrice = entry.discountPrice.value_or(0.0);
            // Resolved against a blank total on purpose, so that no rate from the cart on screen
            // gets into this order.
            const double rate =
                cart::resolveMerchantDiscountRate(settings, model::OrderTotalModel{});
            // Handed over as a function because the amount the offer applies to is worked out
            // inside the totals calculation.
            in.offerOn = [&settings, rate, today](double amount) {
                return cart::resolveMerchantDiscountAmount(settings, amount, rate, today);
            };
            in.packaging = settings && settings->merchantPackagingEnabled
                               ? settings->merchantPackagingCharges
                               : 0.0;
            // A tax that is switched off, or missing settings, give a rate of 0.0, and packaging
            // above is treated the same way.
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
            // Both ids are new on every call, so two fast orders in a row are stored as two sales
            // and the second doesn't overwrite the first.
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
            // Built before the snapshot is saved and assigned to the member after it. If either
            // step throws, m_placedOrderData still describes the previous order, and a record that
            // can't be built leaves nothing in the store.
            model::OrderDataModel record =
                buildOrderDataModelFromLocalPayload(stored, {}, p.localOrderId, currency);
            LocalDatabase::OrderSnapshot snapshot;
            snapshot.currencySign = currency;
            snapshot.localCartId = p.localCartId;
            snapshot.localOrderId = p.localOrderId;
            snapshot.orderCategory = lowerCaseName(m_orderCategory);
            snapshot.orderType = p.identity.transactionType;
            snapshot.payload = stored;
            // The order has not been sent anywhere at this point; it exists only in the local
            // store.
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
    // Stays at -1 when no default is stored or when the back end no longer offers it.
    int found = -1;
    for (int i = 0; i < m_paymentOptionsList.size(); ++i) {
        if (!storedDefault.isEmpty() &&
            m_paymentOptionsList[i].paymentCode.value_or(QString()) == storedDefault) {
            found = i;
            break;
        }
    }
    try {
        // A default that is found becomes both the default and the method of the current sale.
        // Without one, the first option becomes the default only and the sale's own choice isn't
        // touched. A failure to store it is logged and the order goes on.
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
    // Read after the block above, which may just have set it.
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
        // Looked up before anything is sent, so a size without a price ends in the catch block
        // with no order made.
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
        // Used for the stock check alone. The request names the back end's cart, and only when
        // there is one.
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
        // The item's highlight is removed once the call has ended, whether or not the order
        // succeeded.
        if (m_catalogue)
            m_catalogue->changeSelectedItemIdForColor(QString());
        // Leads to the catch block, which shows the general message. A reply that says why it
        // failed is dealt with below instead.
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
                    // The amount comes from the order the back end returned, since nothing was
                    // totalled here on this route.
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
        // Code 2 with a text shows the back end's own words. "Out of stock" is recognised under
        // other codes too, and whatever remains gets a general message.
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
    // Decides which methods a queued order may use, which is wider than cash: "COD" passes through
    // the lower-casing, and a method with another code passes when its offline flag is 1. A method
    // without a code passes only by that flag.
    const QString code = option.paymentCode.value_or(QString()).toLower();
    return code == QLatin1String("cod") || code == QLatin1String("cash") ||
           option.isEnabledOffline == 1;
}

void OrderProvider::selectPaymentOption(int index, const model::PaymentOptionModel& option) {
    // A refused choice returns before anything is assigned, so the previous method stays selected.
    if (shouldQueueOrders() && !isCashPaymentOption(option)) {
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kCashOnlyOffline);
        return;
    }
    // Index, code and option describe one choice and have to change together. After a reload of
    // the list the code is the part used to find the other two again.
    m_selectedPaymentOptionIndex = index;
    m_selectedPaymentOptionCode = option.paymentCode.value_or(QString());
    m_selectedPaymentOption = option;
    emit changed();
}

// Fills the list from the local store while orders are queued and from the back end otherwise.
// With silent set there is no loading state and no message for an unreadable list or a missing
// answer, but a refusal or an error status is still reported.
QCoro::Task<void> OrderProvider::getPaymentOptionsList(bool silent) {
    const QPointer<OrderProvider> self(this);
    feedback::UserFeedback& ui = m_feedback;
    if (!silent)
        changePaymentOptionsLoadingStatus(true);
    // Sets the flag directly and leaves the signal to the emit that follows, so the end of loading
    // and the new list are announced together.
    auto stopLoading = [&] {
        if (!silent)
            m_isPaymentOptionsLoading = false;
    };
    // A reload keeps the cashier's choice and the default by their codes: positions move when
    // the back end's list changes.
    auto replaceList = [this](QList<model::PaymentOptionModel> options) {
        m_paymentOptionsList = std::move(options);
        // An empty code matches nothing, so an option without a code can't be mistaken for the
        // current choice.
        auto indexOf = [this](const QString& code) {
            for (int i = 0; i < m_paymentOptionsList.size(); ++i) {
                if (!code.isEmpty() &&
                    m_paymentOptionsList[i].paymentCode.value_or(QString()) == code)
                    return i;
            }
            return -1;
        };
        if (!m_selectedPaymentOptionCode.isEmpty()) {
            // Example: with cash and card listed and card chosen, the index is 1. If the new list
            // holds card alone, the index becomes 0; if it holds cash alone, the choice is reset.
            const int i = indexOf(m_selectedPaymentOptionCode);
            if (i >= 0) {
                m_selectedPaymentOptionIndex = i;
                m_selectedPaymentOption = m_paymentOptionsList[i];
            } else {
                resetPaymentChoice();
            }
        }
        if (!m_defaultSelectedPaymentOptionCode.isEmpty()) {
            // Unlike the cashier's choice, a default that is no longer offered loses its position
            // but keeps its code, so a later list that has it again restores the position.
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
            // An empty store falls back to the default method as a list of one. If that has no
            // code either, the list in memory stays as it is.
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
    // Separates a reply in the expected form, whose code and message can be used, from one where
    // only the status or the transport error says something.
    const bool enveloped = reply.hasAnswer() && reply.status == 200 && reply.json.is_object() &&
                           reply.code.has_value();
    bool failed = false;
    if (enveloped && *reply.code == 1) {
        try {
            QList<model::PaymentOptionModel> options;
            // Calling value() on anything but an object throws, so other kinds are turned into
            // null, which the next check reports as a wrong type.
            const Json data =
                reply.details.is_object() ? reply.details.value("data", Json()) : Json();
            if (!data.is_array())
                throw model::TypeError(QStringLiteral("data"), QStringLiteral("list"),
                                       model::kindName(data));
            // One entry that doesn't parse rejects the whole reply. Saving and replacing come
            // after the loop, so the stored and the shown list both stay as they were.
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

// Reports success or failure only: a transport error is logged, and the text of a refusal isn't
// passed on to the caller.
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

// ---- A table's bill paid with "/payNow" whose answer was lost: the request as it went out and
// the bill as it was shown, kept in the settings until the back end says what became of the cart.

namespace {

using model::Json;

// A single key, so one bill at most is kept, and storing another replaces it.
const QString kHeldTableBillKey = QStringLiteral("heldTableBillPayment");

} // namespace

// Returns the stored bill if it can be read and, unless anySale is set, belongs to the current
// sale. No value can therefore mean that nothing is stored, that the record is unreadable or that
// it belongs to another sale; in the last two cases it stays in the settings.
std::optional<Json> OrderProvider::heldTableBill(bool anySale) const {
    std::optional<QString> stored;
    try {
        stored = LocalDatabase::database().settingsDao().getValue(kHeldTableBillKey);
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "the table's bill in doubt could not be read:" << error.what();
        return std::nullopt;
    }
    if (!stored || stored->isEmpty())
        return std::nullopt;
    // With exceptions switched off, broken text gives a discarded value. That isn't an object, so
    // the check below catches it.
    const Json record = Json::parse(stored->toStdString(), nullptr, false);
    // Only "query" has to have the right form, because it is sent again as it stands. The other
    // fields are read with defaults where they are used.
    if (!record.is_object() || !record.contains("query") || !record["query"].is_array()) {
        qCWarning(lcCart) << "the table's bill in doubt is unreadable; kept as stored";
        return std::nullopt;
    }
    if (!anySale && model::textForm(record.value("sale", Json(""))) != m_sale.id().value_or(QString()))
        return std::nullopt;
    return record;
}

// Lets a failure through to the caller, because it weighs differently in the two places: before
// sending it stops the payment, and after the order is made it is just logged.
void OrderProvider::keepTableBill(const Json& record) {
    LocalDatabase::database().settingsDao().saveJson(kHeldTableBillKey, record);
}

void OrderProvider::forgetTableBill() {
    // Failures end here, in contrast to keepTableBill: when this is called, the outcome of the
    // payment is already known and must not be upset by the settings.
    try {
        LocalDatabase::database().settingsDao().deleteSetting(kHeldTableBillKey);
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "the table's bill in doubt could not be let go:" << error.what();
    }
}

void OrderProvider::bringBackHeldTableBill() {
    // Asks for a record of any sale, since after a restart the current sale isn't yet the one the
    // bill belongs to.
    const std::optional<Json> record = heldTableBill(true);
    if (!record)
        return;
    try {
        // Everything is parsed into locals before the first member changes, so a damaged record
        // can't leave half a bill on screen.
        QList<model::OnlineCartItem> lines;
        for (const Json& line : record->value("items", Json::array()))
            lines.append(model::OnlineCartItem::fromJson(line));
        const Json totals = record->value("totals", Json::object());
        const model::OrderTotalModel total = model::OrderTotalModel::fromJson(totals);
        const model::OnlineCartTotal strict =
            model::OnlineCartTotal::fromJson(record->value("online_total", Json::object()));
        const model::OnlineCartDetails details =
            model::OnlineCartDetails::fromJson(record->value("details", Json::object()));
        const model::LoadCartDetailsModel loaded =
            model::LoadCartDetailsModel::fromJson(record->value("loaded", Json::object()));
        // Taking over the stored sale id makes the record match the current sale, which is what
        // heldTableBill compares when the payment is tried again.
        m_sale.adopt(model::textForm(record->value("sale", Json(""))),
                     cart::SaleIdentity::Payment::InDoubt);
        m_currentCartId = model::textForm(record->value("cart_id", Json("")));
        // placeOrder looks for a held bill only in this mode. Without it the next payment would go
        // out as a new request instead of repeating the stored one.
        m_isActiveTableCartMode = true;
        m_orderCategory = OrderCategory::dinein;
        m_onlineCartItems = lines;
        m_onlineCartItemsLocalVar = lines;
        m_orderTotalModel = total;
        m_onlineCartTotal = strict;
        m_onlineCartTotalLocalVar = strict;
        m_onlineCartDetails = details;
        m_onlineCartDetailsLocalVar = details;
        m_loadCartDetailsModel = loaded;
        qCInfo(lcCart) << "the table's bill in doubt is on screen again";
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "the table's bill in doubt could not be shown again:" << error.what();
    }
    emit changed();
}
