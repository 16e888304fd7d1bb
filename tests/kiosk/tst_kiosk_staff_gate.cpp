/*
 * Checks the way out of kiosk mode for staff: the tap counter on the exit button, the password
 * gate it opens, and the check against "/login" behind that gate. Tests work on a GateBench with a
 * scripted backend, recorded messages and a clock moved by hand. The gate is reached either by
 * seven taps or directly through openGate, whose result stays empty while the gate is undecided
 * and then holds true or false. A submit passes the empty-input check first, then the pause after
 * repeated refusals, and only then becomes a request. The remembered username is kept in
 * KioskModeStore and decides whether the gate shows a username field.
 */
#include "kiosk_bench.h"
#include "test_registry.h"

#include "view/kiosk/kiosk_staff_exit_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using kiosktest::GateBench;
using kiosktest::loginReply;
using testsupport::FakeReply;
using namespace std::chrono_literals;


namespace {

// Clears first so that a second call replaces the text instead of adding to it. Key presses are
// used because setText() does not emit textEdited, and a dialog that reacts to typing would miss
// the change.
void typeInto(QLineEdit* input, const QString& text) {
    input->clear();
    QTest::keyClicks(input, text);
}

// Fills the gate and presses Confirm.
void submit(view::KioskPasswordGateDialog* dialog, const QString& username,
            const QString& password) {
    // There is no username field once a name is remembered; the username argument is then ignored,
    // and callers may pass an empty one.
    if (dialog->usernameInput())
        typeInto(dialog->usernameInput(), username);
    typeInto(dialog->passwordInput(), password);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
}

} // namespace

class TestKioskStaffGate : public QObject {
    Q_OBJECT
private slots:
    void tapMessages_data() {
        QTest::addColumn<int>("taps");
        // An empty optional stands for no message at all, which is not the same as an empty text.
        QTest::addColumn<std::optional<QString>>("message");
        // The rows cover both edges: 4 taps are still silent, 5 and 6 count down to 7 (7 - 5 = 2,
        // 7 - 6 = 1, with the singular for one), and at 7 there is nothing left to announce.
        QTest::newRow("4") << 4 << std::optional<QString>();
        QTest::newRow("5") << 5 << std::optional<QString>(QStringLiteral("2 more taps to access POS Mode"));
        QTest::newRow("6") << 6 << std::optional<QString>(QStringLiteral("1 more tap to access POS Mode"));
        QTest::newRow("7") << 7 << std::optional<QString>();
    }
    void tapMessages() {
        QFETCH(int, taps);
        QFETCH(std::optional<QString>, message);
        QCOMPARE(view::tapMessage(taps), message);
    }

