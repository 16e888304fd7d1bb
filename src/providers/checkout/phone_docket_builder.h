#pragma once

#include "model/json_read.h"
#include "model/load_cart_details_model.h"
#include "model/order_total_model.h"
#include "model/pending_cart/cart_header_snapshot.h"
#include "providers/checkout/payment_rules.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace checkout {

// Rebuilds, from a phone order saved on this device before payment, the cart in the form the
// ticket printer takes for server carts: lines, totals, details and currency. It reads and
// writes nothing itself; the item names of lines saved without one come from `lookUpItemName`.
class PhoneDocketBuilder {
public:
    // The stored item name for an item id and an order category text; none (or a throw) when
    // there is no stored name.
    using ItemNameLookUp =
        std::function<std::optional<QString>(const QString& itemId, const QString& categoryText)>;

    explicit PhoneDocketBuilder(ItemNameLookUp lookUpItemName,
                                std::function<QDateTime()> now = &QDateTime::currentDateTime);

    DocketContent build(const model::CartSnapshotBundle& bundle,
                        const QString& fallbackCurrency) const;

    QList<model::OnlineCartItem> buildItems(const QList<model::CartItem>& lines, bool isPhoneOrder,
                                            const QString& orderType) const;
    static model::OnlineCartTotal buildCartTotal(const model::CartHeaderSnapshot& header);
    model::OnlineCartDetails buildCartDetails(const model::CartHeaderSnapshot& header) const;

    // A stored quantity: a whole number, also written with a zero fraction ("2.0", as the cart
    // engine stores doubles); anything else is 1.
    static qint64 quantityOf(const QString& text);
    // none gives 0, a number that number, anything else its text read as a decimal (0 when not).
    static double parseDouble(const model::Json& value);

private:
    QString itemName(const model::CartItem& line, const QString& categoryText) const;

    ItemNameLookUp m_lookUpItemName;
    std::function<QDateTime()> m_now;
};

// The docket of the saved phone order with that local cart id, read from the local database
// (item names from the stored catalogue); none when no saved cart has that id.
std::optional<DocketContent> loadLocalPhonePrintData(const QString& localCartId,
                                                     const QString& fallbackCurrency);

} // namespace checkout
