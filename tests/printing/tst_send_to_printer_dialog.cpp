/*
 * Tests of the dialog that offers one button per printer, and of printOnRequest, which decides
 * whether that dialog is needed. HeldPrints supplies the print action: it notes the printer, then
 * suspends until the test calls release(), so a test can inspect the busy state for as long as it
 * likes. Buttons are pressed on a real widget inside a window, and the checks cover button text,
 * messages, sounds and whether the awaited task completes.
 */
#include "await_task.h"
#include "recording_feedback.h"
#include "test_registry.h"

#include "view/dialogs/print_on_request.h"
#include "view/dialogs/send_to_printer_dialog.h"

#include <QCoroSignal>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using model::PrinterDataModel;
using testsupport::RecordingFeedback;
using view::SendToPrinterDialog;

namespace {

// Holds each print until the test lets it finish, and records which printers were asked for.
class HeldPrints : public QObject {
    Q_OBJECT
public:
    QStringList started;
    // Read only after the release, so it decides how a print ends, not whether it starts.
    bool fail = false;
    // Ends all prints waiting at this moment. One that starts afterwards waits for the next
    // release.
    void release() { emit released(); }
    // The action holds a pointer to this object, which must outlive the dialog and any print still
    // suspended.
    view::PrintAction action() {
        return [this](PrinterDataModel printer) { return print(std::move(printer)); };
    }
    QCoro::Task<void> print(PrinterDataModel printer) {
        // Recorded before the suspension, so a test can see which prints have started without
        // releasing them.
        started.append(printer.deviceName);
        co_await qCoro(this, &HeldPrints::released);
        // The exception leaves through the task and reaches whoever awaits it, which is how the
        // dialog learns of the failure.
        if (fail)
            throw std::runtime_error("the printer went away");
    }
signals:
    void released();
};

PrinterDataModel printerNamed(const QString& device, std::optional<QString> display = {},
                              std::optional<QString> address = {}) {
    PrinterDataModel printer;
    printer.deviceName = device;
    printer.displayName = display;
    printer.address = address;
    printer.typePrinter = model::MyPrinterType::network;
    return printer;
}

// Only the first printer has a display name, so the labels cover both a display name and the
// fallback to the device name.
QList<PrinterDataModel> twoPrinters() {
    return {printerNamed(QStringLiteral("Counter"), QStringLiteral("Front counter"),
                         QStringLiteral("10.0.0.5")),
            printerNamed(QStringLiteral("Kitchen"), {}, QStringLiteral("10.0.0.6"))};
}

// QVERIFY returns from this helper only: a failed save marks the test as failed, but the calling
// test goes on.
void saveShot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("POS_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    QVERIFY(window->grab().save(QDir(dir).absoluteFilePath(name)));
}

} // namespace

class SendToPrinterDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The rows walk down the fallback order: display name, device name, address, then the fixed
    // word "Printer". Texts are trimmed first, so a device name of three spaces counts as missing
    // and the address is shown.
    void displayName_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("display name, trimmed") << "Counter"
                                               << "  Front  "
                                               << ""
                                               << "Front";
        QTest::newRow("empty display name") << " Kitchen "
                                            << ""
                                            << ""
                                            << "Kitchen";
        QTest::newRow("blank device, address") << "   "
                                               << ""
                                               << "10.0.0.5"
                                               << "10.0.0.5";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "Printer";
    }
    void displayName() {
        QFETCH(QString, device);
        QFETCH(QString, display);
        QFETCH(QString, address);
        QFETCH(QString, shown);
        // An empty column becomes a field that is not set, since a table cell of type QString
        // cannot express that itself.
        const auto optionalText = [](const QString& text) {
            return text.isEmpty() ? std::optional<QString>() : std::optional<QString>(text);
        };
        const auto printer = printerNamed(device, optionalText(display), optionalText(address));
        QCOMPARE(SendToPrinterDialog::printerDisplayName(printer), shown);
        RecordingFeedback feedback;
        HeldPrints prints;
        QWidget window;
        window.resize(1280, 800);
        SendToPrinterDialog dialog(&window, feedback, prints.action(), {printer});
        // The button uses the same name: "  Front  " gives "Print to Front".
        QCOMPARE(dialog.printerButton(0)->text(), QStringLiteral("Print to ") + shown);
    }

    // Two quick presses on one printer start one print; a second printer prints alongside;
    // each button shows "Printing…" and is disabled until its own print ends.
    void busyMarks() {
        RecordingFeedback feedback;
        HeldPrints prints;
        QWidget window;
        window.resize(1280, 800);
        window.show();
        SendToPrinterDialog dialog(&window, feedback, prints.action(), twoPrinters());
        dialog.show();

        dialog.printerButton(0)->click();
        // Follows the first press directly, so the button must already be disabled by then or a
        // second print would start.
        QTest::mouseClick(dialog.printerButton(0), Qt::LeftButton);
        dialog.printerButton(1)->click();
        // Three presses, two prints: the repeated one on "Counter" is missing from the list.
        QCOMPARE(prints.started, QStringList({"Counter", "Kitchen"}));
        QCOMPARE(dialog.printerButton(0)->text(), QStringLiteral("Printing\u2026"));
        QVERIFY(!dialog.printerButton(0)->isEnabled());
        QVERIFY(!dialog.printerButton(1)->isEnabled());
        saveShot(&window, QStringLiteral("send-to-printer-busy-desktop.png"));

        // One release ends both held prints, so after waiting for the first button the second is
        // checked without a retry.
        prints.release();
        QTRY_VERIFY(dialog.printerButton(0)->isEnabled());
        QVERIFY(dialog.printerButton(1)->isEnabled());
        QCOMPARE(dialog.printerButton(0)->text(), QStringLiteral("Print to Front counter"));
        QVERIFY(feedback.messages.isEmpty());
        // The second press met a disabled button: only two presses happened.
        QCOMPARE(feedback.sounds.count(feedback::Sound::Button), 2);
    }

    // A failed print says so while the dialog is open; once the dialog is closed, a print that
    // ends (failed or not) changes nothing.
    void failures_data() {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("dialog open") << false;
        QTest::newRow("dialog closed") << true;
    }
    void failures() {
        QFETCH(bool, closeFirst);
        RecordingFeedback feedback;
        HeldPrints prints;
        prints.fail = true;
        QWidget window;
        window.resize(400, 800);
        window.show();
        // QPointer turns null if the dialog is deleted. The closeFirst case returns without using
        // it again after the close.
        QPointer<SendToPrinterDialog> dialog(
            new SendToPrinterDialog(&window, feedback, prints.action(), twoPrinters()));
        dialog->show();
        dialog->printerButton(1)->click();
        if (closeFirst)
            dialog->closeButton()->click();
        // In the closeFirst case the print is still held here, so it fails only after the dialog
        // has closed and must stay silent.
        prints.release();
        QCoreApplication::processEvents();
        if (closeFirst) {
            QVERIFY(feedback.messages.isEmpty());
            return;
        }
        QCOMPARE(feedback.lastMessage(), SendToPrinterDialog::kPrintFailedMessage);
        QCOMPARE(feedback.messages.last().color, feedback::kPaletteErrorRed);
        // This failure is shown as a message only, without the failure sound.
        QVERIFY(!feedback.sounds.contains(feedback::Sound::Failure));
        QVERIFY(dialog->printerButton(1)->isEnabled());
        QVERIFY(dialog->isVisible());
    }

    // "Close" runs onClose once; a tap beside the card closes without it. Either way show()
    // completes.
    void closing_data() {
        QTest::addColumn<bool>("pressClose");
        QTest::addColumn<int>("onCloseRuns");
        QTest::newRow("Close") << true << 1;
        QTest::newRow("tap outside") << false << 0;
    }
    void closing() {
        QFETCH(bool, pressClose);
        QFETCH(int, onCloseRuns);
        RecordingFeedback feedback;
        HeldPrints prints;
        QWidget window;
        window.resize(1280, 800);
        window.show();
        // A counter rather than a flag, so that a callback run twice would be noticed.
        int runs = 0;
        bool done = false;
        // The call itself has to bring up the dialog, since it is looked up right below. The flag
        // turns true only when show() completes.
        auto showing =
            testsupport::flagWhenDone(SendToPrinterDialog::show(&window, feedback, prints.action(),
                                                                twoPrinters(), [&runs] { ++runs; }),
                                      &done);
        auto* dialog = window.findChild<SendToPrinterDialog*>();
        QVERIFY(dialog);
        // The dialog covers the whole window, so a tap beside the card still lands on the dialog.
        // The point (5, 5) below relies on this.
        QCOMPARE(dialog->geometry(), window.rect());
        if (pressClose) {
            saveShot(&window, QStringLiteral("send-to-printer-desktop.png"));
            window.resize(400, 800);
            // Lets the new window size reach the dialog and its layout before the picture is
            // taken.
            QCoreApplication::processEvents();
            saveShot(&window, QStringLiteral("send-to-printer-phone.png"));
            dialog->closeButton()->click();
        } else {
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        }
        QTRY_VERIFY(done);
        QCOMPARE(runs, onCloseRuns);
        // Retried because the dialog may be deleted a little after show() has completed.
        QTRY_VERIFY(!window.findChild<SendToPrinterDialog*>());
    }

    // Print on request: no printer -> the add-a-printer message; one -> it prints at once; more
    // -> the dialog.
    void printOnRequest_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void printOnRequest() {
        QFETCH(int, count);
        RecordingFeedback feedback;
        HeldPrints prints;
        QWidget window;
        window.resize(1280, 800);
        window.show();
        // A count of 0 gives an empty list, 1 gives only "Counter", 2 gives both.
        const QList<PrinterDataModel> printers = twoPrinters().mid(0, count);
        bool done = false;
        auto request = testsupport::flagWhenDone(
            view::printOnRequest(&window, feedback, printers, prints.action()), &done);
        auto* dialog = window.findChild<SendToPrinterDialog*>();
        QCOMPARE(dialog != nullptr, count == 2);
        // With two printers nothing starts yet, as the dialog waits for a choice.
        QCOMPARE(prints.started, count == 1 ? QStringList{"Counter"} : QStringList{});
        QCOMPARE(feedback.lastMessage(), count == 0 ? view::kNoSavedPrintersMessage : QString());
        // Needed by the one-printer row, whose request stays open until its print ends. In the
        // other rows no print is waiting.
        prints.release();
        // With two printers the request ends only through the dialog, so it is closed here to let
        // the last check pass.
        if (dialog)
            dialog->closeButton()->click();
        QTRY_VERIFY(done);
    }
};

POS_TEST_CLASS(SendToPrinterDialogTest)
#include "tst_send_to_printer_dialog.moc"
