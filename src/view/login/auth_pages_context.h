#pragma once

#include "providers/login/login_provider.h"

#include <QPointer>

#include <functional>

class AppSettingsProvider;
class ConnectivityProvider;
class QWidget;

namespace api {
class ApiClient;
}
namespace feedback {
class UserFeedback;
}

// What the merchant-key and login pages need from the root. Each page hands it on to the page
// that replaces it.
struct AuthPagesContext {
    AppSettingsProvider* appSettings = nullptr;
    // The connection indicator of the merchant-key pages; none shows no indicator.
    ConnectivityProvider* connectivity = nullptr;
    // The process-wide client: its base address is the one the merchant-key page sets.
    api::ApiClient* api = nullptr;
    LoginProvider* login = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    // Replaces the current page with next (which it then owns). These pages are never pushed.
    std::function<void(QWidget* next)> replacePage;
    // After a successful login: reset the integrity check, then replace the login page with the
    // kiosk and initial-sync gates around the chosen home screen.
    std::function<void(HomeScreen)> openHome;
};

namespace view {
// Registers the images of these pages (they live in a static library).
void ensureLoginResources();
} // namespace view
