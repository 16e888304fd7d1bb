#include "view/checkout/payment_dialog.h"

#include "data/signed_in_user.h"
#include "model/money.h"
#include "providers/checkout/payment_rules.h"
#include "providers/order/order_provider.h"
#include "ui/common_helper.h"
#include "ui/common_image.h"
#include "ui/loading_view.h"
#include "ui/styles.h"
#include "view/checkout/amount_box.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPaymentDialog, "pos.view.payment_dialog")

namespace view {

using constants::ConstantColors;

namespace {

int s_fetchesInFlight = 0;

constexpr quint32 kTileGreyText = 0xFF667085;
constexpr quint32 kTileBorder = 0xFFEAECF0;
constexpr quint32 kAmountText = 0xFF475467;
constexpr quint32 kGreyBorder = 0x80808080; // grey at 50 %

QPushButton* greyButton(const QString& text, std::function<void()> onTap) {
    return ui::CommonHelper::buttonPrimary(
        text, std::move(onTap), {.bgColor = 0x33808080, .fontColor = 0x80000000, .fontsize = 18});
}

} // namespace

int PaymentDialog::fetchesInFlight() {
    return s_fetchesInFlight;
}

PaymentDialog::PaymentDialog(QWidget* window, std::shared_ptr<const CheckoutContext> context,
                             bool isFromRetailHome, bool isOfflineMode, bool phone)
    : CheckoutOverlay(window, Frame{.widthShare = phone ? 1.0 : 0.5})
    , m_context(std::move(context))
    , m_isFromRetailHome(isFromRetailHome)
    , m_isOfflineMode(isOfflineMode)
    , m_phone(phone) {
    setObjectName(QStringLiteral("paymentDialog"));
    OrderProvider& order = *m_context->order;

    auto* title = new QLabel(QStringLiteral("Create payment"), card());
    title->setObjectName(QStringLiteral("paymentTitle"));
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600; color: %2;")
                             .arg(phone ? 20 : 26)
                             .arg(ui::color(ConstantColors::headingBlack).name()));
    content()->addWidget(title);

    m_methods = new QWidget(card());
    m_methods->setObjectName(QStringLiteral("paymentMethods"));
    content()->addWidget(m_methods);

    m_total =
        new AmountBox(QStringLiteral("Total due"), QString(), kGreyBorder, kAmountText, phone);
    m_total->setObjectName(QStringLiteral("totalDue"));
    m_total->setCursor(Qt::PointingHandCursor);
    connect(m_total, &AmountBox::tapped, this, [this] { tapTotal(); });
    m_payLeft =
        new AmountBox(QStringLiteral("Pay left"), QString(), kGreyBorder, kAmountText, phone);
    m_payLeft->setObjectName(QStringLiteral("payLeft"));
    m_change = new AmountBox(QStringLiteral("Change"), QString(), kGreyBorder, kAmountText, phone);
    m_change->setObjectName(QStringLiteral("change"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_total);
    row->addWidget(m_payLeft);
    if (!phone)
        row->addWidget(m_change);
    content()->addLayout(row);
    if (phone)
        content()->addWidget(m_change);

    QPointer<OrderProvider> watched(&order);
    m_received = new EditableAmountBox(
        QStringLiteral("Received"), order.amountDue(), ConstantColors::successGreen,
        [watched](const QString& text) {
            if (watched)
                watched->updatePaidAndChange(text);
        },
        card());
    content()->addWidget(m_received);

    m_closeButton = greyButton(QStringLiteral("Close"), [this] {
        m_context->feedback->playSound(feedback::Sound::Button);
        dismiss();
    });
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_confirm =
        ui::CommonHelper::buttonPrimary(QStringLiteral("Confirm"), [this] { confirm(); },
                                        {.bgColor = ConstantColors::successGreen, .fontsize = 18});
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_confirm);
    content()->addLayout(buttons);

    connect(&order, &OrderProvider::changed, this, [this] { refresh(); });
    refresh();
}

QLineEdit* PaymentDialog::receivedField() const {
    return m_received->field();
}

QString PaymentDialog::money(double amount) const {
    return m_context->order->currencySymbol() + model::fixedDecimals(amount, 2);
}

