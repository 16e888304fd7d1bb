/*
 * Drives the printing part of the demo against one recording printer and saves what came out. Two
 * printers are stored for the signed-in user, an online order prints itself on both, a table
 * ticket follows, and the send-to-printer dialog is pictured at two widths. The jobs pile up in
 * one list on the peer, so each step waits for a total count and then reads jobs by index, counted
 * from where the walk began. Seeding has to come before printing, since the walk reads the
 * printers back from the local database. A failed step usually clears a flag and the walk goes on.
 */
#include "demo_walk_printing.h"

#include "demo_json.h"
#include "demo_printing.h"
#include "demo_walk_common.h"
#include "escpos_decoder.h"

#include "app/home.h"
#include "app/my_app.h"
#include "data/local_database.h"
#include "data/printer_settings_store.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/printer/auto_print.h"
#include "providers/printer/printer_provider.h"
#include "view/dialogs/send_to_printer_dialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace demobackend {

namespace {

// Both demo printers get the same host and port and differ by name alone. Their jobs therefore
// land in one list on the peer and have to be told apart by content.
model::PrinterDataModel demoPrinter(const QString& name) {
    model::PrinterDataModel printer;
    printer.deviceName = name;
    printer.displayName = name;
    printer.address = DemoPrinterPeer::host();
    printer.port = QString::number(DemoPrinterPeer::kRawPrintingPort);
    printer.typePrinter = model::MyPrinterType::network;
    return printer;
}

bool picture(QWidget* window, const QString& folder, const QString& name) {
    return savePicture(window, folder, name);
}

// The normal and discounted price are set equal, so the line carries no discount.
model::OnlineCartItem ticketLine(const char* rowId, const char* name, qint64 qty, double price,
                                 qint64 printed, const char* printedAlready) {
    model::OnlineCartItem line;
    line.rowId = QString::fromUtf8(rowId);
    line.itemName = QString::fromUtf8(name);
    line.qty = qty;
    line.normalPrice = line.discountedPrice = price;
    line.isPrinted = printed;
    line.isPrintedAlready = QString::fromUtf8(printedAlready);
    return line;
}

// Table 4 adds two lines to an order whose first line went to the kitchen earlier.
QList<model::OnlineCartItem> sampleTableLines() {
    // The two new lines have isPrinted 0 and an empty printed note, while Garlic Bread has 1 and a
    // time. Between them the lines cover a size, a note, a cooking wish, an add-on and an item
    // name with an escaped ampersand.
    model::OnlineCartItem coffee = ticketLine("r-101", "Flat White", 2, 5.50, 0, "");
    coffee.sizeWords = QStringLiteral("Large");
    coffee.orderNotes = QStringLiteral("Oat milk");
    model::OnlineCartItem fish = ticketLine("r-102", "Fish &amp; Chips", 1, 19.50, 0, "");
    fish.cookingRef = QStringLiteral("Extra crispy");
    model::OnlineCartSubItem sauce;
    sauce.addonName = QStringLiteral("Tartare sauce");
    sauce.addonQty = QStringLiteral("1");
    sauce.addonPrice = QStringLiteral("1.00");
    fish.subItem = {sauce};
    return {coffee, fish, ticketLine("r-090", "Garlic Bread", 1, 8.00, 1, "Printed 18:02")};
}

// The table's bill as the back end totals a table.
model::OnlineCartTotal ticketTotal(const QList<model::OnlineCartItem>& lines) {
    // Add-ons are counted once per line, not multiplied by the line's quantity. For the sample
    // lines this gives 2 x 5.50 + 19.50 + 1 x 1.00 + 8.00 = 39.50, the line already printed
    // included. Add-on text that is not a number counts as 0.
    double food = 0;
    for (const model::OnlineCartItem& line : lines) {
        food += line.discountedPrice * double(line.qty);
        for (const model::OnlineCartSubItem& addon : line.subItem)
            food += addon.addonQty.toDouble() * addon.addonPrice.toDouble();
    }
    const DemoTotals sums = demoTotals(food, 0, 0, 0, 0);
    model::OnlineCartTotal total;
    total.subtotal = sums.subtotal;
    total.taxableTotal = sums.tax;
    total.tax = QStringLiteral("15");
    total.taxLabel = QStringLiteral("GST");
    total.total = sums.total;
    return total;
}

// The folder is taken by value because the coroutine goes on after its caller has returned. Root
// and printer are plain pointers and must outlive the walk.
QCoro::Task<bool> walkPrinting(app::MyApp* root, DemoPrinterPeer* printer, QString folder) {
    const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    seedDemoPrinters(user.posUserId);
    const QList<model::PrinterDataModel> printers =
        LocalDatabase::getPrintersListForASpecificUser(user.posUserId);
    // Fewer than two stored printers makes the walk report failure, but the steps below still run.
    bool ok = printers.size() >= 2;

    // The sample online order arrives and prints by itself on both printers, through the root's
    // automatic printing and the back end's copy of the order.
    PrinterProvider& printing = root->get<PrinterProvider>();
    // Earlier jobs stay in the peer's list, so later counts and indexes start from here. With 3
    // jobs already there, the order is complete at 5 and its jobs are numbers 3 and 4.
    const int before = static_cast<int>(printer->jobs().size());
    // Becomes null if the window is destroyed while the printing is suspended.
    const QPointer<QObject> context(root->window());
    co_await root->autoPrint().autoPrintNewOrder(context, sampleOnlineOrderId());
    if (co_await printedJobs(printer, before + 2)) {
        ok &= saveReceiptAndDocket(*printer, before, folder, QStringLiteral("print-receipt.txt"),
                                   QStringLiteral("print-docket.txt"));
    } else {
        std::fprintf(stderr, "demo: the sample order did not print on both printers\n");
        ok = false;
    }

    // A waiter sends table 4's new lines to the kitchen.
    printing.setSelectedPrinter(demoPrinter(kCounterPrinter));
    model::OnlineCartDetails table;
    table.tableName = QStringLiteral("T4");
    table.tableNumber = QStringLiteral("4");
    table.dateModified =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QList<model::OnlineCartItem> lines = sampleTableLines();
    const model::OnlineCartTotal total = ticketTotal(lines);
    const QString sign = QStringLiteral("$");
    co_await printing.printWaiterOrderDetails(lines, total, table, sign, false);
    // The count includes the order's two jobs, which makes the ticket the job at index before + 2.
    if (co_await printedJobs(printer, before + 3))
        ok &=
            savePrintout(printer->jobs().at(before + 2), QStringLiteral("table ticket on Counter"),
                         folder, QStringLiteral("print-ticket.txt"));
    else
        ok = false;

    // The dialog a person with two printers sees when pressing Print.
    QWidget* window = root->window();
    // Remembered so that the window can go back to it after the phone picture.
    const QSize size = window->size();
    // The print callback finishes at once without doing anything, so the dialog can be shown
    // without adding a job to the peer.
    auto* dialog = new view::SendToPrinterDialog(
        window, root->feedback(), [](model::PrinterDataModel) -> QCoro::Task<void> { co_return; },
        printers);
    dialog->show();
    co_await walkSettled(window);
    ok &= picture(window, folder, QStringLiteral("send-to-printer-desktop.png"));
    walkAskSize(window, QSize(412, 860));
    co_await walkSettled(window, QSize(412, 860));
    ok &= picture(window, folder, QStringLiteral("send-to-printer-phone.png"));
    dialog->dismiss();
    walkAskSize(window, size);
    co_return ok;
}

} // namespace

