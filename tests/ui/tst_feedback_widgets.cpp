/*
 * Drives the user feedback layers (message bar, blocking overlay, loading popup, confirm dialog)
 * through ui::QtUserFeedback and checks what appears, where, and for how long. Time comes from
 * ManualTimers, so a 45 s timeout takes no real waiting: a test shows something, advances the
 * clock to just before and then onto a limit, and looks at the widget each time. Widgets that may
 * vanish are held in a QPointer taken right after the show call, because the next show or timer
 * can remove them. Confirm answers and frame waits are coroutine tasks, finished with
 * QCoro::waitFor. The last class saves pictures of the layers instead of checking their behaviour.
 */
#include "manual_timers.h"
#include "test_registry.h"
#include "ui/common_helper.h"
#include "ui/confirm_dialog.h"
#include "ui/custom_input.h"
#include "ui/loading_layer.h"
#include "ui/loading_view.h"
#include "ui/message_bar.h"
#include "ui/qt_user_feedback.h"
#include "ui/styles.h"
#include "ui/version_display_widget.h"

#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace std::chrono_literals;
// Lets std::optional<quint32> be a data column type, so the colour rows can hold "no colour given"
// as well as a value.
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

// A window with one button, shown offscreen, and a feedback object on a hand-driven clock.
struct Fixture {
    // The window must be on screen before a test starts, since isVisible() on a child is true only
    // when its window is shown too. The button sits at x 20 to 219, y 300 to 359, well away from
    // the bar in the top right corner.
    explicit Fixture(QSize size = {1280, 800}) {
        window.resize(size);
        button = new QPushButton(QStringLiteral("Charge"), &window);
        button->setGeometry(20, 300, 200, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Members are destroyed in reverse order: feedback goes first, while the window and the clock
    // it was given pointers to still exist. Keep window and timers declared above feedback.
    QWidget window;
    QPushButton* button = nullptr;
    ManualTimers timers;
    ui::QtUserFeedback feedback{&window, &timers};
};

// Accepts both ways a widget can be dismissed: already deleted, which nulls the QPointer, or
// hidden and waiting for deletion. The tests check right after the call, without an event loop
// pass in which a deferred delete could run.
template <typename W> bool gone(const QPointer<W>& widget) {
    return !widget || widget->isHidden();
}

// POS_TEST_OUTPUT replaces the default folder beside the test executable. The shell subfolder is
// created here because QPixmap::save() does not create missing directories.
QString screenshotPath(const QString& name) {
    const QString root = qEnvironmentVariable(
        "POS_TEST_OUTPUT", QCoreApplication::applicationDirPath() + QStringLiteral("/test-output"));
    QDir().mkpath(root + QStringLiteral("/shell"));
    return root + QStringLiteral("/shell/") + name + QStringLiteral(".png");
}

// A page made of the shared pieces, as a background for the feedback screenshots.
QWidget* samplePage(QWidget* window) {
    // Passing the window to the layout installs it there, so the widgets added below become
    // children of the window and are deleted with it.
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* chip = ui::CommonHelper::titleCommon(QStringLiteral("Online"), 14,
                                               {.color = constants::ConstantColors::successGreen});
    column->addWidget(ui::CommonHelper::appbarCommon(QStringLiteral("Settings"), {}, chip));
    auto* scroll = new QScrollArea;
    // Makes the body follow the viewport's width, so the same page fits both the 1280 and the 400
    // pixel window, and gives the stretch below spare height to take up.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setStyleSheet(QStringLiteral("background: white;"));
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(24, 24, 24, 24);
    form->addWidget(ui::CommonHelper::labelCommon(QStringLiteral("Merchant key")));
    form->addWidget(
        new ui::CustomInput(QStringLiteral("Enter your merchant key"), ui::TextInputAction::next));
    form->addWidget(ui::detailsRow(QStringLiteral("Subtotal"), QStringLiteral("$124.50")));
    form->addWidget(ui::dividerCommon());
    form->addWidget(ui::detailsRow(QStringLiteral("Total"), QStringLiteral("$131.73")));
    form->addWidget(ui::sizedBoxCustom(16));
    form->addWidget(new ui::TextareaField(QStringLiteral("Add a note")));
    form->addWidget(ui::CommonHelper::buttonPrimary(QStringLiteral("Save"), {}));
    // Takes the spare height, which keeps the fields at their natural size at the top and pushes
    // the version line to the bottom.
    form->addStretch();
    form->addWidget(new ui::VersionDisplayWidget({.centered = true}));
    scroll->setWidget(body);
    // The stretch factor of 1 hands the scroll area the height left under the app bar, which has
    // factor 0.
    column->addWidget(scroll, 1);
    return body;
}

} // namespace

// Message bars: one slot shared by plain and titled bars, a default life of 2 s and 1 s
// respectively, and a place at the top right of the window.
class TestMessageBar : public QObject {
    Q_OBJECT
private slots:
    // An old bar's delay must never take down the newer bar that replaced it.
    void newerBarOutlivesOldDelay() {
        // On the test's clock the first bar starts at 0 and the second at 500 ms, so the checks
        // fall at 2000, 2499 and 2500 ms. If the first bar's timer acted on whichever bar is
        // current, the check at 2000 would fail.
        Fixture f;
        f.feedback.showMsg(QStringLiteral("first"));
        QPointer<QWidget> first = f.feedback.currentMessageBar();
        QVERIFY(first && first->isVisible());
        f.timers.advance(500ms);
        f.feedback.showMsg(QStringLiteral("second"));
        QPointer<QWidget> second = f.feedback.currentMessageBar();
        QVERIFY(gone(first));
        QVERIFY(second && second->isVisible());
        f.timers.advance(1500ms); // the first bar's 2 s are up
        QVERIFY(second && second->isVisible());
        f.timers.advance(499ms); // the second bar keeps its full 2 s
        QVERIFY(second && second->isVisible());
        f.timers.advance(1ms);
        QVERIFY(gone(second));
        QVERIFY(!f.feedback.currentMessageBar());
    }

