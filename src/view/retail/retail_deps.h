#pragma once

#include "providers/retail/retail_home_rules.h"
#include "providers/search/search_provider.h"
#include "view/cart/cart_deps.h"

#include <QMap>

#include <chrono>
#include <functional>

class CatItemProvider;
class RetailSearchProvider;

namespace view {

// What the retail home is built on: the cart panels' state objects and actions, the scan
// field's state, and the root's actions for the parts that other screens own. Unset actions do
// nothing and unset widget makers show nothing.
struct RetailDeps {
    CartDeps cart;
    RetailSearchProvider* search = nullptr;
    CatItemProvider* catalogue = nullptr;
    // The side drawer.
    std::function<void()> openDrawer;
    // The online-order bell and the connectivity pill of the top bar.
    std::function<QWidget*(QWidget* context)> makeBell;
    std::function<QWidget*(QWidget* context)> makeStatusPill;
    // The page registering a new customer, over the home.
    std::function<void(QWidget* homeContext)> openAddCustomer;
    // The payment dialog of a retail sale; isOfflineMode offers only the offline methods.
    std::function<void(QWidget* context, bool isOfflineMode)> openRetailPayment;
    // The start-up loads, each started and not awaited.
    QMap<retail::StartupLoad, std::function<void()>> startup;
    // Whether the first full download has succeeded; unset counts as not.
    std::function<bool()> integrityCheckSucceeded;
    // The exact barcode lookup of Enter; unset reads the local catalogue.
    ItemSearchSource barcodeLookup;
    // How long the customer search box waits after the last keystroke.
    std::chrono::milliseconds customerSearchDelay{700};
};

} // namespace view
