#pragma once

#include "model/load_cart_details_model.h"
#include "model/order_data_model.h"
#include "model/order_total_model.h"
#include "model/pdf_models/printer_soft_settings.h"
#include "printing/capability_profile.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <stdexcept>

// The printouts of an order, each a pure function from its records to one ESC/POS byte stream
// (without the feed and cut, which the print job adds for the printer's kind). A layout that
// cannot be built throws (LayoutError, or printing::EscPosError from the builder); nothing is
// printed then.

class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "58mm" gives the 58 mm layout; every other width, "72mm" included, the 80 mm one.
printing::PaperSize paperSizeForSoftSettings(const model::PrinterSoftSettings& settings);

// The customer receipt.
struct ReceiptLayout {
    struct Options {
        printing::PaperSize paper = printing::PaperSize::mm80;
        // The cashier section switches by key ("cashierTotal", ...); a key not there prints.
        QHash<QString, bool> sections;
        // Stands in for a creation or delivery date that is missing or unreadable.
        QDateTime now = QDateTime::currentDateTime();
    };
    // Throws LayoutError for an order without a header, an order line group without items and
    // a money text without a separator.
    static QByteArray build(const model::OrderDataModel& order, const Options& options);
};

// The kitchen docket: its width and the size of the food lines come from the printer's settings.
struct DocketLayout {
    static QByteArray build(const model::OrderDataModel& order,
                            const model::PrinterSoftSettings& settings);
    // foodFontSize limited to 1..8.
    static int foodTextSize(const model::PrinterSoftSettings& settings);
};

// The ticket of a table order or a phone order: the cart lines not printed yet.
struct TicketLayout {
    struct Input {
        QList<model::OnlineCartItem> lines;
        model::OnlineCartTotal total;
        model::OnlineCartDetails details;
        QString currencySign;
        bool isPhoneOrder = false;
        int paperSizeMm = 80;  // the global setting: 80 gives 80 mm, anything else 58 mm
        bool showTotal = true; // the cashier "Total" switch; phone orders only
    };
    static QByteArray build(const Input& input);
    // The lines the ticket prints: those not printed yet, in order.
    static QList<model::OnlineCartItem> linesToPrint(const QList<model::OnlineCartItem>& lines);
    // True when any line of the cart carries an earlier print's mark.
    static bool isEdited(const QList<model::OnlineCartItem>& lines);
};
