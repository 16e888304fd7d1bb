#pragma once

#include "view/product/product_card.h"
#include "view/product/product_helper.h"

#include <functional>

class AppSettingsProvider;
class CatItemProvider;
class ConnectivityProvider;
class OrderProvider;
class SearchProvider;
class TableProvider;
namespace feedback {
class UserFeedback;
}

namespace view {

// The state objects and root actions the restaurant home is built on.
struct HomeDeps {
    AppSettingsProvider* appSettings = nullptr;
    OrderProvider* order = nullptr;
    CatItemProvider* catalogue = nullptr;
    SearchProvider* search = nullptr;
    ConnectivityProvider* connectivity = nullptr;
    TableProvider* tables = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    // The fast order of a tile; unset places nothing.
    DirectOrderPlacement placement;
    // The navigator's push and pop, for the phone's details page.
    ProductHelper::PagePusher pushPage;
    ProductHelper::PagePopper popPage;
    // Whether the initial data sync ended in success; unset counts as not.
    std::function<bool()> initialSyncSucceeded;
    // Whether orders or phone orders wait for upload; unset reads the local database.
    std::function<bool()> hasPendingOrders;
    std::function<bool()> hasPendingPhoneOrders;
    // The customer list and merchant information downloads, started and not awaited; unset
    // load nothing.
    std::function<void()> loadCustomers;
    std::function<void()> loadMerchantInfo;
    // The cart panel of the home's right half, given the home as its context; unset shows the
    // cart's lines and total read only.
    std::function<QWidget*(QWidget* homeContext)> makeCart;
    // The connectivity banner's "Sync Now": the phone orders page of the window's size; unset
    // shows the button greyed.
    std::function<void()> openPhoneOrders;
};

} // namespace view
