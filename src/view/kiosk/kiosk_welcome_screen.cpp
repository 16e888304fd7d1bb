/*
 * Paints the brand gradient, shows the merchant's name and turns a released left button into the
 * start of an order. The constructor builds the column, starts an endless pulse and connects the
 * providers, so that a customer change refreshes the title and a brand change the colours. A
 * deferred coroutine then loads the merchant info and refreshes the title itself. Either provider
 * may be null: the colour then falls back to a fixed orange and the title to "Welcome".
 */
#include "view/kiosk/kiosk_welcome_screen.h"

#include "providers/customer_info/customer_info_provider.h"
#include "providers/kiosk/kiosk_shell_state.h"
#include "ui/icons.h"
#include "ui/styles.h"
#include "view/kiosk/kiosk_staff_exit_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace view {

namespace {
// The staff exit on the brand colour: white at half opacity.
constexpr quint32 kWelcomeExitColour = 0x80FFFFFF;
constexpr QSize kWelcomePillSize(220, 56);

// Moves each channel the given share of the way to full: with 0.35, a channel of 0.2 becomes 0.2 +
// 0.8 * 0.35 = 0.48. A share of 0 keeps the colour and 1 gives white. The alpha is not carried
// over, so the result is opaque.
QColor towardWhite(const QColor& colour, double share) {
    return QColor::fromRgbF(colour.redF() + (1.0 - colour.redF()) * share,
                            colour.greenF() + (1.0 - colour.greenF()) * share,
                            colour.blueF() + (1.0 - colour.blueF()) * share);
}
} // namespace

QString kioskWelcomeTitle(const QString& merchantName) {
    return merchantName.isEmpty() ? QStringLiteral("Welcome") : merchantName;
}

KioskWelcomeScreen::KioskWelcomeScreen(KioskDeps deps, std::function<void()> onExit,
                                       KioskBrandColorProvider* brand,
                                       std::function<void()> startOrder, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_brand(brand)
    , m_startOrder(std::move(startOrder)) {
    setObjectName(QStringLiteral("kioskWelcomePage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    auto* top = new QHBoxLayout;
    // Made without a parent, like the labels below; the page becomes its parent once the row is
    // added to the page's layout.
    m_exit = new KioskStaffExitButton(m_deps, std::move(onExit), kWelcomeExitColour);
    top->addWidget(m_exit);
    top->addStretch(1);
    column->addLayout(top);
    column->addStretch(1);

    m_icon = new QLabel;
    ui::setIcon(m_icon, ui::Icon::Menu, Qt::white, 48);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setFixedSize(96, 96);
    // The radius is half of the 96 pixel side, which makes the background a circle.
    m_icon->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 50); "
                                         "border-radius: 48px;"));
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("kioskWelcomeTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setStyleSheet(
        QStringLiteral("color: white; font-size: 44px; font-weight: 700; background: transparent;"));
    column->addWidget(m_title);
    auto* lead = new QLabel(QStringLiteral("Order here and skip the line"));
    lead->setAlignment(Qt::AlignCenter);
    lead->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 220); font-size: 20px; "
                                       "background: transparent;"));
    column->addWidget(lead);
    column->addSpacing(40);
    // The pill is the white shape; its words and arrow sit centred in it.
    m_pill = new QLabel;
    m_pill->setObjectName(QStringLiteral("kioskTapToStart"));
    m_pill->setFixedSize(kWelcomePillSize);
    m_pillText = new QLabel(QStringLiteral("Tap to Start"), m_pill);
    m_pillArrow = new QLabel(m_pill);
    auto* pillInside = new QHBoxLayout(m_pill);
    pillInside->setContentsMargins(0, 0, 0, 0);
    pillInside->setSpacing(10);
    pillInside->addStretch(1);
    pillInside->addWidget(m_pillText);
    pillInside->addWidget(m_pillArrow);
    pillInside->addStretch(1);
    // The pill is part of the page's tap, not a target of its own.
    m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The stretches on both sides keep the pill centred while its width changes with the pulse.
    auto* pillRow = new QHBoxLayout;
    pillRow->setContentsMargins(0, 0, 0, 0);
    pillRow->addStretch(1);
    pillRow->addWidget(m_pill);
    pillRow->addStretch(1);
    // The pulse grows the pill by 5 % without moving the rows around it.
    auto* pillHolder = new QWidget;
    // Integer arithmetic gives 56 * 21 / 20 = 58, and the 2 added make 60. The pill peaks at 59
    // pixels, so it stays within the holder.
    pillHolder->setFixedHeight(kWelcomePillSize.height() * 21 / 20 + 2);
    pillHolder->setLayout(pillRow);
    pillHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(pillHolder);
    column->addStretch(2);

    m_pulse = new QVariantAnimation(this);
    // The value runs from 0 to 1 and back within one loop, so the endless repeat has no jump where
    // it starts again.
    m_pulse->setStartValue(0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.0);
    m_pulse->setDuration(2400);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // At the peak the scale is 1.05 and the pill measures 231 by 59 instead of 220 by 56.
        const double scale = 1.0 + 0.05 * value.toDouble();
        m_pill->setFixedSize(qRound(kWelcomePillSize.width() * scale),
                             qRound(kWelcomePillSize.height() * scale));
    });
    m_pulse->start();

    if (m_brand)
        connect(m_brand, &KioskBrandColorProvider::changed, this, &KioskWelcomeScreen::refreshColours);
    if (m_deps.customers)
        connect(m_deps.customers, &CustomerInfoProvider::changed, this,
                &KioskWelcomeScreen::refreshTitle);
    // Both are called once by hand, since the signals only report later changes; the title shows
    // whatever name the provider already holds.
    refreshTitle();
    refreshColours();
    // Once the page has been shown.
    QTimer::singleShot(0, this, [this] { loadMerchantInfo(this); });
}

