#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "model/uuid.h"
#include "platform/device_info.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/local_cart_totals.h"
#include "providers/order/order_payload.h"
#include "providers/order/order_provider_internal.h"
#include "utils/log_redactor.h"
#include "utils/text_helpers.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>

#include <cmath>

namespace {

using model::Json;

QString amountText(double value) {
    return placement::formatNumber(std::round(value * 100.0) / 100.0, 2);
}

// The totals' value: the shown totals when they hold it, else the cart's totals.
double totalOf(const std::optional<double>& shown, double cart) {
    return shown.value_or(cart);
}

QString joined(const QString& first, const QString& last) {
    return (first.trimmed() + QLatin1Char(' ') + last.trimmed()).trimmed();
}

// The loading popup that holds the screen while a phone cart is stored and sent, as an order
// being placed holds it: a line changed meanwhile would be stored over the cart that went out.
// Closed by its own handle once the upload's answer has been applied, or on any other way out;
// a provider that is gone takes its screen with it.
class PhoneSendHold {
public:
    PhoneSendHold(QPointer<OrderProvider> owner, feedback::UserFeedback& ui)
        : m_owner(std::move(owner))
        , m_ui(ui)
        , m_handle(ui.showLoadingPopup()) {}
    ~PhoneSendHold() {
        if (m_owner)
            m_ui.closeLoadingPopup(m_handle);
    }
    PhoneSendHold(const PhoneSendHold&) = delete;
    PhoneSendHold& operator=(const PhoneSendHold&) = delete;

private:
    QPointer<OrderProvider> m_owner;
    feedback::UserFeedback& m_ui;
    feedback::PopupHandle m_handle;
};

} // namespace

Json OrderProvider::buildPhoneOrderUpload(const model::UserDetailsModel& user,
                                          const QString& computerName,
                                          const QString& localOrderId) {
    const CustomerInfoProvider* customers = CustomerInfoProvider::instance();
    std::optional<model::PhoneCustomerOfflineModel> phone;
    model::CustomerDetailsModel selected;
    QString selectedFirst, selectedLast;
    if (customers) {
        phone = customers->phoneCustomerOfflineData();
        selected = customers->selectedCustomer();
        selectedFirst = customers->customerFirstName();
        selectedLast = customers->customerLastName();
    }
    const auto phoneField = [&phone](std::optional<QString> model::PhoneCustomerOfflineModel::*f) {
        return phone ? (*phone).*f : std::nullopt;
    };
    const model::OrderTotalModel& shown = m_orderTotalModel;
    const model::OnlineCartTotal& cart = m_onlineCartTotal;
    const model::OnlineCartDetails& details = m_onlineCartDetails;

    std::optional<model::PosSettingsModel> settings;
    try {
        settings = LocalDatabase::getPosSettings();
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "POS settings not read for the phone order's tax:" << error.what();
    }
    const double taxRate = settings && settings->taxEnabled ? settings->tax : 0.0;

    double delivery = 0;
    if (phone && phone->deliveryFee) {
        delivery = *phone->deliveryFee;
    } else {
        delivery = totalOf(shown.deliveryCharges, cart.deliveryCharges);
        if (delivery == 0 && !details.deliveryFee.trimmed().isEmpty())
            if (const std::optional<double> fee = cart::parseToDouble(details.deliveryFee))
                delivery = *fee;
    }

    const QString device = computerName + QLatin1Char('_') + user.posUserId;
    Json order = Json::object();
    order["device_id"] = model::jsonText(device);
    order["device_uiid"] = model::jsonText(device);
    order["device_platform"] = "windows";
    order["code_version"] = "2.3";
    order["lang"] = "en";
    order["pos_keys"] = model::jsonText(user.posKey);
    order["merchant_id"] = model::jsonText(user.merchantId);
    order["pos_user_id"] = model::jsonText(user.posUserId);
    order["transaction_type"] =
        model::jsonText(getOrderCategoryTranslated(m_orderCategory, m_orderType));
    order["phone_order"] = "1";
    order["sub_total"] = model::jsonText(amountText(totalOf(shown.subtotal, cart.subtotal)));
    order["taxable_total"] =
        model::jsonText(amountText(totalOf(shown.taxableTotal, cart.taxableTotal)));
    order["delivery_charge"] = model::jsonText(amountText(delivery));
    order["delivery_instruction"] = model::jsonText(details.deliveryInstruction.trimmed());
    order["address"] = model::jsonText(
        placement::firstNonEmpty({phoneField(&model::PhoneCustomerOfflineModel::address),
                                  details.address, selected.street}));
    const std::optional<QString> typedName =
        !selectedFirst.trimmed().isEmpty() && !selectedLast.trimmed().isEmpty()
            ? std::optional(joined(selectedFirst, selectedLast))
            : std::nullopt;
    order["customer_name"] = model::jsonText(placement::firstNonEmpty(
        {typedName, phoneField(&model::PhoneCustomerOfflineModel::name),
         joined(selected.firstName, selected.lastName), details.clientName}));
    order["customer_email"] = model::jsonText(
        placement::firstNonEmpty({phoneField(&model::PhoneCustomerOfflineModel::email),
                                  selected.emailAddress, details.email}));
    order["phone_no"] = model::jsonText(
        placement::firstNonEmpty({phoneField(&model::PhoneCustomerOfflineModel::phone),
                                  selected.contactPhone, details.contactPhone}));
    Json items = Json::array();
    for (const model::OnlineCartItem& line : m_onlineCartItems)
        items.push_back(placement::buildPayNowItem(line, user.merchantId));
    order["items"] = std::move(items);
    const double packaging = totalOf(shown.merchantPackagingCharge, cart.merchantPackagingCharge);
    if (packaging > 0)
        order["packaging_charge"] = model::jsonText(amountText(packaging));
    const double serviceFee = totalOf(shown.serviceFee, cart.serviceFee);
    if (serviceFee > 0)
        order["service_fee"] = model::jsonText(amountText(serviceFee));
    order["tax"] = model::jsonText(amountText(taxRate));
    const QString total = amountText(totalOf(shown.total, cart.total));
    order["total_w_tax"] = model::jsonText(total);
    order["grand_total"] = model::jsonText(total);
    const double discounted = totalOf(shown.discountedAmount, cart.discountedAmount);
    if (discounted > 0)
        order["discounted_amount"] = model::jsonText(amountText(discounted));
    const double percentage = totalOf(shown.merchantDiscountAmount, cart.merchantDiscountAmount);
    if (percentage > 0)
        order["discount_percentage"] = model::jsonText(amountText(percentage));
    // The same id on every attempt of this cart: the back end answers a repeated id with the
    // order it already holds, so a lost answer never makes a second order.
    order["local_order_id"] = model::jsonText(localOrderId);
    return order;
}

