/*
 * Shows the customer that the order was placed, with its number and the total paid, then returns
 * the kiosk to its welcome page. The constructor builds the whole page once and starts a timer.
 * The button and the timer both lead to newOrder(), where a flag lets the return happen a single
 * time, whichever comes first.
 */
#include "view/kiosk/kiosk_confirmation_screen.h"

#include "providers/kiosk/kiosk_shell_state.h"
#include "ui/styles.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace view {

namespace {
constexpr quint32 kConfirmationGreen = 0xFF67C23A;
}

// Number and total are shown exactly as passed, so the caller supplies the total already formatted
// with its currency. The shell must not be null, as its colour and timers are read here.
KioskConfirmationScreen::KioskConfirmationScreen(KioskAppRoot* shell, QString orderNumber,
                                                 QString total, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell) {
    setObjectName(QStringLiteral("kioskConfirmationPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#kioskConfirmationPage { background: #F5F6F8; }"));
    // Read once: a brand colour that changes while this page is open is not picked up.
    const QString brand = ui::color(shell->brandColor().brandColor()).name();
    const QString green = ui::color(kConfirmationGreen).name();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(16, 24, 16, 24);
    page->setSpacing(14);
    page->addStretch(1);
    auto* check = new QLabel;
    check->setPixmap(kioskGlyph(KioskGlyph::Check, QColor(green), 56));
    check->setAlignment(Qt::AlignCenter);
    // The fixed size of 110 and the radius of 55, half of it, turn the label's background into a
    // circle.
    check->setFixedSize(110, 110);
    check->setStyleSheet(QStringLiteral("background: #EAF7E2; border-radius: 55px;"));
    page->addWidget(check, 0, Qt::AlignHCenter);
    auto* thanks = new QLabel(QStringLiteral("Thank You!"));
    thanks->setAlignment(Qt::AlignCenter);
    thanks->setStyleSheet(QStringLiteral("font-size: 34px; font-weight: 700; color: %1;").arg(green));
    page->addWidget(thanks);
    auto* placed = new QLabel(QStringLiteral("Your order has been placed successfully."));
    placed->setAlignment(Qt::AlignCenter);
    placed->setWordWrap(true);
    placed->setStyleSheet(QStringLiteral("font-size: 17px; color: #475467;"));
    page->addWidget(placed);

    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("kioskConfirmationCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#kioskConfirmationCard { background: white; border-radius: 20px; }"));
    card->setMaximumWidth(420);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 20);
    const auto caption = [](const QString& text) {
        auto* label = new QLabel(text);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("font-size: 14px; color: #667085;"));
        return label;
    };
    column->addWidget(caption(QStringLiteral("Order Number")));
    m_number = new QLabel(orderNumber);
    m_number->setObjectName(QStringLiteral("kioskOrderNumber"));
    m_number->setAlignment(Qt::AlignCenter);
    m_number->setStyleSheet(
        QStringLiteral("font-size: 40px; font-weight: 800; color: %1;").arg(brand));
    column->addWidget(m_number);
    column->addSpacing(8);
    column->addWidget(caption(QStringLiteral("Total Paid")));
    m_total = new QLabel(total);
    m_total->setObjectName(QStringLiteral("kioskTotalPaid"));
    m_total->setAlignment(Qt::AlignCenter);
    m_total->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700; color: #101828;"));
    column->addWidget(m_total);
    page->addWidget(card, 0, Qt::AlignHCenter);

    auto* again = new QPushButton(QStringLiteral("Start New Order"));
    again->setObjectName(QStringLiteral("kioskStartNewOrder"));
    again->setCursor(Qt::PointingHandCursor);
    again->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                        "color: %1; font-size: 18px; font-weight: 700; "
                                        "padding: 12px; }")
                             .arg(brand));
    connect(again, &QPushButton::clicked, this, &KioskConfirmationScreen::newOrder);
    m_newOrder = again;
    page->addWidget(again, 0, Qt::AlignHCenter);
    page->addStretch(1);

    // A timer factory in the shell's dependencies takes precedence; the real timers are the
    // fallback when none is set.
    const KioskTimerFactory timers =
        shell->deps().timers ? shell->deps().timers : realKioskTimers();
    m_autoReturn = timers();
    // The callback holds a guarded pointer, so a timer that fires after the page was destroyed
    // finds null and does nothing.
    const QPointer<KioskConfirmationScreen> self(this);
    m_autoReturn->start(kAutoReturn, [self] {
        // The page may have left the navigator while its object still exists; indexOf() then gives
        // -1 and the return is skipped, so an order started since is not interrupted. Being
        // anywhere in the stack is enough, the page need not be on top.
        if (self && self->m_shell && self->m_shell->navigator()->indexOf(self) >= 0)
            self->newOrder();
    });
}

// Needs no null check, as the constructor always creates the label.
QString KioskConfirmationScreen::orderNumberText() const {
    return m_number->text();
}

QString KioskConfirmationScreen::totalText() const {
    return m_total->text();
}

void KioskConfirmationScreen::newOrder() {
    // Cancelled first, so that after a tap on the button the pending timer does not act on the
    // next customer's pages.
    m_autoReturn->cancel();
    if (m_done || !m_shell)
        return;
    // Set before the pages are replaced, so a further call arriving during or after that stops at
    // the check above.
    m_done = true;
    // The cart went with the placed order; only the pages are replaced.
    m_shell->showWelcomeAlone();
}

} // namespace view

#include "moc_kiosk_confirmation_screen.cpp"
