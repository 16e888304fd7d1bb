/*
 * Takes the signed-in home to the login page while orders are still queued: it puts sample orders
 * in the local store, pictures the drawer at two window widths, uploads the queue from the offline
 * orders page and signs out. A timer drives a numbered state machine, in which a step either
 * returns to be tried again on the next tick or acts and names its successor. Progress is judged
 * from the stored order rows, the page's list and the snack bar, and at the end also from what the
 * demo back end holds. The walk frees itself once it has reported its exit code.
 */
#include "demo_walk_logout.h"

#include "demo_backend.h"
#include "demo_json.h"
#include "demo_offline_seed.h"
#include "demo_vouchers.h"
#include "demo_walk_common.h"
#include "demo_walk_drawer.h"

#include "app/first_screen.h"
#include "app/home.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "data/local_database.h"
#include "database/daos/orders_dao.h"
#include "ui/message_bar.h"
#include "ui/snack_bar.h"
#include "view/drawer_pages/offline_orders_page.h"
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

// The queued order that carries a voucher which expired while the till was offline: the back end
// refuses it, and only it.
const QString kExpiredVoucherOrder = QStringLiteral("3f0c2a1e-demo-0002");
// The same name goes into the order's payload and into the lookup of the refusal text, so the
// reason found on the stored row can be compared with the one expected for this voucher.
const QString kExpiredVoucher = QStringLiteral("EXPIRED");
constexpr double kExpiredVoucherAmount = 3;

// Orders a till that lost its connection at lunchtime would have queued.
void seedQueuedOrders(const DemoMerchant& merchant) {
    struct SampleOrder {
        const char* id;
        const char* customer;
        DemoTillLine line;
    };
    // The second id has to stay equal to kExpiredVoucherOrder, because the loop below picks the
    // order that gets the voucher by comparing ids. The last step also counts on at least three
    // queued orders.
    const SampleOrder samples[] = {
        {"3f0c2a1e-demo-0001", "Aroha Ngata", {"101", "Flat white", "5.75|Regular|1", "2"}},
        {"3f0c2a1e-demo-0002", "Walk-in", {"214", "Chicken katsu bowl", "18.90|Regular|1", "1"}},
        {"3f0c2a1e-demo-0003", "Tom Fielding", {"305", "Blueberry muffin", "4.75|Regular|1", "3"}},
    };
    // Taken once before the loop, so the samples share one queue time.
    const QDateTime queuedAt = QDateTime::currentDateTime();
    for (const SampleOrder& sample : samples) {
        const QString id = QString::fromLatin1(sample.id);
        Json payload = demoQueuedOrder(merchant, id, sample.customer, {sample.line}, queuedAt);
        // The price text is split at the bars and its first part is the unit price:
        // "18.90|Regular|1" gives 18.90, and times the quantity "1" the food comes to 18.90,
        // before the voucher of 3.
        if (id == kExpiredVoucherOrder) {
            // The voucher came off the price the customer paid: the totals are after it.
            const double food =
                QString::fromLatin1(sample.line.price).section(QLatin1Char('|'), 0, 0).toDouble() *
                QString::fromLatin1(sample.line.qty).toDouble();
            const DemoTotals sums = demoTotals(food, kExpiredVoucherAmount, 0, 0, 0);
            payload["voucher_name"] = kExpiredVoucher.toStdString();
            payload["voucher_type"] = "fixed amount";
            // Amounts are stored as text with two decimals, so 3 is written as "3.00".
            payload["voucher_amount"] =
                QString::number(kExpiredVoucherAmount, 'f', 2).toStdString();
            payload["sub_total"] = QString::number(sums.subtotal, 'f', 2).toStdString();
            payload["taxable_total"] = QString::number(sums.tax, 'f', 2).toStdString();
            payload["total_w_tax"] = payload["grand_total"] =
                QString::number(sums.total, 'f', 2).toStdString();
        }
        // Stored after the voucher fields are set, so the row carries the changed totals.
        demoStoreQueuedOrder(id, sample.customer, payload);
    }
}

// The stored row of a queued order, when it reads.
std::optional<db::Order> storedOrder(const QString& localOrderId) {
    // A read that throws is logged and becomes an empty result. The callers take that as "not
    // there yet", so the walk tries again on a later tick instead of ending on one failed read.
    try {
        return LocalDatabase::database().ordersDao().getOrderByLocalOrderId(localOrderId);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo: the order %s does not read: %s\n", qPrintable(localOrderId),
                     error.what());
        return std::nullopt;
    }
}

