#pragma once

#include "view/kiosk/kiosk_deps.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class KioskBrandColorProvider;
class KioskIdleTimerController;
class KioskOneShotTimer;
class KioskOrderSwitchState;
class QLabel;
class QStackedWidget;

namespace view {

class KioskStaffExitButton;

// The full-screen "Still there?" card over the dimmed shell. It takes the tap that answers it, so
// that tap reaches no screen beneath.
class KioskIdleWarningOverlay : public QWidget {
    Q_OBJECT
public:
    explicit KioskIdleWarningOverlay(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The self-service shell shown while kiosk mode is on: a navigator of its own that starts on the
// first kiosk page, the brand colour, the order-type switch flag and the idle timer, which
// returns an abandoned order to the first page. Every press on the shell's own widgets counts as
// activity; presses in a dialog above it do not.
class KioskAppRoot : public QWidget {
    Q_OBJECT
public:
    KioskAppRoot(KioskDeps deps, std::function<void()> onExit, QWidget* parent = nullptr);
    ~KioskAppRoot() override;

    KioskBrandColorProvider& brandColor() const { return *m_brand; }
    KioskOrderSwitchState& orderSwitch() const { return *m_orderSwitch; }
    KioskIdleTimerController& idleTimer() const { return *m_idle; }
    QStackedWidget* navigator() const { return m_navigator; }
    KioskIdleWarningOverlay* warningOverlay() const { return m_overlay; }
    const std::function<void()>& onExit() const { return m_onExit; }
    const KioskDeps& deps() const { return m_deps; }

    // How long a page takes to come in; taps meanwhile reach no page.
    static constexpr std::chrono::milliseconds kPushTransition{300};

    // Opens a kiosk page above the current one. Refused (the page is deleted, false returned)
    // while another page is still coming in: a double tap opens one page, not two.
    bool pushPage(QWidget* page);
    bool isPushing() const { return m_isPushing; }
    // Closes the page when it is the one on top, and nothing otherwise.
    void popPage(QWidget* page);
    // Closes the page on top (later, so it may be the caller); the first page stays.
    void closeTopPage();
    // Puts page in place of the page on top. Not a tap: no page coming in refuses it.
    void replaceTopPage(QWidget* page);
    // A fresh first page, alone on the navigator; the cart is not touched.
    void showWelcomeAlone();
    // The first kiosk page with the staff exit.
    QWidget* buildWelcomePage();
    void openMenu();
    void openCart();
    // The cart's "Checkout".
    void openCheckout();
    // The order type pills of the menu's top bar.
    QWidget* makeOrderTypeSelector();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The idle timer ran out: the order is dropped and the first page is alone on the navigator.
    void resetToWelcome();
    void closeOwnDialogs();
    void updateOverlay();
    // The cart engine closes the product page through this hook while the shell shows.
    void takeCloseTopPageHook();
    void giveBackCloseTopPageHook();
    void closeProductPage();
    void startPushTransition();

    KioskDeps m_deps;
    std::function<void()> m_onExit;
    KioskBrandColorProvider* m_brand = nullptr;
    KioskOrderSwitchState* m_orderSwitch = nullptr;
    KioskIdleTimerController* m_idle = nullptr;
    QStackedWidget* m_navigator = nullptr;
    KioskIdleWarningOverlay* m_overlay = nullptr;
    std::unique_ptr<KioskOneShotTimer> m_pushTimer;
    bool m_isPushing = false;
    bool m_holdsCloseHook = false;
};

} // namespace view
