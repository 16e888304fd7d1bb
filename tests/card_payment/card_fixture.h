#pragma once

#include "../placement/placement_fixture.h"

#include "data/kiosk_mode_store.h"
#include "providers/order/card_payment.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <functional>
#include <mutex>
#include <stdexcept>

namespace cardtest {

using placementtest::await;
using testsupport::FakeReply;

// A window that shows nothing: the test plays the page, telling it which addresses it is about
// to load and when a load has finished, or closes it as a person would.
class FakePaymentWindow : public card::PaymentWindow {
    Q_OBJECT
public:
    explicit FakePaymentWindow(card::PaymentWindowSettings s)
        : settings(std::move(s)) {}

    void load(const QUrl& url) override { loads << url; }
    void bringForward() override { ++broughtForward; }
    void close() override {
        ++closeRequests;
        // Closing takes a moment in a real window too.
        QMetaObject::invokeMethod(
            this, [this] { closeByHand(); }, Qt::QueuedConnection);
    }

    // The window is about to load url; true when it was allowed to.
    bool navigate(const QString& url) { return navigate(QUrl(url)); }
    bool navigate(const QUrl& url) {
        const bool allowed = allowNavigation(url);
        if (allowed)
            loaded << url;
        return allowed;
    }
    void finishLoad(const QUrl& url) { emit loadFinished(url, true); }
    void closeByHand() {
        if (isClosed)
            return;
        isClosed = true;
        emit closed();
    }

    card::PaymentWindowSettings settings;
    QList<QUrl> loads;
    QList<QUrl> loaded;
    int closeRequests = 0;
    int broughtForward = 0;
    bool isClosed = false;
};

// Kiosk mode for one test.
struct KioskMode {
    explicit KioskMode(bool on) { KioskModeStore::isKioskModeNotifier().setValue(on); }
    ~KioskMode() { KioskModeStore::isKioskModeNotifier().setValue(false); }
    KioskMode(const KioskMode&) = delete;
    KioskMode& operator=(const KioskMode&) = delete;
};

struct ErrorDialog {
    QString message;
    std::function<void()> retry;
    std::function<void()> dismiss;
};

// The placement fixture with the card window's screens: the launch hook goes to the provider's
// own launch; windows are FakePaymentWindows unless a test gives its own factory.
class CardFixture : public placementtest::PlacementFixture {
public:
    CardFixture() {
        hooks.launchPaymentWebView = [this](OrderProvider::CardPaymentLaunch launch) {
            cardLaunches << launch;
            return order().launchPaymentWebView(launch.amount, launch.order, launch.orderId,
                                                launch.tableNo, std::nullopt,
                                                launch.saleLocalCartId, launch.saleServerCartId);
        };
        order().setPlacementHooks(hooks);
        screens.createWindow =
            [this](const card::PaymentWindowSettings& s) -> card::PaymentWindow* {
            if (windowFails)
                throw std::runtime_error("no window today");
            auto* window = new FakePaymentWindow(s);
            windows << window;
            return window;
        };
        screens.showPaymentError = [this](const QString& message, std::function<void()> retry,
                                          std::function<void()> dismiss) {
            errors << ErrorDialog{message, std::move(retry), std::move(dismiss)};
        };
        screens.openPaymentDialog = [this] { ++paymentDialogsOpened; };
        screens.closeFallback = std::chrono::milliseconds(300);
        screens.kioskTimeout = std::chrono::milliseconds(300);
        apply();
    }

    void apply() { order().setCardPaymentScreens(screens); }

    QString base() const { return QStringLiteral("https://") + backend.baseAddress(); }

    // A placed order's record with its id and total.
    static model::OrderDataModel placedOrder(const QString& id = QStringLiteral("501"),
                                             const QString& total = QStringLiteral("25.5")) {
        return model::OrderDataModel::fromJson(placementtest::orderDetail(id, total));
    }

    // The card page of an order placed for the cart on screen, as a placement opens it.
    void launch(const QString& amount = QStringLiteral("25.5"),
                const QString& orderId = QStringLiteral("501")) {
        await(order().launchPaymentWebView(amount, placedOrder(orderId), orderId, QString(),
                                           std::nullopt,
                                           order().currentLocalCartId().value_or(QString()),
                                           order().currentCartId().value_or(QString())));
    }

    FakePaymentWindow* lastWindow() const { return windows.isEmpty() ? nullptr : windows.last(); }

    static void settle(int ms = 0) {
        QCoreApplication::processEvents();
        if (ms > 0)
            QTest::qWait(ms);
        QCoreApplication::processEvents();
    }

    card::CardPaymentScreens screens;
    QList<QPointer<FakePaymentWindow>> windows;
    QList<QPointer<card::PaymentWindow>> webWindows;
    QList<ErrorDialog> errors;
    int paymentDialogsOpened = 0;
    bool windowFails = false;
};

// Every log line written while it lives.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList& lines() {
        static QStringList all;
        return all;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& text) {
        lines() << QString::fromLatin1(context.category ? context.category : "") +
                       QLatin1Char(' ') + text;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace cardtest
