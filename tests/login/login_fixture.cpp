/*
 * Gives the login tests a loopback port, picked by the system and released again at once, and a
 * screenshot folder that is created on demand.
 */
#include "login_fixture.h"

#include <QStandardPaths>
#include <QTcpServer>

namespace logintest {

quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QString screenshotDir() {
    QString dir = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("pos-test-output"));
    dir += QStringLiteral("/login");
    QDir().mkpath(dir);
    return dir;
}

} // namespace logintest
