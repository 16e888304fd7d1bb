#include "view/split_bill/split_share_dialog.h"

#include "providers/order/order_provider.h"
#include "ui/common_helper.h"
#include "ui/styles.h"
#include "view/checkout/amount_box.h"
#include "view/checkout/payment_method_grid.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcSplitDialog, "pos.view.split_dialog")

namespace view {

using constants::ConstantColors;

namespace {
constexpr quint32 kAmountText = 0xFF475467;
constexpr quint32 kGreyBorder = 0x80808080;
} // namespace

SplitPaymentDialog::SplitPaymentDialog(QWidget* window,
                                       std::shared_ptr<const CheckoutContext> context,
                                       QString currencySign, bool isOfflineMode, split::Cents due,
                                       bool phone)
    : CheckoutOverlay(window, Frame{.widthShare = phone ? 0.95 : 0.5})
    , m_context(std::move(context))
    , m_sign(std::move(currencySign))
    , m_due(due) {
    setObjectName(QStringLiteral("splitPaymentDialog"));
    OrderProvider& order = *m_context->order;

    m_methods = PaymentMethodGrid::addWithHeading(*this, m_context, QStringLiteral("Split payment"),
                                                  QStringLiteral("splitPaymentTitle"),
                                                  isOfflineMode, phone);

    m_dueBox = new AmountBox(QStringLiteral("Total due"), m_sign + split::centsText(due), kGreyBorder,
                          kAmountText, phone, card());
    m_dueBox->setObjectName(QStringLiteral("splitDueBox"));
    content()->addWidget(m_dueBox);
    m_received = new EditableAmountBox(QStringLiteral("Received"), double(due) / 100.0,
                                       ConstantColors::successGreen, {}, card());
    m_received->field()->setText(split::centsText(due));
    content()->addWidget(m_received);

    const PaymentMethodGrid::Buttons buttons =
        PaymentMethodGrid::addCloseAndConfirm(*this, m_context, [this] { confirm(); });
    m_close = buttons.close;
    m_confirm = buttons.confirm;

    connect(&order, &OrderProvider::changed, this, [this] { refresh(); });
    if (order.paymentOptionsList().isEmpty()) {
        auto fetch = m_context->services.getPaymentOptionsList;
        QCoro::connect(fetch(false), this, [] {});
    }
    refresh();
}

QLineEdit* SplitPaymentDialog::receivedField() const {
    return m_received->field();
}

QList<QPushButton*> SplitPaymentDialog::methodTiles() const {
    return m_methods->tiles();
}

QString SplitPaymentDialog::selectedCode() const {
    return m_context->order->selectedPaymentOptionCode();
}

void SplitPaymentDialog::refresh() {
    if (isClosing())
        return;
    m_methods->refresh();
    const bool card = selectedCode() == split::kCardCode;
    m_dueBox->setVisible(card);
    m_received->setVisible(!card);
    place();
}

void SplitPaymentDialog::confirm() {
    // One Confirm: the dialog is already going once one passed.
    if (isClosing() || m_accepted)
        return;
    m_context->feedback->playSound(feedback::Sound::Button);
    const split::ShareConfirm check =
        split::checkShareConfirm(receivedField()->text(), m_due, selectedCode(),
                                 m_context->order->paymentOptionsList().isEmpty());
    if (check.refusal) {
        m_context->feedback->playSound(feedback::Sound::Failure);
        m_context->feedback->showMsg(*check.refusal);
        return;
    }
    m_accepted = check;
    dismiss();
}

QCoro::Task<std::optional<split::SplitShareDialog::Paid>>
SplitShareDialogRunner::payShare(split::ShareAsk ask) {
    // Nothing of this object is read after the first wait: its screen may go meanwhile.
    const Deps deps = m_deps;
    const split::Cents due = ask.due;
    QWidget* window = deps.window ? deps.window() : nullptr;
    // One dialog at a time; one that is closing no longer counts.
    if (!window || !deps.context || openDialog())
        co_return std::nullopt;
    std::shared_ptr<const CheckoutContext> context = deps.context;
    auto* dialog = new SplitPaymentDialog(window, context, deps.currencySign, ask.queued, due,
                                          deps.phone && deps.phone());
    m_open = dialog;
    std::optional<split::ShareConfirm> accepted;
    QString code;
    // The dialog's answer is read the moment it closes, before it is deleted.
    QObject::connect(dialog, &CheckoutOverlay::closed, dialog, [dialog, &accepted, &code] {
        accepted = dialog->accepted();
        code = dialog->selectedCode();
    });
    co_await dialog->exec();
    if (!accepted)
        co_return std::nullopt;
    if (!accepted->card)
        co_return Paid{accepted->amount, code};
    feedback::UserFeedback* feedback = context->feedback;
    if (ask.queued) {
        feedback->playSound(feedback::Sound::Failure);
        feedback->showMsg(SplitPaymentDialog::kCardOffline);
        co_return std::nullopt;
    }
    const std::optional<QString> reference =
        deps.resolveCardCartId ? deps.resolveCardCartId(ask.cartKey) : std::nullopt;
    if (!reference || reference->isEmpty() || !deps.launchCardPayment) {
        feedback->playSound(feedback::Sound::Failure);
        feedback->showMsg(SplitPaymentDialog::kNoCardReference);
        co_return std::nullopt;
    }
    // Noted before the window opens: a till that dies while the guest pays still shows, when
    // the split is resumed, whose charge has no known result.
    if (deps.store)
        deps.store->savePendingCard(ask);
    // The paid address is written as the share the moment the page reaches it: a till that
    // stops before the answer is handled still knows the card was charged.
    model::SplitPaymentRecord atOnce;
    atOnce.personId = ask.personId;
    atOnce.personName = ask.personName;
    atOnce.amount = double(due) / 100.0;
    atOnce.paymentType = code;
    atOnce.paidAt = model::IsoDateTime::fromDateTime(QDateTime::currentDateTime());
    std::function<void()> paidAtOnce = [store = deps.store, ask, share = atOnce.toJson()] {
        if (store)
            store->recordCardPaidAtOnce(ask, share);
    };
    const bool paid =
        co_await deps.launchCardPayment(split::centsText(due), *reference, std::move(paidAtOnce));
    if (!paid) {
        if (deps.store)
            deps.store->clearPendingCard(ask.cartKey);
        co_return std::nullopt;
    }
    // A card share is what the card page charged: the due. The note goes with the share's own
    // write, so a till that dies in between still knows the card was charged.
    co_return Paid{due, code};
}

} // namespace view

#include "moc_split_share_dialog.cpp"
