#include "look/frames.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace look {

namespace {

class FrameKeeper : public QObject {
public:
    FrameKeeper(QWidget* window, const FrameSpec& setup)
        : QObject(window), window_(window), setup_(setup) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        switch (event->type()) {
        case QEvent::Show:
            // Transient for the main window: above it, and lowered with it
            // while another program is active.
            if (QWidget* owner = window_->parentWidget())
                if (QWindow* handle = window_->windowHandle())
                    handle->setTransientParent(owner->window()->windowHandle());
            if (!placed_) {
                placed_ = true;
                centre();
                // The window manager adds its frame only after mapping; centre
                // again once the outer size is known.
                QTimer::singleShot(60, this, [this] {
                    centre();
                    enforceMinimum();
                });
            }
            break;
        case QEvent::Move:
            if (!setup_.movable && placed_ && !restoring_ && window_->pos() != home_)
                scheduleReturn();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QSize outerSize() const {
        QSize outer = window_->frameGeometry().size();
        if (QWindow* handle = window_->windowHandle()) {
            const QMargins m = handle->frameMargins();
            outer = window_->size().grownBy(m);
        }
        return outer;
    }

    void centre() {
        home_ = centredPosition(outerSize());
        restoring_ = true;
        window_->move(home_);
        restoring_ = false;
    }

    void scheduleReturn() {
        if (returnPending_) return;
        returnPending_ = true;
        QTimer::singleShot(0, this, [this] {
            returnPending_ = false;
            if (window_->pos() != home_) {
                restoring_ = true;
                window_->move(home_);
                restoring_ = false;
            }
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
    bool placed_ = false;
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
