#pragma once

namespace ui {

// Registers the application's Qt resources (sounds, build information). They live in a static
// library, whose resource initialisers the linker would otherwise drop; every widget that needs
// them calls this first. Cheap after the first call.
void ensureResources();

} // namespace ui
