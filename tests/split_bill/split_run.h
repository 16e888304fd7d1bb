#pragma once

#include "placement_fixture.h"
#include "split_doubles.h"

#include "providers/split_bill/local_split_session_store.h"
#include "providers/split_bill/order_split_placement.h"

namespace splittest {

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
