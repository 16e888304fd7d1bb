#pragma once

#include "app/first_screen.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedLayout;

struct AuthPagesContext;

namespace app {

class MyApp;
class SignedInHome;

// The root's first page: it chooses the first screen from the start-time sign-in state and
// merchant key, the application settings and the window's width, and chooses again whenever
// the settings announce a change or the window is resized, until a login opens the home screen
// it chose.
class Home : public QWidget {
    Q_OBJECT
public:
    Home(MyApp& root, bool isSignedIn, QString merchantKey, QWidget* parent = nullptr);

    FirstScreen currentScreen() const { return m_screen; }
    MyApp& root() const { return m_root; }
    SignedInHome& signedInHome() const { return *m_signedIn; }
    // The screen on show: the home screen once the initial data sync gate has opened it, else
    // the gate or the page Home chose.
    QWidget* currentPage() const;
    // The kiosk shell stands in place of the home screen.
    bool isKioskShown() const;

    // The input of the decision as it stands now.
    FirstScreenInput decisionInput() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void decide();
    // A logout wiped the user's data: the login page comes next.
    void signedOut();
    QWidget* buildPage(FirstScreen screen);
    // The opening of the home screen being built now; the next one counts as a rebuild unless a
    // start, a login or a switch of mode says otherwise.
    HomeOpening takeOpening();
    // Shows `page` (which Home then owns) in place of the current one.
    void installPage(QWidget* page, FirstScreen screen);
    // What the merchant-key and login pages need; they replace each other through it.
    ::AuthPagesContext authContext();

    MyApp& m_root;
    // Start-up's values, brought up to date as the person stores a key and signs in.
    bool m_isSignedIn;
    QString m_merchantKey;
    SignedInHome* m_signedIn = nullptr;
    QStackedLayout* m_stack = nullptr;
    QPointer<QWidget> m_page;
    FirstScreen m_screen = FirstScreen::Empty;
    // The home screen a login in this window opened; none before a login.
    std::optional<FirstScreen> m_loginHome;
    // How the next home screen built was reached; taken when its gate builds it, so a home whose
    // gate never opened hands its loads on to the one built in its place.
    HomeOpening m_nextOpening;
    // The retail mode the installed home screen was built in.
    bool m_builtRetailMode = false;
    bool m_hasScreen = false;
};

} // namespace app
