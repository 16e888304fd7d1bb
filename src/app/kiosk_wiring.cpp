/*
 * Gathers what the kiosk's views need into one struct of pointers and callbacks. Asking the root
 * for a state object here makes it if nothing has asked for it before. The page callbacks work on
 * the root's navigator, while the restart looks up its target only when it is called.
 */
#include "app/kiosk_wiring.h"

#include "app/home.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/connectivity/connectivity_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"
#include "providers/table/table_provider.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_entry_gate.h"

namespace app {

view::KioskDeps kioskDeps(MyApp& root) {
    view::KioskDeps deps;
    deps.appSettings = &root.appSettings();
    deps.verifier = &root.kioskVerifier();
    deps.order = &root.get<OrderProvider>();
    deps.customers = &root.get<CustomerInfoProvider>();
    deps.catalogue = &root.get<CatItemProvider>();
    deps.tables = &root.get<TableProvider>();
    deps.connectivity = &root.get<ConnectivityProvider>();
    deps.feedback = &root.feedback();
    deps.printer = &root.get<PrinterProvider>();
    deps.window = root.window();
    deps.timers = root.kioskTimers();
    Navigator* navigator = &root.navigator();
    deps.pushRootPage = [navigator](QWidget* page) { navigator->push(page); };
    deps.popRootPage = [navigator] { navigator->pop(); };
    // pop() returns false once a single page is left, which ends the loop with the first page
    // showing.
    deps.popToFirstPage = [navigator] {
        while (navigator->pop()) {
        }
    };
    // Home and its gate are looked up at each call; with either of them absent the restart does
    // nothing.
    MyApp* app = &root;
    deps.restartShell = [app] {
        if (Home* home = app->home())
            if (auto* gate = home->findChild<view::KioskEntryGate*>())
                gate->restartShell();
    };
    return deps;
}

} // namespace app
