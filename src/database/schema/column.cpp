/*
 * Builds the SQL text of column declarations: default expressions, quoted identifiers and the
 * complete definition that CREATE TABLE or ADD COLUMN takes.
 */
#include "database/schema/column.h"

#include "model/uuid.h"

#include <cmath>

namespace db {

namespace def {

DefaultSpec none() {
    return {};
}

DefaultSpec text(const char* value) {
    QString inner = QString::fromUtf8(value);
    // SQL escapes a quote by doubling it: it's becomes 'it''s'.
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return {QLatin1Char('\'') + inner + QLatin1Char('\''), nullptr};
}

DefaultSpec integer(qint64 value) {
    return {QString::number(value), nullptr};
}

DefaultSpec real(double value) {
    // Seventeen significant digits bring every finite double back unchanged; 2 gives "2" and then
    // "2.0".
    QString text = QString::number(value, 'g', 17);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) &&
        !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return {text, nullptr};
}

DefaultSpec boolean(bool value) {
    return {value ? QStringLiteral("1") : QStringLiteral("0"), nullptr};
}

DefaultSpec now() {
    // SQLite accepts an expression as default only in parentheses, and strftime returns text,
    // hence the cast.
    return {QStringLiteral("(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))"), nullptr};
}

DefaultSpec uuid() {
    // With an empty expression, definitionText writes no DEFAULT clause; the value comes from
    // calling the function.
    return {QString(), [] { return SqlValue(model::uuidV4()); }};
}

} // namespace def

QString quoted(const QString& identifier) {
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString ColumnInfo::definitionText() const {
    QString text = quoted(sqlName) + QLatin1Char(' ') + QLatin1String(sqlTypeName(type));
    text += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (!defaultExpression.isEmpty())
        text += QStringLiteral(" DEFAULT ") + defaultExpression;
    if (!constraintText.isEmpty())
        text += QLatin1Char(' ') + constraintText;
    return text;
}

QString ColumnInfo::qualifiedName() const {
    return quoted(tableName) + QLatin1Char('.') + quoted(sqlName);
}

} // namespace db
