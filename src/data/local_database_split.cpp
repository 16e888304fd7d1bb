// Split-bill sessions: the state of a bill paid share by share, kept in a cart header's payload.
#include "data/local_database.h"
#include "data/local_database_internal.h"

#include "database/daos/cart_dao.h"

using storage_internal::cartHeaderFromDb;
using storage_internal::storeCartHeader;

namespace {

db::CartDao& splitCartDao() {
    return LocalDatabase::database().cartDao();
}

constexpr qsizetype kPrefixLength = 13; // "split-server:"

constexpr const char* kInProgress = "split_in_progress";
constexpr const char* kComplete = "split_complete";
constexpr const char* kPlacing = "pending"; // the cart's order recorded, its answer not yet
// In "split_pending_card": the session header was made for that charge alone.
constexpr const char* kMadeForCard = "session_made_for_card";
// In "split_pending_card": the header was no split before that charge; what it was, so that an
// unpaid answer gives it back ("status", and "is_split_order" when the payload had one).
constexpr const char* kBeforeCard = "header_before_card";
// The notes of charges whose result no run of the till learned.
constexpr const char* kCardNotes = "split_card_notes";

bool holdsNotes(const model::Json& payload) {
    const auto notes = payload.find(kCardNotes);
    return notes != payload.end() && notes->is_array() && !notes->empty();
}

// The split saves write a stored header back whole: the payload (and possibly status and grand
// total) change, every other column, updated_at included, stays as read, so a split save does not
// reorder the lists sorted by updated_at.

// The payload keys are written only by this store; a value of another kind means the header is
// not what it seems, and nothing is stored.
const model::Json& requireArray(const model::Json& payload, const char* key) {
    const model::Json& value = payload.at(key);
    if (!value.is_array())
        throw model::TypeError(QString::fromLatin1(key), QStringLiteral("list"),
                               model::kindName(value));
    return value;
}

double amountOf(const model::Json& entry, qsizetype index) {
    if (!entry.is_object())
        throw model::TypeError(QStringLiteral("split_payments[%1]").arg(index),
                               QStringLiteral("object"), model::kindName(entry));
    const auto it = entry.find("amount");
    if (it == entry.end() || it->is_null())
        return 0.0;
    if (!it->is_number())
        throw model::TypeError(QStringLiteral("split_payments[%1].amount").arg(index),
                               QStringLiteral("real number"), model::kindName(*it));
    return it->get<double>();
}

bool isSplitOrder(const model::Json& payload) {
    const auto it = payload.find("is_split_order");
    if (it == payload.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw model::TypeError(QStringLiteral("is_split_order"), QStringLiteral("boolean"),
                               model::kindName(*it));
    return it->get<bool>();
}

bool madeForCard(const model::Json& pending) {
    if (!pending.is_object())
        return false;
    const auto it = pending.find(kMadeForCard);
    return it != pending.end() && it->is_boolean() && it->get<bool>();
}

// The header as it was before the charge's note made it a split; none when it was one already.
std::optional<model::Json> headerBeforeCard(const model::Json& pending) {
    if (!pending.is_object())
        return std::nullopt;
    const auto it = pending.find(kBeforeCard);
    if (it == pending.end() || !it->is_object())
        return std::nullopt;
    return *it;
}

// Reads the stored header, lets `patch` change its payload (an object, even when the stored one
// is not) and the header, and writes it back; nothing happens when the cart has no header.
template <typename Patch>
void patchStoredHeader(const QString& localCartId, Patch&& patch) {
    auto header = LocalDatabase::getCartHeaderById(localCartId);
    if (!header)
        return;
    model::Json payload =
        header->payloadJson.is_object() ? header->payloadJson : model::Json::object();
    patch(payload, *header);
    header->payloadJson = std::move(payload);
    storeCartHeader(*header);
}

// The new session header of a back-end table cart.
model::CartHeaderSnapshot newSessionHeader(const QString& serverCartId, const QString& currencySign,
                                           const QString& tableNumber, double grandTotal) {
    model::CartHeaderSnapshot h;
    h.localCartId = LocalDatabase::splitSessionIdForServerCart(serverCartId);
    h.status = QString::fromLatin1(kInProgress);
    h.queueReason = QString();
    h.orderType = QStringLiteral("pickup");
    h.orderCategory = QStringLiteral("dinein");
    h.isPhoneOrder = false;
    if (!tableNumber.isEmpty())
        h.tableNumber = tableNumber;
    h.currency = currencySign;
    h.grandTotal = grandTotal;
    h.adjustmentsJson = model::Json::object();
    model::Json payload = model::Json::object();
    payload["is_split_order"] = true;
    payload["is_server_table_cart"] = true;
    payload["server_cart_id"] = model::jsonText(serverCartId);
    payload["split_payments"] = model::Json::array();
    payload["split_total_paid"] = 0.0;
    if (!tableNumber.isEmpty())
        payload["table_number"] = model::jsonText(tableNumber);
    if (grandTotal > 0)
        payload["split_grand_total"] = grandTotal;
    if (!currencySign.isEmpty())
        payload["split_currency_sign"] = model::jsonText(currencySign);
    h.payloadJson = std::move(payload);
    return h;
}

// The stored header of the cart; for a split-session id without one, a new session header.
std::optional<model::CartHeaderSnapshot> ensureHeaderForSplitSave(const QString& localCartId,
                                                                  const QString& currencySign,
                                                                  double grandTotal,
                                                                  const QString& tableNumber) {
    if (const auto header = LocalDatabase::getCartHeaderById(localCartId))
        return header;
    if (!LocalDatabase::isSplitSessionLocalCartId(localCartId))
        return std::nullopt;
    const auto serverCartId = LocalDatabase::serverCartIdFromSplitSessionId(localCartId);
    if (!serverCartId)
        return std::nullopt;
    return LocalDatabase::ensureSplitSessionHeader(*serverCartId, currencySign, tableNumber,
                                                   grandTotal);
}

} // namespace

QList<model::CartHeaderSnapshot> LocalDatabase::getSplitInProgressCarts() {
    QList<model::CartHeaderSnapshot> out;
    for (const db::CartHeaderData& row : splitCartDao().getAllCartHeaders()) {
        // A paid split whose order was never placed is still the cashier's to finish: it is
        // deleted by its placement, not hidden by its status.
        // So is a paid split whose placement was recorded ("pending") and then never answered
        // or never cleaned up (the till died, the back end refused): placing it again reuses the
        // recorded order, so it is listed until that placement deletes it.
        if (row.status != QLatin1String(kInProgress) && row.status != QLatin1String(kComplete) &&
            row.status != QLatin1String(kPlacing))
            continue;
        // Another writer's payload in this status is not a split session; its shape is not ours
        // to judge, so a non-boolean flag counts as no flag here.
        const auto it = row.payloadJson.find("is_split_order");
        if (it != row.payloadJson.end() && it->is_boolean() && it->get<bool>())
            out.push_back(cartHeaderFromDb(row));
    }
    return out;
}

bool LocalDatabase::isSplitSessionLocalCartId(const QString& localCartId) {
    return localCartId.startsWith(QLatin1String(kSplitSessionPrefix));
}

QString LocalDatabase::splitSessionIdForServerCart(const QString& serverCartId) {
    return QLatin1String(kSplitSessionPrefix) + serverCartId;
}

std::optional<QString> LocalDatabase::serverCartIdFromSplitSessionId(const QString& localCartId) {
    if (!isSplitSessionLocalCartId(localCartId))
        return std::nullopt;
    const QString id = localCartId.mid(kPrefixLength).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

model::CartHeaderSnapshot LocalDatabase::ensureSplitSessionHeader(const QString& serverCartId,
                                                                  const QString& currencySign,
                                                                  const QString& tableNumber,
                                                                  double grandTotal) {
    const QString localCartId = splitSessionIdForServerCart(serverCartId);
    if (const auto header = getCartHeaderById(localCartId))
        return *header;
    storeCartHeader(newSessionHeader(serverCartId, currencySign, tableNumber, grandTotal));
    return *getCartHeaderById(localCartId);
}

std::optional<model::CartHeaderSnapshot> LocalDatabase::saveSplitPaymentToCart(
    const QString& localCartId, const model::Json& share, const QString& currencySign,
    const QString& splitMode, int peopleCount, const QString& tableNumber, double grandTotal) {
    if (!ensureHeaderForSplitSave(localCartId, currencySign, grandTotal, tableNumber))
        return std::nullopt;
    auto header = getCartHeaderById(localCartId);
    if (!header)
        return std::nullopt;

    model::Json payload =
        header->payloadJson.is_object() ? header->payloadJson : model::Json::object();
    model::Json payments =
        payload.contains("split_payments") && !payload["split_payments"].is_null()
            ? requireArray(payload, "split_payments")
            : model::Json::array();
    // The share its card page's paid address wrote at once is this share.
    if (share.is_object() && !share.contains(kAtPaidAddress))
        for (auto it = payments.begin(); it != payments.end(); ++it)
            if (it->is_object() && it->value(kAtPaidAddress, false) == true &&
                it->value("person_id", model::Json()) == share.value("person_id", model::Json()) &&
                it->value("person_name", model::Json()) ==
                    share.value("person_name", model::Json())) {
                payments.erase(it);
                break;
            }
    payments.push_back(share);
    double totalPaid = 0.0;
    for (size_t i = 0; i < payments.size(); ++i)
        totalPaid += amountOf(payments[i], qsizetype(i));
    isSplitOrder(payload); // checks the kind of a stored flag before it is overwritten

    payload["is_split_order"] = true;
    if (isSplitSessionLocalCartId(localCartId)) {
        payload["is_server_table_cart"] = true;
        if (const auto serverCartId = serverCartIdFromSplitSessionId(localCartId))
            payload["server_cart_id"] = model::jsonText(*serverCartId);
    }
    // The card's answer and its share are one write: a restart in between still shows the
    // unknown charge, and one after it no longer does.
    if (const auto pending = payload.find("split_pending_card");
        pending != payload.end() && share.is_object() &&
        (!pending->is_object() || pending->value("person_name", model::Json()) ==
                                      share.value("person_name", model::Json())))
        payload.erase(pending);
    // A share of the person settles their note.
    if (const auto notes = payload.find(kCardNotes);
        notes != payload.end() && notes->is_array() && share.is_object()) {
        model::Json kept = model::Json::array();
        for (const auto& note : *notes)
            if (!note.is_object() || note.value("person_name", model::Json()) !=
                                         share.value("person_name", model::Json()))
                kept.push_back(note);
        if (kept.empty())
            payload.erase(notes);
        else
            *notes = std::move(kept);
    }
    payload["split_payments"] = std::move(payments);
    payload["split_total_paid"] = totalPaid;
    if (grandTotal > 0)
        payload["split_grand_total"] = grandTotal;
    if (!currencySign.isEmpty())
        payload["split_currency_sign"] = model::jsonText(currencySign);
    if (!splitMode.isEmpty())
        payload["split_mode"] = model::jsonText(splitMode);
    if (peopleCount > 1)
        payload["split_people_count"] = peopleCount;
    if (!tableNumber.isEmpty())
        payload["table_number"] = model::jsonText(tableNumber);

    // Shares are rounded to cents when paid; 0.01 absorbs what the sum of doubles loses.
    const bool complete = grandTotal > 0 && totalPaid >= grandTotal - 0.01;
    header->payloadJson = std::move(payload);
    header->status = QString::fromLatin1(complete ? kComplete : kInProgress);
    storeCartHeader(*header);
    return getCartHeaderById(localCartId);
}

void LocalDatabase::saveSplitPendingCard(const QString& localCartId, const QString& personName,
                                         double amount, const QString& currencySign,
                                         const QString& tableNumber, double grandTotal) {
    const bool existed = getCartHeaderById(localCartId).has_value();
    if (!ensureHeaderForSplitSave(localCartId, currencySign, grandTotal, tableNumber))
        return;
    patchStoredHeader(localCartId, [&](model::Json& payload, model::CartHeaderSnapshot& header) {
        const bool wasSplit = isSplitOrder(payload);
        model::Json pending = {{"person_name", model::jsonText(personName)}, {"amount", amount}};
        const auto earlier = payload.find("split_pending_card");
        const bool hadNote = earlier != payload.end();
        // A session that exists only because of this charge goes again when it is not paid.
        if (!existed || (hadNote && madeForCard(*earlier))) {
            pending[kMadeForCard] = true;
        } else if (const auto before = hadNote ? headerBeforeCard(*earlier) : std::nullopt) {
            pending[kBeforeCard] = *before;
        } else if (!wasSplit) {
            // The cashier's own cart becomes a split only through this charge; unpaid, it is the
            // cart it was.
            model::Json before = {{"status", model::jsonText(header.status)}};
            if (const auto flag = payload.find("is_split_order"); flag != payload.end())
                before["is_split_order"] = *flag;
            pending[kBeforeCard] = std::move(before);
        }
        payload["is_split_order"] = true;
        payload["split_pending_card"] = std::move(pending);
        if (!currencySign.isEmpty() && !payload.contains("split_currency_sign"))
            payload["split_currency_sign"] = model::jsonText(currencySign);
        if (header.status != QLatin1String(kComplete))
            header.status = QString::fromLatin1(kInProgress);
    });
}

void LocalDatabase::clearSplitPendingCard(const QString& localCartId) {
    const auto header = getCartHeaderById(localCartId);
    if (!header || !header->payloadJson.is_object())
        return;
    const model::Json& payload = header->payloadJson;
    const auto pending = payload.find("split_pending_card");
    if (pending == payload.end())
        return;
    // Anything but an empty list of shares may be money somebody paid.
    const auto shares = payload.find("split_payments");
    const bool holdsShares = shares != payload.end() && !shares->is_null() &&
                             !(shares->is_array() && shares->empty());
    // A note still kept may be money somebody paid too.
    const bool holdsMoney = holdsShares || holdsNotes(payload);
    if (madeForCard(*pending) && !holdsMoney) {
        deleteCartSnapshot(localCartId);
        return;
    }
    const std::optional<model::Json> before =
        holdsMoney ? std::nullopt : headerBeforeCard(*pending);
    patchStoredHeader(
        localCartId, [&before](model::Json& payload, model::CartHeaderSnapshot& header) {
            payload.erase("split_pending_card");
            if (!before)
                return;
            const auto status = before->find("status");
            if (status != before->end() && status->is_string())
                header.status = model::toQString(status->get<std::string>());
            if (const auto flag = before->find("is_split_order"); flag != before->end())
                payload["is_split_order"] = *flag;
            else
                payload.erase("is_split_order");
        });
}

void LocalDatabase::keepSplitPendingCardAsNote(const QString& localCartId) {
    const auto header = getCartHeaderById(localCartId);
    if (!header || !header->payloadJson.is_object() ||
        !header->payloadJson.contains("split_pending_card"))
        return;
    patchStoredHeader(localCartId, [](model::Json& payload, model::CartHeaderSnapshot&) {
        if (!payload.contains("split_pending_card"))
            return;
        // Copied out: the payload's entries move as keys come and go.
        const model::Json pending = payload["split_pending_card"];
        payload.erase("split_pending_card");
        const model::Json notes = payload.contains(kCardNotes) && payload[kCardNotes].is_array()
                                      ? payload[kCardNotes]
                                      : model::Json::array();
        // One note a person: the later charge of the same person is the one in doubt.
        const model::Json person =
            pending.is_object() ? pending.value("person_name", model::Json()) : model::Json();
        model::Json kept = model::Json::array();
        for (const auto& note : notes)
            if (!note.is_object() || note.value("person_name", model::Json()) != person)
                kept.push_back(note);
        kept.push_back(pending);
        payload[kCardNotes] = std::move(kept);
    });
}

void LocalDatabase::dropSplitCardNote(const QString& localCartId, const QString& personName) {
    const auto header = getCartHeaderById(localCartId);
    if (!header || !header->payloadJson.is_object() || !holdsNotes(header->payloadJson))
        return;
    std::optional<model::Json> dropped;
    bool pendingFree = false;
    patchStoredHeader(localCartId, [&](model::Json& payload, model::CartHeaderSnapshot&) {
        model::Json kept = model::Json::array();
        for (const auto& note : payload[kCardNotes]) {
            if (!dropped && note.is_object() &&
                note.value("person_name", model::Json()) == model::jsonText(personName))
                dropped = note;
            else
                kept.push_back(note);
        }
        const bool none = kept.empty();
        if (none)
            payload.erase(kCardNotes);
        else
            payload[kCardNotes] = std::move(kept);
        // The last note gives the header back as its unpaid charge would have.
        if (dropped && none && !payload.contains("split_pending_card")) {
            payload["split_pending_card"] = *dropped;
            pendingFree = true;
        }
    });
    if (pendingFree)
        clearSplitPendingCard(localCartId);
}

void LocalDatabase::saveSplitItemAssignments(const QString& localCartId,
                                             const model::Json& assignments,
                                             const QString& fingerprint) {
    if (!ensureHeaderForSplitSave(localCartId, QStringLiteral("$"), 0, QString()))
        return;
    patchStoredHeader(localCartId, [&](model::Json& payload, model::CartHeaderSnapshot&) {
        payload["split_item_assignments"] = assignments;
        if (!fingerprint.isEmpty())
            payload["split_item_fingerprint"] = model::jsonText(fingerprint);
    });
}

void LocalDatabase::updateSplitPeopleCount(const QString& localCartId, int peopleCount) {
    if (peopleCount <= 1)
        return;
    if (!ensureHeaderForSplitSave(localCartId, QStringLiteral("$"), 0, QString()))
        return;
    patchStoredHeader(localCartId, [&](model::Json& payload, model::CartHeaderSnapshot&) {
        payload["split_people_count"] = peopleCount;
    });
}

void LocalDatabase::updateSplitSessionGrandTotal(const QString& localCartId, double grandTotal) {
    if (grandTotal <= 0)
        return;
    patchStoredHeader(localCartId, [&](model::Json& payload, model::CartHeaderSnapshot& header) {
        payload["split_grand_total"] = grandTotal;
        header.grandTotal = grandTotal;
    });
}

bool LocalDatabase::hasActiveSplitSessionForServerCart(const QString& serverCartId) {
    const QString id = serverCartId.trimmed();
    if (id.isEmpty())
        return false;
    const auto header = getCartHeaderById(splitSessionIdForServerCart(id));
    return header && (header->status == QLatin1String(kInProgress) ||
                      header->status == QLatin1String(kComplete));
}

void LocalDatabase::deleteSplitSession(const QString& localCartId) {
    if (!localCartId.isEmpty())
        deleteCartSnapshot(localCartId);
}

void LocalDatabase::deleteSplitSessionForServerCart(const QString& serverCartId) {
    if (!serverCartId.isEmpty())
        deleteSplitSession(splitSessionIdForServerCart(serverCartId));
}
