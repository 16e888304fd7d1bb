/*
 * Turns what QNetworkInformation reports into link kinds, and turns link kinds into text. The
 * constructor loads a backend and ties its change signals to linksChanged; each signal makes
 * currentLinks() read the state afresh, so no link list is stored here. The source returned by
 * instance() is shared by the whole process.
 */
#include "platform/connectivity_source.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QStringList>

namespace platform {

namespace {
Q_LOGGING_CATEGORY(lcConnectivity, "pos.connectivity")
}

QString linkKindName(LinkKind kind) {
    switch (kind) {
    case LinkKind::bluetooth:
        return QStringLiteral("bluetooth");
    case LinkKind::wifi:
        return QStringLiteral("wifi");
    case LinkKind::ethernet:
        return QStringLiteral("ethernet");
    case LinkKind::mobile:
        return QStringLiteral("mobile");
    case LinkKind::none:
        return QStringLiteral("none");
    case LinkKind::vpn:
        return QStringLiteral("vpn");
    case LinkKind::other:
        return QStringLiteral("other");
    case LinkKind::satellite:
        return QStringLiteral("satellite");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn about a kind left out.
    return QStringLiteral("other");
}

QString linkKindsText(const QList<LinkKind>& kinds) {
    QStringList names;
    for (const LinkKind kind : kinds)
        names.append(linkKindName(kind));
    // Wifi and vpn give "[wifi, vpn]"; an empty list gives "[]".
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

ConnectivitySource* ConnectivitySource::instance() {
    // Made once, on the first call. The application object becomes its parent only if it already
    // exists by then.
    static QtConnectivitySource* source = new QtConnectivitySource(QCoreApplication::instance());
    return source;
}

QtConnectivitySource::QtConnectivitySource(QObject* parent)
    : ConnectivitySource(parent) {
    // A backend that can tell reachability is tried first; the platform's default is loaded only
    // when that fails.
    m_backendLoaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability) ||
        QNetworkInformation::loadDefaultBackend();
    auto* info = QNetworkInformation::instance();
    if (!m_backendLoaded || !info) {
        // Reset so that hasBackend() also says no when a load succeeded but no instance exists.
        // Returning here leaves the signals unconnected, so linksChanged is not emitted from them.
        m_backendLoaded = false;
        qCWarning(lcConnectivity) << "no network information backend; connectivity unknown";
        return;
    }
    // Both signals resend the whole state, so a switch that alters reachability and medium can
    // emit twice.
    auto announce = [this] { emit linksChanged(currentLinks()); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, announce);
    connect(info, &QNetworkInformation::transportMediumChanged, this, announce);
}

QList<LinkKind> QtConnectivitySource::currentLinks() const {
    auto* info = QNetworkInformation::instance();
    if (!m_backendLoaded || !info)
        return {LinkKind::other};
    // Reachability decides before the medium: Disconnected gives "none" even if a medium is still
    // reported.
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return {LinkKind::none};
    case QNetworkInformation::Reachability::Unknown:
        return {LinkKind::other};
    // A network that reaches only the local host's surroundings still counts as a link, so Local
    // with WiFi gives "wifi", just as Online does.
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return {LinkKind::ethernet};
    case QNetworkInformation::TransportMedium::WiFi:
        return {LinkKind::wifi};
    case QNetworkInformation::TransportMedium::Cellular:
        return {LinkKind::mobile};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {LinkKind::bluetooth};
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return {LinkKind::other};
}

} // namespace platform

#include "moc_connectivity_source.cpp"
