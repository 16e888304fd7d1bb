#include "demo_walk_logout.h"

#include "demo_backend.h"
#include "demo_offline_seed.h"
#include "demo_walk_common.h"

#include "app/first_screen.h"
#include "app/home.h"
#include "data/local_database.h"
#include "ui/message_bar.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/sidebar_drawer.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <memory>

namespace demobackend {

namespace {

using Json = nlohmann::ordered_json;

// Orders a till that lost its connection at lunchtime would have queued.
void seedQueuedOrders(const DemoMerchant& merchant) {
    struct SampleOrder {
        const char* id;
        const char* customer;
        DemoTillLine line;
    };
    const SampleOrder samples[] = {
        {"3f0c2a1e-demo-0001", "Aroha Ngata", {"101", "Flat white", "5.75|Regular|1", "2"}},
        {"3f0c2a1e-demo-0002", "Walk-in", {"214", "Chicken katsu bowl", "18.90|Regular|1", "1"}},
        {"3f0c2a1e-demo-0003", "Tom Fielding", {"305", "Blueberry muffin", "4.75|Regular|1", "3"}},
    };
    const QDateTime queuedAt = QDateTime::currentDateTime();
    for (const SampleOrder& sample : samples) {
        const QString id = QString::fromLatin1(sample.id);
        demoStoreQueuedOrder(
            id, sample.customer,
            demoQueuedOrder(merchant, id, sample.customer, {sample.line}, queuedAt));
    }
}

class LogoutWalk : public QObject {
public:
    LogoutWalk(DemoBackend& backend, app::Home* home, QString dir, std::function<void(int)> done)
        : m_backend(backend)
        , m_home(home)
        , m_dir(std::move(dir))
        , m_done(std::move(done)) {
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start(kTickMs);
    }

private:
    static constexpr int kTickMs = 100;
    static constexpr int kGiveUpTicks = 40000 / kTickMs;

    void save(const QString& name) { savePicture(m_home->window(), m_dir, name); }

    view::DrawerHost* drawerHost() const {
        if (auto* shell = qobject_cast<view::HomeShell*>(m_home->currentPage()))
            return shell->drawerHost();
        if (auto* bar = qobject_cast<view::BottomNavBarMobile*>(m_home->currentPage()))
            return bar->drawerHost();
        return nullptr;
    }

    static QString refusal() {
        return QStringLiteral("Sync is paused while the back office closes the day. Please try "
                              "again in a few minutes.");
    }

    ui::MessageBar* messageBar() const { return m_home->window()->findChild<ui::MessageBar*>(); }

    void end(int code) {
        m_timer.stop();
        if (m_done)
            m_done(code);
        deleteLater();
    }

    void clickLogout() {
        view::DrawerHost* host = drawerHost();
        if (!host)
            return;
        host->open();
        if (QPushButton* logout = host->drawer()->logoutButton())
            logout->click();
    }

    void step() {
        if (!m_home || ++m_ticks > kGiveUpTicks) {
            std::fprintf(stderr, "demo: the logout walk stopped at step %d\n", m_step);
            end(1);
            return;
        }
        switch (m_step) {
        case 0:
            seedQueuedOrders(m_backend.merchant());
            // The sale walk may have queued some of its own; every one of them must go up.
            m_queued = LocalDatabase::getPendingOrderCount();
            std::printf("demo: queued %d orders while offline\n", m_queued);
            m_step = 1;
            return;
        case 1:
            if (!drawerHost())
                return;
            drawerHost()->open();
            m_step = 2;
            return;
        case 2:
            save(QStringLiteral("drawer-desktop.png"));
            drawerHost()->close();
            walkAskSize(m_home->window(), QSize(400, 800));
            m_step = 3;
            return;
        case 3:
            if (m_home->currentScreen() != app::FirstScreen::MobileHome || !drawerHost())
                return;
            drawerHost()->open();
            m_step = 4;
            return;
        case 4:
            save(QStringLiteral("drawer-phone.png"));
            drawerHost()->close();
            walkAskSize(m_home->window(), QSize(1280, 800));
            m_step = 5;
            return;
        case 5:
            if (m_home->currentScreen() != app::FirstScreen::Homepage || !drawerHost())
                return;
            m_backend.sync().setMode({DemoSyncMode::Kind::Refuse, refusal()});
            clickLogout();
            m_step = 6;
            return;
        case 6:
            if (!messageBar() || messageBar()->text() != refusal())
                return;
            save(QStringLiteral("logout-refused.png"));
            m_backend.sync().setMode({});
            m_step = 7;
            return;
        case 7:
            // Wait for the red bar to go before trying again, as a person would.
            if (messageBar())
                return;
            clickLogout();
            m_step = 8;
            return;
        case 8:
            if (m_home->currentScreen() != app::FirstScreen::Login)
                return;
            m_step = 9;
            return;
        case 9: {
            save(QStringLiteral("logged-out.png"));
            int accepted = 0;
            for (const DemoSync::SeenRequest& seen : m_backend.sync().seen())
                if (seen.path == QLatin1String("/sync_offline_request"))
                    std::printf("demo: POST /pos/api/sync_offline_request with %d orders\n",
                                seen.orders);
            accepted = int(m_backend.sync().heldOrders().size());
            std::printf("demo: logged out; the back end holds %d uploaded orders\n", accepted);
            std::fflush(stdout);
            end(m_queued >= 3 && accepted == m_queued ? 0 : 1);
            return;
        }
        default:
            return;
        }
    }

    DemoBackend& m_backend;
    QPointer<app::Home> m_home;
    QString m_dir;
    std::function<void(int)> m_done;
    QTimer m_timer;
    int m_step = 0;
    int m_ticks = 0;
    int m_queued = 0;
};

} // namespace

void runLogoutWalk(DemoBackend& backend, app::Home* home, const QString& screenshotDir,
                   std::function<void(int)> done) {
    new LogoutWalk(backend, home, screenshotDir, std::move(done));
}

} // namespace demobackend
