/*
 * Drives the cart panel's customer picker and the add-customer page through their widgets, then
 * checks what the fake back end recorded and what the providers hold. One fixture builds the whole
 * panel and supplies the picker it asks for; the other opens the page alone and notes which pages
 * ask to be closed. Both give the customer provider its services in their constructors, so a test
 * only has to set the cart state, the canned reply and then act. Recorded requests and messages
 * add up over a test, so they are cleared wherever a later count must cover only the next step.
 */
#include "test_registry.h"

#include "panel_fixture.h"
#include "panel_window.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/price_override/price_override_provider.h"
#include "providers/retail/customer_search_box.h"
#include "providers/retail/retail_home_rules.h"
#include "view/cart/cart.h"
#include "view/customer/add_customer.h"
#include "view/customer/customer_dropdown.h"
#include "view/customer/customer_picker_field.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using carttest::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

namespace {

// Fixes the group of the screenshots, so each caller here gives only the shot's own name.
QString shotPath(const QString& name) {
    return paneltest::shotPath(QStringLiteral("customers"), name);
}

// The search reply and the model built below share these keys, so a customer set directly and one
// found by searching are read in the same way. Phone is blank and points are fixed at 120 for each
// record.
FakeJson customerJson(const char* id, const char* first, const char* last, const char* email) {
    return {{"client_id", id},
            {"first_name", first},
            {"last_name", last},
            {"email_address", email},
            {"contact_phone", ""},
            {"available_points", 120},
            {"available_points_label", "Available points: 120"}};
}

// Goes through fromJson instead of setting fields, so the tests hold a record as the parser would
// build it.
model::CustomerDetailsModel customer(const char* id, const char* first, const char* last,
                                     const char* email) {
    return model::CustomerDetailsModel::fromJson(customerJson(id, first, last, email));
}

// A cart panel whose pickers are real but whose add button only leaves a note. The lambdas capture
// this, so the fixture must stay where it was built and outlive the panel's use of them.
struct ScreenFixture : paneltest::PanelWindow {
    explicit ScreenFixture(const QString& userType = QStringLiteral("cashier"))
        : PanelWindow(userType) {
        // Runs whenever the panel asks for a picker, so deps is read at that moment and not when
        // the fixture is built. The mobile flag alone picks the form.
        deps.customerPicker = [this](QWidget* home, bool mobile) -> QWidget* {
            view::CustomerDropdownDeps picker;
            picker.cart = deps;
            // A short pause before a search keeps the typing test quick, while still sending the
            // search from a timer as in normal use.
            picker.searchDelay = std::chrono::milliseconds(20);
            // No page opens; the flag is stored, so one click on the desktop picker leaves exactly
            // {false}.
            picker.openAddCustomer = [this](QWidget*, bool phone) { addOpened << phone; };
            if (mobile)
                return new view::CustomerDropdownMobile(picker, home);
            return new view::CustomerDropdown(picker, home);
        };
        CustomerInfoProvider::Services services;
        services.api = &cart.api;
        services.feedback = &cart.feedback;
        // Evaluated on each call, so a test may change either condition after the fixture is
        // built. Offline mode off with the connection lost still gives true.
        services.isQueued = [this] { return cart.offlineMode || !cart.connectivity.isConnected(); };
        // The lambda below holds this pointer and asks the live provider each time, so its answer
        // follows a change of cart mode made later in the test.
        OrderProvider* order = &cart.order();
        services.cartKeptLocally = [order](const model::UserDetailsModel& user) {
            return order->shouldHandleCartLocally(user);
        };
        cart.customers().setServices(services);
    }

