// The card page of one share of a split bill: the page address, the window, what each address it
// loads means, and the one answer the split screen waits for.
#include "providers/order/order_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "platform/device_info.h"
#include "providers/order/card_payment.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <QCoroSignal>

Q_LOGGING_CATEGORY(lcSplitCard, "pos.card.split")

namespace {

// Any kind other than a timeout or a decline reads as cancelled, so a new kind of failure gets
// that wording until it has its own case here.
QString splitCardFailureText(card::PaymentUrlKind kind) {
    switch (kind) {
    case card::PaymentUrlKind::TimedOut:
        return card::kTimedOut;
    case card::PaymentUrlKind::Declined:
        return card::kDeclined;
    default:
        return card::kCancelled;
    }
}

} // namespace

// Coroutine that ends with true only when a paid result was recorded for the share. The arguments
// are taken by value because they must outlive the caller's own copies while the coroutine is
// suspended.
QCoro::Task<bool> OrderProvider::launchSplitPaymentWebView(QString amount, QString cartRef,
                                                           std::optional<bool> isPhoneOrderLocal,
                                                           std::function<void()> paidAtOnce) {
    const QPointer<OrderProvider> self(this);
    if (!m_card)
        m_card = std::make_shared<card::CardPayments>();
    // Shared by this coroutine, every attempt at the share and the error dialog's callbacks, so
    // the answer outlives any single window.
    auto launch = std::make_shared<card::SplitCardLaunch>();
    launch->amount = amount;
    launch->cartRef = cartRef;
    // An explicit value wins, even false: passing false while m_isPhoneOrder is true still sends
    // phone_order as "0".
    launch->isPhoneOrder = isPhoneOrderLocal.value_or(m_isPhoneOrder);
    launch->paidAtOnce = std::move(paidAtOnce);
    // Serves as a wake-up rather than a clock: the coroutine below waits for its timeout, and
    // single shot keeps it from firing repeatedly.
    launch->relay.setSingleShot(true);
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    // The provider may have been destroyed during the database read, so no member may be touched
    // before this check.
    if (!self)
        co_return false;
    launch->posKey = user.posKey;
    launch->merchantId = user.merchantId;
    launch->posUserId = user.posUserId;
    // A computer named TILL1 with user 7 gives "TILL1_7".
    launch->deviceId = platform::getDeviceInfo().computerName + QLatin1Char('_') + user.posUserId;
    // The program closing with the window open: the share was not taken.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &launch->relay,
                     [weak = std::weak_ptr<card::SplitCardLaunch>(launch)] {
                         // Held weakly, since a shared pointer stored in this connection would
                         // keep the launch, and with it the relay, alive until the program quits.
                         if (auto current = weak.lock())
                             current->completeOnce(false);
                     });
    if (!openSplitCardAttempt(launch))
        co_return false;
    // An answer that is already there needs no wait. After the wait only the launch is read, so
    // the coroutine can finish even if the provider has gone.
    if (!launch->answer)
        co_await qCoro(&launch->relay, &QTimer::timeout);
    co_return launch->answer.value_or(false);
}

