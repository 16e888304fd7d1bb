#pragma once

#include "model/order_total_model.h"
#include "providers/kiosk/kiosk_idle_timer_controller.h"
#include "view/kiosk/kiosk_deps.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QVariantAnimation;

namespace view {

class KioskAppRoot;

// Places the kiosk order with the kiosk's payment method and waits for its outcome: a paid order
// prints once and shows the confirmation; a card failure, a refused or failed placement, or a
// device that would only queue the order returns to the checkout beneath with the cart kept.
// The idle count is paused while this page exists.
class KioskProcessingScreen : public QWidget {
    Q_OBJECT
public:
    enum class Look { Processing, AwaitingPayment, Success };

    // How long the success look shows before the confirmation.
    static constexpr std::chrono::milliseconds kSuccessPause{1200};

    explicit KioskProcessingScreen(KioskAppRoot* shell, QWidget* parent = nullptr);
    ~KioskProcessingScreen() override;

    Look look() const;
    QString titleText() const;

private:
    void onOrderChanged();
    void refreshLook();
    // Back to the checkout beneath, at most once.
    void leaveToCheckout();
    void resumeIdle();
    friend QCoro::Task<void> runKioskPlacement(QPointer<KioskProcessingScreen> screen,
                                               QPointer<OrderProvider> order);

    QPointer<KioskAppRoot> m_shell;
    KioskDeps m_deps;
    QPointer<KioskIdleTimerController> m_idle;
    // Read before placing: a placed order clears the cart.
    model::OnlineCartTotal m_cartTotal;
    std::unique_ptr<KioskOneShotTimer> m_successTimer;
    QVariantAnimation* m_pulse = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    bool m_hasStarted = false;
    bool m_paidHandled = false;
    bool m_errorHandled = false;
    bool m_showSuccess = false;
    bool m_left = false;
    bool m_idleResumed = false;
};

QCoro::Task<void> runKioskPlacement(QPointer<KioskProcessingScreen> screen,
                                    QPointer<OrderProvider> order);

} // namespace view
