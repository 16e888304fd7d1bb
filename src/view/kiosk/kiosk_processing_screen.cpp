/*
 * Runs the paying step of a kiosk order as a page that follows OrderProvider instead of asking it
 * for results. The constructor clears what an earlier payment left, pauses the idle count and
 * starts runKioskPlacement from the event loop. From then on two paths can end the page: the
 * placement coroutine when the order is not placed, and onOrderChanged when the provider reports a
 * paid order or a payment error. The flags m_paidHandled, m_errorHandled and m_left let these
 * paths overlap without printing twice or leaving twice. Look is derived from the state on each
 * refresh and is not stored.
 */
#include "view/kiosk/kiosk_processing_screen.h"

#include "providers/kiosk/kiosk_auto_printer.h"
#include "providers/kiosk/kiosk_order_rules.h"
#include "providers/kiosk/kiosk_shell_state.h"
#include "providers/order/order_provider.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_confirmation_screen.h"
#include "view/kiosk/kiosk_glyphs.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace view {

namespace {

constexpr quint32 kProcessingGreen = 0xFF67C23A;
constexpr int kProcessingBadge = 96;

// Holds the printer for as long as its run lasts; nobody waits for it.
QCoro::Task<void> printPaidKioskOrder(std::shared_ptr<KioskAutoPrinter> printer,
                                      QPointer<QObject> context, model::OrderDataModel order) {
    co_await printer->autoPrintKioskOrder(std::move(context), std::move(order));
}

} // namespace

// The shell is dereferenced in the initialiser list, so it must not be null here. Later code goes
// through the QPointer and checks it, because timers and coroutines can outlast the shell.
KioskProcessingScreen::KioskProcessingScreen(KioskAppRoot* shell, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_deps(shell->deps())
    , m_idle(&shell->idleTimer()) {
    setObjectName(QStringLiteral("kioskProcessingPage"));
    // A QWidget subclass paints a stylesheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#kioskProcessingPage { background: #F5F6F8; }"));
    auto* page = new QVBoxLayout(this);
    page->addStretch(1);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("kioskStatusCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#kioskStatusCard { background: white; border-radius: 24px; }"));
    card->setFixedWidth(360);
    card->setMinimumHeight(300);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(16);
    m_badge = new QLabel;
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFixedSize(kProcessingBadge, kProcessingBadge);
    auto* badgeHolder = new QWidget;
    // The holder is as tall as the badge at its largest plus 4 pixels: 96 * 112 / 100 + 4 = 111,
    // while the pulse peaks at 108. With this fixed height the title below stays still as the
    // badge grows and shrinks.
    badgeHolder->setFixedHeight(kProcessingBadge * 112 / 100 + 4);
    auto* badgeRow = new QHBoxLayout(badgeHolder);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->addWidget(m_badge, 0, Qt::AlignCenter);
    column->addWidget(badgeHolder);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("kioskProcessingTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_subtitle = new QLabel;
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setStyleSheet(QStringLiteral("font-size: 15px; color: #667085;"));
    column->addWidget(m_subtitle);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(card);
    centre->addStretch(1);
    page->addLayout(centre);
    page->addStretch(1);

    m_pulse = new QVariantAnimation(this);
    // The scale goes from 1.0 to 1.12 and back within two seconds. Start and end are equal, so the
    // endless loop has no visible jump; it runs until refreshLook stops it.
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 1.12);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(2000);
    m_pulse->setEasingCurve(QEasingCurve::InOutQuad);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The label itself is resized around its centred position: at the middle of a cycle 96 *
        // 1.12 = 107.52, rounded to 108.
        const int side = qRound(kProcessingBadge * value.toDouble());
        m_badge->setFixedSize(side, side);
    });

    if (m_deps.order) {
        OrderProvider& order = *m_deps.order;
        // An earlier customer's order, card window or failure never counts for this one.
        order.startKioskPayment();
        order.takeKioskPaymentError();
        m_cartTotal = order.onlineCartTotal();
        // Connected after the resets above, so a change they announce does not reach this page.
        connect(&order, &OrderProvider::changed, this, &KioskProcessingScreen::onOrderChanged);
    }
    // This pause is paired with exactly one resume, whichever way the page ends; see resumeIdle.
    if (m_idle)
        m_idle->pause();
    connect(&shell->brandColor(), &KioskBrandColorProvider::changed, this,
            &KioskProcessingScreen::refreshLook);
    // Needs the labels and m_pulse to exist, as it writes to all of them.
    refreshLook();
    // The placement starts once the page has been shown.
    QTimer::singleShot(0, this, [this] {
        if (m_hasStarted)
            return;
        m_hasStarted = true;
        // The coroutine gets guarded pointers because the page or the provider may be destroyed
        // while it is suspended. The continuation is empty: the coroutine itself decides what the
        // page does next.
        QCoro::connect(runKioskPlacement(QPointer<KioskProcessingScreen>(this), m_deps.order), this,
                       [] {});
    });
}

