#pragma once

#include "cart_fixture.h"
#include "cart_replies.h"

namespace paneltest {

// A table chosen and its cart as the back end returns it (a waiter's cart, or any server cart),
// loaded into the cart engine; the requests of the load are forgotten.
inline void serverTableCart(carttest::CartFixture& f, const testsupport::FakeJson& lines,
                            const QString& tableId = QStringLiteral("4"),
                            const QString& tableName = QStringLiteral("T4")) {
    f.tables().selectInactiveTable({.id = tableId, .name = tableName});
    f.backend.setReply("POST", "/loadCart", carttest::replies::cartReply(lines, "c-w"));
    carttest::await(f.order().loadCart(OrderProvider::LoadCartOptions{.tableNo = tableId}));
    f.backend.clearRequests();
}

inline testsupport::FakeJson oneLine() {
    return testsupport::FakeJson::array({carttest::replies::serverLine("5", 2, 4)});
}

} // namespace paneltest
