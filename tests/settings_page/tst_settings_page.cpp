#include "sample_cart_line.h"
#include "sync_fixture.h"
#include "test_registry.h"

#include "fake_printer.h"
#include "recording_feedback.h"

#include "platform/preference_store.h"
#include "printing/network_print_transport.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/table/table_provider.h"
#include "ui/common_helper.h"
#include "view/settings/settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace synctest;
using testsupport::FakeReply;
using view::SettingsRow;

namespace {

// Handed to every transport the fixture creates, so the limit is the same for any printer a test
// selects.
constexpr std::chrono::milliseconds kPrinterTimeout{2000};

// Writes to the "settings" folder under POS_TEST_OUTPUT, or under pos-test-output in the temp
// directory when that variable is unset or empty. With the variable set to /out, the name "a"
// becomes /out/settings/a.png. The results of mkpath and save are ignored, so an unwritable folder
// loses the picture without failing the test.
void saveShot(QWidget* widget, const QString& name) {
    QString dir = qEnvironmentVariable("POS_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("pos-test-output"));
    dir += QStringLiteral("/settings");
    QDir().mkpath(dir);
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// A signed-in user's device with the real state objects the page works with; the page opens
// what it is asked to through recording hooks.
class SettingsFixture {
public:
    // The order of the body matters: the database and credential store are installed before the
    // user is saved through them, and the API client has its address before the providers receive
    // it. The random part of the store name keeps one fixture's credentials apart from another's.
    explicit SettingsFixture(const QString& type = QStringLiteral("cashier"))
        : m_store(QStringLiteral("Mirtavo POS settings test ") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        LocalDatabase::setDatabase(std::make_unique<db::AppDatabase>());
        LocalDatabase::setCredentialStore(&m_store);
        model::UserDetailsModel user;
        user.merchantId = QStringLiteral("501");
        user.name = QStringLiteral("Casey");
        user.type = type;
        user.posKey = kPosKey;
        user.posUserId = QStringLiteral("31");
        // Waits for the save to finish, so the signed-in user is in place before the settings load
        // and the providers are built.
        testsupport::await(LocalDatabase::saveUserDetails(user));
        api.setSslConfiguration(backend.clientSslConfiguration());
        api.setBaseAddress(backend.baseAddress());
        testsupport::await(appSettings.load());
        sync = std::make_unique<OfflineSyncProvider>(api, &links);
        // The factory takes the address from the chosen printer but always the port of the fake
        // one, so a test only has to select a printer with the fake's host. It captures this,
        // which is why the printer provider must not outlive the fixture.
        printer = std::make_unique<PrinterProvider>(
            feedback, [this](const printing::PrintTarget& target) {
                return std::make_unique<printing::NetworkPrintTransport>(
                    target.address, fakePrinter.port(), kPrinterTimeout);
            });
        // A callback rather than a copied value: a test that changes offline mode after
        // construction is still seen by the order and table providers the next time they ask.
        const auto offline = [this] { return appSettings.isOfflineMode(); };
        order = std::make_unique<OrderProvider>(feedback, api, connectivity, offline);
        sync->setCartPanel(order.get());
        tables = std::make_unique<TableProvider>(feedback, api, connectivity, offline, order.get());
        catalogue = std::make_unique<CatItemProvider>(feedback, api, connectivity, order.get());
    }
    // The catalogue and table providers go before the order provider whose raw pointer they were
    // given. The static database and credential store are detached only after the providers are
    // gone, and this must happen in the body because m_store is destroyed as soon as the body
    // ends.
    ~SettingsFixture() {
        catalogue.reset();
        tables.reset();
        order.reset();
        printer.reset();
        sync.reset();
        LocalDatabase::setDatabase(nullptr);
        LocalDatabase::setCredentialStore(nullptr);
    }

    // The hooks capture this and the providers are passed as raw pointers, so the returned page
    // must be destroyed before the fixture. Tests get this by declaring the page after the
    // fixture, since locals are destroyed in reverse order.
    std::unique_ptr<view::Settings> page() {
        view::SettingsDeps deps;
        deps.appSettings = &appSettings;
        deps.offlineSync = sync.get();
        deps.printer = printer.get();
        deps.tables = tables.get();
        deps.order = order.get();
        deps.catalogue = catalogue.get();
        deps.feedback = &feedback;
        deps.close = [this] { ++closed; };
        // The hook receives an owning raw pointer. It keeps only the object name and deletes the
        // page, so nothing leaks and the settings page stays the one on show.
        deps.pushPage = [this](QWidget* page) {
            pushed.append(page->objectName());
            delete page;
        };
        // The object name is what ends up in pushed, which lets a test tell which page was opened
        // without building the real one.
        deps.makeAddPrinterPage = [] {
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("add printer"));
            return page;
        };
        deps.baseAddress = [this] { return api.baseAddress(); };
        // Reads browserWorks at the time of the call, so a test can choose success or failure
        // after the fixture exists. The address is recorded in both cases.
        deps.openUrl = [this](const QUrl& url) {
            opened.append(url);
            return browserWorks;
        };
        deps.showTextDialog = [this](const QString& text) { dialogs.append(text); };
        // A preference that was never stored reads as off.
        deps.customerDisplayAutoOpen = [] {
            return platform::PreferenceStore::instance()
                .getBool(QStringLiteral("customer_display_auto_open"))
                .value_or(false);
        };
        deps.setCustomerDisplayAutoOpen = [](bool value) {
            platform::PreferenceStore::instance().setBool(
                QStringLiteral("customer_display_auto_open"), value);
        };
        // The size is set before showing so that the first layout already uses it. If the window
        // is not exposed, qFail records the failure but does not leave this function, so the
        // caller still receives a page.
        auto made = std::make_unique<view::Settings>(std::move(deps));
        made->resize(1280, 900);
        made->show();
        // Laid out, so that a click lands on a control as a person's would.
        if (!QTest::qWaitForWindowExposed(made.get()))
            QTest::qFail("the settings page was not shown", __FILE__, __LINE__);
        // Handles events still queued after exposure before the caller starts clicking.
        QCoreApplication::processEvents();
        return made;
    }

    // Declared first, so it is constructed before the other members and destroyed after them. The
    // sync provider likewise holds a reference to api and a pointer to links, which are therefore
    // declared above it.
    testsupport::TempHome home;
    testsupport::FakeBackend backend;
    testsupport::FakePrinter fakePrinter;
    testsupport::RecordingFeedback feedback;
    api::ApiClient api;
    ScriptedLinks links;
    ConnectivityProvider connectivity{nullptr, true};
    AppSettingsProvider appSettings;
    std::unique_ptr<OfflineSyncProvider> sync;
    std::unique_ptr<PrinterProvider> printer;
    std::unique_ptr<OrderProvider> order;
    std::unique_ptr<TableProvider> tables;
    std::unique_ptr<CatItemProvider> catalogue;
    // Counts calls instead of setting a flag, so a test can show that the page asked to close
    // exactly once.
    int closed = 0;
    QStringList pushed;
    QList<QUrl> opened;
    bool browserWorks = true;
    QStringList dialogs;

private:
    platform::CredentialStore m_store;
};

} // namespace

class SettingsPageTest : public QObject {
    Q_OBJECT
private slots:
    // A loaded cashier gets 3 + 6 + 2 = 11 rows and a waiter 1 + 6 + 1 = 8. Before loading, one
    // Loading row stands in for the leading group and the default payment row is absent even for a
    // cashier.
    void rowsByRole_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QList<SettingsRow>>("rows");
        const QList<SettingsRow> common{SettingsRow::PaperSize,
                                        SettingsRow::AddPrinter,
                                        SettingsRow::CustomerDisplay,
                                        SettingsRow::ManagePrinters,
                                        SettingsRow::ReceiptPrintSettings,
                                        SettingsRow::ManualDrawerOpen};
        // The capital letter is deliberate input: together with the lower-case "waiter" it checks
        // that the role is matched whatever its case.
        QTest::newRow("cashier") << "Cashier" << true
                                 << (QList<SettingsRow>{SettingsRow::ClickToAdd,
                                                        SettingsRow::FastOrder,
                                                        SettingsRow::OfflineMode} +
                                     common +
                                     QList<SettingsRow>{SettingsRow::DefaultPaymentMethod,
                                                        SettingsRow::Deactivate});
        QTest::newRow("waiter") << "waiter" << true
                                << (QList<SettingsRow>{SettingsRow::ClickToAdd} + common +
                                    QList<SettingsRow>{SettingsRow::Deactivate});
        QTest::newRow("cashier before the settings load")
            << "cashier" << false
            << (QList<SettingsRow>{SettingsRow::Loading} + common +
                QList<SettingsRow>{SettingsRow::Deactivate});
    }
    void rowsByRole() {
        QFETCH(QString, type);
        QFETCH(bool, loaded);
        QFETCH(QList<SettingsRow>, rows);
        // List equality includes order, so moving a row on the page fails here as well as adding
        // or dropping one.
        QCOMPARE(view::settingsRows(loaded, type), rows);
    }

