#include "ui/assets.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initPosResources() {
    Q_INIT_RESOURCE(pos_assets);
    Q_INIT_RESOURCE(pos_build_info);
}

namespace ui {

void ensureResources() {
    static const bool done = (initPosResources(), true);
    Q_UNUSED(done);
}

} // namespace ui
