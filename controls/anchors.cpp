/*
 * Lays out the registered controls again when the window is resized and whenever one is added.
 * Positions are worked out from the geometry recorded in add and the design size, not from the
 * last layout, so repeated resizes do not add up to a drift.
 */
#include "controls/anchors.h"

#include <QEvent>
#include <QWidget>

namespace controls {

Anchors::Anchors(QWidget* window, QSize designClient)
    : QObject(window), window_(window), design_(designClient) {
    window->installEventFilter(this);
}

void Anchors::add(QWidget* control, int edges) {
    items_.push_back({control, edges, control->geometry()});
    layout();
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) layout();
    return false;
}

void Anchors::layout() {
    const int dw = window_->width() - design_.width();
    const int dh = window_->height() - design_.height();
    for (const Item& it : items_) {
        QRect g = it.design;
        // Width and height come from the control itself unless it stretches,
        // so controls that size themselves (labels) keep their own size.
        QSize size = it.control->size();
        // With a design width of 400 and a window 500 wide, dw is 100: a control at 10, 50 wide,
        // becomes 150 wide with both edges, or moves to 110 with Right alone.
        if ((it.edges & Left) && (it.edges & Right))
            size.setWidth(it.design.width() + dw);
        else if (it.edges & Right)
            g.moveLeft(it.design.left() + dw);
        if ((it.edges & Top) && (it.edges & Bottom))
            size.setHeight(it.design.height() + dh);
        else if (it.edges & Bottom)
            g.moveTop(it.design.top() + dh);
        it.control->setGeometry(QRect(g.topLeft(), size));
    }
}

} // namespace controls