void PaymentDialog::refresh() {
    if (isClosing())
        return;
    const OrderProvider& order = *m_context->order;
    // The methods are asked for once per opening, and never while another dialog's ask runs; a
    // failed or empty answer is asked again at the next opening.
    if (order.paymentOptionsList().isEmpty() && !m_fetchAsked) {
        m_fetchAsked = true;
        if (s_fetchesInFlight == 0)
            fetchMethods();
    }
    // Only a method with a tile can be chosen: one the list or the form no longer offers is
    // dropped, and the redraw that the drop announces shows the rest.
    const QString chosen = order.selectedPaymentOptionCode();
    if (!chosen.isEmpty() &&
        !checkout::positionOfCode(
            checkout::offeredPaymentOptions(order.paymentOptionsList(), m_isOfflineMode), chosen)) {
        m_context->order->dropPaymentChoice();
        return;
    }
    rebuildMethods();
    m_total->setAmount(money(order.orderTotalModel().total.value_or(0.0)));
    m_payLeft->setAmount(money(order.amountDue()));
    m_change->setAmount(money(order.changeAmount()));
    const bool card = order.selectedPaymentOptionCode() == checkout::kCardPaymentCode;
    m_payLeft->setVisible(!card);
    m_change->setVisible(!card);
    m_received->setVisible(!card);
    place();
}

QCoro::Task<void> PaymentDialog::fetchMethods() {
    ++s_fetchesInFlight;
    struct Done {
        ~Done() { --s_fetchesInFlight; }
    } done;
    auto fetch = m_context->services.getPaymentOptionsList;
    const bool silent = false;
    try {
        co_await fetch(silent);
    } catch (const std::exception& error) {
        qCWarning(lcPaymentDialog) << "payment methods could not be fetched:" << error.what();
    }
}

void PaymentDialog::rebuildMethods() {
    const OrderProvider& order = *m_context->order;
    const QList<model::PaymentOptionModel> offered =
        checkout::offeredPaymentOptions(order.paymentOptionsList(), m_isOfflineMode);
    const QString selected = order.selectedPaymentOption().paymentCode.value_or(QString());
    QString key = order.isPaymentOptionsLoading() ? QStringLiteral("loading|") : QString();
    key += selected + u'|';
    for (const model::PaymentOptionModel& option : offered)
        key += option.paymentCode.value_or(QString()) + u'/' +
               option.paymentName.value_or(QString()) + u'/' +
               option.paymentLogo.value_or(QString()) + u';';
    if (key == m_methodsKey && m_methods->layout())
        return;
    m_methodsKey = key;

    delete m_methods->layout();
    qDeleteAll(m_methods->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    m_tiles.clear();

    // Two columns in both forms: a phone's row of tiles would run past the dialog's edge.
    auto* grid = new QGridLayout(m_methods);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(m_phone ? 8 : 10);
    if (order.isPaymentOptionsLoading()) {
        auto* spinner =
            new ui::SmallSpinner(ui::color(ConstantColors::primaryOrange), 24, m_methods);
        spinner->setObjectName(QStringLiteral("methodsSpinner"));
        grid->addWidget(spinner, 0, 0);
        return;
    }
    for (int i = 0; i < offered.size(); ++i) {
        const model::PaymentOptionModel option = offered.at(i);
        const bool chosen =
            !selected.isEmpty() && option.paymentCode.value_or(QString()) == selected;
        auto* tile = new QPushButton(m_methods);
        tile->setObjectName(QStringLiteral("methodTile"));
        tile->setProperty("paymentCode", option.paymentCode.value_or(QString()));
        tile->setProperty("selected", chosen);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setFixedHeight(m_phone ? 50 : 60);
        tile->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: %2; border-radius: 8px; }")
                .arg(chosen ? ui::color(ConstantColors::primaryOrange).name() : "white",
                     chosen ? QStringLiteral("none")
                            : "1px solid " + ui::color(kTileBorder).name()));
        auto* inside = new QHBoxLayout(tile);
        inside->setContentsMargins(12, 4, 12, 4);
        inside->setSpacing(10);
        const int logo = m_phone ? 25 : 28;
        inside->addWidget(ui::commonImage(option.paymentLogo.value_or(QString()), logo, logo, 4));
        auto* name = new QLabel(option.paymentName.value_or(QString()), tile);
        name->setObjectName(QStringLiteral("methodName"));
        name->setWordWrap(m_phone);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        name->setStyleSheet(
            QStringLiteral("color: %1; font-size: 15px; font-weight: 500; border: none;"
                           " background: transparent;")
                .arg(chosen ? QStringLiteral("white") : ui::color(kTileGreyText).name()));
        inside->addWidget(name, 1);
        connect(tile, &QPushButton::clicked, this, [this, option] { tapMethod(option); });
        grid->addWidget(tile, i / 2, i % 2);
        m_tiles.append(tile);
    }
}

