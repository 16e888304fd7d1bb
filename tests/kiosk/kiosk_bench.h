/*
 * Runs the staff password gate against a fake back end, so a test can open it, type into it and
 * read its answer later. GateBench owns the settings, API client, verifier, feedback and window
 * that deps() passes on as plain pointers, so the bench must outlive a gate opened over it.
 * openGate() returns at once with a shared slot that stays empty until the gate's coroutine
 * finishes and recordGate() stores the bool.
 */
#pragma once

#include "app_fixture.h"
#include "fake_backend.h"
#include "recording_feedback.h"

#include "api/api_client.h"
#include "data/kiosk_mode_store.h"
#include "platform/preference_store.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/kiosk/kiosk_credential_verifier.h"
#include "view/kiosk/kiosk_deps.h"
#include "view/kiosk/kiosk_password_gate.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace kiosktest {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct ManualClock {
    std::chrono::milliseconds now{1000000};
};

// The staff gate over a real back end: a main window with one screen in it, the settings with a
// merchant key, and a verifier on a hand-moved clock.
struct GateBench {
    apptest::AppFixture fixture;
    testsupport::FakeBackend backend;
    testsupport::RecordingFeedback feedback;
    AppSettingsProvider settings;
    // Built from the back end's TLS settings, so the back end has to stay declared above it.
    api::ApiClient api{backend.clientSslConfiguration()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<KioskCredentialVerifier> verifier;
    QWidget window;
    QWidget* screen = nullptr;

    GateBench() {
        platform::PreferenceStore::instance().reload();
        testsupport::await(settings.load());
        testsupport::await(settings.setMerchantKey(QStringLiteral("MK-1")));
        api.setBaseAddress(backend.baseAddress());
        std::shared_ptr<ManualClock> c = clock;
        // The callback holds its own share of the clock and reads it on each call, so a test that
        // adds 30s to clock->now moves the verifier's time by exactly that.
        verifier = std::make_unique<KioskCredentialVerifier>(&api, [c] { return c->now; });
        window.resize(800, 600);
        screen = new QWidget(&window);
        screen->resize(800, 600);
        window.show();
    }

    view::KioskDeps deps() {
        view::KioskDeps d;
        d.appSettings = &settings;
        d.verifier = verifier.get();
        d.feedback = &feedback;
        d.window = &window;
        return d;
    }

    view::KioskPasswordGateDialog* dialog() const {
        // Searches the window's whole child tree and gives null while no gate is open under it.
        return window.findChild<view::KioskPasswordGateDialog*>();
    }
};

// The answer of a gate started now, once it comes.
inline QCoro::Task<void> recordGate(QCoro::Task<bool> gate, std::shared_ptr<std::optional<bool>> out) {
    *out = co_await gate;
}
// The task is dropped on purpose: a QCoro task starts running when called and goes on after its
// handle is gone. The slot is passed by value, so it lives as long as the coroutine needs it.
inline std::shared_ptr<std::optional<bool>> openGate(GateBench& bench, QWidget* context = nullptr) {
    auto out = std::make_shared<std::optional<bool>>();
    recordGate(view::showKioskPasswordGate(bench.deps(), context ? context : bench.screen,
                                           QStringLiteral("Enter your password."),
                                           QStringLiteral("Exit Kiosk Mode")),
               out);
    return out;
}

inline testsupport::FakeReply loginReply(const char* msg, qint64 code = 1, int status = 200) {
    return testsupport::FakeReply::json(testsupport::FakeJson{{"code", code}, {"msg", msg}}, status);
}

} // namespace kiosktest
