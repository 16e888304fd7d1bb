#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

class QTcpSocket;

namespace demobackend {

using Pairs = QList<std::pair<QString, QString>>;
using HeaderLines = QList<std::pair<QByteArray, QByteArray>>;

// Decodes "k=v&k=v" as a form-reading server does: "+" is a blank, %XX is a byte, text is UTF-8.
// Order and repeated keys are kept.
Pairs decodeFormPairs(const QByteArray& encoded);

// The first value of key; a null QString when absent.
QString pairValue(const Pairs& pairs, const QString& key);

// "OK", "NotFound", ... for the status line; "Status" for an unknown code.
QByteArray reasonPhrase(int status);

// Writes a complete HTTP/1.1 answer straight to the connection, so a caller can hold an answer
// back or close the connection instead (which QHttpServerResponder cannot do).
void writeResponse(QTcpSocket* socket, int status, const QByteArray& contentType,
                   const QByteArray& body, const HeaderLines& headers = {});

} // namespace demobackend
