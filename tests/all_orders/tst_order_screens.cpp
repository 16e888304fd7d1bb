/*
 * Drives the order dialogs and pages against a fake backend and checks which requests leave, what
 * they carry and what the widgets show afterwards. A test first scripts the backend's replies,
 * then opens a dialog or page, waits for its task with await, and only then reads the recorded
 * requests and messages. The fixture is declared before the widgets in each test because they keep
 * using its provider and feedback until they are destroyed. The printing test adds a fake network
 * printer and decodes the bytes it received.
 */
#include "all_orders_fixture.h"

#include "view/all_orders/all_orders_page.h"
#include "view/all_orders/order_action_dialogs.h"
#include "view/all_orders/order_card.h"
#include "view/all_orders/order_details_page.h"

#include "escpos_decoder.h"
#include "fake_printer.h"
#include "printing/network_print_transport.h"
#include "providers/printer/printer_provider.h"
#include "providers/printer_settings/printer_settings_provider.h"

#include "test_registry.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace allorderstest;

namespace {

// Each pair is the value to send first and the label to show second, as in {"20", "20 minutes"}.
// An empty argument gives an empty list, which the dialogs treat differently from a list with
// entries.
QList<model::CarouselOptionModel>
options(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    QList<model::CarouselOptionModel> list;
    for (const auto& [value, label] : pairs)
        list.append({QString::fromUtf8(value), QString::fromUtf8(label)});
    return list;
}

// Writes a picture for people to look at; nothing is compared with it. POS_TEST_OUTPUT chooses the
// folder, with a subfolder of the temp directory as default, and mkpath also succeeds when the
// folder exists.
void saveShot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT", QDir::tempPath() + "/i40-shots");
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Hands out plain pointers into the fixture without passing on ownership, so the fixture has to
// outlive each page built from them. The remaining members keep their defaults; a test that needs
// more, such as a printer, sets it on its own copy.
view::DrawerPagesDeps pageDeps(Fixture& f) {
    view::DrawerPagesDeps deps;
    deps.allOrders = f.provider.get();
    deps.feedback = &f.feedback;
    return deps;
}

} // namespace

class TestOrderScreens : public QObject {
    Q_OBJECT
private slots:
    // The accept dialog's input by the time list and the order's schedule.
    void acceptInputs_data() {
        QTest::addColumn<bool>("withTimes");
        QTest::addColumn<bool>("future");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("label");
        // A null text here means that no future box is expected, and then the label column counts.
        // With a box text the label is not looked at.
        QTest::addColumn<QString>("box");
        QTest::newRow("empty time list") << false << false << ""
                                         << "Minutes" << QString();
        QTest::newRow("time list") << true << false << ""
                                   << "Time" << QString();
        // The future order wins over the time list: the row supplies times, and yet neither a
        // drop-down nor a text field may appear.
        QTest::newRow("future with schedule") << true << true << "2026-12-16 18:30" << QString()
                                              << "This is a Future Order for 2026-12-16 18:30";
        // Without a schedule the sentence ends early instead of trailing off with an empty "for".
        QTest::newRow("future without schedule")
            << false << true << "" << QString() << "This is a Future Order";
    }
    void acceptInputs() {
        QFETCH(bool, withTimes);
        QFETCH(bool, future);
        QFETCH(QString, schedule);
        QFETCH(QString, label);
        QFETCH(QString, box);
        Fixture f;
        view::AcceptOnlineOrderDialog dialog(
            *f.provider, &f.feedback, withTimes ? options({{"20", "20 minutes"}}) : options({}),
            "7", future, schedule);
        // The test is isNull and not isEmpty, since null is the table's mark for "no box". This
        // also guards the calls below, which use the box or the label without checking the pointer
        // again.
        QCOMPARE(dialog.futureBox() != nullptr, !box.isNull());
        if (!box.isNull()) {
            QCOMPARE(dialog.futureBox()->text(), box);
            QVERIFY(!dialog.picker() && !dialog.reasonField());
        } else {
            QCOMPARE(dialog.fieldLabel()->text(), label);
            QCOMPARE(dialog.picker() != nullptr, withTimes);
            QCOMPARE(dialog.reasonField() != nullptr, !withTimes);
        }
    }

