/*
 * Maps the status text of an order to the actions it offers, its display group and its colours,
 * and checks afterwards whether an action took effect. Status texts are trimmed and lower-cased
 * before they are compared with fixed word lists, whereas action keys are compared exactly. The
 * keys handed out by orderActionsFor() are the ones that the icon, colour and effect functions
 * recognise, so a new key has to be added to each of them.
 */
#include "utils/order_status_actions.h"

#include "constants/constant_colors.h"

#include <initializer_list>

namespace {

using constants::ConstantColors;

// Compares exactly, so the words must be written in lower case and the text must already have gone
// through folded().
bool isOneOf(const QString& folded, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (folded == QLatin1String(word))
            return true;
    return false;
}

QString folded(const QString& status) {
    return status.trimmed().toLower();
}

OrderActionEntry actionEntry(const char* key, const char* label) {
    return {QString::fromLatin1(key), QString::fromLatin1(label)};
}

} // namespace

QList<OrderActionEntry> orderActionsFor(bool requestCancel, const QString& status) {
    if (requestCancel)
        return {actionEntry("approved_cancel_order", "Approve cancellation"),
                actionEntry("decline_cancel_order", "Decline cancellation")};
    const QString s = folded(status);
    // An empty or blank status offers nothing, just as an unknown one does at the end.
    if (s.isEmpty())
        return {};
    if (isOneOf(s, {"pending", "paid", "new order"}))
        return {actionEntry("accept", "Accept"), actionEntry("decline", "Decline")};
    // A delayed order keeps the actions of an accepted one here, although categorizeOrderStatus()
    // groups it with the ready orders.
    if (isOneOf(s, {"accepted", "delayed"}))
        return {actionEntry("food_is_done", "Food is done"), actionEntry("cancel_order", "Cancel"),
                actionEntry("delay_order", "Delay order"),
                actionEntry("manual_change_status", "Change status")};
    if (isOneOf(s, {"ready for delivery", "ready", "food is ready"}))
        return {actionEntry("complete_order", "Complete order"),
                actionEntry("cancel_order", "Cancel")};
    // Completed, declined, cancelled and unknown statuses offer no action.
    return {};
}

OrderActionIcon orderActionIcon(const QString& key) {
    if (key == u"accept" || key == u"approved_cancel_order")
        return OrderActionIcon::CheckCircle;
    if (key == u"decline" || key == u"cancel_order")
        return OrderActionIcon::CancelCircle;
    if (key == u"decline_cancel_order")
        return OrderActionIcon::Block;
    if (key == u"food_is_done")
        return OrderActionIcon::Restaurant;
    if (key == u"delay_order")
        return OrderActionIcon::Schedule;
    if (key == u"manual_change_status")
        return OrderActionIcon::Sync;
    if (key == u"complete_order")
        return OrderActionIcon::TaskDone;
    return OrderActionIcon::EmptyCircle;
}

quint32 orderActionColor(const QString& key) {
    if (key == u"cancel_order" || key == u"decline" || key == u"decline_cancel_order")
        return ConstantColors::refusalRed;
    if (key == u"delay_order")
        return ConstantColors::warningAmber;
    // Covers the confirming actions, the manual status change and any unknown key.
    return ConstantColors::primaryOrange;
}

OrderStatusCategory categorizeOrderStatus(const QString& status) {
    const QString s = folded(status);
    if (s.isEmpty())
        return OrderStatusCategory::other;
    if (isOneOf(s, {"pending", "paid", "new order"}))
        return OrderStatusCategory::incoming;
    if (isOneOf(s, {"accepted", "accept"}))
        return OrderStatusCategory::accepted;
    if (isOneOf(s, {"decline", "declined", "cancelled", "canceled", "cancel"}))
        return OrderStatusCategory::declinedOrCancelled;
    // "delayed" belongs to this group, so the group alone does not tell that the food is ready.
    if (isOneOf(s, {"ready for delivery", "ready", "delayed", "food is ready"}))
        return OrderStatusCategory::ready;
    if (isOneOf(s, {"completed", "complete", "successful", "delivered"}))
        return OrderStatusCategory::completed;
    return OrderStatusCategory::other;
}

quint32 orderStatusColor(const QString& status) {
    switch (categorizeOrderStatus(status)) {
    case OrderStatusCategory::incoming:
        return ConstantColors::primaryOrange;
    case OrderStatusCategory::accepted:
    case OrderStatusCategory::ready:
    case OrderStatusCategory::completed:
        return ConstantColors::successGreen;
    case OrderStatusCategory::declinedOrCancelled:
        return ConstantColors::refusalRed;
    case OrderStatusCategory::other:
        break;
    }
    return ConstantColors::valueGrey;
}

bool orderActionTookEffect(const QString& key, const QString& reason, bool requestCancel,
                           const QString& status) {
    const OrderStatusCategory now = categorizeOrderStatus(status);
    if (key == u"accept")
        return now == OrderStatusCategory::accepted;
    if (key == u"decline" || key == u"cancel_order" || key == u"approved_cancel_order")
        return now == OrderStatusCategory::declinedOrCancelled;
    // The request must be gone and the order still alive; a cleared flag on a cancelled order
    // means that the cancellation went through.
    if (key == u"decline_cancel_order")
        return !requestCancel && now != OrderStatusCategory::declinedOrCancelled;
    // Compares the words instead of the group: the ready group also holds "delayed", so a delayed
    // order would otherwise count as done.
    if (key == u"food_is_done")
        return isOneOf(folded(status), {"ready for delivery", "ready", "food is ready"});
    if (key == u"delay_order")
        return folded(status) == QLatin1String("delayed");
    // An empty reason never counts as done; without this check it would match an order with an
    // empty status. Both sides are folded, so " Ready " matches "ready".
    if (key == u"manual_change_status")
        return !folded(reason).isEmpty() && folded(status) == folded(reason);
    if (key == u"complete_order")
        return now == OrderStatusCategory::completed;
    return false;
}
