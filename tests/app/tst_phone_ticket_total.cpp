// The phone-order ticket and the order sent for it, as the root's till prints and sends them when
// the customer form's Save registers the customer: whoever delivers collects by the paper, so the
// ticket's Total is the one sent, with the delivery fee in it and on its own row.
#include "phone_till.h"
#include "test_registry.h"

#include "all_pairs.h"
#include "escpos_decoder.h"

#include <QRegularExpression>
#include <QTest>

using phonetest::Answer;
using phonetest::PhoneTill;

namespace {

// The amount at the end of the first printed line that starts with `label`; none without one.
std::optional<double> printedAmount(const QStringList& lines, const QString& label) {
    static const QRegularExpression amount(QStringLiteral("(\\d+\\.\\d\\d)\\s*$"));
    for (const QString& line : lines) {
        if (!line.trimmed().startsWith(label))
            continue;
        const QRegularExpressionMatch m = amount.match(line);
        return m.hasMatch() ? std::optional(m.captured(1).toDouble()) : std::nullopt;
    }
    return std::nullopt;
}

// An amount in whole cents, so that sums read from text compare exactly.
std::optional<qint64> cents(std::optional<double> amount) {
    return amount ? std::optional(qRound64(*amount * 100)) : std::nullopt;
}

double sentAmount(const testsupport::FakeJson& order, const char* key) {
    return order.contains(key) ? QString::fromStdString(order[key].get<std::string>()).toDouble()
                               : -1;
}

// The customer form's Save for a customer with an address; the back end names `fee` as the
// customer's delivery fee.
void saveCustomerWithFee(PhoneTill& t, const QString& fee) {
    t.backend.setReply("POST", "/PhoneCustomerRegisters_posoffline",
                       testsupport::FakeReply::envelope(
                           1, QStringLiteral("Customer saved"),
                           testsupport::FakeJson{{"phone", "0400 000 001"},
                                                 {"delivery_fee", fee.toStdString()}}));
    PhoneCustomerSave values;
    values.firstName = QStringLiteral("Ada");
    values.contact = QStringLiteral("0400 000 001");
    values.address = QStringLiteral("1 Quay Street");
    apptest::await(t.phone().onSaveCustomerInfoDialogSaveTap(values));
}

} // namespace

class TestPhoneTicketTotal : public QObject {
    Q_OBJECT
private slots:
    // The fee the back end names for the customer, with one under a dollar and none at all; a
    // pickup customer pays none whatever is named.
    void ticketPrintsTheTotalSent_data() {
        testsupport::pairRows({{"order kind", {"phone delivery", "phone pickup"}},
                               {"fee named", {"4.5", "0.5", "0", "0.05", "12.35"}},
                               {"food", {"two lines of 4.50", "one line of 4.50"}}});
    }
    void ticketPrintsTheTotalSent() {
        QFETCH(testsupport::PairCase, row);
        const bool delivery = row.is("order kind", "phone delivery");
        const int count = row.is("food", "two lines of 4.50") ? 2 : 1;
        PhoneTill t;
        t.newPhoneCart(QStringLiteral("pc-1"), {{QStringLiteral("42"), count}});
        QVERIFY(t.customerFormOnProceed(delivery));
        t.answerUploads(Answer::Accepted);
        saveCustomerWithFee(t, row["fee named"]);
        const auto uploads = [&t] {
            return t.backend.requestsTo(QStringLiteral("/sync_offline_request_phoneorder"));
        };
        QTRY_COMPARE(uploads().size(), 1);
        QTRY_VERIFY(!t.printer.allBytes().isEmpty());
        QTest::qWait(50);
        t.closeDialogs();

        const testsupport::FakeJson sent = uploads().first().jsonBody()["orders"][0];
        const double fee = delivery ? row["fee named"].toDouble() : 0.0;
        const double food = 4.50 * count;
        QCOMPARE(cents(sentAmount(sent, "delivery_charge")), cents(fee));
        QCOMPARE(cents(sentAmount(sent, "grand_total")), cents(food + fee));
        const QStringList ticket = testsupport::EscPosDecoder::lines(t.printer.allBytes());
        QVERIFY2(cents(printedAmount(ticket, QStringLiteral("Total:"))) == cents(food + fee),
                 qPrintable(ticket.join(u'\n')));
        const std::optional<double> feeRow = printedAmount(ticket, QStringLiteral("Delivery Fee:"));
        QVERIFY2(fee > 0 ? cents(feeRow) == cents(fee) : !feeRow, qPrintable(ticket.join(u'\n')));
    }
};

POS_TEST_CLASS(TestPhoneTicketTotal)
#include "tst_phone_ticket_total.moc"
