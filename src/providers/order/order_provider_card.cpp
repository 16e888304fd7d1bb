// The card payment window: the page address, the window's settings, what each address it loads
// means, and what the cashier (or the kiosk) sees afterwards.
#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/kiosk_mode_store.h"
#include "data/local_database.h"
#include "database/app_database.h"
#include "database/daos/orders_dao.h"
#include "database/tables/orders_table.h"
#include "model/money.h"
#include "platform/device_info.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/card_payment.h"
#include "providers/order/request_identity.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcCard, "pos.card")

namespace {

using card::PaymentLaunch;
using card::PaymentUrlKind;

const QString kCardCode = QStringLiteral("windcave");

bool amountAboveZero(const QString& amount) {
    const std::optional<double> value = cart::parseToDouble(amount);
    return value && std::isfinite(*value) && model::roundMoney(*value) > 0;
}

QString failureText(PaymentUrlKind kind) {
    switch (kind) {
    case PaymentUrlKind::TimedOut:
        return card::kTimedOut;
    case PaymentUrlKind::Declined:
        return card::kDeclined;
    default:
        return card::kCancelled;
    }
}

// A kiosk payment's folder holds that one payment's cookies; it goes with its window. The browser
// may hold its files, and write into the folder again, for a while after the window went (its
// profile is released later), so the folder is removed whenever it is there during that while,
// not only once.
void removeFolderSoon(const QString& folder, int attemptsLeft = 40) {
    QDir dir(folder);
    const bool removed = !dir.exists() || dir.removeRecursively();
    if (attemptsLeft <= 0) {
        if (!removed)
            qCWarning(lcCard) << "a kiosk payment folder could not be removed";
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(250), QCoreApplication::instance(),
                       [folder, attemptsLeft] { removeFolderSoon(folder, attemptsLeft - 1); });
}

} // namespace

QString OrderProvider::getWebViewPath(const std::optional<QString>& uniqueSuffix) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = uniqueSuffix && !uniqueSuffix->isEmpty()
                             ? card::kKioskFolderPrefix + *uniqueSuffix
                             : card::kSharedFolder;
    return QDir(documents).filePath(name);
}

void OrderProvider::setCardPaymentScreens(card::CardPaymentScreens screens) {
    if (!m_card)
        m_card = std::make_shared<card::CardPayments>();
    m_card->screens = std::move(screens);
}

QByteArray OrderProvider::cardCartSignature() const {
    model::Json sale = model::Json::object();
    model::Json lines = model::Json::array();
    for (const model::OnlineCartItem& line : m_onlineCartItems)
        lines.push_back(line.toJson());
    sale["lines"] = std::move(lines);
    sale["total"] = m_orderTotalModel.total.value_or(m_onlineCartTotal.total);
    return QByteArray::fromStdString(sale.dump());
}

void OrderProvider::reportCardLaunchFailure(bool kiosk, const QString& message) {
    if (kiosk) {
        m_kioskPaymentError = message;
        emit changed();
    } else {
        m_feedback.showMsg(message);
    }
    m_feedback.playSound(feedback::Sound::Failure);
}

