#include "cups_sandbox.h"
#include "escpos_decoder.h"
#include "printer_fixture.h"
#include "test_registry.h"

#include "data/printer_settings_store.h"
#include "platform/preference_store.h"
#include "printing/printer_host.h"
#include "ui/loading_view.h"
#include "view/printers/cashier_printer_settings.h"
#include "view/printers/manage_printers.h"
#include "view/printers/printer_attach.h"
#include "view/printers/printer_settings_dialog.h"

#include <SQLiteCpp/Statement.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

using feedback::Sound;
using model::MyPrinterType;
using model::PrinterDataModel;
using model::PrinterSoftSettings;
using printertest::await;
using printertest::PrinterFixture;
using testsupport::EscPosDecoder;
using view::PrinterAttach;


namespace {

void shoot(QWidget& page, const QString& name, int width, int height = 800) {
    page.resize(width, height);
    page.show();
    QCoreApplication::processEvents();
    QTest::qWait(50);
    const QString path = printertest::screenshotDir() + QLatin1Char('/') + name;
    QVERIFY2(page.grab().save(path), qPrintable(path));
}

std::unique_ptr<PrinterAttach> addPrinterPage(PrinterFixture& f) {
    auto page = std::make_unique<PrinterAttach>(f.printers.get(), f.printerSettings.get(),
                                                f.appSettings.get(), &f.feedback, nullptr,
                                                std::function<void()>{});
    page->resize(1280, 800);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        qWarning("the page was not shown");
    return page;
}

std::unique_ptr<view::ManagePrinters> savedPrintersPage(PrinterFixture& f) {
    auto page = std::make_unique<view::ManagePrinters>(
        f.printers.get(), f.appSettings.get(), &f.feedback, nullptr, std::function<void()>{});
    page->resize(1280, 800);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        qWarning("the page was not shown");
    return page;
}

// Types a network printer into the Wifi form and saves it.
void enter(PrinterAttach& page, const QString& name, const QString& host) {
    page.nameField()->setText(name);
    page.hostField()->setText(host);
    QTest::mouseClick(page.savePrinterButton(), Qt::LeftButton);
}

QString storedSoftSettings() {
    return platform::PreferenceStore::instance()
        .getString(QString::fromLatin1(PrinterSettingsStore::kPreferenceKey))
        .value_or(QString());
}

qint64 settingsRows(PrinterFixture& f, const char* key) {
    SQLite::Statement st(f.sqlite(), "SELECT COUNT(*) FROM settings WHERE key = ?");
    st.bind(1, key);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

// A save that ends once *release is set and the gate's name changes.
QCoro::Task<void> heldUntil(const bool* release, QObject* gate) {
    while (!*release)
        co_await qCoro(gate, &QObject::objectNameChanged);
}

} // namespace

class AddPrinterPageTest : public QObject {
    Q_OBJECT
private slots:
    // A refusal names its field; nothing is saved and nothing is connected to.
    void formRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("error");
        const QString invalid = printing::checkPrinterHost(QStringLiteral("x y")).error;
        QTest::newRow("no name") << "  "
                                 << "10.0.0.5" << PrinterAttach::kNameRequired;
        QTest::newRow("no host") << "Bar"
                                 << " "
                                 << "Host or IP address is required.";
        QTest::newRow("scheme") << "Bar"
                                << "http://10.0.0.5" << invalid;
        QTest::newRow("port") << "Bar"
                              << "10.0.0.5:9100" << invalid;
        QTest::newRow("blank inside") << "Bar"
                                      << "bad host" << invalid;
    }
    void formRefusals() {
        QFETCH(QString, name);
        QFETCH(QString, host);
        QFETCH(QString, error);
        PrinterFixture f;
        auto page = addPrinterPage(f);
        QVERIFY(page->networkForm()->isVisible());
        enter(*page, name, host);
        QCOMPARE(page->formError(), error);
        QTest::qWait(20);
        QVERIFY(f.stored().isEmpty());
        QVERIFY(f.printers->devices().isEmpty());
        QVERIFY(!f.printers->selectedPrinter().has_value());
        QVERIFY(f.targets.isEmpty());
        QVERIFY(f.fakePrinter.connections().isEmpty());
    }

