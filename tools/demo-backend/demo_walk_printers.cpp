/*
 * Walks through the printer pages as a user would: adds a network printer, prints a test ticket,
 * tags the printer and changes its format, then opens the receipt switches. It is one coroutine
 * that clicks real widgets and polls until each result shows, taking pictures at desktop and phone
 * width on the way. Each page is pushed on the navigator and popped before the next, and the
 * printer saved on the first page is the one edited on the second. A step that later ones depend
 * on ends the walk when it fails, while other failures are only noted and make the final result
 * false. Without a demo printer the test ticket is still sent, but its arrival is not checked.
 */
#include "demo_walk_printers.h"

#include "demo_walk_common.h"

#include "app/my_app.h"
#include "app/navigator.h"
#include "data/printer_settings_store.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/printer_settings/printer_settings_provider.h"
#include "view/login/connection_indicator.h"
#include "view/printers/cashier_printer_settings.h"
#include "view/printers/manage_printers.h"
#include "view/printers/printer_attach.h"
#include "view/printers/printer_settings_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <cstdio>

namespace demobackend {

namespace {

constexpr QSize kDesktop{1280, 800};
constexpr QSize kPhone{400, 800};

// Holds what the steps share. The app is kept by reference, so it must outlive the walk.
class Walk {
public:
    Walk(app::MyApp& root, QString dir, std::optional<PrinterWalkPeer> peer)
        : m_root(root)
        , m_dir(std::move(dir))
        , m_peer(std::move(peer)) {}

    QCoro::Task<bool> run();

private:
    QString pathOf(const QString& name) const { return QDir(m_dir).absoluteFilePath(name); }

    bool saved(const QImage& image, const QString& name, QWidget* dialog) {
        return saveImage(image, m_dir, name, m_root.window(), {dialog});
    }

    // Sets the window size before grabbing, and leaves the window at that size for the steps that
    // follow.
    QCoro::Task<bool> shoot(const QString& name, QSize size, QWidget* dialog = nullptr) {
        QWidget* window = m_root.window();
        walkAskSize(window, size);
        co_await walkSettled(window, size);
        QImage image = window->grab().toImage();
        if (dialog) {
            // The dialog is a window of its own: draw it where it stands over the main window.
            QPainter painter(&image);
            // Black at 90 of 255, about a third, dims the page behind the dialog.
            painter.fillRect(image.rect(), QColor(0, 0, 0, 90));
            const QPixmap picture = dialog->grab();
            // The centring uses logical sizes, because a grab on a high-density screen has more
            // pixels than its widget's size. A 600x500 dialog over 1280x800 lands at (340, 150),
            // even if its pixmap is 1200x1000.
            const QSize logical = picture.deviceIndependentSize().toSize();
            painter.drawPixmap(QRect(QPoint((size.width() - logical.width()) / 2,
                                            (size.height() - logical.height()) / 2),
                                     logical),
                               picture);
        }
        co_return saved(image, name, dialog);
    }

    // Waits until the condition holds, for at most ten seconds.
    static QCoro::Task<bool> waitFor(std::function<bool()> condition) {
        // The conditions passed in capture run()'s locals by reference. That holds because run()
        // awaits each wait before going on, so its frame is still there.
        return walkUntil(std::move(condition), 10000);
    }

    // Only reports the step and marks the walk as failed. Where later steps cannot work without
    // this one, the caller must also return.
    void fail(const char* step) {
        std::fprintf(stderr, "demo: printer pages: %s\n", step);
        m_ok = false;
    }

    QWidget* chip() { return new view::ConnectionIndicator(&m_root.get<ConnectivityProvider>()); }

    void push(QWidget* page) { m_root.navigator().push(page); }
    void pop() { m_root.navigator().pop(); }

