#pragma once

#include "model/payment_option_model.h"

#include <QString>

#include <QCoroTask>

#include <functional>

namespace checkout {

// What one placement is given by the payment dialog.
struct PlacementRequest {
    QString paymentProviderCode; // the chosen method's code, "" when none
    QString tableNo;             // the chosen free table's id, "" when none
    bool isFromRetailHome = false;
    // Closes the payment dialog that asked for this placement, that dialog and no other; does
    // nothing once the dialog has gone.
    std::function<void()> closePaymentDialog;
};

// The order operations the checkout dialogs call. The order placement binds them to the order
// state object; until then every member keeps its default, which fetches nothing, selects
// nothing, sends nothing and places nothing.
//
// Contracts:
// - getPaymentOptionsList(silent): fills the order state's payment options (and its loading flag,
//   unless silent) and announces the change; it reports its own failures.
// - selectPaymentOption(position, option): chooses the option at `position` of the full list; in
//   queued mode it refuses every method but cash, with its own message.
// - emailOrderReceipt(address, orderId): true only when the back end sent the receipt.
// - the three placements: each shows its own loader and closes it on every path, answers true
//   when the order was placed (or saved) and false otherwise; on success it calls
//   request.closePaymentDialog before it goes on to the card page or the success dialog.
struct CheckoutServices {
    using Placement = std::function<QCoro::Task<bool>(PlacementRequest request)>;

    std::function<QCoro::Task<void>(bool silent)> getPaymentOptionsList =
        [](bool) -> QCoro::Task<void> { co_return; };
    std::function<void(int position, const model::PaymentOptionModel& option)> selectPaymentOption =
        [](int, const model::PaymentOptionModel&) {};
    std::function<QCoro::Task<bool>(QString address, QString orderId)> emailOrderReceipt =
        [](QString, QString) -> QCoro::Task<bool> { co_return false; };
    Placement completeOrderLocally = notPlaced();
    Placement placeOrderOfflineCashierOnly = notPlaced();
    Placement placeOrder = notPlaced();

    static Placement notPlaced() {
        return [](PlacementRequest) -> QCoro::Task<bool> { co_return false; };
    }
};

} // namespace checkout