    // The picker the panel shows now (the panel draws its top part anew after each change).
    view::CustomerDropdownBase* picker(view::CartPanelBase* panel) {
        // Lets the event loop finish a pending redraw first, otherwise the search could find a
        // picker about to be replaced. The result is null when the panel has none and is good only
        // until the next change, so tests call this again instead of keeping it.
        QTest::qWait(10);
        return panel->findChild<view::CustomerDropdownBase*>();
    }
    // A table's cart on the back end with one line and the given points redeemed.
    void serverCart(const char* pointsApply) {
        // Table mode comes first, since the cart is to be the one held by the back end; the canned
        // reply must also be in place before loadCart asks for it.
        cart.order().enableActiveTableCartMode(true);
        cart.tables().selectInactiveTable(
            {.id = QStringLiteral("4"), .name = QStringLiteral("T4")});
        cart.backend.setReply("POST", "/loadCart", paneltest::pointsCartReply(pointsApply));
        await(
            cart.order().loadCart(OrderProvider::LoadCartOptions{.tableNo = QStringLiteral("4")}));
        // The single line matters: changing the customer reloads a cart only when it has lines.
        QCOMPARE(cart.order().onlineCartItems().size(), qsizetype(1));
        // Forgets the load made here, so cartLoads() starts at 0 and counts only what the test
        // itself causes.
        cart.backend.clearRequests();
    }
    void shot(const QString& name) { QVERIFY(window.grab().save(shotPath(name))); }
    // Counts since the last clearRequests(). The cast gives QCOMPARE the same type as the int
    // literals it is compared with.
    int cartLoads() const {
        return int(cart.backend.requestsTo(QStringLiteral("/loadCart")).size());
    }

    // One entry for each press that got through, in order: true from the phone form, false from
    // the desktop one.
    QList<bool> addOpened;
};

// The add-customer page over a real provider, with what it closes counted.
struct AddFixture {
    // Connectivity plays no part here and cartKeptLocally stays unset: isQueued depends on the
    // offline flag alone.
    AddFixture() {
        CustomerInfoProvider::Services services;
        services.api = &cart.api;
        services.feedback = &cart.feedback;
        services.isQueued = [this] { return cart.offlineMode; };
        cart.customers().setServices(services);
        deps.customers = &cart.customers();
        deps.feedback = &cart.feedback;
        // The page is noted but neither closed nor deleted, so a test can still call isSaving() on
        // it after it has asked to close.
        deps.closePage = [this](QWidget* page) { closed << page; };
    }
    // The body runs before the members are destroyed, so the windows close while cart and deps
    // still exist.
    ~AddFixture() { QApplication::closeAllWindows(); }
    view::AddCustomerPage* open(bool mobile, int width) {
        // The two arms of the conditional have unrelated pointer types; casting one to the base
        // lets the other convert to it.
        view::AddCustomerPage* page =
            mobile ? static_cast<view::AddCustomerPage*>(new view::AddCustomerMobile(deps))
                   : new view::AddCustomer(deps, nullptr);
        // Sized before it is shown, so the first layout is already made for the tested width; the
        // wait afterwards lets the event loop carry it out.
        page->resize(width, 800);
        page->show();
        QTest::qWait(30);
        return page;
    }
    // Counts registrations that reached the back end whatever the answer, so a refused one is in
    // the list too.
    QList<testsupport::RecordedRequest> sent() const {
        return cart.backend.requestsTo(QStringLiteral("/customerRegisters"));
    }

    // Declared before deps, which points into it, so it is destroyed after deps.
    carttest::CartFixture cart;
    view::AddCustomerDeps deps;
    QList<QWidget*> closed;
};

} // namespace

