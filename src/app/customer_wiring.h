#pragma once

class QWidget;

namespace view {
struct CartDeps;
struct CustomerFormServices;
} // namespace view

namespace app {

class MyApp;

// Gives the customer downloads, search and registrations the services they need of the root's
// state objects. Called once, when the root is built.
void installCustomerServices(MyApp& root);

// The phone-order customer form's address suggestions, from the root's LocationProvider.
void bindAddressLookup(MyApp& root, view::CustomerFormServices& services);

// The customer picker of a cart panel (its phone form when `mobile`), over the panel's deps.
QWidget* makeCustomerPicker(MyApp& root, const view::CartDeps& cart, QWidget* homeContext,
                            bool mobile);

// Pushes the add-customer page (its phone form when `mobile`) over the home.
void openAddCustomerPage(MyApp& root, QWidget* homeContext, bool mobile);

} // namespace app
