// Writes carts of growing size to the hand-off file given as its argument, as fast as it can,
// until it is killed. It says "writing" once the first write has landed.
#include "providers/customer_display/customer_display_manager.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    CustomerDisplayManager manager({QString::fromLocal8Bit(argv[1]), QStringLiteral("unused"), {}});
    CustomerDisplayCartData data;
    for (qint64 round = 0;; ++round) {
        CustomerDisplayCartItem item;
        item.name = QStringLiteral("Line %1 with a name long enough to take a while").arg(round);
        item.qty = round;
        item.price = QStringLiteral("$%1.00").arg(round);
        item.addons = {QStringLiteral("Cheese x1 - $1.00")};
        data.items.prepend(item);
        if (data.items.size() > 400)
            data.items.removeLast();
        data.total = QStringLiteral("$%1.00").arg(round);
        manager.sendCartUpdate(data);
        if (round == 0) {
            manager.waitForWrites();
            std::fputs("writing\n", stdout);
            std::fflush(stdout);
        }
    }
}
