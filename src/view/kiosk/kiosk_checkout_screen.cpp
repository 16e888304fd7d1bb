/*
 * Builds the kiosk's checkout page, keeps it in step with the order, and hands the order over for
 * payment. The constructor lays out the fixed frame once: top bar, order type selector, summary
 * card, payment holder and button. refresh() then swaps in newly built summary and payment bodies,
 * and runs again whenever the order or the brand colour changes. After the first event loop turn
 * loadKioskCheckout fetches the payment options if none are held, reads the kiosk's payment code
 * and refreshes again. resolveDefaultOption() ties that code to a held option, and both the
 * button's state and continueToPayment() depend on its answer.
 */
#include "view/kiosk/kiosk_checkout_screen.h"

#include "data/kiosk_mode_store.h"
#include "model/html_entities.h"
#include "model/money.h"
#include "providers/kiosk/kiosk_order_rules.h"
#include "providers/kiosk/kiosk_shell_state.h"
#include "providers/order/order_provider.h"
#include "ui/icons.h"
#include "ui/styles.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_glyphs.h"
#include "view/kiosk/kiosk_order_type_selector.h"
#include "view/kiosk/kiosk_processing_screen.h"
#include "view/kiosk/kiosk_staff_exit_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace view {

namespace {

constexpr quint32 kCheckoutExitColour = 0xFF98A2B3;
// Upper limit for the column's width; narrower windows shrink the column instead.
constexpr int kCheckoutColumnWidth = 560;

// The transparent background is appended to the caller's style, so that style must end with a
// semicolon or the two declarations would run together.
QLabel* checkoutText(const QString& value, const QString& style) {
    auto* label = new QLabel(value);
    label->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    label->setWordWrap(true);
    return label;
}

QFrame* checkoutRule() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #EAECF0;"));
    return line;
}

// Label and value are also kept as dynamic properties, which is where totalsLines() reads them, so
// a change in the row's inner layout does not affect that method.
QWidget* checkoutTotalRow(const QString& label, const QString& value, bool emphasised, const QString& brand) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("kioskTotalRow"));
    row->setProperty("label", label);
    row->setProperty("value", value);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    const QString style = emphasised
                              ? QStringLiteral("font-size: 20px; font-weight: 700; color: #101828;")
                              : QStringLiteral("font-size: 15px; color: #344054;");
    layout->addWidget(checkoutText(label, style), 1);
    auto* amount = checkoutText(value, emphasised ? QStringLiteral("font-size: 20px; font-weight: 700; color: %1;")
                                                .arg(brand)
                                          : style);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(amount);
    return row;
}

// Replaces a rebuilt part of the page; the old one goes once the current event is over.
void swapCheckoutBody(QVBoxLayout* layout, QWidget*& body, QWidget* fresh) {
    // The body is null on the first call. Later the old one must be hidden as well as taken out of
    // the layout, because it stays a child of the card until its deferred deletion and would
    // otherwise still be painted beside the new one.
    if (body) {
        layout->removeWidget(body);
        body->hide();
        body->deleteLater();
    }
    // body is a reference to the caller's member, so from here on the text readers search the new
    // widgets and not the ones waiting for deletion.
    body = fresh;
    layout->addWidget(fresh);
}

} // namespace

// The parentheses go around currency and amount together: "$", 3 and true give "($3.00)", while
// 12.5 without a deduction gives "$12.50". The currency is used as it comes, so callers decode its
// HTML entities first.
QString kioskMoneyText(const QString& currency, double amount, bool isDeduction) {
    const QString shown = currency + model::fixedDecimals(amount, 2);
    return isDeduction ? QLatin1Char('(') + shown + QLatin1Char(')') : shown;
}