QCoro::Task<void> OrderProvider::launchPaymentWebView(
    QString amount, model::OrderDataModel orderDetail, QString orderId, QString tableNo,
    std::optional<bool> isPhoneOrderLocal, QString saleLocalCartId, QString saleServerCartId) {
    const QPointer<OrderProvider> self(this);
    if (!m_card)
        m_card = std::make_shared<card::CardPayments>();
    // One reading decides the page's kiosk flag, the folder and the window.
    const bool kiosk = KioskModeStore::isKioskModeNotifier().value();
    if (!amountAboveZero(amount)) {
        qCWarning(lcCard) << "card payment not launched: the amount is not above 0";
        reportCardLaunchFailure(kiosk, card::kAmountRefused);
        co_return;
    }
    // One window per order: an order whose window is still open is paid there.
    for (const std::shared_ptr<PaymentLaunch>& open : m_card->live) {
        if (open->isOpen() && open->orderId == orderId) {
            qCInfo(lcCard) << "card payment window of this order already open";
            if (open->window && !open->kiosk)
                open->window->bringForward();
            co_return;
        }
    }
    auto launch = std::make_shared<PaymentLaunch>();
    launch->amount = amount;
    launch->order = std::move(orderDetail);
    launch->orderId = orderId;
    launch->tableNo = tableNo;
    launch->isPhoneOrder = isPhoneOrderLocal.value_or(m_isPhoneOrder);
    launch->kiosk = kiosk;
    launch->cartSignature = cardCartSignature();
    launch->orderCategory = m_orderCategory;
    launch->localCartId = saleLocalCartId;
    launch->serverCartId = saleServerCartId;
    launch->currency = resolveCurrency();
    launch->classifier = card::PaymentUrlClassifier(m_api.baseAddress());
    // Open from now on: no other way pays the sale while its window is on its way.
    launch->opening = true;
    m_card->live.push_back(launch);
    auto unregister = qScopeGuard([card = m_card, launch] {
        launch->opening = false;
        if (!launch->window)
            std::erase(card->live, launch);
    });

    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return;
    card::PaymentWindow* window = nullptr;
    QUrl page;
    try {
        const QString deviceId =
            platform::getDeviceInfo().computerName + QLatin1Char('_') + user.posUserId;
        const api::Params items{
            {QStringLiteral("pos_keys"), user.posKey},
            {QStringLiteral("merchant_id"), user.merchantId},
            {QStringLiteral("pos_user_id"), user.posUserId},
            {QStringLiteral("phone_order"),
             launch->isPhoneOrder ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("device_id"), deviceId},
            {QStringLiteral("device_uiid"), deviceId},
            {QStringLiteral("device_platform"), QStringLiteral("android")},
            {QStringLiteral("code_version"), QStringLiteral("2.3")},
            {QStringLiteral("lang"), QStringLiteral("en")},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("order_id"), orderId},
            {QStringLiteral("type"), QStringLiteral("purchase")},
            {QStringLiteral("is_kiosk"), kiosk ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("window"), QStringLiteral("1")},
        };
        page = QUrl(QStringLiteral("https://") + m_api.baseAddress() + card::kCardPagePath);
        // Every value encoded whole, as the back end's requests are: a "&" or "+" in one never
        // starts another key.
        page.setQuery(QString::fromLatin1(api::ApiClient::encodeParams(items)), QUrl::StrictMode);
        if (!launch->classifier.isBackEnd(page))
            throw std::runtime_error("the back end's address is not a plain https host");

        if (kiosk) {
            // A folder of its own even when two payments start within one millisecond.
            qint64 ms = QDateTime::currentMSecsSinceEpoch();
            do {
                launch->dataFolder =
                    getWebViewPath(orderId + QLatin1Char('_') + QString::number(ms++));
            } while (QFileInfo::exists(launch->dataFolder));
        } else {
            launch->dataFolder = getWebViewPath();
        }
        if (!QDir().mkpath(launch->dataFolder))
            throw std::runtime_error("the payment data folder could not be made");
        if (kiosk) {
            m_isKioskPaymentWindowOpen = true;
            emit changed();
        }
        // A kiosk's window stays out of sight: the customer pays on the terminal.
        window = kiosk ? card::makeCardWindow(m_card->screens, launch->dataFolder, QSize(50, 50),
                                              QPoint(-5000, -5000), true)
                       : card::makeCardWindow(m_card->screens, launch->dataFolder);
    } catch (const std::exception& e) {
        qCWarning(lcCard).noquote()
            << QStringLiteral("card payment window not opened: ") + QString::fromUtf8(e.what());
        if (kiosk && !launch->dataFolder.isEmpty())
            removeFolderSoon(launch->dataFolder);
        reportCardLaunchFailure(kiosk, card::kCouldNotOpen);
        co_return;
    }

    launch->window = window;
    m_card->unpaid = launch;
    if (cardLaunchPaysThisSale(*launch))
        m_sale.tell(cart::SaleIdentity::Payment::BeingPaid);
    const std::weak_ptr<PaymentLaunch> weak = launch;
    window->setNavigationFilter([self, weak](const QUrl& url) {
        const std::shared_ptr<PaymentLaunch> current = weak.lock();
        return self && current ? self->onCardNavigation(current, url) : false;
    });
    // The result page (a verification on the back end) loads in full before the window goes.
    connect(window, &card::PaymentWindow::loadFinished, this, [weak](const QUrl&, bool) {
        if (const std::shared_ptr<PaymentLaunch> current = weak.lock();
            current && current->handled && current->window)
            current->window->close();
    });
    connect(window, &card::PaymentWindow::closed, this, [this, weak] {
        if (const std::shared_ptr<PaymentLaunch> current = weak.lock())
            onCardWindowClosed(current);
    });
    launch->closeTimer.setSingleShot(true);
    launch->closeTimer.setInterval(m_card->screens.closeFallback);
    connect(&launch->closeTimer, &QTimer::timeout, this, [weak] {
        if (const std::shared_ptr<PaymentLaunch> current = weak.lock(); current && current->window)
            current->window->close();
    });
    if (kiosk) {
        launch->kioskTimer.setSingleShot(true);
        launch->kioskTimer.setInterval(m_card->screens.kioskTimeout);
        connect(&launch->kioskTimer, &QTimer::timeout, this, [this, weak] {
            const std::shared_ptr<PaymentLaunch> current = weak.lock();
            if (!current || current->handled)
                return;
            qCInfo(lcCard) << "kiosk card payment timed out";
            current->handled = true;
            cardPaymentFailed(current, PaymentUrlKind::TimedOut);
            if (current->window)
                current->window->close();
        });
        launch->kioskTimer.start();
    }
    qCInfo(lcCard).noquote() << QStringLiteral("card payment window opened on ") + page.path();
    window->load(page);
}

