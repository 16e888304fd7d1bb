/*
 * Prints the receipt of a placed order. run makes sure the settings are loaded, reads the saved
 * printers of the current user, gathers the docket and then either prints on the only printer or
 * lets the cashier choose one. Both ways end in printOn, which selects the printer and sends it
 * either the phone docket or the placed order. The services passed in supply the user, the dialogs
 * and the data, and m_running keeps two runs from overlapping.
 */
#include "providers/checkout/receipt_print_job.h"

#include "data/local_database.h"
#include "providers/checkout/phone_docket_builder.h"
#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReceiptPrint, "pos.checkout.receipt_print")

namespace checkout {

ReceiptPrintJob::ReceiptPrintJob(feedback::UserFeedback& feedback, OrderProvider& order,
                                 PrinterProvider& printer, Services services)
    : m_feedback(feedback)
    , m_order(&order)
    , m_printer(&printer)
    , m_services(std::move(services)) {
    // These two get database-backed defaults because run calls them without checking; the other
    // services may stay empty and are tested before use.
    if (!m_services.savedPrinters)
        m_services.savedPrinters = [](const QString& posUserId) {
            return LocalDatabase::getPrintersListForASpecificUser(posUserId);
        };
    if (!m_services.localPhoneDocket)
        m_services.localPhoneDocket = &loadLocalPhonePrintData;
}

// Any one sign is enough: the provider's flag, its current category or the placed order's own "1".
bool ReceiptPrintJob::isPhoneOrder(const OrderProvider& order) {
    if (order.isPhoneOrder() || order.orderCategory() == OrderCategory::phone)
        return true;
    const std::optional<model::Data>& data = order.placedOrderData().data;
    return data && data->isPhoneOrder == QLatin1String("1");
}

QCoro::Task<bool> ReceiptPrintJob::run(bool isLocalOrder) {
    // False means only that another run was still going; every later exit answers true, even when
    // nothing was printed.
    if (m_running)
        co_return false;
    m_running = true;
    // The destructor clears the flag on every exit, including an exception thrown after a
    // suspension, so a failed run does not block the next one.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_running};

    m_feedback.playSound(feedback::Sound::Button);
    // Loading comes before the user id and the printers are read. The local copy keeps the
    // callable alive while the coroutine is suspended.
    if (m_services.settingsLoaded && !m_services.settingsLoaded() && m_services.loadSettings) {
        auto load = m_services.loadSettings;
        co_await load();
    }
    const QString posUserId = m_services.posUserId ? m_services.posUserId() : QString();
    QList<model::PrinterDataModel> printers;
    try {
        printers = m_services.savedPrinters(posUserId);
    } catch (const std::exception& error) {
        // A failed read leaves the list empty, so the cashier gets the same message as with no
        // printers.
        qCWarning(lcReceiptPrint) << "saved printers could not be read:" << error.what();
    }
    if (printers.isEmpty()) {
        if (m_services.showMessage)
            m_services.showMessage(kNoSavedPrinters);
        co_return true;
    }
    // Tested after the wait above, during which either object may have gone.
    if (!m_order || !m_printer)
        co_return true;

    const bool phone = isPhoneOrder(*m_order);
    std::optional<DocketContent> saved;
    // Without a local cart id, or when the read fails, saved stays empty and the provider's copies
    // are used.
    if (phone && !m_order->lastPhoneOrderLocalCartId().isEmpty()) {
        try {
            saved = m_services.localPhoneDocket(m_order->lastPhoneOrderLocalCartId(),
                                                m_order->currencySymbol());
        } catch (const std::exception& error) {
            qCWarning(lcReceiptPrint) << "saved phone order could not be read:" << error.what();
        }
    }
    const DocketContent copies{m_order->onlineCartItemsLocalVar(),
                               m_order->onlineCartTotalLocalVar(),
                               m_order->onlineCartDetailsLocalVar(), m_order->currencySymbol()};
    const DocketContent docket = selectDocketContent(saved, copies);
    const bool phoneDocket = phone && isLocalOrder;

    if (printers.size() == 1) {
        const model::PrinterDataModel only = printers.first();
        co_await printOn(only, phoneDocket, docket);
        co_return true;
    }
    if (m_services.choosePrinter) {
        // The docket is captured by value, so the choice prints the content gathered here even if
        // the order state changes while the chooser is open.
        PrintOnPrinter print = [this, phoneDocket, docket](model::PrinterDataModel printer) {
            return printOn(std::move(printer), phoneDocket, docket);
        };
        auto choose = m_services.choosePrinter;
        std::function<void()> onClose = m_services.closeSuccessDialog;
        co_await choose(std::move(print), std::move(printers), std::move(onClose));
    }
    co_return true;
}

QCoro::Task<void> ReceiptPrintJob::printOn(model::PrinterDataModel printer, bool phoneDocket,
                                           DocketContent docket) {
    // Local guarded pointers, checked before use, because the chooser may call this well after run
    // checked the members.
    QPointer<PrinterProvider> target = m_printer;
    QPointer<OrderProvider> order = m_order;
    if (!target || !order)
        co_return;
    qCDebug(lcReceiptPrint) << "------------------- DEVICE PRINTING ON -------------------------";
    // Selected before either print call, so the provider already has the printer when the phone
    // branch, which passes none, starts.
    target->setSelectedPrinter(printer);
    if (phoneDocket) {
        QList<model::OnlineCartItem> lines = docket.lines;
        co_await target->printWaiterOrderDetails(std::move(lines), docket.total, docket.details,
                                                 docket.currencySign, true);
    } else {
        model::OrderDataModel placed = order->placedOrderData();
        co_await target->printOrderDetails(std::move(placed), printer);
    }
}

} // namespace checkout
