#pragma once
// The allocator as the program's main() sets it (app/main.cpp): the tests
// and the benchmarks run the program's parts as they run there.
#include <malloc.h>

namespace fx {

inline void allocatorAsInProgram() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

} // namespace fx
