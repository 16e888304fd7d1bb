// Split bills: preparing the split screen from the cart and its stored session.
#include "providers/order/order_provider.h"

#include "data/local_database.h"
#include "database/app_database.h"
#include "database/daos/orders_dao.h"
#include "model/money.h"
#include "providers/order/order_provider_internal.h"
#include "providers/split_bill/split_bill_engine.h"
#include "providers/split_bill/stored_split.h"
#include "providers/table/table_provider.h"
#include "utils/text_helpers.h"

#include <algorithm>
#include <exception>

namespace splitlaunch {
namespace {

// Rounds to whole cents first, so the text agrees with the comparisons below, which are also made
// in cents.
QString moneyText(const QString& sign, double amount) {
    return sign + split::centsText(split::roundedCents(amount));
}

// A missing key, a null value and a payload that is no object all give nullopt. Any other kind
// goes through textForm, so an id stored as a number still comes back as text. Callers that need
// real content test for an empty string themselves.
std::optional<QString> payloadText(const model::Json& payload, const char* key) {
    if (!payload.is_object())
        return std::nullopt;
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null())
        return std::nullopt;
    return model::textForm(*it);
}

// Stricter than payloadText: a number stored as text is not converted but counts as absent, so the
// caller's fallback applies.
std::optional<double> payloadNumber(const model::Json& payload, const char* key) {
    if (!payload.is_object())
        return std::nullopt;
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

// Only a stored boolean true marks a split; 1 or "true" does not. loadCartFromSnapshot tests the
// same key against Json(true), so both read a cart the same way.
bool isSplitOrder(const model::CartHeaderSnapshot& header) {
    const auto it = header.payloadJson.find("is_split_order");
    return header.payloadJson.is_object() && it != header.payloadJson.end() && it->is_boolean() &&
           it->get<bool>();
}

// The shares of a session; throws model::TypeError when they cannot be read.
QList<model::SplitPaymentRecord> sharesOf(const model::CartHeaderSnapshot& header) {
    QList<model::SplitPaymentRecord> out;
    const auto it = header.payloadJson.find("split_payments");
    // A missing or null list means that nobody has paid yet and gives an empty result. A value of
    // another kind throws instead, because callers must be able to tell "no shares" from "shares
    // that cannot be read".
    if (it == header.payloadJson.end() || it->is_null())
        return out;
    if (!it->is_array())
        throw model::TypeError(QStringLiteral("split_payments"), QStringLiteral("list"),
                               model::kindName(*it));
    for (const auto& entry : *it)
        out.append(model::SplitPaymentRecord::fromJson(entry));
    return out;
}

// The stored running total wins over the shares. Without it each share is rounded to cents before
// adding, so no fraction builds up: 10.10 and 20.20 become 1010 + 2020 = 3030 cents, which is
// 30.30.
double collectedOf(const model::Json& payload, const QList<model::SplitPaymentRecord>& shares) {
    if (const auto stored = payloadNumber(payload, "split_total_paid"))
        return *stored;
    split::Cents sum = 0;
    for (const auto& share : shares)
        sum += split::roundedCents(share.amount);
    return double(sum) / 100.0;
}

// The stored card attempts that never got their answer, each {"person_name", "amount"}: kept in
// "split_card_notes", or still as "split_pending_card".
QList<SplitPaymentLaunchContext::CardNote> cardNotesOf(const model::Json& payload) {
    QList<SplitPaymentLaunchContext::CardNote> out;
    if (!payload.is_object())
        return out;
    // An entry that is no object is skipped, but one without a name or an amount is kept with "a
    // person" or 0, so an unanswered charge is not lost for an incomplete note.
    const auto add = [&out](const model::Json& note) {
        if (!note.is_object())
            return;
        out.append({payloadText(note, "person_name").value_or(QStringLiteral("a person")),
                    payloadNumber(note, "amount").value_or(0.0)});
    };
    if (const auto notes = payload.find("split_card_notes");
        notes != payload.end() && notes->is_array())
        for (const auto& note : *notes)
            add(note);
    // The single pending charge is added after the listed notes, so it comes first only when the
    // list gave none.
    if (const auto it = payload.find("split_pending_card"); it != payload.end())
        add(*it);
    return out;
}

std::optional<QString> pendingCardNotice(const QList<SplitPaymentLaunchContext::CardNote>& notes,
                                         const QString& currency) {
    if (notes.isEmpty())
        return std::nullopt;
    // Only the first note is put into words here; the launch context carries the full list in
    // cardNotes beside this notice.
    const auto& note = notes.first();
    return QStringLiteral("A card payment of ") + moneyText(currency, note.amount) +
           QStringLiteral(" for ") + note.personName +
           QStringLiteral(" was started but its result is unknown. Check the card terminal or "
                          "the back end before taking it again.");
}

} // namespace
} // namespace splitlaunch