// True while the order waits for the cashier, refused for that reason.
bool refusedFor(const QString& localOrderId, const QString& reason) {
    const std::optional<db::Order> row = storedOrder(localOrderId);
    // The empty check comes first, since the rest dereferences the row. A row that is already
    // synced, has another status or holds no JSON object does not count as refused.
    if (!row || row->synced || row->status != QLatin1String(LocalDatabase::kRefusedStatus) ||
        !row->orderDataJson.is_object())
        return false;
    const auto found = row->orderDataJson.find("refused_reason");
    // The type is checked before get<std::string>(), which throws on a value that is not a string.
    // The reason must match in full.
    return found != row->orderDataJson.end() && found->is_string() &&
           QString::fromStdString(found->get<std::string>()) == reason;
}

// Reduces the opened page to a yes or no. The steps look the page up again on each tick, so no
// pointer to it is kept between them.
QCoro::Task<bool> openOfflineOrders(QPointer<app::Home> home) {
    co_return co_await openFromDrawer<view::OfflineOrdersPage>(
        home, view::DrawerEntry::OfflineOrders) != nullptr;
}

// Lives on the heap without a parent, and end() is what releases it. The home is held through a
// QPointer, so a home destroyed in mid-walk reads as null on the next tick, while the back end is
// a plain reference and must outlive the walk.
class LogoutWalk : public QObject {
public:
    LogoutWalk(DemoBackend& backend, app::Home* home, QString dir, std::function<void(int)> done)
        : m_backend(backend)
        , m_home(home)
        , m_dir(std::move(dir))
        , m_done(std::move(done)) {
        // With `this` as the context object, the connection goes away together with the walk. The
        // first step runs from the event loop, not from inside the constructor.
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start(kTickMs);
    }

private:
    static constexpr int kTickMs = 100;
    // 40000 / 100 makes 400 ticks, about forty seconds for the whole walk and not for each step.
    static constexpr int kGiveUpTicks = 40000 / kTickMs;

    void save(const QString& name) { savePicture(m_home->window(), m_dir, name); }

    // The home shows one of two shells, depending on its width, and each has its own drawer host.
    // Null means that neither is the current page, which the steps read as "not ready, try again".
    view::DrawerHost* drawerHost() const {
        if (auto* shell = qobject_cast<view::HomeShell*>(m_home->currentPage()))
            return shell->drawerHost();
        if (auto* bar = qobject_cast<view::BottomNavBarMobile*>(m_home->currentPage()))
            return bar->drawerHost();
        return nullptr;
    }

    static QString refusal() { return demoVoucherRefusal(kExpiredVoucher).value_or(QString()); }

    // Null whenever another page is on top of the navigator.
    view::OfflineOrdersPage* offlineOrders() const {
        return qobject_cast<view::OfflineOrdersPage*>(m_home->root().navigator().currentPage());
    }

    static bool listed(view::OfflineOrdersPage* orders, const QString& localOrderId) {
        for (int row = 0; row < orders->ordersModel()->rowCount(); ++row)
            if (orders->ordersModel()->orderAt(row).localOrderId == localOrderId)
                return true;
        return false;
    }

    // Every queued order but the refused one reached the back end.
    bool othersSynced() const {
        // The ids were collected in step 0. A row that cannot be read counts as not synced, so the
        // walk goes on waiting for it.
        for (const QString& id : m_queuedIds) {
            if (id == kExpiredVoucherOrder)
                continue;
            const std::optional<db::Order> row = storedOrder(id);
            if (!row || !row->synced)
                return false;
        }
        return true;
    }

    ui::SnackBar* snackBar() const { return ui::SnackBar::current(m_home->window()); }

    ui::MessageBar* messageBar() const { return m_home->window()->findChild<ui::MessageBar*>(); }

    // Stops the timer first so that no further tick enters step(). The deletion is deferred
    // because end() is called from step(), inside the timer's own signal; deleting at once would
    // destroy the timer and this object while both are still in use.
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

