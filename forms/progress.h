#pragma once
// What the three progress windows share: a tool window on black that the
// user cannot close, a text and a looping clip.
#include "look/pictures.h"

#include <QWidget>

class Animation;
class Label;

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

} // namespace progress