using namespace splitlaunch;

// Gives the table's id, not its name. An inactive table that is selected goes before an active
// one, and a selection counts only when its name is not the placeholder and its id is filled. An
// empty result makes reloadServerCartForSplit leave the table override off.
QString OrderProvider::resolveTableNoForSplit() const {
    if (!m_tables)
        return {};
    if (m_tables->selectedInactiveTableName() != TableProvider::kSelectATable &&
        !m_tables->selectedInactiveTable().id.isEmpty())
        return m_tables->selectedInactiveTable().id;
    if (m_tables->selectedActiveTableName() != TableProvider::kSelectATable &&
        !m_tables->selectedActiveTable().id.isEmpty())
        return m_tables->selectedActiveTable().id;
    return {};
}

// Listeners are told only of a real change, so callers may set the same value again without
// causing a refresh.
void OrderProvider::setSplitInProgress(bool value) {
    if (m_isSplitInProgress == value)
        return;
    m_isSplitInProgress = value;
    emit changed();
}

// Tries the current cart id, then the id of the loaded cart details, then the caller's fallback.
// In the first two a blank or "0" means no cart, so "0" in m_currentCartId moves on to the loaded
// details.
std::optional<QString> OrderProvider::resolveSplitWindcaveCartId(const QString& fallback) const {
    const auto usable = [](const std::optional<QString>& id) {
        const QString t = id.value_or(QString()).trimmed();
        return !t.isEmpty() && t != QLatin1String("0") ? std::optional<QString>(t) : std::nullopt;
    };
    if (auto id = usable(m_currentCartId))
        return id;
    if (auto id = usable(m_loadCartDetailsModel.cartId))
        return id;
    if (const QString t = fallback.trimmed(); !t.isEmpty())
        return t;
    return std::nullopt;
}

void OrderProvider::releaseTableCartFromMainUi() {
    // Read before the flag is cleared below: whether the server cart id is dropped at the end
    // depends on the mode the cart was in on entry.
    const bool wasTableCart = m_isActiveTableCartMode;
    m_onlineCartItems.clear();
    m_cartItemList.clear();
    m_orderTotalModel = model::OrderTotalModel{};
    resetCheckoutAdjustments();
    resetLoadCartDetails();
    resetCartDetails();
    resetOnlineCartTotal();
    m_isActiveTableCartMode = false;
    m_isSplitInProgress = false;
    // The table's cart id stays only for a cart that is still this device's own: a table's
    // order sent as the next local order's "cart_id" would tie two orders together.
    if (wasTableCart)
        m_currentCartId.reset();
    // Sent once, after the lines, totals, mode and ids have all been cleared, so listeners do not
    // see a half-released cart.
    emit changed();
}

