/*
 * Turns a stored order's lines and totals into texts and numbers ready to draw, without touching
 * any widget. lineView() prefers the catalogue item for the name and picture and falls back on
 * what the line itself carries; prices, sizes and add-ons are cut out of texts separated by '|'.
 * totalRows() and grandTotalText() format the amounts stored with the order and do not add the
 * lines up again. The functions share no state, and a number that does not parse becomes a
 * fallback value instead of stopping the drawing.
 */
#include "view/drawer_pages/offline_order_lines.h"

#include "model/html_entities.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace view::offline {

namespace {

// A missing key and a JSON null both give an empty string, so a caller that must tell them apart
// looks the key up first.
QString extraText(const model::Json& extras, const char* key) {
    const model::Json* value = model::findKey(extras, key);
    if (!value || value->is_null())
        return {};
    return model::textForm(*value);
}

bool isWebAddress(const QString& text) {
    const QUrl url(text.trimmed());
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// An absent key and a stored empty list both come back empty; hasQuantityList() tells them apart.
QStringList quantitiesOf(const model::TextListMap& map, const QString& key) {
    for (const auto& [k, list] : map)
        if (k == key)
            return list;
    return {};
}

bool hasQuantityList(const model::TextListMap& map, const QString& key) {
    for (const auto& entry : map)
        if (entry.first == key)
            return true;
    return false;
}

} // namespace

// "12.5" is not a whole number and gives the fallback; " 3 " gives 3.
int wholeOr(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

double amountOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString money(const QString& sign, double amount) {
    return sign + QString::number(amount, 'f', 2);
}

QString shortLocalId(const QString& localOrderId) {
    return localOrderId.left(8);
}

QString lineImageAddress(const model::OfflineSyncOrderItemModel& item,
                         const std::optional<model::ItemModel>& catalogue) {
    QString address;
    if (catalogue && catalogue->photoUrl && !catalogue->photoUrl->isEmpty())
        address = *catalogue->photoUrl;
    else if (catalogue && catalogue->photo && !catalogue->photo->isEmpty())
        address = *catalogue->photo;
    else
        for (const char* key : {"photo", "photo_url", "item_image"})
            if (model::findKey(item.extras, key)) {
                // The first key present decides, even when its value is null or empty; the later
                // keys are then not tried.
                address = extraText(item.extras, key);
                break;
            }
    return isWebAddress(address) ? address.trimmed() : QString();
}

LineView lineView(const model::OfflineSyncOrderItemModel& item,
                  const std::optional<model::ItemModel>& catalogue) {
    LineView line;
    if (catalogue && !catalogue->itemName.isEmpty())
        line.name = catalogue->itemName;
    else if (model::findKey(item.extras, "item_name"))
        line.name = extraText(item.extras, "item_name");
    else
        line.name = item.itemId;
    line.name = model::decodeHtmlEntities(line.name);
    line.image = lineImageAddress(item, catalogue);

    // "4.50|Large" gives the unit price 4.5 and the size name "Large"; "4.50" alone leaves the
    // size empty.
    const QStringList price = item.price.split(QLatin1Char('|'));
    line.unitPrice = amountOf(price.value(0));
    if (price.size() >= 2)
        line.sizeName = price.at(1);
    line.quantity = wholeOr(item.qty, 1);
    if (!item.variablePrice.isEmpty())
        line.quantityText =
            QStringLiteral("Qty : ") + item.variablePrice + QLatin1Char(' ') + line.sizeName;
    else
        line.quantityText =
            QStringLiteral("Qty : ") + item.qty +
            (line.sizeName.isEmpty() ? QString()
                                     : QStringLiteral(" (") + line.sizeName + QLatin1Char(')'));
    line.cookingRef = item.cookingRef;
    line.notes = item.notes;

    // Once the line has any add-on quantities, a group without a list of its own is drawn too,
    // each entry with quantity 1.
    const bool drawAddons = !item.subItem.isEmpty() && !item.addonQty.isEmpty();
    for (const auto& [key, entries] : item.subItem) {
        const QStringList quantities = quantitiesOf(item.addonQty, key);
        if (drawAddons)
            for (int i = 0; i < entries.size(); ++i) {
                // "7|1.20|Cheese" is drawn as Cheese at 1.2; its quantity is the one at the same
                // position in the group's list.
                const QStringList parts = entries.at(i).split(QLatin1Char('|'));
                if (parts.size() < 3)
                    continue;
                line.addons.append(AddonRow{model::decodeHtmlEntities(parts.at(2)),
                                            amountOf(parts.at(1)),
                                            wholeOr(quantities.value(i), 1)});
            }
        if (!hasQuantityList(item.addonQty, key) || entries.isEmpty())
            continue;
        // Entries and quantities pair up by position, and what exceeds the shorter list is left
        // out of the sum.
        const qsizetype paired = std::min(entries.size(), quantities.size());
        for (qsizetype i = 0; i < paired; ++i) {
            const QStringList parts = entries.at(i).split(QLatin1Char('|'));
            if (parts.size() < 2)
                continue;
            line.addonTotal += amountOf(parts.at(1)) * wholeOr(quantities.at(i), 1);
        }
    }
    // The add-on total is not multiplied by the line's quantity: 2 at 4.50 with add-ons of 2.40
    // make 11.40.
    line.lineTotal = line.unitPrice * line.quantity + line.addonTotal;
    return line;
}

QList<TotalRow> totalRows(const model::OfflineSyncOrderModel& order, const QString& sign) {
    QList<TotalRow> rows;
    if (!order.voucherName.isEmpty()) {
        QString label = QStringLiteral("Less Voucher (") + order.voucherName + QLatin1Char(')');
        // A voucher type of "10%" is added to the label as " - 10%"; a type without the sign is
        // left out.
        if (order.voucherType.contains(QLatin1Char('%')))
            label += QStringLiteral(" - ") + order.voucherType;
        rows.append({label, money(sign, amountOf(order.voucherAmount))});
    }
    if (!order.pointsApply.isEmpty() && amountOf(order.pointsAmount) > 0)
        rows.append(
            {QStringLiteral("Points"),
             QLatin1Char('(') + money(sign, amountOf(order.pointsAmount)) + QLatin1Char(')')});
    rows.append({QStringLiteral("Subtotal"), money(sign, amountOf(order.subTotal))});
    if (amountOf(order.packagingCharge) > 0)
        rows.append(
            {QStringLiteral("Packaging charge"), money(sign, amountOf(order.packagingCharge))});
    if (amountOf(order.deliveryCharge) > 0)
        rows.append(
            {QStringLiteral("Delivery charge"), money(sign, amountOf(order.deliveryCharge))});
    if (amountOf(order.serviceFee) > 0)
        rows.append({QStringLiteral("Service fee"), money(sign, amountOf(order.serviceFee))});
    // The rate decides whether the row appears and goes into the label, while the amount comes
    // from taxableTotal.
    if (amountOf(order.tax) > 0)
        rows.append({QStringLiteral("Tax (") + order.tax + QStringLiteral("%)"),
                     money(sign, amountOf(order.taxableTotal))});
    return rows;
}

QString grandTotalText(const model::OfflineSyncOrderModel& order, const QString& sign) {
    return money(sign, amountOf(order.grandTotal));
}

} // namespace view::offline
