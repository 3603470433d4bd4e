#include "shell/lateload.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace shell::lateload {

namespace {

void* open(const char* soname) {
    // GObject comes in as GIO's own dependency; dlsym on the handle finds it.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) qFatal("%s", dlerror());
    return handle;
}

template <typename F> void resolve(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(handle, name));
    if (!out) qFatal("%s: %s", name, dlerror());
}

} // namespace

const Gio& gio() {
    static const Gio table = [] {
        Gio t;
        void* handle = open("libgio-2.0.so.0");
#define TV_RESOLVE(name) resolve(handle, #name, t.name);
        TV_GIO_FUNCTIONS(TV_RESOLVE)
        return t;
    }();
    return table;
}

const Blkid& blkid() {
    static const Blkid table = [] {
        Blkid t;
        void* handle = open("libblkid.so.1");
        TV_BLKID_FUNCTIONS(TV_RESOLVE)
#undef TV_RESOLVE
        return t;
    }();
    return table;
}

} // namespace shell::lateload
