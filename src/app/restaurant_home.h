#pragma once

#include "app/first_screen.h"

class QWidget;

namespace app {

class MyApp;

// The signed-in restaurant home for Home: the desktop page with the start-up loads that its
// opening asks for, or below 650 pixels the phone product area alone with the same loads.
QWidget* buildRestaurantHome(MyApp& root, QWidget* home, double width, HomeOpening opening);

} // namespace app
