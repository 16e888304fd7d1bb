#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QTcpSocket;

namespace demobackend {

// Makes the demo back end fail the category request on demand, after a delay, so that the
// till's first download after a sign-in can be seen running and then locked.
class DemoCategoryFault : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void setFailing(bool failing) { m_failing = failing; }
    bool isFailing() const { return m_failing; }
    // How long a category request waits before its answer, failed or not.
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    std::chrono::milliseconds delay() const { return m_delay; }

    // Answers a category request when it is to be delayed or failed; false leaves it to the
    // usual answer (which the caller then gives at once).
    bool handle(QTcpSocket* socket, const QByteArray& usualBody);

private:
    bool m_failing = false;
    std::chrono::milliseconds m_delay{0};
};

} // namespace demobackend