// Combines the cart as it is now with what its stored session remembers. Without a split header
// the result holds only the cart's id, total, currency and table. Shares that cannot be read throw
// out of here, and prepareSplitPaymentLaunch turns that into a message instead of opening the
// screen as if nobody had paid.
SplitPaymentLaunchContext OrderProvider::splitLaunchContextFromHeader(
    const std::optional<model::CartHeaderSnapshot>& header, const QString& cartId,
    const QString& tableNo, const QString& currency, const QList<model::OnlineCartItem>& lines,
    double cartTotal) const {
    SplitPaymentLaunchContext ctx;
    ctx.cartId = cartId;
    ctx.grandTotal = cartTotal;
    ctx.currencySymbol = currency;
    ctx.tableNumber = tableNo;
    if (!header || !isSplitOrder(*header))
        return ctx;
    const model::Json& payload = header->payloadJson;
    ctx.splitPayments = sharesOf(*header);
    const auto storedTotal = payloadNumber(payload, "split_grand_total");
    const double collected = collectedOf(payload, ctx.splitPayments);
    // A difference of one cent is taken as rounding: a stored 50.00 against a cart of 50.01 is
    // 5000 to 5001 and stays quiet, while 50.02 gives the notice. Without shares there is nothing
    // collected to set against the new total, so no notice is made.
    if (!ctx.splitPayments.isEmpty() && storedTotal &&
        std::abs(split::roundedCents(*storedTotal) - split::roundedCents(cartTotal)) > 1) {
        // Held at zero for a bill that shrank: with 60.00 now and 20.00 collected 40.00 remains,
        // but with 30.00 now and 40.00 collected the text says 0.00 and not a negative amount.
        const double rest = std::max(0.0, cartTotal - collected);
        ctx.totalChangedNotice = QStringLiteral("Cart total updated to ") +
                                 moneyText(currency, cartTotal) + QStringLiteral(". ") +
                                 moneyText(currency, collected) + QStringLiteral(" collected; ") +
                                 moneyText(currency, rest) + QStringLiteral(" remaining.");
    }
    // The lines matter only when people were given items, so the fingerprint is compared in that
    // mode alone. A session stored without a fingerprint gives no warning.
    const auto fingerprint = payloadText(payload, "split_item_fingerprint");
    const auto mode = payloadText(payload, "split_mode");
    if (fingerprint && !fingerprint->isEmpty() && mode == split::kModeItems &&
        split::computeSplitCartItemFingerprint(lines) != *fingerprint)
        ctx.itemsChangedWarning =
            QStringLiteral("Cart items changed since split started. Item assignments may be "
                           "outdated.");
    // Checked before the cast because converting NaN, infinity or a double too large for int is
    // undefined behaviour. A fraction is cut off, so 3.7 becomes 3.
    if (const auto people = payloadNumber(payload, "split_people_count");
        people && std::isfinite(*people) && std::fabs(*people) < 1e6)
        ctx.splitPeopleCount = int(*people);
    ctx.splitMode = mode;
    ctx.itemAssignments = split::splitItemAssignmentsFromPayload(payload);
    ctx.cardNotes = cardNotesOf(payload);
    ctx.pendingCardNotice = pendingCardNotice(ctx.cardNotes, currency);
    return ctx;
}

// Answers whether a session's record may be deleted. It is true without a question when there is
// no header, no split or no share; otherwise the cashier decides. The arguments are taken by value
// because the coroutine may still need them after the caller's own strings are gone.
QCoro::Task<bool> OrderProvider::maySplitSessionGo(QString sessionId, QString reason) {
    const auto header = LocalDatabase::getCartHeaderById(sessionId);
    if (!header || !isSplitOrder(*header))
        co_return true;
    double collected = 0.0;
    bool hasShares = false;
    try {
        const auto shares = sharesOf(*header);
        hasShares = !shares.isEmpty();
        collected = collectedOf(header->payloadJson, shares);
    } catch (const std::exception&) {
        hasShares = true; // unreadable shares are still money somebody paid
        collected = payloadNumber(header->payloadJson, "split_total_paid").value_or(0.0);
    }
    if (!hasShares)
        co_return true;
    // The sign saved with the split goes before the current one, so the amount is shown in the
    // currency it was taken in.
    const QString sign =
        payloadText(header->payloadJson, "split_currency_sign").value_or(m_currencySymbol);
    co_return co_await m_feedback.confirm(
        split::kSplitRecordTitle,
        reason + QLatin1Char(' ') + split::splitRecordQuestion(moneyText(sign, collected)),
        QStringLiteral("Yes"), QStringLiteral("No"));
}

// The reason for the deletion is put in front by maySplitSessionGo, so this text has to read on as
// a second sentence.
QString split::splitRecordQuestion(const QString& collected) {
    return QStringLiteral("This split has already collected ") + collected +
           QStringLiteral(". Delete its record on this device?");
}

