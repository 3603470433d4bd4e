#pragma once
// What the three progress windows share: a tool window on black that the
// user cannot close, a text and a looping clip; the copy and move windows
// also tell how far their operation has got, and Esc stops it.
#include "fileops/fileops.h"
#include "look/pictures.h"

#include <QWidget>

#include <functional>

namespace controls {
class Animation;
class Label;
class ProgressBar;
} // namespace controls

namespace forms {

namespace progress {

struct Layout {
    const char* formName;
    QString caption;
    QSize client;
    QString text;
    QPoint textPos;
    QPoint clipPos;
    look::Clip clip;
    int lastFrame;
    QString clipName; // what a screen reader calls the clip
};

// Builds the window's frame, its Label1 and its animation control.
void build(QWidget* window, const Layout& layout, controls::Label*& label,
           controls::Animation*& animation);

// Builds the figures of a progress window: a line of text below the clip,
// as wide as it, and a bar right of Label1, both hidden while there is
// nothing to tell. `barName` is what a screen reader calls the bar.
void buildFigures(QWidget* window, const QString& barName, controls::Label*& text,
                  controls::ProgressBar*& bar);

// A progress window, whichever it is.
struct Window {
    QWidget* window;
    controls::Animation* clip;
    controls::Label* figures;
    controls::ProgressBar* bar;
};
Window copyWindow();
Window moveWindow();
Window deleteWindow();

// How a run ended: by itself; stopped by Esc, the operation having ended
// meanwhile; or stopped by Esc and left to end by itself (stuck in a call to
// a disk that does not answer), its outcome never to be read.
enum class End { Finished, Stopped, Left };
// Whether the window is painted as soon as it is shown, or only after a
// moment if the operation is not over by then (the delete's window).
enum class Painted { AtOnce, Later };

// Runs `op` off the UI thread, as a background job of the disk holding
// `where`, with its window shown above `owner` (the window the operation was
// asked for in): the figures follow the progress `op` reports through the
// options it is given, and Esc in any of the program's windows sets their
// cancel flag and, a moment later, ends the wait whether or not `op` has
// ended. `options` are passed on with the progress report and the cancel
// flag filled in. `op` holds by value what it needs, results included (a
// shared pointer), as it may run on after this returns. The window is
// hidden again at the end.
End runShown(const Window& w, QWidget* owner, const QByteArray& where, fileops::Options options,
             std::function<void(const fileops::Options&)> op, Painted painted = Painted::AtOnce);

} // namespace progress

} // namespace forms