    // Typed minutes count only as a positive whole number; anything else sends nothing.
    void typedMinutes_data() {
        QTest::addColumn<QString>("typed");
        // A null text means that no request may be sent at all.
        QTest::addColumn<QString>("sent");
        QTest::newRow("15") << "15"
                            << "15";
        // The blanks are cut off before the check and also from what is sent.
        QTest::newRow("blanks around") << " 20 "
                                       << "20";
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("blank") << "   " << QString();
        QTest::newRow("zero") << "0" << QString();
        QTest::newRow("negative") << "-5" << QString();
        QTest::newRow("fraction") << "1.5" << QString();
        // A plus sign and a hex prefix are refused even though their value would be a positive
        // whole number, so turning the text into a number and testing it for above zero is not
        // enough.
        QTest::newRow("plus") << "+5" << QString();
        QTest::newRow("hex") << "0x10" << QString();
        QTest::newRow("words") << "soon" << QString();
    }
    void typedMinutes() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        Fixture f;
        // The reply is scripted for each row, also those that should send nothing, so an unwanted
        // request would be answered normally and show up in the count.
        f.backend.setReply("POST", kAccept, FakeReply::envelope(1, "ok"));
        view::AcceptOnlineOrderDialog dialog(*f.provider, &f.feedback, {}, "7", false, "");
        dialog.reasonField()->setText(typed);
        await(dialog.submit());
        const auto requests = f.backend.requestsTo(kAccept);
        QCOMPARE(requests.size(), sent.isNull() ? 0 : 1);
        if (!sent.isNull()) {
            QCOMPARE(requests.first().queryValue("reason"), sent);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // Refused input stays silent: the dialog sends nothing and raises no message either. A
        // successful accept shows no message through the feedback as well.
        QVERIFY(f.feedback.messages.isEmpty());
    }

    // A future order has no time to choose, so "0" goes out as the reason even though a time list
    // was passed. The schedule "tomorrow" shows that this text need not be a date.
    void futureAcceptSendsZero() {
        Fixture f;
        f.backend.setReply("POST", kAccept, FakeReply::envelope(1, "ok"));
        view::AcceptOnlineOrderDialog dialog(*f.provider, &f.feedback, options({{"20", "20 m"}}),
                                             "9", true, "tomorrow");
        await(dialog.submit());
        QCOMPARE(f.backend.lastRequest().queryValue("reason"), QStringLiteral("0"));
    }

