#pragma once

#include "utils/enums.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The status vocabulary of online orders, shared by the bell's panel, the order cards and the
// order details pages.

// One action an order offers: its key (what "/OrderOptions" receives as "cancel_action", or
// "accept") and its button label.
struct OrderActionEntry {
    QString key;
    QString label;
    bool operator==(const OrderActionEntry&) const = default;
};

// The actions of an order in its state; a pending cancellation request wins over any status.
// The status is compared trimmed and case-folded.
QList<OrderActionEntry> orderActionsFor(bool requestCancel, const QString& status);

// The shape of an action's icon; the screens draw it.
enum class OrderActionIcon {
    CheckCircle,  // accept, approve cancellation
    CancelCircle, // decline, cancel
    Block,        // decline cancellation
    Restaurant,   // food is done
    Schedule,     // delay
    Sync,         // change status
    TaskDone,     // complete
    EmptyCircle,  // any other key
};
OrderActionIcon orderActionIcon(const QString& key);

// Button colour of an action: red for the refusing ones, amber for a delay, orange otherwise.
quint32 orderActionColor(const QString& key);

OrderStatusCategory categorizeOrderStatus(const QString& status);
quint32 orderStatusColor(const QString& status);

// Whether an order now standing so (`requestCancel`, `status`) shows the action `key` done; the
// reason of a manual change is the status it asked for.
bool orderActionTookEffect(const QString& key, const QString& reason, bool requestCancel,
                           const QString& status);
