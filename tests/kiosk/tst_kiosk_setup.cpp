/*
 * Runs a cashier's kiosk setup page against a scripted back end: brand colour, payment method,
 * printers, and the password gate that swaps the window's first page for the kiosk shell.
 * SetupBench pushes the page on the navigator of a signed-in window; tests then work its widgets
 * and read the outcome from KioskModeStore, the page or the navigator. KioskModeStore is reached
 * through static calls, so several tests write the stored values they start from. The payment list
 * arrives on its own time, so tests that press the switch button first wait for
 * isLoadingPayments() to turn false.
 */
#include "all_pairs.h"
#include "kiosk_root.h"
#include "test_registry.h"

#include "app/drawer_pages_wiring.h"
#include "app/kiosk_wiring.h"
#include "app/navigator.h"
#include "recording_feedback.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/sidebar_drawer.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_password_gate.h"
#include "view/kiosk/kiosk_setup_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using kiosktest::KioskRoot;
using testsupport::FakeJson;
using testsupport::FakeReply;

// Lets the optional travel through QtTest's data columns, which hold their values as QVariant. The
// macro has to stand outside any namespace and ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

// Covers the three forms the offline key takes here: 1 for cash and cod, 0 for eftpos, absent for
// card. The row "offline method" further down relies on cash being listed with 1.
FakeReply paymentOptionsReply() {
    return FakeReply::envelope(
        1, QStringLiteral("ok"),
        FakeJson{{"data", FakeJson::array({
                              FakeJson{{"payment_code", "cash"}, {"payment_name", "Cash"}, {"is_enabled_offline", 1}},
                              FakeJson{{"payment_code", "cod"}, {"payment_name", "Cash on delivery"}, {"is_enabled_offline", 1}},
                              FakeJson{{"payment_code", "eftpos"}, {"payment_name", "EFTPOS terminal"}, {"is_enabled_offline", 0}},
                              FakeJson{{"payment_code", "card"}, {"payment_name", "Card (online)"}},
                          })}});
}

// The name alone is filled in, since the tests find a printer's row and its place in the stored
// selection by name.
model::PrinterDataModel printer(const QString& name) {
    model::PrinterDataModel p;
    p.deviceName = name;
    return p;
}

// The setup page pushed on the main navigator of a signed-in cashier's window, with two saved
// printers A and B.
struct SetupBench {
    KioskRoot r;
    // What the page itself says, apart from the home's own loads behind it.
    testsupport::RecordingFeedback said;
    // Turns null when the page is destroyed, which is how the tests see that the page has closed.
    QPointer<view::KioskSetupPage> page;
    // With kiosk true the device's stored kiosk flag is already on and a shell already stands in
    // the window, which is the state Force Start needs.
    explicit SetupBench(bool kiosk = false) : r(true, kiosk) {
        r.backend.setReply("POST", "/loadPaymentListOption", paymentOptionsReply());
        // With a name stored the gate asks for the password alone, so the entering tests type into
        // that one field. A test that wants another name overwrites this after building the bench.
        KioskModeStore::setKioskUsername(QStringLiteral("cashier1"));
        QTRY_VERIFY(r.root->home()->currentPage());
        view::KioskDeps deps = app::kioskDeps(*r.root);
        // Replaces the printer source in this copy of the dependencies, so the rows shown don't
        // depend on what the device has saved.
        deps.savedPrinters = [] { return QList<model::PrinterDataModel>{printer("A"), printer("B")}; };
        view::DrawerPagesDeps pageDeps = app::drawerPagesDeps(*r.root);
        pageDeps.feedback = &said;
        page = new view::KioskSetupPage(deps, pageDeps);
        r.root->navigator().push(page);
    }
    // Searches the window afresh at each call, because gates open and close during a test. Null
    // means that no gate is there.
    view::KioskPasswordGateDialog* dialog() const {
        return r.root->window()->findChild<view::KioskPasswordGateDialog*>();
    }
};

} // namespace