bool OrderProvider::onCardNavigation(const std::shared_ptr<PaymentLaunch>& launch,
                                     const QUrl& url) {
    const PaymentUrlKind kind = launch->classifier.classify(url);
    if (kind == PaymentUrlKind::Foreign) {
        qCWarning(lcCard) << "card payment window refused an address off the back end";
        return false;
    }
    qCInfo(lcCard).noquote() << QStringLiteral("card payment window loads ") + url.path();
    switch (kind) {
    case PaymentUrlKind::Page:
        m_feedback.showMsg(card::kPageMessage, feedback::kSuccessGreen,
                           std::chrono::milliseconds(20000));
        return true;
    case PaymentUrlKind::Other:
        return true;
    default:
        break;
    }
    if (launch->handled) {
        qCInfo(lcCard) << "card payment result already handled";
        return true;
    }
    launch->handled = true;
    launch->kioskTimer.stop();
    launch->closeTimer.start();
    if (kind == PaymentUrlKind::Paid)
        recordCardPaidAtOnce(*launch);
    // Outside the window's own callback: the outcome opens dialogs.
    const std::weak_ptr<PaymentLaunch> weak = launch;
    QMetaObject::invokeMethod(
        this,
        [this, weak, kind] {
            if (const std::shared_ptr<PaymentLaunch> current = weak.lock())
                onCardResult(current, kind);
        },
        Qt::QueuedConnection);
    return true;
}

void OrderProvider::onCardResult(const std::shared_ptr<PaymentLaunch>& launch,
                                 PaymentUrlKind kind) {
    if (kind == PaymentUrlKind::LoginSuccess)
        return;
    if (kind != PaymentUrlKind::Paid) {
        cardPaymentFailed(launch, kind);
        return;
    }
    if (m_card->unpaid == launch)
        m_card->unpaid.reset();
    // A table's bill kept for its card page is paid now.
    if (const std::optional<model::Json> bill = heldTableBill(true);
        bill && !launch->orderId.isEmpty() &&
        model::textForm(bill->value("order_id", model::Json(""))) == launch->orderId)
        forgetTableBill();
    // The order this window charged is the one paid, whatever sale came after it.
    m_placedOrderData = launch->order;
    m_orderId = launch->orderId;
    markPlacedOrderPaid();
    if (CustomerInfoProvider* customers = CustomerInfoProvider::instance())
        customers->clearSelectedCustomer();
    if (!launch->kiosk && hasNavigator() && m_placementHooks.showOrderSuccess)
        m_placementHooks.showOrderSuccess(QString(), false);
    // The sale's cart goes; a cart started while the window was open stays.
    if (launch->cartSignature == cardCartSignature() && cardLaunchPaysThisSale(*launch)) {
        if (!launch->localCartId.isEmpty()) {
            cleanupCartAfterOrderCompletion(launch->localCartId);
        } else {
            clearVariablesForNewItem();
            clearVariablesAfterOrderPlacement();
        }
    } else if (!launch->localCartId.isEmpty() &&
               launch->localCartId != m_sale.id().value_or(QString())) {
        // The sale paid is off the screen: its stored cart goes too, or it would wait to be
        // paid again.
        try {
            LocalDatabase::deleteCartSnapshot(launch->localCartId);
        } catch (const std::exception& error) {
            qCWarning(lcCard) << "paid sale's cart not removed:" << error.what();
        }
    }
    m_feedback.playSound(feedback::Sound::Success);
    m_feedback.showMsg(card::kPaid, feedback::kSuccessGreen);
    emit changed();
}

