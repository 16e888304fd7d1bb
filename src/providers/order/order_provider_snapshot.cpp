#include "providers/order/order_provider.h"

#include "data/local_database.h"
#include "model/money.h"
#include "model/number_text.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider_internal.h"
#include "utils/bounded_json.h"

#include <array>
#include <exception>

namespace {

using model::Json;

// The payload keys a save writes; every other key belongs to another writer (the split-bill
// shares, for one) and is kept as stored.
const std::array<const char*, 9> kOwnPayloadKeys = {
    "order_type",    "order_category",        "is_phone_order", "order_total",    "voucher",
    "redeem_points", "redeem_points_offline", "customer",       "points_customer"};

bool isOwnPayloadKey(const std::string& key) {
    for (const char* own : kOwnPayloadKeys) {
        if (key == own)
            return true;
    }
    return false;
}

Json nullable(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

// The values of a list or a map, or the value itself.
QList<Json> entriesOf(const Json& value) {
    QList<Json> entries;
    if (value.is_array() || value.is_object()) {
        for (const Json& entry : value)
            entries.append(entry);
    } else {
        entries.append(value);
    }
    return entries;
}

QString entryText(const Json& value) {
    return value.is_string() ? model::toQString(value.get<std::string>()) : model::textForm(value);
}

// A copy of a line in the form a read gives it. A line whose add-on maps are objects and whose
// variable price is set already has that form and is copied as it is; only the others go through
// the JSON form, which turns a missing map into an empty one and a missing text into "". (Copying
// every line through JSON made each save and each reload of a long cart several times slower.)
model::CartItem copyOfLine(const model::CartItem& line) {
    if (line.subItem && line.subItem->is_object() && line.addonQty && line.addonQty->is_object() &&
        line.variablePrice)
        return line;
    return model::CartItem::fromJson(line.toJson());
}

std::optional<double> adjustmentNumber(const Json& adjustments, const char* key) {
    if (!adjustments.is_object() || !adjustments.contains(key) || adjustments[key].is_null())
        return std::nullopt;
    const Json& value = adjustments[key];
    if (!value.is_number())
        throw model::TypeError(QString::fromLatin1(key), QStringLiteral("number"),
                               model::kindName(value));
    return value.get<double>();
}

} // namespace

// ---- Shown lines

model::OnlineCartItem OrderProvider::mapCartItemToOnlineItem(const model::CartItem& line) const {
    const QStringList parts = line.price.split(QLatin1Char('|'));
    model::OnlineCartItem shown;
    shown.itemId = line.itemId;
    shown.rowId = line.localLineId;
    shown.itemName = line.itemName;
    shown.sizeWords = parts.size() >= 2 ? parts.at(1) : QString();
    shown.sizeId = parts.size() >= 3 ? model::readWholeNumber(parts.at(2)).value_or(0) : 0;
    shown.qty = model::readWholeNumber(line.qty).value_or(1);
    shown.isPrinted = 0;
    shown.promoId = "";
    shown.variablePrice = line.variablePrice;
    const double unit = cart::parseToDouble(parts.first()).value_or(0.0);
    const double discount = cart::parseToDouble(line.discount).value_or(0.0);
    shown.normalPrice = unit;
    // A line without a usable quantity shows its unit price rather than dividing by nothing.
    shown.discountedPrice = shown.qty > 0 ? unit - discount / static_cast<double>(shown.qty) : unit;
    shown.discount = line.discount;
    shown.orderNotes = line.notes;
    shown.cookingRef = line.cookingRef;
    shown.nonTaxable = line.nonTaxable;
    shown.categoryId = line.categoryId;
    shown.subItem = mapCartSubItems(line);
    return shown;
}

QList<model::OnlineCartSubItem> OrderProvider::mapCartSubItems(const model::CartItem& line) {
    QList<model::OnlineCartSubItem> addons;
    if (!line.subItem || !line.subItem->is_object())
        return addons;
    const Json quantitiesByGroup =
        line.addonQty && line.addonQty->is_object() ? *line.addonQty : Json::object();
    for (auto group = line.subItem->begin(); group != line.subItem->end(); ++group) {
        const QString groupId = model::toQString(group.key());
        const QList<Json> entries = entriesOf(group.value());
        QList<Json> quantities;
        if (quantitiesByGroup.contains(group.key()))
            quantities = entriesOf(quantitiesByGroup[group.key()]);
        if (quantities.size() != entries.size())
            qCDebug(lcCart) << "add-on group" << groupId << "has" << entries.size() << "entries and"
                            << quantities.size() << "quantities";
        for (int i = 0; i < entries.size(); ++i) {
            const QStringList parts = entryText(entries.at(i)).split(QLatin1Char('|'));
            model::OnlineCartSubItem addon;
            addon.addonName = parts.size() >= 3 ? parts.at(2) : parts.last();
            addon.addonCategory = groupId;
            QString quantity;
            if (i < quantities.size() && !quantities.at(i).is_null())
                quantity = entryText(quantities.at(i));
            addon.addonQty = quantity.isEmpty() ? QStringLiteral("1") : quantity;
            addon.addonPrice = parts.size() >= 2 ? parts.at(1) : QStringLiteral("0");
            addon.subItemId = parts.first();
            addon.subcatId = model::readWholeNumber(groupId).value_or(0);
            addons.append(addon);
        }
    }
    return addons;
}

// ---- Header

Json OrderProvider::buildAdjustments(const cart::LocalCartTotals& t) const {
    Json adjustments = Json::object();
    if (t.delivery != 0)
        adjustments["delivery_fee"] = t.delivery;
    if (t.packaging != 0)
        adjustments["packaging_fee"] = t.packaging;
    if (t.serviceFee != 0)
        adjustments["service_fee"] = t.serviceFee;
    if (m_appliedVoucher)
        adjustments["voucher"] = m_appliedVoucher->toJson();
    if (m_redeemPointsData.pointsApply)
        adjustments["redeem_points"] = m_redeemPointsData.toJson();
    if (m_redeemPointsOfflineData.pointsApply)
        adjustments["redeem_points_offline"] = m_redeemPointsOfflineData.toJson();
    if (const CustomerInfoProvider* c = CustomerInfoProvider::instance()) {
        if (c->phoneCustomerOfflineData())
            adjustments["phone_customer_offline"] = c->phoneCustomerOfflineData()->toJson();
    }
    return adjustments;
}

Json OrderProvider::buildOwnPayload() const {
    Json payload = Json::object();
    payload["order_type"] = lowerCaseName(m_orderType).toStdString();
    payload["order_category"] = lowerCaseName(m_orderCategory).toStdString();
    payload["is_phone_order"] = m_isPhoneOrder;
    if (m_orderTotalModel.subtotal)
        payload["order_total"] = m_orderTotalModel.toJson();
    if (m_appliedVoucher)
        payload["voucher"] = m_appliedVoucher->toJson();
    if (m_redeemPointsData.pointsApply)
        payload["redeem_points"] = m_redeemPointsData.toJson();
    if (m_redeemPointsOfflineData.pointsApply)
        payload["redeem_points_offline"] = m_redeemPointsOfflineData.toJson();
    payload["customer"] = Json{{"name", nullable(resolveCustomerName())},
                               {"phone", nullable(resolveCustomerPhone())},
                               {"email", nullable(resolveCustomerEmail())},
                               {"address", nullable(resolveCustomerAddress())}};
    // Redeemed points are debited from the customer they were redeemed for: a resumed cart
    // brings that customer back with them.
    const CustomerInfoProvider* customers = CustomerInfoProvider::instance();
    if ((m_redeemPointsOfflineData.pointsApply || m_redeemPointsData.pointsApply) && customers &&
        !customers->selectedCustomer().clientId.isEmpty())
        payload["points_customer"] = customers->selectedCustomer().toJson();
    return payload;
}

model::CartHeaderSnapshot OrderProvider::buildCartHeaderSnapshot(std::optional<QString> status) {
    const QString localCartId = ensureLocalCartId();
    const cart::LocalCartTotals t = cart::computeLocalCartTotals(localCartTotalsInput());

    m_orderTotalModel.subtotal = t.subtotal;
    m_orderTotalModel.total = t.grandTotal;
    m_orderTotalModel.discountedAmount = t.offerDiscount;
    m_orderTotalModel.merchantDiscountAmount = t.offerRate;
    m_orderTotalModel.lessVoucher = t.voucher;
    m_orderTotalModel.tax = t.rateText();
    m_orderTotalModel.taxAmt = t.rateText();
    m_orderTotalModel.taxableTotal = t.tax;

    model::CartHeaderSnapshot header;
    header.localCartId = localCartId;
    header.status = status.value_or(QStringLiteral("active"));
    header.queueReason.clear();
    header.orderType = lowerCaseName(m_orderType);
    header.orderCategory = lowerCaseName(m_orderCategory);
    header.isPhoneOrder = m_isPhoneOrder;
    std::optional<QString> loadedTable;
    if (m_loadCartDetailsModel.cartDetails)
        loadedTable = m_loadCartDetailsModel.cartDetails->tableNumber;
    const QString table = firstNonEmpty(loadedTable, m_onlineCartDetails.tableNumber);
    if (!table.isEmpty())
        header.tableNumber = table;
    header.customerName = resolveCustomerName();
    header.customerPhone = resolveCustomerPhone();
    header.customerEmail = resolveCustomerEmail();
    header.customerAddress = resolveCustomerAddress();
    header.currency = resolveCurrencySymbol();
    header.itemCount = cart::cartItemCount(m_cartItemList);
    header.itemSubtotal = t.net;
    header.discountTotal = t.offerDiscount;
    header.taxTotal = t.tax;
    header.feeTotal = t.fees();
    header.grandTotal = t.grandTotal;
    header.adjustmentsJson = buildAdjustments(t);
    header.payloadJson = buildOwnPayload();
    header.hasQueuedOrder = false;
    header.synced = false;
    return header;
}

// ---- Saving

void OrderProvider::persistCartSnapshot() {
    const QString localId = m_sale.id().value_or(QString());
    if (m_isActiveTableCartMode) {
        // A table's cart lives on the back end; a split-bill copy keeps its paid shares.
        if (!localId.isEmpty() && !LocalDatabase::isSplitSessionLocalCartId(localId))
            LocalDatabase::deleteCartSnapshot(localId);
        return;
    }
    if (m_cartItemList.isEmpty()) {
        if (m_sale.id())
            LocalDatabase::deleteCartSnapshot(localId);
        return;
    }

    std::optional<model::CartHeaderSnapshot> stored;
    if (m_sale.id()) {
        try {
            stored = LocalDatabase::getCartHeaderById(localId);
        } catch (const std::exception& error) {
            qCWarning(lcCart) << "stored cart header could not be read:" << error.what();
        }
    }
    std::optional<QString> status;
    if (stored && stored->status != QLatin1String("active"))
        status = stored->status;

    model::CartHeaderSnapshot header = buildCartHeaderSnapshot(status);
    if (stored) {
        // What other writers set on this cart stays: its queue and sync markers, its notes and
        // the payload keys this save does not own.
        header.queueReason = stored->queueReason;
        header.hasQueuedOrder = stored->hasQueuedOrder;
        header.synced = stored->synced;
        header.notes = stored->notes;
        // The attempt the back end may hold, or holds unpaid, stays the sale's own: a save
        // (the offline switch re-pricing it) does not make the sale a new one to place again.
        // One whose card page ended unpaid goes: the sale saved now is a new one to place, and a
        // restart, which no longer knows the page ended, must not bring it back as that attempt.
        if (const std::optional<db::Order> attempt = saleAttempt();
            attempt && !cardAttemptEndedUnpaid(*attempt))
            header.linkedLocalOrderId = stored->linkedLocalOrderId;
        else if (attempt)
            header.linkedLocalOrderId = QString();
        if (stored->payloadJson.is_object()) {
            for (auto it = stored->payloadJson.begin(); it != stored->payloadJson.end(); ++it) {
                if (!isOwnPayloadKey(it.key()))
                    header.payloadJson[it.key()] = it.value();
            }
        }
    }

    QList<model::CartItem> lines;
    lines.reserve(m_cartItemList.size());
    for (const model::CartItem& line : m_cartItemList)
        lines.append(copyOfLine(line));
    LocalDatabase::saveCartSnapshot(header, lines);
}

void OrderProvider::reportStoreFailure(const char* what, const std::exception& error,
                                       const QString& message) {
    qCWarning(lcCart) << what << error.what();
    m_feedback.playSound(feedback::Sound::Failure);
    m_feedback.showMsg(message);
}

void OrderProvider::scheduleCartPersistence() {
    // The database runs on this thread, so the save is done before the caller goes on and two
    // saves can never overtake each other.
    try {
        persistCartSnapshot();
    } catch (const std::exception& error) {
        reportStoreFailure("cart could not be saved:", error);
    }
}

// ---- Loading and restoring

bool OrderProvider::loadCartLocally(const QString& localCartId) {
    try {
        const std::optional<model::CartSnapshotBundle> bundle =
            LocalDatabase::getCartSnapshotBundle(localCartId);
        if (!bundle) {
            m_cartItemList.clear();
            m_orderCartItemCount.clear();
            m_onlineCartItems.clear();
            m_onlineCartItemsLocalVar.clear();
            resetOnlineCartTotal();
            m_onlineCartTotalLocalVar = model::OnlineCartTotal{};
            m_orderTotalModel = model::OrderTotalModel{};
            resetRestoredAdjustments();
            resetLoadCartDetails();
            refreshLocalCartSummaries();
            emit changed();
            return true;
        }
        loadCartFromSnapshot(*bundle);
        refreshLocalCartSummaries();
        emit changed();
        return true;
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "cart could not be loaded:" << error.what();
        m_feedback.playSound(feedback::Sound::Failure);
        m_feedback.showMsg(kLoadFailed);
        return false;
    }
}

model::OrderTotalModel
OrderProvider::restoreOrderTotalsFromSnapshot(const model::CartHeaderSnapshot& header) {
    const Json& payload = header.payloadJson;
    if (payload.is_object() && payload.contains("order_total") &&
        payload["order_total"].is_object() && !payload["order_total"].empty())
        return model::OrderTotalModel::fromJson(payload["order_total"]);
    model::OrderTotalModel totals;
    totals.subtotal = header.itemSubtotal;
    totals.taxableTotal = header.taxTotal;
    totals.total = header.grandTotal;
    totals.discountedAmount = header.discountTotal;
    totals.deliveryCharges = adjustmentNumber(header.adjustmentsJson, "delivery_fee");
    totals.merchantPackagingCharge = adjustmentNumber(header.adjustmentsJson, "packaging_fee");
    totals.serviceFee = adjustmentNumber(header.adjustmentsJson, "service_fee");
    totals.curr = header.currency;
    totals.taxAmt = QString();
    return totals;
}

std::optional<OrderCategory> OrderProvider::parseOrderCategory(const QString& text) {
    for (OrderCategory category :
         {OrderCategory::phone, OrderCategory::dinein, OrderCategory::takeaway}) {
        if (lowerCaseName(category) == text)
            return category;
    }
    return std::nullopt;
}

void OrderProvider::restorePointsIntoDetails(bool onlyWhenEmpty) {
    QString apply = m_redeemPointsOfflineData.pointsApply.value_or(QString());
    if (apply.isEmpty())
        apply = m_redeemPointsData.pointsApply.value_or(QString());
    std::optional<double> amount;
    if (m_redeemPointsOfflineData.discountAmount && *m_redeemPointsOfflineData.discountAmount > 0)
        amount = m_redeemPointsOfflineData.discountAmount;
    else if (m_redeemPointsData.pointsAmount && *m_redeemPointsData.pointsAmount > 0)
        amount = m_redeemPointsData.pointsAmount;

    const QString shownApply = m_onlineCartDetails.pointsApply;
    const QString shownAmount = m_onlineCartDetails.pointsAmount;
    const bool applyEmpty = shownApply.isEmpty() || shownApply == QLatin1String("0");
    const bool amountEmpty = shownAmount.isEmpty() || shownAmount == QLatin1String("0") ||
                             shownAmount == QLatin1String("0.00");
    if (!apply.isEmpty() && (!onlyWhenEmpty || applyEmpty)) {
        m_onlineCartDetails.pointsApply = apply;
        m_onlineCartDetailsLocalVar.pointsApply = apply;
    }
    if (amount && (!onlyWhenEmpty || amountEmpty)) {
        m_onlineCartDetails.pointsAmount = model::fixedDecimals(*amount, 2);
        m_onlineCartDetailsLocalVar.pointsAmount = m_onlineCartDetails.pointsAmount;
    }
}

void OrderProvider::loadCartFromSnapshot(const model::CartSnapshotBundle& bundle) {
    const model::CartHeaderSnapshot& header = bundle.header;
    m_sale.adopt(header.localCartId);
    // A stored cart brings its payment back with it: an attempt in doubt holds it again.
    salePayment();

    m_cartItemList.clear();
    for (const model::CartItem& line : bundle.items)
        m_cartItemList.append(copyOfLine(line));

    const QString categoryBefore = lowerCaseName(m_orderCategory);
    for (model::CartItem& line : m_cartItemList) {
        if (!line.itemName.isEmpty() && !line.photo.isEmpty())
            continue;
        try {
            const model::ItemDetailsModel details =
                LocalDatabase::getItemDetailsFromHive(line.itemId, categoryBefore);
            if (line.itemName.isEmpty() && isNotEmpty(details.itemName))
                line.itemName = *details.itemName;
            if (line.photo.isEmpty() && isNotEmpty(details.photo))
                line.photo = *details.photo;
        } catch (const std::exception& error) {
            qCWarning(lcCart) << "item details for a restored line could not be read:"
                              << error.what();
        }
    }

    m_onlineCartItems.clear();
    for (const model::CartItem& line : m_cartItemList)
        m_onlineCartItems.append(mapCartItemToOnlineItem(line));
    m_onlineCartItemsLocalVar = m_onlineCartItems;

    m_orderTotalModel = restoreOrderTotalsFromSnapshot(header);

    const Json& payload = header.payloadJson;
    auto payloadValue = [&payload](const char* key) {
        return payload.is_object() && payload.contains(key) ? payload[key] : Json();
    };
    const Json points = payloadValue("redeem_points");
    m_redeemPointsData = points.is_object() && !points.empty()
                             ? model::RedeemPointsModel::fromJson(points)
                             : model::RedeemPointsModel{};
    const Json offlinePoints = payloadValue("redeem_points_offline");
    m_redeemPointsOfflineData =
        offlinePoints.is_object() && !offlinePoints.empty()
            ? model::RedeemPointsModelOfflineCashierOnly::fromJson(offlinePoints)
            : model::RedeemPointsModelOfflineCashierOnly{};
    // The points shown are this cart's, never those of the cart shown before it.
    m_onlineCartDetails.pointsApply.clear();
    m_onlineCartDetails.pointsAmount.clear();
    m_onlineCartDetailsLocalVar.pointsApply.clear();
    m_onlineCartDetailsLocalVar.pointsAmount.clear();
    restorePointsIntoDetails(false);

    m_orderType =
        header.orderType == QLatin1String("delivery") ? OrderType::delivery : OrderType::pickup;
    // A cart stored without a category it names (or with one no till knows) was built on the
    // category the till stands on; it is not moved to another one's prices.
    if (const std::optional<OrderCategory> stored = parseOrderCategory(header.orderCategory))
        setCartCategory(*stored);
    else
        qCInfo(lcCart) << "stored cart names no order category (" << header.orderCategory
                       << "): it keeps" << lowerCaseName(m_orderCategory);
    m_isPhoneOrder = header.isPhoneOrder;
    // A phone order whose payment went out is paid again only as itself, from Pay Now: the
    // switch that shows it stays on.
    if (m_isPhoneOrder && saleAttempt()) {
        m_showReadyToPaySwitch = true;
        m_readyToPay = true;
    }
    const Json voucher = payloadValue("voucher");
    if (voucher.is_object() && !voucher.empty())
        m_appliedVoucher = model::VoucherModel::fromJson(voucher);
    else
        m_appliedVoucher.reset();
    // A discount that no restored voucher or redemption backs is not carried into this cart.
    if (!m_appliedVoucher) {
        if (m_orderTotalModel.lessVoucher)
            m_orderTotalModel.lessVoucher = 0.0;
        m_orderTotalModel.voucherType.reset();
    }
    if (!pointsDiscount())
        m_orderTotalModel.ptsRedeemAmt.reset();

    restoreCustomerInfoFromSnapshot(header);
    // Points come back only with the customer they were redeemed for (a split under way keeps
    // the bill its shares were cut from).
    int dropped = kNothingDropped;
    const bool splitUnderWay = payloadValue("is_split_order") == Json(true);
    if (!splitUnderWay && (pointsDiscount() || m_redeemPointsOfflineData.pointsApply ||
                           m_redeemPointsData.pointsApply)) {
        bool ownerBack = false;
        const Json owner = payloadValue("points_customer");
        if (CustomerInfoProvider* customers = CustomerInfoProvider::instance();
            customers && owner.is_object()) {
            try {
                const model::CustomerDetailsModel customer =
                    model::CustomerDetailsModel::fromJson(owner);
                if (!customer.clientId.isEmpty()) {
                    customers->setSelectedCustomer(customer);
                    ownerBack = true;
                }
            } catch (const std::exception& error) {
                qCWarning(lcCart) << "the points' customer did not read:" << error.what();
            }
        }
        if (!ownerBack)
            dropped |= dropDeductionRecords(false, true);
    }

    // A fee the cart was saved with stays charged only when no phone customer carries it now;
    // a fee that comes with a customer goes when the customer goes.
    m_restoredDeliveryFee.reset();
    const CustomerInfoProvider* customers = CustomerInfoProvider::instance();
    const bool customerCarriesFee = customers && customers->phoneCustomerOfflineData() &&
                                    customers->phoneCustomerOfflineData()->deliveryFee;
    if (!customerCarriesFee) {
        const std::optional<double> fee = adjustmentNumber(header.adjustmentsJson, "delivery_fee");
        if (fee && *fee != 0)
            m_restoredDeliveryFee = fee;
    }

    // A cart with a share already taken is a split in progress wherever it is opened from, a
    // restart included: the whole bill is not offered again.
    const Json shares = payloadValue("split_payments");
    m_isSplitInProgress =
        payloadValue("is_split_order") == Json(true) && shares.is_array() && !shares.empty();

    // What could not be applied here now goes as it went from the cart on screen: in offline
    // mode the voucher and the points (their controls are hidden), without a connection the
    // voucher. A split already under way keeps the bill its shares were cut from, and a held
    // sale what its attempt went with (it is sent again only as itself).
    const bool offlineMode = m_isOfflineMode && m_isOfflineMode();
    if (!m_isSplitInProgress && !saleHeldText()) {
        if (offlineMode)
            dropped |= dropDeductionRecords(true, true);
        else if (!m_connectivity.isConnected())
            dropped |= dropDeductionRecords(true, false);
    }

    refreshLocalCartSummaries();
    restorePointsIntoDetails(true);
    if (dropped != kNothingDropped && !m_cartItemList.isEmpty()) {
        scheduleCartPersistence();
        m_feedback.showMsg(offlineMode ? kDeductionsUnavailableOffline
                                       : droppedDeductionsText(dropped),
                           feedback::kCautionOrange);
    }
    emit changed();
}

void OrderProvider::restoreCustomerInfoFromSnapshot(const model::CartHeaderSnapshot& header) {
    const bool headerHasCustomer = isNotEmpty(header.customerName) ||
                                   isNotEmpty(header.customerPhone) ||
                                   isNotEmpty(header.customerEmail);
    if (header.isPhoneOrder && headerHasCustomer) {
        model::OnlineCartDetails details =
            m_loadCartDetailsModel.cartDetails.value_or(cart::emptyCartDetails());
        if (header.customerPhone) {
            details.contactPhone = *header.customerPhone;
            details.phones = *header.customerPhone;
        }
        details.isPhoneOrder = QStringLiteral("1");
        if (header.customerName)
            details.clientName = *header.customerName;
        if (header.customerEmail)
            details.email = *header.customerEmail;
        if (header.customerAddress)
            details.address = *header.customerAddress;
        if (!header.orderType.isEmpty())
            details.orderType = header.orderType;
        m_loadCartDetailsModel = m_loadCartDetailsModel.copyWith(details);
    }

    CustomerInfoProvider* customers = CustomerInfoProvider::instance();
    if (!customers)
        return;
    const Json& adjustments = header.adjustmentsJson;
    if (adjustments.is_object() && adjustments.contains("phone_customer_offline") &&
        !adjustments["phone_customer_offline"].is_null()) {
        try {
            Json value = adjustments["phone_customer_offline"];
            if (value.is_string()) {
                std::optional<Json> decoded = boundedjson::parse(value.get<std::string>());
                if (!decoded)
                    throw std::runtime_error("phone_customer_offline holds no readable JSON");
                value = std::move(*decoded);
            }
            model::requireObject(value, "phone_customer_offline");
            customers->setPhoneCustomerOfflineData(
                model::PhoneCustomerOfflineModel::fromJson(value));
        } catch (const std::exception& error) {
            qCWarning(lcCart) << "stored phone customer skipped:" << error.what();
        }
    }
    if (!customers->phoneCustomerOfflineData() && header.isPhoneOrder && headerHasCustomer) {
        model::PhoneCustomerOfflineModel phone;
        phone.name = header.customerName;
        phone.email = header.customerEmail;
        phone.address = header.customerAddress;
        phone.phone = header.customerPhone;
        customers->setPhoneCustomerOfflineData(phone);
    }
    if (isNotEmpty(header.customerName)) {
        const QStringList words = header.customerName->trimmed().split(QLatin1Char(' '));
        customers->setCustomerFirstName(words.first());
        customers->setCustomerLastName(words.mid(1).join(QLatin1Char(' ')));
    }
    if (isNotEmpty(header.customerEmail))
        customers->setCustomerEmail(*header.customerEmail);
}