QCoro::Task<bool> OrderProvider::syncPhoneOrderToServer(model::UserDetailsModel user,
                                                        QString localOrderId) {
    if (m_onlineCartItems.isEmpty())
        co_return false;
    const QString computerName = platform::getDeviceInfo().computerName;
    Json order = buildPhoneOrderUpload(user, computerName, localOrderId);
    api::Params query;
    for (const char* key : {"device_id", "device_uiid", "device_platform", "code_version", "lang",
                            "pos_keys", "merchant_id", "pos_user_id"})
        query.append({QString::fromLatin1(key), model::textForm(order[key])});
    Json body = Json::object();
    body["orders"] = Json::array({order});
    // The key is masked by its key name as well as by its value.
    Json logged = order;
    logged["pos_keys"] = "";
    qCInfo(lcCart).noquote() << "Syncing phone order to server: " +
                                    m_api.endpointUrl(kPhoneUploadPath).toString();
    qCInfo(lcCart).noquote() << "Phone order payload: " +
                                    logging::redact(model::compactJson(logged));
    const QPointer<OrderProvider> self(this);
    const api::ApiResponse reply =
        co_await m_api.postJson(kPhoneUploadPath, query, std::move(body), m_placementTimeout);
    if (!self)
        co_return false;
    const bool accepted = reply.hasAnswer() && reply.status == 200 && reply.json.is_object() &&
                          reply.code && *reply.code == 1;
    if (!accepted)
        qCWarning(lcCart).noquote()
            << "Phone order upload refused: " +
                   (reply.hasAnswer()
                        ? (reply.msg.isEmpty() ? QStringLiteral("Unknown error") : reply.msg)
                        : reply.errorText);
    co_return accepted;
}