void OrderProvider::recordCardPaidAtOnce(const PaymentLaunch& launch) {
    if (launch.localCartId.isEmpty() || launch.orderId.isEmpty())
        return;
    try {
        const std::optional<model::CartHeaderSnapshot> header =
            LocalDatabase::getCartHeaderById(launch.localCartId);
        const QString linked =
            header ? header->linkedLocalOrderId.value_or(QString()) : QString();
        if (linked.isEmpty())
            return;
        const std::optional<db::Order> row =
            LocalDatabase::database().ordersDao().getOrderByLocalOrderId(linked);
        // Only the cart whose order this page charged: a later attempt of the sale is its own.
        if (!row || !row->synced ||
            (row->orderId != launch.orderId && row->orderNumber != launch.orderId))
            return;
        // The order row stays, synced, as the record of the paid order; the cart that kept the
        // sale waiting for its payment goes.
        LocalDatabase::deleteCartSnapshot(launch.localCartId);
        qCInfo(lcCard) << "card payment recorded as its page reached the paid address";
    } catch (const std::exception& error) {
        qCWarning(lcCard) << "the paid card order could not be recorded at once:" << error.what();
    }
}

QCoro::Task<bool> OrderProvider::cardOrderPaidAtBackEnd(QString orderId) {
    if (orderId.isEmpty())
        co_return false;
    const QPointer<OrderProvider> self(this);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    if (!self)
        co_return false;
    const QString device = cart::deviceIdForUser(user);
    const api::Params query{{QStringLiteral("pos_keys"), user.posKey},
                            {QStringLiteral("merchant_id"), user.merchantId},
                            {QStringLiteral("pos_user_id"), user.posUserId},
                            {QStringLiteral("id"), orderId},
                            {QStringLiteral("device_id"), device},
                            {QStringLiteral("device_uiid"), device},
                            {QStringLiteral("device_platform"), QStringLiteral("windows")},
                            {QStringLiteral("code_version"), QStringLiteral("2.3")},
                            {QStringLiteral("mark_viewed"), QStringLiteral("0")}};
    const api::ApiResponse reply =
        co_await m_api.postQuery(QStringLiteral("/getOrderDetails"), query, m_placementTimeout);
    if (!self || !reply.isOk() || !reply.details.is_object() || !reply.details.contains("data"))
        co_return false;
    try {
        const model::OrderDataModel record = model::OrderDataModel::fromJson(reply.details["data"]);
        QStringList statuses;
        if (record.orderData)
            statuses << record.orderData->status << record.orderData->statusRaw;
        if (record.data)
            statuses << record.data->status;
        for (const QString& status : statuses) {
            const QString said = status.trimmed().toLower();
            if (said == QLatin1String("paid") || said == QLatin1String("complete") ||
                said == QLatin1String("completed"))
                co_return true;
        }
    } catch (const std::exception& error) {
        qCWarning(lcCard) << "the held card order's details did not read:" << error.what();
    }
    co_return false;
}

void OrderProvider::finishCardSalePaidBefore(const QString& localCartId, const QString& orderId,
                                             model::OrderDataModel record) {
    qCInfo(lcCard) << "the back end holds the card order as paid: its page is not opened again";
    if (m_card && m_card->unpaid && m_card->unpaid->orderId == orderId)
        m_card->unpaid.reset();
    m_placedOrderData = std::move(record);
    m_orderId = orderId;
    markPlacedOrderPaid();
    if (CustomerInfoProvider* customers = CustomerInfoProvider::instance())
        customers->clearSelectedCustomer();
    if (!KioskModeStore::isKioskMode() && hasNavigator() && m_placementHooks.showOrderSuccess)
        m_placementHooks.showOrderSuccess(QString(), false);
    if (!localCartId.isEmpty() && localCartId == m_sale.id().value_or(QString())) {
        cleanupCartAfterOrderCompletion(localCartId);
    } else if (!localCartId.isEmpty()) {
        try {
            LocalDatabase::deleteCartSnapshot(localCartId);
        } catch (const std::exception& error) {
            qCWarning(lcCard) << "paid sale's cart not removed:" << error.what();
        }
    }
    m_feedback.playSound(feedback::Sound::Success);
    m_feedback.showMsg(card::kPaid, feedback::kSuccessGreen);
    emit changed();
}