KioskProcessingScreen::~KioskProcessingScreen() {
    // Covers a page removed without having gone through leaveToCheckout or the success timer;
    // after either of those this call does nothing.
    resumeIdle();
}

// Called from the success timer, leaveToCheckout and the destructor. The flag lets only the first
// call through, so one pause is not answered by several resumes.
void KioskProcessingScreen::resumeIdle() {
    if (m_idleResumed)
        return;
    m_idleResumed = true;
    if (m_idle)
        m_idle->resume();
}

// Places the order and handles only the outcomes in which nothing was placed. A payment is noticed
// in onOrderChanged, which may run while this coroutine is still suspended.
QCoro::Task<void> runKioskPlacement(QPointer<KioskProcessingScreen> screen,
                                    QPointer<OrderProvider> order) {
    if (!screen || !order)
        co_return;
    if (order->shouldQueueOrders()) {
        // A queued order would be recorded as sold while nobody has paid for it: the kiosk
        // places nothing without a link to the back end.
        if (feedback::UserFeedback* ui = screen->m_deps.feedback) {
            ui->playSound(feedback::Sound::Failure);
            ui->showMsg(OrderProvider::kPlaceOrderFailed);
        }
        screen->leaveToCheckout();
        co_return;
    }
    OrderProvider::PlaceOrderOptions options;
    // The page may be gone when this resumes, hence the check that follows. A false result also
    // counts for nothing once m_paidHandled is set: the page then shows success and must not fall
    // back to the checkout.
    const bool placed = co_await order->placeOrderOfflineCashierOnly(std::move(options));
    if (!screen)
        co_return;
    // Refused, failed or timed out: the placement has said why; the customer may try again.
    if (!placed && !screen->m_paidHandled)
        screen->leaveToCheckout();
}

// Runs on each provider change and sorts it into paid, failed or merely a new look. Payment is
// tested first, so an order that is paid while an error is also pending goes to the confirmation.
// After the page has left, changes are ignored.
void KioskProcessingScreen::onOrderChanged() {
    if (m_left || !m_deps.order)
        return;
    OrderProvider& order = *m_deps.order;
    if (!m_paidHandled && kiosk::isPaid(order.placedOrderData())) {
        // Set before printing and refreshing, so another change signal finds the payment handled
        // and cannot print a second time.
        m_paidHandled = true;
        // A copy, so the print run and the confirmation texts keep this order even if the provider
        // moves on to another. The total also gets m_cartTotal, as the cart can no longer supply
        // it here.
        const model::OrderDataModel paid = order.placedOrderData();
        const QString number = kiosk::confirmationOrderNumber(paid, order.orderNumber());
        const QString total = kiosk::confirmationTotal(paid, m_cartTotal);
        if (m_deps.printer) {
            KioskAutoPrintSources sources;
            if (m_deps.savedPrinters) {
                // The callback is copied out of m_deps so that the lambda does not refer to this
                // page, which may be gone while printing still asks for the list. The lambda's own
                // argument is ignored.
                const std::function<QList<model::PrinterDataModel>()> saved = m_deps.savedPrinters;
                sources.savedPrinters = [saved](const QString&) { return saved(); };
            }
            // The shell, not this page, keeps the print going: the page gives way to the
            // confirmation long before a slow printer has answered.
            QCoro::connect(printPaidKioskOrder(
                               std::make_shared<KioskAutoPrinter>(*m_deps.printer, sources),
                               QPointer<QObject>(m_shell.data()), paid),
                           this, [] {});
        }
        // Must precede refreshLook, since look() tests this flag before anything else.
        m_showSuccess = true;
        refreshLook();
        // An injected timer factory wins over the real timers.
        const KioskTimerFactory timers = m_deps.timers ? m_deps.timers : realKioskTimers();
        m_successTimer = timers();
        const QPointer<KioskProcessingScreen> self(this);
        // After 1200 ms the success look gives way to the confirmation. Number and total are
        // captured by value, so nothing is read from the provider again.
        m_successTimer->start(kSuccessPause, [self, number, total] {
            if (!self || !self->m_shell)
                return;
            // Resumed before the replacement, while this page is certain to exist; the
            // destructor's later call then has no effect.
            self->resumeIdle();
            self->m_shell->replaceTopPage(new KioskConfirmationScreen(self->m_shell, number, total));
        });
        return;
    }
    if (!m_errorHandled && order.kioskPaymentError()) {
        // Set before the error is taken, so one failure schedules one return to the checkout. An
        // error without a text becomes an empty message.
        m_errorHandled = true;
        const QString message = order.takeKioskPaymentError().value_or(QString());
        const QPointer<KioskProcessingScreen> self(this);
        // After the announcement: leaving deletes this page.
        QTimer::singleShot(0, this, [self, message] {
            // Checked again because the state may have changed since the timer was set: the
            // placement may have left already, or the payment may have gone through after all.
            if (!self || self->m_left || self->m_paidHandled)
                return;
            if (self->m_deps.feedback)
                self->m_deps.feedback->showMsg(message);
            self->leaveToCheckout();
        });
    }
    // Also reached when nothing was paid or failed, for example when the card window opens or
    // closes, which look() reads from the provider.
    refreshLook();
}

