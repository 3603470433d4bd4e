#include "app/application.h"
#include "app/windowset.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    WindowSet windows;
    windows.showMain();
    return app.exec();
}
