// Card charges of an earlier run of the till whose result is unknown: each stays its person's
// share in doubt until the cashier, having checked the terminal or the back end, says whether the
// card was charged. Paying that share again before would charge the guest twice.
#include "providers/split_bill/split_bill_engine.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcSplit)

namespace split {

const CardNote* SplitBillCheckoutStateMixin::cardNoteOf(const QString& personName) const {
    for (const CardNote& note : m_cardNotes)
        if (note.personName == personName)
            return &note;
    return nullptr;
}

QString SplitBillCheckoutStateMixin::cardNoteText(const CardNote& note,
                                                  const QString& currencySign) {
    return QStringLiteral("A card payment of ") + currencySign + centsText(note.due) +
           QStringLiteral(" for ") + note.personName +
           QStringLiteral(" was started but its result is unknown. Check the card terminal or "
                          "the back end before taking it again.");
}

QString SplitBillCheckoutStateMixin::chargedText(const CardNote& note,
                                                 const QString& currencySign) {
    return QStringLiteral("Charged: record ") + currencySign + centsText(note.due) +
           QStringLiteral(" by card");
}

QCoro::Task<void> SplitBillCheckoutStateMixin::settleCardNote(QString personName, bool charged) {
    const CardNote* found = cardNoteOf(personName);
    if (!found || m_isProcessingPayment || m_isFinalizing)
        co_return;
    const CardNote note = *found;
    const bool balance = personName == QLatin1String("Balance");
    const SplitBillPerson* payer = nullptr;
    for (const SplitBillPerson& p : m_splitPersons)
        if (p.name == personName)
            payer = &p;
    if (charged && !balance && !payer)
        co_return; // nobody of that name on the split now: the note waits
    if (!charged && !m_launch.cartKey.isEmpty()) {
        try {
            m_store->dropCardNote(m_launch.cartKey, personName);
        } catch (const std::exception& e) {
            qCWarning(lcSplit).noquote() << "Card note not dropped:" << e.what();
            co_return;
        }
    }
    m_cardNotes.removeIf([&personName](const CardNote& n) { return n.personName == personName; });
    if (m_cardNotes.isEmpty())
        m_pendingCardText.reset();
    if (!charged) {
        emit changed();
        co_return;
    }
    // The charge the cashier confirmed is the person's card share; its write settles the note.
    if (payer) {
        co_await recordSplitPayment(payer->id, kCardCode, note.due);
        co_return;
    }
    model::SplitPaymentRecord record;
    record.personId = 0;
    record.personName = personName;
    record.amount = double(note.due) / 100.0;
    record.paymentType = kCardCode;
    record.paidAt = model::IsoDateTime::fromDateTime(QDateTime::currentDateTime());
    storeShare(record);
    emit changed();
    if (isFullyPaid() && m_shown)
        co_await finalizeOrder();
}

} // namespace split
