#pragma once

#include "view/login/auth_pages_context.h"

#include <QString>
#include <QWidget>

#include <QCoroTask>

class QLabel;
class QPushButton;
class QToolButton;

namespace ui {
class CustomInput;
}

namespace view {

// The merchant-facing logo, `height` pixels high, centred in its label.
QLabel* brandLogo(int height);

// The login page: a POS user's name and password, sent with the merchant key the page was given.
// LoginPage (desktop, Enter logs in) and LoginPageMobile are its two forms.
class LoginPageBase : public QWidget {
    Q_OBJECT
public:
    const QString& merchantKey() const { return m_merchantKeyValue; }
    ui::CustomInput* usernameField() const { return m_username; }
    ui::CustomInput* passwordField() const { return m_password; }
    QToolButton* eyeButton() const { return m_eye; }
    QPushButton* loginButton() const { return m_loginButton; }
    QPushButton* editMerchantKeyButton() const { return m_editKey; }
    bool isPasswordVisible() const { return m_passwordVisible; }
    bool isMobileForm() const { return m_mobile; }
    // True while a login started here runs.
    bool isLoggingIn() const { return m_loggingIn; }

    // The Login action (and, on the desktop form, the Enter key).
    void loginUser();
    void togglePasswordVisible();
    void editMerchantKey();

protected:
    LoginPageBase(AuthPagesContext context, QString merchantKey, bool mobile, QWidget* parent);
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildFields();
    void placeEye();
    QCoro::Task<void> runLogin(QString password, QString username);
    void applyPasswordVisibility();

    AuthPagesContext m_context;
    QString m_merchantKeyValue;
    bool m_mobile;
    bool m_passwordVisible = false;
    bool m_loggingIn = false;
    QWidget* m_card = nullptr;
    ui::CustomInput* m_username = nullptr;
    ui::CustomInput* m_password = nullptr;
    QToolButton* m_eye = nullptr;
    QPushButton* m_loginButton = nullptr;
    QPushButton* m_editKey = nullptr;
};

class LoginPage : public LoginPageBase {
    Q_OBJECT
public:
    LoginPage(AuthPagesContext context, QString merchantKey, QWidget* parent = nullptr)
        : LoginPageBase(std::move(context), std::move(merchantKey), false, parent) {}
};

class LoginPageMobile : public LoginPageBase {
    Q_OBJECT
public:
    LoginPageMobile(AuthPagesContext context, QString merchantKey, QWidget* parent = nullptr)
        : LoginPageBase(std::move(context), std::move(merchantKey), true, parent) {}
};

} // namespace view