// QtTest runs the private slots in turn; one ending in _data fills the rows for its namesake,
// which then runs once per row. Windows are locals of the test bodies, so no row inherits an open
// page or gate from the row before.
class TestKioskSetup : public QObject {
    Q_OBJECT
private slots:
    // Six digits get an opaque alpha, so "ff5733" gives 0xFFFF5733; eight digits bring their own,
    // alpha first. Case, surrounding blanks and one leading # make no difference.
    void parseHex_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<quint32>>("colour");
        QTest::newRow("lower case") << "ff5733" << std::optional<quint32>(0xFFFF5733);
        QTest::newRow("with #") << "#FF5733" << std::optional<quint32>(0xFFFF5733);
        QTest::newRow("blanks around") << "  FF5733 " << std::optional<quint32>(0xFFFF5733);
        // 0x801E88E5 lies above 0x7FFFFFFF, the largest signed 32-bit value, so parsing into a
        // signed int would refuse this valid colour.
        QTest::newRow("8 digits from 80") << "801E88E5" << std::optional<quint32>(0x801E88E5);
        // From here on the input is refused as a whole: the result is an empty optional, not a
        // colour made from the part that could be read.
        QTest::newRow("5 digits") << "FF573" << std::optional<quint32>();
        QTest::newRow("a G") << "FF573G" << std::optional<quint32>();
        QTest::newRow("two #") << "##FF5733" << std::optional<quint32>();
        QTest::newRow("empty") << "" << std::optional<quint32>();
    }
    void parseHex() {
        QFETCH(QString, text);
        QFETCH(std::optional<quint32>, colour);
        QCOMPARE(view::kioskParseHex(text), colour);
    }

    void toHexDropsAlpha() {
        QCOMPARE(view::kioskToHex(0xFFFF5722), QStringLiteral("#FF5722"));
        // Each channel keeps two digits: without the padding 0x010203 would come out as "#10203",
        // which has five digits and would not parse back.
        QCOMPARE(view::kioskToHex(0x80010203), QStringLiteral("#010203"));
    }

    // A bad hex says so and changes nothing; a swatch rewrites the entry, clears the error and
    // stores its colour.
    void hexEntryAndSwatches() {
        SetupBench b;
        QCOMPARE(b.page->hexInput()->text(), QStringLiteral("#FF5722"));
        b.page->hexInput()->setText(QStringLiteral("FF573"));
        QTest::mouseClick(b.page->applyButton(), Qt::LeftButton);
        QCOMPARE(b.page->hexError().value_or(QString()), QStringLiteral("Enter a valid hex color, e.g. FF5733"));
        // The page's own colour and the stored one are checked separately, as a refused entry must
        // leave both alone.
        QCOMPARE(b.page->brandColor(), quint32(0xFFFF5722));
        QCOMPARE(KioskModeStore::getBrandColor(), quint32(0xFFFF5722));
        QTest::mouseClick(b.page->swatch(2), Qt::LeftButton);
        QCOMPARE(b.page->hexInput()->text(), QStringLiteral("#1E88E5"));
        QVERIFY(!b.page->hexError().has_value());
        QCOMPARE(KioskModeStore::getBrandColor(), quint32(0xFF1E88E5));
        // Return in the entry applies it just as the button does. The alpha 80 reaches the store,
        // although the text form made by kioskToHex would leave it out.
        b.page->hexInput()->setText(QStringLiteral("801e88e5"));
        QTest::keyClick(b.page->hexInput(), Qt::Key_Return);
        QCOMPARE(KioskModeStore::getBrandColor(), quint32(0x801E88E5));
    }

    // Methods enabled offline are not offered; one without the key is.
    void offersOnlineMethods() {
        SetupBench b;
        QTRY_VERIFY(!b.page->isLoadingPayments());
        QStringList codes;
        for (const auto& option : b.page->paymentOptions())
            codes << option.paymentCode.value_or(QString());
        // The list keeps the back end's order once cash and cod are filtered out.
        QCOMPARE(codes, (QStringList{"eftpos", "card"}));
        QVERIFY(b.page->paymentRow("eftpos"));
        QVERIFY(!b.page->paymentRow("cash"));
        // The click on a row stores its code at once; there is no separate save step.
        QTest::mouseClick(b.page->paymentRow("eftpos"), Qt::LeftButton);
        QCOMPARE(KioskModeStore::getDefaultPaymentCode(), QStringLiteral("eftpos"));
    }

    void printersKeepTheirOrder() {
        SetupBench b;
        // Starts from an empty selection, so that what is read back comes from the clicks below.
        KioskModeStore::setSelectedKioskPrinters({});
        b.page->printerRow("A")->click();
        b.page->printerRow("B")->click();
        QCOMPARE(KioskModeStore::getSelectedKioskPrinters(), (QStringList{"A", "B"}));
        // A second click on a chosen row takes that name out and leaves the others in place: A, B
        // becomes B.
        b.page->printerRow("A")->click();
        QCOMPARE(KioskModeStore::getSelectedKioskPrinters(), (QStringList{"B"}));
    }

    // The name of a printer since deleted stays chosen when another is toggled.
    void deletedPrinterNameIsKept() {
        // Set up by hand instead of through SetupBench: the selection has to be stored before the
        // page is built, and A must be the sole saved printer so that "Gone" has no row.
        KioskRoot r(true, false);
        KioskModeStore::setSelectedKioskPrinters({QStringLiteral("Gone")});
        view::KioskDeps deps = app::kioskDeps(*r.root);
        deps.savedPrinters = [] { return QList<model::PrinterDataModel>{printer("A")}; };
        auto* page = new view::KioskSetupPage(deps, app::drawerPagesDeps(*r.root));
        r.root->navigator().push(page);
        page->printerRow("A")->click();
        // A is added behind the stored names. A selection rebuilt from the visible rows would lose
        // "Gone" here.
        QCOMPARE(KioskModeStore::getSelectedKioskPrinters(), (QStringList{"Gone", "A"}));
    }

    // No method chosen (or one no longer offered): the switch is refused with a reason.
    void enterNeedsAnOfferedMethod_data() {
        // "cash" is in the back end's list but filtered out as an offline method, while "paypal"
        // is not in the list at all. Both must be refused like an empty choice, so a non-empty
        // stored code is not enough.
        QTest::addColumn<QString>("stored");
        QTest::newRow("none") << QString();
        QTest::newRow("offline method") << QStringLiteral("cash");
        QTest::newRow("unknown") << QStringLiteral("paypal");
    }
    void enterNeedsAnOfferedMethod() {
        QFETCH(QString, stored);
        SetupBench b;
        KioskModeStore::setDefaultPaymentCode(stored);
        QTRY_VERIFY(!b.page->isLoadingPayments());
        QTest::mouseClick(b.page->switchButton(), Qt::LeftButton);
        // Gives a gate that opens through the event loop time to appear; otherwise its absence
        // below would prove little.
        QTest::qWait(20);
        QCOMPARE(b.said.lastMessage(), QStringLiteral("Choose a payment method for the kiosk first."));
        QVERIFY(!b.dialog());
        // A refusal must also release the busy state, or the cashier could not press again after
        // choosing a method.
        QVERIFY(!b.page->isBusy());
        QVERIFY(!KioskModeStore::isKioskMode());
    }

    // The gate's lead asks for what its fields take: the first gate on a device shows a user
    // name and a password and asks for both; later ones ask for the password alone.
    void gateLeadAsksForItsFields_data() {
        // With two factors, covering all pairs means all combinations: 2 buttons by 3 stored
        // names, 6 rows.
        testsupport::pairRows(
            {{QStringLiteral("button"), {QStringLiteral("Enter"), QStringLiteral("Force Start")}},
             {QStringLiteral("stored name"),
              {QStringLiteral("none"), QStringLiteral("cashier1"),
               QStringLiteral("a long name")}}});
    }
    void gateLeadAsksForItsFields() {
        QFETCH(testsupport::PairCase, row);
        // The button's wording follows from the device's kiosk flag, so the row picks it by
        // starting the bench with the flag on or off.
        SetupBench b(row.is(QStringLiteral("button"), QStringLiteral("Force Start")));
        const QString stored = row[QStringLiteral("stored name")];
        if (stored == QLatin1String("none"))
            KioskModeStore::setKioskUsername(QString());
        else if (stored == QLatin1String("a long name"))
            KioskModeStore::setKioskUsername(QStringLiteral("front-counter-supervisor-weekend"));
        else
            KioskModeStore::setKioskUsername(stored);
        KioskModeStore::setDefaultPaymentCode(QStringLiteral("eftpos"));
        QTRY_VERIFY(!b.page->isLoadingPayments());
        QTest::mouseClick(b.page->switchButton(), Qt::LeftButton);
        QTRY_VERIFY(b.dialog());
        // The line under the title that says what to type.
        const QLabel* lead = nullptr;
        // The title may itself begin with "Enter ", as "Enter Kiosk Mode" does, so a label equal
        // to the window title is passed over. Hidden labels don't count, as the guest never reads
        // them.
        for (const QLabel* label : b.dialog()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() != b.dialog()->windowTitle() &&
                label->text().startsWith(QStringLiteral("Enter ")))
                lead = label;
        QVERIFY(lead);
        const bool asksName = b.dialog()->usernameInput() != nullptr;
        QCOMPARE(asksName, stored == QLatin1String("none"));
        QVERIFY2(lead->text().contains(QStringLiteral("password")), qPrintable(lead->text()));
        // Checks both directions: the lead names the username when that field is there and must
        // not mention it when the field is missing.
        QVERIFY2(lead->text().contains(QStringLiteral("username")) == asksName,
                 qPrintable(
                     QStringLiteral("fields: %1password; lead: %2")
                         .arg(asksName ? QStringLiteral("username, ") : QString(), lead->text())));
        QTest::mouseClick(b.dialog()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!b.dialog());
    }

    // Two quick presses open one gate; Cancel leaves the page usable; a pass switches the first
    // page to the shell and closes the setup page.
    void enterKioskMode() {
        SetupBench b;
        b.r.backend.setReply("POST", "/login", kiosktest::kioskLoginReply("Login successful"));
        KioskModeStore::setDefaultPaymentCode(QStringLiteral("eftpos"));
        QTRY_VERIFY(!b.page->isLoadingPayments());
        QTest::mouseClick(b.page->switchButton(), Qt::LeftButton);
        // Pressed again without waiting for the first gate, so the page has to ignore the second
        // press by itself.
        QTest::mouseClick(b.page->switchButton(), Qt::LeftButton);
        QTRY_VERIFY(b.dialog());
        QCOMPARE(b.r.root->window()->findChildren<view::KioskPasswordGateDialog*>().size(), 1);
        QCOMPARE(b.dialog()->windowTitle(), QStringLiteral("Enter Kiosk Mode"));
        QTest::mouseClick(b.dialog()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!b.page->isBusy());
        QVERIFY(!b.dialog());
        QTest::mouseClick(b.page->switchButton(), Qt::LeftButton);
        QTRY_VERIFY(b.dialog());
        QTest::keyClicks(b.dialog()->passwordInput(), QStringLiteral("secret"));
        QTest::mouseClick(b.dialog()->confirmButton(), Qt::LeftButton);
        // A null pointer means the setup page was destroyed, not merely covered. Depth 1 then
        // shows that the shell replaced the first page instead of being pushed on top of it.
        QTRY_VERIFY(!b.page);
        QCOMPARE(b.r.root->navigator().depth(), 1);
        QVERIFY(qobject_cast<view::KioskAppRoot*>(b.r.root->home()->currentPage()));
        QCOMPARE(b.r.root->window()->findChildren<view::KioskAppRoot*>().size(), 1);
    }

    // Force Start on a device whose flag is on: one fresh shell on the first page, none above.
    void forceStartLeavesOneShell() {
        SetupBench b(true);
        b.r.backend.setReply("POST", "/login", kiosktest::kioskLoginReply("Login successful"));
        KioskModeStore::setDefaultPaymentCode(QStringLiteral("card"));
        // Remembers the shell that was there before the switch. A count of one shell afterwards
        // could be met by the old one still standing, so its destruction is awaited separately.
        QPointer<view::KioskAppRoot> before =
            b.r.root->window()->findChild<view::KioskAppRoot*>();
        QTRY_VERIFY(!b.page->isLoadingPayments());
        QVERIFY(b.page->storedKioskMode());
        QVERIFY(b.page->switchButton()->text().contains(QStringLiteral("Force Start")));
        QTest::mouseClick(b.page->switchButton(), Qt::LeftButton);
        QTRY_VERIFY(b.dialog());
        QCOMPARE(b.dialog()->windowTitle(), QStringLiteral("Force Start Kiosk Mode"));
        QTest::keyClicks(b.dialog()->passwordInput(), QStringLiteral("secret"));
        QTest::mouseClick(b.dialog()->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!b.page);
        QCOMPARE(b.r.root->navigator().depth(), 1);
        QTRY_VERIFY(!before);
        QTRY_COMPARE(b.r.root->window()->findChildren<view::KioskAppRoot*>().size(), 1);
        QVERIFY(qobject_cast<view::KioskAppRoot*>(b.r.root->home()->currentPage()));
    }

    // The drawer's "Kiosk Setup" opens the page for a cashier; anybody else is sent back at once.
    void drawerOpensThePage() {
        KioskRoot r(true, false);
        auto* shell = qobject_cast<view::HomeShell*>(r.root->home()->currentPage());
        // The assignment sits inside the condition so that each retry looks the page up again; the
        // first lookup may come before the home shell is in place, and its null would then never
        // change.
        QTRY_VERIFY((shell = qobject_cast<view::HomeShell*>(r.root->home()->currentPage())));
        QTest::mouseClick(shell->menuButton(), Qt::LeftButton);
        QVERIFY(shell->drawer()->item(view::DrawerEntry::KioskSetup)->isEnabled());
        QTest::mouseClick(shell->drawer()->item(view::DrawerEntry::KioskSetup), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<view::KioskSetupPage*>(r.root->navigator().currentPage()));
    }

    void closesForANonCashier() {
        KioskRoot r(true, false);
        // The window starts with a cashier signed in, so the role is changed before the page is
        // made.
        testsupport::await(r.settings.setUserDetails(apptest::user(QStringLiteral("waiter"))));
        QPointer<QWidget> page = app::makeDrawerPage(*r.root, view::DrawerEntry::KioskSetup);
        r.root->navigator().push(page);
        // The page closes itself after the push, with no click from the test, and depth 1 shows
        // the navigator kept no entry for it.
        QTRY_VERIFY(!page);
        QCOMPARE(r.root->navigator().depth(), 1);
    }
};

POS_TEST_CLASS(TestKioskSetup)
#include "tst_kiosk_setup.moc"
