#pragma once

#include "view/connectivity/online_offline_status.h"
#include "view/connectivity/voucher_offline_guard.h"

#include <functional>

class CustomerDisplayManager;
class QWidget;

namespace view {
struct SettingsDeps;
}

namespace app {

class MyApp;

// The connectivity pill from the root's state objects: the home bars' form with the refresh
// control, or the page bars' form without it; the phone-size form always has it.
view::StatusPillDeps statusPillDeps(MyApp& root);
QWidget* makeStatusPill(MyApp& root, bool showRefresh, bool mobile = false);

// What the voucher offline guard asks of the cart. The voucher is cleared through the order
// state's voucher operations; until they are bound here nothing is cleared or said.
view::VoucherGuardHooks voucherGuardHooks(MyApp& root);

// The home screen behind the kiosk entry gate and the initial data sync gate: `build` runs once
// the check has succeeded; a kiosk shows its shell instead.
QWidget* gatedHomeScreen(MyApp& root, std::function<QWidget*()> build);

// The settings page with the root's state objects, pushed on the navigator.
QWidget* buildSettingsPage(MyApp& root);

// The page's "Customer Display" switch through the display manager: it reads and stores the
// auto-open choice, and switching on opens the display unless this run already did.
void wireCustomerDisplaySwitch(view::SettingsDeps& deps, CustomerDisplayManager& display);

} // namespace app
