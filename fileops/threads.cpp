#include "fileops/fileops.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace fileops {

namespace {

// The one thread that may not wait on a file system; none until named.
std::atomic<std::thread::id> guarded{};

} // namespace

void guardThisThread() {
    guarded = std::this_thread::get_id();
}

bool onGuardedThread() {
    return guarded.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void checkOffGuardedThread([[maybe_unused]] const char* what) {
#ifdef TV_THREAD_CHECKS
    if (!onGuardedThread()) return;
    std::fprintf(stderr, "Тарвидон: %s on the UI thread, which must never wait on a disk\n", what);
    std::abort();
#endif
}

} // namespace fileops
