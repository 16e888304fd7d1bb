#pragma once

#include "view/cart/cart_deps.h"

#include <functional>

class QWidget;

namespace view {

// What the table screens work with: the cart's state objects (the bill's lines are cart lines)
// and the root's page actions.
struct TableDeps {
    CartDeps cart;
    std::function<void(QWidget*)> pushPage;
    std::function<void()> popPage;
    // The connectivity pill of a page bar; unset: none.
    std::function<QWidget*()> makeStatusPill;
    // After "Proceed" on a phone-size window: the cart tab of the bottom bar. Unset: the page
    // only closes.
    std::function<void()> showMobileCart;
};

} // namespace view
