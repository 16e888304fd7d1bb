#pragma once

#include "view/kiosk/kiosk_deps.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;
class QToolButton;

namespace view {

class KioskPasswordGateDialog;
// Runs one check of an open gate and closes it or shows why not.
QCoro::Task<void> runKioskGateCheck(QPointer<KioskPasswordGateDialog> dialog,
                                    KioskCredentialVerifier* verifier, QString key,
                                    QString password, QString username, bool storeUsername);

// The staff gate's dialog: the password (and, before a user name is remembered, the user name),
// checked with the back end. Deletes itself once closed; answered() comes exactly once.
class KioskPasswordGateDialog : public QDialog {
    Q_OBJECT
public:
    KioskPasswordGateDialog(KioskDeps deps, const QString& title, const QString& message,
                            const QString& storedUsername, QWidget* context);
    ~KioskPasswordGateDialog() override;

    // Escape, the window's close and Cancel are refused while a check runs.
    void reject() override;
    void done(int result) override;
    // Closes as Cancel whatever runs: the kiosk's idle reset.
    void cancelNow();

    // The screen that opened the gate.
    QWidget* context() const { return m_context; }
    bool isSubmitting() const { return m_isSubmitting; }
    std::optional<QString> errorText() const { return m_errorText; }
    bool obscurePassword() const { return m_obscurePassword; }

    QLineEdit* usernameInput() const { return m_username; }
    QLineEdit* passwordInput() const { return m_password; }
    QToolButton* eyeButton() const { return m_eye; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_errorLabel; }

    void submit();

signals:
    void answered(bool passed);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend QCoro::Task<void> runKioskGateCheck(QPointer<KioskPasswordGateDialog> dialog,
                                               KioskCredentialVerifier* verifier, QString key,
                                               QString password, QString username,
                                               bool storeUsername);
    void setError(const std::optional<QString>& text);
    void setSubmitting(bool submitting);

    KioskDeps m_deps;
    QString m_storedUsername;
    QPointer<QWidget> m_context;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QToolButton* m_eye = nullptr;
    QLabel* m_errorLabel = nullptr;
    QProgressBar* m_spinner = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_obscurePassword = true;
    bool m_isSubmitting = false;
    bool m_forced = false;
    bool m_answered = false;
    std::optional<QString> m_errorText;
};

// Asks a staff member for the password; true only when the back end accepted it. context: the
// screen asking; when it is gone before the dialog opens the answer is false. The dialog is modal
// over the main window.
QCoro::Task<bool> showKioskPasswordGate(KioskDeps deps, QPointer<QWidget> context, QString message,
                                        QString title);

// The texts of the three callers.
namespace kioskgate {
inline constexpr const char* kExitTitle = "Exit Kiosk Mode";
inline constexpr const char* kExitMessage = "Enter your password to exit self-service mode.";
inline constexpr const char* kEnterTitle = "Enter Kiosk Mode";
inline constexpr const char* kEnterMessage =
    "Enter your password to switch this device into self-service mode.";
inline constexpr const char* kForceTitle = "Force Start Kiosk Mode";
inline constexpr const char* kForceMessage =
    "Enter your password to force this device into self-service mode.";
inline constexpr const char* kRefused = "Incorrect username or password. Please try again.";
// What the gate's lead says above its fields: `message`, worded for the user name as well when
// the gate asks for one.
QString leadFor(const QString& message, bool asksUsername);
} // namespace kioskgate

} // namespace view
