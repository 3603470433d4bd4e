#include "forms/progress.h"

#include "controls/animation.h"
#include "controls/label.h"
#include "look/frames.h"

namespace progress {

void build(QWidget* window, const Layout& layout, Label*& label, Animation*& animation) {
    window->setObjectName(QString::fromLatin1(layout.formName));
    window->setWindowTitle(layout.caption);
    look::applyFrame(window, {look::Frame::Tool, layout.client, true, false, Qt::black, {}});
    label = new Label(layout.text, look::TextStyle::Body, window);
    label->move(layout.textPos);
    label->setBackground(Qt::black);
    animation = new Animation(window);
    animation->move(layout.clipPos);
    animation->setAccessibleName(layout.clipName);
    animation->open(look::clip(layout.clip));
    animation->play(1, layout.lastFrame);
}

} // namespace progress
