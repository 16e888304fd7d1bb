// The phone-order ticket and the order sent for it, as the root's till prints and sends them when
// the customer form's Save registers the customer: whoever delivers collects by the paper, so the
// ticket's Total is the one sent, with the delivery fee in it and on its own row.
#include "phone_till.h"
#include "test_registry.h"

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

double sentAmount(const testsupport::FakeJson& order, const char* key) {
    return order.contains(key) ? QString::fromStdString(order[key].get<std::string>()).toDouble()
                               : -1;
}

} // namespace

class TestPhoneTicketTotal : public QObject {
    Q_OBJECT
private slots:
    void ticketPrintsTheTotalSent_data() {
        QTest::addColumn<bool>("delivery");
        QTest::newRow("phone delivery with a fee") << true;
        QTest::newRow("phone pickup") << false;
    }
    void ticketPrintsTheTotalSent() {
        QFETCH(bool, delivery);
        PhoneTill t;
        // Two lines of 4.50: 9.00 of food.
        t.newPhoneCart(QStringLiteral("pc-1"), {{QStringLiteral("42"), 2}});
        QVERIFY(t.customerFormOnProceed(delivery));
        t.answerUploads(Answer::Accepted);
        // The back end names the fee of a delivery customer; a pickup customer pays none.
        t.backend.setReply(
            "POST", "/PhoneCustomerRegisters_posoffline",
            testsupport::FakeReply::envelope(
                1, QStringLiteral("Customer saved"),
                testsupport::FakeJson{{"phone", "0400 000 001"}, {"delivery_fee", "4.5"}}));
        PhoneCustomerSave values;
        values.firstName = QStringLiteral("Ada");
        values.contact = QStringLiteral("0400 000 001");
        values.address = QStringLiteral("1 Quay Street");
        apptest::await(t.phone().onSaveCustomerInfoDialogSaveTap(values));
        const auto uploads = [&t] {
            return t.backend.requestsTo(QStringLiteral("/sync_offline_request_phoneorder"));
        };
        QTRY_COMPARE(uploads().size(), 1);
        QTRY_VERIFY(!t.printer.allBytes().isEmpty());
        QTest::qWait(50);
        t.closeDialogs();

        const testsupport::FakeJson sent = uploads().first().jsonBody()["orders"][0];
        const double fee = delivery ? 4.50 : 0.0;
        QCOMPARE(sentAmount(sent, "delivery_charge"), fee);
        QCOMPARE(sentAmount(sent, "grand_total"), 9.00 + fee);
        const QStringList ticket = testsupport::EscPosDecoder::lines(t.printer.allBytes());
        QVERIFY2(printedAmount(ticket, QStringLiteral("Total:")) == 9.00 + fee,
                 qPrintable(ticket.join(u'\n')));
        const std::optional<double> feeRow = printedAmount(ticket, QStringLiteral("Delivery Fee:"));
        QVERIFY2(delivery ? feeRow == fee : !feeRow, qPrintable(ticket.join(u'\n')));
    }
};

POS_TEST_CLASS(TestPhoneTicketTotal)
#include "tst_phone_ticket_total.moc"