void OrderProvider::cardPaymentFailed(const std::shared_ptr<PaymentLaunch>& launch,
                                      PaymentUrlKind kind) {
    const QString message = failureText(kind);
    if (launch->kiosk) {
        m_kioskPaymentError = message;
        emit changed();
    } else if (hasNavigator() && m_card->screens.showPaymentError) {
        const QPointer<OrderProvider> self(this);
        std::function<void()> back = [self] {
            if (self)
                self->backToPaymentDialog();
        };
        std::function<void()> retry = back;
        if (kind == PaymentUrlKind::TimedOut) {
            // The same order again, for the amount it was launched with.
            const std::shared_ptr<PaymentLaunch> again = launch;
            retry = [self, again] {
                if (self)
                    QCoro::connect(self->openCardPageAgain(again), self.data(), [] {});
            };
        }
        m_card->screens.showPaymentError(message, std::move(retry), std::move(back));
    }
    m_feedback.playSound(feedback::Sound::Failure);
}

QCoro::Task<void> OrderProvider::openCardPageAgain(std::shared_ptr<PaymentLaunch> again) {
    const QPointer<OrderProvider> self(this);
    // The page that timed out may have taken the payment before it did.
    if (co_await cardOrderPaidAtBackEnd(again->orderId)) {
        if (self)
            finishCardSalePaidBefore(again->localCartId, again->orderId, again->order);
        co_return;
    }
    if (!self)
        co_return;
    co_await launchPaymentWebView(again->amount, again->order, again->orderId, again->tableNo,
                                  again->isPhoneOrder, again->localCartId, again->serverCartId);
}

void OrderProvider::backToPaymentDialog() {
    m_changeAmount = 0;
    m_amountDue = m_orderTotalModel.total.value_or(0.0);
    emit changed();
    if (m_card && m_card->screens.openPaymentDialog)
        m_card->screens.openPaymentDialog();
}

void OrderProvider::onCardWindowClosed(const std::shared_ptr<PaymentLaunch>& launch) {
    qCInfo(lcCard) << "card payment window closed";
    launch->closeTimer.stop();
    launch->kioskTimer.stop();
    if (!launch->handled) {
        // Closed by hand before any result: the payment did not happen.
        launch->handled = true;
        cardPaymentFailed(launch, PaymentUrlKind::Cancelled);
    }
    if (launch->kiosk)
        removeFolderSoon(launch->dataFolder);
    if (launch->window)
        launch->window->deleteLater();
    // The page ended: the sale is settled by it, or open to be paid again.
    salePayment();
    // Later: this may run inside a signal of the launch's own timers.
    QTimer::singleShot(0, this, [card = m_card, launch] { std::erase(card->live, launch); });
}

QCoro::Task<bool> OrderProvider::resumeUnpaidCardPayment(const PlaceOrderOptions& options) {
    if (options.skipWindcaveLaunch || !m_card || !m_card->unpaid)
        co_return false;
    // A later attempt went out for the sale after that page ended: the sale is that attempt's
    // now, and is paid as it went.
    if (const std::optional<db::Order> attempt = saleAttempt();
        attempt && !cardAttemptEndedUnpaid(*attempt))
        co_return false;
    const QString code = !m_selectedPaymentOptionCode.isEmpty()
                             ? m_selectedPaymentOptionCode
                             : m_selectedPaymentOption.paymentCode.value_or(QString());
    // Only the very same sale pays the order placed for it: the same lines for another order
    // category or as a phone order are a new order.
    const bool sameSale = m_card->unpaid->cartSignature == cardCartSignature() &&
                          cardLaunchPaysThisSale(*m_card->unpaid) &&
                          m_card->unpaid->orderCategory == m_orderCategory &&
                          m_card->unpaid->isPhoneOrder == m_isPhoneOrder;
    if (code != kCardCode || !sameSale || !hasNavigator() || !m_placementHooks.launchPaymentWebView)
        co_return false;
    // The order was placed already: paying the same cart again charges that order.
    const std::shared_ptr<PaymentLaunch> unpaid = m_card->unpaid;
    const QPointer<OrderProvider> self(this);
    // Its page may have taken the payment after all: the back end is asked first.
    if (co_await cardOrderPaidAtBackEnd(unpaid->orderId)) {
        if (!self)
            co_return true;
        if (!KioskModeStore::isKioskMode() && options.closePaymentDialog)
            options.closePaymentDialog();
        finishCardSalePaidBefore(unpaid->localCartId, unpaid->orderId, unpaid->order);
        co_return true;
    }
    if (!self)
        co_return true;
    qCInfo(lcCard) << "paying the unpaid card order again";
    if (!KioskModeStore::isKioskMode() && options.closePaymentDialog)
        options.closePaymentDialog();
    CardPaymentLaunch launch{unpaid->amount,  unpaid->order,       unpaid->orderId,
                             unpaid->tableNo, unpaid->localCartId, unpaid->serverCartId};
    co_await m_placementHooks.launchPaymentWebView(std::move(launch));
    co_return true;
}

