#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace view {
struct DrawerContext;
}

namespace app {

class MyApp;

// The signed-in screens that Home shows around the home screen (the home with
// the side drawer, or the phone-size bottom bar with its drawer) and the logout their drawers
// run.
class SignedInHome : public QObject {
    Q_OBJECT
public:
    // signedOut: called once a logout has wiped the user's data; Home then shows the login page.
    SignedInHome(MyApp& root, std::function<void()> signedOut, QObject* parent = nullptr);

    // The home screen with the drawer's menu button above it (content or an empty page).
    // withBell false: the content's own bar carries the bell (the retail home).
    QWidget* buildDesktop(QWidget* content = nullptr, bool withBell = true);
    // The phone-size bottom bar, homePage filling its "Home" tab.
    QWidget* buildMobile(QWidget* homePage = nullptr);

    // Uploads what is pending and, when nothing is left, signs out. A refusal shows its text in
    // red for 4 s and changes nothing else. A second call while one runs does nothing. True when
    // signed out.
    QCoro::Task<bool> logout();
    bool isLoggingOut() const { return m_loggingOut; }

    static constexpr const char* kCouldNotSync = "Could not sync pending orders. Please try again.";

private:
    view::DrawerContext drawerContext();

    MyApp& m_root;
    std::function<void()> m_signedOut;
    bool m_loggingOut = false;
};

} // namespace app