    // The page a waiter sees lacks the three cashier rows; a cashier's has them.
    void waiterPage() {
        SettingsFixture f(QStringLiteral("waiter"));
        auto page = f.page();
        // Accessors give a null pointer for a row that was not built. The drawer row checked last
        // shows that the page did build its rows, so the nulls mean absence and not an empty page.
        QVERIFY(!page->row(SettingsRow::FastOrder));
        QVERIFY(!page->offlineSwitch());
        QVERIFY(!page->row(SettingsRow::DefaultPaymentMethod));
        QVERIFY(page->row(SettingsRow::ManualDrawerOpen));
        saveShot(page.get(), QStringLiteral("settings-waiter-1280"));
    }

    // Switching offline mode off with nothing pending changes it at once: no loading dialog,
    // no request, no connection needed.
    void onlineWithNothingPending() {
        SettingsFixture f;
        // Set before the page is created so that the switch starts checked and the click turns
        // offline mode off.
        f.appSettings.setIsOfflineMode(true);
        f.connectivity.changeConnectivityStatus(false);
        auto page = f.page();
        QVERIFY(page->offlineSwitch()->isChecked());
        QTest::mouseClick(page->offlineSwitch(), Qt::LeftButton);
        // Checked straight after the click with no waiting, which is what proves that the path
        // without pending orders completes inside the click handler.
        QVERIFY(!f.appSettings.isOfflineMode());
        QCOMPARE(f.feedback.popupsShown, 0);
        // Gives a stray request time to reach the back end; counting at once could find zero
        // merely because it had not arrived yet.
        QTest::qWait(20);
        QCOMPARE(f.backend.requests().size(), 0);
        QCOMPARE(f.feedback.lastMessage(), view::Settings::kOnlineEnabled);
        QCOMPARE(f.feedback.messages.last().color, feedback::kSuccessGreen);
        QVERIFY(!page->offlineSwitch()->isChecked());
    }

