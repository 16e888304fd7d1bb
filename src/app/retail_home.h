#pragma once

class QWidget;

namespace app {

class MyApp;
class SignedInHome;

// The retail home for Home, inside the signed-in frame whose drawer its own menu button opens.
// A home right after the login counts as opened by it.
QWidget* buildRetailHome(MyApp& root, SignedInHome& signedIn, QWidget* home);

} // namespace app
