/*
 * Limits what glibc's malloc retains and trims it on demand; without glibc both functions do
 * nothing.
 */
#include "shell/memory.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace shell {

void returnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void keepMemoryLean() {
#if defined(__GLIBC__)
    static const bool done = [] {
        // One arena for all threads, instead of several that each keep freed pages.
        mallopt(M_ARENA_MAX, 1);
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
        return true;
    }();
    (void)done;
#endif
}

} // namespace shell
