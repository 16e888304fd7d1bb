#pragma once

class QWidget;

namespace app {

class MyApp;

// The signed-in restaurant home for Home: the desktop page with its start-up loads, or below
// 650 pixels the phone product area alone. A home right after the login counts as opened by it.
QWidget* buildRestaurantHome(MyApp& root, QWidget* home, double width);

} // namespace app