// Opens one window for the launch, both the first time and on a retry. Each attempt has its own
// handled flag and close timer, while amount, cart and answer stay with the launch. False means
// the launch has already been answered as not paid.
bool OrderProvider::openSplitCardAttempt(const std::shared_ptr<card::SplitCardLaunch>& launch) {
    auto attempt = std::make_shared<card::SplitCardAttempt>();
    attempt->launch = launch;
    attempt->classifier = card::PaymentUrlClassifier(m_api.baseAddress());
    card::PaymentWindow* window = nullptr;
    QUrl page;
    try {
        const api::Params items{
            {QStringLiteral("pos_keys"), launch->posKey},
            {QStringLiteral("merchant_id"), launch->merchantId},
            {QStringLiteral("pos_user_id"), launch->posUserId},
            {QStringLiteral("phone_order"),
             launch->isPhoneOrder ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("device_id"), launch->deviceId},
            {QStringLiteral("device_uiid"), launch->deviceId},
            {QStringLiteral("device_platform"), QStringLiteral("android")},
            {QStringLiteral("code_version"), QStringLiteral("2.3")},
            {QStringLiteral("lang"), QStringLiteral("en")},
            {QStringLiteral("amount"), launch->amount},
            {QStringLiteral("cart_id"), launch->cartRef},
            {QStringLiteral("type"), QStringLiteral("purchase")},
            {QStringLiteral("window"), QStringLiteral("1")},
        };
        page = QUrl(QStringLiteral("https://") + m_api.baseAddress() + card::kSplitCardPagePath);
        // The parameters arrive already encoded; strict mode has Qt reject malformed encoding
        // instead of repairing it.
        page.setQuery(QString::fromLatin1(api::ApiClient::encodeParams(items)), QUrl::StrictMode);
        if (!attempt->classifier.isBackEnd(page))
            throw std::runtime_error("the back end's address is not a plain https host");
        const QString folder = getWebViewPath();
        if (!QDir().mkpath(folder))
            throw std::runtime_error("the payment data folder could not be made");
        // Made last in the try block, so a failure in an earlier step leaves no window to clean
        // up.
        window = card::makeCardWindow(m_card->screens, folder);
    } catch (const std::exception& e) {
        qCWarning(lcSplitCard).noquote()
            << QStringLiteral("split card window not opened: ") + QString::fromUtf8(e.what());
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(card::kCouldNotOpen);
        // A retry ignores the return value, so the waiting coroutine learns of the failure only
        // through this answer.
        launch->completeOnce(false);
        return false;
    }
    attempt->window = window;
    // This list owns the attempt. The callbacks below hold it weakly, so without this entry it
    // would die when the function returns and the filter would refuse every address.
    m_card->splitLive.push_back(attempt);
    const QPointer<OrderProvider> self(this);
    const std::weak_ptr<card::SplitCardAttempt> weak = attempt;
    window->setNavigationFilter([self, weak](const QUrl& url) {
        const std::shared_ptr<card::SplitCardAttempt> current = weak.lock();
        if (!self || !current)
            return false;
        const card::PaymentUrlKind kind = current->classifier.classifySplitShare(url);
        if (kind == card::PaymentUrlKind::Foreign) {
            qCWarning(lcSplitCard) << "split card window refused an address off the back end";
            return false;
        }
        // Only the path is logged, because the query of the payment page carries pos_keys and the
        // other till details.
        qCInfo(lcSplitCard).noquote() << QStringLiteral("split card window loads ") + url.path();
        if (kind == card::PaymentUrlKind::Page) {
            self->m_feedback.showMsg(card::kPageMessage, feedback::kSuccessGreen,
                                     std::chrono::milliseconds(20000));
            return true;
        }
        // These addresses load without deciding anything. Once a result has been handled, later
        // addresses still load but cannot change it: the first result counts.
        if (kind == card::PaymentUrlKind::Other || kind == card::PaymentUrlKind::LoginSuccess ||
            current->handled)
            return true;
        // Set before the window can close, otherwise the closed handler would take this for a
        // closing by hand and answer not paid.
        current->handled = true;
        // Closes the window even if the result page never reports that it finished loading.
        current->closeTimer.start();
        // The charge is on record before anything else runs: the till may stop before the
        // answer below is handled.
        if (kind == card::PaymentUrlKind::Paid && current->launch->paidAtOnce)
            current->launch->paidAtOnce();
        // Outside the window's own callback: the outcome opens dialogs.
        QMetaObject::invokeMethod(
            self.data(),
            [self, weak, kind] {
                // Looked up again because the queued call runs later, when the attempt or the
                // provider may be gone.
                if (const std::shared_ptr<card::SplitCardAttempt> now = weak.lock(); now && self)
                    self->onSplitCardResult(now, kind);
            },
            Qt::QueuedConnection);
        return true;
    });
    // The result page loads in full before the window goes.
    connect(window, &card::PaymentWindow::loadFinished, this, [weak](const QUrl&, bool) {
        // Pages before a result leave the window open. The success flag is ignored, so a result
        // page that fails to load closes it too.
        if (const std::shared_ptr<card::SplitCardAttempt> current = weak.lock();
            current && current->handled && current->window)
            current->window->close();
    });
    // Reached however the window closes: by hand, after the result page or by the fallback timer.
    connect(window, &card::PaymentWindow::closed, this, [this, weak] {
        const std::shared_ptr<card::SplitCardAttempt> current = weak.lock();
        if (!current)
            return;
        qCInfo(lcSplitCard) << "split card window closed";
        current->closeTimer.stop();
        // Closed by hand before any result: not paid, silently.
        if (!current->handled) {
            current->handled = true;
            current->launch->completeOnce(false);
        }
        // Deleted later because this code runs inside the window's own signal.
        if (current->window)
            current->window->deleteLater();
        // The captured pointer keeps the attempt and its timer alive until this handler has
        // returned; only then does it leave the list.
        QTimer::singleShot(0, this, [cards = m_card, current] {
            std::erase(cards->splitLive, current);
        });
    });
    attempt->closeTimer.setSingleShot(true);
    attempt->closeTimer.setInterval(m_card->screens.closeFallback);
    connect(&attempt->closeTimer, &QTimer::timeout, this, [weak] {
        if (const std::shared_ptr<card::SplitCardAttempt> current = weak.lock();
            current && current->window)
            current->window->close();
    });
    qCInfo(lcSplitCard).noquote() << QStringLiteral("split card window opened on ") + page.path();
    // Loading starts after the filter and the signals are in place, so the first address is
    // checked like the others.
    window->load(page);
    return true;
}

// Turns a handled result into the launch's answer, or offers another try. It runs from the event
// loop, after the filter has returned.
void OrderProvider::onSplitCardResult(const std::shared_ptr<card::SplitCardAttempt>& attempt,
                                      card::PaymentUrlKind kind) {
    const std::shared_ptr<card::SplitCardLaunch> launch = attempt->launch;
    // The launch may have been answered while this call was queued, for instance because the
    // program is quitting; then no sound or dialog follows.
    if (launch->answer)
        return;
    if (kind == card::PaymentUrlKind::Paid) {
        m_feedback.playSound(feedback::Sound::Success);
        m_feedback.showMsg(card::kPaid, feedback::kSuccessGreen);
        launch->completeOnce(true);
        return;
    }
    m_feedback.playSound(feedback::Sound::Failure);
    // With no error dialog set, nobody could choose a retry, so the share is answered now rather
    // than leaving the coroutine waiting.
    if (!m_card->screens.showPaymentError) {
        launch->completeOnce(false);
        return;
    }
    const QPointer<OrderProvider> self(this);
    // Exactly one of the two runs: a new window for the same share, or the answer not paid.
    m_card->screens.showPaymentError(
        splitCardFailureText(kind),
        [self, launch] {
            // The retry reuses the launch, so the coroutine that is still waiting receives the new
            // window's answer.
            if (self && !launch->answer)
                self->openSplitCardAttempt(launch);
            else
                launch->completeOnce(false);
        },
        [launch] { launch->completeOnce(false); });
}