QString split::resetRefusedOverShares(const QString& collected) {
    return QStringLiteral("This split has already collected ") + collected +
           QStringLiteral(", so the cart is not reset and its record stays. Press Open to "
                          "finish the split.");
}

// The flag covers the split on screen and is tested first, which spares the database reads. The
// stored record covers shares that exist on this device while the flag is off.
bool split::wholeBillRefused(const OrderProvider& order) {
    return order.isSplitInProgress() || storedSplitCollected(order).has_value();
}

// Adds up what was collected under the local cart's own id and under the session id derived from
// its server cart. For 20.00 in one and 15.50 in the other the result is 3550 cents. No value
// means that neither holds a share.
std::optional<split::StoredCollected>
split::storedSplitCollectedAmount(const OrderProvider& order) {
    QStringList sessions;
    if (const QString local = order.currentLocalCartId().value_or(QString()); !local.isEmpty())
        sessions << local;
    if (const QString server = order.currentCartId().value_or(QString()).trimmed();
        !server.isEmpty())
        sessions << LocalDatabase::splitSessionIdForServerCart(server);
    bool found = false;
    double collected = 0.0;
    QString sign = order.currencySymbol();
    for (const QString& id : sessions) {
        std::optional<model::CartHeaderSnapshot> header;
        try {
            header = LocalDatabase::getCartHeaderById(id);
        } catch (const std::exception& error) {
            // A header that cannot be read leaves out its own session only; the other one is still
            // counted.
            qCWarning(lcCart) << "split record could not be read:" << error.what();
            continue;
        }
        if (!header || !isSplitOrder(*header))
            continue;
        // The sum changes only after the shares have been read, so a throw from sharesOf leaves it
        // untouched and the handler below cannot count the same session twice.
        try {
            const auto shares = sharesOf(*header);
            if (shares.isEmpty())
                continue;
            collected += collectedOf(header->payloadJson, shares);
        } catch (const std::exception&) {
            // Unreadable shares are still money somebody paid.
            collected += payloadNumber(header->payloadJson, "split_total_paid").value_or(0.0);
        }
        // Kept apart from the sum, since unreadable shares without a stored total add 0 and must
        // still be reported as a split that has taken money.
        found = true;
        sign = payloadText(header->payloadJson, "split_currency_sign").value_or(sign);
    }
    if (!found)
        return std::nullopt;
    return StoredCollected{split::roundedCents(collected), sign};
}

std::optional<QString> split::storedSplitCollected(const OrderProvider& order) {
    const auto stored = storedSplitCollectedAmount(order);
    if (!stored)
        return std::nullopt;
    return stored->sign + split::centsText(stored->cents);
}

// Deletes the session only after maySplitSessionGo agrees; a session without shares therefore goes
// without a question. False means that the record is still there, or that the provider went away
// while the question was open.
QCoro::Task<bool> OrderProvider::dropSplitSession(QString sessionId, QString reason,
                                                  QString message) {
    const QPointer<OrderProvider> self(this);
    const bool drop = co_await maySplitSessionGo(sessionId, std::move(reason));
    // The provider can be destroyed during the wait, so the guarded pointer is tested before any
    // member is used again.
    if (!self || !drop)
        co_return false;
    LocalDatabase::deleteSplitSession(sessionId);
    if (!message.isEmpty())
        m_feedback.showMsg(message);
    co_return true;
}

QCoro::Task<bool> OrderProvider::reloadServerCartForSplit(QString serverCartId, QString tableNo) {
    const QPointer<OrderProvider> self(this);
    LoadCartOptions reload;
    reload.cartId = serverCartId;
    reload.tableNo = tableNo;
    reload.shouldShowLoading = true;
    reload.giveSucessSound = false;
    // Without a known table the load is not told to override the table number, so an empty text is
    // not forced onto the cart.
    reload.overrideTableNo = !tableNo.isEmpty();
    // The load numbers itself before its first wait; a failure has shown its own message.
    const quint64 mine = m_loadCartGeneration + 1;
    co_await loadCart(reload);
    // True only when this very load was answered. With the counter at 7 before the call, this load
    // is number 8; if another load was the last one answered, the numbers differ and the caller
    // must not use the cart. The pointer is tested first because the counter is a member.
    co_return !self.isNull() && m_answeredCartLoad == mine;
}

