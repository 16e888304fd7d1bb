/*
 * Holds the checkout's decisions as functions that keep no state between calls: whether Confirm
 * may go ahead, which placement takes the order, which methods are on offer and which docket
 * content is used. Everything they depend on arrives as an argument, so the caller gathers the
 * switches and the connection first and then acts on the returned value.
 */
#include "providers/checkout/payment_rules.h"

#include "model/number_text.h"
#include "model/whole_cents.h"

#include <QRegularExpression>

#include <cmath>

namespace checkout {

ConfirmDecision PaymentConfirmValidator::decide(const ConfirmInput& input) {
    const QString typed = input.receivedText.trimmed();
    const std::optional<double> read = model::readRealNumber(typed);
    const bool isNaN = read && std::isnan(*read);
    const std::optional<qint64> cents = isNaN ? std::nullopt : model::wholeCents(typed);
    const bool hasAmount = cents.has_value();
    const qint64 received = cents.value_or(0);
    const bool noAmount = !isNaN && !hasAmount;
    // A total of 0 makes the amount due 0, so a typed 0 is already enough.
    const qint64 due = model::wholeCents(input.total).value_or(0);
    const bool enough = hasAmount && received >= due;
    const bool isShort = hasAmount && received < due;
    const bool methodMissing = input.hasMethods && input.selectedCode.isEmpty();

    if (enough && !methodMissing)
        return PlaceOrder{};
    // The card page takes the amount itself.
    if (input.selectedCode == kCardPaymentCode)
        return PlaceOrder{};
    if (noAmount && methodMissing)
        return RefuseConfirm{kAmountAndMethod};
    if (noAmount)
        return RefuseConfirm{kAmount};
    // The first matching test wins: a short amount with no method chosen reports the shortage, not
    // the method.
    if (isShort)
        return RefuseConfirm{kShort};
    if (methodMissing)
        return RefuseConfirm{kMethod};
    // What is left is NaN typed with no method missing, since NaN is neither enough, short nor a
    // lacking amount.
    return RefuseConfirm{kOther};
}

Route PaymentRouter::route(const RouteInput& input) {
    const bool queued = input.offlineSwitch || !input.connected;
    Route route;
    route.isFromRetailHome = input.isFromRetailHome && !input.phoneForm;
    // A cart not kept locally goes to PlaceOrder even when queued; queuing only decides between
    // the two local placements.
    if (!input.cartKeptLocally)
        route.kind = PlacementKind::PlaceOrder;
    else if (queued)
        route.kind = PlacementKind::CompleteLocally;
    else
        route.kind = PlacementKind::PlaceOfflineCashierOnly;
    return route;
}

QList<model::PaymentOptionModel> offeredPaymentOptions(const QList<model::PaymentOptionModel>& all,
                                                       bool isOfflineMode) {
    if (!isOfflineMode)
        return all;
    QList<model::PaymentOptionModel> offered;
    // An option without the flag counts as not enabled.
    for (const model::PaymentOptionModel& option : all)
        if (option.isEnabledOffline.value_or(0) == 1)
            offered.append(option);
    return offered;
}

std::optional<int> positionOfCode(const QList<model::PaymentOptionModel>& all,
                                  const QString& code) {
    if (code.isEmpty())
        return std::nullopt;
    for (int i = 0; i < all.size(); ++i)
        if (all.at(i).paymentCode.value_or(QString()) == code)
            return i;
    return std::nullopt;
}

bool looksLikeEmail(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(text).hasMatch();
}

DocketContent selectDocketContent(const std::optional<DocketContent>& saved,
                                  const DocketContent& copies) {
    if (!saved)
        return copies;
    DocketContent content;
    // Lines and currency fall back separately, while total and details stay the saved ones even
    // beside copied lines.
    content.lines = saved->lines.isEmpty() ? copies.lines : saved->lines;
    content.total = saved->total;
    content.details = saved->details;
    content.currencySign =
        saved->currencySign.isEmpty() ? copies.currencySign : saved->currencySign;
    return content;
}

} // namespace checkout
