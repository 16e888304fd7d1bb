/*
 * Prints an announced or accepted order on those of the user's printers whose settings ask for it.
 * Both public calls lead to autoPrintOnce, which claims the order id for its occasion and picks
 * the matching settings test. autoPrintToMatchingPrinters then reads the user, filters the saved
 * printers with that test, loads the order once and prints it on one printer after another. Errors
 * are logged and do not leave the run. The claimed ids are shared by every AutoPrint in the
 * process and carry no lock, so the calls must come from one thread.
 */
#include "providers/printer/auto_print.h"

#include "data/local_database.h"
#include "data/printer_settings_store.h"
#include "providers/printer/printer_provider.h"

#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcAutoPrint, "pos.printing.auto")

namespace {

// Process-wide: an order announced again by a later poll, or by a second poller, never prints
// twice. Never cleared, not even by logout.
QSet<QString>& autoPrintedNewOrderIds() {
    static QSet<QString> ids;
    return ids;
}

// Kept apart from the new-order ids so that an order already printed when it was announced can
// still print when it is accepted.
QSet<QString>& autoPrintedAfterAcceptedIds() {
    static QSet<QString> ids;
    return ids;
}

} // namespace

AutoPrint::AutoPrint(PrinterProvider& printer, AutoPrintOrderLoader loader,
                     AutoPrintSources sources, QObject* parent)
    : QObject(parent)
    , m_printer(printer)
    , m_loader(std::move(loader))
    , m_sources(std::move(sources)) {}

QCoro::Task<void> AutoPrint::autoPrintNewOrder(QPointer<QObject> context, QString orderId) {
    return autoPrintOnce(std::move(context), std::move(orderId), false);
}

QCoro::Task<void> AutoPrint::autoPrintAfterAccepted(QPointer<QObject> context, QString orderId) {
    return autoPrintOnce(std::move(context), std::move(orderId), true);
}

QCoro::Task<void> AutoPrint::autoPrintOnce(QPointer<QObject> context, QString orderId,
                                           bool accepted) {
    // An empty id would be claimed like any other and then block every later order without an id.
    if (orderId.isEmpty())
        co_return;
    // Tested and taken before the first wait, so two calls for one id never both print.
    QSet<QString>& handled = accepted ? autoPrintedAfterAcceptedIds() : autoPrintedNewOrderIds();
    if (handled.contains(orderId))
        co_return;
    // The id is claimed before the printers are looked up, so a run that finds no matching printer
    // uses it up as well.
    handled.insert(orderId);
    // Neither lambda captures anything, which is what lets them convert to the plain function
    // pointer SettingsTest.
    const SettingsTest onAccepted = [](const model::PrinterSoftSettings& s) {
        return s.autoPrintAfterAccepted;
    };
    const SettingsTest onNew = [](const model::PrinterSoftSettings& s) { return s.autoPrint; };
    const SettingsTest test = accepted ? onAccepted : onNew;
    const QString tag =
        accepted ? QStringLiteral("[AutoPrint:accepted]") : QStringLiteral("[AutoPrint:new]");
    co_await autoPrintToMatchingPrinters(context, orderId, test, tag);
}

QCoro::Task<void> AutoPrint::autoPrintToMatchingPrinters(QPointer<QObject> context, QString orderId,
                                                         SettingsTest test, QString tag) {
    if (!context)
        co_return;
    QPointer<AutoPrint> self(this);
    try {
        // The task is held in a named variable so that both branches share one type. It is then
        // moved into the await, since a task cannot be copied.
        QCoro::Task<model::UserDetailsModel> reading =
            m_sources.userDetails ? m_sources.userDetails() : LocalDatabase::getUserDetails();
        const model::UserDetailsModel user = co_await std::move(reading);
        if (!self)
            co_return;
        const QList<model::PrinterDataModel> saved =
            m_sources.savedPrinters
                ? m_sources.savedPrinters(user.posUserId)
                : LocalDatabase::getPrintersListForASpecificUser(user.posUserId);
        if (saved.isEmpty()) {
            qCInfo(lcAutoPrint).noquote() << tag + " order " + orderId + ": no saved printers";
            co_return;
        }
        QList<model::PrinterDataModel> matching;
        for (const auto& printer : saved) {
            // Settings are kept per user and device name, so the same printer can print
            // automatically for one user and not for another.
            const model::PrinterSoftSettings settings =
                m_sources.softSettings
                    ? m_sources.softSettings(user.posUserId, printer.deviceName)
                    : PrinterSettingsStore::instance().get(user.posUserId, printer.deviceName);
            if (test(settings))
                matching.append(printer);
        }
        qCInfo(lcAutoPrint).noquote()
            << QStringLiteral("%1 order %2: %3 printer(s) saved, %4 matching")
                   .arg(tag, orderId)
                   .arg(saved.size())
                   .arg(matching.size());
        // Stopping here spares the order request when no printer wants the order. The context is
        // tested again because the screen may have closed while the user was being read.
        if (matching.isEmpty() || !context)
            co_return;

        // This run's own copy: another run loading another order meanwhile cannot change it.
        const std::optional<model::OrderDataModel> order = co_await m_loader(orderId);
        if (!self || !order || !context)
            co_return;
        for (const auto& printer : matching) {
            // The selected printer is left at the last one, as every caller that prints on
            // several printers does; the job itself is handed its printer explicitly.
            m_printer.setSelectedPrinter(printer);
            // Each printer has its own try block, so a failure on the first of three printers is
            // logged and the other two still get the order.
            try {
                const model::OrderDataModel copy = *order;
                const std::optional<model::PrinterDataModel> target = printer;
                co_await m_printer.printOrderDetails(copy, target);
                qCInfo(lcAutoPrint).noquote()
                    << tag + " printed order " + orderId + " to " + printer.deviceName;
            } catch (const std::exception& error) {
                qCWarning(lcAutoPrint).noquote() << tag + " failed printing order " + orderId +
                                                        " to " + printer.deviceName + ": " +
                                                        QString::fromUtf8(error.what());
            }
            // Only this object is tested between printers. Once printing has begun, closing the
            // screen no longer ends the run.
            if (!self)
                co_return;
        }
    } catch (const std::exception& error) {
        // Reached when reading the user, the printers or their settings fails, or when the loader
        // throws. The id stays claimed, so a repeated announcement does not try again.
        qCWarning(lcAutoPrint).noquote()
            << tag + " error for order " + orderId + ": " + QString::fromUtf8(error.what());
    }
}

#include "moc_auto_print.cpp"