    // The drop-down shows the label and sends the value; a refusal keeps the dialog as it was
    // with one red message, and Esc does nothing while the request runs.
    void declineKeepsInputsOnFailure() {
        Fixture f;
        // The reply is held back for 300 ms so that the request is still open while the checks
        // between submit and await run. Without the delay they could meet a finished dialog.
        f.backend.setReply(
            "POST", kOptions,
            FakeReply::envelope(2, "Order already taken").delayed(std::chrono::milliseconds(300)));
        view::DeclineOnlineOrderDialog dialog(
            *f.provider, &f.feedback, options({{"busy", "Too busy"}, {"closed", "Closed"}}), "5");
        dialog.show();
        QCOMPARE(dialog.picker()->itemText(0), QStringLiteral("Too busy"));
        // The drop-down starts with nothing picked, which keeps the confirm button off until an
        // index is set.
        QVERIFY(!dialog.confirmButton()->isEnabled());
        dialog.picker()->setCurrentIndex(0);
        QVERIFY(dialog.confirmButton()->isEnabled());
        // The outer blanks check the trimming of the sent note, and the plus checks its encoding:
        // left bare in form data, it would arrive as a blank.
        dialog.commentsField()->setPlainText("  sorry + thanks  ");
        // The submission starts with this call and not with the await, so the busy state can be
        // checked straight after it.
        auto running = dialog.submit();
        QVERIFY(dialog.isSubmitting());
        QVERIFY(!dialog.confirmButton()->isEnabled());
        QVERIFY(!dialog.cancelButton()->isEnabled());
        // A QDialog closes on Esc by default; while the request runs the key must have no effect,
        // or the answer would come back to a closed dialog.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        dialog.submit(); // a second tap while sending is ignored
        // The task is handed over to await, so the variable must not be used after this.
        await(std::move(running));
        // One request in total proves that the second submit was dropped, not queued until the
        // first had ended.
        QCOMPARE(f.backend.requestsTo(kOptions).size(), 1);
        const auto sent = f.backend.lastRequest();
        QCOMPARE(sent.queryValue("reason"), QStringLiteral("busy"));
        QCOMPARE(sent.queryValue("notes"), QStringLiteral("sorry + thanks"));
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.isSubmitting());
        QCOMPARE(dialog.picker()->currentIndex(), 0);
        // The field still holds its outer blanks: the trimming was done on the text to send and
        // not in the widget, so the user finds the input just as typed.
        QCOMPARE(dialog.commentsField()->toPlainText(), QStringLiteral("  sorry + thanks  "));
        // Exactly one message: the ignored second tap adds none of its own.
        QCOMPARE(f.feedback.messages.size(), 1);
        QCOMPARE(f.feedback.lastMessage(), QStringLiteral("Order already taken"));
        QVERIFY(dialog.confirmButton()->isEnabled());
        // Once the request is over Esc works again and closes the dialog as rejected.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // The reason dialogs by the settings: a list gives a drop-down that must be picked, an empty
    // list a text field that must be filled, no list no field.
    void reasonDialogs_data() {
        QTest::addColumn<int>("list"); // -1 none, 0 empty, 1 one option
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<QString>("reason");
        QTest::newRow("drop-down, nothing picked") << 1 << "" << false << QString();
        QTest::newRow("text field left empty") << 0 << "  " << false << QString();
        QTest::newRow("text field filled") << 0 << " 15 min " << true << "15 min";
        // Without a field there is nothing to fill in, so the request goes out with an empty
        // reason.
        QTest::newRow("no field") << -1 << "" << true << "";
    }
    void reasonDialogs() {
        QFETCH(int, list);
        QFETCH(QString, typed);
        QFETCH(bool, sends);
        QFETCH(QString, reason);
        Fixture f;
        f.backend.setReply("POST", kOptions, FakeReply::envelope(1, "ok"));
        // Keeps the three cases apart: no value means no list was configured, an empty list asks
        // for a text field, and a filled list for a drop-down.
        std::optional<QList<model::CarouselOptionModel>> choices;
        if (list >= 0)
            choices = list ? options({{"10", "10 minutes"}}) : options({});
        view::OrderReasonDialog dialog(*f.provider, &f.feedback, "3", "delay_order", "Delay order",
                                       "How long?", choices, "Additional time", 0);
        QCOMPARE(dialog.picker() != nullptr, list == 1);
        QCOMPARE(dialog.reasonField() != nullptr, list == 0);
        // Only the drop-down case is checked for a disabled button here. For the empty text field
        // the proof is that submit sends nothing.
        if (list == 1)
            QVERIFY(!dialog.confirmButton()->isEnabled());
        if (dialog.reasonField())
            dialog.reasonField()->setText(typed);
        dialog.commentsField()->setPlainText("note");
        // Calling submit directly goes past the disabled button, so the dialog's own check has to
        // stop an incomplete form.
        await(dialog.submit());
        QCOMPARE(f.backend.requestsTo(kOptions).size(), sends ? 1 : 0);
        if (sends) {
            QCOMPARE(f.backend.lastRequest().queryValue("reason"), reason);
            // The "no field" row expects an empty reason, so the parameter's presence is checked
            // separately from its value.
            QVERIFY(f.backend.lastRequest().hasQuery("reason"));
            QCOMPARE(f.backend.lastRequest().queryValue("cancel_action"),
                     QStringLiteral("delay_order"));
        }
    }

