#pragma once
#include <QColor>
#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

namespace look {

enum class Frame {
    None,     // no frame, no caption (the splash)
    Sizeable, // the main window
    Dialog,   // single, fixed size, close box only
    Tool,     // small caption, no caption buttons
};

struct FrameSpec {
    Frame frame = Frame::Dialog;
    QSize client;           // client size at creation
    bool stayOnTop = false; // float above the main window (transient for it)
    bool movable = true;    // false: a move by the user is undone
    QColor colour = Qt::black;
    QSize minimumOuter; // outer size limit, Sizeable only
};

// Sets flags, size and colour of a top-level widget and installs the frame's
// behaviour: centring over the whole virtual screen on the first showing,
// undoing moves of immovable windows and keeping a sizeable window's outer
// size above its minimum. The widget must already have its parent (the main
// window for stay-on-top windows, which makes them transient for it).
void applyFrame(QWidget* window, const FrameSpec& setup);

// From its next showing on, `window` floats above `owner` (is transient for
// it) rather than above its parent's window: a progress window above the
// dialog whose operation it shows.
void setOwner(QWidget* window, QWidget* owner);

// Where a window of this outer size is centred on the virtual screen.
QPoint centredPosition(QSize outer);

} // namespace look
