/*
 * Decides which screen Home shows from plain values, with no access to widgets or providers. The
 * width is classed first, then settings, sign-in and key are weighed in a fixed order where the
 * first match wins.
 */
#include "app/first_screen.h"

namespace app {

// Tests run from widest down, so each bound belongs to the wider class: 600 is Tablet, 599.5 is
// Phone.
WindowClass classifyWindowWidth(double width) {
    if (width >= 950)
        return WindowClass::Desktop;
    if (width >= 600)
        return WindowClass::Tablet;
    if (width >= 300)
        return WindowClass::Phone;
    return WindowClass::Narrow;
}

FirstScreen decideFirstScreen(const FirstScreenInput& input) {
    const WindowClass window = classifyWindowWidth(input.width);
    if (window == WindowClass::Narrow)
        return FirstScreen::Empty;
    const bool phone = window == WindowClass::Phone;
    const bool hasKey = !input.merchantKey.isEmpty();
    // A failure counts only while nothing is loaded; settings that did load outweigh a failed
    // flag.
    const bool unavailable = !input.settingsLoaded && input.settingsLoadFailed;

    // The phone-size form never waited for the settings: start-up has loaded them before Home
    // exists, so only a load that is still running elsewhere is shown as loading.
    if (!phone && !input.settingsLoaded && !unavailable)
        return FirstScreen::Loading;
    if (input.isSignedIn && hasKey && !unavailable) {
        if (phone)
            return FirstScreen::MobileHome;
        // Both conditions are needed, and "Cashier" matches in any case; other users in retail
        // mode get Homepage.
        const bool retailCashier =
            input.isRetailMode && input.userType.toLower() == QLatin1String("cashier");
        return retailCashier ? FirstScreen::RetailHomepage : FirstScreen::Homepage;
    }
    // Also reached when signed in but without a key, or with unavailable settings.
    if (!hasKey)
        return phone ? FirstScreen::MerchantKeyMobile : FirstScreen::MerchantKey;
    return phone ? FirstScreen::LoginMobile : FirstScreen::Login;
}

const char* firstScreenName(FirstScreen screen) {
    switch (screen) {
    case FirstScreen::Loading:
        return "Loading";
    case FirstScreen::Homepage:
        return "Homepage";
    case FirstScreen::RetailHomepage:
        return "RetailHomepage";
    case FirstScreen::MobileHome:
        return "MobileHome";
    case FirstScreen::MerchantKey:
        return "MerchantKey";
    case FirstScreen::MerchantKeyMobile:
        return "MerchantKeyMobile";
    case FirstScreen::Login:
        return "Login";
    case FirstScreen::LoginMobile:
        return "LoginMobile";
    case FirstScreen::Empty:
        return "Empty";
    }
    return "?";
}

} // namespace app
