/*
 * Runs whole print jobs through PrinterProvider and checks the three places where they leave a
 * trace: the bytes a FakePrinter received, the requests the FakeBackend received and the feedback
 * shown to the user. A test prepares the replies and settings in a PrintingFixture, selects a
 * printer, awaits the provider's task and then reads those records. Replies and the selected
 * printer have to be in place before the task starts. Where a printer's connection may close after
 * the task has finished, the test polls for it with QTRY_COMPARE before reading the bytes.
 */
#include "await_task.h"
#include "escpos_decoder.h"
#include "order_samples.h"
#include "printing_fixture.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using escpos::EscPosDecoder;
using printtest::PrintingFixture;
using testsupport::FakePrinter;
using testsupport::FakeReply;

// Lets QList<model::OrderDetail> serve as a test table column. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(model::OrderDetail)

namespace {

const QString kMarkPath = QStringLiteral("/UpdatePrintedItem");

// Being a coroutine, it keeps lines, total, details and sign in its own frame, so they stay alive
// while the provider's task is suspended. The fixture is held by reference and has to outlive the
// task; callers ensure this by awaiting it at once.
QCoro::Task<void> printTicket(PrintingFixture& f, bool phone) {
    const QList<model::OnlineCartItem> lines = printtest::tableLines();
    model::OnlineCartTotal total;
    total.total = 24.5;
    const model::OnlineCartDetails details =
        phone ? printtest::phoneDetails() : printtest::tableDetails();
    const QString sign = QStringLiteral("\u00a3");
    co_await f.provider.printWaiterOrderDetails(lines, total, details, sign, phone);
}

} // namespace

// The order printouts through PrinterProvider, onto FakePrinters, with "/UpdatePrintedItem" on
// the FakeBackend.
class OrderPrintingTest : public QObject {
    Q_OBJECT
private slots:
    // A table ticket's printed lines are marked on the back end only after the printer took the
    // ticket, one request per printed line with the keys in their fixed order; a ticket that did
    // not print marks nothing, so the next ticket carries those lines again.
    void ticketMarksLinesOnlyOncePrinted_data() {
        QTest::addColumn<FakePrinter::Behaviour>("behaviour");
        QTest::addColumn<int>("marks");
        // The two marks are the rows r1 and r2, checked by name at the end of the test.
        QTest::newRow("printer takes the ticket") << FakePrinter::Behaviour::Accept << 2;
        QTest::newRow("printer refuses") << FakePrinter::Behaviour::Refuse << 0;
    }
    void ticketMarksLinesOnlyOncePrinted() {
        QFETCH(FakePrinter::Behaviour, behaviour);
        QFETCH(int, marks);
        PrintingFixture f;
        // The reply is set for both rows of the table, so they differ only in how the printer
        // behaves.
        f.backend.setReply("POST", kMarkPath, FakeReply::envelope(1, QStringLiteral("Printed")));
        f.provider.setSelectedPrinter(f.addPrinter(QStringLiteral("Kitchen"), behaviour));
        // Notes how many bytes the printer held when each request arrived. If each count equals
        // the final size, the whole ticket had reached the printer before the first line was
        // marked.
        QList<qsizetype> bytesAtRequest;
        QObject::connect(&f.backend, &testsupport::FakeBackend::requestReceived, [&] {
            bytesAtRequest.append(f.fake(QStringLiteral("Kitchen")).allBytes().size());
        });

        testsupport::await(printTicket(f, false));

        const auto requests = f.backend.requestsTo(kMarkPath);
        QCOMPARE(requests.size(), marks);
        // With no requests there is nothing for the checks below to look at, and requests.at(0)
        // would be out of range. What remains to check is that the user was told about the network
        // failure.
        if (marks == 0) {
            QCOMPARE(f.feedback.lastMessage(), PrinterProvider::kNetworkFailedMessage);
            return;
        }
        const QByteArray printed = f.fake(QStringLiteral("Kitchen")).allBytes();
        QVERIFY(EscPosDecoder::lines(printed).contains(QStringLiteral("# T4 - EDITED")));
        for (qsizetype bytes : bytesAtRequest)
            QCOMPARE(bytes, printed.size());
        // A list comparison fixes the order of the keys as well as their names; an added or
        // missing key fails it too.
        QCOMPARE(requests.at(0).queryKeys(),
                 (QStringList{"pos_keys", "merchant_id", "pos_user_id", "table_number", "device_id",
                              "device_uiid", "device_platform", "code_version", "row"}));
        // Although the request is a POST, its parameters travel in the query string and the body
        // stays empty.
        QVERIFY(requests.at(0).body.isEmpty());
        QCOMPARE(requests.at(0).queryValue("pos_keys"), QStringLiteral("PK-secret-key"));
        QCOMPARE(requests.at(0).queryValue("device_id"), QStringLiteral("till-1_42"));
        QCOMPARE(requests.at(0).queryValue("device_uiid"), QStringLiteral("till-1_42"));
        QCOMPARE(requests.at(0).queryValue("device_platform"), QStringLiteral("ios"));
        QCOMPARE(requests.at(0).queryValue("code_version"), QStringLiteral("2.3"));
        QCOMPARE(requests.at(0).queryValue("table_number"), QStringLiteral("4"));
        // The requests follow the order of the ticket's lines, and each carries a single row.
        QCOMPARE(requests.at(0).queryValue("row"), QStringLiteral("r1"));
        QCOMPARE(requests.at(1).queryValue("row"), QStringLiteral("r2"));
        // The text shown is the msg of the back end's answer, not one of the provider's own
        // messages.
        QCOMPARE(f.feedback.lastMessage(), QStringLiteral("Printed"));
        QCOMPARE(f.feedback.messages.last().color, feedback::kSuccessGreen);
    }