// Checks that a split may start, refreshes the cart if it is a table's, and joins it with its
// stored session. No value means the split screen must not open. The checks before the first wait
// run in one go, so the sale cannot change between them.
QCoro::Task<std::optional<SplitPaymentLaunchContext>> OrderProvider::prepareSplitPaymentLaunch() {
    // Shares are a way to pay too: not while the bill's card window is still open.
    if (holdSaleForOpenCardWindow(QString(), {}))
        co_return std::nullopt;
    // A split whose order an upload settled is finished, not opened again.
    if (finishSettledSplits())
        co_return std::nullopt;
    // Nor while the sale's own attempt may be held by the back end as it went out, unless that
    // attempt is the split's own order: its screen's Place order sends it again as it was.
    if (!(saleIsSplit() && salePayment() == cart::SaleIdentity::Payment::InDoubt) &&
        refuseChangeWhilePaying())
        co_return std::nullopt;
    const QPointer<OrderProvider> self(this);
    // Table and currency are read before the reload, so the context describes what was selected
    // when the split was asked for.
    const QString tableNo = resolveTableNoForSplit();
    const QString currency = m_currencySymbol;
    std::optional<SplitPaymentLaunchContext> ctx;
    try {
        if (m_isActiveTableCartMode) {
            const QString serverCartId = m_currentCartId.value_or(QString()).trimmed();
            if (serverCartId.isEmpty()) {
                m_feedback.showMsg(kSplitNoServerCart);
                co_return std::nullopt;
            }
            const bool answered = co_await reloadServerCartForSplit(serverCartId, tableNo);
            if (!self || !answered)
                co_return std::nullopt;
            const QString sessionId = LocalDatabase::splitSessionIdForServerCart(serverCartId);
            // An empty table cart does not open whatever the cashier answers; the answer only
            // decides whether the stored session is deleted or kept.
            if (m_onlineCartItems.isEmpty()) {
                co_await dropSplitSession(sessionId, QStringLiteral("The table cart is empty."),
                                          kSplitTableCartEmpty);
                co_return std::nullopt;
            }
            // A card charge still noted when the screen opens got no answer in any run: from
            // now on it is its person's note until the cashier settles it.
            LocalDatabase::keepSplitPendingCardAsNote(sessionId);
            // Read after the pending charge has been turned into a note, so that the header
            // already holds it and the screen can show it.
            auto header = LocalDatabase::getCartHeaderById(sessionId);
            if (header) {
                const auto owner = payloadText(header->payloadJson, "server_cart_id");
                // A session without an owner is accepted. One that names another cart must be
                // dropped first, or its shares would count towards this table's bill; if the
                // cashier keeps it, the launch stops.
                if (owner && !owner->trimmed().isEmpty() && owner->trimmed() != serverCartId) {
                    const bool dropped = co_await dropSplitSession(
                        sessionId, QStringLiteral("The stored split belongs to another cart."),
                        QString());
                    if (!self || !dropped)
                        co_return std::nullopt;
                    // The record is gone, so the context is built as for a first split under the
                    // same session id.
                    header.reset();
                }
            }
            const double total = m_orderTotalModel.total.value_or(0.0);
            if (total <= 0) {
                m_feedback.showMsg(kSplitZeroTotal);
                co_return std::nullopt;
            }
            ctx = splitLaunchContextFromHeader(header, sessionId, tableNo, currency,
                                               m_onlineCartItems, total);
        } else {
            // A sale may have no local id yet. It then has no stored session either, and the
            // context starts empty. This cart is used as it stands on screen, without a reload.
            const QString localId = m_sale.id().value_or(QString());
            const double total = m_orderTotalModel.total.value_or(0.0);
            if (total <= 0)
                co_return std::nullopt;
            if (!localId.isEmpty())
                LocalDatabase::keepSplitPendingCardAsNote(localId);
            const auto header =
                localId.isEmpty() ? std::nullopt : LocalDatabase::getCartHeaderById(localId);
            ctx = splitLaunchContextFromHeader(header, localId, tableNo, currency,
                                               m_onlineCartItems, total);
        }
    } catch (const std::exception& e) {
        qCWarning(lcCart).noquote()
            << QStringLiteral("split session unreadable: ") + QString::fromUtf8(e.what());
        // The exception may come after a wait, when the provider could already be gone.
        if (self)
            m_feedback.showMsg(kSplitSessionUnreadable);
        co_return std::nullopt;
    }
    // A bill that shrank below what was already taken opens all the same: the split is placed
    // for the bill as it is now, the rest given back as change.
    if (!ctx->splitPayments.isEmpty())
        setSplitInProgress(true);
    // The paths that leave the context unset have already returned, so it holds a value here.
    co_return ctx;
}