    // The printer entered in the form is saved and selected, and its test ticket reaches it on
    // the raw printing port.
    void enteredPrinterPrintsTheTestTicket_data() {
        QTest::addColumn<int>("globalPaperSize");
        QTest::addColumn<QString>("firstRule");
        QTest::newRow("80 mm paper: 42 dashes") << 80 << QString(42, u'-');
        QTest::newRow("58 mm paper: a full line") << 58 << QString(48, u'-');
    }
    void enteredPrinterPrintsTheTestTicket() {
        QFETCH(int, globalPaperSize);
        QFETCH(QString, firstRule);
        PrinterFixture f;
        QVERIFY2(f.fakePrinter.isReady(), qPrintable(f.fakePrinter.error()));
        LocalDatabase::savePaperSize(globalPaperSize);
        auto page = addPrinterPage(f);
        enter(*page, QStringLiteral("Counter"), QStringLiteral(" 127.0.0.1 "));
        QTRY_COMPARE(page->rowCount(), 1);
        QTRY_COMPARE(page->rowMark(0), PrinterAttach::RowMark::Saved);
        QCOMPARE(page->rowTitle(0), QStringLiteral("Counter"));
        QCOMPARE(page->formError(), QString());
        const QList<PrinterDataModel> stored = f.stored();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().typePrinter, MyPrinterType::network);
        QCOMPARE(stored.first().address, std::optional<QString>(QStringLiteral("127.0.0.1")));
        QCOMPARE(f.printers->selectedPrinter()->deviceName, QStringLiteral("Counter"));

        QVERIFY(page->testButton(0) && page->testButton(0)->isEnabled());
        QTest::mouseClick(page->testButton(0), Qt::LeftButton);
        QTRY_COMPARE(f.fakePrinter.closedConnections(), 1);
        QCOMPARE(f.targets.size(), 1);
        QCOMPARE(f.targets.first().port, quint16(9100));
        QCOMPARE(f.targets.first().address, QStringLiteral("127.0.0.1"));

