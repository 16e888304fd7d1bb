/*
 * Turns the platform's link reports into one connected flag and emits a signal only when that flag
 * flips. The first reading and every later report take the same path, through hasConnection into
 * changeConnectivityStatus, so listeners see no difference between them.
 */
#include "providers/connectivity/connectivity_provider.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcConnectivity, "pos.connectivity")
}

ConnectivityProvider::ConnectivityProvider(platform::ConnectivitySource* source, bool isConnected,
                                           QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_sourceGiven(source != nullptr)
    , m_isConnected(isConnected) {}

ConnectivityProvider::~ConnectivityProvider() {
    disconnect(m_subscription);
}

platform::ConnectivitySource* ConnectivityProvider::source() {
    // Falls back to the process-wide source only when none was passed in. A passed source that has
    // since been destroyed leaves the pointer null, and null is then returned instead of a switch
    // to another source.
    if (!m_source && !m_sourceGiven)
        m_source = platform::ConnectivitySource::instance();
    return m_source;
}

bool ConnectivityProvider::hasConnection(const QList<platform::LinkKind>& links) {
    if (links.isEmpty())
        return false;
    for (const platform::LinkKind link : links) {
        if (link != platform::LinkKind::none)
            return true;
    }
    return false;
}

void ConnectivityProvider::startListeningToConnectivity() {
    platform::ConnectivitySource* links = source();
    if (!links)
        return;
    const QList<platform::LinkKind> current = links->currentLinks();
    qCInfo(lcConnectivity).noquote()
        << "results of connectivity:" << platform::linkKindsText(current);
    changeConnectivityStatus(hasConnection(current));
    // Without this, a repeated call would leave two connections and run the handler twice per
    // report.
    disconnect(m_subscription);
    m_subscription = connect(links, &platform::ConnectivitySource::linksChanged, this,
                             [this](const QList<platform::LinkKind>& reported) {
                                 changeConnectivityStatus(hasConnection(reported));
                             });
}

void ConnectivityProvider::changeConnectivityStatus(bool connected) {
    // Moving from one kind of link to another gives true both times and ends here.
    if (connected == m_isConnected)
        return;
    qCInfo(lcConnectivity) << "connectivity status:" << connected;
    m_isConnected = connected;
    emit changed();
}

#include "moc_connectivity_provider.cpp"
