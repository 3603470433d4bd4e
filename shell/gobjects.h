#pragma once
// Owners for GLib's objects, strings, lists and errors. Include before any Qt
// header (GLib names a member `signals`, a keyword of Qt's).
#include "shell/lateload.h"

#include <memory>

namespace shell::glib {

struct Free {
    void operator()(void* p) const { g_free(p); }
};
using Text = std::unique_ptr<char, Free>;

template <typename T> struct Unref {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T> using Ref = std::unique_ptr<T, Unref<T>>;

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

// A GList of objects, unreferenced and freed with it.
struct ObjectList {
    GList* list;
    explicit ObjectList(GList* l) : list(l) {}
    ~ObjectList() { g_list_free_full(list, g_object_unref); }
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
};

} // namespace shell::glib