        const QByteArray bytes = f.fakePrinter.connections().first();
        QCOMPARE(EscPosDecoder::lines(bytes).mid(0, 5),
                 (QStringList{QStringLiteral("Test Print"), QStringLiteral("Product 1"),
                              QStringLiteral("Product 2"), firstRule, QString(48, u'-')}));
        const QStringList commands = EscPosDecoder::commands(bytes);
        QVERIFY2(commands.first().startsWith(QStringLiteral("ESC t ")),
                 qPrintable(commands.first()));
        QCOMPARE(
            commands.mid(commands.size() - 8),
            (QStringList{"ESC p 48 51 48", "ESC d 2", "LF", "LF", "LF", "LF", "LF", "GS V 48"}));
        for (const auto& item : EscPosDecoder::decode(bytes)) {
            if (item.kind == testsupport::EscPosItem::Kind::Text && item.text == "Test Print")
                QCOMPARE(item.align, 1);
        }
        QTRY_COMPARE(f.feedback.lastMessage(), PrinterProvider::kSentMessage);
    }

    // The entered printer stays selected but unsaved when the store refuses it.
    void failedSaveLeavesTheRowUnsaved() {
        PrinterFixture f;
        f.sqlite().exec("CREATE TRIGGER refuse BEFORE INSERT ON printers BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END;");
        auto page = addPrinterPage(f);
        enter(*page, QStringLiteral("Bar"), QStringLiteral("10.0.0.9"));
        QTRY_COMPARE(f.feedback.lastMessage(), PrinterProvider::kSaveFailedMessage);
        QCOMPARE(f.feedback.messages.last().color, feedback::kDefaultRed);
        QTRY_COMPARE(page->rowCount(), 1);
        QCOMPARE(page->rowMark(0), PrinterAttach::RowMark::Check);
        QVERIFY(f.stored().isEmpty());
        // The typed values stay for another try.
        QCOMPARE(page->nameField()->text(), QStringLiteral("Bar"));
        QVERIFY(f.targets.isEmpty());
    }

    // The kind choice empties the list and the selection; USB lists the installed printers,
    // whose test ticket goes through the scheduler.
    void kindSwitchAndInstalledPrinters() {
        CupsSandbox cups;
        const bool haveCups = cups.start();
        PrinterFixture f;
        auto page = addPrinterPage(f);
        enter(*page, QStringLiteral("Bar"), QStringLiteral("10.0.0.9"));
        QTRY_COMPARE(page->rowCount(), 1);
        QVERIFY(f.printers->selectedPrinter().has_value());

        page->kindChoice()->setCurrentIndex(0);
        emit page->kindChoice()->activated(0);
        QCOMPARE(f.printers->defaultPrinterType(), MyPrinterType::usb);
        QVERIFY(!f.printers->selectedPrinter().has_value());
        QVERIFY(!page->networkForm()->isVisible());
        if (!haveCups) {
            QCOMPARE(page->rowCount(), 0);
            QSKIP(qPrintable(cups.whyNot()));
        }
        QTRY_COMPARE(page->rowCount(), 1);
        QCOMPARE(page->rowTitle(0), CupsSandbox::queueName());
        QCOMPARE(page->rowMark(0), PrinterAttach::RowMark::None);
        QVERIFY(page->testButton(0) && !page->testButton(0)->isEnabled());

        QTest::mouseClick(page->row(0), Qt::LeftButton, {}, QPoint(60, 10));
        QTRY_COMPARE(page->rowMark(0), PrinterAttach::RowMark::Saved);
        QTRY_VERIFY(page->testButton(0) && page->testButton(0)->isEnabled());
        QTest::mouseClick(page->testButton(0), Qt::LeftButton);
        QFile output(cups.outputPath());
        QTRY_VERIFY_WITH_TIMEOUT(output.exists(), 15000);
        QVERIFY(output.open(QIODevice::ReadOnly));
        QCOMPARE(EscPosDecoder::lines(output.readAll()).mid(0, 3),
                 (QStringList{"Test Print", "Product 1", "Product 2"}));
    }

    void screenshots() {
        PrinterFixture f;
        auto page = addPrinterPage(f);
        enter(*page, QStringLiteral("Kitchen printer"), QStringLiteral("192.168.1.50"));
        QTRY_COMPARE(page->rowMark(0), PrinterAttach::RowMark::Saved);
        page->nameField()->setText(QStringLiteral("Bar"));
        page->hostField()->setText(QStringLiteral("http://10.0.0.5"));
        QTest::mouseClick(page->savePrinterButton(), Qt::LeftButton);
        shoot(*page, QStringLiteral("add-printer-desktop.png"), 1280);
        shoot(*page, QStringLiteral("add-printer-phone.png"), 400);
    }
};

class SavedPrintersPageTest : public QObject {
    Q_OBJECT
private slots:
    void title_data() {
        QTest::addColumn<std::optional<QString>>("tag");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("title");
        QTest::newRow("tag and device") << std::optional<QString>("Kitchen") << "Counter 1"
                                        << "Kitchen (Counter 1)";
        QTest::newRow("both trimmed") << std::optional<QString>(" Bar ") << " Till "
                                      << "Bar (Till)";
        QTest::newRow("no tag: device as stored") << std::optional<QString>() << " Counter 1 "
                                                  << " Counter 1 ";
        QTest::newRow("blank tag: device as stored")
            << std::optional<QString>("   ") << "Counter 1 "
            << "Counter 1 ";
        QTest::newRow("blank device: tag alone") << std::optional<QString>("Kitchen") << "  "
                                                 << "Kitchen";
    }
    void title() {
        QFETCH(std::optional<QString>, tag);
        QFETCH(QString, deviceName);
        QFETCH(QString, title);
        PrinterDataModel printer;
        printer.deviceName = deviceName;
        printer.displayName = tag;
        QCOMPARE(view::printerTitle(printer), title);
    }

