#pragma once

namespace app {

class MyApp;

// Gives the customer downloads, search and registrations the services they need of the root's
// state objects. Called once, when the root is built.
void installCustomerServices(MyApp& root);

} // namespace app