// Brings the cart of a stored split back on screen. A local cart is restored from its snapshot,
// while a table's cart is fetched again from the back end. True means that the cart is loaded and
// the split can go on.
QCoro::Task<bool> OrderProvider::loadCartForSplitContinuation(QString sessionId) {
    const QPointer<OrderProvider> self(this);
    const auto header = LocalDatabase::getCartHeaderById(sessionId);
    if (!header)
        co_return false;
    const model::Json& payload = header->payloadJson;
    const auto flag = payload.is_object() ? payload.find("is_server_table_cart") : payload.end();
    // A stored boolean decides; without one the form of the session id tells whether the split
    // belongs to a table's cart.
    const bool serverCart = payload.is_object() && flag != payload.end() && flag->is_boolean()
                                ? flag->get<bool>()
                                : LocalDatabase::isSplitSessionLocalCartId(sessionId);
    if (!serverCart)
        co_return loadCartLocally(sessionId);

    // Kept apart from serverCartId, which may be worked out from the session id instead. Only an
    // owner that was really stored is compared with the loaded cart further down.
    const QString storedOwner =
        payloadText(payload, "server_cart_id").value_or(QString()).trimmed();
    QString serverCartId = storedOwner;
    if (serverCartId.isEmpty())
        serverCartId = LocalDatabase::serverCartIdFromSplitSessionId(sessionId).value_or(QString());
    QString tableNo = payloadText(payload, "table_number").value_or(QString());
    if (tableNo.isEmpty())
        tableNo = header->tableNumber.value_or(QString());
    // Leaves before the table mode is switched on, so there is nothing to undo.
    if (serverCartId.isEmpty())
        co_return false;

    // Both values are remembered because the mode is switched before the answer is known; a failed
    // reload puts them back.
    const bool wasTableCart = m_isActiveTableCartMode;
    const std::optional<QString> cartIdBefore = m_currentCartId;
    enableActiveTableCartMode(true);
    const bool answered = co_await reloadServerCartForSplit(serverCartId, tableNo);
    if (!self)
        co_return false;
    if (!answered) {
        // Whatever is on screen is not this table's order: it stays as it was, and so does the
        // session.
        m_currentCartId = cartIdBefore;
        enableActiveTableCartMode(wasTableCart);
        co_return false;
    }
    if (!m_onlineCartItems.isEmpty()) {
        const QString current = m_currentCartId.value_or(QString()).trimmed();
        // A stored owner of "41" with "57" loaded means the table now has another order, to which
        // the old shares do not belong. An id missing on either side proves nothing and lets the
        // split continue.
        if (!storedOwner.isEmpty() && !current.isEmpty() && current != storedOwner) {
            co_await dropSplitSession(sessionId,
                                      QStringLiteral("The table's cart reference changed."),
                                      kSplitReferenceChanged);
            // The split does not continue here even when the cashier keeps the record.
            co_return false;
        }
        co_return true;
    }
    co_await dropSplitSession(sessionId, QStringLiteral("The table cart is empty."),
                              kSplitServerCartEmpty);
    co_return false;
}