std::shared_ptr<PaymentLaunch> OrderProvider::openCardLaunch(bool ofThisSale) const {
    if (!m_card)
        return {};
    for (auto it = m_card->live.rbegin(); it != m_card->live.rend(); ++it) {
        if ((*it)->isOpen() && (!ofThisSale || cardLaunchPaysThisSale(**it)))
            return *it;
    }
    return {};
}

bool OrderProvider::cardLaunchPaysThisSale(const PaymentLaunch& launch) const {
    // An order of no cart (a one-item order) is no cart's sale.
    if (launch.localCartId.isEmpty() && launch.serverCartId.isEmpty())
        return false;
    const QString localCartId = m_sale.id().value_or(QString());
    if (!launch.localCartId.isEmpty() && launch.localCartId == localCartId)
        return true;
    const QString serverCartId = m_currentCartId.value_or(QString());
    if (!launch.serverCartId.isEmpty() && launch.serverCartId == serverCartId)
        return true;
    // A cart whose ids were reset by a table-list load is still the sale while it holds what
    // was placed; a cart of its own with the same lines is another sale.
    return !m_onlineCartItems.isEmpty() && localCartId.isEmpty() && serverCartId.isEmpty() &&
           launch.cartSignature == cardCartSignature();
}

QString OrderProvider::cardPaymentName(const PaymentLaunch& launch) {
    QString number = launch.order.orderData ? launch.order.orderData->orderNumber : QString();
    if (number.isEmpty())
        number = launch.orderId;
    const double amount = cart::parseToDouble(launch.amount).value_or(0.0);
    return QStringLiteral("A card payment of %1 for order %2")
        .arg(launch.currency + model::fixedDecimals(amount, 2), number);
}

std::optional<QString> OrderProvider::openCardPayment() const {
    if (const std::shared_ptr<PaymentLaunch> launch = openCardLaunch(false))
        return cardPaymentName(*launch);
    if (m_card) {
        for (const std::shared_ptr<card::SplitCardAttempt>& attempt : m_card->splitLive) {
            if (attempt->handled || !attempt->window || !attempt->launch)
                continue;
            const double amount = cart::parseToDouble(attempt->launch->amount).value_or(0.0);
            return QStringLiteral("A card payment of %1 for a split share")
                .arg(m_currencySymbol + model::fixedDecimals(amount, 2));
        }
    }
    return std::nullopt;
}

std::optional<bool>
OrderProvider::holdSaleForOpenCardWindow(const QString& method,
                                         const std::function<void()>& closePaymentDialog) {
    const std::shared_ptr<PaymentLaunch> open = openCardLaunch(true);
    if (!open)
        return std::nullopt;
    qCInfo(lcCard) << "the sale's card payment window is still open; no other payment taken";
    if (open->window && !open->kiosk)
        open->window->bringForward();
    const QString name = cardPaymentName(*open);
    if (method == kCardCode) {
        // The payment the cashier asked for is the one in the window.
        if (!KioskModeStore::isKioskMode() && closePaymentDialog)
            closePaymentDialog();
        m_feedback.showMsg(card::kAlreadyOpen.arg(name), feedback::kCautionOrange);
        return true;
    }
    m_feedback.playSound(feedback::Sound::Failure);
    m_feedback.showMsg(card::kStillOpen.arg(name));
    return false;
}

void OrderProvider::closeCardWindows() {
    if (!m_card)
        return;
    for (const std::shared_ptr<PaymentLaunch>& launch : m_card->live) {
        // Nothing it reports counts any more: not a payment, not a failure dialog.
        launch->handled = true;
        launch->opening = false;
        launch->kioskTimer.stop();
        if (launch->window)
            launch->window->close();
    }
    m_card->unpaid.reset();
    for (const std::shared_ptr<card::SplitCardAttempt>& attempt : m_card->splitLive) {
        if (attempt->window)
            attempt->window->close();
    }
}

void OrderProvider::startKioskPayment() {
    m_placedOrderData = model::OrderDataModel{};
    m_isKioskPaymentWindowOpen = false;
}

std::optional<QString> OrderProvider::takeKioskPaymentError() {
    return std::exchange(m_kioskPaymentError, std::nullopt);
}

#include "moc_payment_window.cpp"
