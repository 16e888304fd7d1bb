#pragma once

#include "model/json_read.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace db {
struct Order;
}

namespace model {

// What the offline orders list, its tiles and the order details show of one locally recorded
// order.
struct OfflineOrderViewModel {
    QString localOrderId;
    QString orderId;
    QString orderNumber;
    QString customer;
    QString orderCategory;
    QString status;
    double amount = 0.0;
    QString currency;
    QDateTime createdAt;
    bool synced = false;
    std::optional<QDateTime> syncAttemptedAt;
    std::optional<QDateTime> syncedAt;
    Json payload = Json::object();
    // Sent online and no answer settled it: the back end may hold it as it went out.
    bool awaitingAnswer = false;
    // Made by the back end while its sale is still kept here, unfinished (its card page has not
    // paid it): Continue brings the sale back.
    bool awaitingPayment = false;
    // The stored cart it was sent from, when the request names one.
    QString localCartId;
    // Why the back end refused it, as it said, for a refused or set-aside queued order.
    QString refusedReason;
    // A queued order the back end refused, waiting for the cashier; one the cashier set aside.
    bool isRefused() const;
    bool isSetAside() const;

    static OfflineOrderViewModel fromOrder(const db::Order& row);
    // Whether the sale was finished on this till without the back end (queued, or completed
    // locally), its money taken: the upload is its only way there, and nothing is awaited of it.
    static bool takenLocally(const db::Order& row);

    // The currency, one blank and the amount with two decimals; the amount alone without one.
    QString formattedTotal() const;
    // "Refused", "Set aside", "Synced", "Queued" (an unsynced row whose status is "queued" in
    // any case), "Awaiting an answer" (sent online, unanswered) or "Pending".
    QString statusLabel() const;

    // A number from a JSON value: a number as it is; a text with its character references
    // decoded ("&#36;12.50" reads 12.5, not 3612.5) and then every character but digits, "."
    // and "-" removed; anything else, or a text left with no valid number, gives none.
    static std::optional<double> castToDouble(const Json& value);
    // The first run of letters or currency signs in a total text, without ";", trimmed.
    static QString detectCurrencyFromString(const QString& text);
};

} // namespace model
