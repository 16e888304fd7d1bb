/*
 * Asks for staff credentials in a modal dialog and turns the outcome into one awaited bool. The
 * entry coroutine opens the dialog and waits on a relay object; submit() validates the input
 * locally and starts a second coroutine, which asks the verifier and then accepts the dialog or
 * shows an error. While a check runs, the submitting flag locks the inputs and blocks ordinary
 * closing, which only a forced cancel overrides. A separate answered flag makes sure the waiting
 * caller is resumed once, even if the dialog is destroyed without being closed.
 */
#include "view/kiosk/kiosk_password_gate.h"

#include "constants/constant_colors.h"
#include "data/kiosk_mode_store.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/kiosk/kiosk_credential_verifier.h"
#include "ui/common_helper.h"
#include "ui/confirm_dialog.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace view {

using constants::ConstantColors;

namespace {
// Adds the caption and the input to the column, and returns the input so the caller can name and
// adjust it. Both are owned by the dialog through its layout.
QLineEdit* gateInput(const QString& label, QVBoxLayout* column) {
    auto* caption = new QLabel(label);
    column->addWidget(caption);
    auto* input = new QLineEdit;
    input->setPlaceholderText(label);
    input->setMinimumHeight(40);
    column->addWidget(input);
    return input;
}
} // namespace

QString kioskgate::leadFor(const QString& message, bool asksUsername) {
    // The callers word their purpose for the password alone; the first gate on a device also
    // asks who is signing in, and says so.
    static const QString kPasswordOnly = QStringLiteral("Enter your password");
    // A message that starts differently is passed through unchanged, so new callers must keep this
    // opening for the rewording to work.
    if (!asksUsername || !message.startsWith(kPasswordOnly))
        return message;
    // The rest of the message is kept: "Enter your password to exit self-service mode." becomes
    // "Enter your username and password to exit self-service mode."
    return QStringLiteral("Enter your username and password") + message.mid(kPasswordOnly.size());
}

