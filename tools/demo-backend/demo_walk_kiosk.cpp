/*
 * Drives the kiosk mode of the running app from its setup page to the way out, saving pictures and
 * checking the app's state as it goes. walkKiosk is the main coroutine: it passes the staff gate,
 * raises the idle warning, hands over to orderToTheCart and payAtTheKiosk, and leaves through the
 * staff exit. Each part starts on the page where the one before it ended. The idle step finds its
 * timer in a shared list, so the kiosk's timers must come from hurriedKioskTimers(). A picture
 * that cannot be saved only turns the result false, while a page that does not appear ends the
 * part being walked.
 */
#include "demo_walk_kiosk.h"

#include "demo_printer_peer.h"
#include "demo_walk_card.h"
#include "demo_walk_common.h"

#include "app/drawer_pages_wiring.h"
#include "app/home.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "data/kiosk_mode_store.h"
#include "data/local_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/kiosk/kiosk_idle_timer_controller.h"
#include "providers/order/order_provider.h"
#include "ui/confirm_dialog.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_cart_screen.h"
#include "view/kiosk/kiosk_checkout_screen.h"
#include "view/kiosk/kiosk_confirmation_screen.h"
#include "view/kiosk/kiosk_menu_screen.h"
#include "view/kiosk/kiosk_order_type_selector.h"
#include "view/kiosk/kiosk_password_gate.h"
#include "view/kiosk/kiosk_processing_screen.h"
#include "view/kiosk/kiosk_product_detail_screen.h"
#include "view/kiosk/kiosk_setup_page.h"
#include "view/kiosk/kiosk_staff_exit_button.h"
#include "view/product/product_details.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace demobackend {

