#pragma once

#include "cart_fixture.h"
#include "cart_replies.h"

#include "providers/order/order_provider_internal.h"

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

// The back end's answer for a table cart of one line with the given points redeemed.
inline testsupport::FakeReply pointsCartReply(const char* pointsApply,
                                              const char* pointsAmount = "4.00") {
    testsupport::FakeJson details = testsupport::FakeJson::object();
    details["cart_id"] = "c-w";
    details["data"] = testsupport::FakeJson::object();
    // A back-end line carries its offer price, here the same as its normal price.
    testsupport::FakeJson line = oneLine();
    line[0]["discounted_price"] = 4;
    details["data"]["item"] = line;
    details["data"]["total"] = carttest::replies::J(carttest::replies::kTotal);
    testsupport::FakeJson cartDetails = cart::emptyCartDetails().toJson();
    cartDetails["points_apply"] = pointsApply;
    cartDetails["points_amount"] = pointsAmount;
    details["cart_details"] = cartDetails;
    return testsupport::FakeReply::envelope(1, QStringLiteral("ok"), details);
}

} // namespace paneltest
