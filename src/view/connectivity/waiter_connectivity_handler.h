#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

class AppSettingsProvider;
class ConnectivityProvider;
class QLabel;

namespace view {

// The blocking dialog a waiter sees while the device has no connection.
class WaiterConnectivityDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QString kStillOffline =
        QStringLiteral("Still offline. Please check your connection.");
    WaiterConnectivityDialog(ConnectivityProvider* connectivity, QWidget* parent);

    // What "Check Again" last said, for the window that shows no snack bar of its own.
    QLabel* snack() const { return m_snack; }

protected:
    void reject() override {} // neither Escape nor the platform's back closes it

private:
    void showStatus();
    void checkAgain();

    QPointer<ConnectivityProvider> m_connectivity;
    QLabel* m_status = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_snack = nullptr;
};

// A waiter's cart lives on the back end: the guard keeps a waiter out of offline mode and, while
// a waiter has no connection, keeps one blocking dialog over every screen, closed by itself when
// the connection returns. Cashiers are never affected.
class WaiterConnectivityHandler : public QObject {
    Q_OBJECT
public:
    struct Decision {
        bool switchOffOfflineMode = false;
        bool openDialog = false;
        bool closeDialog = false;
        friend bool operator==(const Decision&, const Decision&) = default;
    };
    // role: the user's type (compared in lower case). A dialog left from a waiter closes once
    // the user is no longer one.
    static Decision decide(const QString& role, bool connected, bool offlineMode, bool showing);

    // The process's one guard over the window; a later call returns it unchanged.
    static WaiterConnectivityHandler*
    initialize(AppSettingsProvider* settings, ConnectivityProvider* connectivity, QWidget* window);
    static WaiterConnectivityHandler* instance();

    WaiterConnectivityHandler(AppSettingsProvider* settings, ConnectivityProvider* connectivity,
                              QWidget* window, QObject* parent = nullptr);

    // Runs the check (also on every change of the settings or the connection).
    QCoro::Task<void> checkAndHandleConnectivity();
    bool isDialogShowing() const { return m_dialog != nullptr; }
    WaiterConnectivityDialog* dialog() const { return m_dialog; }

private:
    void showWaiterConnectivityDialog();

    QPointer<AppSettingsProvider> m_settings;
    QPointer<ConnectivityProvider> m_connectivity;
    QPointer<QWidget> m_window;
    QPointer<WaiterConnectivityDialog> m_dialog;
};

} // namespace view
