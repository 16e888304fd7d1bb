// The order printouts of PrinterProvider: the customer receipt, the kitchen docket and the table
// and phone-order ticket, and the back end's record of which ticket lines were printed.
#include "api/api_client.h"
#include "data/local_database.h"
#include "data/printer_settings_store.h"
#include "platform/device_info.h"
#include "providers/printer/order_layouts.h"
#include "providers/printer/printer_provider.h"
#include "providers/printer_settings/printer_settings_provider.h"
#include "utils/text_helpers.h"

#include <QLoggingCategory>
#include <QPointer>

// Turns an order or a table's cart into printer bytes and sends them as print jobs. An order goes
// through printOrderDetails, where the printer's own settings decide between receipt and kitchen
// docket; both are built by a layout and handed to startJob, which does not wait for the job. The
// waiter ticket does wait, because only a sent ticket lets setIsPrinterForAnItem tell the back end
// which rows were printed. The provider may be destroyed while a coroutine is suspended, so the
// ones that resume check a QPointer before touching members.
Q_LOGGING_CATEGORY(lcOrderPrinting, "pos.printing.orders")

namespace {

const QString kProfile = QStringLiteral("default");

QString jsonText(const model::Json& json) {
    return QString::fromStdString(json.dump());
}

} // namespace

// The function members may be left empty: the calls below then fall back to the local database,
// the settings store or the device info, and a missing posUserId gives an empty id. The section
// switches and the API client have no fallback; without them the work that needs them ends in its
// failure notice.
void PrinterProvider::setOrderPrintServices(OrderPrintServices services) {
    m_services = std::move(services);
}

// Settings are looked up by POS user and device name together, so two users can have different
// settings for one printer. Without a printer the result is a default-constructed settings object.
model::PrinterSoftSettings
PrinterProvider::softSettingsOf(const std::optional<model::PrinterDataModel>& printer) {
    if (!printer)
        return {};
    const QString posUserId = m_services.posUserId ? m_services.posUserId() : QString();
    if (m_services.softSettings)
        return m_services.softSettings(posUserId, printer->deviceName);
    return PrinterSettingsStore::instance().get(posUserId, printer->deviceName);
}

QCoro::Task<model::UserDetailsModel> PrinterProvider::userDetails() {
    if (m_services.userDetails)
        return m_services.userDetails();
    return LocalDatabase::getUserDetails();
}

// Width in millimetres for the waiter ticket. Receipts and dockets take theirs from the printer's
// soft settings instead.
int PrinterProvider::globalPaperSize() {
    return m_services.paperSize ? m_services.paperSize() : LocalDatabase::getPaperSize();
}

void PrinterProvider::startJob(std::optional<model::PrinterDataModel> printer, QByteArray bytes,
                               printing::PaperSize paper, PrintNotice notice) {
    // Layouts do not wait for their job: it reports its own outcome.
    const printing::EscPosGenerator builder(paper, kProfile);
    // The bool result is dropped here, so a caller that must know whether the job was sent has to
    // await printEscPos itself, as the waiter ticket does.
    QCoro::connect(printEscPos(std::move(printer), std::move(bytes), builder, notice), this,
                   [](bool) {});
}

// The selected printer is copied at the call, so a later change of selection does not redirect
// this order.
QCoro::Task<void> PrinterProvider::printOrderDetails(model::OrderDataModel order) {
    return printOrderDetails(std::move(order), m_selectedPrinter);
}

