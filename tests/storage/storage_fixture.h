#pragma once

#include "await_task.h"

#include "data/local_database.h"
#include "database/app_database.h"
#include "temp_home.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTest>

#include <exception>

#include <memory>
#include <optional>

namespace storagetest {

// A fresh home folder and a fresh process-wide database in it for the fixture's lifetime.
class StorageFixture {
public:
    StorageFixture() { LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>()); }
    ~StorageFixture() { LocalDatabase::setDatabase(nullptr); }
    StorageFixture(const StorageFixture&) = delete;
    StorageFixture& operator=(const StorageFixture&) = delete;

    db::AppDatabase& db() { return LocalDatabase::database(); }
    SQLite::Database& sqlite() { return db().executor().sqlite(); }
    QString documents() const { return m_home.documentsPath(); }
    QString dbPath() const { return QDir(documents()).filePath(QStringLiteral("vesk_pos.db")); }

    // One value of a raw query; none for no row or NULL.
    std::optional<QString> text(const char* sql) {
        SQLite::Statement st(sqlite(), sql);
        if (!st.executeStep() || st.getColumn(0).isNull())
            return std::nullopt;
        return QString::fromStdString(st.getColumn(0).getString());
    }
    qint64 number(const char* sql) {
        SQLite::Statement st(sqlite(), sql);
        return st.executeStep() ? st.getColumn(0).getInt64() : -1;
    }
    void exec(const char* sql) { sqlite().exec(sql); }

    // Every byte of the database file and of its journal files.
    QByteArray fileBytes() const {
        QByteArray all;
        for (const char* suffix : {"", "-wal", "-journal", "-shm"}) {
            QFile f(dbPath() + QLatin1String(suffix));
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

private:
    testsupport::TempHome m_home;
};

using testsupport::await;

// A cart line as the cart engine builds it.
inline model::CartItem line(const QString& itemId, const QString& qty = QStringLiteral("1"),
                            const QString& price = QStringLiteral("12.50|Large|3")) {
    model::CartItem l;
    l.categoryId = QStringLiteral("7");
    l.itemId = itemId;
    l.itemName = QStringLiteral("Item ") + itemId;
    l.price = price;
    l.qty = qty;
    l.totalPrice = QStringLiteral("12.50");
    return l;
}

inline model::CartHeaderSnapshot header(const QString& localCartId) {
    model::CartHeaderSnapshot h;
    h.localCartId = localCartId;
    h.currency = QStringLiteral("$");
    h.grandTotal = 12.5;
    h.itemCount = 1;
    return h;
}

} // namespace storagetest
