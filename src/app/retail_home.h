#pragma once

class QWidget;

namespace app {

class MyApp;
class SignedInHome;

// The retail home for Home, inside the signed-in frame whose drawer its own menu button opens.
// A home right after the login counts as opened by it.
QWidget* buildRetailHome(MyApp& root, SignedInHome& signedIn, QWidget* home);

// Gives the customer search the services it needs of the root's state objects. Called once,
// when the root is built.
void installRetailServices(MyApp& root);

} // namespace app
