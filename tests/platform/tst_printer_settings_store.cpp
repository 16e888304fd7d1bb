#include "data/printer_settings_store.h"
#include "platform/preference_store.h"
#include "temp_home.h"
#include "test_registry.h"

#include <QTest>

class TestPrinterSettingsStore : public QObject {
    Q_OBJECT

    static void storeRaw(const QString& text)
    {
        platform::PreferenceStore::instance().setString(
            QString::fromLatin1(PrinterSettingsStore::kPreferenceKey), text);
    }

private slots:
    void settingsArePerUserAndPrinter()
    {
        testsupport::TempHome home;
        auto& store = PrinterSettingsStore::instance();
        const model::PrinterSoftSettings defaults;
        QCOMPARE(store.get("7", "Kitchen"), defaults);

        model::PrinterSoftSettings kitchen;
        kitchen.autoPrint = true;
        kitchen.printFormat = model::PrinterSoftSettings::kKitchenDocket;
        store.save("7", "Kitchen", kitchen);
        model::PrinterSoftSettings bar;
        bar.paperWidth = model::PrinterSoftSettings::kPaper58;
        store.save("7", "Bar", bar);

        QCOMPARE(store.get("7", "Kitchen"), kitchen);
        QCOMPARE(store.get("7", "Bar"), bar);
        QCOMPARE(store.get("8", "Kitchen"), defaults);
    }

    void storedMembersReadLeniently_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("autoPrint");
        QTest::newRow("font too big") << R"({"food_font_size":12})" << 8 << "receipt" << false;
        QTest::newRow("font text zero") << R"({"food_font_size":"0"})" << 1 << "receipt" << false;
        QTest::newRow("font word") << R"({"food_font_size":"abc"})" << 1 << "receipt" << false;
        QTest::newRow("empty format") << R"({"print_format":""})" << 1 << "receipt" << false;
        QTest::newRow("auto print text 1") << R"({"auto_print":"1"})" << 1 << "receipt" << true;
        QTest::newRow("member not object") << R"("yes")" << 1 << "receipt" << false;
    }
    void storedMembersReadLeniently()
    {
        QFETCH(QString, member);
        QFETCH(int, fontSize);
        QFETCH(QString, format);
        QFETCH(bool, autoPrint);
        testsupport::TempHome home;
        storeRaw(QStringLiteral(R"({"7::P1":%1})").arg(member));
        const auto s = PrinterSettingsStore::instance().get("7", "P1");
        QCOMPARE(s.foodFontSize, fontSize);
        QCOMPARE(s.printFormat, format);
        QCOMPARE(s.autoPrint, autoPrint);
    }

    void unreadableStoreGivesDefaultsAndIsReplaced()
    {
        testsupport::TempHome home;
        storeRaw(QStringLiteral("{broken"));
        auto& store = PrinterSettingsStore::instance();
        QCOMPARE(store.get("7", "P1"), model::PrinterSoftSettings{});
        model::PrinterSoftSettings s;
        s.foodFontSize = 3;
        store.save("7", "P2", s);
        const auto text = platform::PreferenceStore::instance().getString(
            QString::fromLatin1(PrinterSettingsStore::kPreferenceKey));
        QVERIFY(text.has_value());
        const auto json = model::Json::parse(text->toStdString());
        QCOMPARE(json.size(), size_t(1));
        QVERIFY(json.contains("7::P2"));
    }
};
POS_TEST_CLASS(TestPrinterSettingsStore)
#include "tst_printer_settings_store.moc"