namespace {

// Every live kiosk timer, so the walk can run one out early.
class HurriedTimer;
// The list is built on first use, so it exists before the first timer registers. Timers enter it
// in their constructor and leave it in their destructor, so it holds no pointer to a destroyed
// one.
std::vector<HurriedTimer*>& liveTimers() {
    static std::vector<HurriedTimer*> timers;
    return timers;
}

// A kiosk timer that runs on a real QTimer and fires on time by itself, but can also be fired
// ahead of time through hurry(). Both ways go through fire(), so the kiosk cannot tell them apart.
class HurriedTimer : public KioskOneShotTimer {
public:
    HurriedTimer() {
        m_timer.setSingleShot(true);
        // No context object is needed although the lambda holds `this`: the connection belongs to
        // m_timer, which is a member and goes away together with this object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
        liveTimers().push_back(this);
    }
    ~HurriedTimer() override {
        auto& all = liveTimers();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    // Starting again while running replaces the length and the callback, and the count begins
    // anew.
    void start(std::chrono::milliseconds after, std::function<void()> fired) override {
        m_after = after;
        m_fired = std::move(fired);
        m_timer.start(after);
    }
    // The length and the callback stay stored, but isRunningFor() also asks whether the timer is
    // active, so hurry() does not pick a cancelled timer.
    void cancel() override { m_timer.stop(); }
    bool isRunningFor(std::chrono::milliseconds after) const {
        return m_timer.isActive() && m_after == after;
    }
    void fire() {
        // Stopped first, so that a timer fired early does not fire a second time when its real
        // time is up.
        m_timer.stop();
        // The callback runs from a copy, because it may start this timer again, which assigns
        // m_fired and would otherwise destroy the function while it is running.
        const std::function<void()> fired = m_fired;
        if (fired)
            fired();
    }

private:
    QTimer m_timer;
    std::chrono::milliseconds m_after{0};
    std::function<void()> m_fired;
};

// Runs out the running timer of that length; false when none runs.
bool hurry(std::chrono::milliseconds after) {
    // Timers are told apart only by their exact length; with two of the same length, the one
    // created first is fired.
    for (HurriedTimer* timer : liveTimers()) {
        if (timer->isRunningFor(after)) {
            timer->fire();
            // Returns straight after firing, because the callback may create or destroy timers and
            // so change the list this loop is walking.
            return true;
        }
    }
    return false;
}

// The conditions are named locals, never lambdas written inside the co_await: GCC 12 destroys such
// a lambda a second time at a later suspension, and a captured QPointer then frees its object's
// shared count block while others still use it (the heap is corrupted later, elsewhere).
// The window with the dialogs above it drawn in, as a person sees it.
bool savePictureWithDialogs(QWidget* window, const QString& folder, const QString& name) {
    // grab() paints the window with its child widgets but not dialogs that are windows of their
    // own, so those are painted on afterwards.
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    const auto dialogs = window->findChildren<view::KioskPasswordGateDialog*>();
    QList<QWidget*> shown;
    for (view::KioskPasswordGateDialog* dialog : dialogs) {
        if (!dialog->isVisible())
            continue;
        shown << dialog;
        // Dims what has been drawn so far before the dialog goes on top, as a modal backdrop
        // would. With two visible dialogs the first one is dimmed as well.
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
        // Centres the dialog in the window whatever its real place on the screen: a 400x300 dialog
        // in a 1280x800 window lands at (440, 250).
        const QPoint at = (QPoint(window->width(), window->height()) -
                           QPoint(dialog->width(), dialog->height())) /
                          2;
        painter.drawPixmap(at, dialog->grab());
    }
    // The painter has to let go of the pixmap before the pixmap is turned into an image.
    painter.end();
    return saveImage(picture.toImage(), folder, name, window, shown);
}

// Hidden dialogs are skipped, since a gate that was already answered may still exist as a child of
// the window. Null when no gate is showing.
view::KioskPasswordGateDialog* openGate(QWidget* window) {
    for (auto* dialog : window->findChildren<view::KioskPasswordGateDialog*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// Null whenever the home shows something other than the kiosk, so the walk uses it both to see the
// kiosk come up and to see it gone.
view::KioskAppRoot* shellOf(app::MyApp* root) {
    return qobject_cast<view::KioskAppRoot*>(root->home()->currentPage());
}

// A press and release where a customer's finger lands.
void tapAt(QWidget* widget, QPoint at) {
    // The events carry the position inside the widget and on the screen, as real ones do.
    // sendEvent() delivers them directly, so the widget's handlers have finished when this
    // function returns.
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Types the password into the open gate and confirms.
QCoro::Task<bool> passGate(QWidget* window, QString username, QString password) {
    const std::function<bool()> gateOpen = [window] { return openGate(window) != nullptr; };
    if (!co_await walkWaitFor(gateOpen, 5000, "the staff gate"))
        co_return false;
    view::KioskPasswordGateDialog* dialog = openGate(window);
    // The gate may come without a username field; then only the password is typed.
    if (dialog->usernameInput())
        dialog->usernameInput()->setText(username);
    dialog->passwordInput()->setText(password);
    dialog->confirmButton()->click();
    // True means only that the confirm button was clicked. Whether the password was accepted shows
    // in the caller's next wait, for the kiosk shell or for the home.
    co_return true;
}

// The phone size every walk pictures at.
constexpr QSize kPhoneSize(438, 800);
// walkKiosk starts at this size, and picturedAtPhoneWidth returns to whatever size it found, so
// the pictures named "-desktop" are taken at it.
constexpr QSize kDesktopSize(1280, 800);

// Settling only waits for a size: the window has to be resized to it first.
QCoro::Task<bool> picturedAtPhoneWidth(QWidget* window, QString folder, QString name) {
    // The size is remembered and restored after the picture, even a failed one, so the next step
    // finds the window as it was.
    const QSize desktop = window->size();
    walkAskSize(window, kPhoneSize);
    co_await walkSettled(window, kPhoneSize);
    const bool ok = savePictureWithDialogs(window, folder, name);
    walkAskSize(window, desktop);
    co_await walkSettled(window, desktop);
    co_return ok;
}

// The shell's page on top, once it has come in.
template <typename Page> Page* settledPage(QPointer<view::KioskAppRoot> shell) {
    // Null while a page is still being pushed, so a condition built on this holds only once the
    // page has arrived. The QPointer also makes it null when the shell itself is gone.
    if (!shell || shell->isPushing())
        return nullptr;
    return qobject_cast<Page*>(shell->navigator()->currentWidget());
}

// Both pictures of a kiosk page: at the desktop width and at the phone width.
QCoro::Task<bool> picturedBothWidths(QWidget* window, QString folder, QString name) {
    co_await walkSettled(window);
    // The base name gets its ending here: "kiosk-menu" becomes "kiosk-menu-desktop.png" and
    // "kiosk-menu-phone.png".
    bool ok = savePictureWithDialogs(window, folder, name + QStringLiteral("-desktop.png"));
    // `&=` does not short-circuit, so the phone picture is taken even when the desktop one failed.
    ok &= co_await picturedAtPhoneWidth(window, folder, name + QStringLiteral("-phone.png"));
    co_return ok;
}

// A customer's order up to the cart: the welcome, the menu, the item's page, the add and the
// cart; then back to the welcome page.
QCoro::Task<bool> orderToTheCart(app::MyApp* root, QPointer<view::KioskAppRoot> shell,
                                 QString folder) {
    QWidget* window = root->window();
    bool ok = co_await picturedBothWidths(window, folder, QStringLiteral("kiosk-welcome"));
    QWidget* welcome = shell->navigator()->currentWidget();
    tapAt(welcome, welcome->rect().center());
    // The menu page can be on top before its items are loaded, and the next step taps the first
    // card, so at least one card is required.
    const std::function<bool()> menuShown = [shell] {
        auto* menu = settledPage<view::KioskMenuScreen>(shell);
        return menu && !menu->itemCards().isEmpty();
    };
    if (!co_await walkWaitFor(menuShown, 10000, "the kiosk menu"))
        co_return false;
    ok &= co_await picturedBothWidths(window, folder, QStringLiteral("kiosk-menu"));

    // The page is looked up again instead of being kept from the condition, because the pictures
    // in between resize the window and suspend the walk.
    auto* menu = settledPage<view::KioskMenuScreen>(shell);
    view::KioskMenuItemCard* card = menu->itemCards().first();
    tapAt(card, card->rect().center());
    // The details are filled in after the page appears, so the wait goes on until the add button
    // is there and visible.
    const std::function<bool()> productShown = [shell] {
        auto* page = settledPage<view::KioskProductDetailScreen>(shell);
        return page && page->host()->details() && page->host()->details()->addButton()->isVisible();
    };
    if (!co_await walkWaitFor(productShown, 10000, "the kiosk product page"))
        co_return false;
    ok &= co_await picturedBothWidths(window, folder, QStringLiteral("kiosk-product"));

    OrderProvider* order = &root->get<OrderProvider>();
    settledPage<view::KioskProductDetailScreen>(shell)->host()->details()->addButton()->click();
    // Adding goes through a queue, so a line in the cart alone is not enough: the menu must be
    // back on top, the queue finished and the cart bar visible for the click that follows.
    const std::function<bool()> added = [shell, order] {
        auto* menu = settledPage<view::KioskMenuScreen>(shell);
        return menu && !order->onlineCartItems().isEmpty() &&
               !order->isProcessingAddToCartQueue() && menu->cartBar()->isVisible();
    };
    if (!co_await walkWaitFor(added, 10000, "the line in the cart"))
        co_return false;
    co_await walkSettled(window);
    settledPage<view::KioskMenuScreen>(shell)->cartBar()->click();
    const std::function<bool()> cartShown = [shell] {
        return settledPage<view::KioskCartScreen>(shell) != nullptr;
    };
    if (!co_await walkWaitFor(cartShown, 5000, "the kiosk cart"))
        co_return false;
    ok &= co_await picturedBothWidths(window, folder, QStringLiteral("kiosk-cart"));
    // The walk is left standing on the cart, from where payAtTheKiosk opens the checkout.
    co_return ok;
}

// The checkout on top with its payment method loaded, so "Continue to Payment" can be tapped.
view::KioskCheckoutScreen* readyCheckout(QPointer<view::KioskAppRoot> shell) {
    auto* checkout = settledPage<view::KioskCheckoutScreen>(shell);
    // Null covers three cases: another page on top, the payment method still loading, and a button
    // that is disabled. The result can therefore be used as a condition and as the page to click
    // on.
    if (!checkout || checkout->isLoadingPayment() || !checkout->continueButton()->isEnabled())
        return nullptr;
    return checkout;
}

// The type-change question on screen, else null.
ui::ConfirmDialog* openQuestion(QWidget* window) {
    for (auto* question : window->findChildren<ui::ConfirmDialog*>())
        if (question->isVisible())
            return question;
    return nullptr;
}

// "Continue to Payment", then the card page's button tapped once the card window shows it. The
// kiosk's wait for the card is pictured first when `awaiting` is given.
QCoro::Task<bool> payByCardAtTheKiosk(QWidget* window, QPointer<view::KioskAppRoot> shell,
                                      QString button, QString folder, QString awaiting) {
    // Looked up without waiting: the callers make sure beforehand that the checkout is ready.
    view::KioskCheckoutScreen* checkout = readyCheckout(shell);
    if (!checkout) {
        std::fprintf(stderr, "demo: kiosk: the checkout cannot continue\n");
        co_return false;
    }
    checkout->continueButton()->click();
    // The first card window starts the web engine: that takes a few seconds.
    const std::function<bool()> cardShown = [shell] {
        auto* processing = settledPage<view::KioskProcessingScreen>(shell);
        return processing &&
               processing->look() == view::KioskProcessingScreen::Look::AwaitingPayment &&
               cardView(QStringLiteral("Card payment")) != nullptr;
    };
    if (!co_await walkWaitFor(cardShown, 20000, "the card window"))
        co_return false;
    bool ok = true;
    if (!awaiting.isEmpty())
        ok &= co_await picturedBothWidths(window, folder, awaiting);
    // Fetched only now, because the window can close while the pictures are being taken.
    QWebEngineView* view = cardView(QStringLiteral("Card payment"));
    if (!view) {
        std::fprintf(stderr, "demo: kiosk: the card window went before its tap\n");
        co_return false;
    }
    // The button is found by its element id: "approve" gives
    // document.getElementById('approve').click(). The call returns before the page has run the
    // script, so the closing window is what shows that the tap worked.
    view->page()->runJavaScript(
        QStringLiteral("document.getElementById('%1').click();").arg(button));
    const std::function<bool()> cardGone = [] {
        return cardView(QStringLiteral("Card payment")) == nullptr;
    };
    // The window closes after a decline as well as after an approval; the caller finds out which
    // it was from the page that follows.
    ok &= co_await walkWaitFor(cardGone, 15000, "the card window to close");
    co_return ok;
}

// The order paid at the kiosk: the checkout, the order type question (cancelled), the card
// declined once and then approved, the confirmation with its one receipt, and a new order.
QCoro::Task<bool> payAtTheKiosk(app::MyApp* root, QPointer<view::KioskAppRoot> shell,
                                DemoPrinterPeer* printer, QString folder) {
    QWidget* window = root->window();
    OrderProvider* order = &root->get<OrderProvider>();
    shell->openCheckout();
    const std::function<bool()> checkoutShown = [shell] { return readyCheckout(shell) != nullptr; };
    if (!co_await walkWaitFor(checkoutShown, 10000, "the kiosk checkout"))
        co_return false;
    bool ok = co_await picturedBothWidths(window, folder, QStringLiteral("kiosk-checkout"));

    // The other order type prices the cart differently, so the customer is asked first.
    const OrderCategory kept = order->orderCategory();
    const OrderCategory other =
        kept == OrderCategory::takeaway ? OrderCategory::dinein : OrderCategory::takeaway;
    // The number of lines is the yardstick for the two checks below, that neither Cancel nor a
    // declined card changes the cart.
    const qsizetype lines = order->onlineCartItems().size();
    // Held in a QPointer, because the checkout page that owns the selector could be replaced
    // during the waits.
    QPointer<view::KioskOrderTypeSelector> selector = readyCheckout(shell)->selector();
    selector->pill(other)->click();
    const std::function<bool()> asked = [window] { return openQuestion(window) != nullptr; };
    if (!co_await walkWaitFor(asked, 5000, "the order type question"))
        co_return false;
    QPointer<ui::ConfirmDialog> question = openQuestion(window);
    co_await walkSettled(question);
    ok &= savePicture(window, folder, QStringLiteral("kiosk-type-change-desktop.png"), question);
    question->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    // The selector is asked too, since it can still be busy after the question has closed, and the
    // checks below must see the final state.
    const std::function<bool()> answered = [window, selector] {
        return openQuestion(window) == nullptr && selector && !selector->isBusy();
    };
    if (!co_await walkWaitFor(answered, 5000, "the question to go"))
        co_return false;
    if (order->orderCategory() != kept || order->onlineCartItems().size() != lines) {
        std::fprintf(stderr, "demo: kiosk: Cancel changed the order type or the cart\n");
        co_return false;
    }

    // Declined: back on the checkout with the reason, the cart kept.
    const qsizetype receipts = printer->jobs().size();
    if (!co_await payByCardAtTheKiosk(window, shell, QStringLiteral("decline"), folder,
                                      QStringLiteral("kiosk-awaiting-payment")))
        co_return false;
    // The processing page must be gone from the shell altogether, not merely covered, so that the
    // second payment cannot be mistaken for the first one's page.
    const std::function<bool()> backToCheckout = [shell] {
        return readyCheckout(shell) != nullptr &&
               shell->findChildren<view::KioskProcessingScreen*>().isEmpty();
    };
    if (!co_await walkWaitFor(backToCheckout, 10000, "the checkout after the decline"))
        co_return false;
    co_await walkSettled(window);
    ok &= savePictureWithDialogs(window, folder, QStringLiteral("kiosk-card-declined-desktop.png"));
    if (order->onlineCartItems().size() != lines) {
        std::fprintf(stderr, "demo: kiosk: the declined card lost the cart\n");
        co_return false;
    }

    // Approved: the confirmation, and the order's receipt on the kiosk's printer.
    if (!co_await payByCardAtTheKiosk(window, shell, QStringLiteral("approve"), folder, QString()))
        co_return false;
    // The receipt arrives apart from the page, so both are awaited. More than the old count is
    // enough here; the exact number is checked after the pictures, which leaves time for a surplus
    // receipt to show up.
    const std::function<bool()> confirmed = [shell, printer, receipts] {
        return settledPage<view::KioskConfirmationScreen>(shell) != nullptr &&
               printer->jobs().size() > receipts;
    };
    if (!co_await walkWaitFor(confirmed, 15000, "the confirmation and its receipt"))
        co_return false;
    ok &= co_await picturedBothWidths(window, folder, QStringLiteral("kiosk-confirmation"));
    // With 3 jobs before the payments there must be exactly 4 now, and the paid cart must be
    // empty.
    if (printer->jobs().size() != receipts + 1 || !order->onlineCartItems().isEmpty()) {
        std::fprintf(stderr, "demo: kiosk: the paid order printed %d receipts or kept its cart\n",
                     int(printer->jobs().size() - receipts));
        co_return false;
    }

    // "Start New Order": the first page alone, where the staff exit is tapped next.
    QWidget* newOrder = settledPage<view::KioskConfirmationScreen>(shell)->newOrderButton();
    tapAt(newOrder, newOrder->rect().center());
    // A count of 1 means that the pages of the finished order are off the stack, so a new customer
    // cannot go back to them. The object name tells that the remaining one is the welcome page.
    const std::function<bool()> welcomeBack = [shell] {
        return shell && !shell->isPushing() && shell->navigator()->count() == 1 &&
               shell->navigator()->currentWidget()->objectName() ==
                   QLatin1String("kioskWelcomePage");
    };
    ok &= co_await walkWaitFor(welcomeBack, 5000, "the first page again");
    co_return ok;
}

QCoro::Task<bool> walkKiosk(app::MyApp* root, DemoPrinterPeer* printer, QString username,
                       QString password, QString folder) {
    QWidget* window = root->window();
    app::Navigator& navigator = root->navigator();
    const QString posUserId = root->appSettings().userDetails().posUserId;
    const QString printerName = QStringLiteral("Counter printer");
    bool saved = false;
    // The printer is added only when this user has none of that name, so walking again does not
    // save it twice.
    for (const auto& printer : LocalDatabase::getPrintersListForASpecificUser(posUserId))
        saved = saved || printer.deviceName == printerName;
    if (!saved) {
        model::PrinterDataModel printer;
        printer.deviceName = printerName;
        printer.displayName = printerName;
        // Points the app at the demo printer, whose received jobs payAtTheKiosk counts as
        // receipts.
        printer.address = DemoPrinterPeer::host();
        printer.port = QString::number(DemoPrinterPeer::kRawPrintingPort);
        printer.typePrinter = model::MyPrinterType::network;
        LocalDatabase::savePrinterForASpecificUser(posUserId, printer);
    }
    walkAskSize(window, kDesktopSize);
    co_await walkSettled(window, kDesktopSize);

    // In: the setup page from the drawer's entry.
    QPointer<view::KioskSetupPage> page = qobject_cast<view::KioskSetupPage*>(
        app::makeDrawerPage(*root, view::DrawerEntry::KioskSetup));
    if (!page) {
        std::fprintf(stderr, "demo: kiosk: no setup page\n");
        co_return false;
    }
    navigator.push(page);
    const std::function<bool()> paymentsLoaded = [page] {
        return page && !page->isLoadingPayments();
    };
    if (!co_await walkWaitFor(paymentsLoaded, 10000, "the payment methods"))
        co_return false;
    // The code is looked up by the method's shown name, since the rows are addressed by code. It
    // stays empty when no online card method is offered, and the walk then stops below.
    QString card;
    for (const auto& option : page->paymentOptions())
        if (option.paymentName.value_or(QString()) == QLatin1String("Card (online)"))
            card = option.paymentCode.value_or(QString());
    if (card.isEmpty() || !page->paymentRow(card) || !page->printerRow(printerName)) {
        std::fprintf(stderr, "demo: kiosk: no online card method or demo printer on the page\n");
        co_return false;
    }
    page->paymentRow(card)->click();
    // A click would toggle a row that is already ticked, so only an unticked printer is clicked.
    if (!page->printerRow(printerName)->isChecked())
        page->printerRow(printerName)->click();
    co_await walkSettled(window);
    bool ok = savePictureWithDialogs(window, folder, QStringLiteral("kiosk-setup-desktop.png"));

    // The switch button opens the staff gate, which is pictured before passGate fills it in.
    page->switchButton()->click();
    const std::function<bool()> gateOpen = [window] { return openGate(window) != nullptr; };
    if (!co_await walkWaitFor(gateOpen, 5000, "the enter gate"))
        co_return false;
    co_await walkSettled(window);
    ok &= savePictureWithDialogs(window, folder, QStringLiteral("kiosk-enter-gate-desktop.png"));
    if (!co_await passGate(window, username, password))
        co_return false;
    const std::function<bool()> shellShown = [root] { return shellOf(root) != nullptr; };
    if (!co_await walkWaitFor(shellShown, 10000, "the kiosk shell"))
        co_return false;
    // A QPointer, because the kiosk may be taken down while the walk is suspended; the later steps
    // test it before going on.
    QPointer<view::KioskAppRoot> shell = shellOf(root);
    co_await walkSettled(window);

    // The warning, raised by running out the shell's idle count.
    if (!hurry(KioskIdleTimerController::kIdleTimeout -
               KioskIdleTimerController::kWarningDuration) ||
        !shell->idleTimer().isWarningVisible()) {
        std::fprintf(stderr, "demo: kiosk: the idle warning did not show\n");
        co_return false;
    }
    co_await walkSettled(window);
    ok &= savePictureWithDialogs(window, folder, QStringLiteral("kiosk-idle-warning-desktop.png"));
    ok &= co_await picturedAtPhoneWidth(window, folder,
                                        QStringLiteral("kiosk-idle-warning-phone.png"));
    // The customer answers it.
    tapAt(shell->warningOverlay(), shell->warningOverlay()->rect().center());
    if (!shell || shell->idleTimer().isWarningVisible()) {
        std::fprintf(stderr, "demo: kiosk: the warning did not go\n");
        co_return false;
    }
    ok &= co_await orderToTheCart(root, shell, folder);
    // The order is walked across many waits, in which the shell can disappear; payAtTheKiosk uses
    // it right away, so it is tested first.
    if (!shell)
        co_return false;
    ok &= co_await payAtTheKiosk(root, shell, printer, folder);
    if (!shell)
        co_return false;

    // Out: six taps on the lock say how many are left, the seventh opens the gate.
    auto* lock = shell->navigator()->currentWidget()->findChild<view::KioskStaffExitButton*>();
    if (!lock) {
        std::fprintf(stderr, "demo: kiosk: no staff exit\n");
        co_return false;
    }
    for (int tap = 0; tap < 6; ++tap)
        lock->click();
    co_await walkSettled(window);
    ok &= savePictureWithDialogs(window, folder, QStringLiteral("kiosk-taps-left-desktop.png"));
    // This is the seventh click, made apart from the loop so that the picture shows the message
    // after the sixth. Settling in between is part of that picture, not of the count.
    lock->click();
    // The condition from the way in serves again: it looks for a visible gate each time, so it
    // does not matter that this is another dialog.
    if (!co_await walkWaitFor(gateOpen, 5000, "the exit gate"))
        co_return false;
    co_await walkSettled(window);
    ok &= savePictureWithDialogs(window, folder, QStringLiteral("kiosk-exit-gate-desktop.png"));
    ok &=
        co_await picturedAtPhoneWidth(window, folder, QStringLiteral("kiosk-exit-gate-phone.png"));
    if (!co_await passGate(window, username, password))
        co_return false;
    // Both are needed: the shell has to be off the home, and the stored kiosk flag cleared, as the
    // flag is changed separately from the page on screen.
    const std::function<bool()> homeBack = [root] {
        return !shellOf(root) && !KioskModeStore::isKioskMode();
    };
    ok &= co_await walkWaitFor(homeBack, 10000, "the home back");
    co_await walkSettled(window);
    co_return ok;
}

} // namespace

// The kiosk must be given this factory for the walk to work, as hurry() knows only the timers made
// here. With other timers the idle step finds nothing to fire and the walk stops there.
KioskTimerFactory hurriedKioskTimers() {
    return [] { return std::unique_ptr<KioskOneShotTimer>(new HurriedTimer); };
}

// Starts the walk and returns; `done` gets true only when the steps and the pictures succeeded.
// The coroutine keeps the addresses of `root` and `printer`, so both must outlive it.
void runKioskWalk(app::MyApp& root, DemoPrinterPeer& printer, QString username, QString password,
                  const QString& outputFolder, std::function<void(bool)> done) {
    // The lambda captures nothing and takes its data as parameters, which are copied into the
    // coroutine's own frame. Captures would live in the lambda object, which is gone when this
    // function returns while the walk is still running.
    auto guarded = [](app::MyApp* root, DemoPrinterPeer* printer, QString username,
                      QString password, QString folder) -> QCoro::Task<bool> {
        try {
            // `co_await` inside the `try` is what brings an exception from the walk to the handler
            // below; returning the task unawaited would let it pass by.
            co_return co_await walkKiosk(root, printer, username, password, folder);
        } catch (const std::exception& error) {
            // An exception is turned into an ordinary false, so the caller still hears that the
            // walk has ended.
            std::fprintf(stderr, "demo: the kiosk walk failed: %s\n", error.what());
            co_return false;
        }
    };
    QCoro::connect(guarded(&root, &printer, std::move(username), std::move(password), outputFolder),
                   &root,
                   [done = std::move(done)](bool ok) { done(ok); });
}

} // namespace demobackend