// Counts from the peer's very first job, so callers add the jobs they expect to the number they
// saw before. More jobs than asked for also satisfy the wait.
QCoro::Task<bool> printedJobs(DemoPrinterPeer* printer, int count) {
    // A named local lives in the coroutine's frame for the whole wait, together with the copied
    // pointer and count.
    const std::function<bool()> arrived = [printer, count] {
        return printer->jobs().size() >= count;
    };
    co_return co_await walkUntil(arrived, 20000);
}

// The two jobs may arrive in either order, so each is recognised by its first decoded line: one
// starting with "Order: " is the docket, anything else the receipt. A job that decodes to no lines
// gives an empty first line and counts as the receipt. With first = 4 the peer must hold at least
// 6 jobs.
bool saveReceiptAndDocket(const DemoPrinterPeer& printer, int first, const QString& folder,
                          const QString& receiptFile, const QString& docketFile) {
    bool ok = printer.jobs().size() >= first + 2;
    // Having ok in the condition skips the loop when a job is missing and ends it after a failed
    // save.
    for (int i = first; ok && i < first + 2; ++i) {
        const QByteArray job = printer.jobs().at(i);
        const bool docket =
            escpos::EscPosDecoder::lines(job).value(0).startsWith(QStringLiteral("Order: "));
        ok &= savePrintout(job,
                           docket ? QStringLiteral("kitchen docket on Kitchen")
                                  : QStringLiteral("receipt on Counter"),
                           folder, docket ? docketFile : receiptFile);
    }
    return ok;
}

