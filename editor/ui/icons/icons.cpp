/*
 * Registers the icons once, outside any namespace as Q_INIT_RESOURCE requires.
 */
#include "icons.h"

#include <QtGlobal>

static void registerIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace zord {
void initIcons() {
    static const bool done = (registerIconResources(), true);
    (void)done;
}
}  // namespace zord
