// mirtavo-pos-demo: the till together with the demo back end in one process. The till is the
// same program as mirtavo-pos; the only differences are that the demo back end's certificate
// authority, made for this run, is added to the authorities it trusts, and that a demo network
// printer on 127.0.0.1 shows what the till prints.
//
//   mirtavo-pos-demo                      prints the sign-in details and the demo printer's
//                                         address and opens the till
//   mirtavo-pos-demo --retail-mode        the same, with the retail home for the cashier
//   mirtavo-pos-demo --auto-sign-in --screenshots=DIR [--quit-when-done]
//                                         types the details itself and saves a picture of each
//                                         screen on the way (what scripts/demo does headless)
#include "demo_backend.h"
#include "demo_printer_setup.h"
#include "demo_walk_cart.h"
#include "demo_walk_checkout.h"
#include "demo_walk_home.h"
#include "demo_walk_initial_sync.h"
#include "demo_walk_logout.h"
#include "demo_walk_offline.h"
#include "demo_walk_orders.h"
#include "demo_walk_printers.h"
#include "demo_walk_printing.h"
#include "demo_walk_card.h"
#include "demo_walk_retail.h"
#include "demo_retail.h"
#include "demo_walk_sale.h"
#include "demo_walk_vouchers.h"
#include "tls_material.h"

#include "app/app_main.h"
#include "app/first_screen.h"
#include "app/home.h"
#include "app/window_role.h"
#include "ui/custom_input.h"
#include "view/initial_sync/initial_data_sync_gate.h"
#include "view/login/add_merchant_key_page.h"
#include "view/login/login_page.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

struct DemoOptions {
    bool autoSignIn = false;
    bool quitWhenDone = false;
    QString screenshotDir;
    std::optional<demobackend::PrinterWalkPeer> printerPeer;
};

DemoOptions demoOptionsOf(const QStringList& arguments) {
    DemoOptions options;
    const QString shotsOption = QStringLiteral("--screenshots=");
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--auto-sign-in"))
            options.autoSignIn = true;
        else if (argument == QLatin1String("--quit-when-done"))
            options.quitWhenDone = true;
        else if (argument.startsWith(shotsOption))
            options.screenshotDir = argument.mid(shotsOption.size());
    }
    if (options.screenshotDir.isEmpty())
        options.screenshotDir = QDir::currentPath();
    return options;
}

// Walks through the merchant-key and login pages the way a person would: it waits for each
// page, saves a picture of it, types the details and presses the page's button. It only uses
// what is on screen, so it signs in exactly as a person does.
class AutoSignIn : public QObject {
public:
    AutoSignIn(demobackend::DemoBackend& backend, demobackend::DemoPrinterPeer& printer,
               DemoOptions options)
        : m_backend(backend)
        , m_printer(printer)
        , m_options(std::move(options)) {
        QDir().mkpath(m_options.screenshotDir);
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start(250);
    }

private:
    static constexpr qint64 kGiveUpAfterMs = 60000;

