/*
 * Gives the database tests a throwaway SQLite file and helpers that work across the differently
 * typed table classes. TempDatabase owns the folder and the connection, and its raw queries go to
 * SQLite directly, so what a table class wrote can be checked without using that class to read it
 * back. The two templates below it cover running one test body on a table named in a data row and
 * filling a companion just enough to be inserted.
 */
#pragma once

#include "database/schema/executor.h"
#include "database/schema/schema.h"
#include "database/tables/cart_headers_table.h"
#include "database/tables/cart_items_table.h"
#include "database/tables/categories_table.h"
#include "database/tables/customers_table.h"
#include "database/tables/item_details_table.h"
#include "database/tables/items_table.h"
#include "database/tables/orders_table.h"
#include "database/tables/payment_options_table.h"
#include "database/tables/pos_settings_table.h"
#include "database/tables/printers_table.h"
#include "database/tables/reviews_table.h"
#include "database/tables/settings_table.h"
#include "database/tables/tables_table.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace dbtest {

// A fresh database file with the whole schema, in a temporary folder of its own.
struct TempDatabase {
    // Declared before executor, so it exists when the file path is built and is removed only after
    // the connection has been closed.
    QTemporaryDir dir;
    std::unique_ptr<db::Executor> executor;

    // With false the file is opened without createAllTables, for tests that need to start from a
    // database with no tables made here.
    explicit TempDatabase(bool withSchema = true) {
        executor = std::make_unique<db::Executor>(dir.filePath(QStringLiteral("vesk_pos.db")));
        if (withSchema)
            db::createAllTables(*executor);
    }
    db::Executor& ex() { return *executor; }
    // Must give the same file name as the constructor, so that a test can reach the file the
    // executor has open.
    QString path() const { return dir.filePath(QStringLiteral("vesk_pos.db")); }

    // The first column of the first row of `sql` in SQL literal form (quote()), e.g. 'dinein',
    // 0, 1.0, NULL; "<no row>" when there is none.
    QString quoted(const QString& sql) {
        // The caller writes quote() in the query itself; this only returns the text. That way a
        // stored text 'NULL' keeps its quotes and differs from a real NULL.
        SQLite::Statement st(executor->sqlite(), sql.toStdString());
        if (!st.executeStep())
            return QStringLiteral("<no row>");
        return QString::fromStdString(st.getColumn(0).getString());
    }
    // No row gives -1, which a stored -1 would give too; a NULL column reads as 0.
    qint64 integer(const QString& sql) {
        SQLite::Statement st(executor->sqlite(), sql.toStdString());
        return st.executeStep() ? st.getColumn(0).getInt64() : -1;
    }
    // Accepts several statements separated by semicolons and throws SQLite::Exception when one
    // fails.
    void exec(const QString& sql) { executor->sqlite().exec(sql.toStdString()); }
};

// Calls f with the table object whose SQL name is `name`.
template <class F> void withTable(const QString& name, db::Executor* ex, F&& f) {
    // The name is known only at run time, so f is compiled for every table class below and must be
    // generic. The table is a temporary that lasts for the call only. An unknown name fails the
    // test without calling f.
    if (name == QLatin1String("settings"))
        f(db::SettingsTable(ex));
    else if (name == QLatin1String("pos_settings_table"))
        f(db::PosSettingsTableTable(ex));
    else if (name == QLatin1String("payment_options"))
        f(db::PaymentOptionsTable(ex));
    else if (name == QLatin1String("reviews"))
        f(db::ReviewsTable(ex));
    else if (name == QLatin1String("categories"))
        f(db::CategoriesTable(ex));
    else if (name == QLatin1String("items"))
        f(db::ItemsTable(ex));
    else if (name == QLatin1String("cart_headers"))
        f(db::CartHeadersTable(ex));
    else if (name == QLatin1String("cart_items"))
        f(db::CartItemsTable(ex));
    else if (name == QLatin1String("customers"))
        f(db::CustomersTable(ex));
    else if (name == QLatin1String("tables"))
        f(db::TablesTable(ex));
    else if (name == QLatin1String("orders"))
        f(db::OrdersTable(ex));
    else if (name == QLatin1String("item_details"))
        f(db::ItemDetailsTable(ex));
    else if (name == QLatin1String("printers"))
        f(db::PrintersTable(ex));
    else
        QFAIL(qPrintable(QStringLiteral("no table ") + name));
}

// A companion with every required column set to a plain value ("x", 1, 1.0, usb).
template <class Companion> Companion withRequiredValues(Companion c = {}) {
    // v refers to the field inside c, a copy of the caller's companion. Required fields are
    // overwritten even if already set, so a test's own values belong after this call.
    c.visitFields([](auto k, auto m, const char*, const char*, auto& v) {
        using K = decltype(k);
        using M = decltype(m);
        using T = typename K::Type;
        // Decided at compile time, so an assignment that does not fit a column's type is never
        // compiled. A required column of a type not listed keeps the value it came with.
        if constexpr (M::required) {
            if constexpr (std::is_same_v<T, QString>)
                v = QStringLiteral("x");
            else if constexpr (std::is_same_v<T, qint64>)
                v = qint64(1);
            else if constexpr (std::is_same_v<T, double>)
                v = 1.0;
            else if constexpr (std::is_same_v<T, model::MyPrinterType>)
                v = model::MyPrinterType::usb;
        }
    });
    return c;
}

} // namespace dbtest