void PaymentDialog::tapMethod(const model::PaymentOptionModel& option) {
    m_context->feedback->playSound(feedback::Sound::Button);
    const QList<model::PaymentOptionModel>& all = m_context->order->paymentOptionsList();
    // Positions count in the full list, also when the offline list is shown.
    const std::optional<int> position =
        checkout::positionOfCode(all, option.paymentCode.value_or(QString()));
    if (!position)
        return;
    m_context->services.selectPaymentOption(*position, option);
}

void PaymentDialog::tapTotal() {
    m_context->feedback->playSound(feedback::Sound::Button);
    const double total = m_context->order->orderTotalModel().total.value_or(0.0);
    // The field's change hands the text to the order state.
    receivedField()->setText(model::fixedDecimals(total, 2));
}

void PaymentDialog::confirm() {
    // A second Confirm, before the placement's loader covers the dialog, is dropped here; the
    // guard goes up before the phone form's wait for the next frame.
    if (m_placing)
        return;
    m_placing = true;
    if (m_phone)
        QTimer::singleShot(0, this, [this] { confirmNow(); });
    else
        confirmNow();
}

QCoro::Task<void> PaymentDialog::confirmNow() {
    QPointer<PaymentDialog> self(this);
    std::shared_ptr<const CheckoutContext> context = m_context;
    const OrderProvider& order = *context->order;
    context->feedback->playSound(feedback::Sound::Button);
    const checkout::ConfirmInput input{
        receivedField()->text(), order.orderTotalModel().total.value_or(0.0),
        !order.paymentOptionsList().isEmpty(), order.selectedPaymentOptionCode()};
    const checkout::ConfirmDecision decision = checkout::PaymentConfirmValidator::decide(input);
    if (const auto* refusal = std::get_if<checkout::RefuseConfirm>(&decision)) {
        if (refusal->message == checkout::PaymentConfirmValidator::kShort)
            qCDebug(lcPaymentDialog) << "in total not equal error: " << true;
        context->feedback->playSound(feedback::Sound::Failure);
        context->feedback->showMsg(refusal->message);
        m_placing = false;
        co_return;
    }

    const std::optional<model::UserDetailsModel> user =
        co_await signedin::readSignedInUser(context->userDetails);
    if (!self || !context->order) {
        co_return;
    }
    if (!user) {
        // Without a known user the routing cannot tell a local cart from a server one.
        context->feedback->playSound(feedback::Sound::Failure);
        context->feedback->showMsg(signedin::kUserUnreadable);
        m_placing = false;
        co_return;
    }
    const checkout::Route route = checkout::PaymentRouter::route(
        {.cartKeptLocally = context->order->shouldHandleCartLocally(*user),
         .offlineSwitch = context->offlineSwitch(),
         .connected = context->connected(),
         .isFromRetailHome = m_isFromRetailHome,
         .phoneForm = m_phone});
    checkout::PlacementRequest request;
    request.paymentProviderCode = context->order->selectedPaymentOptionCode();
    request.tableNo = context->tableNo();
    request.isFromRetailHome = route.isFromRetailHome;
    request.closePaymentDialog = [self] {
        if (self)
            self->dismiss();
    };
    checkout::CheckoutServices::Placement placement;
    switch (route.kind) {
    case checkout::PlacementKind::CompleteLocally:
        placement = context->services.completeOrderLocally;
        break;
    case checkout::PlacementKind::PlaceOfflineCashierOnly:
        placement = context->services.placeOrderOfflineCashierOnly;
        break;
    case checkout::PlacementKind::PlaceOrder:
        placement = context->services.placeOrder;
        break;
    }
    bool placed = false;
    try {
        placed = co_await placement(std::move(request));
    } catch (const std::exception& error) {
        qCWarning(lcPaymentDialog) << "placement failed:" << error.what();
    }
    if (self) {
        self->m_placing = false;
        qCDebug(lcPaymentDialog) << "placement ended; placed:" << placed;
    }
}

} // namespace view
