#include "controls/busywait.h"

#include "controls/animation.h"
#include "controls/busycursor.h"
#include "shell/jobs.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace controls {

namespace {

// Paints the widget at once, even in a window shown a moment ago whose
// expose event has not been handled (as while the UI thread is blocked).
void paintNow(QWidget& widget) {
    QWidget* top = widget.window();
    if (!widget.isVisible() || !top) return;
    if (top->testAttribute(Qt::WA_Mapped)) {
        widget.repaint();
        return;
    }
    // A window just shown is painted by Qt only once its expose event has
    // been handled, which a blocked UI thread never does: draw the widget
    // into the window's backing store and put it on screen directly. The
    // window is still wholly dirty, so its first real paint redoes it all.
    QBackingStore* store = top->backingStore();
    if (!store || !top->windowHandle()) return;
    if (store->size() != top->size()) store->resize(top->size());
    const QRect area(widget.mapTo(top, QPoint(0, 0)), widget.size());
    store->beginPaint(area);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        widget.render(&painter, area.topLeft());
    }
    store->endPaint();
    store->flush(area, top->windowHandle());
}

// Input that makes the program do something.
bool acts(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

// Input that only changes what is drawn (hover edges, drag feedback), or
// delivers something.
bool touches(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// What the user did while the program was busy sits in the window system's
// queue; it was not taken then and is not taken late: input is dropped until
// that queue has drained, a moment after the operation.
class DropLateInput : public QObject {
public:
    explicit DropLateInput(QObject* parent) : QObject(parent) {
        parent->installEventFilter(this);
        QTimer::singleShot(100, this, &QObject::deleteLater);
    }
    bool eventFilter(QObject*, QEvent* event) override { return acts(event->type()); }
};

} // namespace

void waitAnimating(Animation& animation, const std::function<bool(std::chrono::milliseconds)>& done,
                   QWidget* window) {
    // Only the clip is repainted here: no event is taken, so no handler runs,
    // no input arrives and the other timers stand still until the end.
    const controls::BusyCursor busy;
    QWidget& unexposed = window ? *window : static_cast<QWidget&>(animation);
    auto onScreen = [&animation] { return animation.window()->testAttribute(Qt::WA_Mapped); };
    paintNow(onScreen() ? animation : unexposed);
    while (!done(std::chrono::milliseconds(15))) {
        const bool changed = animation.advanceIfDue();
        // Until the window is known to be on screen, earlier drawing may have
        // gone to a window the display had not mapped yet: draw again.
        if (!onScreen())
            paintNow(unexposed);
        else if (changed)
            animation.repaint();
    }
    new DropLateInput(QCoreApplication::instance()); // owned by the application, goes by itself
}

InputBlock::InputBlock(std::function<void()> stop) : stop_(std::move(stop)) {
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlock::~InputBlock() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlock::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // Taken here the first time the key reaches the program, whether by
        // its window or by the widget with the focus.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && stop_) stop_();
        return true;
    case QEvent::ShortcutOverride:
        // Claimed here, so that no shortcut takes the key instead.
        event->accept();
        return true;
    case QEvent::Close:
        event->ignore();
        return true;
    default:
        return acts(event->type()) || touches(event->type());
    }
}

void waitServing(const Serving& how, const std::function<bool(std::chrono::milliseconds)>& done) {
    const controls::BusyCursor busy;
    const InputBlock block(how.stop);
    // Timers stand still as in the strict wait: the clock and the quit
    // countdown do not move meanwhile, and the ticks they miss are not made up.
    constexpr QEventLoop::ProcessEventsFlags flags =
        QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers;
    auto serve = [&] {
        QCoreApplication::processEvents(flags);
        if (how.clip && how.clip->advanceIfDue()) how.clip->repaint();
        if (how.tick) how.tick();
    };
    serve();
    while (!done(std::chrono::milliseconds(10)))
        serve();
    // What came in the last moment goes the same way; input was taken (and
    // dropped) all along, so none is left over to drop after the operation.
    QCoreApplication::processEvents(flags);
}

namespace busywait {

namespace {
// After Esc an operation that checks its cancel flag ends within this; one
// that does not is stuck in a call, and the user does not wait for it.
constexpr auto Grace = std::chrono::milliseconds(300);
} // namespace

void startOff(const QByteArray& where, std::function<void()> task) {
    shell::runJob(
        where, QCoreApplication::instance(),
        [task = std::move(task)] {
            task();
            return true;
        },
        [](bool) {});
}

bool waitFor(const Serving& how, Handoff& handoff) {
    using Clock = std::chrono::steady_clock;
    const auto ended = [&handoff](std::chrono::milliseconds slice) {
        std::unique_lock hold(handoff.lock);
        return handoff.ended.wait_for(hold, slice, [&handoff] { return handoff.done; });
    };
    if (how.strictFor.count() > 0 && how.clip) {
        const auto until = Clock::now() + how.strictFor;
        bool done = false;
        waitAnimating(
            *how.clip,
            [&](std::chrono::milliseconds slice) {
                done = ended(slice);
                return done || Clock::now() >= until;
            },
            how.window);
        if (done) return true;
    }
    bool stopped = false;
    Clock::time_point stoppedAt;
    Serving serving = how;
    serving.stop = [&] {
        if (stopped) return;
        stopped = true;
        stoppedAt = Clock::now();
        if (how.stop) how.stop();
    };
    bool done = false;
    waitServing(serving, [&](std::chrono::milliseconds slice) {
        done = ended(slice);
        return done || (stopped && Clock::now() - stoppedAt >= Grace);
    });
    return done;
}

} // namespace busywait

} // namespace controls
