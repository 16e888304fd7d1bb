/*
 * Tests a printer's descriptive record, the enumeration of connection types and the print
 * settings. Settings run from single-quoted JSON through readSettings() into PrinterSoftSettings,
 * where unusable values fall back to defaults and the font size is limited to 1 to 8; what
 * toJson() gives must read back to the same settings. The printer record is tested in one
 * direction, from its fields to a text form.
 */
#include "single_quoted_json.h"
#include "test_registry.h"

#include "model/pdf_models/printer_data_model.h"
#include "model/pdf_models/printer_soft_settings.h"

#include <QTest>

using model::Json;
using model::MyPrinterType;
using model::PrinterDataModel;
using model::PrinterSoftSettings;

namespace {

PrinterSoftSettings readSettings(const QString& json) {
    return PrinterSoftSettings::fromJson(parse(json));
}

} // namespace

class TstPrinterRecords : public QObject {
    Q_OBJECT

private slots:
    void printerTypes() {
        // Reordering the enumerators would change these numbers, so code that keeps a type as an
        // integer would pick another one.
        QCOMPARE(int(MyPrinterType::bluetooth), 0);
        QCOMPARE(int(MyPrinterType::usb), 1);
        QCOMPARE(int(MyPrinterType::network), 2);
        QCOMPARE(model::myPrinterTypeName(MyPrinterType::usb), QStringLiteral("usb"));
        QCOMPARE(model::myPrinterTypeFullText(MyPrinterType::network),
                 QStringLiteral("MyPrinterType.network"));
        for (auto type : {MyPrinterType::bluetooth, MyPrinterType::usb, MyPrinterType::network})
            QCOMPARE(model::myPrinterTypeFromName(model::myPrinterTypeName(type)), type);
        // Names match by exact case, and an unknown or null name gives no type instead of a
        // default one.
        QCOMPARE(model::myPrinterTypeFromName(QStringLiteral("USB")), std::nullopt);
        QCOMPARE(model::myPrinterTypeFromName(QString()), std::nullopt);
    }

    void printerDiagnosticForm() {
        PrinterDataModel printer;
        printer.deviceName = QStringLiteral("TM-T20");
        printer.typePrinter = MyPrinterType::usb;
        // Unset fields are written as null and not left out. typePrinter carries the prefixed full
        // text, which differs from the short name that myPrinterTypeFromName() reads above.
        QCOMPARE(dumped(printer.toJson()),
                 QStringLiteral("{'deviceName':'TM-T20','displayName':null,'address':null,"
                                "'port':null,'state':null,'vendorId':null,'productId':null,"
                                "'typePrinter':'MyPrinterType.usb','isBle':false}"));
        QCOMPARE(printer.shownName(), QStringLiteral("TM-T20"));
        // An empty display name must not hide the device name, so shownName() still falls back to
        // it.
        printer.displayName = QString();
        QCOMPARE(printer.shownName(), QStringLiteral("TM-T20"));
        printer.displayName = QStringLiteral("Kitchen");
        printer.state = true;
        QCOMPARE(printer.shownName(), QStringLiteral("Kitchen"));
        QCOMPARE(printer.toJson()["state"], Json(true));
    }

    void softSettingsDefaults() {
        const PrinterSoftSettings settings = readSettings(QStringLiteral("{}"));
        QCOMPARE(settings, PrinterSoftSettings{});
        QCOMPARE(dumped(settings.toJson()),
                 QStringLiteral("{'auto_print':false,'auto_print_after_accepted':false,"
                                "'print_table_order_after_save':false,'print_format':'receipt',"
                                "'paper_width':'80mm','food_font_size':1}"));
        QCOMPARE(PrinterSoftSettings::fromJson(Json("not an object")), PrinterSoftSettings{});
        QCOMPARE(PrinterSoftSettings::fromJson(Json()), PrinterSoftSettings{});
    }

