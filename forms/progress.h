#pragma once
// What the three progress windows share: a tool window on black that the
// user cannot close, a text and a looping clip; the copy and move windows
// also tell how far their operation has got, and Esc stops it.
#include "fileops/fileops.h"
#include "look/pictures.h"

#include <QWidget>

#include <functional>

class Animation;
class Label;
class ProgressBar;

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
void build(QWidget* window, const Layout& layout, Label*& label, Animation*& animation);

// Builds the figures of a copy or move window: a line of text below the clip
// and a bar right of Label1, both hidden while there is nothing to tell.
// `barName` is what a screen reader calls the bar.
void buildFigures(QWidget* window, const QString& barName, Label*& text, ProgressBar*& bar);

// A copy or move window, whichever it is.
struct Window {
    QWidget* window;
    Animation* clip;
    Label* figures;
    ProgressBar* bar;
};
Window copyWindow();
Window moveWindow();

// Runs `op` on another thread with its window shown above `owner` (the
// window the operation was asked for in): the figures follow the progress
// `op` reports through the options it is given, and Esc in any of the
// program's windows sets their cancel flag. The window is shown and painted
// at once, and hidden again at the end. `options` are passed on with the
// progress report and the cancel flag filled in. True when Esc was pressed.
bool runShown(const Window& w, QWidget* owner, fileops::Options options,
              const std::function<void(const fileops::Options&)>& op);

} // namespace progress
