/*
 * Collects an email address, checks it and awaits a send callback while the dialog is locked. The
 * Send button and the Return key both lead to submit(), which reports a bad address through
 * setError() and switches the controls through setSending(). m_sending blocks a second submit and,
 * by way of mayCloseByKey(), Escape. m_result is written before dismiss(), because closed() is
 * emitted inside that call and a waiter may read result() right then.
 */
#include "view/checkout/email_receipt_dialog.h"

#include "providers/checkout/payment_rules.h"
#include "ui/loading_view.h"
#include "ui/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace view {

using constants::ConstantColors;

// A tap on the barrier does nothing, while Escape closes the dialog unless a send is running;
// m_result then keeps its initial false.
EmailReceiptDialog::EmailReceiptDialog(QWidget* window, Send send,
                                       std::function<void(QString)> onSent, bool phone)
    : CheckoutOverlay(window, Frame{.widthShare = phone ? 0.9 : 0.35, .closeOnBarrier = false})
    , m_sendCallback(std::move(send))
    , m_onSent(std::move(onSent)) {
    setObjectName(QStringLiteral("emailReceiptDialog"));
    auto* title = new QLabel(QStringLiteral("Email receipt"), card());
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    content()->addWidget(title);
    auto* hint =
        new QLabel(QStringLiteral("Send this receipt to a customer email address."), card());
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;")
                            .arg(ui::color(ConstantColors::paragraphGrey).name()));
    content()->addWidget(hint);

    auto* label = new QLabel(QStringLiteral("Customer email"), card());
    label->setStyleSheet(QStringLiteral("font-size: 13px;"));
    content()->addWidget(label);
    m_field = new QLineEdit(card());
    m_field->setObjectName(QStringLiteral("emailField"));
    m_field->setPlaceholderText(QStringLiteral("name@example.com"));
    // A hint for input methods such as on-screen keyboards; a hardware keyboard can still type
    // anything, so submit() checks the text.
    m_field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px;"
                                          " padding: 10px; font-size: 15px; }")
                               .arg(ui::color(ConstantColors::borderGrey).name()));
    content()->addWidget(m_field);
    m_error = new QLabel(card());
    m_error->setObjectName(QStringLiteral("emailError"));
    m_error->setStyleSheet(QStringLiteral("color: #D32F2F; font-size: 12px;"));
    m_error->hide();
    content()->addWidget(m_error);
    m_progress = new ui::SmallSpinner(ui::color(ConstantColors::primaryOrange), 20, card());
    m_progress->hide();
    content()->addWidget(m_progress, 0, Qt::AlignHCenter);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), card());
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setFlat(true);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 14px; font-size: 15px; }"));
    m_sendButton = new QPushButton(QStringLiteral("Send"), card());
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 18px;"
                       " padding: 8px 22px; font-size: 15px; }"
                       "QPushButton:disabled { background: #FFAB91; }")
            .arg(ui::color(ConstantColors::primaryOrange).name()));
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(m_cancel);
    actions->addWidget(m_sendButton);
    content()->addLayout(actions);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_result = false;
        dismiss();
    });
    connect(m_sendButton, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    // textEdited comes from the user's typing and not from setText(), so the old error goes with
    // the first edit.
    connect(m_field, &QLineEdit::textEdited, this, [this] {
        if (m_error->isVisible())
            setError(QString());
    });
    m_field->setFocus();
}

QString EmailReceiptDialog::errorText() const {
    // isVisible() is also false while the dialog itself is not shown, so the text is empty then
    // too.
    return m_error->isVisible() ? m_error->text() : QString();
}

void EmailReceiptDialog::setError(const QString& text) {
    m_error->setText(text);
    // An empty text hides the label, and place() then fits the card to the height that is left.
    m_error->setVisible(!text.isEmpty());
    place();
}

void EmailReceiptDialog::setSending(bool sending) {
    m_sending = sending;
    m_field->setEnabled(!sending);
    m_cancel->setEnabled(!sending);
    m_sendButton->setEnabled(!sending);
    m_sendButton->setText(sending ? QStringLiteral("…") : QStringLiteral("Send"));
    m_progress->setVisible(sending);
    place();
}

QCoro::Task<void> EmailReceiptDialog::submit() {
    if (m_sending)
        co_return;
    const QString address = m_field->text().trimmed();
    // Tested after trimming, so a field with only spaces gets kEnterAddress and not
    // kInvalidAddress.
    if (address.isEmpty()) {
        setError(kEnterAddress);
        co_return;
    }
    if (!checkout::looksLikeEmail(address)) {
        setError(kInvalidAddress);
        co_return;
    }
    setError(QString());
    setSending(true);
    QPointer<EmailReceiptDialog> self(this);
    // The copy lives in the coroutine's frame, so the callable outlasts the wait even if the
    // dialog is deleted meanwhile.
    Send send = m_sendCallback;
    bool sent = false;
    try {
        sent = co_await send(address);
    } catch (const std::exception&) {
        // A throwing send counts as a failed one: the dialog unlocks and stays open with the typed
        // address for another try.
        sent = false;
    }
    // The dialog may have been deleted or closed during the wait; past this point its members are
    // used.
    if (!self || isClosing())
        co_return;
    setSending(false);
    if (sent) {
        m_result = true;
        if (m_onSent)
            m_onSent(address);
        dismiss();
    }
}

} // namespace view

#include "moc_email_receipt_dialog.cpp"