// The shell must not be null, since its dependencies are read in the initialiser list. Afterwards
// it is held through a QPointer, which is why later code tests m_shell before using it.
KioskCheckoutScreen::KioskCheckoutScreen(KioskAppRoot* shell, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_deps(shell->deps()) {
    setObjectName(QStringLiteral("kioskCheckoutPage"));
    // A plain QWidget subclass paints a style sheet background just when this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#kioskCheckoutPage { background: #F5F6F8; }"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("kioskTopBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#kioskTopBar { background: white; }"));
    bar->setFixedHeight(64);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 12, 0);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("kioskBack"));
    ui::setIcon(back, ui::Icon::ArrowBack, QColor(0x10, 0x18, 0x28), 28);
    back->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: 26px; color: #101828; }"));
    back->setFixedSize(48, 48);
    // closeTopPage() acts on whichever page is on top, so the handler first makes sure that is
    // this one; a late tap would otherwise close a page opened above it.
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_shell && m_shell->navigator()->currentWidget() == this)
            m_shell->closeTopPage();
    });
    barRow->addWidget(back);
    barRow->addStretch(1);
    barRow->addWidget(checkoutText(QStringLiteral("CHECKOUT"),
                           QStringLiteral("font-size: 20px; font-weight: 700; color: #101828; "
                                          "letter-spacing: 2px;")));
    barRow->addStretch(1);
    barRow->addWidget(new KioskStaffExitButton(m_deps, shell->onExit(), kCheckoutExitColour));
    page->addWidget(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget;
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(16, 24, 16, 24);
    auto* columnHolder = new QWidget;
    columnHolder->setMaximumWidth(kCheckoutColumnWidth);
    auto* column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Stretches of 1, 100 and 1 give the column nearly the full width until it reaches its
    // maximum; the outer stretches then share what is left and centre it. With 728 pixels
    // available the column takes 560 and each side gets about 84.
    centre->addStretch(1);
    centre->addWidget(columnHolder, 100);
    centre->addStretch(1);
    scroll->setWidget(content);
    page->addWidget(scroll, 1);

    const QString heading = QStringLiteral("font-size: 17px; font-weight: 700; color: #101828;");
    column->addWidget(checkoutText(QStringLiteral("Order Type"), heading));
    m_selector = new KioskOrderTypeSelector(shell);
    column->addWidget(m_selector, 0, Qt::AlignLeft);

    m_summary = new QFrame;
    m_summary->setObjectName(QStringLiteral("kioskSummaryCard"));
    m_summary->setStyleSheet(
        QStringLiteral("#kioskSummaryCard { background: white; border-radius: 16px; }"));
    // The heading is a fixed first item in this layout. rebuildSummary() replaces just the body
    // below it.
    m_summaryLayout = new QVBoxLayout(m_summary);
    m_summaryLayout->setContentsMargins(20, 18, 20, 18);
    m_summaryLayout->addWidget(checkoutText(QStringLiteral("Order Summary"), heading));
    column->addWidget(m_summary);

    column->addWidget(checkoutText(QStringLiteral("Payment Method"), heading));
    m_payment = new QWidget;
    // Holds one child at a time: the progress bar, the missing-method text or the payment card, as
    // refresh() decides.
    m_paymentLayout = new QVBoxLayout(m_payment);
    m_paymentLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_payment);

    m_continue = new QPushButton(QStringLiteral("Continue to Payment"));
    // The arrow after the words.
    m_continue->setLayoutDirection(Qt::RightToLeft);
    ui::setIcon(m_continue, ui::Icon::ArrowForward, Qt::white, 20);
    m_continue->setObjectName(QStringLiteral("kioskContinueToPayment"));
    m_continue->setMinimumHeight(56);
    m_continue->setCursor(Qt::PointingHandCursor);
    connect(m_continue, &QPushButton::clicked, this, &KioskCheckoutScreen::continueToPayment);
    column->addWidget(m_continue);
    column->addStretch(1);

    // Cart, totals and payment options all come from the order provider, so its one signal covers
    // every change of them. Without a provider the page still works, with an empty summary and the
    // button off.
    if (m_deps.order)
        connect(m_deps.order, &OrderProvider::changed, this, &KioskCheckoutScreen::refresh);
    connect(&shell->brandColor(), &KioskBrandColorProvider::changed, this,
            &KioskCheckoutScreen::refresh);
    // Has to follow the creation of both layouts and the button, which refresh() uses without null
    // checks. This first pass shows the progress bar, because m_isLoadingPayment starts out true.
    refresh();
    // The payment method is read once the page has been shown.
    QTimer::singleShot(0, this, [this] {
        // The page goes in as a QPointer, since it can be closed while the coroutine is suspended.
        QCoro::connect(loadKioskCheckout(QPointer<KioskCheckoutScreen>(this), m_deps.order), this,
                       [] {});
    });
}

