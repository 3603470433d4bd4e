#pragma once
// The allocator set as the program's main() sets it (app/main.cpp), so that
// a benchmark of its parts measures them as they run there.
#include <malloc.h>

namespace bench {

inline void allocatorAsInProgram() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

} // namespace bench
