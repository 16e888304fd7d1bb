#pragma once

#include "demo_backend.h"
#include "http_wire.h"

#include <QMap>
#include <QString>

#include <optional>

namespace demobackend {

// The sample merchant's vouchers ("SAVE10" 10 %, "FIVEOFF" 5.00 off, "EXPIRED" refused with its
// own reason) and loyalty customer (Ada, 350 points, 5 cents a point), and what the back end
// keeps of them on its own carts (the tables' carts).
// Why the back end does not take the voucher of that name on an order; none for one it takes or
// does not know.
std::optional<QString> demoVoucherRefusal(const QString& name);

class DemoVouchers {
public:
    static inline const QString kLoyalCustomerId = QStringLiteral("cl-1001");
    static constexpr double kValueOfOnePoint = 0.05;
    static constexpr int kLoyalCustomerPoints = 350;

    // "/applyVoucher", "/applyVoucher_offline", "/removeVoucher", "/applyRedeemPoints",
    // "/applyRedeemPoints_posoffline" and "/removePoints"; none for any other path.
    std::optional<DemoAnswer> answer(const DemoMerchant& merchant, const QString& apiPath,
                                     const Pairs& query);
    // A "/loadCart" answer of a table's cart with the voucher and points kept on it: their rows
    // in the totals and the points in the cart details.
    void decorateLoadCart(const Pairs& query, Json& body) const;

private:
    struct Kept {
        QString voucher;
        int points = 0;
    };
    QMap<QString, Kept> m_carts; // table id -> what is kept on its cart
};

} // namespace demobackend
