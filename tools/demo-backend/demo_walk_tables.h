#pragma once

#include <QString>

#include <functional>

namespace app {
class Home;
}

namespace demobackend {

struct DemoMerchant;

// As the cashier, at 1280x800 and at 438x800: the table orders grid, Table 3's bill, the move
// dialog over it, Table 5's bill with its discount, voucher and points, "Proceed" with that bill
// (the cart holding it; on a phone the cart tab), the add table page with a table just added,
// and the question before that table is deleted again. Then as the waiter the dialog shown while
// the connection is lost. Saves "table-orders", "table-bill", "table-move", "table-bill-offers",
// "table-proceed", "add-table", "table-delete-confirm" and "waiter-offline", each as
// "-desktop.png" and "-phone.png". The back end's tables, the cart and the user are left as they
// were found. `done` gets true when all of it worked.
void runTablesWalk(app::Home* home, const DemoMerchant& merchant, const QString& outputFolder,
                   std::function<void(bool)> done);

} // namespace demobackend