    // Just true, the number 1 and the text 1 switch on. The flags of PosSettingsModel also accept
    // 'yes', 'true' and 2, so one rule cannot replace the other.
    void switches_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("text 1") << "'1'" << true;
        QTest::newRow("number 1") << "1" << true;
        // JSON keeps 1.0 as a real number, so a test for the integer type alone would miss it.
        QTest::newRow("real 1.0") << "1.0" << true;
        QTest::newRow("text true") << "'true'" << false;
        QTest::newRow("text yes") << "'yes'" << false;
        QTest::newRow("text 0") << "'0'" << false;
        QTest::newRow("number 0") << "0" << false;
        QTest::newRow("number 2") << "2" << false;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("list") << "[1]" << false;
    }
    void switches() {
        QFETCH(QString, value);
        QFETCH(bool, on);
        // The same value goes under the three keys, so a key read by a different rule fails in its
        // own check below.
        const PrinterSoftSettings settings =
            readSettings(QStringLiteral("{'auto_print':%1,'auto_print_after_accepted':%1,"
                                        "'print_table_order_after_save':%1}")
                             .arg(value));
        QCOMPARE(settings.autoPrint, on);
        QCOMPARE(settings.autoPrintAfterAccepted, on);
        QCOMPARE(settings.printTableOrderAfterSave, on);
    }

    // Null and empty text take the defaults receipt and 80mm. Other values are turned into text
    // and kept, even if they are no known format or width.
    void texts_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("kitchenDocket");
        QTest::newRow("empty texts") << "{'print_format':'','paper_width':''}"
                                     << "receipt"
                                     << "80mm" << false;
        QTest::newRow("nulls") << "{'print_format':null,'paper_width':null}"
                               << "receipt"
                               << "80mm" << false;
        QTest::newRow("kitchen docket") << "{'print_format':'kitchen_docket','paper_width':'58mm'}"
                                        << "kitchen_docket"
                                        << "58mm" << true;
        // The text is not folded to lower case and isKitchenDocket() compares exactly, so this
        // spelling counts as another format.
        QTest::newRow("capitals kept") << "{'print_format':'Kitchen_Docket'}"
                                       << "Kitchen_Docket"
                                       << "80mm" << false;
        QTest::newRow("blanks kept") << "{'paper_width':' 72mm '}"
                                     << "receipt"
                                     << " 72mm " << false;
        QTest::newRow("paper as number") << "{'paper_width':58}"
                                         << "receipt"
                                         << "58" << false;
        QTest::newRow("format as boolean") << "{'print_format':true}"
                                           << "true"
                                           << "80mm" << false;
    }
    void texts() {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(QString, paper);
        QFETCH(bool, kitchenDocket);
        const PrinterSoftSettings settings = readSettings(input);
        QCOMPARE(settings.printFormat, format);
        QCOMPARE(settings.paperWidth, paper);
        QCOMPARE(settings.isKitchenDocket(), kitchenDocket);
    }

    // The size is read as a whole number and then limited to 1 to 8. Unreadable input gives the
    // default 1, which equals the lower limit.
    void fontSize_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("size");
        QTest::newRow("0 clamps to 1") << "0" << 1;
        QTest::newRow("9 clamps to 8") << "9" << 8;
        QTest::newRow("8") << "8" << 8;
        QTest::newRow("text 5") << "'5'" << 5;
        QTest::newRow("text with blanks") << "' 5 '" << 5;
        // Text has to be a whole number, so '5.0' gives the default, while the JSON number 5.9
        // below is truncated to 5.
        QTest::newRow("text 5.0") << "'5.0'" << 1;
        QTest::newRow("text hex") << "'0x3'" << 3;
        QTest::newRow("text word") << "'abc'" << 1;
        QTest::newRow("real 5.9") << "5.9" << 5;
        // Truncation gives 0, which the lower limit lifts to 1.
        QTest::newRow("real -0.5") << "-0.5" << 1;
        QTest::newRow("-3") << "-3" << 1;
        QTest::newRow("boolean") << "true" << 1;
        QTest::newRow("null") << "null" << 1;
        // The number does not fit in 64 bits, yet it ends at the upper limit 8 and not at the
        // default. The same digits as text, in the last row, cannot be converted and give 1.
        QTest::newRow("huge whole") << "99999999999999999999" << 8;
        QTest::newRow("huge negative") << "-99999999999999999999" << 1;
        QTest::newRow("huge real") << "1e300" << 8;
        QTest::newRow("huge text") << "'99999999999999999999'" << 1;
    }
    void fontSize() {
        QFETCH(QString, value);
        QFETCH(int, size);
        QCOMPARE(readSettings(QStringLiteral("{'food_font_size':%1}").arg(value)).foodFontSize,
                 size);
    }

    void roundTrip() {
        // Values such as true and 4 differ from the defaults false and 1, so a key lost in writing
        // would show up after reading.
        const PrinterSoftSettings settings{
            true, false, true, PrinterSoftSettings::kKitchenDocket, PrinterSoftSettings::kPaper58,
            4};
        QCOMPARE(PrinterSoftSettings::fromJson(settings.toJson()), settings);
        // Out-of-range values written by the dialog are normalised when read.
        const PrinterSoftSettings odd{false, false, false, QString(), QString(), 12};
        // 12 is cut to 8 and the null texts become the defaults. The extra parentheses keep the
        // commas inside the braces from splitting the macro arguments.
        QCOMPARE(PrinterSoftSettings::fromJson(odd.toJson()),
                 (PrinterSoftSettings{false, false, false, "receipt", "80mm", 8}));
    }
};

POS_TEST_CLASS(TstPrinterRecords)
#include "tst_printer_records.moc"
