/*
 * Lets QCOMPARE print optional results and lets QTest data tables carry them as columns. QTest
 * frees the returned strings with delete[], hence qstrdup.
 */
#pragma once

#include <QString>
#include <QTest>

#include <optional>

// Readable failure messages for the optional results the model helpers return.
namespace QTest {
template <> inline char* toString(const std::optional<qint64>& value) {
    return qstrdup(value ? QByteArray::number(*value).constData() : "none");
}
template <> inline char* toString(const std::optional<double>& value) {
    return qstrdup(value ? QByteArray::number(*value, 'g', 17).constData() : "none");
}
template <> inline char* toString(const std::optional<QString>& value) {
    // The quotes keep a held text reading none apart from an empty optional.
    return qstrdup(value ? ('"' + value->toUtf8() + '"').constData() : "none");
}
} // namespace QTest

Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)
