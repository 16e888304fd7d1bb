#pragma once

#include <QString>

#include <functional>

namespace app {
class MyApp;
}

namespace demobackend {

// Retail mode on the shop shelf, at 1280x800 and 1024x768 ("-1280.png", "-1024.png"):
// "retail-empty" (the retail home of an empty cart), "retail-lines" (two scanned codes and a
// customer with points), "retail-results" (the "Type to Search" list of an item with three
// sizes) and "retail-not-found" (an unknown code). Leaves the cart empty, no customer chosen and
// the retail-mode switch off. `done` gets true when all of it worked.
void runRetailWalk(app::MyApp& root, const QString& outputFolder, std::function<void(bool)> done);

// With "--retail-mode": once the till's home exists, the stored retail-mode switch is turned on.
void storeRetailModeOnStart();

} // namespace demobackend
