#pragma once

#include "demo_backend.h"
#include "demo_printer_peer.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace app {
class MyApp;
}

namespace demobackend {

// The names of the two printers the demo saves for whoever signs in.
inline const QString kCounterPrinter = QStringLiteral("Counter");
inline const QString kKitchenPrinter = QStringLiteral("Kitchen");

// Saves "Counter" (receipt, 80 mm) and "Kitchen" (kitchen docket, 58 mm, food size 2) for the
// POS user, both on the demo printer and both printing online orders by themselves.
void seedDemoPrinters(const QString& posUserId);

// The printing part of the headless walk, once signed in: it seeds the printers, lets the sample
// online order print by itself (a receipt on Counter, a docket on Kitchen), prints a sample table
// ticket on Counter, saves the three printouts as "print-receipt.txt", "print-docket.txt" and
// "print-ticket.txt", and pictures the send-to-printer dialog at desktop and phone widths
// ("send-to-printer-desktop.png", "send-to-printer-phone.png"). `done` gets true when all of it
// worked.
void runPrintingWalk(app::MyApp& root, DemoPrinterPeer& printer, const QString& outputFolder,
                     std::function<void(bool)> done);

// Waits until the printer has received `count` jobs in all; false after 20 s.
QCoro::Task<bool> printedJobs(DemoPrinterPeer* printer, int count);

// Saves the printer's jobs `first` and `first` + 1, one an order's receipt and the other its
// kitchen docket (in either order), as text files of those names; false when one is missing or
// could not be written.
bool saveReceiptAndDocket(const DemoPrinterPeer& printer, int first, const QString& folder,
                          const QString& receiptFile, const QString& docketFile);

// Saves one print job as the text a person reads off the paper, under `title`; false when it
// could not be written.
bool savePrintout(const QByteArray& job, const QString& title, const QString& folder,
                  const QString& name);

// For the demo a person drives: saves the two printers as soon as someone has signed in.
void seedPrintersOnSignIn(QObject* owner);

} // namespace demobackend