QCoro::Task<void> PrinterProvider::printOrderDetails(model::OrderDataModel order,
                                                     std::optional<model::PrinterDataModel> printer,
                                                     PrintNotice notice) {
    // The order carries the customer's name, phone and address: debug level only.
    qCDebug(lcOrderPrinting).noquote()
        << "orderDetails in printing is: " + jsonText(order.toJson());
    // A missing orderData and an empty id both end up as an empty string, so the one check below
    // stops both.
    const QString orderId = order.orderData ? order.orderData->orderId : QString();
    qCDebug(lcOrderPrinting).noquote()
        << QStringLiteral("[PrintOrderDetails] orderData is null: %1, orderId: '%2'")
               .arg(order.orderData ? QStringLiteral("false") : QStringLiteral("true"), orderId);
    if (orderId.isEmpty()) {
        qCWarning(lcOrderPrinting) << "[PrintOrderDetails] Skipped printing - order.orderData is "
                                      "missing or orderId is empty.";
        reportFailure(kOrderMissingMessage, notice);
        co_return;
    }

    const model::PrinterSoftSettings settings = softSettingsOf(printer);
    // This branch comes before the section switches are touched, so a docket can be built without
    // them. The order and printer are moved away here, hence the return straight after.
    if (settings.isKitchenDocket()) {
        co_await printKitchenDocket(std::move(order), settings, std::move(printer), notice);
        co_return;
    }

    QPointer<PrinterProvider> self(this);
    QByteArray bytes;
    // Kept in a local because m_paperSize is shared with other printouts and may change during the
    // load; the job gets this value.
    const printing::PaperSize paper = paperSizeForSoftSettings(settings);
    try {
        // Thrown inside the try on purpose: missing switches end in the same log entry and notice
        // as a failed load or layout.
        if (!m_services.sections)
            throw LayoutError("no receipt section switches");
        co_await m_services.sections->load();
        if (!self)
            co_return;
        m_paperSize = paper;
        ReceiptLayout::Options options;
        options.paper = paper;
        options.sections = m_services.sections->cashierValues();
        bytes = ReceiptLayout::build(order, options);
    } catch (const std::exception& error) {
        // A load can also fail after the provider is gone, and then there is no object left to
        // report through.
        if (!self)
            co_return;
        qCWarning(lcOrderPrinting).noquote()
            << "[PrintOrderDetails] EXCEPTION while building/sending receipt: " +
                   QString::fromUtf8(error.what());
        reportFailure(kReceiptFailedMessage, notice);
        co_return;
    }
    // Stands outside the try, so the receipt notice covers loading and building only.
    startJob(std::move(printer), std::move(bytes), paper, notice);
}

// Nothing is awaited in here, so the body runs through in one go and needs no QPointer. Unlike the
// receipt, it leaves m_paperSize as it was.
QCoro::Task<void> PrinterProvider::printKitchenDocket(
    model::OrderDataModel order, model::PrinterSoftSettings settings,
    std::optional<model::PrinterDataModel> printer, PrintNotice notice) {
    QByteArray bytes;
    try {
        bytes = DocketLayout::build(order, settings);
    } catch (const std::exception& error) {
        qCWarning(lcOrderPrinting).noquote()
            << "[PrintKitchenDocket] EXCEPTION while building/sending docket: " +
                   QString::fromUtf8(error.what());
        reportFailure(kDocketFailedMessage, notice);
        co_return;
    }
    startJob(std::move(printer), std::move(bytes), paperSizeForSoftSettings(settings), notice);
}

