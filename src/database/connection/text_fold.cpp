/*
 * Applies Qt's case folding both in C++ and, through pos_fold, inside SQL, so a needle folded here
 * matches a column folded there.
 */
#include "database/connection/text_fold.h"

#include <sqlite3.h>

#include <stdexcept>

namespace db {

QString foldCase(const QString& text) {
    return text.toCaseFolded();
}

std::string foldCaseUtf8(const QString& text) {
    return text.toCaseFolded().toStdString();
}

namespace {

void posFold(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Fetched before the size: this call may convert the value to UTF-8, which changes the byte
    // count.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const QByteArray folded = QString::fromUtf8(bytes, size).toCaseFolded().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as folded is destroyed on return.
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerTextFunctions(sqlite3* handle) {
    const int rc =
        sqlite3_create_function_v2(handle, "pos_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, posFold, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("Could not register pos_fold: ") + sqlite3_errstr(rc));
}

// Folds only the column, so the caller binds an already folded needle; instr() gives 0 when it is
// absent.
QString foldedContains(const char* column) {
    return QStringLiteral("instr(pos_fold(\"%1\"), ?) > 0").arg(QLatin1String(column));
}

} // namespace db
