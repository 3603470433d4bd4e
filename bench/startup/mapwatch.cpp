// mapwatch TIMEOUT_MS PROGRAM [ARGS...]
//
// Starts PROGRAM and prints the milliseconds from just before its start to
// the moment its first top-level window is mapped on the X server named by
// DISPLAY (the frame the window manager maps around it, or the window itself
// without a window manager), then ends the program. Exit status 1 when no
// window appeared within TIMEOUT_MS.
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// XCB returns replies in malloc'ed memory that the caller must free. A null reply is fine here, as
// unique_ptr then skips the deleter.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Waits for a round trip to the server. The 0 asks for the atom to be created if it does not exist
// yet.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Returns -1 when the window is already gone or has no such property of type CARDINAL; no process
// id from fork() equals that, so callers can compare directly.
long windowPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    if (!r || xcb_get_property_value_length(r.get()) < 4) return -1;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
}

// The window, or one of its children (the client inside a frame), carries pid.
bool belongsTo(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom, pid_t pid) {
    if (windowPid(c, w, pidAtom) == pid) return true;
    // Looks one level down only, which reaches a client placed directly inside its frame.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr),
                                       &std::free);
    if (!tree) return false;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (windowPid(c, kids[i], pidAtom) == pid) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TIMEOUT_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const long timeoutMs = std::strtol(argv[1], nullptr, 10);
    int screenNo = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNo);
    // xcb_connect() does not return null on failure, so the error has to be asked for.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "mapwatch: cannot open the display\n");
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNo; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    // On the root this reports the mapping of its direct children: frames, or the windows
    // themselves when nothing manages them.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // The server handles requests in order, so once this reply is back the event mask above is in
    // force, before the program starts.
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    xcb_flush(c);

    // Taken before fork(), so process creation and program loading are part of the figure.
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("mapwatch: exec");
        // _exit() leaves the parent's buffered output and exit handlers, copied by fork(),
        // untouched.
        _exit(127);
    }
    if (child < 0) return 2;

    int status = 1;
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        const long left =
            timeoutMs -
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (left <= 0) {
            std::fprintf(stderr, "mapwatch: no window within %ld ms\n", timeoutMs);
            break;
        }
        bool mapped = false;
        // Empties the queue before sleeping: waiting for replies in belongsTo() may already have
        // read events off the socket, and poll() would not wake for those.
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            // The top bit marks events sent by another client, so it is masked off before
            // comparing.
            if ((ev->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                auto* m = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                // Read before belongsTo(), whose round trips would otherwise add to the result.
                const auto at = Clock::now();
                // Windows that bypass the window manager, such as menus and tooltips, do not
                // count.
                if (!m->override_redirect && belongsTo(c, m->window, pidAtom, child)) {
                    std::printf("%.2f\n",
                                std::chrono::duration<double, std::milli>(at - start).count());
                    mapped = true;
                }
            }
            std::free(ev);
            if (mapped) break;
        }
        if (mapped) {
            status = 0;
            break;
        }
        if (xcb_connection_has_error(c)) break;
        int w = 0;
        // This call has already reaped the child, so it returns here instead of reaching the
        // kill() and waitpid() below.
        if (waitpid(child, &w, WNOHANG) == child) {
            std::fprintf(stderr, "mapwatch: the program ended before showing a window\n");
            xcb_disconnect(c);
            return 1;
        }
        // An X event wakes this at once; the 50 ms cap lets the loop notice a program that has
        // ended. With 30 ms left it waits 30, with 5000 left it waits 50.
        poll(&pfd, 1, static_cast<int>(left < 50 ? left : 50));
    }
    // Reached after success, timeout or a lost connection alike, so the program is ended and
    // reaped in each case.
    kill(child, SIGTERM);
    int w = 0;
    waitpid(child, &w, 0);
    xcb_disconnect(c);
    return status;
}
