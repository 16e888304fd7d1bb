/*
 * Encodes Qt strings as UTF-8 for SQL text.
 */
#include "database/schema/table.h"

namespace db::detail {

std::string toUtf8(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The explicit length keeps embedded NUL bytes.
    return std::string(utf8.constData(), size_t(utf8.size()));
}

} // namespace db::detail
