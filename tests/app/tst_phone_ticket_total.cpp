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
    // A phone cart the till keeps while it queues, its delivery customer saved on the form, sent
    // at a later Sync: every charge goes under its own name, as an order sent at once sends it,
    // and the delivery charge is the delivery fee alone.
    void queuedOrderSendsEachCharge_data() {
        testsupport::pairRows({{"order kind", {"phone delivery", "phone pickup"}},
                               {"delivery fee", {"4.5", "0.5"}},
                               {"packaging", {"none", "0.75", "2"}},
                               {"service fee", {"none", "0.6", "1.5"}}});
    }
    void queuedOrderSendsEachCharge() {
        QFETCH(testsupport::PairCase, row);
        const bool delivery = row.is("order kind", "phone delivery");
        const auto amount = [&row](const char* dimension) {
            const QString value = row[QString::fromLatin1(dimension)];
            return value == QLatin1String("none") ? 0.0 : value.toDouble();
        };
        const double packaging = amount("packaging");
        const double service = amount("service fee");
        const double fee = delivery ? amount("delivery fee") : 0.0;
        model::PosSettingsModel settings;
        settings.currencyCode = QStringLiteral("$");
        settings.merchantDeliveryCharges = amount("delivery fee");
        if (packaging > 0) {
            settings.merchantPackagingEnabled = true;
            settings.merchantPackagingCharges = packaging;
        }
        PhoneTill t;
        LocalDatabase::savePosSettings(settings);
        // The till reads the merchant's settings as it starts.
        t.kill();
        t.start();
        // Two lines of 4.50 kept as the cart engine keeps them, the service fee in the totals
        // the cart was saved with, its packaging charge beside it; the till writes the header
        // when it loads the cart.
        const QString id = QStringLiteral("pc-1");
        model::Json saved;
        if (service > 0) {
            saved = {{"order_total", {{"service_fee", service}}}};
            if (packaging > 0)
                saved["order_total"]["merchant_packaging_charge"] = packaging;
        }
        t.newPhoneCart(id, {{QStringLiteral("42"), 2}}, QString(), QString(), saved);

        t.setOfflineMode(true);
        QVERIFY(t.customerFormOnProceed(delivery));
        saveCustomerWithFee(t, row["delivery fee"]);
        PhoneTill::settle();
        t.closeDialogs();
        t.setOfflineMode(false);
        const std::optional<model::CartHeaderSnapshot> kept =
            LocalDatabase::getCartHeaderById(id);
        QVERIFY(kept);
        const double total = 9.00 + fee + packaging + service;
        QVERIFY2(cents(kept->grandTotal) == cents(total),
                 qPrintable(QStringLiteral("kept with a Total of %1, not %2")
                                .arg(kept->grandTotal)
                                .arg(total)));

        t.answerUploads(Answer::Accepted);
        t.syncFromPage(PhoneOrderListType::offline);
        const auto uploads = [&t] {
            return t.backend.requestsTo(QStringLiteral("/sync_offline_request_phoneorder"));
        };
        QTRY_COMPARE(uploads().size(), 1);
        const testsupport::FakeJson sent = uploads().first().jsonBody()["orders"][0];
        const QString dump = QString::fromStdString(sent.dump());
        // An absent charge is no charge; one sent is the one charged.
        const auto sentOrNone = [&sent](const char* key) {
            return sent.contains(key) ? sentAmount(sent, key) : 0.0;
        };
        QVERIFY2(cents(sentOrNone("delivery_charge")) == cents(fee), qPrintable(dump));
        QVERIFY2(cents(sentOrNone("packaging_charge")) == cents(packaging), qPrintable(dump));
        QVERIFY2(cents(sentOrNone("service_fee")) == cents(service), qPrintable(dump));
        QVERIFY2(cents(sentAmount(sent, "grand_total")) == cents(total), qPrintable(dump));
    }
};

POS_TEST_CLASS(TestPhoneTicketTotal)
#include "tst_phone_ticket_total.moc"