// The flag is set first, which silences onOrderChanged from here on. The shell closes its top
// page, so this is asked only while this page is the one on top; otherwise another page would be
// closed.
void KioskProcessingScreen::leaveToCheckout() {
    if (m_left)
        return;
    m_left = true;
    resumeIdle();
    // The checkout the customer came from is beneath: it is shown again, not a second one.
    if (m_shell && m_shell->navigator()->currentWidget() == this)
        m_shell->closeTopPage();
}

// Success comes first, so a payment window still reported as open cannot hide it.
KioskProcessingScreen::Look KioskProcessingScreen::look() const {
    if (m_showSuccess)
        return Look::Success;
    if (m_deps.order && m_deps.order->isKioskPaymentWindowOpen())
        return Look::AwaitingPayment;
    return Look::Processing;
}

QString KioskProcessingScreen::titleText() const {
    return m_title->text();
}

void KioskProcessingScreen::refreshLook() {
    // Without a shell the brand falls back to a fixed orange.
    const QColor brand = ui::color(m_shell ? m_shell->brandColor().brandColor() : 0xFFFF5722);
    const Look now = look();
    // The glyph takes half the badge, 48 pixels, and the same number as corner radius turns the 96
    // pixel square into a circle.
    const auto badge = [this](KioskGlyph glyph, const QString& fg, const QString& bg) {
        m_badge->setPixmap(kioskGlyph(glyph, QColor(fg), kProcessingBadge / 2));
        m_badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                   .arg(bg)
                                   .arg(kProcessingBadge / 2));
    };
    // The brand colour at alpha 30 of 255, about 12 percent. The fallback orange gives rgba(255,
    // 87, 34, 30).
    const QString tint = QStringLiteral("rgba(%1, %2, %3, 30)")
                             .arg(brand.red())
                             .arg(brand.green())
                             .arg(brand.blue());
    switch (now) {
    case Look::Success:
        badge(KioskGlyph::Check, ui::color(kProcessingGreen).name(), QStringLiteral("#EAF7E2"));
        m_title->setText(QStringLiteral("Payment Successful!"));
        m_title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700; color: %1;")
                                   .arg(ui::color(kProcessingGreen).name()));
        m_subtitle->clear();
        m_subtitle->hide();
        break;
    case Look::AwaitingPayment:
        badge(KioskGlyph::Card, brand.name(), tint);
        m_title->setText(QStringLiteral("Awaiting Payment"));
        m_title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700; color: #101828;"));
        m_subtitle->setText(QStringLiteral("Please tap or insert your card\non the terminal"));
        m_subtitle->show();
        break;
    case Look::Processing:
        badge(KioskGlyph::Spinner, brand.name(), tint);
        m_title->setText(QStringLiteral("Processing your order"));
        m_title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700; color: #101828;"));
        m_subtitle->setText(QStringLiteral("This will only take a moment..."));
        m_subtitle->show();
        break;
    }
    // Only the wait for the card pulses.
    if (now == Look::AwaitingPayment) {
        if (m_pulse->state() != QAbstractAnimation::Running)
            m_pulse->start();
    } else if (m_pulse->state() == QAbstractAnimation::Running) {
        // Stopping leaves the badge at whatever size the last step gave it, so the resting size is
        // put back.
        m_pulse->stop();
        m_badge->setFixedSize(kProcessingBadge, kProcessingBadge);
    }
}

} // namespace view

#include "moc_kiosk_processing_screen.cpp"
