// framewatch PID
//
// Follows the frames the window manager puts round the windows of process
// PID (by _NET_WM_PID), until it is ended: prints "map TITLE X Y W H" when a
// frame is mapped and "move TITLE X Y" whenever a mapped frame moves, X and Y
// being its top-left corner on the screen. One line each, flushed at once.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// Owns a reply that xcb allocated with malloc, so it has to be released with free rather than
// delete.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Costs one round trip to the server for each name. The 0 has the server create an atom that does
// not exist yet, so XCB_ATOM_NONE comes back only when the request itself fails.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The length counts 32-bit units, so at most 1024 bytes come back. A property that is absent or of
// another type still gives a reply, with an empty value, which is why callers test the value's
// length; null means the request failed, for instance because the window is already gone.
Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                         xcb_atom_t type) {
    return {xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 256), nullptr),
            &std::free};
}

// The client of the frame (the frame itself without a window manager) that
// carries `pid`, and its title; 0 when none does.
xcb_window_t clientOf(xcb_connection_t* c, xcb_window_t frame, xcb_atom_t pidAtom, long pid) {
    auto carries = [&](xcb_window_t w) {
        auto r = property(c, w, pidAtom, XCB_ATOM_CARDINAL);
        return r && xcb_get_property_value_length(r.get()) >= 4 &&
               *static_cast<const uint32_t*>(xcb_get_property_value(r.get())) == pid;
    };
    if (carries(frame)) return frame;
    // Looks one level down only: a client nested deeper inside the frame is not found.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr),
                                       &std::free);
    if (!tree) return 0;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (carries(kids[i])) return kids[i];
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PID\n", argv[0]);
        return 2;
    }
    const long pid = std::strtol(argv[1], nullptr, 10);
    int screenNo = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNo);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "framewatch: cannot open the display\n");
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNo; ++i)
        xcb_screen_next(&it);
    // Selected on the root, this reports its direct children: the frames where a window manager
    // reparents, the client windows themselves where none runs.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, it.data->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const xcb_atom_t nameAtom = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    xcb_flush(c);

    struct Frame {
        std::string title;
        int x, y;
    };
    // Holds the title as it was at mapping and the position last printed. Only windows in here can
    // produce a "move" line.
    std::map<xcb_window_t, Frame> mapped;
    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        // The top bit marks events sent by another client; without the mask those would match no
        // type below.
        const int type = ev->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            auto* m = reinterpret_cast<xcb_map_notify_event_t*>(ev);
            if (xcb_window_t client =
                    m->override_redirect ? 0 : clientOf(c, m->window, pidAtom, pid)) {
                auto name = property(c, client, nameAtom, utf8);
                std::string title =
                    name ? std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                                       xcb_get_property_value_length(name.get()))
                         : std::string();
                Reply<xcb_get_geometry_reply_t> g(
                    xcb_get_geometry_reply(c, xcb_get_geometry(c, m->window), nullptr), &std::free);
                // The frame may vanish between the event and this query; then it is neither
                // recorded nor printed.
                if (g) {
                    mapped[m->window] = {title, g->x, g->y};
                    std::printf("map %s %d %d %d %d\n", title.c_str(), g->x, g->y, g->width,
                                g->height);
                }
            }
        } else if (type == XCB_UNMAP_NOTIFY) {
            mapped.erase(reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
            auto f = mapped.find(e->window);
            // Resizing and restacking raise this event as well. A frame known at 10,20 that only
            // grows prints nothing; one that goes to 15,20 prints once and is remembered there.
            if (f != mapped.end() && (f->second.x != e->x || f->second.y != e->y)) {
                f->second.x = e->x;
                f->second.y = e->y;
                std::printf("move %s %d %d\n", f->second.title.c_str(), e->x, e->y);
            }
        }
        // A pipe or file would otherwise buffer the lines, and a reader waiting for one would not
        // see it in time.
        std::fflush(stdout);
        std::free(ev);
    }
    return 0;
}
