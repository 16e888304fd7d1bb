/*
 * Sends one kiosk order to each saved printer whose name was chosen for the kiosk, without letting
 * any std::exception reach the caller. The order id is claimed first in a process-wide set, then
 * the selected names, the user and that user's saved printers are read through the injected
 * sources or the stores. The matching printers are served strictly one after another. The asking
 * screen is checked again after the suspensions, since it may vanish while the coroutine waits.
 */
#include "providers/kiosk/kiosk_auto_printer.h"

#include "data/kiosk_mode_store.h"
#include "data/local_database.h"
#include "providers/printer/printer_provider.h"

#include <QDebug>
#include <QSet>

#include <exception>

namespace {

// Process-wide and never cleared: the ids of the kiosk orders already handed to the printers.
QSet<QString>& autoPrintedKioskOrderIds() {
    // Built on first use and shared by all KioskAutoPrinter instances, so a newly created printer
    // object still recognises ids claimed by an earlier one.
    static QSet<QString> ids;
    return ids;
}

} // namespace

KioskAutoPrinter::KioskAutoPrinter(PrinterProvider& printer, KioskAutoPrintSources sources)
    : m_printer(printer)
    , m_sources(std::move(sources)) {}

// Both parameters are taken by value because the coroutine outlives the call expression; its frame
// keeps the order alive across each co_await.
QCoro::Task<void> KioskAutoPrinter::autoPrintKioskOrder(QPointer<QObject> context,
                                                        model::OrderDataModel order) {
    const QString id = order.orderData ? order.orderData->orderId : QString();
    if (id.isEmpty())
        co_return;
    // Taken before anything prints, so that no later call prints it even if this one fails.
    if (autoPrintedKioskOrderIds().contains(id))
        co_return;
    // The id stays claimed on every later exit, including a vanished screen, an empty selection or
    // a failed read.
    autoPrintedKioskOrderIds().insert(id);
    if (!context)
        co_return;
    try {
        const QStringList selected = m_sources.selectedPrinters
                                         ? m_sources.selectedPrinters()
                                         : KioskModeStore::getSelectedKioskPrinters();
        if (selected.isEmpty()) {
            qInfo().noquote() << QStringLiteral("[KioskAutoPrint] order ") + id +
                                     QStringLiteral(": no printers selected in Kiosk Setup");
            co_return;
        }
        QCoro::Task<model::UserDetailsModel> reading =
            m_sources.userDetails ? m_sources.userDetails() : LocalDatabase::getUserDetails();
        const model::UserDetailsModel user = co_await std::move(reading);
        const QList<model::PrinterDataModel> saved =
            m_sources.savedPrinters
                ? m_sources.savedPrinters(user.posUserId)
                : LocalDatabase::getPrintersListForASpecificUser(user.posUserId);
        // Walking the saved list sets the print order: with A, B, C saved and C, A selected, A
        // prints before C. A selected name that is no longer saved drops out and shows only as a
        // lower count in the log.
        QList<model::PrinterDataModel> kept;
        for (const model::PrinterDataModel& printer : saved)
            if (selected.contains(printer.deviceName))
                kept.append(printer);
        qInfo().noquote() << QStringLiteral("[KioskAutoPrint] order %1: %2 printer(s) selected, "
                                            "%3 found among saved printers")
                                 .arg(id)
                                 .arg(selected.size())
                                 .arg(kept.size());
        if (kept.isEmpty() || !context)
            co_return;
        for (const model::PrinterDataModel& printer : kept) {
            if (!context)
                co_return;
            // The last printer stays selected, as with every print on several printers.
            m_printer.setSelectedPrinter(printer);
            // This inner try keeps one printer's failure from ending the loop; the outer one
            // covers reading the names, the user and the saved printers.
            try {
                const model::OrderDataModel copy = order;
                const std::optional<model::PrinterDataModel> target = printer;
                // A guest stands before the kiosk: how the printer fared is for the log.
                co_await m_printer.printOrderDetails(copy, target, PrintNotice::Unattended);
                qInfo().noquote() << QStringLiteral("[KioskAutoPrint] printed order ") + id +
                                         QStringLiteral(" to ") + printer.deviceName;
            } catch (const std::exception& error) {
                qWarning().noquote() << QStringLiteral("[KioskAutoPrint] failed printing order ") +
                                            id + QStringLiteral(" to ") + printer.deviceName +
                                            QStringLiteral(": ") + QString::fromUtf8(error.what());
            }
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("[KioskAutoPrint] error for order ") + id +
                                    QStringLiteral(": ") + QString::fromUtf8(error.what());
    }
}