// A free function with its guarded pointers taken by value: they live in the coroutine's frame and
// turn null when the page or the provider is destroyed, where a captured "this" would dangle after
// the await.
QCoro::Task<void> loadKioskCheckout(QPointer<KioskCheckoutScreen> screen,
                                    QPointer<OrderProvider> order) {
    if (!screen || !order)
        co_return;
    // Options that are already held are used again, so reopening the page then needs no request.
    if (order->paymentOptionsList().isEmpty())
        co_await order->getPaymentOptionsList(false);
    // The page may have gone during the await, so it is checked again before its members are
    // touched.
    if (!screen)
        co_return;
    const QString code = KioskModeStore::getDefaultPaymentCode();
    // An empty code becomes nullopt and does not stay an empty string; otherwise
    // resolveDefaultOption() would match an option that has no code, as that one is compared as an
    // empty string too.
    screen->m_kioskPaymentCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    // Cleared before the refresh, which would otherwise go on showing the progress bar.
    screen->m_isLoadingPayment = false;
    screen->refresh();
}

// Gives nullopt while the code is unread or unset, without an order provider, or when no held
// option has the code. The first match wins, and it is returned as a copy, so a later change of
// the list does not affect the caller.
std::optional<model::PaymentOptionModel> KioskCheckoutScreen::resolveDefaultOption() const {
    if (!m_kioskPaymentCode || !m_deps.order)
        return std::nullopt;
    for (const model::PaymentOptionModel& option : m_deps.order->paymentOptionsList())
        if (option.paymentCode.value_or(QString()) == *m_kioskPaymentCode)
            return option;
    return std::nullopt;
}

// Rebuilds both bodies from the current state instead of patching widgets, so it can be called at
// any time after construction and as often as needed.
void KioskCheckoutScreen::refresh() {
    rebuildSummary();
    // The fixed colour steps in when the shell is already gone. name() turns the colour into the
    // text form that style sheets take.
    const QString brand = ui::color(m_shell ? m_shell->brandColor().brandColor() : 0xFFFF5722).name();
    const std::optional<model::PaymentOptionModel> option = resolveDefaultOption();
    // Two waits count as loading: the page's own, until the kiosk's code has been read, and any
    // fetch the provider is running.
    const bool loading =
        m_isLoadingPayment || (m_deps.order && m_deps.order->isPaymentOptionsLoading());
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("kioskPaymentMethod"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // Loading is tested first. Until the code is read no option can resolve, and the page would
    // briefly tell the customer that no payment method is set up.
    if (loading) {
        auto* busy = new QProgressBar;
        // An equal minimum and maximum of 0 makes Qt show a moving busy bar without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedHeight(6);
        layout->addWidget(busy);
    } else if (!option) {
        QLabel* missing = checkoutText(kNoPaymentMethod, QStringLiteral("font-size: 15px; color: #667085;"));
        // The same object name is used for the card's label below, so paymentText() finds
        // whichever of the two is shown.
        missing->setObjectName(QStringLiteral("kioskPaymentText"));
        missing->setAlignment(Qt::AlignCenter);
        layout->addWidget(missing);
    } else {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("kioskPaymentCard"));
        card->setStyleSheet(QStringLiteral("#kioskPaymentCard { background: white; border: 2px solid "
                                           "%1; border-radius: 14px; }")
                                .arg(brand));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 14, 16, 14);
        auto* cardIcon = new QLabel;
        cardIcon->setPixmap(kioskGlyph(KioskGlyph::Card, QColor(brand), 28));
        row->addWidget(cardIcon);
        // A missing and an empty name both fall back to "Card Payment". The dereference in the
        // other branch is valid because a name that is not empty must be present.
        const QString name = option->paymentName.value_or(QString()).isEmpty()
                                 ? QStringLiteral("Card Payment")
                                 : model::decodeHtmlEntities(*option->paymentName);
        QLabel* label = checkoutText(name, QStringLiteral("font-size: 16px; font-weight: 600; color: #101828;"));
        label->setObjectName(QStringLiteral("kioskPaymentText"));
        row->addWidget(label, 1);
        auto* checkIcon = new QLabel;
        checkIcon->setPixmap(kioskGlyph(KioskGlyph::Check, QColor(brand), 24));
        row->addWidget(checkIcon);
        layout->addWidget(card);
    }
    swapCheckoutBody(m_paymentLayout, m_paymentBody, body);

    // A missing order provider counts as an empty cart, which also keeps the button off.
    const bool cartEmpty = !m_deps.order || m_deps.order->onlineCartItems().isEmpty();
    // An empty cart has nothing to pay for: the button stays off until a line is there.
    m_continue->setEnabled(option.has_value() && !cartEmpty);
    m_continue->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                       "14px; font-size: 18px; font-weight: 700; }"
                       "QPushButton:disabled { background: #D0D5DD; color: #F9FAFB; }")
            .arg(brand));
}

