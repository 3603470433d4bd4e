#pragma once
#include <QByteArray>

namespace app {

// What the environment says about the displays the program could use.
struct DisplayEnvironment {
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM, the user's own choice
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray display;        // DISPLAY
    QByteArray sessionType;    // XDG_SESSION_TYPE
};

DisplayEnvironment currentDisplayEnvironment();

// The Qt platform to ask for, or empty to leave the choice to Qt. Centring
// windows, keeping dialogs in place and above the main window need X11, so a
// Wayland session that also offers an X display (XWayland) gets "xcb"; one
// without gets "wayland", where those go without. A platform the user set
// always stands.
QByteArray chooseQtPlatform(const DisplayEnvironment& env);

} // namespace app