    // The page keeps the order it was opened with when the provider loads another one.
    void detailsPageKeepsItsOrder() {
        Fixture f;
        f.backend.enqueueReply(
            "POST", kDetails, detailsReply(detailsWith("A", FakeJson::array(), FakeJson::array())));
        f.backend.enqueueReply(
            "POST", kOnlineDetails,
            detailsReply(detailsWith("B", FakeJson::array(), FakeJson::array())));
        const auto a = await(f.provider->getOrdersDetailsForCashier(nullptr, "A"));
        QVERIFY(a);
        // The page has to be built between the two loads: it gets order A while A is current, and
        // the next line then makes the provider move on.
        view::OrderDetailsPage page(pageDeps(f), *a);
        QVERIFY(await(f.provider->getNonPosOrderDetailsForCashier(nullptr, "B", false, false)));
        // Confirms that the provider really moved to B. Without this, the check on the page would
        // also pass if the second load had changed nothing.
        QCOMPARE(f.provider->currentOrderDetails().orderData->orderId, QStringLiteral("B"));
        QCOMPARE(page.order().orderData->orderId, QStringLiteral("A"));
    }

    // "Print" prints the order the page was opened with, not one loaded since.
    void printsTheOrderItWasOpenedWith() {
        Fixture f;
        testsupport::FakePrinter fake;
        QVERIFY2(fake.isReady(), qPrintable(fake.error()));
        // The factory keeps the address of the target but replaces its port by the one the fake
        // listens on, which is known only at run time. It must therefore come after the isReady
        // check.
        PrinterProvider printer(f.feedback, [port = fake.port()](const printing::PrintTarget& t)
                                    -> std::unique_ptr<printing::PrintTransport> {
            return std::make_unique<printing::NetworkPrintTransport>(
                t.address, port, std::chrono::milliseconds(1500));
        });
        PrinterSettingsProvider sections;
        printer.setOrderPrintServices({.sections = &sections});
        // The two orders differ in the number that ends up on paper, "W-A" or "W-B", so the
        // printed text reveals which of them was used. A is answered on the cashier's address and
        // B on the online one.
        for (const char* id : {"A", "B"}) {
            FakeJson order = detailsWith(id, FakeJson::array(), FakeJson::array());
            order["order_data"]["order_number"] = std::string("W-") + id;
            // Making a std::string of the literal compares the characters; two plain char pointers
            // would compare their addresses.
            f.backend.enqueueReply("POST", id == std::string("A") ? kDetails : kOnlineDetails,
                                   detailsReply(order));
        }
        const auto a = await(f.provider->getOrdersDetailsForCashier(nullptr, "A"));
        QVERIFY(a);
        model::PrinterDataModel counter;
        counter.deviceName = QStringLiteral("Counter");
        counter.address = testsupport::FakePrinter::host();
        counter.typePrinter = model::MyPrinterType::network;
        view::DrawerPagesDeps deps = pageDeps(f);
        deps.printer = &printer;
        // The list holds a copy of the printer and is the same whatever text the page passes in,
        // so the print job always finds this one target.
        deps.savedPrinters = [counter](const QString&) {
            return QList<model::PrinterDataModel>{counter};
        };
        view::OrderDetailsPage page(deps, *a);
        QVERIFY(await(f.provider->getNonPosOrderDetailsForCashier(nullptr, "B", false, false)));
        // Printing comes last on purpose: by now B is the provider's current order while the page
        // was opened with A.
        await(page.print());
        // The end of the print task does not mean the fake has taken in everything, so this waits
        // until the connection is closed. Decoding earlier could work on half a receipt.
        QTRY_COMPARE(fake.closedConnections(), 1);
        const QString printed =
            escpos::EscPosDecoder::lines(fake.connections().first()).join(QLatin1Char('\n'));
        QVERIFY2(printed.contains(QStringLiteral("W-A")), qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("W-B")));
    }

    // The list at both widths, from the demo's kind of day, and the details page.
    void screenshots() {
        Fixture f;
        // Three web orders and one from the till, so the first tab has three cards and the second
        // has one.
        FakeJson rows = FakeJson::array({listRow("1", "&#36;24.50", "web", "pending"),
                                         listRow("2", "&#36;12.00", "web", "accepted"),
                                         listRow("3", "&#36;8.00", "pos", "completed"),
                                         listRow("4", "&#36;30.00", "web", "ready")});
        // Sent as the text "1", this turns the last order into one with a cancellation to answer,
        // and its card then offers the approve and decline actions in place of those for "ready".
        rows[3]["request_cancel"] = "1";
        // The total fits the rows: 24.50 + 12.00 + 8.00 + 30.00 = 74.50.
        f.backend.setReply("POST", kList, listReply(rows, 74.5));
        await(f.provider->getAllOrdersOfTodayForCashier());
        // One width on each side of 650, where this test switches to the mobile class. Both
        // classes are held through the same base pointer, so the checks below apply to each, and a
        // new page is built per width.
        for (const int width : {1280, 438}) {
            std::unique_ptr<view::AllOrdersPage> page(
                width < 650 ? new view::AllOrdersPageMobile(pageDeps(f))
                            : new view::AllOrdersPage(pageDeps(f)));
            page->resize(width, 800);
            page->show();
            QCOMPARE(page->cards().size(), 3);
            QCOMPARE(page->cards().first()->actionButtons().size(), 2);
            QCOMPARE(page->cards().last()->actionButtons().size(), 2); // cancellation asked
            saveShot(page.get(), width < 650 ? "all-orders-phone" : "all-orders-desktop");
            page->tabs()->setCurrentIndex(1);
            QCOMPARE(page->cards().size(), 1);
            // The only card here is the completed till order, a status that offers no actions.
            QVERIFY(page->cards().first()->actionButtons().isEmpty());
        }
        // Only 1401 is stocked, while the order below also has a line for 77.
        Fixture::stockMenu({{"1401", ""}});
        f.backend.setReply(
            "POST", kOnlineDetails,
            detailsReply(detailsWith(
                "7", FakeJson::array({cartLine("1401"), cartLine("77")}),
                FakeJson::array({detailEntry("&#36;8.00", FakeJson::array({"&#36;1.00"})),
                                 detailEntry("&#36;4.00")}))));
        // This order is fetched once and then given to both pages, so the two pictures show the
        // same data.
        const auto order = await(f.provider->getNonPosOrderDetailsForCashier(nullptr, "7"));
        QVERIFY(order);
        for (const int width : {1280, 438}) {
            std::unique_ptr<view::OrderDetailsPage> page(
                width < 650 ? new view::OrderDetailsPageMobile(pageDeps(f), *order)
                            : new view::OrderDetailsPage(pageDeps(f), *order));
            page->resize(width, 800);
            page->show();
            QCOMPARE(page->actionButtons()->buttons().size(), 2);
            saveShot(page.get(), width < 650 ? "order-details-phone" : "order-details-desktop");
        }
        view::DeclineOnlineOrderDialog decline(*f.provider, &f.feedback,
                                               options({{"busy", "Too busy"}}), "7");
        decline.show();
        saveShot(&decline, "decline-order");
    }
};

POS_TEST_CLASS(TestOrderScreens)
#include "tst_order_screens.moc"
