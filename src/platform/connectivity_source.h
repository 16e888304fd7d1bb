#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace platform {

// The kinds of network link the platform can report.
enum class LinkKind { bluetooth, wifi, ethernet, mobile, none, vpn, other, satellite };

QString linkKindName(LinkKind kind);
QString linkKindsText(const QList<LinkKind>& kinds);

// The platform's view of the network links. The Qt implementation sits on QNetworkInformation;
// tests hand a state object a source that they drive themselves.
class ConnectivitySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<LinkKind> currentLinks() const = 0;

    // The process-wide Qt source, created on first use.
    static ConnectivitySource* instance();

signals:
    void linksChanged(const QList<platform::LinkKind>& links);
};

// QNetworkInformation's reachability and transport medium, told as link kinds. Where no network
// information backend can be loaded, the links read as "other": the state is unknown, and
// declaring the till offline for good would queue every order and lock waiters out.
class QtConnectivitySource : public ConnectivitySource {
    Q_OBJECT
public:
    explicit QtConnectivitySource(QObject* parent = nullptr);

    QList<LinkKind> currentLinks() const override;
    bool hasBackend() const { return m_backendLoaded; }

private:
    bool m_backendLoaded = false;
};

} // namespace platform
