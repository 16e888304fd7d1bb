/*
 * Builds each error's what() text once, in its constructor, and passes it as UTF-8 to
 * std::runtime_error. The failures or the column name stay in members, so a caller can react
 * without parsing the text.
 */
#include "database/schema/errors.h"

namespace db {

SchemaError::SchemaError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

namespace {
QString invalidDataText(const QString& rowText, const IntegrityFailures& failures) {
    QString text = QStringLiteral("Invalid data: ") + rowText;
    for (const IntegrityFailure& f : failures)
        text += QLatin1Char('\n') + f.field + QStringLiteral(": ") + f.reason;
    return text;
}
} // namespace

// The base is initialised before m_failures, so the text is built while failures is still intact
// and the move comes after.
InvalidDataError::InvalidDataError(const QString& rowText, IntegrityFailures failures)
    : SchemaError(invalidDataText(rowText, failures))
    , m_failures(std::move(failures)) {}

QStringList InvalidDataError::fields() const {
    QStringList out;
    for (const IntegrityFailure& f : m_failures)
        out << f.field;
    return out;
}

NullValueError::NullValueError(const QString& table, const QString& column)
    : SchemaError(QStringLiteral("Null value in %1.%2, which is NOT NULL").arg(table, column))
    , m_column(column) {}

// The three-argument arg() substitutes in one pass, so a "%1" inside problem stays as it is.
FormatError::FormatError(const QString& table, const QString& column, const QString& problem)
    : SchemaError(QStringLiteral("Unreadable value in %1.%2: %3").arg(table, column, problem))
    , m_column(column) {}

} // namespace db
