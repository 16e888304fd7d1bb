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
    deps.order->setCloseTopPageHandler([popPage] { closeOpenedDetails(popPage); });
}

} // namespace view
