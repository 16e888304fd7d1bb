#pragma once

#include "model/load_cart_details_model.h"
#include "model/order_total_model.h"
#include "model/payment_option_model.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace checkout {

inline const QString kCardPaymentCode = QStringLiteral("windcave");

// ---- Confirm of the payment dialog

struct PlaceOrder {
    friend bool operator==(const PlaceOrder&, const PlaceOrder&) = default;
};
struct RefuseConfirm {
    QString message;
    friend bool operator==(const RefuseConfirm&, const RefuseConfirm&) = default;
};
using ConfirmDecision = std::variant<PlaceOrder, RefuseConfirm>;

struct ConfirmInput {
    QString receivedText;    // the "Received" field as typed
    double total = 0;        // the order total (0 when the cart has none)
    bool hasMethods = false; // the full list of methods is not empty
    QString selectedCode;    // "" when no method is chosen
};

// Whether "Confirm" may place the order, and what it tells the cashier when not. Amounts are
// compared in whole cents (wholeCents), so 9.99 against 10.00 is short and 9.995 is enough.
// "Infinity" and anything beyond a till's range count as no amount; "NaN" as an amount that is
// neither enough nor short.
class PaymentConfirmValidator {
public:
    static inline const QString kAmountAndMethod =
        QStringLiteral("Please enter a suitable amount and a payment method");
    static inline const QString kAmount = QStringLiteral("Please enter a suitable amount");
    static inline const QString kShort =
        QStringLiteral("Entered amount is less than the payable amount");
    static inline const QString kMethod = QStringLiteral("Please select a payment method");
    static inline const QString kOther = QStringLiteral("Please add all required information");

    static ConfirmDecision decide(const ConfirmInput& input);
};

// ---- Which placement a confirmed order goes to

enum class PlacementKind { CompleteLocally, PlaceOfflineCashierOnly, PlaceOrder };

struct RouteInput {
    bool cartKeptLocally = false; // OrderProvider::shouldHandleCartLocally(user)
    bool offlineSwitch = false;   // the offline-mode switch, read at Confirm
    bool connected = true;        // the connection, read at Confirm
    bool isFromRetailHome = false;
    bool phoneForm = false; // the phone dialog has no retail flag
};

struct Route {
    PlacementKind kind = PlacementKind::PlaceOrder;
    bool isFromRetailHome = false;
    friend bool operator==(const Route&, const Route&) = default;
};

struct PaymentRouter {
    static Route route(const RouteInput& input);
};

// ---- The methods area

// The methods offered: all of them, or in queued mode those enabled for offline use.
QList<model::PaymentOptionModel> offeredPaymentOptions(const QList<model::PaymentOptionModel>& all,
                                                       bool isOfflineMode);
// The position in the full list of the first option with this code; none for an empty code or
// when no option has it.
std::optional<int> positionOfCode(const QList<model::PaymentOptionModel>& all, const QString& code);

// ---- E-mail receipt

// One "@" between non-blank parts, with a dot inside the part after it.
bool looksLikeEmail(const QString& text);

// ---- What the success dialog prints for a phone order

struct DocketContent {
    QList<model::OnlineCartItem> lines;
    model::OnlineCartTotal total;
    model::OnlineCartDetails details;
    QString currencySign;
};

// The saved cart's docket when there is one (its lines only when it has any, its currency only
// when not empty), else the copies the placement kept.
DocketContent selectDocketContent(const std::optional<DocketContent>& saved,
                                  const DocketContent& copies);

} // namespace checkout
