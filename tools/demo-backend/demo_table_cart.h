#pragma once

#include "demo_backend.h"
#include "http_wire.h"

#include <QMap>
#include <QString>

#include <optional>

namespace demobackend {

// The sample restaurant's dining tables and the carts the waiter keeps on them: a table with
// lines is occupied, the others are free. The demo cashier's cart lives on the till itself.
class DemoTableCarts {
public:
    DemoTableCarts();

    // "/AvailableTables", "/ActiveTables", "/loadCart", "/addToCart", "/removeCartItem",
    // "/clearCart" and "/updateCartPrice"; none for any other path or a caller it does not know.
    std::optional<DemoAnswer> answer(const DemoMerchant& merchant, const QString& apiPath,
                                     const Pairs& query, const Pairs& form);

    struct Table {
        QString id;
        QString name;
    };
    QList<Table> tables() const { return m_tables; }
    // The lines kept on a table, as "/loadCart" returns them.
    Json lines(const QString& tableId) const { return m_carts.value(tableId, Json::array()); }

private:
    Json loadCart(const QString& tableId) const;
    QString tableOf(const Pairs& query) const;

    QList<Table> m_tables;
    QMap<QString, Json> m_carts; // table id -> lines
    int m_nextRow = 100;
};

} // namespace demobackend
