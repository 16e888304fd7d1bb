#pragma once

#include "demo_backend.h"

#include <QString>

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>

class OrderProvider;
namespace view {
class CartPanelBase;
}

namespace app {
class MyApp;
}

namespace demobackend {

// The cart part of the headless walk, once signed in as the cashier. Pictures at 1280x800 and
// 400x800 ("-1280.png", "-400.png"): "cart-empty", "cart-cashier" (lines and a table),
// "cart-waiter" (the waiter's order on "Table 3", kept by the back end), and the dialogs
// "dialog-select-table", "dialog-clear", "dialog-save", "dialog-reset", "dialog-price-override"
// and "dialog-message"; then the desktop home's cart at 1280x800 and 1024x768 ("-1280.png",
// "-1024.png"): "cart-1-line", "cart-3-lines" and "cart-voucher". It changes the price of one of
// the waiter's lines on the back end and leaves the cashier's cart empty and the cashier signed in.
// `done` gets true when all of it worked.
// A window of the given width (800 high) holding the desktop cart panel or the phone cart page.
struct CartWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    view::CartPanelBase* panel = nullptr;

    CartWindow(app::MyApp& root, int width);
};

// The first `count` items of the menu of the cart's order category added to the cashier's cart
// as the product details add them (two of the first, a note on the second): the lines are
// priced as the tiles beside the cart show them.
QCoro::Task<void> fillCashierCart(OrderProvider& order, int count = 3);

void runCartWalk(app::MyApp& root, const DemoMerchant& merchant, const QString& outputFolder,
                 std::function<void(bool)> done);

} // namespace demobackend