// Only formats: each figure is taken from the order provider, its totals or kiosk::lineTotal, and
// nothing is added up here. Without an order the new body stays empty but still replaces the old
// one, so no outdated lines remain.
void KioskCheckoutScreen::rebuildSummary() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("kioskSummaryBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(8);
    if (m_deps.order) {
        const OrderProvider& order = *m_deps.order;
        const model::OnlineCartTotal& totals = order.onlineCartTotal();
        // Decoded once here, as every amount below is built with it.
        const QString curr = model::decodeHtmlEntities(totals.curr);
        const QString brand =
            ui::color(m_shell ? m_shell->brandColor().brandColor() : 0xFFFF5722).name();
        const QList<model::OnlineCartItem>& lines = order.onlineCartItems();
        for (int i = 0; i < lines.size(); ++i) {
            const model::OnlineCartItem& line = lines[i];
            if (i > 0)
                layout->addWidget(checkoutRule());
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("kioskSummaryRow"));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto* left = new QVBoxLayout;
            // Quantity 2 of "Pizza" with the size words "Large" reads "2x Pizza (Large)"; without
            // size words the parentheses are left out.
            QString name = QString::number(line.qty) + QStringLiteral("x ") +
                           model::decodeHtmlEntities(line.itemName);
            if (!line.sizeWords.isEmpty())
                name += QStringLiteral(" (") + line.sizeWords + QLatin1Char(')');
            QLabel* title = checkoutText(name, QStringLiteral("font-size: 15px; font-weight: 600; color: #101828;"));
            // summaryLines() finds the titles by this name. The add-on labels below go without it
            // and so do not appear in its result.
            title->setObjectName(QStringLiteral("kioskSummaryLine"));
            left->addWidget(title);
            // Add-ons show a quantity and a name but no amount of their own; the one amount per
            // cart line is the line total on the right.
            for (const model::OnlineCartSubItem& addon : line.subItem)
                left->addWidget(checkoutText(QStringLiteral("+ ") + addon.addonQty + QStringLiteral(" x ") +
                                         model::decodeHtmlEntities(addon.addonName),
                                     QStringLiteral("font-size: 13px; color: #667085;")));
            rowLayout->addLayout(left, 1);
            QLabel* amount = checkoutText(kioskMoneyText(curr, kiosk::lineTotal(line)),
                                  QStringLiteral("font-size: 15px; font-weight: 600; color: #101828;"));
            amount->setAlignment(Qt::AlignRight | Qt::AlignTop);
            rowLayout->addWidget(amount);
            layout->addWidget(row);
        }
        layout->addWidget(checkoutRule());
        layout->addWidget(checkoutTotalRow(QStringLiteral("Food Total"), kioskMoneyText(curr, order.foodTotal()),
                                   false, brand));
        // Deductions appear just when above 0. A lessVoucher of 3 with a discountedAmount of 0
        // gives "Less Voucher ($3.00)" and no discount row.
        if (totals.lessVoucher > 0)
            layout->addWidget(checkoutTotalRow(QStringLiteral("Less Voucher"),
                                       kioskMoneyText(curr, totals.lessVoucher, true), false, brand));
        if (totals.discountedAmount > 0)
            layout->addWidget(checkoutTotalRow(order.merchantDiscountLabel(),
                                       kioskMoneyText(curr, totals.discountedAmount, true), false,
                                       brand));
        layout->addWidget(checkoutRule());
        layout->addWidget(
            checkoutTotalRow(QStringLiteral("Subtotal"), kioskMoneyText(curr, totals.subtotal), false, brand));
        // Without this row the panel would not add up to the total when packaging is charged.
        if (totals.merchantPackagingCharge > 0)
            layout->addWidget(checkoutTotalRow(QStringLiteral("Packaging charge"),
                                       kioskMoneyText(curr, totals.merchantPackagingCharge), false,
                                       brand));
        // Unlike the deductions and the packaging, tax has no condition, so a zero amount is shown
        // too. The label from the totals is used when there is one.
        layout->addWidget(checkoutTotalRow(totals.taxLabel.isEmpty() ? QStringLiteral("Tax")
                                                             : model::decodeHtmlEntities(totals.taxLabel),
                                   kioskMoneyText(curr, totals.taxableTotal), false, brand));
        layout->addWidget(checkoutRule());
        layout->addWidget(
            checkoutTotalRow(QStringLiteral("Total"), kioskMoneyText(curr, totals.total), true, brand));
    }
    swapCheckoutBody(m_summaryLayout, m_summaryBody, body);
}

