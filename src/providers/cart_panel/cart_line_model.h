#pragma once

#include "model/load_cart_details_model.h"

#include <QList>
#include <QString>

#include <optional>

// What one cart line shows and what its controls may send, without any widget; the restaurant,
// retail and table-order lines share it.
namespace cartline {

inline constexpr quint32 kStripeBlue = 0xFFC3DAF8;
inline constexpr quint32 kStripeWhite = 0xFFFFFFFF;
inline constexpr quint32 kPriceOrange = 0xFFFF5722;
inline constexpr quint32 kStruckGrey = 0xFF475467;
inline constexpr quint32 kDiscountRed = 0xFFCF0A0A;

inline const QString kQuantityEmpty =
    QStringLiteral("Please enter a valid number to update quantity");
inline const QString kQuantityInvalid =
    QStringLiteral("Please enter a valid number to update quantity.");
inline const QString kQuantityZero = QStringLiteral("Quantity can not be zero.");
inline const QString kPointsRedeemed =
    QStringLiteral("You cannot delete an item because points are already redeemed.");
inline const QString kItemNotFound = QStringLiteral("Item not found in cart.");

quint32 stripe(int index);
bool isVariable(const model::OnlineCartItem& line);
bool isDiscounted(const model::OnlineCartItem& line);

enum class PriceLayout { Plain, DiscountTwoLines, DiscountOneRow };
PriceLayout priceLayout(const model::OnlineCartItem& line, bool phone);
// Whether the struck full total shows beside the discounted one (never on a variable line).
bool showsStruckTotal(const model::OnlineCartItem& line);
// The pencil of the price override: cashiers only, and not on a variable-priced line.
bool showsEditPrice(const QString& userType, const model::OnlineCartItem& line);

// The shortest decimal that reads back as the same double, ".0" after a whole number.
QString formatShortestDouble(double value);

struct AddonRow {
    QString text;   // "(2 x $1.50) Cheese"
    QString amount; // "$3.00"
    friend bool operator==(const AddonRow&, const AddonRow&) = default;
};
// bracketed false: the retail line's "2 x $1.50 Cheese".
QList<AddonRow> addonRows(const model::OnlineCartItem& line, const QString& sign,
                          bool bracketed = true);

// The typed quantity of a variable-priced line: the number to send, or the refusal to show (with
// the failure sound only for an empty entry). Negative and non-finite numbers are refused like
// letters: they would remove the line or poison its totals.
struct QuantityCheck {
    std::optional<double> quantity;
    QString message;
    bool failureSound = false;
};
QuantityCheck checkQuantity(const QString& text);

// The line's row id, which names it to the cart engine and the back end; none when the line has
// none, since the list position names another line once the cart has changed.
std::optional<QString> rowReference(const model::OnlineCartItem& line);

enum class DeleteAction { Nothing, Remove, PointsRefused, NotFound };
DeleteAction deleteAction(bool cartEmpty, const QString& pointsApply,
                          const model::OnlineCartItem& line);

} // namespace cartline