    // Runs once per tick. The home is checked before anything else because the steps dereference
    // it; a vanished home or the 401st tick ends the walk with code 1 and prints the step it was
    // stuck in.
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
            // Rows already refused or set aside are left out of the ids to wait for;
            // othersSynced() would otherwise wait for them too.
            for (const db::Order& row : LocalDatabase::getLocalOrders(false))
                if (!row.synced && row.localOrderId &&
                    row.status != QLatin1String(LocalDatabase::kRefusedStatus) &&
                    row.status != QLatin1String(LocalDatabase::kSetAsideStatus))
                    m_queuedIds.append(*row.localOrderId);
            std::printf("demo: queued %d orders while offline\n", m_queued);
            m_step = 1;
            return;
        case 1:
            if (!drawerHost())
                return;
            // Opening the drawer and taking its picture are separate steps, which gives the drawer
            // a tick of the event loop to appear.
            drawerHost()->open();
            m_step = 2;
            return;
        case 2:
            save(QStringLiteral("drawer-desktop.png"));
            drawerHost()->close();
            // The resize is only asked for here. The next step waits until the home reports its
            // mobile screen before it touches the drawer, since the shell changes with the width.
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
            // Noted before the page is opened, so that step 8 knows how far to pop.
            m_depth = m_home->root().navigator().depth();
            // The cashier looks at the queue and sends it before signing out.
            runGuardedWalk(openOfflineOrders(m_home), this, "offline orders before the logout",
                           [self = QPointer(this)](bool opened) {
                               // The result can arrive after the walk has ended, hence the guarded
                               // pointer. It is left in m_opened for the next step to poll, where
                               // 0 still means pending.
                               if (self)
                                   self->m_opened = opened ? 1 : -1;
                           });
            m_step = 6;
            return;
        case 6: {
            if (m_opened < 0) {
                end(1);
                return;
            }
            view::OfflineOrdersPage* orders = offlineOrders();
            // Syncing waits until the page has finished loading its orders and its button accepts
            // a click.
            if (m_opened == 0 || !orders || orders->showsOrdersSpinner() ||
                !orders->syncButton()->isEnabled())
                return;
            // The next step looks for the refused order in the list, so the filter is set to all
            // before the upload starts.
            orders->filterChip(OfflineOrderSyncFilter::all)->click();
            orders->syncButton()->click();
            m_step = 7;
            return;
        }
        case 7: {
            // One order refused for its own reason, the others made: the upload settles them all.
            view::OfflineOrdersPage* orders = offlineOrders();
            // All of these must hold in the same tick: the stored refusal, the other rows synced,
            // the refused order listed and the snack bar naming the reason. The reason is matched
            // without its last character, so the message may continue differently from there.
            if (!orders || !refusedFor(kExpiredVoucherOrder, refusal()) || !othersSynced() ||
                !listed(orders, kExpiredVoucherOrder) || !snackBar() ||
                !snackBar()->text().contains(refusal().chopped(1)))
                return;
            m_settleTicks = 0;
            m_step = 8;
            return;
        }
        // The first four ticks return and the fifth acts, which leaves about half a second for the
        // page to settle before the picture.
        case 8:
            // The list shows the outcome, and the page names the refused order with its reason.
            if (++m_settleTicks < 5)
                return;
            save(QStringLiteral("logout-refused.png"));
            while (m_home->root().navigator().depth() > m_depth)
                m_home->root().navigator().pop();
            m_step = 9;
            return;
        case 9:
            // Wait for the bars to go before signing out, as a person would.
            if (messageBar() || snackBar() ||
                m_home->currentScreen() != app::FirstScreen::Homepage || !drawerHost())
                return;
            clickLogout();
            m_step = 10;
            return;
        // A sign-out that is held back never reaches the login screen, so the walk stays here
        // until the tick limit ends it with code 1.
        case 10:
            // The refused order no longer holds the sign-out back.
            if (m_home->currentScreen() != app::FirstScreen::Login)
                return;
            m_step = 11;
            return;
        case 11: {
            save(QStringLiteral("logged-out.png"));
            for (const DemoSync::SeenRequest& seen : m_backend.sync().seen())
                if (seen.path == QLatin1String("/sync_offline_request"))
                    std::printf("demo: POST /pos/api/sync_offline_request with %d orders\n",
                                seen.orders);
            const int accepted = int(m_backend.sync().heldOrders().size());
            const bool kept = refusedFor(kExpiredVoucherOrder, refusal());
            std::printf("demo: logged out; the back end holds %d uploaded orders; the order with "
                        "the expired voucher is %s\n",
                        accepted, kept ? "kept as refused" : "not kept as refused");
            std::fflush(stdout);
            // Success needs every queued order but one at the back end and that one still refused
            // here. With just the three samples queued, 2 must have arrived; with two more from an
            // earlier walk, 4 of 5. The lower bound of three catches a seeding that fell short.
            end(m_queued >= 3 && accepted == m_queued - 1 && kept ? 0 : 1);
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
    QStringList m_queuedIds;
    int m_depth = 0;
    int m_settleTicks = 0;
    int m_opened = 0; // 1 once the offline orders page is open, -1 when it did not open
};

} // namespace

void runLogoutWalk(DemoBackend& backend, app::Home* home, const QString& screenshotDir,
                   std::function<void(int)> done) {
    // Not a leak: the object deletes itself in end(), so the event loop has to keep running for
    // the walk to advance and be released.
    new LogoutWalk(backend, home, screenshotDir, std::move(done));
}

} // namespace demobackend