model::OnlineCartDetails OrderProvider::keptTicketDetails() const {
    const CustomerInfoProvider* customers = CustomerInfoProvider::instance();
    std::optional<model::PhoneCustomerOfflineModel> phone;
    if (customers)
        phone = customers->phoneCustomerOfflineData();
    const auto phoneField = [&phone](std::optional<QString> model::PhoneCustomerOfflineModel::*f) {
        return phone ? (*phone).*f : std::nullopt;
    };
    const std::optional<model::OnlineCartDetails>& loaded = m_loadCartDetailsModel.cartDetails;
    const auto loadedField = [&loaded](QString model::OnlineCartDetails::*f) {
        return loaded ? std::optional((*loaded).*f) : std::nullopt;
    };
    const model::OnlineCartDetails& now = m_onlineCartDetails;
    model::OnlineCartDetails kept = now;
    kept.clientName = placement::firstNonEmpty(
        {now.clientName, loadedField(&model::OnlineCartDetails::clientName),
         phoneField(&model::PhoneCustomerOfflineModel::name), resolveCustomerName()});
    kept.phones = placement::firstNonEmpty(
        {now.phones, loadedField(&model::OnlineCartDetails::phones),
         phoneField(&model::PhoneCustomerOfflineModel::phone), resolveCustomerPhone()});
    kept.email = placement::firstNonEmpty({now.email, loadedField(&model::OnlineCartDetails::email),
                                           phoneField(&model::PhoneCustomerOfflineModel::email),
                                           resolveCustomerEmail()});
    kept.address = placement::firstNonEmpty(
        {now.address, loadedField(&model::OnlineCartDetails::address),
         phoneField(&model::PhoneCustomerOfflineModel::address), resolveCustomerAddress()});
    // The ticket names the type the order was sent with: the local cart's details keep the type
    // it was stored with and miss a later switch (a phone order turned to delivery on its
    // customer form would print as a pickup).
    kept.orderType = getOrderCategoryTranslated(m_orderCategory, m_orderType);
    kept.contactPhone = kept.phones.isEmpty() ? now.contactPhone : kept.phones;
    kept.dateModified = QDateTime::currentDateTime().toString(Qt::ISODate);
    return kept;
}

QCoro::Task<OrderProvider::PhoneTicketOutcome>
OrderProvider::handleWaiterOrderOrPhoneOrderPrint(PhoneTicketServices services) {
    if (m_phoneTicketRunning)
        co_return PhoneTicketOutcome::Ignored;
    m_phoneTicketRunning = true;
    const QPointer<OrderProvider> self(this);
    auto done = qScopeGuard([self] {
        if (self)
            self->m_phoneTicketRunning = false;
    });

    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return PhoneTicketOutcome::Ignored;
    // Judged once the user is read: the connection may have gone meanwhile.
    const bool online = !m_isOfflineMode() && m_connectivity.isConnected();
    const bool cashier = user.isCashier();
    const bool serverCart =
        m_currentCartId && !m_currentCartId->isEmpty() && m_sale.id() != m_currentCartId;
    PhoneTicketOutcome outcome = PhoneTicketOutcome::Sent;
    // A sale whose payment went out goes again only as that payment.
    if (cashier && !serverCart && refuseChangeWhilePaying())
        co_return PhoneTicketOutcome::Ignored;
    if (cashier && !serverCart) {
        const PhoneSendHold hold(self, m_feedback);
        const QString localCartId = m_sale.id().value_or(QString());
        // The ticket prints the customer whatever becomes of the upload.
        const model::OnlineCartDetails kept = keptTicketDetails();
        m_onlineCartDetailsLocalVar = kept;
        // The order id is made only for a request about to leave on a live connection.
        const QString localOrderId =
            online && !m_onlineCartItems.isEmpty() ? model::uuidV4() : QString();
        // Stored as a pending phone order, with its customer and that id, before any request
        // leaves: a till stopped half-way, a refused or lost answer or a lost connection all
        // leave it where Sync finds it, under the id that went out. A cart that cannot be kept
        // so is not sent at all: an id stored nowhere would make a second order on the next send.
        try {
            if (localCartId.isEmpty())
                throw std::runtime_error("the cart has no local id");
            // The ticket and the order sent carry what the cart charges with its customer now
            // known (a delivery customer brings a fee).
            refreshLocalCartSummaries();
            persistCartSnapshot();
            LocalDatabase::CartHeaderMeta meta = cart::pendingPhoneOrderMeta();
            if (!localOrderId.isEmpty())
                meta.linkedLocalOrderId = localOrderId;
            meta.customerName = kept.clientName;
            meta.customerPhone = kept.phones;
            meta.customerEmail = kept.email;
            meta.customerAddress = kept.address;
            LocalDatabase::updateCartHeaderMeta(localCartId, meta);
            m_lastPhoneOrderLocalCartId = localCartId;
        } catch (const std::exception& error) {
            qCWarning(lcCart) << "phone cart not kept as pending:" << error.what();
            co_return PhoneTicketOutcome::NotKept;
        }
        if (!online) {
            // The connection went while the customer was saved: kept as queued mode keeps it.
            // Nothing went out, so nothing goes to the kitchen either.
            releaseLocalCartId(cart::SaleIdentity::Release::PutAway);
            clearCartLocallyForWaiter();
            clearCartLocally();
            co_return PhoneTicketOutcome::KeptPending;
        }
        const bool uploaded = co_await syncPhoneOrderToServer(user, localOrderId);
        if (!self)
            co_return PhoneTicketOutcome::Ignored;
        if (uploaded) {
            try {
                LocalDatabase::deleteCartSnapshot(localCartId);
            } catch (const std::exception& error) {
                qCWarning(lcCart) << "uploaded phone cart not deleted:" << error.what();
            }
            releaseLocalCartId(cart::SaleIdentity::Release::Settled);
            if (CustomerInfoProvider* customers = CustomerInfoProvider::instance()) {
                customers->setPhoneCustomerOfflineData(std::nullopt);
                customers->clearSelectedCustomer();
            }
            m_loadCartDetailsModel = model::LoadCartDetailsModel{};
            m_onlineCartDetails = cart::emptyCartDetails();
        } else {
            qCWarning(lcCart) << "Failed to sync phone order to server, but continuing with print";
            // The clearing below only forgets the stored pending cart here.
            outcome = PhoneTicketOutcome::KeptPending;
            releaseLocalCartId(cart::SaleIdentity::Release::PutAway);
        }
    }
    m_feedback.playSound(feedback::Sound::Success);
    co_await printPhoneTicket(std::move(services), user);
    if (!self)
        co_return PhoneTicketOutcome::Ignored;
    clearCartLocallyForWaiter();
    clearCartLocally();
    co_return outcome;
}

