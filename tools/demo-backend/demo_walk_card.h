#pragma once

#include <QString>

#include <functional>

class QWebEngineView;
class QWidget;

namespace app {
class MyApp;
}

namespace demobackend {

// Card sales through "Pay Now", the card method and Confirm, on the demo back end's card page:
// "card-window.png" (the card window), "card-paid-desktop.png" (approved: the success dialog),
// "card-declined-desktop.png" and "card-declined-phone.png" (declined: the payment error
// dialog). The declined sale is paid again for the same order and approved, so the walk leaves
// no unpaid order and an empty cart. `done` gets true when all of it worked.
void runCardWalk(app::MyApp& root, const QString& outputFolder, std::function<void(bool)> done);

// The card window on screen with its page loaded (its title is the page's), else null.
QWebEngineView* cardView(const QString& pageTitle);
// Saves the card window's picture: the web view's own, else the screen's where the view draws
// outside the widget. False when it could not be saved.
bool saveCardWindow(QWidget* top, const QString& folder, const QString& name);

} // namespace demobackend
