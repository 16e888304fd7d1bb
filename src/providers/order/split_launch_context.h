#pragma once

#include "model/json_read.h"
#include "model/split_payment/split_payment_record.h"

#include <QList>
#include <QString>

#include <optional>

// What a split-bill screen starts or resumes with.
struct SplitPaymentLaunchContext {
    QString cartId; // the split session's id; may be ""
    QList<model::SplitPaymentRecord> splitPayments;
    double grandTotal = 0.0;
    QString currencySymbol;
    QString tableNumber;
    std::optional<int> splitPeopleCount;
    std::optional<QString> splitMode;
    std::optional<model::Json> itemAssignments;
    std::optional<QString> totalChangedNotice;
    std::optional<QString> itemsChangedWarning;
    // A card payment of a share was started and never answered (the program stopped meanwhile).
    std::optional<QString> pendingCardNotice;
    // Each such charge, with its person: that share is in doubt until the cashier settles it.
    struct CardNote {
        QString personName;
        double amount = 0.0;
    };
    QList<CardNote> cardNotes;
};
