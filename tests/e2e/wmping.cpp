// wmping WINDOW [COUNT] [EVERY_MS] [TIMEOUT_MS]
//
// Pings a client window as a window manager does (_NET_WM_PING) COUNT times
// (default 1), one every EVERY_MS (default 200), and waits up to TIMEOUT_MS
// (default 1000) for each answer on the root window. Prints the milliseconds
// each answer took; exit status 1 when one went unanswered.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Waits for the answer to the ping numbered `id`; false on timeout.
bool awaitPong(xcb_connection_t* c, xcb_atom_t protocols, xcb_atom_t ping, uint32_t id,
               xcb_window_t window, Clock::time_point deadline) {
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            bool pong = false;
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                pong = m->type == protocols && m->format == 32 && m->data.data32[0] == ping &&
                       m->data.data32[1] == id && m->data.data32[2] == window;
            }
            std::free(e);
            if (pong) return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(c)) return false;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, int(left.count()));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wmping WINDOW [COUNT] [EVERY_MS] [TIMEOUT_MS]\n");
        return 2;
    }
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const int count = argc > 2 ? std::atoi(argv[2]) : 1;
    const int every = argc > 3 ? std::atoi(argv[3]) : 200;
    const int timeout = argc > 4 ? std::atoi(argv[4]) : 1000;

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "wmping: no X display\n");
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    // The answer goes to the root window, for the window manager; clients
    // differ in which of its listeners they address besides.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);

    bool allAnswered = true;
    for (int n = 0; n < count; ++n) {
        if (n > 0) std::this_thread::sleep_for(std::chrono::milliseconds(every));
        const uint32_t id = 0x7000 + uint32_t(n); // stands where a server time would
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = protocols;
        m.data.data32[0] = ping;
        m.data.data32[1] = id;
        m.data.data32[2] = window;
        const auto sent = Clock::now();
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(c);
        const bool answered =
            awaitPong(c, protocols, ping, id, window, sent + std::chrono::milliseconds(timeout));
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
        if (answered)
            std::printf("%lld\n", static_cast<long long>(ms));
        else
            std::printf("no answer within %d ms\n", timeout);
        std::fflush(stdout);
        allAnswered = allAnswered && answered;
    }
    xcb_disconnect(c);
    return allAnswered ? 0 : 1;
}
