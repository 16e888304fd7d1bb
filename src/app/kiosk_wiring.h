#pragma once

#include "view/kiosk/kiosk_deps.h"

namespace app {

class MyApp;

// What the kiosk's gate, shell and setup page need of the root.
view::KioskDeps kioskDeps(MyApp& root);

} // namespace app
