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

    // "/AvailableTables", "/ActiveTables", "/saveTable", "/deleteTable", "/UpdateTable",
    // "/loadCart", "/addToCart", "/removeCartItem", "/clearCart" and "/updateCartPrice", with the
    // cashier's forms of the cart paths; none for any other path or a caller it does not know.
    std::optional<DemoAnswer> answer(const DemoMerchant& merchant, const QString& apiPath,
                                     const Pairs& query, const Pairs& form);

    struct Table {
        QString id;
        QString name;
    };
    QList<Table> tables() const { return m_tables; }
    // The lines kept on a table, as "/loadCart" returns them.
    Json lines(const QString& tableId) const { return m_carts.value(tableId, Json::array()); }

    // What the bill on a table comes to, as "/loadCart" totals it.
    double billTotal(const QString& tableId) const;

    // What a table's bill carries besides its lines.
    struct Offers {
        QString voucherType;
        double lessVoucher = 0;
        QString pointsApply;
        QString pointsAmount;
        double discount = 0;
    };

private:
    Json loadCart(const QString& tableId) const;
    std::optional<DemoAnswer> manageTables(const QString& apiPath, const Pairs& query);
    QString tableOf(const Pairs& query) const;

    QList<Table> m_tables;
    QMap<QString, Json> m_carts; // table id -> lines
    QMap<QString, Offers> m_offers;
    int m_nextRow = 100;
    int m_nextTable = 11;
};

// A server cart's totals ("/loadCart"'s "total") from its lines, what is taken off them and its
// delivery fee.
Json demoCartTotals(const Json& lines, const DemoTableCarts::Offers& offers, double delivery);
// Every key of the back end's cart details ("/loadCart"'s "cart_details"), as empty texts ("tips"
// a whole number).
Json demoCartDetails();

} // namespace demobackend