// The base class is initialised first, so deps.window is read before deps is moved into the
// member. The verifier in deps must not be null, because submit() uses it unchecked.
KioskPasswordGateDialog::KioskPasswordGateDialog(KioskDeps deps, const QString& title,
                                                 const QString& message,
                                                 const QString& storedUsername, QWidget* context)
    : QDialog(deps.window)
    , m_deps(std::move(deps))
    , m_storedUsername(storedUsername)
    , m_context(context) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("kioskPasswordGate"));
    setModal(true);
    setWindowTitle(title);
    setMinimumWidth(360);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    auto* heading =
        ui::CommonHelper::titleCommon(title, 20, {.color = ConstantColors::headingBlack});
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* lead = new QLabel(kioskgate::leadFor(message, m_storedUsername.isEmpty()));
    lead->setObjectName(QStringLiteral("kioskGateLead"));
    lead->setWordWrap(true);
    lead->setStyleSheet(QStringLiteral("color: %1;").arg(ui::color(ConstantColors::labelDarkGrey).name()));
    column->addWidget(lead);

    // m_username exists only when no name is stored; other code has to allow for it being null.
    if (m_storedUsername.isEmpty()) {
        m_username = gateInput(QStringLiteral("Username"), column);
        m_username->setObjectName(QStringLiteral("kioskUsername"));
    }
    m_password = gateInput(QStringLiteral("Password"), column);
    m_password->setObjectName(QStringLiteral("kioskPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_eye = new QToolButton(m_password);
    m_eye->setObjectName(QStringLiteral("kioskPasswordEye"));
    m_eye->setText(QStringLiteral("Show"));
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setAutoRaise(true);
    // A layout on the line edit itself keeps the button at the right end inside the field.
    auto* eyeRow = new QHBoxLayout(m_password);
    eyeRow->setContentsMargins(0, 0, 4, 0);
    eyeRow->addStretch(1);
    eyeRow->addWidget(m_eye);
    connect(m_eye, &QToolButton::clicked, this, [this] {
        m_obscurePassword = !m_obscurePassword;
        m_password->setEchoMode(m_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
        m_eye->setText(m_obscurePassword ? QStringLiteral("Show") : QStringLiteral("Hide"));
    });
    connect(m_password, &QLineEdit::returnPressed, this, &KioskPasswordGateDialog::submit);
    // textEdited fires for typing but not for setText(), so an old error disappears as soon as
    // staff correct the password.
    connect(m_password, &QLineEdit::textEdited, this, [this] {
        if (m_errorText)
            setError(std::nullopt);
    });
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("kioskGateError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(ui::color(feedback::kDefaultRed).name()));
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    m_spinner = new QProgressBar;
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumHeight(6);
    m_spinner->hide();
    column->addWidget(m_spinner);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = ui::CommonHelper::buttonPrimary(QStringLiteral("Cancel"), [this] { reject(); },
                                               {.bgColor = constants::kWhite,
                                                .fontColor = ConstantColors::labelDarkGrey,
                                                .fontsize = 16,
                                                .paddingVertical = 12});
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm = ui::CommonHelper::buttonPrimary(QStringLiteral("Confirm"), [this] { submit(); },
                                                {.fontsize = 16, .paddingVertical = 12});
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    // Enter belongs to the password input alone.
    m_confirm->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    (m_username ? m_username : m_password)->setFocus();
}

// Covers destruction without done(), for instance together with the parent window; otherwise the
// coroutine waiting for the answer would never resume.
KioskPasswordGateDialog::~KioskPasswordGateDialog() {
    if (!m_answered) {
        m_answered = true;
        emit answered(false);
    }
}

void KioskPasswordGateDialog::reject() {
    if (m_isSubmitting && !m_forced)
        return;
    QDialog::reject();
}

// Both accept() and reject() end here, so this is where the answer is sent. An accepted result
// passes even during a check; a rejection then needs m_forced.
void KioskPasswordGateDialog::done(int result) {
    if (m_isSubmitting && !m_forced && result != QDialog::Accepted)
        return;
    // Remembered before closing, so a second call, such as a check that passes after cancelNow(),
    // sends no second answer.
    const bool first = !m_answered;
    m_answered = true;
    QDialog::done(result);
    if (first)
        emit answered(result == QDialog::Accepted);
}

// m_forced has to be set first, since done() would otherwise refuse the rejection while a check
// runs. The check itself is not stopped; its result no longer changes the answer.
void KioskPasswordGateDialog::cancelNow() {
    m_forced = true;
    QDialog::reject();
}

// The window's close button arrives here rather than through Cancel, so the same guard is
// repeated.
void KioskPasswordGateDialog::closeEvent(QCloseEvent* event) {
    if (m_isSubmitting && !m_forced) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Passing nullopt clears the text and hides the label, so it takes no room in the layout.
void KioskPasswordGateDialog::setError(const std::optional<QString>& text) {
    m_errorText = text;
    m_errorLabel->setText(text.value_or(QString()));
    m_errorLabel->setVisible(text.has_value());
}

void KioskPasswordGateDialog::setSubmitting(bool submitting) {
    m_isSubmitting = submitting;
    // The username input is null when a name was stored, hence the test inside the loop.
    for (QWidget* w : {static_cast<QWidget*>(m_username), static_cast<QWidget*>(m_password),
                       static_cast<QWidget*>(m_eye), static_cast<QWidget*>(m_confirm),
                       static_cast<QWidget*>(m_cancel)}) {
        if (w)
            w->setEnabled(!submitting);
    }
    m_spinner->setVisible(submitting);
    m_confirm->setText(submitting ? QStringLiteral("…") : QStringLiteral("Confirm"));
}

// Reached from both Confirm and Return in the password field; the first test keeps a second check
// from starting.
void KioskPasswordGateDialog::submit() {
    if (m_isSubmitting)
        return;
    const bool storeUsername = m_storedUsername.isEmpty();
    const QString username = storeUsername ? m_username->text().trimmed() : m_storedUsername;
    // Surrounding spaces are dropped, so a password of three spaces counts as empty and is refused
    // without asking the verifier.
    const QString password = m_password->text().trimmed();
    if (storeUsername && username.isEmpty()) {
        setError(QStringLiteral("Enter your username"));
        return;
    }
    if (password.isEmpty()) {
        setError(QStringLiteral("Enter your password"));
        return;
    }
    // A value here means the verifier still requires a wait, so no attempt is made and the
    // remaining seconds are shown.
    if (const std::optional<int> wait = m_deps.verifier->secondsUntilAllowed()) {
        setError(KioskCredentialVerifier::tooManyAttemptsText(*wait));
        return;
    }
    setError(std::nullopt);
    setSubmitting(true);
    const QString key = m_deps.appSettings ? m_deps.appSettings->merchantKey() : QString();
    // The task is not kept; a QCoro coroutine runs on after its task object is gone. Text is
    // passed by value, and the dialog as a weak pointer, because both may be needed after the
    // dialog's lifetime.
    runKioskGateCheck(QPointer<KioskPasswordGateDialog>(this), m_deps.verifier, key, password,
                      username, storeUsername);
}

QCoro::Task<void> runKioskGateCheck(QPointer<KioskPasswordGateDialog> dialog,
                                    KioskCredentialVerifier* verifier, QString key,
                                    QString password, QString username, bool storeUsername) {
    const bool passed = co_await verifier->verify(key, password, username);
    // The dialog may have been cancelled and deleted while the verifier was working; its answer
    // has then already been sent.
    if (!dialog)
        co_return;
    if (passed) {
        // Only a name typed in this gate is stored, and only after it passed, so a mistyped name
        // is not remembered.
        if (storeUsername) {
            try {
                KioskModeStore::setKioskUsername(username);
            } catch (const std::exception& e) {
                // The gate still passed; the name is asked again next time.
                qWarning().noquote() << QStringLiteral("[Kiosk] user name not stored: ") +
                                            QString::fromUtf8(e.what());
            }
        }
        // Lowered before accept(), so the closing guards no longer see a running check.
        dialog->m_isSubmitting = false;
        dialog->accept();
        co_return;
    }
    // Unlocks the inputs for another try; the text typed stays in place.
    dialog->setSubmitting(false);
    // Asked again because this failure may have started a wait, in which case the wait is shown
    // instead of the plain refusal.
    if (const std::optional<int> wait = verifier->secondsUntilAllowed())
        dialog->setError(KioskCredentialVerifier::tooManyAttemptsText(*wait));
    else
        dialog->setError(QString::fromLatin1(kioskgate::kRefused));
}

// The parameters are taken by value so they last through the wait. A missing verifier, or a screen
// that is gone or hidden, gives false without opening anything.
QCoro::Task<bool> showKioskPasswordGate(KioskDeps deps, QPointer<QWidget> context, QString message,
                                        QString title) {
    QString stored;
    try {
        stored = KioskModeStore::getKioskUsername();
    } catch (const std::exception& e) {
        // A failed read leaves the name empty, so the gate simply asks for it as on a first use.
        qWarning().noquote() << QStringLiteral("[Kiosk] user name not read: ") +
                                    QString::fromUtf8(e.what());
    }
    if (!context || !context->isVisible() || !deps.verifier)
        co_return false;
    auto* dialog = new KioskPasswordGateDialog(std::move(deps), title, message, stored, context);
    // The relay lives in this coroutine's frame, so the wait does not depend on the dialog, which
    // deletes itself on closing.
    ui::ConfirmAnswer answer;
    QObject::connect(dialog, &KioskPasswordGateDialog::answered, &answer,
                     &ui::ConfirmAnswer::answered);
    // Opened only after the relay is connected, and open() returns at once rather than running a
    // nested event loop.
    dialog->open();
    const bool passed = co_await qCoro(&answer, &ui::ConfirmAnswer::answered);
    co_return passed;
}

} // namespace view

#include "moc_kiosk_password_gate.cpp"