    void titledBarSharesTheSlotAndLastsOneSecond() {
        Fixture f;
        // The 20 s life rules out expiry: when the plain bar is gone below, the titled one must
        // have replaced it.
        f.feedback.showMsg(QStringLiteral("plain"), std::nullopt, 20s);
        QPointer<QWidget> plain = f.feedback.currentMessageBar();
        f.feedback.showTitledMsg(QStringLiteral("Sold out"), QStringLiteral("Try another size"));
        QPointer<ui::MessageBar> titled = f.feedback.currentMessageBar();
        QVERIFY(gone(plain));
        QVERIFY(titled->isTitled());
        QCOMPARE(titled->title(), QStringLiteral("Sold out"));
        QCOMPARE(titled->text(), QStringLiteral("Try another size"));
        // A titled bar shown without a colour gets the same default red as a plain one.
        QCOMPARE(titled->background().rgba(), feedback::kDefaultRed);
        f.timers.advance(999ms);
        QVERIFY(titled && titled->isVisible());
        f.timers.advance(1ms);
        QVERIFY(gone(titled));
    }

    // "given" goes to showMsg, "shown" is the background expected and "check" whether the success
    // icon appears. The icon belongs to the exact value kSuccessGreen: the last row passes another
    // green, which is used as the background but brings no icon.
    void colourAndIcon_data() {
        QTest::addColumn<std::optional<quint32>>("given");
        QTest::addColumn<quint32>("shown");
        QTest::addColumn<bool>("check");
        QTest::newRow("default") << std::optional<quint32>() << feedback::kDefaultRed << false;
        QTest::newRow("success green")
            << std::optional<quint32>(feedback::kSuccessGreen) << feedback::kSuccessGreen << true;
        QTest::newRow("standard red")
            << std::optional<quint32>(feedback::kStandardRed) << feedback::kStandardRed << false;
        QTest::newRow("caution orange") << std::optional<quint32>(feedback::kCautionOrange)
                                        << feedback::kCautionOrange << false;
        QTest::newRow("palette error red") << std::optional<quint32>(feedback::kPaletteErrorRed)
                                           << feedback::kPaletteErrorRed << false;
        QTest::newRow("palette green is no success")
            << std::optional<quint32>(constants::ConstantColors::successGreen)
            << constants::ConstantColors::successGreen << false;
    }
    void colourAndIcon() {
        QFETCH(std::optional<quint32>, given);
        QFETCH(quint32, shown);
        QFETCH(bool, check);
        Fixture f;
        f.feedback.showMsg(QStringLiteral("Order saved"), given);
        ui::MessageBar* bar = f.feedback.currentMessageBar();
        QCOMPARE(bar->background().rgba(), shown);
        QCOMPARE(bar->showsSuccessIcon(), check);
    }

