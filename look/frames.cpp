#include "look/frames.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace look {

namespace {

constexpr char OwnerProperty[] = "tvOwner";
// When the windows ask the window manager for their frames: after the
// splash, which has none, is on the screen.
constexpr int AskFrameAfterMs = 300;

template <typename T> using XReply = std::unique_ptr<T, decltype(&std::free)>;

struct FrameAtoms {
    xcb_connection_t* c = nullptr;
    xcb_atom_t extents = XCB_ATOM_NONE, request = XCB_ATOM_NONE, supported = XCB_ATOM_NONE;
    explicit operator bool() const { return c && extents && request; }
};

FrameAtoms frameAtoms() {
    FrameAtoms a;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    a.c = x11 ? x11->connection() : nullptr;
    if (!a.c) return a;
    const char* names[] = {"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_SUPPORTED"};
    xcb_intern_atom_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i)
        cookies[i] = xcb_intern_atom(a.c, 0, std::strlen(names[i]), names[i]);
    xcb_atom_t* out[] = {&a.extents, &a.request, &a.supported};
    for (int i = 0; i < 3; ++i) {
        XReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(a.c, cookies[i], nullptr),
                                          &std::free);
        *out[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    return a;
}

XReply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                          xcb_atom_t type, uint32_t length) {
    return {xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, length), nullptr),
            &std::free};
}

std::optional<QMargins> readFrame(const FrameAtoms& a, xcb_window_t window) {
    auto r = property(a.c, window, a.extents, XCB_ATOM_CARDINAL, 4);
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) != 16) return std::nullopt;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
}

// Asks the window manager, where it offers it, for the frame it will put
// round `window` (_NET_REQUEST_FRAME_EXTENTS): it answers by setting the
// window's _NET_FRAME_EXTENTS. False where it does not offer it.
bool askFrame(const FrameAtoms& a, xcb_window_t window) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(a.c)).data->root;
    auto offer = property(a.c, root, a.supported, XCB_ATOM_ATOM, 1024);
    if (!offer || offer->format != 32) return false;
    const auto* offered = static_cast<const xcb_atom_t*>(xcb_get_property_value(offer.get()));
    const int count = xcb_get_property_value_length(offer.get()) / 4;
    if (std::find(offered, offered + count, a.request) == offered + count) return false;
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = window;
    ask.type = a.request;
    xcb_send_event(a.c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(a.c);
    return true;
}

