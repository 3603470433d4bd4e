/*
 * Keeps Qt's range and value but paints the bar itself, by default in thousandths.
 */
#include "controls/progressbar.h"

#include <QPainter>

#include <algorithm>

namespace controls {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 1000);
    setValue(0);
    setTextVisible(false);
    // Qt no longer clears the background, so paintEvent must cover every pixel; its black fill
    // does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setPen(Qt::white);
    // drawRect with a 1-pixel pen reaches one pixel past the width and height, hence the -1.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inside = rect().adjusted(2, 2, -2, -2);
    const int span = maximum() - minimum();
    const int done = std::max(0, value() - minimum());
    // At 250 of 0..1000, an inside width of 200 gives 50 pixels. The product is 64-bit against
    // overflow, and an empty range draws no fill instead of dividing by zero.
    const int filled = span > 0 ? int(qint64(inside.width()) * done / span) : 0;
    p.fillRect(QRect(inside.topLeft(), QSize(filled, inside.height())), Qt::white);
}

} // namespace controls
