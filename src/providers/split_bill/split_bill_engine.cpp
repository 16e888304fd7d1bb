/*
 * Runs a split bill from opening to placed order. initSplitCheckout builds lines and persons from
 * the launch data and earlier shares, the edits change who owes what, and getDueAmount derives a
 * share from the mode. A payment re-reads a table's bill, asks the share dialog, stores the share
 * and, once the bill is covered, goes on to finalizeOrder. Bill, shares and dues are held in whole
 * cents, line values in doubles until they are rounded. The processing and finalizing flags keep
 * payments and placement from overlapping.
 */
#include "providers/split_bill/split_bill_engine.h"

#include "data/local_database.h"
#include "model/number_text.h"
#include "model/whole_cents.h"
#include "utils/user_feedback.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcSplit, "pos.split")

namespace split {

namespace {

// Text that is no number, or not a finite one, counts 0, so one bad add-on cannot spoil a whole
// sum.
double readNumberText(const QString& text) {
    const auto value = model::readRealNumber(text);
    return value && std::isfinite(*value) ? *value : 0.0;
}

double lineTotalOf(const model::OnlineCartItem& line) {
    double total = line.discountedPrice * double(line.qty);
    // Add-on quantities count for the line as a whole and are not multiplied by line.qty: 2 pieces
    // at 10.00 with one add-on at 1.50 make 21.50.
    for (const auto& addon : line.subItem)
        total += readNumberText(addon.addonQty) * readNumberText(addon.addonPrice);
    return total;
}

// a / b in whole cents, halves away from zero; a >= 0, b > 0.
Cents dividedCents(Cents a, qint64 b) {
    // Adding half the divisor before the integer division does the rounding: 1000 / 3 gives 2003 /
    // 6 = 333, and 5 / 2 gives 12 / 4 = 3.
    return (2 * a + b) / (2 * b);
}

QString personName(qint64 id) {
    return QStringLiteral("Person ") + QString::number(id);
}

SplitBillPerson freshPerson(qint64 id) {
    SplitBillPerson p;
    p.id = id;
    p.name = personName(id);
    return p;
}

// JSON object keys are text. A key that is no whole number gives an empty result, and its entry is
// skipped.
std::optional<qint64> integerKey(const std::string& key) {
    return model::readWholeNumber(model::toQString(key));
}

// Units as stored: a number truncated; anything else counts 0.
qint64 storedUnits(const model::Json& value) {
    if (!value.is_number())
        return 0;
    const double v = value.get<double>();
    // The limit keeps the conversion to qint64 in range; converting a double that does not fit is
    // undefined.
    if (!std::isfinite(v) || std::fabs(v) > 1e12)
        return 0;
    return qint64(std::trunc(v));
}

} // namespace

// Not-a-number and infinity become 0. Where wholeCents gives no value, the amount is multiplied
// out and rounded with halves away from zero.
Cents roundedCents(double amount) {
    if (!std::isfinite(amount))
        return 0;
    if (const auto cents = model::wholeCents(amount))
        return *cents;
    return std::llround(amount * 100.0);
}

QString centsText(Cents cents) {
    // The sign is written separately, because -5 / 100 is 0 in integers and would lose it: -5
    // becomes "-0.05".
    const Cents whole = std::abs(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

// Entries that are not objects are left out. If nothing remains the answer is empty, as for a
// missing map, and restoring then turns to the items recorded with the shares.
std::optional<model::Json> splitItemAssignmentsFromPayload(const model::Json& payload) {
    if (!payload.is_object())
        return std::nullopt;
    const auto it = payload.find("split_item_assignments");
    if (it == payload.end() || !it->is_object())
        return std::nullopt;
    model::Json out = model::Json::object();
    for (const auto& [key, value] : it->items())
        if (value.is_object())
            out[key] = value;
    if (out.empty())
        return std::nullopt;
    return out;
}

// Identifies the cart's contents by row, item and quantity, as in "r1:10:2|r2:11:1". Changing a
// quantity changes the text.
QString computeSplitCartItemFingerprint(const QList<model::OnlineCartItem>& lines) {
    QStringList parts;
    parts.reserve(lines.size());
    for (const auto& line : lines)
        parts.append(line.rowId + QLatin1Char(':') + line.itemId + QLatin1Char(':') +
                     QString::number(line.qty));
    // Sorted so that the same lines in another order give the same text.
    std::sort(parts.begin(), parts.end());
    return parts.join(QLatin1Char('|'));
}

QString resolveSplitPrimaryPaymentCode(const model::Json& paymentDetail) {
    if (!paymentDetail.is_array() || paymentDetail.empty())
        return {};
    const auto codeOf = [](const model::Json& entry) -> QString {
        if (!entry.is_object())
            return {};
        const auto it = entry.find("payment_type");
        if (it == entry.end() || it->is_null())
            return {};
        return model::textForm(*it);
    };
    // The first code other than card wins, so card followed by cash gives the cash code. Only when
    // no such code exists does the first entry's own code count, which may be card or empty.
    for (const auto& entry : paymentDetail) {
        const QString code = codeOf(entry);
        if (!code.isEmpty() && code != kCardCode)
            return code;
    }
    return codeOf(paymentDetail.front());
}

// store, placement and dialog must be given, since they are used without a null test. A null
// feedback only leaves the messages out.
SplitBillCheckoutStateMixin::SplitBillCheckoutStateMixin(SplitBillLaunch launch,
                                                         SplitSessionStore* store,
                                                         SplitOrderPlacement* placement,
                                                         SplitShareDialog* dialog,
                                                         feedback::UserFeedback* feedback,
                                                         QObject* parent)
    : QObject(parent), m_launch(std::move(launch)), m_store(store), m_placement(placement),
      m_dialog(dialog), m_feedback(feedback) {}

// The order of steps matters: the recorded shares set the smallest people count, the persons must
// exist before they are marked paid, and the paid marks must be set before assignments are
// restored.
void SplitBillCheckoutStateMixin::initSplitCheckout() {
    m_infoText = m_launch.infoText;
    m_warningText = m_launch.warningText;
    m_pendingCardText = m_launch.pendingCardText;
    m_cardNotes = m_launch.cardNotes;
    // A negative or unreadable total opens as a bill of 0.
    m_billTotal = std::max<Cents>(0, roundedCents(m_launch.billTotal));
    m_splitItems.clear();
    // Lines are numbered from 1 in launch order, and the assignment maps refer to them by this
    // number.
    qint64 itemNo = 0;
    for (const auto& line : m_launch.items)
        m_splitItems.append({++itemNo, line.itemName, lineTotalOf(line), line.qty, 0});
    m_splitPayments = m_launch.splitPayments;
    const int n = int(m_splitPayments.size());

    const auto& given = m_launch.initialPeopleCount;
    // A given count is used only if it is at least 2 and covers the recorded shares. Otherwise 3
    // shares open with 4 people, and none or one with 2.
    int count = (given && *given >= std::max(2, n)) ? *given : (n >= 2 ? n + 1 : 2);
    m_splitMode = m_launch.initialSplitMode && !m_launch.initialSplitMode->isEmpty()
                      ? *m_launch.initialSplitMode
                      : kModeEqual;
    // Without a given count, an equal split is worked out from its first share: a bill of 100.00
    // with 25.00 paid gives 10000 / 2500 = 4 people. A result below the count so far or above 1000
    // is ignored.
    if (!given && m_splitMode == kModeEqual && n >= 1 && m_billTotal > 1) {
        const Cents first = roundedCents(m_splitPayments.front().amount);
        if (first > 1) {
            const qint64 byShare = dividedCents(m_billTotal, first);
            if (byShare >= count && byShare <= 1000)
                count = int(byShare);
        }
    }
    m_peopleCount = count;
    if (n >= 1 && m_shown)
        m_placement->setSplitInProgress(true);

    m_splitPersons.clear();
    for (int id = 1; id <= count; ++id)
        m_splitPersons.append(freshPerson(id));
    // A record whose id fits no person, such as a balance payment with id 0, marks nobody, yet
    // totalPaid still counts it.
    for (const auto& record : m_splitPayments)
        if (SplitBillPerson* p = personRef(record.personId)) {
            p->paid = true;
            p->amount = roundedCents(record.amount);
        }
    restoreItemAssignments(m_launch.itemAssignments);
    emit changed();
}

// Takes the stored map when it has entries and otherwise the items recorded with the shares; the
// two are never mixed. Everything is gathered in result first, so unusable data leaves lines and
// persons untouched.
void SplitBillCheckoutStateMixin::restoreItemAssignments(const std::optional<model::Json>& stored) {
    ItemAssignments result;
    if (stored && stored->is_object() && !stored->empty()) {
        for (const auto& [personKey, items] : stored->items()) {
            const auto personId = integerKey(personKey);
            if (!personId || !items.is_object())
                continue;
            QMap<qint64, qint64> kept;
            for (const auto& [itemKey, units] : items.items()) {
                const auto itemNo = integerKey(itemKey);
                const qint64 q = storedUnits(units);
                if (itemNo && q > 0)
                    kept[*itemNo] = q;
            }
            if (!kept.isEmpty())
                result[*personId] = kept;
        }
    } else {
        for (const auto& record : m_splitPayments) {
            if (!record.items || record.items->isEmpty())
                continue;
            QMap<qint64, qint64> kept;
            for (const auto& [itemNo, units] : *record.items)
                if (units > 0)
                    kept[itemNo] = units;
            result[record.personId] = kept;
        }
    }
    if (result.isEmpty())
        return;

    // place counts the units up again from zero, so the old counts must go first.
    for (auto& line : m_splitItems)
        line.assignedQty = 0;
    for (auto& p : m_splitPersons)
        if (result.contains(p.id))
            p.items.clear();
    // A stored map may promise more units than a line holds now (the cart changed, or the map was
    // edited): paid persons keep theirs first, then the others in id order, each cut to what the
    // line still has, so a unit is never owed twice.
    auto place = [&](bool paidPass) {
        for (auto& p : m_splitPersons) {
            if (p.paid != paidPass || !result.contains(p.id))
                continue;
            for (auto it = result[p.id].cbegin(); it != result[p.id].cend(); ++it) {
                SplitBillItem* line = itemRef(it.key());
                if (!line)
                    continue;
                // With a line of 3 units, a paid person holding 2 keeps both, and another who
                // claims 2 gets 1. Nothing is entered for a person when the line has no units
                // left.
                const qint64 units = std::min(it.value(), line->qty - line->assignedQty);
                if (units <= 0)
                    continue;
                p.items[it.key()] = units;
                line->assignedQty += units;
            }
        }
    };
    place(true);
    place(false);
}

// ---- derived values

double SplitBillCheckoutStateMixin::foodSubtotal() const {
    // The sum of the lines at menu prices. It may differ from m_billTotal, so the item shares are
    // scaled from one to the other.
    double sum = 0.0;
    for (const auto& line : m_splitItems)
        sum += line.lineTotal;
    return sum;
}

// Adds up the records rather than the persons, so that balance payments are included.
Cents SplitBillCheckoutStateMixin::totalPaid() const {
    Cents sum = 0;
    for (const auto& record : m_splitPayments)
        sum += roundedCents(record.amount);
    return sum;
}

// Never negative: money taken above the bill shows only in totalPaid.
Cents SplitBillCheckoutStateMixin::remaining() const {
    return std::max<Cents>(0, m_billTotal - totalPaid());
}

int SplitBillCheckoutStateMixin::unpaidCount() const {
    return int(std::count_if(m_splitPersons.begin(), m_splitPersons.end(),
                             [](const SplitBillPerson& p) { return !p.paid; }));
}

int SplitBillCheckoutStateMixin::paidCount() const {
    return int(m_splitPersons.size()) - unpaidCount();
}

bool SplitBillCheckoutStateMixin::allItemsFullyAssigned() const {
    // True for a split without lines as well, since all_of holds for an empty list.
    return std::all_of(m_splitItems.begin(), m_splitItems.end(),
                       [](const SplitBillItem& line) { return line.assignedQty >= line.qty; });
}

Cents SplitBillCheckoutStateMixin::unpaidAssignedTotal() const {
    Cents sum = 0;
    for (const auto& p : m_splitPersons)
        if (!p.paid)
            sum += p.amount;
    return sum;
}

bool SplitBillCheckoutStateMixin::amountAssignmentMismatch() const {
    // One cent of difference is accepted: against 50.00 remaining, 30.00 and 19.99 pass, while
    // 30.00 and 19.98 do not.
    return m_splitMode == kModeAmount && unpaidCount() > 0 &&
           std::abs(unpaidAssignedTotal() - remaining()) > 1;
}

bool SplitBillCheckoutStateMixin::hasMenuToBillAdjustment() const {
    // Tells that the bill differs from the menu prices by more than a cent, so item shares will
    // not equal the listed prices.
    return std::abs(roundedCents(foodSubtotal()) - m_billTotal) > 1;
}

bool SplitBillCheckoutStateMixin::hasBalanceDue() const {
    // Everybody has paid and more than a cent is still open, for example after a table's bill went
    // up.
    return unpaidCount() == 0 && remaining() > 1 && paidCount() > 0;
}

Cents SplitBillCheckoutStateMixin::equalDue(const SplitBillPerson& person) const {
    const int unpaid = unpaidCount();
    if (unpaid == 0)
        return 0;
    // The rest in whole cents, its odd cents on the last unpaid persons in list order. Whoever
    // pays the share shown to them, the others' shares stay as they were shown.
    const Cents rest = std::max<Cents>(0, remaining());
    // 10.00 for three is 1000 / 3 = 333 with 1 cent odd, so the shares are 3.33, 3.33 and 3.34.
    // Once the first has paid, 667 for two still gives 3.33 and 3.34.
    const Cents share = rest / unpaid;
    const Cents odd = rest % unpaid;
    int position = 0;
    for (const SplitBillPerson& p : m_splitPersons) {
        if (p.id == person.id)
            break;
        if (!p.paid)
            ++position;
    }
    // position counts the unpaid persons ahead of this one, so the last `odd` of them carry one
    // extra cent each.
    return share + (position >= unpaid - odd ? 1 : 0);
}

Cents SplitBillCheckoutStateMixin::getDueAmount(const SplitBillPerson& person) const {
    // A paid person keeps the amount taken, whatever happens to the mode or the bill later.
    if (person.paid)
        return person.amount;
    if (m_splitMode == kModeEqual)
        return equalDue(person);
    if (m_splitMode == kModeAmount)
        return person.amount;
    if (m_splitMode == kModeItems)
        return getItemsModeDue(person);
    // An unknown mode owes nothing, and canPay then refuses the payment.
    return 0;
}

Cents SplitBillCheckoutStateMixin::getItemsModeDue(const SplitBillPerson& person) const {
    if (person.paid)
        return person.amount;
    const double mine = getPersonTotal(person);
    // Totals of up to one cent count as holding nothing, which also absorbs the tiny remainders of
    // double arithmetic.
    if (mine <= 0.01)
        return 0;
    const double food = foodSubtotal();
    // With no food value to divide by, the person's own prices are taken unscaled.
    if (food <= 0.01)
        return roundedCents(mine);
    const bool onlyHolder = std::none_of(
        m_splitPersons.begin(), m_splitPersons.end(), [&](const SplitBillPerson& other) {
            return other.id != person.id && !other.paid && getPersonTotal(other) > 0.01;
        });
    const bool allAssigned = allItemsFullyAssigned();
    // The last one still to pay takes exactly what is left, so no stray cent keeps the bill open.
    if (onlyHolder && allAssigned)
        return remaining();
    const auto planned = [&](const SplitBillPerson& p) {
        // Scales menu prices to the bill: 20.00 out of 50.00 in food, on a bill of 55.00, owes
        // 22.00.
        return roundedCents(getPersonTotal(p) / food * (double(m_billTotal) / 100.0));
    };
    if (allAssigned) {
        // The rounding difference rests with the last holder from the start, so that nobody's
        // share moves when the others pay theirs, in whatever order.
        const auto last =
            std::find_if(m_splitPersons.rbegin(), m_splitPersons.rend(),
                         [&](const SplitBillPerson& p) { return getPersonTotal(p) > 0.01; });
        if (last != m_splitPersons.rend() && last->id == person.id) {
            // Paid holders count here with their planned share, hence the subtraction from the
            // whole bill and not from the rest. Three equal holders of 100.00 are planned at
            // 33.33, and the last owes 100.00 - 66.66 = 33.34.
            Cents others = 0;
            for (const SplitBillPerson& p : m_splitPersons)
                if (p.id != person.id && getPersonTotal(p) > 0.01)
                    others += planned(p);
            return std::max<Cents>(0, m_billTotal - others);
        }
    }
    // While units are still unassigned, each holder owes just the scaled share; the unassigned
    // part stays open.
    return planned(person);
}

double SplitBillCheckoutStateMixin::getPersonTotal(const SplitBillPerson& person) const {
    double sum = 0.0;
    for (auto it = person.items.cbegin(); it != person.items.cend(); ++it) {
        const auto line =
            std::find_if(m_splitItems.begin(), m_splitItems.end(),
                         [&](const SplitBillItem& l) { return l.itemNo == it.key(); });
        if (line == m_splitItems.end() || line->qty < 1)
            continue;
        // The unit price includes the line's add-ons: a line of 21.50 with 2 units counts 10.75
        // for each.
        sum += line->lineTotal / double(line->qty) * double(it.value());
    }
    return sum;
}

Cents SplitBillCheckoutStateMixin::getItemBillShare(const SplitBillItem& line) const {
    const double food = foodSubtotal();
    // The same scaling as for persons: a line of 12.00 out of 40.00 in food, on a bill of 44.00,
    // shows 13.20.
    if (food > 0.01)
        return roundedCents(line.lineTotal / food * (double(m_billTotal) / 100.0));
    return roundedCents(line.lineTotal);
}

// The bill's share for some units of one line. It is rounded on its own, so the shares shown for a
// person's lines may differ by cents from the amount that person owes.
Cents SplitBillCheckoutStateMixin::getAssignedItemBillShare(const SplitBillItem& line,
                                                            qint64 units) const {
    if (units < 1 || line.qty < 1)
        return 0;
    const double value = line.lineTotal / double(line.qty) * double(units);
    const double food = foodSubtotal();
    if (food > 0.01)
        return roundedCents(value / food * (double(m_billTotal) / 100.0));
    return roundedCents(value);
}

const SplitBillPerson* SplitBillCheckoutStateMixin::person(qint64 id) const {
    const auto it = std::find_if(m_splitPersons.begin(), m_splitPersons.end(),
                                 [&](const SplitBillPerson& p) { return p.id == id; });
    return it == m_splitPersons.end() ? nullptr : &*it;
}

// The pointer leads into m_splitPersons and goes stale when that list is rebuilt, so paying code
// looks the person up again after a wait.
SplitBillPerson* SplitBillCheckoutStateMixin::personRef(qint64 id) {
    return const_cast<SplitBillPerson*>(person(id));
}

// Null for a number no line has, which a stored map may well contain; callers test for it.
SplitBillItem* SplitBillCheckoutStateMixin::itemRef(qint64 itemNo) {
    const auto it = std::find_if(m_splitItems.begin(), m_splitItems.end(),
                                 [&](const SplitBillItem& l) { return l.itemNo == itemNo; });
    return it == m_splitItems.end() ? nullptr : &*it;
}

// ---- what the screens offer

bool SplitBillCheckoutStateMixin::canPay(const SplitBillPerson& p) const {
    // A card note under the person's name blocks paying too, so the same share is not asked for
    // twice while that note is open.
    if (p.paid || m_isProcessingPayment || m_isFinalizing || cardNoteOf(p.name))
        return false;
    const Cents due = getDueAmount(p);
    // A share of one cent or less cannot be charged, and none may exceed the rest by more than a
    // cent. In amount mode the typed amounts must also add up first.
    return due > 1 && due <= remaining() + 1 &&
           !(m_splitMode == kModeAmount && amountAssignmentMismatch());
}

bool SplitBillCheckoutStateMixin::canDecreasePeople() const {
    if (m_isProcessingPayment || m_isFinalizing || m_peopleCount <= 1)
        return false;
    const int paid = paidCount();
    // Paid persons cannot be removed and one unpaid place stays: with 2 paid, 4 people may become
    // 3 but not 2.
    return paid == 0 || paid + 1 < m_peopleCount;
}

bool SplitBillCheckoutStateMixin::canIncreasePeople() const {
    // Once the bill is covered to the cent, a further person would have nothing to pay.
    return !m_isProcessingPayment && !m_isFinalizing && remaining() > 1;
}

bool SplitBillCheckoutStateMixin::canPayBalance() const {
    // The balance belongs to no single person, so any open card note holds it back.
    return hasBalanceDue() && !m_isProcessingPayment && !m_isFinalizing && m_cardNotes.isEmpty();
}

// ---- edits

void SplitBillCheckoutStateMixin::setPaymentError(std::optional<QString> text) {
    m_paymentError = std::move(text);
}

void SplitBillCheckoutStateMixin::setSplitMode(const QString& mode) {
    if (!canChangeMode())
        return;
    // Only the rule for the shares changes. Assigned units and typed amounts stay and count again
    // when their mode returns.
    m_splitMode = mode;
    setPaymentError(std::nullopt);
    emit changed();
}

void SplitBillCheckoutStateMixin::assignItem(qint64 itemNo, qint64 personId) {
    SplitBillPerson* p = personRef(personId);
    SplitBillItem* line = itemRef(itemNo);
    if (!p || !line || p->paid || !canEditSplit() || line->qty - line->assignedQty <= 0)
        return;
    // Line and person move together by one unit. A line's assignedQty is meant to equal the units
    // its persons hold, and unassignItem undoes both sides.
    line->assignedQty += 1;
    p->items[itemNo] += 1;
    emit changed();
    persistItemAssignments();
}

void SplitBillCheckoutStateMixin::unassignItem(qint64 itemNo, qint64 personId) {
    SplitBillPerson* p = personRef(personId);
    if (!p || p->paid || !canEditSplit() || !p->items.contains(itemNo))
        return;
    if (SplitBillItem* line = itemRef(itemNo); line && line->assignedQty > 0)
        line->assignedQty -= 1;
    // The entry is removed with its last unit instead of staying at 0, because an empty map is
    // what marks a person without items.
    if (p->items[itemNo] <= 1)
        p->items.remove(itemNo);
    else
        p->items[itemNo] -= 1;
    emit changed();
    persistItemAssignments();
}

void SplitBillCheckoutStateMixin::onPersonAmountChanged(qint64 personId, Cents amount) {
    SplitBillPerson* p = personRef(personId);
    if (!p || p->paid || m_isFinalizing)
        return;
    const Cents rest = remaining();
    // No single amount may go below zero or above the rest of the bill.
    p->amount = std::clamp<Cents>(amount, 0, rest);
    setPaymentError(std::nullopt);
    // With two or more unpaid, the last one's amount is always derived from the others: with
    // 100.00 left and the others at 40.00 and 25.00, it becomes 35.00. A single unpaid person
    // keeps what was typed.
    if (unpaidCount() >= 2) {
        auto last = std::find_if(m_splitPersons.rbegin(), m_splitPersons.rend(),
                                 [](const SplitBillPerson& q) { return !q.paid; });
        Cents others = 0;
        for (const auto& q : m_splitPersons)
            if (!q.paid && q.id != last->id)
                others += q.amount;
        // Held at 0 when the others already exceed the rest; canPay then refuses until the amounts
        // fit.
        last->amount = std::clamp<Cents>(rest - others, 0, rest);
    }
    emit changed();
}

void SplitBillCheckoutStateMixin::updatePeopleCount(int count) {
    if (!canEditSplit())
        return;
    const int paid = paidCount();
    // Leaves room for everyone who has paid and one more person, whatever count was asked for.
    count = std::max(count, paid + 1);
    QList<SplitBillPerson> kept;
    bool dropped = false;
    int unpaidKept = 0;
    for (const auto& p : m_splitPersons) {
        if (p.paid) {
            // Paid persons stay wherever they stand in the list; unpaid ones fill the remaining
            // places in list order.
            kept.append(p);
        } else if (unpaidKept < count - paid) {
            kept.append(p);
            ++unpaidKept;
        } else {
            dropped = true;
            // The units of a dropped person go back to their lines so that others can take them.
            for (auto it = p.items.cbegin(); it != p.items.cend(); ++it)
                if (SplitBillItem* line = itemRef(it.key()))
                    line->assignedQty = std::max<qint64>(0, line->assignedQty - it.value());
        }
    }
    qint64 nextId = 1;
    while (kept.size() < count) {
        // New persons take the lowest free id: with 1 and 3 kept and a count of 3, the new one is
        // 2.
        while (std::any_of(kept.begin(), kept.end(),
                           [&](const SplitBillPerson& p) { return p.id == nextId; }))
            ++nextId;
        kept.append(freshPerson(nextId));
    }
    std::sort(kept.begin(), kept.end(),
              [](const SplitBillPerson& a, const SplitBillPerson& b) { return a.id < b.id; });
    m_splitPersons = kept;
    m_peopleCount = count;

    // Amounts held by dropped persons would leave the rest uncovered, so it is shared out anew
    // among those still unpaid.
    if (m_splitMode == kModeAmount && paid > 0 && dropped) {
        const int k = unpaidCount();
        if (k > 0) {
            const Cents rest = remaining();
            const Cents each = dividedCents(rest, k);
            int seen = 0;
            for (auto& p : m_splitPersons) {
                if (p.paid)
                    continue;
                // The last one absorbs the rounding: 100.00 for three gives 33.33, 33.33 and
                // 100.00 - 66.66 = 33.34.
                p.amount = ++seen < k ? each : std::max<Cents>(0, rest - each * (k - 1));
            }
        }
    }
    setPaymentError(std::nullopt);
    emit changed();
    persistItemAssignments();
    // Until someone has paid there is no split to resume, so the count is stored only from the
    // first payment on.
    if (paid > 0 && !m_launch.cartKey.isEmpty())
        m_store->updatePeopleCount(m_launch.cartKey, m_peopleCount);
}

void SplitBillCheckoutStateMixin::resetSplit() {
    if (!canReset())
        return;
    // The persons are replaced by new ones, so the units they held must leave the lines as well.
    for (auto& line : m_splitItems)
        line.assignedQty = 0;
    m_splitPersons = {freshPerson(1), freshPerson(2)};
    m_peopleCount = 2;
    m_splitMode = kModeEqual;
    setPaymentError(std::nullopt);
    emit changed();
}

model::Json SplitBillCheckoutStateMixin::assignmentsJson() const {
    model::Json out = model::Json::object();
    for (const auto& p : m_splitPersons) {
        if (p.items.isEmpty())
            continue;
        model::Json items = model::Json::object();
        for (auto it = p.items.cbegin(); it != p.items.cend(); ++it)
            items[std::to_string(it.key())] = it.value();
        out[std::to_string(p.id)] = std::move(items);
    }
    return out;
}

void SplitBillCheckoutStateMixin::persistItemAssignments() {
    // Outside items mode nothing is written, so an edit in another mode does not overwrite the
    // assignments stored earlier.
    if (m_launch.cartKey.isEmpty() || m_splitMode != kModeItems)
        return;
    // The fingerprint describes the lines these item numbers refer to, so it has to be stored
    // along with them.
    m_store->saveItemAssignments(m_launch.cartKey, assignmentsJson(),
                                 computeSplitCartItemFingerprint(m_launch.items));
}

// ---- shares

void SplitBillCheckoutStateMixin::endPayment() {
    m_isProcessingPayment = false;
    emit changed();
}

Cents SplitBillCheckoutStateMixin::takeChange(Cents handed, const QString& code) {
    // Must be read before the share is recorded, because remaining() would otherwise already
    // include it. With 18.50 left, 20.00 in cash counts as 18.50 and the message shows 1.50
    // change.
    const Cents rest = remaining();
    // Cash handed over above the rest of the bill is change given back, not a payment.
    if (code == kCardCode || handed <= rest)
        return handed;
    if (m_feedback)
        m_feedback->showMsg(QStringLiteral("Change: ") + m_launch.currencySign +
                                centsText(handed - rest),
                            feedback::kSuccessGreen, std::chrono::seconds(6));
    return rest;
}

// Leaves personId for the caller to set: the person's own id, or 0 for the balance.
ShareAsk SplitBillCheckoutStateMixin::askFor(Cents due, const QString& personName) const {
    return ShareAsk{due,
                    m_placement->isQueuedMode(),
                    m_launch.cartKey,
                    personName,
                    m_launch.currencySign,
                    m_launch.tableNumber,
                    double(m_billTotal) / 100.0};
}

// The default for a placement without a separate way of reading the bill: it refreshes the table's
// cart and uses that answer.
QCoro::Task<SplitOrderPlacement::Refreshed>
SplitOrderPlacement::readTableBill(QString cartKey, QString tableNumber) {
    co_return co_await refreshTableCart(std::move(cartKey), std::move(tableNumber));
}

bool SplitBillCheckoutStateMixin::isTableBill() const {
    // A bill the back end reports gone takes the table off the main cart; the split is still
    // the table's.
    return m_placement->isTableServerCart() ||
           LocalDatabase::isSplitSessionLocalCartId(m_launch.cartKey);
}

void SplitBillCheckoutStateMixin::takeBillTotal(Cents total) {
    if (total == m_billTotal)
        return;
    const Cents before = m_billTotal;
    // Set before the text is put together, because remaining() is worked out from it. From 60.00
    // to 48.00 with 20.00 collected, the text names 28.00 as remaining.
    m_billTotal = std::max<Cents>(0, total);
    const QString sign = m_launch.currencySign;
    m_infoText = QStringLiteral("The bill changed from ") + sign + centsText(before) +
                 QStringLiteral(" to ") + sign + centsText(m_billTotal) + QStringLiteral(". ") +
                 sign + centsText(totalPaid()) + QStringLiteral(" collected; ") + sign +
                 centsText(remaining()) + QStringLiteral(" remaining.");
    // Typed amounts never ask for more than is left of the bill.
    if (m_splitMode == kModeAmount) {
        const Cents rest = remaining();
        for (auto& p : m_splitPersons)
            if (!p.paid && p.amount > rest)
                p.amount = rest;
        // A single unpaid person owes exactly the rest, so this amount follows the bill upwards
        // too.
        if (unpaidCount() == 1)
            for (auto& p : m_splitPersons)
                if (!p.paid)
                    p.amount = rest;
    }
}

// The first case that fits names the button to press. It is added to the message shown when the
// collected money does not cover the bill.
QString SplitBillCheckoutStateMixin::nextStepText() const {
    if (hasBalanceDue())
        return QStringLiteral("Press Pay balance to collect the rest.");
    if (unpaidCount() > 0 && remaining() > 1)
        return QStringLiteral("Press Pay for the next person.");
    if (isFullyPaid() && !m_splitPayments.isEmpty())
        return QStringLiteral("Press Place order to finish the split.");
    return QStringLiteral("Press Close, then Continue Split on Table orders.");
}

QCoro::Task<SplitBillCheckoutStateMixin::BillNow> SplitBillCheckoutStateMixin::readBillBeforeShare() {
    // Only a table's bill can change on the back end, so any other split is charged against the
    // total it already has.
    if (!isTableBill())
        co_return BillNow::Chargeable;
    QPointer<SplitBillCheckoutStateMixin> self(this);
    const auto fresh = co_await m_placement->readTableBill(m_launch.cartKey, m_launch.tableNumber);
    if (!self)
        co_return BillNow::Refused;
    const QString sign = m_launch.currencySign;
    // Neither placeable nor gone means the bill could not be read. Charging against the old total
    // is refused, and the cashier can try again.
    if (!fresh.mayPlace && !fresh.gone) {
        setPaymentError(QStringLiteral("The table's bill could not be read again, so nothing was "
                                       "charged. Press Pay again once the back end answers."));
        co_return BillNow::Refused;
    }
    if (fresh.gone || (fresh.total && roundedCents(*fresh.total) <= 0)) {
        // Paid or cleared on another till: nothing more is charged against it, and what was
        // taken here stays recorded.
        setPaymentError(QStringLiteral("The table's bill is no longer open on the back end (paid "
                                       "or cleared on another till), so nothing was charged. "
                                       "Give back the ") +
                        sign + centsText(totalPaid()) +
                        QStringLiteral(" taken here, then press Close."));
        co_return BillNow::Refused;
    }
    // An answer without a total keeps the one known so far.
    if (fresh.total)
        takeBillTotal(roundedCents(*fresh.total));
    setPaymentError(std::nullopt);
    // The new total may already be met by the shares taken, in which case asking for another one
    // would be too much.
    co_return isFullyPaid() ? BillNow::Covered : BillNow::Chargeable;
}

// True only if a share may be asked for now. A bill that turns out to be covered is placed from
// here, and the caller still gets false.
QCoro::Task<bool> SplitBillCheckoutStateMixin::mayChargeShare() {
    QPointer<SplitBillCheckoutStateMixin> self(this);
    const BillNow bill = co_await readBillBeforeShare();
    if (!self)
        co_return false;
    if (bill == BillNow::Covered) {
        // What was taken already covers the bill: it is placed, the rest given back as change.
        endPayment();
        if (m_shown)
            co_await finalizeOrder();
        co_return false;
    }
    co_return bill == BillNow::Chargeable;
}

QCoro::Task<void> SplitBillCheckoutStateMixin::payPerson(qint64 personId) {
    const SplitBillPerson* p = person(personId);
    if (!p || !canPay(*p))
        co_return;
    // Set before the first wait, so a second press is turned away by canPay.
    m_isProcessingPayment = true;
    emit changed();
    QPointer<SplitBillCheckoutStateMixin> self(this);
    // Every way out ends the payment, a failure too.
    auto settle = qScopeGuard([self] {
        if (self)
            self->endPayment();
    });
    // A table's bill may have moved on another till since the screen opened: no share is
    // charged above what is left of it as it stands now.
    if (!co_await mayChargeShare() || !self)
        co_return;
    // The person is looked up again, because the earlier pointer may not have survived the wait.
    p = person(personId);
    if (!p || p->paid)
        co_return;
    // Worked out only now, since the bill just read may have changed the share. The cap keeps it
    // within what is left.
    const Cents due = std::min(getDueAmount(*p), remaining());
    if (due <= 1 || (m_splitMode == kModeAmount && amountAssignmentMismatch()))
        co_return;
    ShareAsk ask = askFor(due, p->name);
    ask.personId = personId;
    const auto paid = co_await m_dialog->payShare(ask);
    // No answer from the dialog means no payment was made, so nothing is recorded and the guard
    // ends the payment.
    if (!self || !paid)
        co_return;
    co_await recordSplitPayment(personId, paid->code, paid->amount);
}

void SplitBillCheckoutStateMixin::storeShare(const model::SplitPaymentRecord& record) {
    // Without a cart key there is nowhere to store the share, and it counts in memory only.
    if (!m_launch.cartKey.isEmpty()) {
        bool stored = false;
        try {
            // An exception and a false answer come to the same thing: stored stays false and the
            // cashier is told.
            stored = m_store->saveShare({m_launch.cartKey, record.toJson(), m_launch.currencySign,
                                         m_splitMode, m_peopleCount, m_launch.tableNumber,
                                         double(m_billTotal) / 100.0});
        } catch (const std::exception& e) {
            qCWarning(lcSplit).noquote() << "Split share not stored:" << e.what();
        }
        // The money was taken: the share counts on screen, and the cashier learns that a
        // restart would not know of it.
        if (!stored)
            m_notSavedText = QStringLiteral("Payment of ") + m_launch.currencySign +
                             centsText(roundedCents(record.amount)) + QStringLiteral(" (") +
                             record.personName +
                             QStringLiteral(") was not saved on this device. Finish the split "
                                            "before leaving this screen.");
        if (m_splitMode == kModeItems)
            persistItemAssignments();
    }
    // From its first share on the cart is a split in progress: no "Pay Now" for the whole bill.
    m_placement->setSplitInProgress(true);
    // Added even if storing failed, so that totalPaid and the rest reflect the money actually
    // taken.
    m_splitPayments.append(record);
    setPaymentError(std::nullopt);
}

QCoro::Task<void> SplitBillCheckoutStateMixin::recordSplitPayment(qint64 personId, QString code,
                                                                  Cents amount) {
    SplitBillPerson* p = personRef(personId);
    if (!p || p->paid)
        co_return;
    // Comes before storeShare, because the change is measured against the rest as it was without
    // this payment.
    amount = takeChange(amount, code);
    model::SplitPaymentRecord record;
    record.personId = p->id;
    record.personName = p->name;
    record.amount = double(amount) / 100.0;
    record.paymentType = code;
    record.paidAt = model::IsoDateTime::fromDateTime(QDateTime::currentDateTime());
    // The units paid for go into the record, so they can be restored from it when no stored map
    // exists.
    if (m_splitMode == kModeItems && !p->items.isEmpty()) {
        model::SplitPaymentRecord::ItemQuantities items;
        for (auto it = p->items.cbegin(); it != p->items.cend(); ++it)
            items.append({it.key(), it.value()});
        record.items = items;
    }
    storeShare(record);
    // Looked up again rather than trusting the pointer from before storeShare.
    p = personRef(personId);
    p->paid = true;
    p->amount = amount;
    if (m_splitMode == kModeAmount) {
        // The new record is already in the list, so this rest is what the others still owe: typed
        // amounts are cut to it, and a single unpaid person gets exactly this sum.
        const Cents rest = remaining();
        for (auto& q : m_splitPersons)
            if (!q.paid && q.amount > rest)
                q.amount = rest;
        if (unpaidCount() == 1)
            for (auto& q : m_splitPersons)
                if (!q.paid)
                    q.amount = rest;
    }
    emit changed();
    if (isFullyPaid() && m_shown)
        co_await finalizeOrder();
}

QCoro::Task<void> SplitBillCheckoutStateMixin::collectRemainingBalance() {
    if (!canPayBalance())
        co_return;
    m_isProcessingPayment = true;
    emit changed();
    QPointer<SplitBillCheckoutStateMixin> self(this);
    auto settle = qScopeGuard([self] {
        if (self)
            self->endPayment();
    });
    // The bill may have dropped when it was read again, leaving nothing to collect.
    if (!co_await mayChargeShare() || !self || remaining() <= 1)
        co_return;
    ShareAsk ask = askFor(remaining(), QStringLiteral("Balance"));
    // Persons are numbered from 1, so 0 fits none of them.
    ask.personId = 0;
    const auto paid = co_await m_dialog->payShare(ask);
    // Checked once more after the dialog, since the rest may have been settled while it was open.
    if (!self || !paid || remaining() <= 1)
        co_return;
    model::SplitPaymentRecord record;
    // With id 0 the payment raises totalPaid without marking anyone as paid.
    record.personId = 0;
    record.personName = QStringLiteral("Balance");
    record.amount = double(takeChange(paid->amount, paid->code)) / 100.0;
    record.paymentType = paid->code;
    record.paidAt = model::IsoDateTime::fromDateTime(QDateTime::currentDateTime());
    storeShare(record);
    emit changed();
    if (isFullyPaid() && m_shown)
        co_await finalizeOrder();
}

// Checks the bill a last time, works out any change and places the order. If it is not placed the
// recorded shares stay, so the cashier can press Place order again without collecting anything
// twice.
QCoro::Task<void> SplitBillCheckoutStateMixin::finalizeOrder() {
    if (m_isFinalizing || !isFullyPaid())
        co_return;
    // Set before the first wait, so a second call returns at the test above.
    m_isFinalizing = true;
    emit changed();
    QPointer<SplitBillCheckoutStateMixin> self(this);
    bool placed = false;
    // Every way out but a placed order leaves the finalizing state, so the screen never stays on
    // its loading animation with back blocked.
    auto settle = qScopeGuard([&] {
        if (self && !placed) {
            m_isFinalizing = false;
            emit changed();
        }
    });
    try {
        const bool queued = m_placement->isQueuedMode();
        model::Json detail = model::Json::array();
        // One entry per payment in the order taken. Later cuts for change touch this copy only,
        // not the recorded shares.
        for (const auto& record : m_splitPayments)
            detail.push_back({{"amount", record.amount},
                              {"payment_type", model::toStdString(record.paymentType)}});

        const QString sign = m_launch.currencySign;
        if (isTableBill()) {
            // The bill as the back end holds it now; the record of what was taken stays
            // whatever it says.
            const auto fresh =
                co_await m_placement->readTableBill(m_launch.cartKey, m_launch.tableNumber);
            if (!self)
                co_return;
            if (!fresh.mayPlace && !fresh.gone) {
                setPaymentError(QStringLiteral("The table's bill could not be read again, so "
                                               "nothing was placed. Press Place order once the "
                                               "back end answers."));
                co_return;
            }
            if (fresh.gone || (fresh.total && roundedCents(*fresh.total) <= 0)) {
                setPaymentError(QStringLiteral("The table's bill is no longer open on the back "
                                               "end (paid or cleared on another till), so "
                                               "nothing was placed. Give back the ") +
                                sign + centsText(totalPaid()) +
                                QStringLiteral(" taken here, then press Close."));
                co_return;
            }
            if (fresh.total)
                takeBillTotal(roundedCents(*fresh.total));
        }
        const Cents current = m_billTotal;
        const Cents paid = totalPaid();
        // A shortfall of one cent is let through; anything more stops the order and names the
        // missing sum.
        if (paid < current - 1) {
            setPaymentError(QStringLiteral("Not fully paid against current bill total (") + sign +
                            centsText(current) + QStringLiteral("): ") + sign +
                            centsText(current - paid) + QStringLiteral(" is left. ") +
                            nextStepText());
            co_return;
        }
        // More taken than the bill now is (lines removed on another till): the order is for the
        // bill, and the rest goes back as change, taken off the last shares paid in cash first.
        const Cents change = paid > current + 1 ? paid - current : 0;
        if (change > 0) {
            Cents left = change;
            // The first pass cuts payments other than card, the second card payments, each from
            // the latest back. Cash 30.00, card 20.00 and cash 10.00 for a bill of 45.00 need
            // 15.00 back: the last cash entry drops to 0 and the first to 25.00.
            for (const bool cardPass : {false, true})
                for (auto it = detail.rbegin(); it != detail.rend() && left > 0; ++it) {
                    if (((*it)["payment_type"] == model::toStdString(kCardCode)) != cardPass)
                        continue;
                    const Cents amount = roundedCents((*it)["amount"].get<double>());
                    const Cents cut = std::min(amount, left);
                    (*it)["amount"] = double(amount - cut) / 100.0;
                    left -= cut;
                }
            // Entries cut down to nothing are left out, so the order lists no payment of 0.00.
            model::Json kept = model::Json::array();
            for (auto& entry : detail)
                if (roundedCents(entry["amount"].get<double>()) > 0)
                    kept.push_back(entry);
            detail = std::move(kept);
            m_infoText = QStringLiteral("The bill is now ") + sign + centsText(current) +
                         QStringLiteral(" and ") + sign + centsText(paid) +
                         QStringLiteral(" was taken: give back ") + sign + centsText(change) +
                         QStringLiteral(" as change.");
            emit changed();
        }
        // Chosen after the cuts, so a payment given back in full cannot become the order's main
        // method.
        const QString primary = resolveSplitPrimaryPaymentCode(detail);
        const bool ok =
            co_await m_placement->placeSplitOrder(m_launch.tableNumber, detail, primary, queued);
        if (!self)
            co_return;
        if (ok) {
            // Tells the guard to leave the finalizing state on, so a placed order cannot be placed
            // again from this screen.
            placed = true;
            m_placement->setSplitInProgress(false);
            emit changed();
            if (change > 0 && m_feedback)
                m_feedback->showMsg(QStringLiteral("Order placed for ") + sign +
                                        centsText(current) + QStringLiteral(". Give back ") +
                                        sign + centsText(change) + QStringLiteral(" as change."),
                                    feedback::kSuccessGreen, std::chrono::seconds(10));
            // Comes last, when the split state is cleared and any message about change has been
            // shown.
            emit orderPlaced();
        } else if (m_shown) {
            setPaymentError(QStringLiteral("The order was not placed. Press Place order to send "
                                           "it again."));
        }
    } catch (const std::exception& e) {
        // The exception ends here, and as placed is still false the guard then releases the screen
        // for another try.
        qCWarning(lcSplit).noquote() << "Error finalizing split order: " << e.what();
        if (self && m_shown && m_feedback)
            m_feedback->showMsg(QStringLiteral("Failed to finalize order. Please try again."));
    }
}

// Returns whether the screen may close. Placing or paying holds it back, while earlier payments
// only bring up a reminder.
bool SplitBillCheckoutStateMixin::handleBack() {
    if (m_isFinalizing)
        return false;
    if (m_isProcessingPayment) {
        if (m_feedback)
            m_feedback->showMsg(kHeldWhilePaying);
        return false;
    }
    if (isLocked() && m_feedback)
        m_feedback->showMsg(QStringLiteral("A payment has already been made. Complete all "
                                           "remaining payments or continue later from Offline "
                                           "Orders."));
    // The assignments are written once more on leaving, so that a resumed split finds the latest
    // ones.
    if (m_splitMode == kModeItems)
        persistItemAssignments();
    return true;
}

} // namespace split

#include "moc_split_bill_engine.cpp"
