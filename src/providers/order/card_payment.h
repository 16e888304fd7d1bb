#pragma once

#include "model/order_data_model.h"
#include "providers/order/payment_url_classifier.h"
#include "providers/order/payment_window.h"
#include "utils/enums.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace card {

inline const QString kWindowTitle = QStringLiteral("WindCave payments");
inline const QString kUserAgentApplicationName = QStringLiteral("Mirtavo POS/1.0.0");
inline const QString kPageMessage =
    QStringLiteral("Sending payment request to HIT module. Please wait.");
inline const QString kPaid = QStringLiteral("Payment Successful.");
inline const QString kTimedOut =
    QStringLiteral("Payment not processed due to timeout. Please try again.");
inline const QString kDeclined = QStringLiteral("Card declined. Try again.");
inline const QString kCancelled = QStringLiteral("Payment cancelled. Please try again.");
inline const QString kCouldNotOpen =
    QStringLiteral("Could not open Windcave payment. Please try again.");
inline const QString kAmountRefused =
    QStringLiteral("The order total must be above 0 to pay by card.");
// While a card window is still open and unpaid, %1 names its payment ("A card payment of $25.50
// for order 1001"): the sale it pays takes no other payment, and the cashier stays signed in and
// in the mode the window was opened in.
inline const QString kStillOpen = QStringLiteral(
    "%1 is still open. Finish it in its window or close the window before taking another payment.");
inline const QString kAlreadyOpen = QStringLiteral("%1 is already open in its window.");
inline const QString kOpenBeforeSignOut =
    QStringLiteral("%1 is still open. Finish it or close its window before signing out.");
inline const QString kOpenBeforeModeSwitch =
    QStringLiteral("%1 is still open. Finish it or close its window before switching modes.");
inline const QString kSplitCardPagePath = QStringLiteral("/paywind-custom.php");
inline const QString kSharedFolder = QStringLiteral("payment_webview");
inline const QString kKioskFolderPrefix = QStringLiteral("payment_webview_kiosk_");

// What the screens do for a card payment. Unset members do nothing (an unset window factory
// makes every launch fail with its message).
struct CardPaymentScreens {
    PaymentWindowFactory createWindow;
    // The payment error dialog: exactly one of retry ("Retry Payment") and dismiss runs.
    std::function<void(const QString& message, std::function<void()> retry,
                       std::function<void()> dismiss)>
        showPaymentError;
    // The payment dialog again, the cart still in place.
    std::function<void()> openPaymentDialog;
    // How long a window stays open after its result was reported when the result page does not
    // finish loading; how long a kiosk payment may take.
    std::chrono::milliseconds closeFallback{10000};
    std::chrono::milliseconds kioskTimeout{180000};
};

// A card window with the card page's title and agent: the cashier's size at the top left, or
// (`placed`) exactly where and how large it is asked. Throws, naming why, when the device makes
// none.
inline PaymentWindow* makeCardWindow(const CardPaymentScreens& screens, const QString& dataFolder,
                                     QSize size = QSize(640, 650), QPoint position = QPoint(0, 0),
                                     bool placed = false) {
    PaymentWindowSettings settings;
    settings.size = size;
    settings.position = position;
    settings.usePositionAndSize = placed;
    settings.title = kWindowTitle;
    settings.dataFolder = dataFolder;
    settings.userAgentApplicationName = kUserAgentApplicationName;
    if (!screens.createWindow)
        throw std::runtime_error("no card payment window on this device");
    PaymentWindow* window = screens.createWindow(settings);
    if (!window)
        throw std::runtime_error("the card payment window could not be made");
    return window;
}

// One launch of the card window, kept for as long as its window lives.
struct PaymentLaunch {
    QString amount;
    model::OrderDataModel order;
    QString orderId;
    QString tableNo;
    bool isPhoneOrder = false;
    bool kiosk = false;
    QString dataFolder;
    // The lines and total of the cart the sale came from, so that paying the same cart again
    // reuses this order. (Its ids, which a table-list load may reset, are kept apart below.)
    QByteArray cartSignature;
    // The order category it was placed in: the same lines sold for another category are
    // another order.
    OrderCategory orderCategory = OrderCategory::dinein;
    // The sale it pays: the cart's local id, or the server cart's id for a cart kept on the
    // back end, as they were when the order was placed.
    QString localCartId;
    QString serverCartId;
    QString currency;
    PaymentUrlClassifier classifier{QString()};
    QPointer<PaymentWindow> window;
    // From the first step of the launch until its window is there or the launch failed.
    bool opening = false;
    // The first result decides; a later one (a redirect of it) is ignored.
    bool handled = false;
    QTimer closeTimer;
    QTimer kioskTimer;

    // Its window is there (or on its way) and no result came yet: the guest may still pay in it.
    bool isOpen() const { return !handled && (opening || window); }
};

// One launch of a split share's card page. Its attempts (a first one, then one per "Retry
// Payment") share one answer, given once.
struct SplitCardLaunch {
    QString amount;
    QString cartRef;
    bool isPhoneOrder = false;
    QString posKey;
    QString merchantId;
    QString posUserId;
    QString deviceId;
    // Runs the moment the page reaches its paid address, before the answer is handled.
    std::function<void()> paidAtOnce;
    std::optional<bool> answer;
    // Fires on a later turn of the event loop once the answer is there.
    QTimer relay;
    void completeOnce(bool paid) {
        if (answer)
            return;
        answer = paid;
        relay.start(0);
    }
};

// One window of a split card launch.
struct SplitCardAttempt {
    std::shared_ptr<SplitCardLaunch> launch;
    PaymentUrlClassifier classifier{QString()};
    QPointer<PaymentWindow> window;
    // The first result decides; a later one (a redirect of it) is ignored.
    bool handled = false;
    QTimer closeTimer;
};

// The card payments of one OrderProvider.
struct CardPayments {
    CardPayments() = default;
    CardPayments(const CardPayments&) = delete;
    CardPayments& operator=(const CardPayments&) = delete;
    // Windows still open go with their provider.
    ~CardPayments() {
        for (const std::shared_ptr<PaymentLaunch>& launch : live)
            delete launch->window.data();
        for (const std::shared_ptr<SplitCardAttempt>& attempt : splitLive)
            delete attempt->window.data();
    }

    CardPaymentScreens screens;
    std::vector<std::shared_ptr<PaymentLaunch>> live;
    std::vector<std::shared_ptr<SplitCardAttempt>> splitLive;
    // The last card launch whose order is not paid yet.
    std::shared_ptr<PaymentLaunch> unpaid;
};

} // namespace card