    // The bar is 380 wide whatever its text, unless the window less the 12 pixel right margin is
    // narrower: 400 - 12 = 388 still fits 380, while 320 - 12 = 308 cuts the bar to 308 and puts
    // its left edge at 0.
    void placementAndWidth_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expectedWidth");
        QTest::newRow("desktop, one word") << 1280 << "Saved" << 380;
        QTest::newRow("desktop, long text")
            << 1280 << QString(QStringLiteral("word ").repeated(40)) << 380;
        QTest::newRow("phone, one word") << 400 << "Saved" << 380;
        QTest::newRow("narrower than the bar") << 320 << "Saved" << 308;
    }
    void placementAndWidth() {
        QFETCH(int, windowWidth);
        QFETCH(QString, text);
        QFETCH(int, expectedWidth);
        Fixture f({windowWidth, 800});
        f.feedback.showMsg(text);
        ui::MessageBar* bar = f.feedback.currentMessageBar();
        QCOMPARE(bar->width(), expectedWidth);
        QCOMPARE(bar->y(), 10);
        // QRect::right() is x + width - 1, so 1 is added to get the true edge. In the 1280 window
        // the bar covers 888 to 1267 and the edge is 1268.
        QCOMPARE(bar->geometry().right() + 1, windowWidth - 12);
        QVERIFY(bar->height() > 0);
    }

    void longTextWrapsWithinTheBar() {
        Fixture f;
        f.feedback.showMsg(QStringLiteral("Short"));
        // Read before the second showMsg, which replaces this bar. As the width stays at 380, the
        // longer text can gain room only in height.
        const int oneLine = f.feedback.currentMessageBar()->height();
        f.feedback.showMsg(QStringLiteral("word ").repeated(40));
        ui::MessageBar* bar = f.feedback.currentMessageBar();
        QCOMPARE(bar->width(), 380);
        QVERIFY2(bar->height() > oneLine * 2, qPrintable(QString::number(bar->height())));
    }

    // A titled bar sizes itself between 220 and 380, unlike the fixed plain bar. Two short lines
    // give the minimum; 200 characters under a short title give the maximum, so the text line
    // counts as well as the title.
    void titledWidthFollowsItsLongerLine() {
        Fixture f;
        f.feedback.showTitledMsg(QStringLiteral("Hi"), QStringLiteral("Ok"));
        QCOMPARE(f.feedback.currentMessageBar()->width(), 220);
        f.feedback.showTitledMsg(QStringLiteral("Title"), QStringLiteral("x").repeated(200));
        QCOMPARE(f.feedback.currentMessageBar()->width(), 380);
    }

    void followsTheWindowWhenResized() {
        Fixture f;
        f.feedback.showMsg(QStringLiteral("Saved"));
        f.window.resize(900, 600);
        // Checked straight after resize(), with no timer advanced: the right edge has to move from
        // 1268 to 888 as part of the resize itself.
        QCOMPARE(f.feedback.currentMessageBar()->geometry().right() + 1, 900 - 12);
    }

    void screenAroundTheBarStaysUsable() {
        Fixture f;
        f.feedback.showMsg(QStringLiteral("Saved"), std::nullopt, 20s);
        QSignalSpy clicks(f.button, &QPushButton::clicked);
        QTest::mouseClick(f.button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        // mouseClick() delivers its events straight to the button, even if something lies over it.
        // childAt() does the real hit test and would reveal a transparent layer stretched across
        // the window.
        QCOMPARE(f.window.childAt(f.button->geometry().center()), f.button);
    }

    // Without a window both calls return with no bar and no timer started, so nothing is left to
    // fire later.
    void noWindowShowsNothing() {
        ManualTimers timers;
        ui::QtUserFeedback feedback(nullptr, &timers);
        feedback.showMsg(QStringLiteral("lost"));
        feedback.showTitledMsg(QStringLiteral("a"), QStringLiteral("b"));
        QVERIFY(!feedback.currentMessageBar());
        QCOMPARE(timers.pending(), std::size_t(0));
    }
};

// The blocking overlay: a single one at a time, removed by hide, by a 500 ms press or by a 45 s
// safety timer. The last two run the callback; hiding or replacing the overlay does not.
class TestBlockingOverlay : public QObject {
    Q_OBJECT
private slots:
    // The first show at 0 would time out at 45 s, the second at 30 s times out at 75 s. The clock
    // stops at 45 s, where neither callback may have run, and then at 75 s, where just the second
    // has.
    void showingAgainReplacesAndRestartsTheSafetyTimer() {
        Fixture f;
        int first = 0, second = 0;
        f.feedback.showBlockingLoadingOverlay([&] { ++first; });
        QPointer<QWidget> firstOverlay = f.feedback.blockingOverlay();
        f.timers.advance(30s);
        f.feedback.showBlockingLoadingOverlay([&] { ++second; });
        QVERIFY(gone(firstOverlay));
        QPointer<QWidget> overlay = f.feedback.blockingOverlay();
        QVERIFY(overlay && overlay->isVisible());
        f.timers.advance(15s); // 45 s after the first show
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(first + second, 0);
        f.timers.advance(30s); // 45 s after the second show
        QVERIFY(gone(overlay));
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
    }

