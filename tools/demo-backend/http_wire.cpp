/*
 * Decodes form-encoded text into ordered pairs, looks values up in them, and writes HTTP answers
 * by hand to a socket.
 */
#include "http_wire.h"

#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QTcpSocket>

namespace demobackend {

Pairs decodeFormPairs(const QByteArray& encoded) {
    Pairs pairs;
    if (encoded.isEmpty())
        return pairs;
    const auto decode = [](QByteArray part) {
        // Must come before the percent decoding, so that an encoded plus survives: "a%2Bb+c"
        // becomes "a+b c".
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray& segment : encoded.split('&')) {
        if (segment.isEmpty())
            continue;
        // The first "=" splits, so "a=b=c" gives "a" and "b=c". A segment without one becomes a
        // key with a null value.
        const qsizetype eq = segment.indexOf('=');
        if (eq < 0)
            pairs.append({decode(segment), QString()});
        else
            pairs.append({decode(segment.left(eq)), decode(segment.mid(eq + 1))});
    }
    return pairs;
}

// A null value is returned as an empty string, so a null result means that the key is absent.
QString pairValue(const Pairs& pairs, const QString& key) {
    for (const auto& [k, v] : pairs)
        if (k == key)
            return v.isNull() ? QStringLiteral("") : v;
    return {};
}

QByteArray reasonPhrase(int status) {
    const auto meta = QMetaEnum::fromType<QHttpServerResponder::StatusCode>();
    const char* key = meta.valueToKey(status);
    return key ? QByteArray(key) : QByteArrayLiteral("Status");
}

void writeResponse(QTcpSocket* socket, int status, const QByteArray& contentType,
                   const QByteArray& body, const HeaderLines& headers) {
    if (!socket)
        return;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    // Counted in bytes of the body, which lets the client find its end while the connection stays
    // open.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
}

} // namespace demobackend
