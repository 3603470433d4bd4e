#include "shell/lateload.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace shell::lateload {

namespace {

struct Tables {
    Gio gio{};
    Blkid blkid{};
    std::string missing; // what could not be loaded; empty when all is there
};

void* open(const char* soname, std::string& missing) {
    // GObject comes in as GIO's own dependency; dlsym on the handle finds it.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle && missing.empty()) missing = dlerror();
    return handle;
}

template <typename F>
void resolve(void* handle, const char* soname, const char* name, F& out, std::string& missing) {
    if (!handle) return;
    out = reinterpret_cast<F>(dlsym(handle, name));
    if (!out && missing.empty()) missing = std::string(soname) + ": no function " + name;
}

// Both at once, on the first call of either (the program's is the volume
// monitor's, on the UI thread once the splash is on the screen): libblkid
// comes with GIO's libmount anyway, and a library that is missing is then
// found before anything has been started with the other.
const Tables& tables() {
    static const Tables loaded = [] {
        Tables t;
        const char* gio = "libgio-2.0.so.0";
        void* handle = open(gio, t.missing);
#define TV_RESOLVE(name) resolve(handle, gio, #name, t.gio.name, t.missing);
        TV_GIO_FUNCTIONS(TV_RESOLVE)
#undef TV_RESOLVE
        const char* blkid = "libblkid.so.1";
        handle = open(blkid, t.missing);
#define TV_RESOLVE(name) resolve(handle, blkid, #name, t.blkid.name, t.missing);
        TV_BLKID_FUNCTIONS(TV_RESOLVE)
#undef TV_RESOLVE
        return t;
    }();
    return loaded;
}

// As the dynamic loader does for a library a program is linked with: one
// line that names it, and the process ends before doing anything with it.
const Tables& loadedOrEnd() {
    const Tables& t = tables();
    if (!t.missing.empty()) {
        std::fprintf(stderr, "%s: error while loading shared libraries: %s\n",
                     program_invocation_short_name, t.missing.c_str());
        _exit(127);
    }
    return t;
}

} // namespace

const Gio& gio() {
    return loadedOrEnd().gio;
}

const Blkid& blkid() {
    return loadedOrEnd().blkid;
}

} // namespace shell::lateload
