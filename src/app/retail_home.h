#pragma once

#include "app/first_screen.h"

class QWidget;

namespace app {

class MyApp;
class SignedInHome;

// The retail home for Home, inside the signed-in frame whose drawer its own menu button opens;
// its own top bar carries the connectivity pill. Only a login's opening may start the staged
// refresh, and only while the first download has not succeeded.
QWidget* buildRetailHome(MyApp& root, SignedInHome& signedIn, QWidget* home, HomeOpening opening);

} // namespace app
