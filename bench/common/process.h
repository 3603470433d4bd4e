#pragma once
// What the benchmarks read of their own process, and letting its event loop run.
#include <QEventLoop>
#include <QTimer>

#include <fstream>
#include <unistd.h>

namespace bench {

// Resident memory of this process.
inline double rssMiB() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the event loop for `ms`: painted, deferred deletions done.
inline void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace bench