// Loads a table's cart once more before the split is placed, so the order goes out for the bill as
// the back end has it. A local cart has nothing to fetch and passes at once. False means that the
// split must not be placed now.
QCoro::Task<bool> OrderProvider::refreshTableCartBeforeSplitFinalize(QString sessionId,
                                                                     QString tableNo) {
    const QPointer<OrderProvider> self(this);
    if (!m_isActiveTableCartMode)
        co_return true;
    const QString serverCartId = m_currentCartId.value_or(QString()).trimmed();
    if (serverCartId.isEmpty())
        co_return false;
    const bool answered = co_await reloadServerCartForSplit(serverCartId, tableNo);
    if (!self || !answered)
        co_return false;
    if (!m_onlineCartItems.isEmpty()) {
        const double total = m_orderTotalModel.total.value_or(0.0);
        // The stored total follows the reloaded bill, so a later launch compares with this one. A
        // missing or zero total does not overwrite the stored one.
        if (total > 0 && !sessionId.isEmpty())
            LocalDatabase::updateSplitSessionGrandTotal(sessionId, total);
        co_return true;
    }
    // The shares were paid for this table's order, which is gone from the back end: the record
    // of that money stays until the cashier says otherwise.
    co_await dropSplitSession(sessionId, QStringLiteral("The table cart is empty."),
                              kSplitServerCartEmptyBeforePlacing);
    co_return false;
}

// A record that cannot be read counts as no split. prepareSplitPaymentLaunch then runs its
// refuseChangeWhilePaying check instead of skipping it for the split's own order.
bool OrderProvider::saleIsSplit() const {
    const QString id = m_sale.id().value_or(QString());
    if (id.isEmpty())
        return false;
    try {
        const auto header = LocalDatabase::getCartHeaderById(id);
        return header && isSplitOrder(*header);
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "the sale's split record could not be read:" << error.what();
        return false;
    }
}

// Clears away splits whose linked order has been synced. The result speaks only for the sale on
// screen: splits of other carts are deleted and reported in passing, and the caller may still go
// on.
bool OrderProvider::finishSettledSplits() {
    const QString onScreen = m_sale.id().value_or(QString());
    bool finishedOnScreen = false;
    try {
        // The listed splits, and the one on screen whatever status an upload gave it.
        QList<model::CartHeaderSnapshot> splits = LocalDatabase::getSplitInProgressCarts();
        // Added only when the list does not hold it already, or the same split would be finished
        // and announced twice.
        if (!onScreen.isEmpty() &&
            std::none_of(splits.cbegin(), splits.cend(),
                         [&onScreen](const auto& h) { return h.localCartId == onScreen; }))
            if (const auto header = LocalDatabase::getCartHeaderById(onScreen);
                header && isSplitOrder(*header))
                splits.append(*header);
        for (const model::CartHeaderSnapshot& header : splits) {
            // Without a linked order the split has not been placed, so its shares are still open
            // and the record stays.
            const QString linked = header.linkedLocalOrderId.value_or(QString());
            if (linked.isEmpty())
                continue;
            const std::optional<db::Order> order =
                LocalDatabase::database().ordersDao().getOrderByLocalOrderId(linked);
            // An order that is missing or not yet synced proves nothing about the back end, so the
            // session is kept for a later call.
            if (!order || !order->synced)
                continue;
            // The amount is the order's own total, not the sum of the shares; "42.5" is shown as
            // 42.50, and a total that cannot be read as 0.00.
            const QString amount =
                payloadText(header.payloadJson, "split_currency_sign").value_or(m_currencySymbol) +
                model::fixedDecimals(cart::parseToDouble(order->totalWTax).value_or(0.0), 2);
            qCInfo(lcCart) << "split finished by its settled order";
            if (header.localCartId == onScreen) {
                // The order row stays, synced, as the record of what the back end holds.
                cleanupCartAfterOrderCompletion(onScreen);
                finishedOnScreen = true;
            } else {
                LocalDatabase::deleteCartSnapshot(header.localCartId);
            }
            m_feedback.showMsg(kSplitSettledByUpload.arg(amount), feedback::kSuccessGreen);
        }
    } catch (const std::exception& error) {
        qCWarning(lcCart) << "settled splits could not be finished:" << error.what();
    }
    // Done after the handler, so a failure on a later split does not leave the flag set for the
    // one on screen that was already finished.
    if (finishedOnScreen)
        setSplitInProgress(false);
    return finishedOnScreen;
}
