#pragma once

#include "view/product/product_details.h"

#include <QPointer>

#include <functional>

namespace view {

// Opens the product details of the item CatItemProvider is loading: the dialog, or the page in a
// phone-size window. Callers have already cleared the previous choice and started the load.
struct ProductHelper {
    using PagePusher = std::function<void(QWidget* page)>;
    using PagePopper = std::function<void(QWidget* page)>;

    // What every opener does before the details load: the previous choice cleared, the typed
    // quantity at 0 and its field empty.
    static void prepareForNewItem(OrderProvider& order, CatItemProvider& catalogue);
    // The modal dialog on the context's window; a tap outside it closes it. Returns the dialog,
    // already open; nobody needs to wait for it.
    static ProductDetailsDialog* productDetailsPopup(QWidget* context,
                                                     const ProductDetailsDeps& deps);
    // The dialog, or below 650 pixels the page handed to pushPage (its back arrow hands it to
    // popPage).
    static QWidget* openProductDetails(const ProductDetailsDeps& deps, const PagePusher& pushPage,
                                       const PagePopper& popPage);
    // Closes the details this helper opened last, by their handle; nothing else.
    static void closeOpenedDetails(const PagePopper& popPage);
    static QWidget* openedDetails();

    // The cart engine's hooks: the one-tap path opens the details, and an add closes them.
    static void installOrderHooks(const ProductDetailsDeps& deps, PagePusher pushPage,
                                  PagePopper popPage);
    // Gives the close hook back to the screens that installed the hooks last, once a screen that
    // borrowed it (the kiosk) ends; with no such screen left the hook is cleared, so it never
    // reaches a page that is gone.
    static void restoreCloseTopPageHandler(OrderProvider& order);
};

} // namespace view