    // Seven taps open the gate; after Cancel the count starts again from nothing.
    void sevenTapsOpenTheGateAgainAfterCancel() {
        GateBench bench;
        bool exited = false;
        auto* button = new view::KioskStaffExitButton(
            bench.deps(), [&exited] { exited = true; }, 0xFFFFFFFF, bench.screen);
        button->show();
        // The same button goes through both rounds. If Cancel left the count at 7, the second
        // round would begin with an eighth tap and its silent first four taps would not hold.
        for (int round = 0; round < 2; ++round) {
            // The sizes below are counted from zero in each round, so the messages of the round
            // before have to go.
            bench.feedback.messages.clear();
            for (int tap = 1; tap <= 4; ++tap)
                QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(bench.feedback.messages.size(), 0);
            QVERIFY(!bench.dialog());
            // Taps five and six: each gives a message and neither opens the gate.
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(bench.feedback.messages.size(), 2);
            QCOMPARE(bench.feedback.messages[0].text, QStringLiteral("2 more taps to access POS Mode"));
            QCOMPARE(bench.feedback.messages[1].text, QStringLiteral("1 more tap to access POS Mode"));
            QVERIFY(!bench.dialog());
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY(bench.dialog());
            QCOMPARE(bench.dialog()->windowTitle(), QStringLiteral("Exit Kiosk Mode"));
            // The gate belongs to the main window, not to the screen that was tapped.
            QCOMPARE(bench.dialog()->parentWidget(), &bench.window);
            QTest::mouseClick(bench.dialog()->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY(!bench.dialog());
            QCOMPARE(button->tapCount(), 0);
        }
        // Cancel neither runs the exit callback nor asks the server anything.
        QVERIFY(!exited);
        QCOMPARE(bench.backend.requestsTo("/login").size(), 0);
    }

    // A passed exit gate turns the mode off before it leaves.
    void passedExitTurnsTheModeOff() {
        GateBench bench;
        KioskModeStore::setKioskMode(true);
        KioskModeStore::setKioskUsername(QStringLiteral("cashier1"));
        bench.backend.setReply("POST", "/login", loginReply("Login successful"));
        // Starts as true, so the false expected below can only come from the callback having read
        // the store after the mode was turned off.
        bool modeWhenExited = true;
        int exits = 0;
        auto* button = new view::KioskStaffExitButton(
            bench.deps(),
            [&] {
                // Counted instead of flagged, so that a second call of the callback would be
                // noticed.
                ++exits;
                modeWhenExited = KioskModeStore::isKioskMode();
            },
            0xFFFFFFFF, bench.screen);
        button->show();
        for (int tap = 0; tap < 7; ++tap)
            QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(bench.dialog());
        // The name was remembered above, so the gate has no username field and the empty username
        // is not used.
        submit(bench.dialog(), {}, QStringLiteral("secret"));
        QTRY_COMPARE(exits, 1);
        QCOMPARE(modeWhenExited, false);
        // Listeners follow the notifier and not the stored flag, so it has to change as well.
        QCOMPARE(KioskModeStore::isKioskModeNotifier().value(), false);
    }

    void emptyInputs_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        // With both inputs empty the username is reported, which fixes the order of the two
        // checks. The rows made of spaces show that blank text counts as empty.
        QTest::newRow("both empty") << QString() << QString() << QStringLiteral("Enter your username");
        QTest::newRow("blank username") << QStringLiteral("  ") << QStringLiteral("pw")
                                        << QStringLiteral("Enter your username");
        QTest::newRow("username only") << QStringLiteral("cashier1") << QString()
                                       << QStringLiteral("Enter your password");
        QTest::newRow("blank password") << QStringLiteral("cashier1") << QStringLiteral("   ")
                                        << QStringLiteral("Enter your password");
    }
    void emptyInputs() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, error);
        GateBench bench;
        auto answer = kiosktest::openGate(bench);
        QTRY_VERIFY(bench.dialog());
        submit(bench.dialog(), username, password);
        // Read without waiting: the refusal of empty input comes during the click itself, as no
        // request is involved.
        QVERIFY(bench.dialog()->errorText().has_value());
        QCOMPARE(*bench.dialog()->errorText(), error);
        QVERIFY(bench.dialog()->errorLabel()->isVisible());
        QCOMPARE(bench.backend.requestsTo("/login").size(), 0);
        // Typing in the password clears the error.
        QTest::keyClicks(bench.dialog()->passwordInput(), QStringLiteral("x"));
        QVERIFY(!bench.dialog()->errorText().has_value());
        // The gate is still undecided. An input error is not an answer, so the caller goes on
        // waiting.
        QVERIFY(!answer->has_value());
    }

    // What "/login" is asked: the trimmed password, the kiosk's platform, the merchant key.
    void checkSendsTheKioskQuery() {
        GateBench bench;
        bench.backend.setReply("POST", "/login", loginReply("Login successful"));
        auto answer = kiosktest::openGate(bench);
        QTRY_VERIFY(bench.dialog());
        QVERIFY(bench.dialog()->usernameInput());
        // The spaces around both inputs must be gone in the query: " cashier1 " arrives as
        // "cashier1" and " secret" as "secret".
        submit(bench.dialog(), QStringLiteral(" cashier1 "), QStringLiteral(" secret"));
        QTRY_VERIFY(answer->has_value());
        // The first star reaches the shared result, the second the value inside the optional, so
        // it must follow the has_value() check.
        QCOMPARE(**answer, true);
        const auto requests = bench.backend.requestsTo("/login");
        QCOMPARE(requests.size(), 1);
        const auto& r = requests.first();
        QCOMPARE(r.method, QByteArray("POST"));
        // Everything travels in the query and the body stays empty.
        QVERIFY(r.body.isEmpty());
        // Comparing lists checks the order of the keys too, not just that they are present.
        QCOMPARE(r.queryKeys(), (QStringList{"pos_keys", "device_id", "device_uiid", "username",
                                             "password", "device_platform", "code_version"}));
        QCOMPARE(r.queryValue("pos_keys"), QStringLiteral("MK-1"));
        QCOMPARE(r.queryValue("password"), QStringLiteral("secret"));
        QCOMPARE(r.queryValue("username"), QStringLiteral("cashier1"));
        QCOMPARE(r.queryValue("device_platform"), QStringLiteral("windows"));
        QCOMPARE(r.queryValue("code_version"), QStringLiteral("2.3"));
        QVERIFY(!r.queryValue("device_id").isEmpty());
        // The same identifier goes out under both keys.
        QCOMPARE(r.queryValue("device_uiid"), r.queryValue("device_id"));
        // The first passed gate remembers the name.
        QCOMPARE(KioskModeStore::getKioskUsername(), QStringLiteral("cashier1"));
    }

    void replies_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("passes");
        QTest::newRow("200 Login successful") << loginReply("Login successful") << true;
        // The code is not part of the decision: a reply passes with status 200 and a JSON msg of
        // "Login successful". The refused rows each break one of these or bring no reply in time.
        QTest::newRow("200 Login successful without code")
            << FakeReply::json(testsupport::FakeJson{{"msg", "Login successful"}}) << true;
        QTest::newRow("200 another msg, code 1") << loginReply("Invalid password") << false;
        QTest::newRow("500 Login successful") << loginReply("Login successful", 1, 500) << false;
        QTest::newRow("200 not json") << FakeReply::raw("Login successful", "text/plain") << false;
        QTest::newRow("dropped") << FakeReply::dropped() << false;
        // The delay of 3 s is far beyond the 500 ms time-out that the test sets, so the right
        // answer comes too late to count.
        QTest::newRow("past the time-out") << loginReply("Login successful").delayed(3s) << false;
    }
    void replies() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, passes);
        GateBench bench;
        // Set before the gate sends anything, and kept short so that the delayed row ends quickly.
        bench.api.setDefaultTimeout(500ms);
        bench.backend.setReply("POST", "/login", reply);
        auto answer = kiosktest::openGate(bench);
        QTRY_VERIFY(bench.dialog());
        // A gate that passes destroys itself, and the guarded pointer then turns null instead of
        // dangling.
        QPointer<view::KioskPasswordGateDialog> dialog = bench.dialog();
        submit(dialog, QStringLiteral("cashier1"), QStringLiteral("secret"));
        if (passes) {
            QTRY_VERIFY(answer->has_value());
            QCOMPARE(**answer, true);
            QTRY_VERIFY(!dialog);
            return;
        }
        // Waits for the check to end, however it ends; a dropped connection and a time-out are
        // reported with the same text as a wrong password.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isSubmitting(), 5000);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->errorText().value_or(QString()),
                 QStringLiteral("Incorrect username or password. Please try again."));
        QVERIFY(dialog->confirmButton()->isEnabled());
        // The inputs are kept for another try.
        QCOMPARE(dialog->passwordInput()->text(), QStringLiteral("secret"));
        QVERIFY(!answer->has_value());
        // A name is remembered only after a pass. Otherwise a mistyped one would stick and later
        // gates would no longer offer a field to correct it.
        QCOMPARE(KioskModeStore::getKioskUsername(), QString());
    }

    // Five refusals in a row start a pause of 30 s that doubles with each further refusal; no
    // request is sent during a pause; a pass ends the pauses.
    void refusalsBackOff() {
        GateBench bench;
        bench.backend.setReply("POST", "/login", loginReply("Invalid password"));
        auto answer = kiosktest::openGate(bench);
        QTRY_VERIFY(bench.dialog());
        // The gate deletes itself once it passes: it is followed, not held.
        QPointer<view::KioskPasswordGateDialog> dialog = bench.dialog();
        const auto tryOnce = [&] {
            QVERIFY(dialog);
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            // The last try passes and deletes the dialog, so its absence counts as finished and is
            // tested before the pointer is used.
            QTRY_VERIFY(!dialog || !dialog->isSubmitting());
        };
        // Typed once for all tries, because a refusal leaves the inputs in place and each further
        // try is just a press on Confirm.
        typeInto(dialog->usernameInput(), QStringLiteral("cashier1"));
        typeInto(dialog->passwordInput(), QStringLiteral("wrong"));
        for (int i = 1; i <= 4; ++i) {
            tryOnce();
            QCOMPARE(dialog->errorText().value_or(QString()),
                     QStringLiteral("Incorrect username or password. Please try again."));
        }
        // The fifth refusal is still a real request, so the backend has seen 5, but its message
        // already announces the pause.
        tryOnce();
        QCOMPARE(bench.backend.requestsTo("/login").size(), 5);
        QCOMPARE(dialog->errorText().value_or(QString()),
                 QStringLiteral("Too many attempts. Try again in 30 s."));
        // The clock of the bench is moved by hand and nothing sleeps. 12 s into the pause 30 - 12
        // = 18 s are left, and the press sends no request.
        bench.clock->now += 12s;
        tryOnce();
        QCOMPARE(bench.backend.requestsTo("/login").size(), 5);
        QCOMPARE(dialog->errorText().value_or(QString()),
                 QStringLiteral("Too many attempts. Try again in 18 s."));
        // 12 s and 18 s make exactly 30 s: a try is allowed again at the very end of the pause. It
        // is refused as the sixth, and the pause doubles to 60 s.
        bench.clock->now += 18s;
        tryOnce();
        QCOMPARE(bench.backend.requestsTo("/login").size(), 6);
        QCOMPARE(dialog->errorText().value_or(QString()),
                 QStringLiteral("Too many attempts. Try again in 60 s."));
        // Doubling stops at five minutes.
        for (const int pause : {60, 120, 240, 300, 300}) {
            // Each value is the pause now running, so every step lands on its end and sends one
            // request: 6 + 5 = 11 in total. The pauses announced in turn are 120, 240, 300, 300
            // and 300 s, as 480 s would exceed the limit.
            bench.clock->now += std::chrono::seconds(pause);
            tryOnce();
        }
        QCOMPARE(bench.backend.requestsTo("/login").size(), 11);
        QCOMPARE(dialog->errorText().value_or(QString()),
                 QStringLiteral("Too many attempts. Try again in 300 s."));
        bench.clock->now += 300s;
        bench.backend.setReply("POST", "/login", loginReply("Login successful"));
        tryOnce();
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, true);
        // A pass clears the row of refusals, so a later mistake starts again from one.
        QCOMPARE(bench.verifier->refusalsInARow(), 0);
        QVERIFY(!bench.verifier->secondsUntilAllowed().has_value());
    }

    // While the check runs the dialog cannot be closed and its buttons do nothing.
    void busyGateIgnoresEscapeAndCancel() {
        GateBench bench;
        // The delay keeps the check running while all the attempts to close the gate below are
        // made.
        bench.backend.setReply("POST", "/login", loginReply("Login successful").delayed(800ms));
        auto answer = kiosktest::openGate(bench);
        QTRY_VERIFY(bench.dialog());
        QPointer<view::KioskPasswordGateDialog> dialog = bench.dialog();
        submit(dialog, QStringLiteral("cashier1"), QStringLiteral("secret"));
        // Holds right after the click, without waiting, so there is no gap in which a second press
        // could slip in.
        QVERIFY(dialog->isSubmitting());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // Calls the dialog directly as well, since closing must be refused by the dialog itself
        // and not just by its disabled buttons.
        dialog->reject();
        dialog->close();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!answer->has_value());
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, true);
        // The second press on Confirm during the check sent nothing.
        QCOMPARE(bench.backend.requestsTo("/login").size(), 1);
    }

    // Once a name is remembered the gate asks for the password alone and sends that name.
    void secondGateAsksThePasswordOnly() {
        GateBench bench;
        KioskModeStore::setKioskUsername(QStringLiteral("cashier1"));
        bench.backend.setReply("POST", "/login", loginReply("Login successful"));
        auto answer = kiosktest::openGate(bench);
        QTRY_VERIFY(bench.dialog());
        QVERIFY(!bench.dialog()->usernameInput());
        // hasFocus() needs an active window, which a test run may not get. The dialog's own
        // focusWidget() names the input that would receive the keys in that case.
        QVERIFY(bench.dialog()->passwordInput()->hasFocus() ||
                bench.dialog()->focusWidget() == bench.dialog()->passwordInput());
        typeInto(bench.dialog()->passwordInput(), QStringLiteral("secret"));
        // Return in the password field confirms, just as the button does.
        QTest::keyClick(bench.dialog()->passwordInput(), Qt::Key_Return);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, true);
        QCOMPARE(bench.backend.requestsTo("/login").first().queryValue("username"),
                 QStringLiteral("cashier1"));
    }

    // A screen no longer shown gets false without a dialog.
    void hiddenScreenGetsFalse() {
        GateBench bench;
        // A child of the same window as the usual screen, so that being hidden is what makes the
        // difference.
        auto* screen = new QWidget(&bench.window);
        screen->hide();
        auto answer = kiosktest::openGate(bench, screen);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, false);
        QVERIFY(!bench.dialog());
    }
};

POS_TEST_CLASS(TestKioskStaffGate)
#include "tst_kiosk_staff_gate.moc"
