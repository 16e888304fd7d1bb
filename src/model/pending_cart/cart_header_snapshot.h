#pragma once

#include "model/cart_item_model.h"
#include "model/json_read.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace model {

// How one column is written by a whole-header save: left out (an update keeps the stored value,
// an insert takes the column default), written as NULL, or written with a value.
template <class T> struct ColumnWrite {
    enum class State { Absent, Null, Value };
    State state = State::Absent;
    T value{};

    static ColumnWrite absent() { return {}; }
    static ColumnWrite null() { return {State::Null, T{}}; }
    static ColumnWrite of(T v) { return {State::Value, std::move(v)}; }

    bool isPresent() const { return state != State::Absent; }
    friend bool operator==(const ColumnWrite&, const ColumnWrite&) = default;
};

// The columns of a whole-header save (insert, or update of the present columns when the local cart
// id is stored). Columns that are not ColumnWrite are always written.
struct CartHeaderWrite {
    QString localCartId;
    QString status;
    QString queueReason;
    QString orderType;
    QString orderCategory;
    bool isPhoneOrder = false;
    ColumnWrite<QString> tableNumber;
    ColumnWrite<QString> customerName;
    ColumnWrite<QString> customerPhone;
    ColumnWrite<QString> customerEmail;
    ColumnWrite<QString> customerAddress;
    ColumnWrite<QString> notes;
    QString currency;
    qint64 itemCount = 0;
    double itemSubtotal = 0.0;
    double discountTotal = 0.0;
    double taxTotal = 0.0;
    double feeTotal = 0.0;
    double grandTotal = 0.0;
    Json adjustmentsJson = Json::object();
    Json payloadJson = Json::object();
    bool hasQueuedOrder = false;
    bool synced = false;
    ColumnWrite<QString> linkedLocalOrderId;
    ColumnWrite<QString> lastError;
    ColumnWrite<QDateTime> syncAttemptedAt;
    ColumnWrite<QDateTime> syncedAt;
    ColumnWrite<QDateTime> createdAt;
    QDateTime updatedAt;
};

// The header of a cart kept on the device, one value per column of the cart headers table,
// detached from the stored row.
struct CartHeaderSnapshot {
    QString localCartId;
    QString status = QStringLiteral("active");
    QString queueReason;
    QString orderType = QStringLiteral("pickup");
    // Empty until the writer names one: a cart restored without it stays in the category the
    // till stands on.
    QString orderCategory;
    bool isPhoneOrder = false;
    std::optional<QString> tableNumber;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> customerEmail;
    std::optional<QString> customerAddress;
    std::optional<QString> notes;
    QString currency;
    qint64 itemCount = 0;
    double itemSubtotal = 0.0;
    double discountTotal = 0.0;
    double taxTotal = 0.0;
    double feeTotal = 0.0;
    double grandTotal = 0.0;
    Json adjustmentsJson = Json::object();
    Json payloadJson = Json::object();
    bool hasQueuedOrder = false;
    bool synced = false;
    std::optional<QString> linkedLocalOrderId;
    std::optional<QString> lastError;
    std::optional<QDateTime> syncAttemptedAt;
    std::optional<QDateTime> syncedAt;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // The columns of a whole-header save. The snapshot is the whole header, so an empty or none
    // table, customer or notes field is written as NULL: a customer removed from the cart must not
    // come back from the stored row. The sync fields and createdAt are only ever set by their own
    // writers, so none leaves them out and the stored value stays. updatedAt is the snapshot's, or
    // `now` when it has none.
    CartHeaderWrite toHeaderWrite(const QDateTime& now = QDateTime::currentDateTime()) const;

    // A copy with a new payload and, when given, a new status and grand total; every other field
    // is kept. updatedAt becomes `now`: the copy is a change of the header.
    CartHeaderSnapshot copyWith(Json payloadJson, std::optional<QString> status = std::nullopt,
                                std::optional<double> grandTotal = std::nullopt,
                                const QDateTime& now = QDateTime::currentDateTime()) const;

    friend bool operator==(const CartHeaderSnapshot&, const CartHeaderSnapshot&) = default;
};

// A saved cart: its header and its lines.
struct CartSnapshotBundle {
    CartHeaderSnapshot header;
    QList<CartItem> items;

    // One line per row, in row order. Each line is read from the row's payload; the row's item name
    // and image fill an empty name or photo, and the row's local cart and line ids always win. A
    // payload that does not read as a line is logged and the line is rebuilt from the row's
    // columns, so one damaged line never makes the whole cart unloadable.
    static CartSnapshotBundle fromRows(CartHeaderSnapshot header,
                                       const QList<CartItemRowColumns>& rows);

    friend bool operator==(const CartSnapshotBundle&, const CartSnapshotBundle&) = default;
};

} // namespace model