bool savePrintout(const QByteArray& job, const QString& title, const QString& folder,
                  const QString& name) {
    const QString path = QDir(folder).absoluteFilePath(name);
    if (!saveEscPosJobText(job, title, path)) {
        std::fprintf(stderr, "demo: could not write %s\n", qPrintable(path));
        return false;
    }
    // Flushed at once so that the progress line shows up even when the output goes to a pipe or a
    // file.
    std::printf("demo: printout saved to %s\n", qPrintable(path));
    std::fflush(stdout);
    return true;
}

void seedDemoPrinters(const QString& posUserId) {
    model::PrinterSoftSettings counter;
    counter.autoPrint = true;
    counter.autoPrintAfterAccepted = true;
    counter.printFormat = model::PrinterSoftSettings::kReceipt;
    counter.paperWidth = model::PrinterSoftSettings::kPaper80;
    // Copied after the automatic switches are set, so both printers share them. Only the format,
    // paper width and food size differ, and a setting added to counter above this line reaches the
    // kitchen too.
    model::PrinterSoftSettings kitchen = counter;
    kitchen.printFormat = model::PrinterSoftSettings::kKitchenDocket;
    kitchen.paperWidth = model::PrinterSoftSettings::kPaper58;
    kitchen.foodFontSize = 2;
    LocalDatabase::savePrinterForASpecificUser(posUserId, demoPrinter(kCounterPrinter));
    LocalDatabase::savePrinterForASpecificUser(posUserId, demoPrinter(kKitchenPrinter));
    // The settings are stored under the same user and name as the printer itself, so a renamed
    // printer needs both calls changed.
    PrinterSettingsStore::instance().save(posUserId, kCounterPrinter, counter);
    PrinterSettingsStore::instance().save(posUserId, kKitchenPrinter, kitchen);
}

void runPrintingWalk(app::MyApp& root, DemoPrinterPeer& printer, const QString& outputFolder,
                     std::function<void(bool)> done) {
    // Turns an exception into a printed message and false, so that done still hears about it. The
    // lambda captures nothing and takes all it needs as parameters, because a capture would be
    // gone once this function returns and the coroutine is still suspended.
    auto guarded = [](app::MyApp* root, DemoPrinterPeer* printer,
                      QString folder) -> QCoro::Task<bool> {
        try {
            co_return co_await walkPrinting(root, printer, folder);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo: the printing walk failed: %s\n", error.what());
            co_return false;
        }
    };
    // The peer is the context object: if it is destroyed first, done is not called.
    QCoro::connect(guarded(&root, &printer, outputFolder), &printer,
                   [done = std::move(done)](bool ok) { done(ok); });
}

// Polls twice a second until a visible window holds a home with a signed-in user. The timer
// belongs to the owner and ends with it.
void seedPrintersOnSignIn(QObject* owner) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [timer] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* home = window->isVisible() ? window->findChild<app::Home*>() : nullptr;
            if (!home)
                continue;
            const QString posUserId = home->root().appSettings().userDetails().posUserId;
            // The home can be there before a user id is, and the printers are stored per user, so
            // the search goes on.
            if (posUserId.isEmpty())
                continue;
            // Caught here because an exception must not leave a slot and pass through Qt's event
            // loop.
            try {
                seedDemoPrinters(posUserId);
                std::printf("demo: saved the printers \"%s\" and \"%s\" for the signed-in "
                            "user\n",
                            qPrintable(kCounterPrinter), qPrintable(kKitchenPrinter));
            } catch (const std::exception& error) {
                std::fprintf(stderr, "demo: could not save the demo printers: %s\n", error.what());
            }
            std::fflush(stdout);
            // Stops after the first attempt whether or not the save worked, so a failure is
            // reported once rather than every half second.
            timer->stop();
            return;
        }
    });
    timer->start(500);
}

} // namespace demobackend