    void longPressDismissesOnce() {
        Fixture f;
        int calls = 0;
        f.feedback.showBlockingLoadingOverlay([&] { ++calls; });
        QPointer<ui::LoadingLayer> overlay = f.feedback.blockingOverlay();
        // Pressed and not released: the held button is what lets the 500 ms run out.
        QTest::mousePress(overlay, Qt::LeftButton, {}, overlay->rect().center());
        f.timers.advance(499ms);
        QCOMPARE(calls, 0);
        f.timers.advance(1ms);
        QCOMPARE(calls, 1);
        QVERIFY(gone(overlay));
        QVERIFY(!f.feedback.blockingOverlay());
        // The clock reaches 60.5 s, past the 45 s limit counted from the show, so a safety timer
        // left running would raise the count to 2.
        f.timers.advance(60s); // no safety timer left to fire
        QCOMPARE(calls, 1);
    }

    void shortPressIsNoLongPress() {
        Fixture f;
        int calls = 0;
        f.feedback.showBlockingLoadingOverlay([&] { ++calls; });
        ui::LoadingLayer* overlay = f.feedback.blockingOverlay();
        QTest::mousePress(overlay, Qt::LeftButton, {}, overlay->rect().center());
        f.timers.advance(200ms);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, overlay->rect().center());
        // 2.2 s in total is far beyond the 500 ms press limit yet short of the 45 s one, so an
        // overlay missing here could only mean the release did not cancel the press.
        f.timers.advance(2s);
        QCOMPARE(calls, 0);
        QVERIFY(overlay->isVisible());
    }

    void hideNeverCallsTheCallback() {
        Fixture f;
        int calls = 0;
        f.feedback.hideBlockingLoadingOverlay(); // nothing shown: nothing happens
        f.feedback.showBlockingLoadingOverlay([&] { ++calls; });
        QPointer<QWidget> overlay = f.feedback.blockingOverlay();
        f.feedback.hideBlockingLoadingOverlay();
        QVERIFY(gone(overlay));
        f.timers.advance(60s);
        QCOMPARE(calls, 0);
        // The callback count alone could miss a leftover timer that does nothing; an empty clock
        // shows that hiding stopped it.
        QCOMPARE(f.timers.pending(), std::size_t(0));
    }

    // The callback runs while the old overlay is being dismissed, so that dismissal must not clear
    // the overlay or the timer the callback has just set up. ManualTimers moves its time to 45 s
    // before running the action, so the inner overlay is due at 90 s.
    void callbackMayShowANewOverlay() {
        Fixture f;
        int outer = 0, inner = 0;
        f.feedback.showBlockingLoadingOverlay([&] {
            ++outer;
            f.feedback.showBlockingLoadingOverlay([&] { ++inner; });
        });
        f.timers.advance(45s);
        QCOMPARE(outer, 1);
        QVERIFY(f.feedback.blockingOverlay() && f.feedback.blockingOverlay()->isVisible());
        f.timers.advance(45s);
        QCOMPARE(inner, 1);
        QVERIFY(!f.feedback.blockingOverlay());
    }