// Reads the texts back from the widgets, so the result is what the customer sees and not what the
// order holds at that moment.
QStringList KioskCheckoutScreen::summaryLines() const {
    QStringList shown;
    if (!m_summaryBody)
        return shown;
    for (const QLabel* label : m_summaryBody->findChildren<QLabel*>(QStringLiteral("kioskSummaryLine")))
        shown << label->text();
    return shown;
}

QStringList KioskCheckoutScreen::totalsLines() const {
    QStringList shown;
    if (!m_summaryBody)
        return shown;
    // Each entry joins the two properties with a space, as in "Total $17.50".
    for (const QWidget* row : m_summaryBody->findChildren<QWidget*>(QStringLiteral("kioskTotalRow")))
        shown << row->property("label").toString() + QLatin1Char(' ') +
                     row->property("value").toString();
    return shown;
}

QString KioskCheckoutScreen::paymentText() const {
    if (!m_paymentBody)
        return QString();
    // While the progress bar is up no label has this name, and the result is an empty string.
    const auto* label = m_paymentBody->findChild<QLabel*>(QStringLiteral("kioskPaymentText"));
    return label ? label->text() : QString();
}

void KioskCheckoutScreen::continueToPayment() {
    // A second tap reaches a page that is no longer on top: the processing page already runs.
    if (!m_shell || !m_deps.order || m_shell->navigator()->currentWidget() != this)
        return;
    // Resolved anew, not inferred from the button's state: this method is public and can be called
    // without a click.
    const std::optional<model::PaymentOptionModel> option = resolveDefaultOption();
    if (!option || m_deps.order->onlineCartItems().isEmpty())
        return;
    // The processing page is given just the shell, so the choice has to be on the order before
    // that page is built. The code cannot be empty here, since the option matched a code that is
    // not.
    m_deps.order->setSelectedPaymentOptionCode(option->paymentCode.value_or(QString()));
    m_shell->pushPage(new KioskProcessingScreen(m_shell));
}

} // namespace view

#include "moc_kiosk_checkout_screen.cpp"
