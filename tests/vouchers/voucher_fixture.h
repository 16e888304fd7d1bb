#pragma once

#include "cart_replies.h"
#include "placement_fixture.h"

#include <QStringList>

#include <optional>

namespace vouchertest {

using Access = OrderProviderTestAccess;
using carttest::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

// A voucher as "/applyVoucher_offline" returns it under "details"."voucher".
inline FakeJson voucherJson(const std::string& name, const std::string& type,
                            std::optional<double> amount) {
    FakeJson voucher = {{"voucher_id", 41},     {"merchant_id", 7},  {"voucher_name", name},
                        {"voucher_type", type}, {"amount", nullptr}, {"min_order", 0}};
    if (amount)
        voucher["amount"] = *amount;
    return voucher;
}

// "can_use" and "discount_amount" are left out when null is given.
inline FakeReply voucherReply(const FakeJson& canUse, const FakeJson& discount,
                              const FakeJson& voucher, const QString& msg = "Voucher is valid") {
    FakeJson details = FakeJson::object();
    if (!canUse.is_null())
        details["can_use"] = canUse;
    if (!discount.is_null())
        details["discount_amount"] = discount;
    details["voucher"] = voucher;
    return FakeReply::envelope(1, msg, details);
}

inline FakeReply pointsReply(const FakeJson& canApply, const FakeJson& discount,
                             const QString& msg = "Points can be redeemed") {
    FakeJson details = {{"can_apply", canApply}, {"redeem_value_one_point", 0.05}};
    if (!discount.is_null())
        details["discount_amount"] = discount;
    return FakeReply::envelope(1, msg, details);
}

// A cashier with a cart: kept on the device (one line of 10.00, or the placement fixture's two
// lines), or a table's cart kept on the back end.
class VoucherFixture : public placementtest::PlacementFixture {
public:
    static inline const QString kServerCartId = QStringLiteral("c-9");
    static inline const QString kClientId = QStringLiteral("cl-5");

    // A local cart whose lines total `total`.
    void localCart(const QString& total = QStringLiteral("10.00")) {
        storeCart(kCartId, {carttest::line(QStringLiteral("11"), QStringLiteral("1"), total,
                                           total + QStringLiteral("|Regular|1"))});
        if (!order().loadCartLocally(kCartId))
            throw std::runtime_error("cart not loaded");
        forget();
    }
    // A free table chosen and its cart on the back end; every later reload returns it again.
    void serverCart() {
        Access::setTableMode(order(), true);
        tables().selectInactiveTable({.id = QStringLiteral("4"), .name = QStringLiteral("T4")});
        backend.setReply("POST", "/loadCart",
                         carttest::replies::cartReply(
                             FakeJson::array({carttest::replies::serverLine("5", 2, 4)}),
                             kServerCartId.toStdString()));
        await(order().loadCart(OrderProvider::LoadCartOptions{}));
        if (order().currentCartId() != kServerCartId)
            throw std::runtime_error("server cart not loaded");
        forget();
    }
    void chooseCustomer(const QString& clientId = kClientId) {
        model::CustomerDetailsModel customer;
        customer.clientId = clientId;
        customer.firstName = QStringLiteral("Ada");
        customer.availablePoints = 350;
        customer.availablePointsLabel = QStringLiteral("Available points: 350");
        customers().setSelectedCustomer(customer);
    }
    // Forgets what the set-up said and sent.
    void forget() {
        backend.clearRequests();
        feedback.messages.clear();
        feedback.sounds.clear();
        feedback.popupsShown = 0;
    }
    int reloads() const { return sent(QStringLiteral("/loadCart")); }
    double total() { return order().orderTotalModel().total.value_or(-1); }
    std::optional<double> lessVoucher() { return order().orderTotalModel().lessVoucher; }
    // The stored cart's own totals, as a restart would read them.
    model::Json storedOrderTotal() const {
        const std::optional<model::CartHeaderSnapshot> stored = header();
        if (!stored || !stored->payloadJson.contains("order_total"))
            return nullptr;
        return stored->payloadJson["order_total"];
    }
};

} // namespace vouchertest
