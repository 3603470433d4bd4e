#include "look/frames.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace look {

namespace {

constexpr char OwnerProperty[] = "tvOwner";

class FrameKeeper : public QObject {
public:
    FrameKeeper(QWidget* window, const FrameSpec& setup)
        : QObject(window), window_(window), setup_(setup) {}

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
                centre();
                // The window manager adds its frame only after mapping, later
                // still on a busy machine: look again until it is known.
                for (int ms : {60, 250, 1000})
                    QTimer::singleShot(ms, this, &FrameKeeper::settle);
            }
            break;
        case QEvent::Move:
            if (placed_) settle();
            if (!setup_.movable && placed_ && !restoring_ && framePosition() != home_)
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

    QSize outerSize() const {
        QSize outer = window_->frameGeometry().size();
        if (QWindow* handle = window_->windowHandle()) {
            const QMargins m = handle->frameMargins();
            outer = window_->size().grownBy(m);
        }
        return outer;
    }

    // Centres again when the frame has changed since the window was centred,
    // until the window manager's frame is known.
    void settle() {
        QWindow* handle = window_->windowHandle();
        if (settled_ || !handle) return;
        const QMargins now = handle->frameMargins();
        if (now != margins_) {
            centre();
            enforceMinimum();
        }
        settled_ = !now.isNull();
    }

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

    void centre() {
        if (QWindow* handle = window_->windowHandle()) margins_ = handle->frameMargins();
        home_ = centredPosition(outerSize());
        placeFrameAt(home_);
    }

    void scheduleReturn() {
        if (returnPending_) return;
        returnPending_ = true;
        QTimer::singleShot(0, this, [this] {
            returnPending_ = false;
            if (framePosition() != home_) placeFrameAt(home_);
        });
    }

    void enforceMinimum() {
        if (setup_.frame != Frame::Sizeable || setup_.minimumOuter.isEmpty()) return;
        const QSize frame = outerSize() - window_->size();
        window_->setMinimumSize(setup_.minimumOuter - frame);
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