    void emptyList() {
        PrinterFixture f;
        auto page = savedPrintersPage(f);
        QVERIFY(page->showsEmptyText());
        QCOMPARE(page->rowCount(), 0);
    }

    // The tag is stored trimmed, a blank one as none; Enter saves like the button.
    void tag_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("title");
        QTest::newRow("Save") << false << " Kitchen " << std::optional<QString>("Kitchen")
                              << "Kitchen (Counter 1)";
        QTest::newRow("Enter") << true << "Kitchen" << std::optional<QString>("Kitchen")
                               << "Kitchen (Counter 1)";
        QTest::newRow("blanks clear it")
            << false << "   " << std::optional<QString>() << "Counter 1";
    }
    void tag() {
        QFETCH(bool, byEnter);
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, title);
        PrinterFixture f;
        LocalDatabase::savePrinterForASpecificUser(
            printertest::kPosUserId,
            printertest::networkPrinter(QStringLiteral("Counter 1"), QStringLiteral("10.0.0.5")));
        LocalDatabase::updatePrinterDisplayName(printertest::kPosUserId,
                                                QStringLiteral("Counter 1"), QStringLiteral("Old"));
        auto page = savedPrintersPage(f);
        QTRY_COMPARE(page->rowCount(), 1);
        QCOMPARE(page->rowTitle(0), QStringLiteral("Old (Counter 1)"));
        QTest::mouseClick(page->editButton(0), Qt::LeftButton);
        QTRY_VERIFY(page->tagDialog() && page->tagDialog()->isVisible());
        view::PrinterTagDialog* dialog = page->tagDialog();
        QCOMPARE(dialog->introText(),
                 QStringLiteral("Friendly name for \"Counter 1\" (shown in Send to Printer "
                                "dialog)"));
        QCOMPARE(dialog->tagField()->text(), QStringLiteral("Old"));
        dialog->tagField()->setText(typed);
        if (byEnter)
            QTest::keyClick(dialog->tagField(), Qt::Key_Return);
        else
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->tagDialog());
        QCOMPARE(f.stored().first().displayName, stored);
        QTRY_COMPARE(page->rowTitle(0), title);
    }

    // A tag the store refuses leaves the dialog open with what was typed.
    void failedTagKeepsTheDialog() {
        PrinterFixture f;
        LocalDatabase::savePrinterForASpecificUser(
            printertest::kPosUserId,
            printertest::networkPrinter(QStringLiteral("Bar"), QStringLiteral("10.0.0.5")));
        f.sqlite().exec("CREATE TRIGGER refuse BEFORE UPDATE ON printers BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END;");
        auto page = savedPrintersPage(f);
        QTRY_COMPARE(page->rowCount(), 1);
        page->showEditTagDialog(f.printers->savedPrinters().first());
        QVERIFY(page->tagDialog());
        page->tagDialog()->tagField()->setText(QStringLiteral("Kitchen"));
        QTest::mouseClick(page->tagDialog()->saveButton(), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(page->tagDialog() && page->tagDialog()->isVisible());
        QCOMPARE(page->tagDialog()->tagField()->text(), QStringLiteral("Kitchen"));
        QCOMPARE(f.stored().first().displayName, std::optional<QString>());
    }

    // A removal the store refuses is told, and the row comes back.
    void failedDeleteBringsTheRowBack() {
        PrinterFixture f;
        for (const char* name : {"A", "B", "C"})
            LocalDatabase::savePrinterForASpecificUser(
                printertest::kPosUserId,
                printertest::networkPrinter(QString::fromLatin1(name), QStringLiteral("10.0.0.5")));
        f.sqlite().exec("CREATE TRIGGER refuse BEFORE DELETE ON printers BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END;");
        auto page = savedPrintersPage(f);
        QTRY_COMPARE(page->rowCount(), 3);
        QTest::mouseClick(page->deleteButton(1), Qt::LeftButton);
        QCOMPARE(f.feedback.lastMessage(), view::ManagePrinters::kDeleteFailedMessage);
        QCOMPARE(f.feedback.messages.last().color, feedback::kDefaultRed);
        QTRY_COMPARE(page->rowCount(), 3);
        QCOMPARE(page->rowTitle(1), QStringLiteral("B"));
        QCOMPARE(f.stored().size(), 3);

        f.sqlite().exec("DROP TRIGGER refuse;");
        QTest::mouseClick(page->deleteButton(1), Qt::LeftButton);
        QTRY_COMPARE(page->rowCount(), 2);
        QCOMPARE(f.stored().size(), 2);
        QCOMPARE(f.feedback.messages.size(), 1);
    }

    // Deleting leaves the printer's settings stored: saving the same device again brings them
    // back, without the tag.
    void deleteThenSaveAgain() {
        PrinterFixture f;
        auto add = addPrinterPage(f);
        enter(*add, QStringLiteral("Counter 1"), QStringLiteral("10.0.0.5"));
        QTRY_COMPARE(add->rowMark(0), PrinterAttach::RowMark::Saved);
        LocalDatabase::updatePrinterDisplayName(
            printertest::kPosUserId, QStringLiteral("Counter 1"), QStringLiteral("Kitchen"));
        PrinterSoftSettings docket;
        docket.printFormat = PrinterSoftSettings::kKitchenDocket;
        docket.autoPrint = true;
        PrinterSettingsStore::instance().save(printertest::kPosUserId, QStringLiteral("Counter 1"),
                                              docket);

        auto saved = savedPrintersPage(f);
        QTRY_COMPARE(saved->rowTitle(0), QStringLiteral("Kitchen (Counter 1)"));
        QTest::mouseClick(saved->deleteButton(0), Qt::LeftButton);
        QCOMPARE(saved->rowCount(), 0);
        QVERIFY(saved->showsEmptyText());
        QVERIFY(f.stored().isEmpty());

        enter(*add, QStringLiteral("Counter 1"), QStringLiteral("10.0.0.5"));
        QTRY_COMPARE(f.stored().size(), 1);
        saved.reset();
        saved = savedPrintersPage(f);
        QTRY_COMPARE(saved->rowTitle(0), QStringLiteral("Counter 1"));
        QTest::mouseClick(saved->settingsButton(0), Qt::LeftButton);
        QVERIFY(saved->settingsDialog());
        QCOMPARE(saved->settingsDialog()->editedSettings(), docket);
    }

    void screenshots() {
        PrinterFixture f;
        LocalDatabase::savePrinterForASpecificUser(
            printertest::kPosUserId,
            printertest::networkPrinter(QStringLiteral("Counter 1"), QStringLiteral("10.0.0.5")));
        LocalDatabase::updatePrinterDisplayName(
            printertest::kPosUserId, QStringLiteral("Counter 1"), QStringLiteral("Kitchen"));
        LocalDatabase::savePrinterForASpecificUser(
            printertest::kPosUserId,
            printertest::networkPrinter(QStringLiteral("Bar printer"), QStringLiteral("10.0.0.6")));
        auto page = savedPrintersPage(f);
        QTRY_COMPARE(page->rowCount(), 2);
        shoot(*page, QStringLiteral("saved-printers-desktop.png"), 1280);
        shoot(*page, QStringLiteral("saved-printers-phone.png"), 400);
        page->resize(1280, 800);
        QTest::mouseClick(page->settingsButton(0), Qt::LeftButton);
        QVERIFY(page->settingsDialog());
        QTest::qWait(50);
        const QString path =
            printertest::screenshotDir() + QStringLiteral("/printer-settings-dialog.png");
        QVERIFY(page->settingsDialog()->grab().save(path));
    }
};

class PrinterSettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // What is stored reads back into the dialog; unreadable values show their defaults.
    void readBack_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("font");
        QTest::addColumn<bool>("autoPrint");
        QTest::newRow("never saved") << QString() << "receipt"
                                     << "80mm" << 1 << false;
        QTest::newRow("as stored")
            << R"({"auto_print":true,"print_format":"kitchen_docket","paper_width":"72mm","food_font_size":3})"
            << "kitchen_docket"
            << "72mm" << 3 << true;
        QTest::newRow("unknown width shows 80mm") << R"({"paper_width":"100mm"})"
                                                  << "receipt"
                                                  << "80mm" << 1 << false;
        QTest::newRow("font 12 reads 8") << R"({"food_font_size":12})"
                                         << "receipt"
                                         << "80mm" << 8 << false;
        QTest::newRow("font not a number reads 1") << R"({"food_font_size":"abc","auto_print":"1"})"
                                                   << "receipt"
                                                   << "80mm" << 1 << true;
        QTest::newRow("unknown format reads receipt")
            << R"({"print_format":"label","auto_print":"yes"})"
            << "receipt"
            << "80mm" << 1 << false;
    }
    void readBack() {
        QFETCH(QString, entry);
        QFETCH(QString, format);
        QFETCH(QString, width);
        QFETCH(int, font);
        QFETCH(bool, autoPrint);
        PrinterFixture f;
        LocalDatabase::savePrinterForASpecificUser(
            printertest::kPosUserId,
            printertest::networkPrinter(QStringLiteral("Bar"), QStringLiteral("10.0.0.5")));
        const QString other = QStringLiteral(R"("other::Till":{"auto_print":true,"x":1})");
        const QString all = entry.isEmpty() ? QStringLiteral("{") + other + QStringLiteral("}")
                                            : QStringLiteral(R"({"501::Bar":)") + entry +
                                                  QStringLiteral(",") + other + QStringLiteral("}");
        platform::PreferenceStore::instance().setString(
            QString::fromLatin1(PrinterSettingsStore::kPreferenceKey), all);

        auto page = savedPrintersPage(f);
        QTRY_COMPARE(page->rowCount(), 1);
        QTest::mouseClick(page->settingsButton(0), Qt::LeftButton);
        view::PrinterSettingsDialog* dialog = page->settingsDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Settings for Bar"));
        QCOMPARE(dialog->formatChoice()->currentData().toString(), format);
        QCOMPARE(dialog->paperWidthChoice()->currentText(), width);
        QCOMPARE(dialog->foodFontSizeChoice()->currentData().toInt(), font);
        QCOMPARE(dialog->autoPrintSwitch()->isChecked(), autoPrint);

        // Save replaces this printer's entry only.
        dialog->formatChoice()->setCurrentIndex(1);
        dialog->printTableOrderAfterSaveSwitch()->setChecked(true);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->settingsDialog());
        const model::Json stored = model::Json::parse(storedSoftSettings().toStdString());
        QCOMPARE(QString::fromStdString(stored["other::Till"].dump()),
                 QStringLiteral(R"({"auto_print":true,"x":1})"));
        const PrinterSoftSettings back =
            PrinterSettingsStore::instance().get(printertest::kPosUserId, QStringLiteral("Bar"));
        QCOMPARE(back.printFormat, PrinterSoftSettings::kKitchenDocket);
        QVERIFY(back.printTableOrderAfterSave);
        QCOMPARE(back.paperWidth, width);
        QCOMPARE(back.foodFontSize, font);
    }

    // A store that cannot be written unlocks the dialog with the values as edited.
    void failedStoreUnlocks() {
        PrinterFixture f;
        LocalDatabase::savePrinterForASpecificUser(
            printertest::kPosUserId,
            printertest::networkPrinter(QStringLiteral("Bar"), QStringLiteral("10.0.0.5")));
        auto page = savedPrintersPage(f);
        QTRY_COMPARE(page->rowCount(), 1);
        QTest::mouseClick(page->settingsButton(0), Qt::LeftButton);
        view::PrinterSettingsDialog* dialog = page->settingsDialog();
        QVERIFY(dialog);
        dialog->paperWidthChoice()->setCurrentIndex(0);
        dialog->autoPrintSwitch()->setChecked(true);

        // The preference folder becomes a plain file: nothing can be written there.
        const QString folder =
            QFileInfo(platform::PreferenceStore::instance().filePath()).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QFile blocker(folder);
        QVERIFY2(blocker.open(QIODevice::WriteOnly), qPrintable(folder + blocker.errorString()));
        blocker.close();

        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(f.feedback.lastMessage(), view::PrinterSettingsDialog::kSaveFailedMessage);
        QCOMPARE(f.feedback.messages.last().color, feedback::kDefaultRed);
        QVERIFY(page->settingsDialog() && dialog->isVisible());
        QVERIFY(!dialog->isSaving());
        QVERIFY(dialog->saveButton()->isEnabled());
        QVERIFY(dialog->formatChoice()->isEnabled());
        QCOMPARE(dialog->saveButton()->text(), QStringLiteral("Save"));
        QCOMPARE(dialog->paperWidthChoice()->currentText(), QStringLiteral("58mm"));
        QVERIFY(dialog->autoPrintSwitch()->isChecked());

        QVERIFY(QFile::remove(folder));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->settingsDialog());
        QCOMPARE(PrinterSettingsStore::instance()
                     .get(printertest::kPosUserId, QStringLiteral("Bar"))
                     .paperWidth,
                 QStringLiteral("58mm"));
    }

    // While the save runs the dialog is locked; a second Save writes nothing.
    void secondSaveWhileSavingWritesNothing() {
        PrinterFixture f;
        QList<PrinterSoftSettings> saves;
        bool release = false;
        QObject gate;
        view::PrinterSettingsDialog dialog(
            QStringLiteral("Bar"), PrinterSoftSettings{},
            [&](PrinterSoftSettings settings) {
                saves.append(settings);
                return heldUntil(&release, &gate);
            },
            &f.feedback);
        dialog.open();
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        dialog.save();
        QCOMPARE(saves.size(), 1);
        QVERIFY(dialog.isSaving());
        QVERIFY(dialog.saveSpinner()->isVisible());
        QCOMPARE(dialog.saveSpinner()->size(), QSize(18, 18));
        QVERIFY(dialog.saveButton()->text().isEmpty());
        QVERIFY(!dialog.formatChoice()->isEnabled());
        QVERIFY(!dialog.autoPrintSwitch()->isEnabled());
        dialog.reject();
        QVERIFY(dialog.isVisible());

        release = true;
        gate.setObjectName(QStringLiteral("go"));
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(saves.size(), 1);
    }
};