// A class with Q_OBJECT defined in a .cpp needs its generated .moc included at the end of that
// same file, or its meta-object is missing at link time.
class CustomerScreensTest : public QObject {
    Q_OBJECT
private slots:
    // The picker sits above the lines for a cashier, but not on a phone order that is not ready
    // to pay, and never for a waiter; the phone cart takes the phone form.
    void pickerShown_data() {
        // Column names and types must match the QFETCH lines of the test exactly; a mismatch shows
        // up only at run time.
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("phoneOrder");
        QTest::addColumn<bool>("readyToPay");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        // Two widths, two users and three cart states make 12 rows. The widths lie on either side
        // of the 650 limit checked in the test.
        for (const int width : {1280, 400}) {
            for (const QString& user : {QStringLiteral("cashier"), QStringLiteral("waiter")}) {
                // Stands for the expected result in the rows where the cart state allows the
                // picker, so a waiter's six rows all expect none.
                const bool cashier = user == QLatin1String("cashier");
                QTest::addRow("%s, counter cart, %d", qPrintable(user), width)
                    << user << false << false << width << cashier;
                QTest::addRow("%s, phone cart, %d", qPrintable(user), width)
                    << user << true << false << width << false;
                QTest::addRow("%s, phone cart ready to pay, %d", qPrintable(user), width)
                    << user << true << true << width << cashier;
            }
        }
    }

    void pickerShown() {
        QFETCH(QString, user);
        QFETCH(bool, phoneOrder);
        QFETCH(bool, readyToPay);
        QFETCH(int, width);
        QFETCH(bool, shown);
        ScreenFixture f(user);
        // The order's flags are set before the panel is shown, so its first drawing has to take
        // them into account.
        f.cart.order().togglePhoneOrder(phoneOrder);
        f.cart.order().setShowReadyToPaySwitch(readyToPay);
        f.cart.order().toggleReadyToPay(readyToPay);
        view::CartPanelBase* panel = f.showPanel(width);
        view::CustomerDropdownBase* picker = f.picker(panel);
        // A missing picker is the right outcome in the hidden rows; the test then stops, as the
        // checks below would use a null pointer.
        QCOMPARE(picker != nullptr, shown);
        if (!picker)
            return;
        // qobject_cast gives null for the desktop form, so 400 must yield a phone picker and 1280
        // must not.
        QCOMPARE(qobject_cast<view::CustomerDropdownMobile*>(picker) != nullptr, width < 650);
        QCOMPARE(picker->clearButton()->text(), QStringLiteral("Clear Customer"));
        QVERIFY(picker->addButton()->isVisible());
    }

    // The field shows "first last (email)"; the empty record shows nothing.
    void label_data() {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("label");
        QTest::newRow("customer") << "7"
                                  << "Ana Lee (ana@ex.com)";
        // Only the id is blank here; the test still fills in Ana's name and e-mail. An empty id
        // alone must therefore be enough to leave the field blank.
        QTest::newRow("empty record") << ""
                                      << "";
    }

    void label() {
        QFETCH(QString, clientId);
        QFETCH(QString, label);
        ScreenFixture f;
        // The panel is first drawn without a customer, so the text checked at the end has to come
        // from following the later change.
        f.cart.customers().setSelectedCustomer(model::CustomerDetailsModel{});
        view::CartPanelBase* panel = f.showPanel(1280);
        f.cart.customers().setSelectedCustomer(
            customer(clientId.toUtf8().constData(), "Ana", "Lee", "ana@ex.com"));
        QCOMPARE(f.picker(panel)->fieldText(), label);
    }

    // The add button is inert while a cart kept on this device works without the back end.
    void addButton_data() {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("offlineMode");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("enabled");
        // Eight rows. The four server-cart rows are all enabled; of the four local ones only
        // offline mode off with a connection is, which makes five enabled in total.
        for (const bool local : {true, false})
            for (const bool offline : {false, true})
                for (const bool connected : {true, false})
                    QTest::addRow("%s cart, offline mode %s, %s", local ? "local" : "server",
                                  offline ? "on" : "off", connected ? "connected" : "disconnected")
                        << local << offline << connected << (!local || (!offline && connected));
    }