    void takesEveryClickAndKey() {
        Fixture f;
        f.window.activateWindow();
        // Keyboard focus exists only in an active window. Without this wait
        // QApplication::focusWidget() could be null in the key clicks below.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.button->setFocus();
        QSignalSpy clicks(f.button, &QPushButton::clicked);
        f.feedback.showBlockingLoadingOverlay();
        ui::LoadingLayer* overlay = f.feedback.blockingOverlay();
        const QPoint onButton = f.button->geometry().center();
        QWidget* top = f.window.childAt(onButton);
        // The hit may be the overlay itself or a child drawn on it; either way the button is
        // covered.
        QVERIFY(top == overlay || overlay->isAncestorOf(top));
        QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(&f.window, onButton));
        // Space would click the button if it had kept the focus. Tab and a second Space then check
        // that the focus cannot be moved back to it from the overlay.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(clicks.count(), 0);
        f.window.resize(700, 500);
        // The overlay must also follow a resize, or a strip of the window would be open to clicks.
        QCOMPARE(overlay->geometry(), f.window.rect());
    }

    void noWindowLeavesNoTimerOrCallback() {
        ManualTimers timers;
        ui::QtUserFeedback feedback(nullptr, &timers);
        int calls = 0;
        // Keeps the expected warning out of the log and also fails the test if it is not printed.
        // The text has to match exactly.
        QTest::ignoreMessage(QtWarningMsg,
                             "showBlockingLoadingOverlay: no Overlay found; skipping loader");
        feedback.showBlockingLoadingOverlay([&] { ++calls; });
        QVERIFY(!feedback.blockingOverlay());
        QCOMPARE(timers.pending(), std::size_t(0));
    }

    // A modal dialog in front of the main window gets the overlay, so it is not left usable.
    void coversTheModalDialogInFront() {
        Fixture f;
        QDialog dialog(&f.window);
        dialog.resize(400, 300);
        // open() shows the dialog as modal and returns at once; exec() would block here in its own
        // event loop.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        f.feedback.showBlockingLoadingOverlay();
        QCOMPARE(f.feedback.blockingOverlay()->parentWidget(), &dialog);
        f.feedback.showMsg(QStringLiteral("Amount required"));
        QCOMPARE(f.feedback.currentMessageBar()->parentWidget(), &dialog);
        f.feedback.hideBlockingLoadingOverlay();
        // The dialog is destroyed before the fixture, so the message bar parented to it is deleted
        // while the feedback object is still alive.
        dialog.close();
    }
};

// Loading popups: several may be open together, each known by the handle its show call returned.
class TestLoadingPopup : public QObject {
    Q_OBJECT
private slots:
    void closesByHandleOnly() {
        Fixture f;
        const auto a = f.feedback.showLoadingPopup();
        const auto b = f.feedback.showLoadingPopup();
        QVERIFY(a != b);
        QPointer<QWidget> popupA = f.feedback.loadingPopup(a);
        QPointer<QWidget> popupB = f.feedback.loadingPopup(b);
        // Closing a handle a second time, or one that was never handed out, must do nothing; popup
        // B staying visible shows that neither call falls back to another popup.
        f.feedback.closeLoadingPopup(a);
        f.feedback.closeLoadingPopup(a);
        f.feedback.closeLoadingPopup(12345);
        QVERIFY(gone(popupA));
        QVERIFY(popupB && popupB->isVisible());
        QCOMPARE(popupB->geometry(), f.window.rect());
        // No time limit of its own, and a long press does nothing.
        QTest::mousePress(popupB, Qt::LeftButton, {}, popupB->rect().center());
        f.timers.advance(120s);
        QVERIFY(popupB && popupB->isVisible());
        f.feedback.closeLoadingPopup(b);
        QVERIFY(gone(popupB));
    }

    // Passes by returning: waitFor() runs an event loop until the task finishes. The second wait
    // has no popup open and must finish all the same, so callers need not check first.
    void frameWaitCompletes() {
        Fixture f;
        const auto handle = f.feedback.showLoadingPopup();
        QCoro::waitFor(f.feedback.waitForLoadingPopupFrame());
        f.feedback.closeLoadingPopup(handle);
        QCoro::waitFor(f.feedback.waitForLoadingPopupFrame());
    }
};

