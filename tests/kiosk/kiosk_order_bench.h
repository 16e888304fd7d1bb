/*
 * Drives the kiosk shell from checkout to payment with fake printers, a fake back end and timers
 * moved by hand. PrinterBank turns a printer's saved address into the port of a fake, so print
 * jobs go over real local sockets. OrderBench writes the kiosk preferences, offers two payment
 * options and then builds the shell from deps that point into the bench. Tests go in through
 * openCheckout(), which moves the fake clock past the page transition, and look at the navigator
 * through top() and pages().
 */
#pragma once

#include "kiosk_root.h"

#include "../card_payment/card_fixture.h"

#include "fake_printer.h"
#include "printing/network_print_transport.h"
#include "providers/kiosk/kiosk_shell_state.h"
#include "providers/printer/printer_provider.h"
#include "providers/printer_settings/printer_settings_provider.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_checkout_screen.h"
#include "view/kiosk/kiosk_confirmation_screen.h"
#include "view/kiosk/kiosk_processing_screen.h"

#include <QHash>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace kiosktest {

// Printers reached by name: each saved printer's address names the fake that answers for it.
struct PrinterBank {
    // Keyed by the name given to add(), which is also the printer's device name and address.
    QHash<QString, std::shared_ptr<testsupport::FakePrinter>> fakes;
    testsupport::RecordingFeedback feedback;
    PrinterSettingsProvider sections;
    std::unique_ptr<PrinterProvider> printer;

    PrinterBank() {
        // The transport callback keeps a pointer to the map, not a copy, so printers added after
        // construction are found too. The bank must therefore stay where it was built.
        const QHash<QString, std::shared_ptr<testsupport::FakePrinter>>* all = &fakes;
        printer = std::make_unique<PrinterProvider>(
            feedback, [all](const printing::PrintTarget& t) -> std::unique_ptr<printing::PrintTransport> {
                // An address without a fake yields a null pointer; port 1 is then used so that a
                // transport is still returned.
                const auto fake = all->value(t.address);
                return std::make_unique<printing::NetworkPrintTransport>(
                    testsupport::FakePrinter::host(), fake ? fake->port() : quint16(1),
                    std::chrono::milliseconds(1500));
            });
        OrderPrintServices services;
        services.sections = &sections;
        printer->setOrderPrintServices(services);
    }

    // A printer saved for the bench's user (u-3) under that name.
    model::PrinterDataModel add(const QString& name,
                                testsupport::FakePrinter::Behaviour behaviour =
                                    testsupport::FakePrinter::Behaviour::Accept,
                                bool saved = true) {
        // Adding a name a second time replaces its fake, and the job count starts again with the
        // new one. With saved false the model is only returned, and the user's stored printers
        // stay as they were.
        fakes.insert(name, std::make_shared<testsupport::FakePrinter>(behaviour));
        model::PrinterDataModel p;
        p.deviceName = name;
        p.address = name;
        p.typePrinter = model::MyPrinterType::network;
        if (saved)
            LocalDatabase::savePrinterForASpecificUser(QStringLiteral("u-3"), p);
        return p;
    }
    // Counts connections made to the fake, not what was printed. The name must have been passed to
    // add() first.
    int jobs(const QString& name) const { return fakes.value(name)->connections().size(); }
};

// Finishes without suspending, so by default a switch delay costs no time on either clock.
inline QCoro::Task<void> benchNoPause(std::chrono::milliseconds) {
    co_return;
}
// Answers no, so a type change is declined unless the test puts its own function in confirmer.
inline QCoro::Task<bool> benchRefuse(QString, QString) {
    co_return false;
}

// A kiosk shell over the card fixture's order (FakeBackend, fake card windows, a real SQLite
// file), in kiosk mode with "Card (online)" and cash offered, on the test's clock.
struct OrderBench {
    cardtest::CardFixture f;
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    PrinterBank printers;
    QWidget window;
    view::KioskAppRoot* shell = nullptr;
    std::function<QCoro::Task<bool>(QString, QString)> confirmer = benchRefuse;
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> delay = benchNoPause;

    explicit OrderBench(const QString& paymentCode = QStringLiteral("windcave")) {
        platform::PreferenceStore::instance().reload();
        // The preferences are written before the shell is built, so it starts up already in kiosk
        // mode with this payment code and printer.
        KioskModeStore::setKioskMode(true);
        KioskModeStore::setDefaultPaymentCode(paymentCode);
        KioskModeStore::setSelectedKioskPrinters({QStringLiteral("Counter")});
        printers.add(QStringLiteral("Counter"));
        f.order().setPaymentOptionsList(
            {placementtest::option(QStringLiteral("windcave"), QStringLiteral("Card (online)")),
             placementtest::option(QStringLiteral("cash"), QStringLiteral("Cash"))});
        // The customer has the whole card wait, as at a real kiosk.
        f.screens.kioskTimeout = std::chrono::seconds(180);
        f.apply();
        view::KioskDeps deps;
        deps.order = &f.order();
        deps.feedback = &f.feedback;
        deps.catalogue = &f.catalogue();
        deps.printer = printers.printer.get();
        deps.timers = timers->factory();
        deps.window = &window;
        // Both callbacks look up the bench's member when called, so a test can replace confirmer
        // or delay after the shell exists.
        deps.confirmTypeChange = [this](QString title, QString text) {
            return confirmer(std::move(title), std::move(text));
        };
        deps.switchDelay = [this](std::chrono::milliseconds pause) { return delay(pause); };
        window.resize(1280, 800);
        shell = new view::KioskAppRoot(deps, [] {}, &window);
        shell->resize(1280, 800);
        window.show();
    }
    ~OrderBench() {
        // Left to its parent window, the shell would die only after confirmer and delay, which are
        // declared later and destroyed earlier. Deleting it here ends it while all that its deps
        // refer to is alive, and also takes it off the window's child list.
        delete shell;
        KioskModeStore::setKioskMode(false);
    }

    QWidget* top() const { return shell->navigator()->currentWidget(); }
    int pages() const { return shell->navigator()->count(); }
    // Null when the page on top is of another type, so it also serves as a check of which page is
    // showing.
    template <class T> T* topAs() const { return qobject_cast<T*>(top()); }

    // The checkout, once it has come in (taps before that reach no page).
    view::KioskCheckoutScreen* openCheckout() {
        shell->openCheckout();
        // The transition runs on the fake clock and would not end by itself, however long the test
        // waited.
        timers->advance(view::KioskAppRoot::kPushTransition);
        auto* checkout = topAs<view::KioskCheckoutScreen>();
        // Loading is waited for in real time with the event loop running. A null result means
        // either that loading did not end in time or that another page is on top.
        if (checkout && !QTest::qWaitFor([checkout] { return !checkout->isLoadingPayment(); }))
            return nullptr;
        return checkout;
    }
    // "Continue to Payment" as a press on the button.
    static void tapContinue(view::KioskCheckoutScreen* checkout) {
        QTest::mouseClick(checkout->continueButton(), Qt::LeftButton);
    }
};

} // namespace kiosktest
