// mirtavo-pos-demo: the till together with the demo back end in one process. The till is the
// same program as mirtavo-pos; the only differences are that the demo back end's certificate
// authority, made for this run, is added to the authorities it trusts, and that a demo network
// printer on 127.0.0.1 shows what the till prints.
//
//   mirtavo-pos-demo                      prints the sign-in details and the demo printer's
//                                         address and opens the till
//   mirtavo-pos-demo --retail-mode        the same, with the retail home for the cashier
//   mirtavo-pos-demo --auto-sign-in --screenshots=DIR [--quit-when-done] [--walk=NAME[,NAME]]
//                                         types the details itself and saves a picture of each
//                                         screen on the way (what scripts/demo does headless);
//                                         --walk takes only the walks named (and what they need)
//                                         instead of all of them. DIR/progress.txt says the step
//                                         it is in: "walking NAME", "failed NAME" or "done".
//   mirtavo-pos-demo --list-walks [--walk=NAME[,NAME]]
//                                         lists the walks that would run, with the seconds each
//                                         may take, and ends
#include "demo_backend.h"
#include "demo_online_orders.h"
#include "demo_printer_setup.h"
#include "demo_retail.h"
#include "demo_walk_bell.h"
#include "demo_walk_card.h"
#include "demo_walk_cart.h"
#include "demo_walk_checkout.h"
#include "demo_walk_common.h"
#include "demo_walk_customer_display.h"
#include "demo_walk_customers.h"
#include "demo_walk_home.h"
#include "demo_walk_initial_sync.h"
#include "demo_walk_kiosk.h"
#include "demo_walk_logout.h"
#include "demo_walk_offline.h"
#include "demo_walk_online_orders.h"
#include "demo_walk_orders.h"
#include "demo_walk_phone_orders.h"
#include "demo_walk_plan.h"
#include "demo_walk_printers.h"
#include "demo_walk_printing.h"
#include "demo_walk_retail.h"
#include "demo_walk_sale.h"
#include "demo_walk_split.h"
#include "demo_walk_tables.h"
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
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace {

struct DemoOptions {
    bool autoSignIn = false;
    bool quitWhenDone = false;
    QString screenshotDir;
    QList<demobackend::WalkInfo> walks;
    std::optional<demobackend::PrinterWalkPeer> printerPeer;
};

const QString kWalkOption = QStringLiteral("--walk=");

QString walkNamesOf(const QStringList& arguments) {
    QString names;
    for (const QString& argument : arguments)
        if (argument.startsWith(kWalkOption))
            names += QLatin1Char(',') + argument.mid(kWalkOption.size());
    return names;
}

// Answers --list-walks and refuses an unknown walk before any window opens; nullopt when the
// program goes on.
std::optional<int> answerWalkQuestions(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const auto walks = demobackend::chosenWalks(walkNamesOf(arguments), &error);
    if (!walks) {
        std::fprintf(stderr, "mirtavo-pos-demo: %s\n", qPrintable(error));
        return 2;
    }
    if (!arguments.contains(QStringLiteral("--list-walks")))
        return std::nullopt;
    std::printf("%s", qPrintable(demobackend::walkListing(*walks)));
    return 0;
}

// The step the walk is in, in a file a script reads when the walk does not end in time. It is
// replaced whole, so a reader never sees half a line.
void writeProgress(const QString& folder, const char* state, const QString& step) {
    QSaveFile file(QDir(folder).absoluteFilePath(QStringLiteral("progress.txt")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray(state) + ' ' + step.toUtf8() + '\n');
    file.commit();
}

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
    // Checked before the application started.
    options.walks =
        demobackend::chosenWalks(walkNamesOf(arguments), nullptr).value_or(demobackend::allWalks());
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
        demobackend::startLayoutReport(m_options.screenshotDir);
        writeProgress(m_options.screenshotDir, "walking", QStringLiteral("sign-in"));
        m_clock.start();
        m_stepClock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start(100);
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
        demobackend::savePicture(window, m_options.screenshotDir, name);
    }

    // A page just pushed may not have had its layout run yet (a slow, instrumented build shows
    // it): its picture and its layout check wait until it has been on screen for a moment.
    bool shownAWhile(QWidget* page) {
        if (page != m_seenPage) {
            m_seenPage = page;
            m_seenFor.start();
            return false;
        }
        return m_seenFor.elapsed() >= 400;
    }

    void finish(int code) {
        m_timer.stop();
        if (code != 0)
            writeProgress(m_options.screenshotDir, "failed", m_stepName);
        else
            writeProgress(m_options.screenshotDir, "done", QStringLiteral("-"));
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
            // The home stays for a moment and its pictures arrive before the picture of it.
            if (m_signedInSeenAtMs < 0)
                m_signedInSeenAtMs = m_clock.elapsed();
            if (m_clock.elapsed() - m_signedInSeenAtMs >= 300 &&
                demobackend::walkPicturesArrived() && !m_walking) {
                save(shown->window(), QStringLiteral("3-signed-in.png"));
                std::printf("demo: signed in as %s\n",
                            cashier() ? qPrintable(cashier()->username) : "?");
                std::fflush(stdout);
                m_walking = true;
                m_timer.stop();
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
        const std::map<QString, Step> steps = {
            {QStringLiteral("home"),
             [=](auto next) { demowalk::startHomeWalk(shown, dir, fromCode(next)); }},
            {QStringLiteral("orders"),
             [=](auto next) { demowalk::startOrdersWalk(shown, dir, fromCode(next)); }},
            {QStringLiteral("printing"),
             [=, this](auto next) {
                 demobackend::runPrintingWalk(shown->root(), m_printer, dir, next);
             }},
            {QStringLiteral("online-orders"),
             [=, this](auto next) {
                 demobackend::runOnlineOrdersWalk(shown, m_backend, m_printer, dir, next);
             }},
            {QStringLiteral("bell"),
             [=, this](auto next) {
                 demobackend::runBellWalk(shown, m_backend, m_printer, dir, next);
             }},
            {QStringLiteral("cart"),
             [=, this](auto next) {
                 demobackend::runCartWalk(shown->root(), m_backend.merchant(), dir, next);
             }},
            {QStringLiteral("customers"),
             [=](auto next) { demobackend::runCustomersWalk(shown->root(), dir, next); }},
            {QStringLiteral("phone-orders"),
             [=, this](auto next) {
                 demobackend::runPhoneOrdersWalk(shown->root(), m_printer, dir, next);
             }},
            {QStringLiteral("sale"),
             [=](auto next) { demobackend::runSaleWalk(shown->root(), dir, next); }},
            {QStringLiteral("card"),
             [=](auto next) { demobackend::runCardWalk(shown->root(), dir, next); }},
            {QStringLiteral("checkout"),
             [=](auto next) { demobackend::runCheckoutWalk(shown->root(), dir, next); }},
            {QStringLiteral("printers"),
             [=, this](auto next) {
                 demobackend::walkPrinterPages(shown->root(), dir, m_options.printerPeer, next);
             }},
            {QStringLiteral("vouchers"),
             [=](auto next) { demobackend::runVoucherWalk(shown->root(), dir, next); }},
            {QStringLiteral("settings"),
             [=](auto next) { demobackend::runSettingsWalk(shown, dir, next); }},
            {QStringLiteral("customer-display"),
             [=](auto next) { demobackend::runCustomerDisplayWalk(shown->root(), dir, next); }},
            {QStringLiteral("offline"),
             [=, this](auto next) {
                 demobackend::runOfflineWalk(shown, m_backend.merchant(), dir, next);
             }},
            {QStringLiteral("tables"),
             [=, this](auto next) {
                 demobackend::runTablesWalk(shown, m_backend.merchant(), dir, next);
             }},
            {QStringLiteral("split"),
             [=, this](auto next) {
                 demobackend::runSplitWalk(shown, m_backend.merchant(), dir, next);
             }},
            {QStringLiteral("retail"),
             [=](auto next) { demobackend::runRetailWalk(shown->root(), dir, next); }},
            {QStringLiteral("kiosk"),
             [=, this](auto next) {
                 const demobackend::DemoUser* user = cashier();
                 demobackend::runKioskWalk(shown->root(), m_printer,
                                           user ? user->username : QString(),
                                           user ? user->password : QString(), dir, next);
             }},
            // The logout wipes what the walks before it need; only a new sign-in follows it.
            {QStringLiteral("logout"),
             [=, this](auto next) {
                 demobackend::runLogoutWalk(m_backend, shown, dir, fromCode(next));
             }},
            {QStringLiteral("initial-sync"),
             [=, this](auto next) {
                 demobackend::runInitialSyncWalk(m_backend, shown, dir, next);
             }},
        };
        // Each walk starts when the one before it has finished.
        m_steps.clear();
        for (const demobackend::WalkInfo& walk : m_options.walks) {
            const auto found = steps.find(walk.name);
            if (found != steps.end())
                m_steps.push_back({walk.name, found->second});
            else if (walk.name != QLatin1String("sign-in"))
                std::fprintf(stderr, "demo: the walk %s has no steps\n", qPrintable(walk.name));
        }
        runStep(0);
    }

    void runStep(std::size_t index) {
        std::printf("demo: %s took %.1f s\n", qPrintable(m_stepName),
                    double(m_stepClock.restart()) / 1000.0);
        std::fflush(stdout);
        if (index >= m_steps.size()) {
            std::printf("demo: the walk took %.1f s\n", double(m_clock.elapsed()) / 1000.0);
            std::fflush(stdout);
            return finish(0);
        }
        m_stepName = m_steps[index].first;
        writeProgress(m_options.screenshotDir, "walking", m_stepName);
        m_steps[index].second([this, index](bool ok) {
            if (!ok) {
                std::fprintf(stderr, "demo: the %s walk failed\n", qPrintable(m_stepName));
                return finish(1);
            }
            runStep(index + 1);
        });
    }

    void enterMerchantKey(app::Home* shown) {
        auto* page = qobject_cast<view::MerchantKeyPageBase*>(shown->currentPage());
        if (!page || !page->isHydrated() || page == m_keyPageDone || !shownAWhile(page))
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
        if (!shownAWhile(page))
            return;
        m_loginPageDone = page;
        page->usernameField()->lineEdit()->setText(user->username);
        page->passwordField()->lineEdit()->setText(user->password);
        save(shown->window(), QStringLiteral("2-login.png"));
        page->loginButton()->click();
    }

    demobackend::DemoBackend& m_backend;
    QPointer<QWidget> m_seenPage;
    QElapsedTimer m_seenFor;
    demobackend::DemoPrinterPeer& m_printer;
    DemoOptions m_options;
    bool m_walking = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_keyPageDone;
    QPointer<QWidget> m_loginPageDone;
    qint64 m_signedInSeenAtMs = -1;
    QString m_stepName = QStringLiteral("sign-in");
    QElapsedTimer m_stepClock;
    std::vector<std::pair<QString, Step>> m_steps;
};

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = answerWalkQuestions(argc, argv))
        return *answered;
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
    // The address lookup asks the demo back end, which knows a dozen sample addresses.
    options.addressLookupHost = backend.baseAddress();
    // The kiosk walk runs the shell's idle count out at once instead of waiting five minutes.
    options.kioskTimers = demobackend::hurriedKioskTimers();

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
    // The walk's own timing would shift the poll-counted arrivals; it adds its order itself.
    if (demo.autoSignIn)
        backend.onlineOrders().setScheduledArrivals(false);
    if (demo.autoSignIn)
        driver.emplace(backend, printer, demo);
    else
        demobackend::seedPrintersOnSignIn(&printer);

    return app::runApplication(argc, argv, options);
}