    app::MyApp& m_root;
    QString m_dir;
    std::optional<PrinterWalkPeer> m_peer;
    bool m_ok = true;
};

// The pages are held in QPointers and the waits test them first, since a page may be deleted while
// the coroutine is suspended.
QCoro::Task<bool> Walk::run() {
    auto& printers = m_root.get<PrinterProvider>();
    auto& printerSettings = m_root.get<PrinterSettingsProvider>();
    AppSettingsProvider& appSettings = m_root.appSettings();
    feedback::UserFeedback& feedback = m_root.feedback();
    const QString host = m_peer ? m_peer->host : QStringLiteral("127.0.0.1");
    const QString deviceName = QStringLiteral("Counter printer");

    // Add Printer: the network printer typed into the Wifi form.
    QPointer<view::PrinterAttach> add = new view::PrinterAttach(
        &printers, &printerSettings, &appSettings, &feedback, chip(), [this] { pop(); });
    push(add);
    add->kindChoice()->setCurrentIndex(add->kindChoice()->findText(QStringLiteral("Wifi")));
    // Choosing an entry from code does not emit activated(), which QComboBox keeps for a user's
    // choice, so it is sent by hand.
    emit add->kindChoice()->activated(add->kindChoice()->currentIndex());
    add->nameField()->setText(deviceName);
    add->hostField()->setText(host);
    add->savePrinterButton()->click();
    // Saved means a single row that is marked so and has its test button, which is clicked further
    // down.
    if (!co_await waitFor([&] {
            return add && add->rowCount() == 1 &&
                   add->rowMark(0) == view::PrinterAttach::RowMark::Saved && add->testButton(0);
        })) {
        fail("the entered printer was not saved");
        co_return false;
    }
    // When the desktop picture fails, the phone one is skipped, but the walk itself goes on.
    if (!co_await shoot(QStringLiteral("add-printer-desktop.png"), kDesktop) ||
        !co_await shoot(QStringLiteral("add-printer-phone.png"), kPhone))
        m_ok = false;

    // Counted before the click, so that a ticket arriving quickly is still seen as new. With 2
    // jobs before, the wait ends at 3 and the job at index 2 is saved.
    const int jobsBefore = m_peer ? m_peer->jobCount() : 0;
    add->testButton(0)->click();
    if (m_peer) {
        if (co_await waitFor([&] { return m_peer->jobCount() > jobsBefore; })) {
            const QString path = pathOf(QStringLiteral("print-test-ticket.txt"));
            if (m_peer->saveJobText(m_peer->jobCount() - 1, path)) {
                std::printf("demo: test ticket saved to %s\n", qPrintable(path));
                std::fflush(stdout);
            } else {
                fail("the test ticket could not be written");
            }
        } else {
            fail("the test ticket did not reach the demo printer");
        }
    }
    // Gives the test job time to end before its page is closed. The result is ignored, so a job
    // that hangs costs ten seconds and not the walk.
    co_await waitFor([&] { return printers.runningJobs() == 0; });
    pop();

    // Saved Printers: the tag and the printer's own settings.
    QPointer<view::ManagePrinters> saved =
        new view::ManagePrinters(&printers, &appSettings, &feedback, chip(), [this] { pop(); });
    push(saved);
    // Other printers may be saved already (the demo's own "Counter" and "Kitchen").
    int row = -1;
    // Used as a wait condition that also leaves the position found in `row`. Each poll starts
    // again from -1, so an old position is not kept when the list changes. The later steps reuse
    // that number and so rely on the row staying in place when its tag changes.
    const auto findRow = [&] {
        row = -1;
        for (int i = 0; saved && i < saved->rowCount(); ++i)
            if (saved->rowTitle(i) == deviceName)
                row = i;
        return row >= 0;
    };
    if (!co_await waitFor(findRow)) {
        fail("the saved printer is not listed");
        co_return false;
    }
    saved->editButton(row)->click();
    if (!co_await waitFor([&] { return saved && saved->tagDialog(); })) {
        fail("the tag dialog did not open");
        co_return false;
    }
    saved->tagDialog()->tagField()->setText(QStringLiteral("Kitchen"));
    saved->tagDialog()->saveButton()->click();
    // The tag goes in front and the device name in brackets: "Kitchen (Counter printer)". The full
    // title tells this row from another printer that is simply called "Kitchen".
    const QString title = QStringLiteral("Kitchen (") + deviceName + QStringLiteral(")");
    if (!co_await waitFor(
            [&] { return saved && !saved->tagDialog() && saved->rowTitle(row) == title; })) {
        fail("the tag was not shown");
        co_return false;
    }
    if (!co_await shoot(QStringLiteral("saved-printers-desktop.png"), kDesktop) ||
        !co_await shoot(QStringLiteral("saved-printers-phone.png"), kPhone))
        m_ok = false;
    // The last picture left the window at phone width, and the settings dialog is to be opened
    // over the desktop layout.
    walkAskSize(m_root.window(), kDesktop);
    saved->settingsButton(row)->click();
    if (!co_await waitFor([&] { return saved && saved->settingsDialog(); })) {
        fail("the printer settings dialog did not open");
        co_return false;
    }
    view::PrinterSettingsDialog* dialog = saved->settingsDialog();
    // The entry is found by its visible text, so renaming it in the dialog means changing it here.
    // If it is absent, findText() gives -1, which clears the choice.
    dialog->formatChoice()->setCurrentIndex(
        dialog->formatChoice()->findText(QStringLiteral("Kitchen docket")));
    if (!co_await shoot(QStringLiteral("printer-settings-dialog-desktop.png"), kDesktop, dialog))
        m_ok = false;
    dialog->saveButton()->click();
    if (!co_await waitFor([&] { return saved && !saved->settingsDialog(); })) {
        fail("the printer settings were not saved");
        co_return false;
    }
    // Read from the store itself, not from the page, to prove that the format was kept. The key is
    // the user and the device name without the tag.
    const auto stored =
        PrinterSettingsStore::instance().get(appSettings.userDetails().posUserId, deviceName);
    if (!stored.isKitchenDocket())
        fail("the kitchen docket format was not stored");
    pop();

    // Receipt Print Settings: a grid on the desktop, a list on a phone.
    QPointer<view::CashierPrinterSettings> receipt =
        new view::CashierPrinterSettings(&printerSettings, &feedback, chip(), [this] { pop(); });
    push(receipt);
    // Waits for exactly 16 rows, so adding or removing a receipt switch means changing this
    // number.
    if (!co_await waitFor([&] { return receipt && receipt->rowCount() == 16; })) {
        fail("the receipt switches did not load");
        co_return false;
    }
    if (!co_await shoot(QStringLiteral("receipt-print-settings-desktop.png"), kDesktop))
        m_ok = false;
    // Checked only after the picture, because shoot() is what brings the window to the width that
    // decides the layout.
    if (!receipt || !receipt->isGrid())
        fail("the desktop window does not show the grid");
    if (!co_await shoot(QStringLiteral("receipt-print-settings-phone.png"), kPhone))
        m_ok = false;
    if (!receipt || receipt->isGrid())
        fail("the phone window does not show the list");
    // Hands the window on at desktop size, whichever width was pictured last.
    walkAskSize(m_root.window(), kDesktop);
    pop();
    co_return m_ok;
}

// Takes the shared pointer by value so that the coroutine's frame keeps the walk alive while run()
// is suspended. A reference would dangle as soon as walkPrinterPages() returned.
QCoro::Task<void> runWalk(std::shared_ptr<Walk> walk, std::function<void(bool)> done) {
    const bool ok = co_await walk->run();
    if (done)
        done(ok);
}

} // namespace

// Returns while the walk is still going on. The task is not kept, so `done` is the only way to
// learn that the walk has ended.
void walkPrinterPages(app::MyApp& root, const QString& screenshotDir,
                      std::optional<PrinterWalkPeer> peer, std::function<void(bool)> done) {
    auto walk = std::make_shared<Walk>(root, screenshotDir, std::move(peer));
    runWalk(std::move(walk), std::move(done));
}

} // namespace demobackend
