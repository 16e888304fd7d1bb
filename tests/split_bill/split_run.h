#pragma once

#include "cart_replies.h"
#include "placement_fixture.h"
#include "split_doubles.h"

#include "providers/split_bill/local_split_session_store.h"
#include "providers/split_bill/order_split_placement.h"

namespace splittest {

// A table's order on the back end, open in the cart, as the table pages leave it.
inline void openTableCart(placementtest::PlacementFixture& f, const testsupport::FakeJson& items) {
    f.backend.setReply("POST", "/loadCart_cashier", carttest::replies::cartReply(items, "srv-9"));
    f.backend.setReply("POST", "/loadCart", carttest::replies::cartReply(items, "srv-9"));
    OrderProviderTestAccess::setCurrentCartId(f.order(), QStringLiteral("srv-9"));
    OrderProviderTestAccess::setTableMode(f.order(), true);
}

// Two burgers at 10.00 and fries at 2.50: 22.50.
inline testsupport::FakeJson twoServerLines() {
    testsupport::FakeJson items = testsupport::FakeJson::array();
    items.push_back(carttest::replies::serverLine("11", 2, 10));
    items.push_back(carttest::replies::serverLine("12", 1, 2.5));
    return items;
}

// The same table's order after another till changed it to `burgers` burgers (the fries go with
// a single one); the back end's answer and its total.
inline std::pair<testsupport::FakeReply, double> movedTableCart(int burgers) {
    testsupport::FakeJson lines = testsupport::FakeJson::array();
    lines.push_back(carttest::replies::serverLine("11", burgers, 10));
    if (burgers > 1)
        lines.push_back(carttest::replies::serverLine("12", 1, 2.5));
    const double total = burgers * 10 + (burgers > 1 ? 2.5 : 0);
    testsupport::FakeJson details = testsupport::FakeJson::object();
    details["cart_id"] = "srv-9";
    details["data"] = {{"item", lines},
                       {"total", carttest::replies::J(carttest::replies::kTotal)}};
    details["data"]["total"]["total"] = total;
    details["cart_details"] = cart::emptyCartDetails().toJson();
    return {testsupport::FakeReply::envelope(1, "ok", details), total};
}

inline const QString kSession = QStringLiteral("split-server:srv-9");

// The split screen's start from a launch of the cart.
inline split::SplitBillLaunch launchOf(OrderProvider& order, const SplitPaymentLaunchContext& ctx) {
    split::SplitBillLaunch l;
    l.items = order.onlineCartItems();
    l.billTotal = ctx.grandTotal;
    l.cartKey = ctx.cartId;
    l.splitPayments = ctx.splitPayments;
    l.currencySign = ctx.currencySymbol.isEmpty() ? QStringLiteral("$") : ctx.currencySymbol;
    l.tableNumber = ctx.tableNumber;
    l.initialPeopleCount = ctx.splitPeopleCount;
    l.initialSplitMode = ctx.splitMode;
    l.itemAssignments = ctx.itemAssignments;
    return l;
}

// The engine over the real session store and the cart's own placements, started.
struct SplitRun {
    SplitRun(placementtest::PlacementFixture& f, split::SplitBillLaunch launch,
             split::SplitShareDialog& dialog)
        : placement(f.order()), s(std::move(launch), &store, &placement, &dialog, &f.feedback) {
        s.initSplitCheckout();
    }
    split::LocalSplitSessionStore store;
    split::OrderSplitPlacement placement;
    split::SplitBillCheckoutStateMixin s;
};

} // namespace splittest
