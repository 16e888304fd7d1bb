#pragma once

#include "view/kiosk/kiosk_deps.h"

#include <QWidget>

#include <functional>

class KioskBrandColorProvider;
class KioskIdleTimerController;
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

    // Opens a kiosk page above the current one.
    void pushPage(QWidget* page);
    // Opens the checkout of the cart above the current page.
    void openCheckout();
    // Closes the page on top (later, so it may be the caller); the first page stays.
    void closeTopPage();
    // Puts page in place of the page on top.
    void replaceTopPage(QWidget* page);
    // A fresh first page, alone on the navigator; the cart is not touched.
    void showWelcomeAlone();
    // The first kiosk page with the staff exit.
    QWidget* buildWelcomePage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The idle timer ran out: the order is dropped and the first page is alone on the navigator.
    void resetToWelcome();
    void closeOwnDialogs();
    void updateOverlay();

    KioskDeps m_deps;
    std::function<void()> m_onExit;
    KioskBrandColorProvider* m_brand = nullptr;
    KioskOrderSwitchState* m_orderSwitch = nullptr;
    KioskIdleTimerController* m_idle = nullptr;
    QStackedWidget* m_navigator = nullptr;
    KioskIdleWarningOverlay* m_overlay = nullptr;
};

} // namespace view