    // A failed upload while switching back keeps offline mode on with the upload's own text;
    // an accepted one switches it off.
    void uploadOutcome_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("offlineAfter");
        QTest::addColumn<QString>("message");
        // The order is refused: it waits for the cashier, who is told why and what settles it,
        // and the till goes online.
        QTest::newRow("code 2") << FakeReply::envelope(2, QStringLiteral("Sync paused")) << false
                                << view::Settings::kOnlineEnabled +
                                       QStringLiteral(" The back end "
                                                      "refused the "
                                                      "queued order of ");
        // An HTTP failure, unlike a refusal, leaves the outcome of the order open, so offline mode
        // is expected to stay on.
        QTest::newRow("server error")
            << FakeReply::json(Json::object(), 500) << true << view::Settings::kOrdersSyncFailed;
        QTest::newRow("accepted") << FakeReply::envelope(1, QStringLiteral("ok"),
                                                         okDetails({QStringLiteral("L-1")}))
                                  << false << view::Settings::kOnlineEnabled;
    }
    // One order is queued and the reply is scripted before the click, so the upload starts against
    // a known answer. Each row expects exactly one request whatever the outcome.
    void uploadOutcome() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, offlineAfter);
        QFETCH(QString, message);
        SettingsFixture f;
        f.appSettings.setIsOfflineMode(true);
        queueOrder(QStringLiteral("L-1"));
        f.backend.setReply("POST", "/sync_offline_request", reply);
        auto page = f.page();
        QTest::mouseClick(page->offlineSwitch(), Qt::LeftButton);
        // The upload is asynchronous; this runs the event loop until the toggle has finished.
        // Checks made before it would see the state in the middle of the upload.
        QTRY_VERIFY(!page->isOfflineToggleBusy());
        QCOMPARE(f.appSettings.isOfflineMode(), offlineAfter);
        if (message.contains(QStringLiteral("refused"))) {
            QVERIFY2(f.feedback.lastMessage().startsWith(message),
                     qPrintable(f.feedback.lastMessage()));
            // The back end's own text from the envelope must appear inside the page's message,
            // followed by the hint on how to go on.
            QVERIFY(f.feedback.lastMessage().contains(QStringLiteral(": Sync paused. ")));
            QVERIFY(f.feedback.lastMessage().contains(QStringLiteral("Send again")));
        } else {
            QCOMPARE(f.feedback.lastMessage(), message);
        }
        QCOMPARE(f.backend.requestsTo("/sync_offline_request").size(), 1);
        // One popup shown and none left open means the loading dialog was closed on this path too,
        // including after a server error.
        QCOMPARE(f.feedback.popupsShown, 1);
        QCOMPARE(f.feedback.openPopups.size(), 0);
        QCOMPARE(page->offlineSwitch()->isChecked(), offlineAfter);
        QVERIFY(page->offlineSwitch()->isEnabled());
    }

    // Back online after an upload the back end accepted, with one queued order whose stored copy
    // does not read: that order still waits, so offline mode stays on with the orange caution.
    void unreadableOrderKeepsOfflineMode() {
        SettingsFixture f;
        f.appSettings.setIsOfflineMode(true);
        Json broken = orderPayload(QStringLiteral("bad"));
        // Only the items field is spoiled: a string where a list belongs. The rest of the payload
        // stays as the helper made it, so the failure to read comes from this field.
        broken["items"] = "not a list";
        queueOrder(QStringLiteral("bad"), broken);
        queueOrder(QStringLiteral("L-1"));
        f.backend.setReply(
            "POST", "/sync_offline_request",
            FakeReply::envelope(1, QStringLiteral("ok"), okDetails({QStringLiteral("L-1")})));
        auto page = f.page();
        QTest::mouseClick(page->offlineSwitch(), Qt::LeftButton);
        QTRY_VERIFY(!page->isOfflineToggleBusy());
        // The unreadable order must not block the readable one, nor be sent along with it.
        QCOMPARE(sentLocalIds(f.backend), QStringList{QStringLiteral("L-1")});
        // This is the free helper that looks up a queued order by its local id, not the page's
        // method of the same name. The accepted order is marked synced while the broken one still
        // waits, and that remaining order is why the switch stays on.
        QVERIFY(row(QStringLiteral("L-1")).synced);
        QVERIFY(!row(QStringLiteral("bad")).synced);
        QVERIFY(f.appSettings.isOfflineMode());
        QVERIFY(page->offlineSwitch()->isChecked());
        QCOMPARE(f.feedback.lastMessage(), view::Settings::kStillPending);
        QCOMPARE(f.feedback.messages.last().color, feedback::kCautionOrange);
        QCOMPARE(f.feedback.openPopups.size(), 0);
    }

    // Back online with a pending phone order waiting: the one open in the cart is the
    // cashier's to clear or process, so the switch refuses and nothing is sent; one that is not
    // open is uploaded.
    void pendingPhoneOrderInTheCart_data() {
        // Qt turns the character literals below into QString when they are streamed into a data
        // row, which matches this column's type.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the pending phone order open in the cart") << "phone-1" << true;
        QTest::newRow("a phone order sent unanswered open in the cart") << "phone-sent" << true;
        QTest::newRow("a new phone cart open") << "new-phone" << false;
        QTest::newRow("another cart open") << "plain" << false;
    }
    void pendingPhoneOrderInTheCart() {
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        SettingsFixture f;
        f.appSettings.setIsOfflineMode(true);
        // One header is reused for all four snapshots, with only the differing fields changed
        // between saves. A field left alone therefore carries over: "phone-sent" keeps the pending
        // status of "phone-1", and "plain" keeps the active status of "new-phone".
        model::CartHeaderSnapshot header;
        header.localCartId = QStringLiteral("phone-1");
        header.isPhoneOrder = true;
        header.orderCategory = QStringLiteral("phone");
        header.status = QStringLiteral("phone_order_pending");
        QList<model::CartItem> lines{flatWhiteLine()};
        LocalDatabase::saveCartSnapshot(header, lines);
        // Its order id went out without an answer that settled it.
        header.localCartId = QStringLiteral("phone-sent");
        header.linkedLocalOrderId = QStringLiteral("order-sent-1");
        // The line list is rebuilt before each save, so nothing a save may do to it can carry into
        // the next cart.
        lines = {flatWhiteLine()};
        LocalDatabase::saveCartSnapshot(header, lines);
        // Without this reset the sent order's id would also be attached to the two carts that
        // follow.
        header.linkedLocalOrderId.reset();
        header.localCartId = QStringLiteral("new-phone");
        header.status = QStringLiteral("active");
        lines = {flatWhiteLine()};
        LocalDatabase::saveCartSnapshot(header, lines);
        header.localCartId = QStringLiteral("plain");
        header.isPhoneOrder = false;
        header.orderCategory = QStringLiteral("takeaway");
        lines = {flatWhiteLine()};
        LocalDatabase::saveCartSnapshot(header, lines);
        // Opens one of the saved carts; this choice is the only thing that differs between the
        // data rows.
        QVERIFY(f.order->loadCartLocally(shown));
        f.backend.setReply("POST", "/sync_offline_request_phoneorder",
                           FakeReply::envelope(1, QStringLiteral("ok")));
        auto page = f.page();
        QTest::mouseClick(page->offlineSwitch(), Qt::LeftButton);
        QTRY_VERIFY(!page->isOfflineToggleBusy());
        // When the switch goes ahead, a single request covers both waiting phone carts: the checks
        // below find "phone-1" and "phone-sent" gone after it. When it refuses, both remain and
        // nothing is sent.
        QCOMPARE(f.backend.requestsTo("/sync_offline_request_phoneorder").size(), refused ? 0 : 1);
        QCOMPARE(f.appSettings.isOfflineMode(), refused);
        QCOMPARE(f.feedback.lastMessage(),
                 refused ? view::Settings::kClearOrProcess : view::Settings::kOnlineEnabled);
        QCOMPARE(LocalDatabase::getCartHeaderById(QStringLiteral("phone-1")).has_value(), refused);
        QCOMPARE(LocalDatabase::getCartHeaderById(QStringLiteral("phone-sent")).has_value(),
                 refused);
        // The open cart keeps its one line in every row, so the upload does not empty what the
        // cashier is looking at.
        QCOMPARE(f.order->onlineCartItems().size(), 1);
        QCOMPARE(f.feedback.openPopups.size(), 0);
    }

    // A second toggle while the first runs is ignored: one upload, one outcome.
    void doubleToggleIgnored() {
        SettingsFixture f;
        f.appSettings.setIsOfflineMode(true);
        queueOrder(QStringLiteral("L-1"));
        // The 150 ms delay keeps the first upload running long enough for the second toggle to
        // arrive during it.
        f.backend.setReply(
            "POST", "/sync_offline_request",
            FakeReply::envelope(1, QStringLiteral("ok"), okDetails({QStringLiteral("L-1")}))
                .delayed(std::chrono::milliseconds(150)));
        auto page = f.page();
        QTest::mouseClick(page->offlineSwitch(), Qt::LeftButton);
        QVERIFY(page->isOfflineToggleBusy());
        QVERIFY(!page->offlineSwitch()->isEnabled());
        // Called directly because the switch is disabled by now and a click would not reach the
        // handler. This tests the handler's own guard, separate from the disabled control.
        auto second = page->handleOfflineModeToggle(false);
        // An ignored toggle returns a future that is already finished, so a caller waiting on it
        // is not held up by the first upload.
        QVERIFY(second.isReady());
        QTRY_VERIFY(!page->isOfflineToggleBusy());
        QCOMPARE(f.backend.requestsTo("/sync_offline_request").size(), 1);
        // The success messages are counted, since looking at the last one alone would hide a
        // duplicate.
        int outcomes = 0;
        for (const auto& m : f.feedback.messages)
            outcomes += m.text == view::Settings::kOnlineEnabled ? 1 : 0;
        QCOMPARE(outcomes, 1);
    }

    // Switching offline mode on stores it, clears the table choice and says so in orange.
    void offlineOn() {
        SettingsFixture f;
        // A table is chosen first so that the later check for the placeholder shows a real change
        // and not the starting value.
        f.tables->setTable(QStringLiteral("Table 4"));
        QCOMPARE(f.tables->selectedInactiveTableName(), QStringLiteral("Table 4"));
        auto page = f.page();
        QTest::mouseClick(page->offlineSwitch(), Qt::LeftButton);
        QVERIFY(f.appSettings.isOfflineMode());
        QCOMPARE(f.tables->selectedInactiveTableName(), TableProvider::kSelectATable);
        QCOMPARE(f.feedback.lastMessage(), view::Settings::kOfflineEnabled);
        QCOMPARE(f.feedback.messages.last().color, feedback::kCautionOrange);
        saveShot(page.get(), QStringLiteral("settings-offline-1280"));
    }

    // Pressing the segment already selected stores nothing and still says which mode is on.
    void clickToAddMessages_data() {
        // The changes column is the expected number of changed signals: 0 when the pressed segment
        // matches the stored value, 1 when it differs. With off stored and On pressed, one signal
        // is expected and the mode ends on.
        QTest::addColumn<bool>("storedOn");
        QTest::addColumn<bool>("press");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("message");
        QTest::newRow("on, press On") << true << true << 0 << "Click to Add mode Turned on.";
        QTest::newRow("off, press On") << false << true << 1 << "Click to Add mode Turned on.";
        QTest::newRow("on, press Off") << true << false << 1 << "Click to Add mode Turned off.";
    }
    void clickToAddMessages() {
        QFETCH(bool, storedOn);
        QFETCH(bool, press);
        QFETCH(int, changes);
        QFETCH(QString, message);
        SettingsFixture f;
        f.appSettings.setIsMaxHomeMode(storedOn);
        auto page = f.page();
        // The spy is attached after the starting value is set and the page is built, so it counts
        // only what the click causes.
        QSignalSpy changed(&f.appSettings, &AppSettingsProvider::changed);
        QTest::mouseClick(page->clickToAddSegment(press), Qt::LeftButton);
        QCOMPARE(changed.size(), changes);
        QCOMPARE(f.appSettings.isMaxHomeMode(), press);
        QCOMPARE(f.feedback.lastMessage(), message);
        QCOMPARE(f.feedback.messages.last().color,
                 press ? feedback::kSuccessGreen : feedback::kDefaultRed);
    }

    // The paper size is stored, given to the printing state and shown selected.
    void paperSize_data() {
        QTest::addColumn<int>("millimetres");
        QTest::newRow("58") << 58;
        QTest::newRow("80") << 80;
    }
    void paperSize() {
        QFETCH(int, millimetres);
        SettingsFixture f;
        // Stores the other size first: for the 58 row the database starts at 80. A click that did
        // nothing would then fail instead of matching a value that was already there.
        LocalDatabase::savePaperSize(millimetres == 58 ? 80 : 58);
        auto page = f.page();
        QTest::mouseClick(page->paperSegment(millimetres), Qt::LeftButton);
        QCOMPARE(LocalDatabase::getPaperSize(), millimetres);
        QCOMPARE(int(f.printer->paperSize()), millimetres);
        QCOMPARE(f.feedback.lastMessage(),
                 QStringLiteral("Paper size set to %1mm.").arg(millimetres));
        // The selected segment is recognised by its white text in the style sheet, so changing
        // that style means changing this check.
        QVERIFY(
            page->paperSegment(millimetres)->styleSheet().contains(QStringLiteral("color: white")));
    }

    // "Manual Drawer Open" sends its line and the drawer pulse to the selected printer.
    void manualDrawerOpen() {
        SettingsFixture f;
        // Stops early if the fake printer is not ready, which would otherwise show up later as a
        // puzzling timeout.
        QVERIFY(f.fakePrinter.isReady());
        model::PrinterDataModel counter;
        counter.deviceName = QStringLiteral("Counter");
        // Only the host is set here; the fixture's transport factory supplies the port.
        counter.address = testsupport::FakePrinter::host();
        counter.typePrinter = model::MyPrinterType::network;
        f.printer->setSelectedPrinter(counter);
        auto page = f.page();
        QTest::mouseClick(static_cast<QPushButton*>(page->row(SettingsRow::ManualDrawerOpen)),
                          Qt::LeftButton);
        QTRY_COMPARE(f.fakePrinter.connections().size(), 1);
        // The explicit length makes the array exactly these five bytes, without relying on a
        // terminating zero.
        const QByteArray pulse("\x1b\x70\x30\x33\x30", 5);
        // The bytes arrive in pieces over a socket, so this retries until the pulse is in. The
        // text is expected ahead of it on the same connection, so the copy taken next can be
        // checked without more waiting.
        QTRY_VERIFY(f.fakePrinter.allBytes().contains(pulse));
        const QByteArray bytes = f.fakePrinter.allBytes();
        QVERIFY(bytes.contains("Manual Drawer Opened"));
        // The check above for the text is needed for this comparison: indexOf gives -1 when
        // nothing is found, and -1 would count as coming before the pulse.
        QVERIFY(bytes.indexOf("Manual Drawer Opened") < bytes.indexOf(pulse));
        // Retried because the success message may be reported after the printer has already
        // received its bytes.
        QTRY_COMPARE(f.feedback.lastMessage(), PrinterProvider::kSentMessage);
    }

    // "Deactivate" opens the back end's page in the browser, or says it could not.
    void deactivate_data() {
        QTest::addColumn<bool>("browserWorks");
        QTest::newRow("browser opens") << true;
        QTest::newRow("browser fails") << false;
    }
    void deactivate() {
        QFETCH(bool, browserWorks);
        SettingsFixture f;
        f.browserWorks = browserWorks;
        auto page = f.page();
        QTest::mouseClick(static_cast<QPushButton*>(page->row(SettingsRow::Deactivate)),
                          Qt::LeftButton);
        QCOMPARE(f.opened, QList<QUrl>{QUrl(QStringLiteral("https://") + f.api.baseAddress() +
                                            QStringLiteral("/deactivate"))});
        // A dialog appears exactly when the browser fails. The condition that follows also keeps
        // first() from being called on an empty list.
        QCOMPARE(f.dialogs.isEmpty(), browserWorks);
        if (!browserWorks)
            QCOMPARE(f.dialogs.first(), view::Settings::kDeactivateFailed);
    }

    // "Customer Display" stores its choice; a page opened later shows it.
    void customerDisplayChoiceStored() {
        SettingsFixture f;
        {
            // The inner scope destroys the first page, so the second can learn the choice only
            // from the preference store and not from a widget still alive.
            auto page = f.page();
            QVERIFY(!page->customerDisplaySwitch()->isChecked());
            QTest::mouseClick(page->customerDisplaySwitch(), Qt::LeftButton);
            QVERIFY(page->customerDisplaySwitch()->isChecked());
        }
        // Comparing with an optional tells a stored value from one that was never written. The
        // same check at the end requires that switching off stores false and does not just remove
        // the key.
        QCOMPARE(platform::PreferenceStore::instance().getBool(
                     QStringLiteral("customer_display_auto_open")),
                 std::optional<bool>(true));
        auto again = f.page();
        QVERIFY(again->customerDisplaySwitch()->isChecked());
        QTest::mouseClick(again->customerDisplaySwitch(), Qt::LeftButton);
        QCOMPARE(platform::PreferenceStore::instance().getBool(
                     QStringLiteral("customer_display_auto_open")),
                 std::optional<bool>(false));
    }

    // The printer rows open their pages; the back arrow closes the page.
    void rowsOpenPages() {
        SettingsFixture f;
        auto page = f.page();
        QTest::mouseClick(static_cast<QPushButton*>(page->row(SettingsRow::AddPrinter)),
                          Qt::LeftButton);
        // The recorded name comes from the widget the fixture made, which shows that the row
        // passed that page on to the push hook.
        QCOMPARE(f.pushed, QStringList{QStringLiteral("add printer")});
        QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
        // The close hook only counts, so the page survives the back arrow and can still be resized
        // and photographed below.
        QCOMPARE(f.closed, 1);
        saveShot(page.get(), QStringLiteral("settings-cashier-1280"));
        // A narrow width, saved as a second picture so that the phone-sized layout can be looked
        // at by eye.
        page->resize(420, 900);
        saveShot(page.get(), QStringLiteral("settings-cashier-420"));
    }
};

// The test class with Q_OBJECT is defined in a .cpp file, so the generated moc source has to be
// included after it; without that include its meta-object code would be missing when linking.
POS_TEST_CLASS(SettingsPageTest)
#include "tst_settings_page.moc"
