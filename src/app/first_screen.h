#pragma once

#include <QMetaType>
#include <QString>

namespace app {

// The window classes of the first-screen decision, by logical width.
enum class WindowClass {
    Desktop, // 950 or more
    Tablet,  // 600 up to 950
    Phone,   // 300 up to 600
    Narrow,  // below 300
};
WindowClass classifyWindowWidth(double width);

enum class FirstScreen {
    Loading,           // the settings are still loading
    Homepage,          // signed in: the restaurant home behind the home gates
    RetailHomepage,    // signed in as a cashier in retail mode
    MobileHome,        // signed in, phone size: the bottom bar with products and cart
    MerchantKey,       // no merchant key stored
    MerchantKeyMobile, // the same, phone size
    Login,             // a merchant key but nobody signed in
    LoginMobile,       // the same, phone size
    Empty,             // too narrow for any screen
};

struct FirstScreenInput {
    double width = 0;
    // The start-time values of the root.
    bool isSignedIn = false;
    QString merchantKey;
    // The application settings as they stand now.
    bool settingsLoaded = false;
    bool settingsLoadFailed = false;
    bool isRetailMode = false;
    QString userType;
};

// Which screen Home shows. Signed in needs a merchant key on every window size: a home without
// one could not send a single request. When the settings could not be loaded the person gets the
// merchant-key or login page rather than a loading view that never ends or a home without a user.
FirstScreen decideFirstScreen(const FirstScreenInput& input);

const char* firstScreenName(FirstScreen screen);

// How a home screen was reached, which decides its start-up loads: a login's home runs them as
// opened by the login, the home chosen at start or by a switch of mode runs them as not, and a
// home built again because the window crossed the phone-size line runs none.
struct HomeOpening {
    bool fromLogin = false;
    bool loadInitialData = true;
    bool operator==(const HomeOpening&) const = default;
};

} // namespace app

Q_DECLARE_METATYPE(app::FirstScreen)
