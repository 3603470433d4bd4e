#include "app/application.h"
#include "app/platform.h"
#include "app/windowset.h"

#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
    // One arena, big blocks mapped apart, free memory handed back early:
    // measured, the speed of a million-file folder and of the copies is the
    // same without, but the memory left after it is 2 to 3.4 times the fresh
    // program's rather than 1.05 (every thread's arena keeps what it held).
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    const QByteArray platform = app::chooseQtPlatform(app::currentDisplayEnvironment());
    if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
    int code = 0;
    {
        app::Application application(argc, argv);
        // The programs the user opens from here make their own choice.
        if (!platform.isEmpty()) qunsetenv("QT_QPA_PLATFORM");
        app::WindowSet windows(app::WindowSet::Splash::ShownAtOnce);
        code = application.exec();
    } // the windows, then the application object: nothing there waits for a job
    // Jobs may still be stuck in calls to a disk that does not answer, and
    // nothing may wait for them: the process ends here, without the exit
    // handlers and destructors of statics, which could. Nothing of its own
    // is left to write.
    std::fflush(nullptr);
#ifdef __SANITIZE_ADDRESS__
    __lsan_do_leak_check(); // which exit() would have made
#endif
    _exit(code);
}
