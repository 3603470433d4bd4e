#include "app/application.h"
#include "app/platform.h"
#include "app/windowset.h"

int main(int argc, char** argv) {
    const QByteArray platform = chooseQtPlatform(currentDisplayEnvironment());
    if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
    Application app(argc, argv);
    // The programs the user opens from here make their own choice.
    if (!platform.isEmpty()) qunsetenv("QT_QPA_PLATFORM");
    WindowSet windows;
    windows.showMain();
    return app.exec();
}
