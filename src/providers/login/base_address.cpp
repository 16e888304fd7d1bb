/*
 * Checks by text alone, with no name lookup, that an address is a bare host with an optional port.
 * isValidBaseAddress splits a bracketed IPv6 literal or a plain host from its port; the port goes
 * to isValidPort and a plain host to isHostName, which hands forms made only of digits and dots to
 * isDottedQuad.
 */
#include "providers/login/base_address.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

namespace {

bool isValidPort(const QString& port) {
    // Five digits at most keep toInt far from overflow. Leading zeros pass, so "00080" is port 80,
    // while "0" and "65536" fail the range below.
    if (port.isEmpty() || port.size() > 5)
        return false;
    for (const QChar c : port)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int value = port.toInt();
    return value >= 1 && value <= 65535;
}

bool isDottedQuad(const QString& host) {
    static const QRegularExpression quad(
        QStringLiteral("^(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])"
                       "(\\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}$"));
    return quad.match(host).hasMatch();
}

bool isHostName(const QString& host) {
    if (host.isEmpty() || host.size() > 253)
        return false;
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString& part : labels)
        if (!label.match(part).hasMatch())
            return false;
    // All-digit labels are an IPv4 address or nothing: "1.2.3" or "999.1.1.1" is no host.
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    if (digitsAndDots.match(host).hasMatch())
        return isDottedQuad(host);
    return true;
}

} // namespace

bool isValidBaseAddress(const QString& address) {
    if (address.isEmpty() || address != address.trimmed())
        return false;
    QString host = address;
    QString port;
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        const QString rest = host.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            port = rest.mid(1);
            if (!isValidPort(port))
                return false;
        }
        // QHostAddress also reads IPv4 and scoped forms such as "fe80::1%eth0", so the protocol
        // and the "%" are tested separately.
        QHostAddress ip;
        return ip.setAddress(host.mid(1, close - 1)) &&
               ip.protocol() == QAbstractSocket::IPv6Protocol &&
               !host.mid(1, close - 1).contains(QLatin1Char('%'));
    }
    // An IPv6 address without brackets fails from here on: "fe80::1" splits into port "1" and host
    // "fe80:", and no label may hold a colon.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        port = host.mid(colon + 1);
        host = host.left(colon);
        if (!isValidPort(port))
            return false;
    }
    return isHostName(host);
}