    // How each answer to a marking is told.
    void markingAnswers_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("failureSound");
        QTest::newRow("code 1") << FakeReply::envelope(1, QStringLiteral("Item printed"))
                                << "Item printed" << false;
        // A code other than 1 still shows the back end's own text, but in red and with the failure
        // sound.
        QTest::newRow("code 2") << FakeReply::envelope(2, QStringLiteral("Table is closed"))
                                << "Table is closed" << true;
        // The body claims success, yet the HTTP status outweighs it: the user sees the status
        // message and not "ok".
        QTest::newRow("status 500") << FakeReply::json({{"code", 1}, {"msg", "ok"}}, 500)
                                    << PrinterProvider::kMarkStatusMessage << true;
        QTest::newRow("dropped connection")
            << FakeReply::dropped() << PrinterProvider::kMarkFailedMessage << true;
        // The code has to be a JSON number. The text "1" is handled like an answer that is not
        // JSON at all.
        QTest::newRow("code as text") << FakeReply::json({{"code", "1"}, {"msg", "ok"}})
                                      << PrinterProvider::kMarkFailedMessage << true;
        QTest::newRow("not JSON") << FakeReply::raw("<html>", "text/html")
                                  << PrinterProvider::kMarkFailedMessage << true;
    }
    void markingAnswers() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(bool, failureSound);
        PrintingFixture f;
        f.backend.setReply("POST", kMarkPath, reply);
        QSignalSpy changed(&f.provider, &PrinterProvider::changed);

        // Marks row r9 of table 4 directly, without a ticket, so no printer has to be selected.
        testsupport::await(
            f.provider.setIsPrinterForAnItem(QStringLiteral("r9"), QStringLiteral("4")));

        QCOMPARE(f.feedback.lastMessage(), message);
        QCOMPARE(f.feedback.messages.last().color,
                 failureSound ? feedback::kDefaultRed : feedback::kSuccessGreen);
        QCOMPARE(f.feedback.sounds.contains(feedback::Sound::Failure), failureSound);
        // Listeners get one notification per marking, whether it succeeded or failed.
        QCOMPARE(changed.size(), 1);
    }

    // The order's customer details reach the debug log only; the POS key reaches no log line.
    void logs() {
        // Declared before the fixture, so lines logged while the fixture is being set up fall
        // within its lifetime.
        printtest::LogCapture log;
        PrintingFixture f;
        f.backend.setReply("POST", kMarkPath, FakeReply::envelope(1, QStringLiteral("Printed")));
        f.provider.setSelectedPrinter(f.addPrinter(QStringLiteral("Counter")));
        testsupport::await(f.provider.printOrderDetails(printtest::sampleOrder()));
        testsupport::await(printTicket(f, false));
        // One connection for the receipt and one for the ticket. Together with the two marking
        // requests this shows that both jobs ran to their end; otherwise a key absent from the log
        // would prove nothing.
        QTRY_COMPARE(f.fake(QStringLiteral("Counter")).closedConnections(), 2);
        QCOMPARE(f.backend.requestsTo(kMarkPath).size(), 2);

        const QList<QtMsgType> customer = log.levelsOf(QStringLiteral("mia@example.test"));
        // Needed for the next check: with no matching lines, the count and the size would both be
        // 0 and the comparison would pass.
        QVERIFY(!customer.isEmpty());
        QCOMPARE(customer.count(QtDebugMsg), customer.size());
        QVERIFY(log.levelsOf(QStringLiteral("PK-secret-key")).isEmpty());
    }

    // A phone-order ticket prints and marks nothing on the back end.
    void phoneTicketMarksNothing() {
        PrintingFixture f;
        f.provider.setSelectedPrinter(f.addPrinter(QStringLiteral("Counter")));
        testsupport::await(printTicket(f, true));
        // Waiting for the printed ticket first gives the empty request list its meaning: the
        // marking was left out, not the whole job.
        QTRY_COMPARE(f.fake(QStringLiteral("Counter")).closedConnections(), 1);
        QVERIFY(f.backend.requestsTo(kMarkPath).isEmpty());
    }

    // A ticket that cannot be built tells the user and sends nothing.
    void ticketBuildFailure() {
        PrintingFixture f;
        // Makes reading the section switches fail. The printer would accept a connection, so its
        // empty list below comes from the failed build.
        f.switches->failing = true;
        f.provider.setSelectedPrinter(f.addPrinter(QStringLiteral("Kitchen")));
        testsupport::await(printTicket(f, false));
        QCOMPARE(f.feedback.lastMessage(), PrinterProvider::kTicketFailedMessage);
        QCOMPARE(f.feedback.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
        QVERIFY(f.fake(QStringLiteral("Kitchen")).connections().isEmpty());
        // Looks at requests to any path, not only the marking one.
        QVERIFY(f.backend.requests().isEmpty());
    }

    // The receipt: refused without an order id (no settings read), handed to the docket on a
    // kitchen printer, refused with a red message when it cannot be built (nothing sent), and
    // sent otherwise, with the layout of the printer's paper width.
    void receiptPaths_data() {
        // A dash in firstLine stands for a row in which nothing may reach the printer; the test
        // body branches on it.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("receipt") << 0 << "receipt" << PrinterProvider::kSentMessage << "";
        QTest::newRow("kitchen docket")
            << 0 << "kitchen_docket" << PrinterProvider::kSentMessage << "Order: A-101";
        QTest::newRow("no order id")
            << 1 << "receipt" << PrinterProvider::kOrderMissingMessage << "-";
        QTest::newRow("money text without a separator")
            << 2 << "receipt" << PrinterProvider::kReceiptFailedMessage << "-";
        QTest::newRow("switches cannot be read")
            << 3 << "receipt" << PrinterProvider::kReceiptFailedMessage << "-";
    }
    void receiptPaths() {
        QFETCH(int, fault);
        QFETCH(QString, format);
        QFETCH(QString, message);
        QFETCH(QString, firstLine);
        PrintingFixture f;
        const auto printer = f.addPrinter(QStringLiteral("Counter"));
        // Soft settings are kept by printer name, so this key has to equal the name given to
        // addPrinter.
        f.softSettings[QStringLiteral("Counter")].printFormat = format;
        f.softSettings[QStringLiteral("Counter")].paperWidth = QStringLiteral("58mm");
        f.provider.setSelectedPrinter(printer);
        auto order = printtest::sampleOrder();
        // Fault 1 stops the job before the soft settings are read; faults 2 and 3 stop it
        // afterwards, one in the layout and one in reading the switches. The read count below, 0
        // or 1, tells these two stages apart.
        if (fault == 1)
            order.orderData->orderId.clear();
        else if (fault == 2)
            order.orderDetails[0].item[0].priceAfterDiscount = QStringLiteral("6.25");
        else if (fault == 3)
            f.switches->failing = true;

        testsupport::await(f.provider.printOrderDetails(order));

        FakePrinter& fake = f.fake(QStringLiteral("Counter"));
        if (firstLine == QLatin1String("-")) {
            QCOMPARE(f.feedback.lastMessage(), message);
            QCOMPARE(f.feedback.sounds, QList<feedback::Sound>{feedback::Sound::Failure});
            // That nothing arrives cannot be polled for, so a late connection gets 100 ms to show
            // itself.
            QTest::qWait(100);
            QVERIFY(fake.connections().isEmpty());
            QCOMPARE(f.softSettingsReads, fault == 1 ? 0 : 1);
            return;
        }
        QTRY_COMPARE(fake.closedConnections(), 1);
        // Polled too, since the message need not be there yet when the connection closes.
        QTRY_COMPARE(f.feedback.lastMessage(), message);
        const QStringList lines = EscPosDecoder::lines(fake.allBytes());
        QCOMPARE(lines.value(0), firstLine);
        // Both rows have 58mm in their settings, but only the receipt takes it over: after a
        // docket the provider reports mm80.
        QCOMPARE(f.provider.paperSize(), format == QLatin1String("receipt")
                                             ? printing::PaperSize::mm58
                                             : printing::PaperSize::mm80);
    }

    // Every line of an order-detail group reaches the paper with its own name, quantity, price,
    // note, cooking reference and add-ons: a server order groups the dishes of one category,
    // a record built on the device holds one line per group.
    void everyLineOfAGroupPrints_data() {
        QTest::addColumn<QList<model::OrderDetail>>("details");
        QTest::addColumn<QStringList>("itemLines");
        model::OrderDetail mains = printtest::detailOf(
            QStringLiteral("Margherita &amp; Basil"), QStringLiteral("2"),
            QStringLiteral("&#163;6.25"),
            {printtest::addonOf(QStringLiteral("Extra cheese"), QStringLiteral("2"),
                                QStringLiteral("&#163;1.5"))});
        mains.item[0].orderNotes = QStringLiteral("No basil");
        model::OrderDetail steak = printtest::detailOf(
            QStringLiteral("Steak Frites"), QStringLiteral("1"), QStringLiteral("&#163;19.00"),
            {printtest::addonOf(QStringLiteral("Pepper sauce"), QStringLiteral("1"),
                                QStringLiteral("&#163;2"))});
        steak.item[0].cookingRef = QStringLiteral("Medium rare");
        // A copy, so adding the steak here leaves mains with one dish for the second row of the
        // table.
        model::OrderDetail grouped = mains;
        grouped.item.append(steak.item.first());
        model::OrderDetail lemonade = printtest::detailOf(
            QStringLiteral("Lemonade"), QStringLiteral("1"), QStringLiteral("&#163;3.00"));
        // The variable price of 1.5 prints in the place of the quantity, but the amount is still 1
        // times 3.00: "1.5 x Lemonade" costs 3.00 and not 4.50.
        lemonade.item[0].variablePrice = QStringLiteral("1.5");

        // Amounts are quantity times price, 2 times 6.25 giving 12.50 and 2 times 1.5 giving 3.00.
        // The blank line comes after a group and not after a dish, so the steak follows the first
        // dish's add-on directly.
        QTest::newRow("two dishes in one group, then one")
            << QList<model::OrderDetail>{grouped, lemonade}
            << QStringList{"2 x Margherita & Basil \u00a312.50",
                           "Note: No basil",
                           "2 x Extra cheese \u00a33.00",
                           "1 x Steak Frites \u00a319.00",
                           "Cooking Ref: Medium rare",
                           "1 x Pepper sauce \u00a32.00",
                           "",
                           "1.5 x Lemonade \u00a33.00",
                           ""};
        // The same two dishes in groups of their own: the lines are unchanged except for a blank
        // line between the dishes.
        QTest::newRow("one dish per group")
            << QList<model::OrderDetail>{mains, steak}
            << QStringList{"2 x Margherita & Basil \u00a312.50", "Note: No basil",
                           "2 x Extra cheese \u00a33.00",        "",
                           "1 x Steak Frites \u00a319.00",       "Cooking Ref: Medium rare",
                           "1 x Pepper sauce \u00a32.00",        ""};
    }
    void everyLineOfAGroupPrints() {
        QFETCH(QList<model::OrderDetail>, details);
        QFETCH(QStringList, itemLines);
        PrintingFixture f;
        f.provider.setSelectedPrinter(f.addPrinter(QStringLiteral("Counter")));
        auto order = printtest::sampleOrder();
        // Replaces the sample's dishes, so the item rows on paper come from the table alone.
        order.orderDetails = details;

        testsupport::await(f.provider.printOrderDetails(order));

        FakePrinter& fake = f.fake(QStringLiteral("Counter"));
        QTRY_COMPARE(fake.closedConnections(), 1);
        const QStringList lines = EscPosDecoder::lines(fake.allBytes());
        // The item rows lie between the divider under the payment type and the next divider.
        const auto isDivider = [](const QString& line) {
            return line.startsWith(QStringLiteral("-----"));
        };
        // The search for dividers starts at this heading because one printed further up would
        // otherwise be taken for the start of the items.
        const auto payment = std::find(lines.begin(), lines.end(), QStringLiteral("Payment Type:"));
        QVERIFY(payment != lines.end());
        const auto first = std::find_if(payment, lines.end(), isDivider);
        QVERIFY(first != lines.end());
        // Starts one line further on, or it would find the first divider again and leave an empty
        // range.
        const auto last = std::find_if(first + 1, lines.end(), isDivider);
        QVERIFY(last != lines.end());
        QStringList printed;
        // simplified() removes the add-on indent and shrinks the padding before the price to one
        // blank, so the expected lines do not depend on the paper's column widths.
        for (auto line = first + 1; line != last; ++line)
            printed.append(line->simplified());
        // The full list is compared, so a line that is missing, doubled, out of order or attached
        // to the wrong dish fails the row.
        QCOMPARE(printed, itemLines);
    }
};

POS_TEST_CLASS(OrderPrintingTest)
#include "tst_order_printing.moc"