QCoro::Task<void> PrinterProvider::printWaiterOrderDetails(QList<model::OnlineCartItem> lines,
                                                           model::OnlineCartTotal total,
                                                           model::OnlineCartDetails details,
                                                           QString currencySign,
                                                           bool isPhoneOrder) {
    // The printer is taken now: the ticket goes where it was asked to go.
    const std::optional<model::PrinterDataModel> printer = m_selectedPrinter;
    qCDebug(lcOrderPrinting).noquote()
        << "printer printing in waiter order print: " + jsonText(total.toJson());
    qCDebug(lcOrderPrinting) << "printer printing in waiter order print:" << lines.size();
    for (const auto& line : lines)
        qCDebug(lcOrderPrinting).noquote()
            << "--------------- --------- -  ---- " + jsonText(line.toJson());

    QPointer<PrinterProvider> self(this);
    TicketLayout::Input input{.lines = lines,
                              .total = total,
                              .details = details,
                              .currencySign = currencySign,
                              .isPhoneOrder = isPhoneOrder};
    QByteArray bytes;
    try {
        // Read inside the try, so an exception from it is reported as a failed ticket.
        input.paperSizeMm = globalPaperSize();
        if (!m_services.sections)
            throw LayoutError("no receipt section switches");
        co_await m_services.sections->load();
        if (!self)
            co_return;
        input.showTotal = m_services.sections->cashierTotal();
        // Only exactly 80 selects the wide paper: 80 gives mm80, while 58, 72 or 0 all give mm58.
        m_paperSize =
            input.paperSizeMm == 80 ? printing::PaperSize::mm80 : printing::PaperSize::mm58;
        bytes = TicketLayout::build(input);
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        qCWarning(lcOrderPrinting).noquote()
            << "[PrintWaiterOrder] EXCEPTION while building ticket: " +
                   QString::fromUtf8(error.what());
        reportFailure(kTicketFailedMessage);
        co_return;
    }

    // There is no co_await between setting m_paperSize and this read, so it still holds this
    // ticket's width.
    const printing::EscPosGenerator builder(m_paperSize, kProfile);
    const bool sent = co_await printEscPos(printer, std::move(bytes), builder);
    // Phone orders stop here even when printed: their rows are not reported to the back end.
    if (!self || !sent || isPhoneOrder)
        co_return;
    // Only lines that reached the printer are marked, so a ticket that did not print is
    // printed again in full next time.
    for (const auto& line : TicketLayout::linesToPrint(lines)) {
        qCDebug(lcOrderPrinting).noquote() << "onlineCartItem: " + jsonText(line.toJson());
        const QString rowId = line.rowId;
        const QString tableNumber = details.tableNumber;
        // Rows are reported one after another, each with its own request and notice. A refused row
        // is reported inside the call and the loop moves on to the next.
        co_await setIsPrinterForAnItem(rowId, tableNumber);
        if (!self)
            co_return;
    }
}

QCoro::Task<void> PrinterProvider::setIsPrinterForAnItem(QString rowId, QString tableNumber) {
    QPointer<PrinterProvider> self(this);
    // Message and flag start as a failure, so a path that sets neither, such as an exception or an
    // unusable answer, is reported as one.
    QString message = kMarkFailedMessage;
    bool ok = false;
    try {
        const model::UserDetailsModel user = co_await userDetails();
        if (!self)
            co_return;
        if (!m_services.api)
            throw LayoutError("no back-end client");
        const QString computer = m_services.computerName ? m_services.computerName()
                                                         : platform::getDeviceInfo().computerName;
        // Computer name and POS user id joined by an underscore: "TILL1" and "7" give "TILL1_7".
        // The same value fills both device parameters.
        const QString deviceId = computer + u'_' + user.posUserId;
        api::Params query{{QStringLiteral("pos_keys"), user.posKey},
                          {QStringLiteral("merchant_id"), user.merchantId},
                          {QStringLiteral("pos_user_id"), user.posUserId},
                          {QStringLiteral("table_number"), tableNumber},
                          {QStringLiteral("device_id"), deviceId},
                          {QStringLiteral("device_uiid"), deviceId},
                          {QStringLiteral("device_platform"), QStringLiteral("ios")},
                          {QStringLiteral("code_version"), QStringLiteral("2.3")},
                          {QStringLiteral("row"), rowId}};
        const QString path = QStringLiteral("/UpdatePrintedItem");
        const api::ApiResponse response = co_await m_services.api->postQuery(path, query);
        if (!self)
            co_return;
        // The status is tested before the content, so the text of an answer with another status
        // than 200 is not shown to the user.
        if (response.hasAnswer() && response.status != 200) {
            message = kMarkStatusMessage;
        } else if (response.hasAnswer() && response.msgIsText() && response.code) {
            // Only code 1 is success. An answer with code 0 and a text shows that same text, but
            // as a failure.
            ok = *response.code == 1;
            message = response.msg;
        } else {
            // The message stays at the general failure text; the log tells an unusable answer from
            // no answer at all.
            qCWarning(lcOrderPrinting).noquote()
                << "UpdatePrintedItem failed: " +
                       (response.hasAnswer() ? QStringLiteral("an answer without a text msg and "
                                                              "a whole code")
                                             : response.errorText);
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        qCWarning(lcOrderPrinting).noquote()
            << "UpdatePrintedItem failed: " + QString::fromUtf8(error.what());
    }
    if (ok)
        m_feedback.showMsg(message, feedback::kSuccessGreen);
    else
        reportFailure(message);
    // Emitted after success and failure alike.
    emit changed();
}