    void addButton() {
        QFETCH(bool, local);
        QFETCH(bool, offlineMode);
        QFETCH(bool, connected);
        QFETCH(bool, enabled);
        ScreenFixture f;
        f.cart.order().enableActiveTableCartMode(!local);
        // Offline mode is held in two places: the settings provider and the fixture's own flag,
        // which isQueued reads. Both must agree or the row would describe a mixed state.
        f.settings.setIsOfflineMode(offlineMode);
        f.cart.offlineMode = offlineMode;
        f.cart.connectivity.changeConnectivityStatus(connected);
        view::CartPanelBase* panel = f.showPanel(1280);
        view::CustomerDropdownBase* picker = f.picker(panel);
        QVERIFY(picker);
        QCOMPARE(picker->addButton()->isEnabled(), enabled);
        // A disabled button ignores the click, so the list stays empty; an enabled one adds false,
        // as this is the desktop width.
        QTest::mouseClick(picker->addButton(), Qt::LeftButton);
        QCOMPARE(f.addOpened, enabled ? QList<bool>{false} : QList<bool>{});
    }

    // On a cart with lines another customer and "Clear Customer" reload the cart, unless points
    // are redeemed: then both are refused with the points message and the customer stays.
    void chooseAndClear_data() {
        QTest::addColumn<QString>("pointsApply");
        QTest::addColumn<bool>("refused");
        QTest::newRow("no points") << "" << false;
        // The text "0" is not blank yet means no points are redeemed, so a check for non-empty
        // text alone would wrongly refuse this row.
        QTest::newRow("points 0") << "0" << false;
        QTest::newRow("points 120") << "120" << true;
    }

    void chooseAndClear() {
        QFETCH(QString, pointsApply);
        QFETCH(bool, refused);
        ScreenFixture f;
        // Customer 7 is set before the cart has lines, so this step is not itself the change of
        // customer under test.
        f.cart.customers().setSelectedCustomer(customer("7", "Ana", "Lee", "ana@ex.com"));
        f.serverCart(pointsApply.toUtf8().constData());
        view::CartPanelBase* panel = f.showPanel(1280);

        f.picker(panel)->choose(customer("8", "Bo", "", "bo@ex.com"));
        QCOMPARE(f.cart.customers().selectedCustomer().clientId,
                 refused ? QStringLiteral("7") : QStringLiteral("8"));
        // When refused, the first name is blank and not "Ana": setSelectedCustomer leaves it
        // unset, and a refused choice must not write it either.
        QCOMPARE(f.cart.customers().customerFirstName(),
                 refused ? QString() : QStringLiteral("Bo"));
        // The reload starts from the event loop, hence the polling form.
        QTRY_COMPARE(f.cartLoads(), refused ? 0 : 1);
        QCOMPARE(f.cart.feedback.lastMessage(), refused ? retail::kPointsKeepCustomer : QString());

        // Without this the refusal of the choice would still be the last message, and the check
        // after Clear could pass on it.
        f.cart.feedback.messages.clear();
        // The picker is looked up again because the choice may have made the panel draw a new one.
        QTest::mouseClick(f.picker(panel)->clearButton(), Qt::LeftButton);
        QCOMPARE(f.cart.customers().selectedCustomer().clientId,
                 refused ? QStringLiteral("7") : QString());
        // The count runs on from the choice: one load for choosing and one for clearing makes 2.
        QTRY_COMPARE(f.cartLoads(), refused ? 0 : 2);
        QCOMPARE(f.cart.feedback.lastMessage(), refused ? retail::kPointsKeepCustomer : QString());
    }