class TestConfirmDialog : public QObject {
    Q_OBJECT
private slots:
    // The "button" column holds the object name the dialog gives its button, by which the test
    // finds it.
    void answersWithTheButtonPressed_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << "confirmButton" << true;
        QTest::newRow("cancel") << "cancelButton" << false;
    }
    void answersWithTheButtonPressed() {
        QFETCH(QString, button);
        QFETCH(bool, expected);
        Fixture f;
        // A QCoro task starts running when it is called, so the dialog already exists when
        // confirm() returns. The task is kept and waited for after the click; waiting here would
        // block with nobody to press a button.
        auto answer = f.feedback.confirm(QStringLiteral("Log out?"), QStringLiteral("Sure?"),
                                         QStringLiteral("Yes"), QStringLiteral("No"));
        auto* dialog = f.window.findChild<ui::ConfirmDialog*>();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(answer), expected);
    }

    // "Change & clear cart" is read as written, not as a shortcut on the space.
    void ampersandShownAsWritten() {
        ui::ConfirmDialog dialog(QStringLiteral("Change order type?"), QStringLiteral("Sure?"),
                                 QStringLiteral("Change & clear cart"),
                                 QStringLiteral("Back & keep"));
        for (const char* name : {"confirmButton", "cancelButton"}) {
            auto* button = dialog.findChild<QPushButton*>(QLatin1String(name));
            QVERIFY(button);
            // A single & in a button's text marks the next character as a shortcut, and && shows
            // one plain &. Both checks are needed: dropping the ampersand would pass this one but
            // not the next.
            QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
            QVERIFY(button->text().contains(QLatin1String(" && ")));
        }
    }

    void closedWindowAnswersNo() {
        auto f = std::make_unique<Fixture>();
        auto answer = f->feedback.confirm(QStringLiteral("Delete?"), QStringLiteral("Sure?"),
                                          QStringLiteral("Yes"), QStringLiteral("No"));
        // Deletes the dialog with neither button pressed. The waiting task must still be resumed,
        // with false, or waitFor() would not return.
        delete f->window.findChild<ui::ConfirmDialog*>();
        QCOMPARE(QCoro::waitFor(answer), false);
    }
};

// Grabs of the three feedback layers over a page of shared widgets, desktop and phone width.
class TestFeedbackScreenshots : public QObject {
    Q_OBJECT
private slots:
    // The suffix becomes part of each file name, so the phone row does not overwrite the desktop
    // pictures.
    void grab_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("desktop") << QSize(1280, 800) << "desktop";
        QTest::newRow("phone") << QSize(400, 800) << "phone";
    }
    // Checks that each picture could be saved, not what it looks like. The window is built here
    // rather than by Fixture because samplePage() fills it with its own layout.
    void grab() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        QWidget window;
        window.resize(size);
        samplePage(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Declared after the window and before the feedback object, the same order as in Fixture
        // and for the same reason.
        ManualTimers timers;
        ui::QtUserFeedback feedback(&window, &timers);

        feedback.showMsg(QStringLiteral("This item is currently unavailable due to inventory "
                                        "limits."));
        QVERIFY(window.grab().save(screenshotPath(QStringLiteral("message_bar_") + suffix)));
        feedback.showMsg(QStringLiteral("Order accepted"), feedback::kSuccessGreen);
        QVERIFY(window.grab().save(screenshotPath(QStringLiteral("message_bar_ok_") + suffix)));
        feedback.showTitledMsg(QStringLiteral("Sold out"), QStringLiteral("Try another size"));
        QVERIFY(window.grab().save(screenshotPath(QStringLiteral("message_bar_titled_") + suffix)));
        // Each bar replaced the one before, so just the titled one is left; 5 s outlasts its 1 s
        // and keeps it out of the popup picture.
        timers.advance(5s);

        const auto popup = feedback.showLoadingPopup();
        QVERIFY(window.grab().save(screenshotPath(QStringLiteral("loading_popup_") + suffix)));
        // Closed before the overlay is shown, so that each picture holds one layer.
        feedback.closeLoadingPopup(popup);

        feedback.showBlockingLoadingOverlay();
        QVERIFY(window.grab().save(screenshotPath(QStringLiteral("blocking_overlay_") + suffix)));
        feedback.hideBlockingLoadingOverlay();
    }
};

// The .moc file included at the end carries the meta-object code of the Q_OBJECT classes above,
// through which Qt Test finds their private slots. It has to come after the class definitions.
POS_TEST_CLASS(TestMessageBar)
POS_TEST_CLASS(TestBlockingOverlay)
POS_TEST_CLASS(TestLoadingPopup)
POS_TEST_CLASS(TestConfirmDialog)
POS_TEST_CLASS(TestFeedbackScreenshots)
#include "tst_feedback_widgets.moc"
