#pragma once

#include "view/home/drawer_entries.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class AppSettingsProvider;
class ConnectivityProvider;
class QLabel;
class QVBoxLayout;

namespace feedback {
class UserFeedback;
}

namespace view {

// What a drawer needs of the screen that owns it.
struct DrawerContext {
    AppSettingsProvider* appSettings = nullptr;
    ConnectivityProvider* connectivity = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    // Closes the drawer.
    std::function<void()> closeDrawer;
    // Opens a page above the home screen; its back button returns to the home.
    std::function<void(QWidget*)> pushPage;
    // Takes the page on top off again.
    std::function<void()> popPage;
    // Empties the cart held in memory without asking (the mode switch).
    std::function<void()> clearCart;
    // Whether the sale on screen may leave it (asking over a sale the back end may hold); the
    // mode switch goes on only when it may. Unset: it may.
    std::function<QCoro::Task<bool>()> cartMayGo;
    // Runs the logout behind its loading dialog.
    std::function<void()> logout;
    // The connectivity pill of the home's top bar (desktop form, or phone form when mobile);
    // unset: none.
    std::function<QWidget*(bool mobile)> makeStatusPill;
    // The online-order bell of the home's top bar, for the page hosting it; unset: none.
    std::function<QWidget*(QWidget* host)> makeBell;
    // The order category selector of the phone layout's top bar, in its compact form; unset:
    // none (the desktop home has its own in its top bar).
    std::function<QWidget*()> makeCategorySelector;
    // The pill of a page's bar (no refresh control); unset: none.
    std::function<QWidget*()> makePagePill;
    // Opens the settings page; unset: the entry is inert.
    std::function<void()> openSettings;
    // The page an entry opens, made by the root; null when it has none.
    std::function<QWidget*(DrawerEntry entry)> makePage;
};

// One drawer row: an orange icon, the title and a forward chevron on the row's background; a
// tap anywhere on the row runs its action. A row whose page is not built yet is greyed and inert.
class SidebarMenuItem : public QPushButton {
    Q_OBJECT
public:
    SidebarMenuItem(const DrawerRow& row, QWidget* parent = nullptr);
    const DrawerRow& row() const { return m_row; }
    QString title() const { return m_row.title; }

private:
    DrawerRow m_row;
};

// The side drawer of a signed-in home: a header with the user and the masked merchant key, the
// entries for the user's type and mode, "Logout" while connected and the version footer. It
// rebuilds whenever the settings or the connection state change.
class SidebarDrawer : public QWidget {
    Q_OBJECT
public:
    explicit SidebarDrawer(DrawerContext context, QWidget* parent = nullptr);

    DrawerForm form() const { return m_form; }
    QList<SidebarMenuItem*> items() const;
    QLabel* nameLabel() const { return m_name; }
    QLabel* merchantKeyLabel() const { return m_merchantKey; }
    // The logout button; null while there is no connection.
    QPushButton* logoutButton() const { return m_logout; }
    // The entry's row; null when it is not shown.
    SidebarMenuItem* item(DrawerEntry entry) const;

    // The drawer's width for a window of that width: the window's width / 2.5 on desktop and
    // tablet, the toolkit's standard 304 on a phone.
    int preferredWidth(int windowWidth) const;

protected:
    SidebarDrawer(DrawerContext context, DrawerForm form, QWidget* parent);

private:
    void rebuild();
    void runEntry(DrawerEntry entry);

    DrawerContext m_context;
    DrawerForm m_form;
    QVBoxLayout* m_content = nullptr;
    QPointer<QWidget> m_body;
    QLabel* m_name = nullptr;
    QLabel* m_merchantKey = nullptr;
    QPushButton* m_logout = nullptr;
};

// The drawer of a phone-size window: "Merchant key : ", no kiosk set-up or mode switch, green
// table and phone order rows.
class SidebarDrawerMobile : public SidebarDrawer {
    Q_OBJECT
public:
    explicit SidebarDrawerMobile(DrawerContext context, QWidget* parent = nullptr);
};

// Shows a drawer over a screen from its left edge, with a dimmed barrier over the rest that
// closes it when tapped.
class DrawerHost : public QWidget {
    Q_OBJECT
public:
    explicit DrawerHost(QWidget* screen);
    void setDrawer(SidebarDrawer* drawer);
    // The drawer is made by `make` when it is first asked for or opened: a start does not build
    // (nor keep rebuilding at each change of the settings) a drawer that is not on show.
    void setDrawerFactory(std::function<SidebarDrawer*()> make);
    SidebarDrawer* drawer();
    bool isOpen() const { return isVisible(); }
    void open();
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QWidget* m_screen;
    SidebarDrawer* m_drawer = nullptr;
    std::function<SidebarDrawer*()> m_makeDrawer;
};

} // namespace view
