#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace db {

// Base of the errors the table layer raises itself (SQLite's own errors arrive as
// SQLite::Exception).
class SchemaError : public std::runtime_error {
public:
    explicit SchemaError(const QString& message);
};

// One reason why a partial row cannot be written, keyed by the camelCase field name.
struct IntegrityFailure {
    QString field;
    QString reason;
    bool operator==(const IntegrityFailure&) const = default;
};
using IntegrityFailures = std::vector<IntegrityFailure>;

// A partial row failed the integrity check; nothing was written. The text holds the partial row
// and one line per failure: "<field>: <reason>".
class InvalidDataError : public SchemaError {
public:
    InvalidDataError(const QString& rowText, IntegrityFailures failures);
    const IntegrityFailures& failures() const { return m_failures; }
    QStringList fields() const;

private:
    IntegrityFailures m_failures;
};

// A NOT NULL column read back as NULL (or missing from the result): the whole read fails.
class NullValueError : public SchemaError {
public:
    NullValueError(const QString& table, const QString& column);
    const QString& column() const { return m_column; }

private:
    QString m_column;
};

// A stored value that the column's type cannot read (a text in an INTEGER column that is not a
// whole number, a number out of range, a date outside the calendar).
class FormatError : public SchemaError {
public:
    FormatError(const QString& table, const QString& column, const QString& problem);
    const QString& column() const { return m_column; }

private:
    QString m_column;
};

} // namespace db