QCoro::Task<void> KioskWelcomeScreen::loadMerchantInfo(QPointer<KioskWelcomeScreen> screen) {
    // The page is passed as a guarded pointer because it may be destroyed during the load; it is
    // checked again after the wait.
    const QPointer<CustomerInfoProvider> customers = screen ? screen->m_deps.customers : nullptr;
    if (!customers)
        co_return;
    co_await customers->getMerchantInfo();
    // The load announces nothing of its own.
    if (screen)
        screen->refreshTitle();
}

void KioskWelcomeScreen::refreshTitle() {
    const QString name =
        m_deps.customers ? m_deps.customers->merchantInfo().merchantName : QString();
    m_title->setText(kioskWelcomeTitle(name));
}

void KioskWelcomeScreen::refreshColours() {
    const QColor brand = ui::color(m_brand ? m_brand->brandColor() : 0xFFFF5722);
    // The selector limits the white background and the rounding to the pill; a bare rule would
    // also reach the two labels inside it.
    m_pill->setStyleSheet(QStringLiteral("QLabel#kioskTapToStart { background: white; "
                                         "border-radius: 28px; }"));
    m_pillText->setStyleSheet(
        QStringLiteral("color: %1; font-size: 20px; font-weight: 700;").arg(brand.name()));
    ui::setIcon(m_pillArrow, ui::Icon::ArrowForward, brand, 22);
    // The gradient is not a style sheet: paintEvent reads the brand colour itself and needs a
    // repaint to pick up the new one.
    update();
}

void KioskWelcomeScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The fallback must match the one in refreshColours, or the pill's text and the background
    // would differ when there is no brand provider.
    const QColor brand = ui::color(m_brand ? m_brand->brandColor() : 0xFFFF5722);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.0, brand);
    gradient.setColorAt(1.0, towardWhite(brand, 0.35));
    painter.fillRect(rect(), gradient);
}

void KioskWelcomeScreen::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // A press that is dragged off the page and released outside it starts nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The menu opens once the tap has been delivered: it may replace this very page.
    if (m_startOrder) {
        // The queued call carries its own copy, so the function stays valid even if it destroys
        // this page while it runs. If the page is gone before delivery, the call is dropped.
        const std::function<void()> start = m_startOrder;
        QMetaObject::invokeMethod(this, [start] { start(); }, Qt::QueuedConnection);
    }
}

} // namespace view

#include "moc_kiosk_welcome_screen.cpp"
