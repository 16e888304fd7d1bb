#pragma once

#include "app/first_screen.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedLayout;

struct AuthPagesContext;

namespace app {

class MyApp;

// The root's first page: it chooses the first screen from the start-time sign-in state and
// merchant key, the application settings and the window's width, and chooses again whenever
// the settings announce a change or the window is resized.
class Home : public QWidget {
    Q_OBJECT
public:
    Home(MyApp& root, bool isSignedIn, QString merchantKey, QWidget* parent = nullptr);

    FirstScreen currentScreen() const { return m_screen; }
    MyApp& root() const { return m_root; }
    QWidget* currentPage() const { return m_page; }

    // The input of the decision as it stands now.
    FirstScreenInput decisionInput() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void decide();
    QWidget* buildPage(FirstScreen screen);
    // Shows `page` (which Home then owns) in place of the current one.
    void installPage(QWidget* page, FirstScreen screen);
    // What the merchant-key and login pages need; they replace each other through it.
    ::AuthPagesContext authContext();

    MyApp& m_root;
    // Start-up's values, brought up to date as the person stores a key and signs in.
    bool m_isSignedIn;
    QString m_merchantKey;
    QStackedLayout* m_stack = nullptr;
    QPointer<QWidget> m_page;
    FirstScreen m_screen = FirstScreen::Empty;
    bool m_hasScreen = false;
};

} // namespace app
