#pragma once

#include "platform/connectivity_source.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

// Whether the device has a network link: one check at start, then the platform's change events.
// Listeners hear only real transitions, however often the platform reports.
class ConnectivityProvider : public QObject {
    Q_OBJECT
public:
    // source: the platform's link reports (the process-wide Qt source when null, taken on first
    // use). isConnected: the result of the start-up check.
    explicit ConnectivityProvider(platform::ConnectivitySource* source = nullptr,
                                  bool isConnected = false, QObject* parent = nullptr);
    ~ConnectivityProvider() override;

    bool isConnected() const { return m_isConnected; }

    // Reads the current links, then follows every change. Calling it again replaces the
    // earlier subscription.
    void startListeningToConnectivity();
    void changeConnectivityStatus(bool connected);

    // False for an empty list; else true when at least one link is not "none".
    static bool hasConnection(const QList<platform::LinkKind>& links);

signals:
    void changed();

private:
    platform::ConnectivitySource* source();

    QPointer<platform::ConnectivitySource> m_source;
    bool m_sourceGiven = false;
    bool m_isConnected = false;
    QMetaObject::Connection m_subscription;
};