namespace {

// A named coroutine holds its own copies of what it prints, whatever becomes of the caller.
QCoro::Task<void> sendPhoneTicket(decltype(OrderProvider::PhoneTicketServices::printTicket) print,
                                  model::PrinterDataModel printer,
                                  QList<model::OnlineCartItem> lines, model::OnlineCartTotal total,
                                  model::OnlineCartDetails details, QString sign) {
    if (print)
        co_await print(std::move(printer), std::move(lines), std::move(total), std::move(details),
                       std::move(sign));
}

} // namespace

QCoro::Task<void> OrderProvider::printPhoneTicket(PhoneTicketServices services,
                                                  model::UserDetailsModel user) {
    QList<model::PrinterDataModel> printers;
    try {
        const model::MerchantInfo merchant = LocalDatabase::getMerchantInfo();
        if (CustomerInfoProvider* customers = CustomerInfoProvider::instance())
            customers->setMerchantInfo(merchant);
        if (merchant.merchantName.isEmpty() && services.fetchMerchantInfo)
            services.fetchMerchantInfo();
        printers = LocalDatabase::getPrintersListForASpecificUser(user.posUserId);
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "printers not read:" << error.what();
    }
    // Copies: the cart is cleared while a chooser is open or a ticket is being sent.
    const QList<model::OnlineCartItem> lines = m_onlineCartItemsLocalVar;
    const model::OnlineCartTotal total = m_onlineCartTotalLocalVar;
    const model::OnlineCartDetails details = m_onlineCartDetailsLocalVar;
    const QString sign = currencySymbol();
    auto print = services.printTicket;
    PhoneTicketServices::PrintOne printOne = [print, lines, total, details,
                                              sign](model::PrinterDataModel printer) {
        return sendPhoneTicket(print, std::move(printer), lines, total, details, sign);
    };
    if (printers.isEmpty()) {
        if (services.noPrinterNotice)
            co_await services.noPrinterNotice(
                QStringLiteral("No saved printers found. Please add a printer."));
    } else if (printers.size() == 1) {
        co_await printOne(printers.first());
    } else if (services.choosePrinter) {
        co_await services.choosePrinter(printers, printOne);
    }
}
