#pragma once

#include "model/item_model.h"
#include "model/offline_sync/offline_sync_order_item_model.h"
#include "model/offline_sync/offline_sync_order_model.h"

#include <QList>
#include <QString>

#include <optional>

// What the order details show of a stored order's lines and totals, apart from the widgets.
namespace view::offline {

// One drawn add-on entry of a line.
struct AddonRow {
    QString name;
    double price = 0.0;
    int quantity = 1;

    friend bool operator==(const AddonRow&, const AddonRow&) = default;
};

struct LineView {
    QString name;
    QString image; // an http(s) address, or "" for the placeholder
    QString quantityText;
    double unitPrice = 0.0;
    QString sizeName;
    int quantity = 1;
    double addonTotal = 0.0;
    double lineTotal = 0.0; // unit price times quantity plus the add-ons, before any discount
    QString cookingRef;
    QString notes;
    QList<AddonRow> addons;
};

// The line as drawn; `catalogue` is the stored catalogue item of its id, when there is one.
LineView lineView(const model::OfflineSyncOrderItemModel& item,
                  const std::optional<model::ItemModel>& catalogue);

// The picture of a line: the catalogue's, else the line's own; only an http or https address is
// fetched, anything else (a file path, another scheme) shows the placeholder.
QString lineImageAddress(const model::OfflineSyncOrderItemModel& item,
                         const std::optional<model::ItemModel>& catalogue);

// A whole number, or `fallback` when the text is not one.
int wholeOr(const QString& text, int fallback);
// A number, 0 when the text does not read as one.
double amountOf(const QString& text);

// One row of the totals under the lines.
struct TotalRow {
    QString label;
    QString value;

    friend bool operator==(const TotalRow&, const TotalRow&) = default;
};
// Voucher, points, subtotal, charges and tax, each only when it applies, then nothing else: the
// "Total" row is grandTotalText().
QList<TotalRow> totalRows(const model::OfflineSyncOrderModel& order, const QString& sign);
QString grandTotalText(const model::OfflineSyncOrderModel& order, const QString& sign);
// The currency sign directly followed by the amount with two decimals.
QString money(const QString& sign, double amount);

// "Local Order #" and the "Local Order ID" row show at most the first eight characters.
QString shortLocalId(const QString& localOrderId);

} // namespace view::offline