class ReceiptSettingsPageTest : public QObject {
    Q_OBJECT
private slots:
    void loadsThenShowsAllOn() {
        PrinterFixture f;
        view::CashierPrinterSettings page(f.printerSettings.get(), &f.feedback, nullptr, {});
        page.resize(1280, 800);
        page.show();
        QVERIFY(page.showsSpinner());
        QCOMPARE(page.rowCount(), 0);
        QTRY_VERIFY(!page.showsSpinner());
        QCOMPARE(page.rowCount(), 16);
        for (const auto& row : view::CashierPrinterSettings::rows()) {
            QVERIFY2(page.segment(row.key, true)->property("selected").toBool(),
                     qPrintable(row.key));
            QVERIFY(!page.segment(row.key, false)->property("selected").toBool());
        }
    }

    // "Off" stores at once; pressing the segment already selected does nothing.
    void pressSegments() {
        PrinterFixture f;
        view::CashierPrinterSettings page(f.printerSettings.get(), &f.feedback, nullptr, {});
        page.resize(1280, 800);
        page.show();
        QTRY_COMPARE(page.rowCount(), 16);
        const QString total = QStringLiteral("isTotalToBePrintedForCashier");
        QTest::mouseClick(page.segment(total, false), Qt::LeftButton);
        QTRY_COMPARE(settingsRows(f, "isTotalToBePrintedForCashier"), 1);
        QVERIFY(!LocalDatabase::getIsTotalToBePrintedForCashier());
        QCOMPARE(f.feedback.sounds, QList<Sound>{Sound::Button});
        QVERIFY(page.segment(total, false)->property("selected").toBool());
        QVERIFY(!f.printerSettings->cashierTotal());

        QTest::mouseClick(page.segment(QStringLiteral("isTaxToBePrintedForCashier"), true),
                          Qt::LeftButton);
        QCOMPARE(settingsRows(f, "isTaxToBePrintedForCashier"), 0);
        QCOMPARE(f.feedback.sounds.size(), 1);
    }

