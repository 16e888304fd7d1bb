/*
 * Provides a hand-moved clock for the kiosk's one-shot timers and a whole application root running
 * over a fake back end. Timers made by factory() list themselves with their FakeTimers, and
 * advance() runs their callbacks on the calling thread. KioskRoot stores the sign-in state and
 * kiosk mode first, then sets the back end's replies, and only then builds and shows the root,
 * which takes its settings, links and timers from the bench.
 */
#pragma once

#include "app_fixture.h"
#include "fake_backend.h"

#include "app/home.h"
#include "app/my_app.h"
#include "data/kiosk_mode_store.h"
#include "data/local_database.h"
#include "data/shared_pref_helper.h"
#include "model/merchant_info/merchant_info.h"
#include "platform/preference_store.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/kiosk/kiosk_idle_timer_controller.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace kiosktest {

// One-shot timers on a clock the test moves: advance() fires what falls due, in time order.
class FakeTimers : public std::enable_shared_from_this<FakeTimers> {
public:
    std::chrono::milliseconds now{0};

    // The object must already be held by a shared_ptr, since shared_from_this() throws otherwise.
    // The factory and its timers each keep a share, so the clock outlives them.
    KioskTimerFactory factory() {
        std::shared_ptr<FakeTimers> self = shared_from_this();
        return [self] { return std::unique_ptr<KioskOneShotTimer>(new Timer(self)); };
    }

    // With timers due at 100 and 300 and now at 0, advance(250) fires the first with now at 100
    // and ends with now at 250. If that callback starts a timer for 100 more, it falls due at 200
    // and fires in the same call.
    void advance(std::chrono::milliseconds by) {
        const std::chrono::milliseconds until = now + by;
        for (;;) {
            Timer* next = nullptr;
            // The list is searched afresh on each round because a callback may add, cancel or
            // destroy timers. On equal due times the strict comparison picks the timer created
            // first.
            for (Timer* t : m_timers)
                if (t->active && t->due <= until && (!next || t->due < next->due))
                    next = t;
            if (!next)
                break;
            now = next->due;
            // Cleared before the callback runs, so a callback that starts the same timer again
            // leaves it active.
            next->active = false;
            // A copy is called because the callback may restart or destroy its own timer, which
            // would replace or free the function while it runs. The timer is not touched after the
            // call.
            const std::function<void()> fired = next->fired;
            fired();
        }
        now = until;
    }

    // Timers that would fire within `span` from now.
    int dueWithin(std::chrono::milliseconds span) const {
        // The end of the span counts: with now at 0 and timers due at 100 and 300, a span of 300
        // gives 2 and 299 gives 1. Timers that a callback would start are not foreseen.
        int due = 0;
        for (const Timer* t : m_timers)
            if (t->active && t->due <= now + span)
                ++due;
        return due;
    }

private:
    struct Timer : KioskOneShotTimer {
        explicit Timer(std::shared_ptr<FakeTimers> owner) : owner(std::move(owner)) {
            this->owner->m_timers.push_back(this);
        }
        ~Timer() override {
            auto& list = owner->m_timers;
            // The list holds plain pointers, so a timer has to leave it before its memory goes.
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        // Starting a running timer replaces its due time and callback; it never has two pending.
        void start(std::chrono::milliseconds after, std::function<void()> f) override {
            due = owner->now + after;
            fired = std::move(f);
            active = true;
        }
        void cancel() override { active = false; }
        std::shared_ptr<FakeTimers> owner;
        std::chrono::milliseconds due{0};
        std::function<void()> fired;
        bool active = false;
    };
    // Not owned here: each timer belongs to whoever called the factory.
    std::vector<Timer*> m_timers;
};

inline testsupport::FakeReply kioskLoginReply(const char* msg) {
    return testsupport::FakeReply::json(testsupport::FakeJson{{"code", 1}, {"msg", msg}});
}

// The main window's root over the fake back end, signed in as a cashier (or the user type given,
// or not), with the kiosk's timers on a clock of the test's. "/getMerchantInfo" names the
// merchant given ("" leaves the welcome screen on "Welcome").
struct KioskRoot {
    apptest::AppFixture fixture;
    testsupport::FakeBackend backend;
    apptest::ScriptedLinks links;
    AppSettingsProvider settings;
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::unique_ptr<app::MyApp> root;

    explicit KioskRoot(bool signedIn = true, bool kiosk = false, int width = 1280,
                       const QString& merchantName = QString(),
                       const QString& userType = QStringLiteral("cashier")) {
        platform::PreferenceStore::instance().reload();
        KioskModeStore::setKioskMode(kiosk);
        if (signedIn) {
            testsupport::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
            testsupport::await(LocalDatabase::saveUserDetails(apptest::user(userType)));
            SharedPrefHelper::setIsSignedIn(true);
            SharedPrefHelper::setInitialDataSynced(true);
        } else {
            // A signed-out root still has a merchant key; only the user and the two flags are left
            // unset.
            testsupport::await(LocalDatabase::saveMerchantKey(QStringLiteral("MK-1")));
        }
        // Loaded after the writes above, so that what it reads is this bench's state.
        testsupport::await(settings.load());
        // Replies are in place before the root exists, so that its first requests already find
        // them.
        for (const QString& path :
             {QStringLiteral("/AvailableTables"), QStringLiteral("/ActiveTables")})
            backend.setReply("POST", path, testsupport::FakeReply::envelope(2, QStringLiteral("No tables")));
        backend.setReply("GET", QStringLiteral("/getSettings"),
                         testsupport::FakeReply::envelope(
                             1, QStringLiteral("ok"),
                             testsupport::FakeJson{{"is_fast_order", false},
                                                   {"google_api_key", ""},
                                                   {"country_set", "NZ"},
                                                   {"currency_code", "$"}}));
        model::MerchantInfo merchant;
        merchant.merchantName = merchantName;
        merchant.ratings = model::Ratings{};
        merchant.paymentList = model::PaymentList{};
        backend.setReply(
            "POST", QStringLiteral("/getMerchantInfo"),
            testsupport::FakeReply::envelope(1, QStringLiteral("ok"),
                                             testsupport::FakeJson{{"data", merchant.toJson()}}));
        app::RootValues values;
        values.appSettings = &settings;
        values.isSignedIn = signedIn;
        values.merchantKey = QStringLiteral("MK-1");
        values.hasInitialConnection = true;
        values.connectivitySource = &links;
        values.baseAddress = backend.baseAddress();
        values.ssl = backend.clientSslConfiguration();
        values.kioskTimers = timers->factory();
        // The values are moved from here and must not be used afterwards. The root keeps pointers
        // to settings and links, which are declared above it and so outlive it.
        root = std::make_unique<app::MyApp>(std::move(values));
        root->window()->resize(width, 800);
        root->show();
        // Handles what is pending after show() but does not wait for replies still on their way.
        QCoreApplication::processEvents();
    }
    ~KioskRoot() {
        // The root goes first, so it is torn down while kiosk mode is still as the test had it;
        // the flag is then cleared so it does not carry over to the next test.
        root.reset();
        KioskModeStore::setKioskMode(false);
    }
};

} // namespace kiosktest
