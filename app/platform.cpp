/*
 * Takes a snapshot of four display variables, then picks a platform from that snapshot alone.
 */
#include "app/platform.h"

#include <QtGlobal>

namespace app {

DisplayEnvironment currentDisplayEnvironment() {
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
            qgetenv("XDG_SESSION_TYPE")};
}

QByteArray chooseQtPlatform(const DisplayEnvironment& env) {
    if (!env.qpaPlatform.isEmpty()) return {};
    // Either sign is enough: XDG_SESSION_TYPE "wayland" passes even with WAYLAND_DISPLAY unset.
    const bool wayland = !env.waylandDisplay.isEmpty() || env.sessionType == "wayland";
    if (!wayland) return {};
    return env.display.isEmpty() ? QByteArray("wayland") : QByteArray("xcb");
}

} // namespace app