    // A customer chosen from the menu on an empty cart is stored and nothing is sent but the
    // search; clearing it sends nothing either.
    void choiceOnEmptyCartSendsNothing() {
        ScreenFixture f;
        // The reply is set before any typing, because the search goes out by itself once the delay
        // has passed.
        f.cart.backend.setReply(
            "POST", "/ListCustomersbyname",
            FakeReply::envelope(
                1, QStringLiteral("ok"),
                FakeJson{{"customers", FakeJson::array({customerJson("7", "Aroha", "Ngata",
                                                                     "aroha@ex.com")})}}));
        view::CartPanelBase* panel = f.showPanel(1280);
        view::CustomerDropdownBase* picker = f.picker(panel);
        picker->picker()->openMenu();
        QTest::keyClicks(picker->picker()->searchField(), QStringLiteral("ar"));
        // Polls over both the search delay and the answer; the row must exist before chooseRow(0)
        // can take it.
        QTRY_COMPARE(picker->picker()->box().entries().size(), qsizetype(1));
        f.shot(QStringLiteral("customer-picker-menu"));
        // Drops the search request, so the count at the end covers only choosing and clearing.
        f.cart.backend.clearRequests();
        picker->picker()->chooseRow(0);
        QCOMPARE(f.cart.customers().selectedCustomer().clientId, QStringLiteral("7"));
        QCOMPARE(f.cart.customers().customerEmail(), QStringLiteral("aroha@ex.com"));
        QTRY_COMPARE(f.picker(panel)->fieldText(), QStringLiteral("Aroha Ngata (aroha@ex.com)"));
        f.picker(panel)->pressClear();
        QCOMPARE(f.cart.customers().selectedCustomer().clientId, QString());
        // A request that should not be sent can only be ruled out after giving it time to appear.
        QTest::qWait(50);
        QCOMPARE(f.cart.backend.requests().size(), qsizetype(0));
    }