    // Below 650 pixels a list, from 650 a grid filled row by row; the same rows either way.
    void layoutByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("grid");
        QTest::newRow("649: list") << 649 << false;
        QTest::newRow("650: grid") << 650 << true;
    }
    void layoutByWidth() {
        QFETCH(int, width);
        QFETCH(bool, grid);
        PrinterFixture f;
        view::CashierPrinterSettings page(f.printerSettings.get(), &f.feedback, nullptr, {});
        page.resize(width, 800);
        page.show();
        QTRY_COMPARE(page.rowCount(), 16);
        QCOMPARE(page.isGrid(), grid);
        QStringList labels;
        for (int i = 0; i < page.rowCount(); ++i)
            labels.append(page.rowLabel(i));
        QStringList expected;
        for (const auto& row : view::CashierPrinterSettings::rows())
            expected.append(row.label);
        QCOMPARE(labels, expected);
        QCOMPARE(labels.at(13), QStringLiteral("Total"));
        QCoreApplication::processEvents();
        const QPoint first = page.rowWidget(0)->mapTo(&page, QPoint());
        const QPoint second = page.rowWidget(1)->mapTo(&page, QPoint());
        const QPoint third = page.rowWidget(2)->mapTo(&page, QPoint());
        if (grid) {
            QCOMPARE(second.y(), first.y());
            QVERIFY(second.x() > first.x());
            QCOMPARE(third.x(), first.x());
            QVERIFY(third.y() > first.y());
            const QSize tile = page.rowWidget(0)->size();
            QVERIFY2(qAbs(tile.width() - 10 * tile.height()) <= 12,
                     qPrintable(QStringLiteral("%1x%2").arg(tile.width()).arg(tile.height())));
        } else {
            QCOMPARE(second.x(), first.x());
            QVERIFY(second.y() > first.y());
        }
        // Crossing the breakpoint rebuilds the other layout.
        page.resize(grid ? 649 : 650, 800);
        QTRY_COMPARE(page.isGrid(), !grid);
        QCOMPARE(page.rowCount(), 16);
    }

    void screenshots() {
        PrinterFixture f;
        LocalDatabase::saveIsTotalToBePrintedForCashier(false);
        LocalDatabase::saveIsPointsToBePrintedForCashier(false);
        view::CashierPrinterSettings page(f.printerSettings.get(), &f.feedback, nullptr, {});
        page.resize(1280, 800);
        page.show();
        QTRY_COMPARE(page.rowCount(), 16);
        shoot(page, QStringLiteral("receipt-print-settings-desktop.png"), 1280);
        shoot(page, QStringLiteral("receipt-print-settings-phone.png"), 400);
    }
};

POS_TEST_CLASS(AddPrinterPageTest)
POS_TEST_CLASS(SavedPrintersPageTest)
POS_TEST_CLASS(PrinterSettingsDialogTest)
POS_TEST_CLASS(ReceiptSettingsPageTest)
#include "tst_printer_pages.moc"
