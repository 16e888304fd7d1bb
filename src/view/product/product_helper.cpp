/*
 * Opens an item's details as a dialog or a pushed page, remembers the one opened last, and wires
 * opening and closing into OrderProvider as handlers. Two function-local statics hold the shared
 * state: the opened details and the hooks installed last. Both hold their widgets through
 * QPointer, so a destroyed one reads as null instead of dangling.
 */
#include "view/product/product_helper.h"

#include "providers/cat_item/cat_item_provider.h"
#include "providers/order/order_provider.h"
#include "ui/responsive.h"

#include <QToolButton>

namespace view {

namespace {

QPointer<QWidget>& opened() {
    static QPointer<QWidget> details;
    return details;
}

// The screens that installed the hooks last: the home's context decides whether they still
// stand.
struct InstalledHooks {
    QPointer<OrderProvider> order;
    QPointer<QWidget> homeContext;
    ProductHelper::PagePopper popPage;
};
InstalledHooks& installed() {
    static InstalledHooks hooks;
    return hooks;
}

// The handler looks up the opened details when it runs, not when it is installed, so one
// installation serves every later opening.
void installCloseHandler(OrderProvider& order, const ProductHelper::PagePopper& popPage) {
    order.setCloseTopPageHandler([popPage] { ProductHelper::closeOpenedDetails(popPage); });
}

} // namespace

void ProductHelper::prepareForNewItem(OrderProvider& order, CatItemProvider& catalogue) {
    order.clearVariablesForNewItem();
    catalogue.setVariableQuantity(0);
    catalogue.setVariableQuantityController(QString());
}

ProductDetailsDialog* ProductHelper::productDetailsPopup(QWidget* context,
                                                         const ProductDetailsDeps& deps) {
    auto* dialog = new ProductDetailsDialog(deps, context);
    opened() = dialog;
    dialog->open();
    return dialog;
}

QWidget* ProductHelper::openProductDetails(const ProductDetailsDeps& deps,
                                           const PagePusher& pushPage, const PagePopper& popPage) {
    if (!ui::Responsive::isMobile(deps.homeContext) || !pushPage)
        return productDetailsPopup(deps.homeContext, deps);
    // The page gets an empty back callback; the arrow is connected below instead, because popPage
    // needs the page itself as its handle.
    auto* page = new ProductDetailsMobile(deps, {});
    QPointer<QWidget> handle(page);
    QObject::connect(page->backButton(), &QToolButton::clicked, page, [handle, popPage] {
        if (handle && popPage)
            popPage(handle);
    });
    opened() = page;
    pushPage(page);
    return page;
}

void ProductHelper::closeOpenedDetails(const PagePopper& popPage) {
    QWidget* details = opened();
    if (!details)
        return;
    // Forgotten before it is closed, so a second call made during the closing finds nothing to do.
    opened() = nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(details))
        dialog->accept();
    else if (popPage)
        popPage(details);
}

QWidget* ProductHelper::openedDetails() {
    return opened();
}

void ProductHelper::installOrderHooks(const ProductDetailsDeps& deps, PagePusher pushPage,
                                      PagePopper popPage) {
    deps.order->setProductDetailsOpener(
        [deps, pushPage, popPage] { openProductDetails(deps, pushPage, popPage); });
    installCloseHandler(*deps.order, popPage);
    // Moved from only here, at the end, since both handlers above take their own copies of
    // popPage.
    installed() = InstalledHooks{deps.order, deps.homeContext, std::move(popPage)};
}

void ProductHelper::restoreCloseTopPageHandler(OrderProvider& order) {
    const InstalledHooks& hooks = installed();
    // Both must hold: the hooks were installed on this very provider, and their home widget still
    // exists.
    if (hooks.order == &order && hooks.homeContext)
        installCloseHandler(order, hooks.popPage);
    else
        order.setCloseTopPageHandler({});
}

} // namespace view