// The window manager's frame for a window that is not mapped yet: so that
// the first showing is centred where the window stays, rather than moved
// once the frame is known. Asked for while the splash shows; where that
// answer is not there, asked again and waited for a moment. Nothing
// without X11, without the window manager's offer or without an answer.
std::optional<QMargins> frameBeforeMap(QWindow* handle) {
    const FrameAtoms a = frameAtoms();
    if (!a) return std::nullopt;
    if (auto known = readFrame(a, handle->winId())) return known;
    if (!askFrame(a, handle->winId())) return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (std::chrono::steady_clock::now() < until) {
        if (auto answer = readFrame(a, handle->winId())) return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

class FrameKeeper : public QObject {
public:
    FrameKeeper(QWidget* window, const FrameSpec& setup)
        : QObject(window), window_(window), setup_(setup) {
        // Once the splash is on the screen: a window made now is shown
        // seconds later at the soonest, its frame already known.
        if (setup_.frame != Frame::None)
            QTimer::singleShot(AskFrameAfterMs, this, [this] {
                const FrameAtoms a = frameAtoms();
                if (a && !placed_) askFrame(a, window_->winId());
            });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        switch (event->type()) {
        case QEvent::Show:
            // A window manager that iconified the window (or its owner, and
            // with it the window) left it minimised: it comes back as shown
            // last, not iconified again.
            if (window_->windowState() & Qt::WindowMinimized)
                window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
            // Transient for its owner: above it, and lowered with it while
            // another program is active.
            if (QWidget* owner = ownerWindow())
                if (QWindow* handle = window_->windowHandle())
                    handle->setTransientParent(owner->windowHandle());
            if (!placed_) {
                placed_ = true;
                QMargins frame;
                if (QWindow* handle = window_->windowHandle())
                    frame = setup_.frame == Frame::None
                                ? QMargins()
                                : frameBeforeMap(handle).value_or(handle->frameMargins());
                centre(frame);
                enforceMinimum();
                // The window manager adds its frame only after mapping, later
                // still on a busy machine: look again until it is known.
                for (int ms : {60, 250, 1000})
                    QTimer::singleShot(ms, this, &FrameKeeper::settle);
            }
            break;
        case QEvent::Move:
            if (placed_) settle();
            if (!setup_.movable && placed_ && !restoring_ && onScreen() && framePosition() != home_)
                scheduleReturn();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* ownerWindow() const {
        if (auto* owner =
                qobject_cast<QWidget*>(window_->property(OwnerProperty).value<QObject*>()))
            return owner->window();
        QWidget* parent = window_->parentWidget();
        return parent ? parent->window() : nullptr;
    }

    // Centres again when the frame has changed since the window was centred,
    // until the window manager's frame is known.
    void settle() {
        QWindow* handle = window_->windowHandle();
        // Qt knows of no frame before the map.
        if (settled_ || !handle || !onScreen()) return;
        const QMargins now = handle->frameMargins();
        if (now.isNull()) return;
        if (now != margins_) {
            centre(now);
            enforceMinimum();
        }
        settled_ = true;
    }

    // Only a window on the screen is moved by the user. Before its first
    // expose the positions Qt reports are the window manager's taking it in
    // (on a busy machine one with the client at the frame's corner, the
    // frame not round it yet), and a return sent then lands it off by its
    // frame.
    bool onScreen() const { return window_->testAttribute(Qt::WA_Mapped); }

    // Where the frame is. The window's own idea of its frame can lag behind
    // the window manager's, so ask the platform window where there is one.
    QPoint framePosition() const {
        if (QWindow* handle = window_->windowHandle()) return handle->framePosition();
        return window_->pos();
    }

    void placeFrameAt(QPoint where) {
        restoring_ = true;
        if (QWindow* handle = window_->windowHandle())
            handle->setFramePosition(where);
        else
            window_->move(where);
        restoring_ = false;
    }

    // Centres the window with this frame round it. Not yet mapped, the
    // window itself is placed inside the frame to come: Qt maps it where its
    // own geometry says, whatever frame position was asked for meanwhile.
    void centre(QMargins frame) {
        margins_ = frame;
        home_ = centredPosition(window_->size().grownBy(frame));
        if (onScreen()) return placeFrameAt(home_);
        restoring_ = true;
        window_->setGeometry(QRect(home_ + QPoint(frame.left(), frame.top()), window_->size()));
        restoring_ = false;
    }

    void scheduleReturn() {
        if (returnPending_) return;
        returnPending_ = true;
        QTimer::singleShot(0, this, [this] {
            returnPending_ = false;
            if (onScreen() && framePosition() != home_) placeFrameAt(home_);
        });
    }

    void enforceMinimum() {
        if (setup_.frame != Frame::Sizeable || setup_.minimumOuter.isEmpty()) return;
        if (margins_.isNull()) return; // until the frame is known
        window_->setMinimumSize(setup_.minimumOuter.shrunkBy(margins_));
    }

    QWidget* window_;
    FrameSpec setup_;
    QPoint home_;
    QMargins margins_;
    bool placed_ = false;
    bool settled_ = false;
    bool restoring_ = false;
    bool returnPending_ = false;
};

} // namespace

QPoint centredPosition(QSize outer) {
    QRect screen;
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->virtualGeometry();
    return {screen.left() + std::max(0, (screen.width() - outer.width()) / 2),
            screen.top() + std::max(0, (screen.height() - outer.height()) / 2)};
}

void setOwner(QWidget* window, QWidget* owner) {
    window->setProperty(OwnerProperty, QVariant::fromValue(static_cast<QObject*>(owner)));
}

void applyFrame(QWidget* window, const FrameSpec& setup) {
    Qt::WindowFlags flags;
    switch (setup.frame) {
    case Frame::None:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case Frame::Sizeable:
        flags = Qt::Window;
        break;
    case Frame::Dialog:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
        break;
    case Frame::Tool:
        flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    }
    // The splash has no main window to float above yet.
    if (setup.stayOnTop && !window->parentWidget()) flags |= Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags);

    if (setup.frame == Frame::Sizeable) {
        window->resize(setup.client);
        if (!setup.minimumOuter.isEmpty())
            window->setMinimumSize(setup.minimumOuter - QSize(8, 30)); // refined once mapped
    } else {
        window->setFixedSize(setup.client);
    }

    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, setup.colour);
    window->setPalette(pal);
    window->setAutoFillBackground(true);

    window->installEventFilter(new FrameKeeper(window, setup)); // owned by the window
}

} // namespace look
