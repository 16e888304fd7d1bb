#pragma once

#include "model/json_read.h"

#include <QString>

namespace model {

// What one POS user wants of one saved printer. PrinterSoftSettings{} are the defaults, which a
// printer without stored settings uses and which fromJson gives for an empty object.
struct PrinterSoftSettings {
    static inline const QString kReceipt = QStringLiteral("receipt");
    static inline const QString kKitchenDocket = QStringLiteral("kitchen_docket");
    static inline const QString kPaper58 = QStringLiteral("58mm");
    static inline const QString kPaper72 = QStringLiteral("72mm");
    static inline const QString kPaper80 = QStringLiteral("80mm");
    static constexpr int kMinFoodFontSize = 1;
    static constexpr int kMaxFoodFontSize = 8;

    bool autoPrint = false;                // print each new online order automatically
    bool autoPrintAfterAccepted = false;   // print an online order once it is accepted
    bool printTableOrderAfterSave = false; // print the ticket when a table order is saved
    QString printFormat = kReceipt;        // "receipt" or "kitchen_docket" (other texts kept as is)
    QString paperWidth = kPaper80;         // "58mm", "72mm" or "80mm" (other texts kept as is)
    int foodFontSize = 1;                  // kitchen-docket food line size, 1 to 8

    // Lenient: never throws. Switches are on only for true, "1" or the number 1; empty texts take
    // their defaults; the font size is read as a whole number (1 when unreadable) and clamped to
    // 1..8. A value that is not an object gives the defaults.
    static PrinterSoftSettings fromJson(const Json& json);

    // Exactly six keys: auto_print, auto_print_after_accepted, print_table_order_after_save
    // (booleans), print_format, paper_width (texts), food_font_size (integer).
    Json toJson() const;

    // Printing makes a kitchen docket for exactly "kitchen_docket" and a receipt for anything else.
    bool isKitchenDocket() const { return printFormat == kKitchenDocket; }

    bool operator==(const PrinterSoftSettings&) const = default;
};

} // namespace model