    // Save: blanks are refused before anything is sent; otherwise the trimmed texts go to the
    // back end, the loading dialog closes once and, on success only, the page itself.
    void save_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("reply"); // "ok", "refused"
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("pageClosed");
        QTest::addColumn<QString>("message");
        const QString needed = view::AddCustomerPage::kNameAndEmailNeeded;
        // The canned reply is "ok" even for the blank rows, so a page left open there is the
        // page's own refusal and not the back end's.
        QTest::newRow("blanks only") << "  "
                                     << "   "
                                     << "ok" << 0 << false << needed;
        QTest::newRow("no e-mail") << "Ana"
                                   << ""
                                   << "ok" << 0 << false << needed;
        QTest::newRow("registered") << " Ana "
                                    << " a+b&c@ex.com "
                                    << "ok" << 1 << true << "Customer added";
        // The request is sent and counted, but the refusal must leave the page open with the back
        // end's own message.
        QTest::newRow("e-mail already held") << "Ana"
                                             << "ana@ex.com"
                                             << "refused" << 1 << false << "Email already exists";
    }

    void save() {
        QFETCH(QString, first);
        QFETCH(QString, email);
        QFETCH(QString, reply);
        QFETCH(int, requests);
        QFETCH(bool, pageClosed);
        QFETCH(QString, message);
        AddFixture f;
        // The first envelope argument is the status: 1 is taken as success and 2 as a refusal,
        // whose text is shown to the user.
        f.cart.backend.setReply(
            "POST", "/customerRegisters",
            reply == "ok" ? FakeReply::envelope(1, QStringLiteral("Customer added"))
                          : FakeReply::envelope(2, QStringLiteral("Email already exists")));
        view::AddCustomerPage* page = f.open(false, 1280);
        QTest::keyClicks(page->firstName(), first);
        QTest::keyClicks(page->email(), email);
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        // True at once when blanks were refused; otherwise it waits until the reply has been
        // handled, so the checks below see the final state.
        QTRY_VERIFY(!page->isSaving());
        QCOMPARE(int(f.sent().size()), requests);
        QCOMPARE(f.closed, pageClosed ? QList<QWidget*>{page} : QList<QWidget*>{});
        QCOMPARE(f.cart.feedback.lastMessage(), message);
        // Holds for all four rows: the loading dialog must be gone after a refusal as well as
        // after success.
        QVERIFY(f.cart.feedback.openPopups.isEmpty());
        // Blank input must also give the failure sound. Nothing was sent then, so first() below
        // would be called on an empty list.
        if (requests == 0) {
            QCOMPARE(f.cart.feedback.sounds.last(), feedback::Sound::Failure);
            return;
        }
        const testsupport::RecordedRequest sent = f.sent().first();
        QCOMPARE(sent.queryValue(QStringLiteral("first_name")), first.trimmed());
        QCOMPARE(sent.queryValue(QStringLiteral("email_address")), email.trimmed());
        // A last name left blank is still sent as a key with an empty value, so presence and value
        // are checked separately.
        QVERIFY(sent.queryKeys().contains(QStringLiteral("last_name")));
        QCOMPARE(sent.queryValue(QStringLiteral("last_name")), QString());
        QCOMPARE(sent.queryValue(QStringLiteral("contact_phone")), QString());
    }

    // A second Save while the first registration waits for its answer sends nothing more.
    void saveIgnoredWhileRunning() {
        AddFixture f;
        // The 300 ms delay keeps the first registration open long enough for the second press to
        // fall inside it.
        f.cart.backend.setReply("POST", "/customerRegisters",
                                FakeReply::envelope(1, QStringLiteral("Customer added"))
                                    .delayed(std::chrono::milliseconds(300)));
        view::AddCustomerPage* page = f.open(true, 390);
        QTest::keyClicks(page->firstName(), QStringLiteral("Ana"));
        QTest::keyClicks(page->email(), QStringLiteral("ana@ex.com"));
        // Called directly and not by a click, so the second press reaches the page whatever state
        // the button is in; the page itself has to ignore it.
        page->pressSave();
        QVERIFY(page->isSaving());
        page->pressSave();
        QTRY_VERIFY(!page->isSaving());
        // Leaves time for a second request to show up before the count.
        QTest::qWait(50);
        QCOMPARE(f.sent().size(), qsizetype(1));
        QCOMPARE(f.closed, QList<QWidget*>{page});
        QVERIFY(f.cart.feedback.openPopups.isEmpty());
    }

    // The pages as a person sees them, at desktop and phone widths.
    void pages_data() {
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << false << 1280;
        QTest::newRow("phone") << true << 390;
    }

    void pages() {
        QFETCH(bool, mobile);
        QFETCH(int, width);
        AddFixture f;
        view::AddCustomerPage* page = f.open(mobile, width);
        QCOMPARE(page->contactNumber()->placeholderText(), QStringLiteral("Contact No."));
        // Save is whole in the 800 px high window, not scrolled out of sight below the fields.
        auto* save = page->findChild<QPushButton*>(QStringLiteral("saveCustomer"));
        QVERIFY(save && save->isVisible());
        // visibleRegion() leaves out what parent widgets clip, so it equals the button's full
        // rectangle only when no part is cut off.
        QCOMPARE(save->visibleRegion().boundingRect(), save->rect());
        // The same button in page coordinates, which lets a failure report its position. In a page
        // 800 high, a button 40 high at y 770 would end at 810 and fail.
        const QRect inPage(save->mapTo(page, QPoint(0, 0)), save->size());
        QVERIFY2(page->rect().contains(inPage),
                 qPrintable(QStringLiteral("Save at y %1, %2 high, in a page %3 high")
                                .arg(inPage.y())
                                .arg(inPage.height())
                                .arg(page->height())));
        QVERIFY(page->grab().save(shotPath(mobile ? QStringLiteral("add-customer-phone")
                                                  : QStringLiteral("add-customer-desktop"))));
        // Leaves only the sound of the back press for the exact comparison below.
        f.cart.feedback.sounds.clear();
        page->pressBack();
        QCOMPARE(f.closed, QList<QWidget*>{page});
        QCOMPARE(f.cart.feedback.sounds, QList<feedback::Sound>{feedback::Sound::Button});
    }
};

POS_TEST_CLASS(CustomerScreensTest)
#include "tst_customer_screens.moc"