    app::Home* home() const {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            if (auto* found = window->findChild<app::Home*>())
                return found;
        }
        return nullptr;
    }

    const demobackend::DemoUser* cashier() const {
        for (const auto& user : m_backend.merchant().users)
            if (user.type == QLatin1String("cashier"))
                return &user;
        return m_backend.merchant().users.isEmpty() ? nullptr : &m_backend.merchant().users.first();
    }

    void save(QWidget* window, const QString& name) {
        const QString path = QDir(m_options.screenshotDir).absoluteFilePath(name);
        if (window->grab().save(path))
            std::printf("demo: screenshot saved to %s\n", qPrintable(path));
        else
            std::fprintf(stderr, "demo: could not save %s\n", qPrintable(path));
        std::fflush(stdout);
    }

    void finish(int code) {
        m_timer.stop();
        if (m_options.quitWhenDone)
            QCoreApplication::exit(code);
    }

    void step() {
        app::Home* shown = home();
        if (m_clock.elapsed() > kGiveUpAfterMs) {
            std::fprintf(stderr, "demo: not signed in after %lld s\n", kGiveUpAfterMs / 1000);
            if (shown)
                save(shown->window(), QStringLiteral("not-signed-in.png"));
            finish(1);
            return;
        }
        if (!shown)
            return;
        switch (shown->currentScreen()) {
        case app::FirstScreen::MerchantKey:
        case app::FirstScreen::MerchantKeyMobile:
            enterMerchantKey(shown);
            break;
        case app::FirstScreen::Login:
        case app::FirstScreen::LoginMobile:
            signIn(shown);
            break;
        case app::FirstScreen::Homepage:
        case app::FirstScreen::RetailHomepage:
        case app::FirstScreen::MobileHome:
            // The first download after the sign-in runs before the home opens.
            if (qobject_cast<view::InitialDataSyncGate*>(shown->currentPage()))
                break;
            // Give the page a moment to paint what it loads before the picture.
            if (m_signedInSeenAtMs < 0)
                m_signedInSeenAtMs = m_clock.elapsed();
            if (m_clock.elapsed() - m_signedInSeenAtMs >= 1000 && !m_walking) {
                save(shown->window(), QStringLiteral("3-signed-in.png"));
                std::printf("demo: signed in as %s\n",
                            cashier() ? qPrintable(cashier()->username) : "?");
                std::fflush(stdout);
                m_walking = true;
                m_timer.stop();
                // Each walk starts when the one before it has finished; the logout comes after
                // the others (it wipes what they need), followed only by a new sign-in.
                runWalks(shown);
            }
            break;
        case app::FirstScreen::Loading:
        case app::FirstScreen::Empty:
            break;
        }
    }

    using Step = std::function<void(std::function<void(bool)>)>;

    void runWalks(app::Home* shown) {
        const QString dir = m_options.screenshotDir;
        auto fromCode = [](std::function<void(bool)> next) {
            return [next](int code) { next(code == 0); };
        };
        m_steps = {
            [=](auto next) { demowalk::startHomeWalk(shown, dir, fromCode(next)); },
            [=](auto next) { demowalk::startOrdersWalk(shown, dir, fromCode(next)); },
            [=, this](auto next) {
                demobackend::runPrintingWalk(shown->root(), m_printer, dir, next);
            },
            [=, this](auto next) {
                demobackend::runCartWalk(shown->root(), m_backend.merchant(), dir, next);
            },
            [=](auto next) { demobackend::runSaleWalk(shown->root(), dir, next); },
            [=](auto next) { demobackend::runCardWalk(shown->root(), dir, next); },
            [=, this](auto next) {
                demobackend::runCheckoutWalk(
                    shown->root(), QStringLiteral("https://") + m_backend.baseAddress(), dir, next);
            },
            [=, this](auto next) {
                demobackend::walkPrinterPages(shown->root(), dir, m_options.printerPeer, next);
            },
            [=](auto next) { demobackend::runVoucherWalk(shown->root(), dir, next); },
            [=](auto next) { demobackend::runSettingsWalk(shown, dir, next); },
            [=, this](auto next) {
                demobackend::runOfflineWalk(shown, m_backend.merchant(), dir, next);
            },
            [=](auto next) { demobackend::runRetailWalk(shown->root(), dir, next); },
            [=, this](auto next) {
                demobackend::runLogoutWalk(m_backend, shown, dir, fromCode(next));
            },
            [=, this](auto next) { demobackend::runInitialSyncWalk(m_backend, shown, dir, next); },
        };
        runStep(0);
    }

    void runStep(std::size_t index) {
        if (index >= m_steps.size())
            return finish(0);
        m_steps[index]([this, index](bool ok) {
            if (!ok)
                return finish(1);
            runStep(index + 1);
        });
    }

    void enterMerchantKey(app::Home* shown) {
        auto* page = qobject_cast<view::MerchantKeyPageBase*>(shown->currentPage());
        if (!page || !page->isHydrated() || page == m_keyPageDone)
            return;
        m_keyPageDone = page;
        save(shown->window(), QStringLiteral("1-merchant-key.png"));
        page->merchantKeyField()->lineEdit()->setText(m_backend.merchant().merchantKey);
        page->baseUrlField()->lineEdit()->setText(m_backend.baseAddress());
        page->addButton()->click();
    }

    void signIn(app::Home* shown) {
        auto* page = qobject_cast<view::LoginPageBase*>(shown->currentPage());
        const demobackend::DemoUser* user = cashier();
        if (!page || !user || page->isLoggingIn())
            return;
        if (page == m_loginPageDone) {
            // Still on the page after the answer: the sign-in was refused.
            std::fprintf(stderr, "demo: the sign-in was refused\n");
            save(shown->window(), QStringLiteral("sign-in-refused.png"));
            finish(1);
            return;
        }
        m_loginPageDone = page;
        page->usernameField()->lineEdit()->setText(user->username);
        page->passwordField()->lineEdit()->setText(user->password);
        save(shown->window(), QStringLiteral("2-login.png"));
        page->loginButton()->click();
    }

    demobackend::DemoBackend& m_backend;
    demobackend::DemoPrinterPeer& m_printer;
    DemoOptions m_options;
    bool m_walking = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_keyPageDone;
    QPointer<QWidget> m_loginPageDone;
    qint64 m_signedInSeenAtMs = -1;
    std::vector<Step> m_steps;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    // A customer display window started by the till talks to no back end.
    if (app::windowRoleOf(app::windowArgumentOf(arguments)) == app::WindowRole::CustomerDisplay)
        return app::runApplication(argc, argv);

    demobackend::TlsOptions tlsOptions;
    tlsOptions.subjectAltNames = {QStringLiteral("IP:127.0.0.1")};
    tlsOptions.validDays = 2;
    const demobackend::TlsMaterial tls = demobackend::makeTlsMaterial(tlsOptions);
    if (!tls.valid) {
        std::fprintf(stderr, "mirtavo-pos-demo: could not make a certificate (is openssl "
                             "installed?)\n");
        return 1;
    }
    demobackend::DemoBackend backend(demobackend::DemoMerchant::sample(), tls);
    if (backend.listen(QHostAddress::LocalHost, 0) == 0) {
        std::fprintf(stderr, "mirtavo-pos-demo: could not listen on 127.0.0.1\n");
        return 1;
    }
    backend.setCatalogue(demobackend::DemoCatalogue::sampleWithRetailShelf());
    for (const QString& argument : arguments)
        if (argument.startsWith(QLatin1String("--generated-menu=")))
            backend.setCatalogue(demobackend::DemoCatalogue::generated(
                std::max(1, argument.section(QLatin1Char('='), 1).toInt())));
    {
        QTextStream out(stdout);
        demobackend::writeSignInDetails(backend, out);
        demobackend::writeRetailShelf(out);
    }
    if (arguments.contains(QStringLiteral("--retail-mode")))
        demobackend::storeRetailModeOnStart();

    DemoOptions demo = demoOptionsOf(arguments);
    app::StartupOptions options;
    options.extraCaCertificates = {tls.ca};

    demobackend::DemoPrinterPeer printer;
    if (!demobackend::startDemoPrinter(printer, demo.autoSignIn ? demo.screenshotDir : QString(),
                                       options))
        return 1;

    // The walk types the printer's usual address; the till's jobs for it reach this printer.
    demo.printerPeer = demobackend::PrinterWalkPeer{
        demobackend::DemoPrinterPeer::host(), [&printer] { return int(printer.jobs().size()); },
        [&printer](int index, const QString& path) {
            return demobackend::saveEscPosJobText(printer.jobs().at(index),
                                                  QStringLiteral("Test ticket"), path);
        }};
    std::optional<AutoSignIn> driver;
    if (demo.autoSignIn)
        driver.emplace(backend, printer, demo);
    else
        demobackend::seedPrintersOnSignIn(&printer);

    return app::runApplication(argc, argv, options);
}
