#pragma once

namespace view {
struct CustomerFormServices;
}

namespace app {

class MyApp;

// Gives the customer downloads, search and registrations the services they need of the root's
// state objects. Called once, when the root is built.
void installCustomerServices(MyApp& root);

// The phone-order customer form's address suggestions, from the root's LocationProvider.
void bindAddressLookup(MyApp& root, view::CustomerFormServices& services);

} // namespace app
