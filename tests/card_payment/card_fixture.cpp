// The fixture's meta-object code, compiled with the tests that use it rather than apart.
#include "card_fixture.h"

#include "moc_card_fixture.cpp"
