/*
 * Keeps a user of type waiter behind a modal dialog for as long as there is no connection, and
 * turns offline mode off for that user. Change signals from the settings and the connection, plus
 * one queued start, all lead to the same asynchronous check. It reads the user from the local
 * database, lets the pure function decide() turn the current state into three flags, and then acts
 * on them. The dialog follows the connection for its status line and can end itself through its
 * button, while the handler tracks it with a guarded pointer that is emptied when it finishes.
 */
#include "view/connectivity/waiter_connectivity_handler.h"

#include "data/local_database.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace view {

namespace {
Q_LOGGING_CATEGORY(lcWaiterGuard, "pos.waiterguard")

QPointer<WaiterConnectivityHandler>& theGuard() {
    // The guard is owned by its window, so this pointer turns null when the window is destroyed,
    // and the next initialize() then builds a new one.
    static QPointer<WaiterConnectivityHandler> guard;
    return guard;
}
} // namespace

WaiterConnectivityDialog::WaiterConnectivityDialog(ConnectivityProvider* connectivity,
                                                   QWidget* parent)
    : QDialog(parent)
    , m_connectivity(connectivity) {
    setObjectName(QStringLiteral("waiterConnectivityDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("No Internet Connection"));
    setStyleSheet(QStringLiteral("QDialog { background: white; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(ui::iconLabel(ui::Icon::Warning, QColor(0xFF, 0x98, 0x00), 22));
    auto* title = new QLabel(QStringLiteral("No Internet Connection"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    heading->addWidget(title, 1);
    column->addLayout(heading);
    for (const QString& text :
         {QStringLiteral("Internet connection is required to place orders."),
          QStringLiteral("Please check your internet connection. The app will automatically "
                         "retry when connectivity is restored.")}) {
        auto* line = new QLabel(text);
        line->setWordWrap(true);
        line->setStyleSheet(QStringLiteral("font-size: 15px;"));
        column->addWidget(line);
    }
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    m_statusIcon = new QLabel;
    m_statusIcon->setFixedSize(12, 12);
    status->addWidget(m_statusIcon);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("connectionStatus"));
    status->addWidget(m_status, 1);
    column->addLayout(status);
    m_snack = new QLabel;
    m_snack->setObjectName(QStringLiteral("stillOffline"));
    m_snack->setStyleSheet(
        QStringLiteral("background: #FF9800; color: white; padding: 6px; border-radius: 4px;"));
    // Stays hidden until checkAgain() has a failure to report.
    m_snack->hide();
    column->addWidget(m_snack);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* again = new QPushButton(QStringLiteral("Check Again"));
    again->setObjectName(QStringLiteral("checkAgain"));
    connect(again, &QPushButton::clicked, this, &WaiterConnectivityDialog::checkAgain);
    row->addWidget(again);
    column->addLayout(row);
    if (m_connectivity)
        connect(m_connectivity, &ConnectivityProvider::changed, this,
                &WaiterConnectivityDialog::showStatus);
    // Fills the status line for the first time; it needs both status labels, so it comes after
    // they are created.
    showStatus();
}

// A missing provider is shown as disconnected. The same colour goes to the icon and, as text such
// as "#4caf50", to the label's style.
void WaiterConnectivityDialog::showStatus() {
    const bool connected = m_connectivity && m_connectivity->isConnected();
    const QColor colour = connected ? QColor(0x4C, 0xAF, 0x50) : QColor(0xF4, 0x43, 0x36);
    ui::setIcon(m_statusIcon, connected ? ui::Icon::Dot : ui::Icon::RadioOff, colour, 12);
    m_status->setText(connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

void WaiterConnectivityDialog::checkAgain() {
    // The state object is read, not the platform asked again.
    if (m_connectivity && m_connectivity->isConnected()) {
        // done() ends the dialog directly; reject() is overridden to do nothing and could not
        // close it.
        done(QDialog::Accepted);
        return;
    }
    m_snack->setText(kStillOffline);
    m_snack->show();
    // The label is the timer's context, so nothing fires once the dialog and its label have been
    // destroyed.
    QTimer::singleShot(3000, m_snack, &QLabel::hide);
}

// Has no side effects and depends on its arguments alone. For "Waiter", not connected, offline
// mode on and no dialog, it sets switchOffOfflineMode and openDialog; once connected with the
// dialog showing, it sets only closeDialog. Opening and closing exclude each other, because they
// need opposite values of showing.
WaiterConnectivityHandler::Decision WaiterConnectivityHandler::decide(const QString& role,
                                                                      bool connected,
                                                                      bool offlineMode,
                                                                      bool showing) {
    Decision d;
    if (role.toLower() != QLatin1String("waiter")) {
        d.closeDialog = showing;
        return d;
    }
    d.switchOffOfflineMode = offlineMode;
    d.openDialog = !connected && !showing;
    d.closeDialog = connected && showing;
    return d;
}

WaiterConnectivityHandler* WaiterConnectivityHandler::initialize(AppSettingsProvider* settings,
                                                                 ConnectivityProvider* connectivity,
                                                                 QWidget* window) {
    QPointer<WaiterConnectivityHandler>& guard = theGuard();
    // The window is passed twice: as the widget to cover and as the parent that owns the guard.
    if (!guard) // listeners are added once for the process
        guard = new WaiterConnectivityHandler(settings, connectivity, window, window);
    return guard;
}

WaiterConnectivityHandler* WaiterConnectivityHandler::instance() {
    return theGuard();
}

WaiterConnectivityHandler::WaiterConnectivityHandler(AppSettingsProvider* settings,
                                                     ConnectivityProvider* connectivity,
                                                     QWidget* window, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_connectivity(connectivity)
    , m_window(window) {
    const auto check = [this] { checkAndHandleConnectivity(); };
    if (m_settings)
        connect(m_settings, &AppSettingsProvider::changed, this, check);
    if (m_connectivity)
        connect(m_connectivity, &ConnectivityProvider::changed, this, check);
    // The first check waits for the event loop, so construction has finished and the guard is
    // stored before it runs.
    QTimer::singleShot(0, this, check);
}

// Several checks can overlap, because each change signal starts one without waiting for an earlier
// one. That is harmless for the dialog: its state is read after the await, and
// showWaiterConnectivityDialog() does nothing when one is already there.
QCoro::Task<void> WaiterConnectivityHandler::checkAndHandleConnectivity() {
    if (!m_settings || !m_connectivity || !m_settings->isLoaded() || !m_window)
        co_return;
    // The handler may be destroyed while the database is read, so members may be touched after the
    // await only once this pointer has been tested.
    const QPointer<WaiterConnectivityHandler> self(this);
    model::UserDetailsModel user;
    try {
        user = co_await LocalDatabase::getUserDetails();
    } catch (const std::exception& error) {
        // With the user unknown no decision is made, and any dialog stays as it is until a later
        // check.
        qCWarning(lcWaiterGuard) << "user not read:" << error.what();
        co_return;
    }
    // self comes first: the other two operands are members and can be read only if the handler
    // still exists.
    if (!self || !m_settings || !m_connectivity)
        co_return;
    // Connection, mode and dialog are read here and not before the await, so the decision rests on
    // the state as it is now.
    const Decision d = decide(user.type, m_connectivity->isConnected(), m_settings->isOfflineMode(),
                              isDialogShowing());
    if (d.switchOffOfflineMode) {
        try {
            m_settings->setIsOfflineMode(false); // announced: the check runs again
        } catch (const std::exception& error) {
            // A failure here is only logged, so the dialog steps below still take place.
            qCWarning(lcWaiterGuard) << "offline mode not switched off:" << error.what();
        }
    }
    if (d.openDialog)
        showWaiterConnectivityDialog();
    // m_dialog is tested again because the mode change above can trigger another check, which may
    // have closed the dialog already.
    if (d.closeDialog && m_dialog) {
        // Ours by its handle: whatever else is open above it (a payment) stays.
        m_dialog->done(QDialog::Accepted);
    }
}

void WaiterConnectivityHandler::showWaiterConnectivityDialog() {
    if (m_dialog || !m_window)
        return;
    auto* dialog = new WaiterConnectivityDialog(m_connectivity, m_window->window());
    m_dialog = dialog;
    // The comparison keeps a late signal from an old dialog from emptying the pointer to a newer
    // one. deleteLater() is used because the dialog is still emitting this signal.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_dialog == dialog)
            m_dialog = nullptr;
        dialog->deleteLater();
    });
    // open() returns at once, unlike exec(), so the check that called it can finish while the
    // dialog stays up.
    dialog->open();
}

} // namespace view

#include "moc_waiter_connectivity_handler.cpp"
