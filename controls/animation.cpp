#include "controls/animation.h"
#include "controls/busycursor.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>

namespace {

constexpr qint64 nsPerSecond = 1000000000;

} // namespace

Animation::Animation(QWidget* parent) : QWidget(parent) {
    // The frames are opaque and cover the control, so nothing is painted below.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Animation::advanceIfDue);
}

bool Animation::open(const look::ClipStrip& clip) {
    stop();
    m_clip = clip;
    if (!m_clip.isValid() || m_clip.rate <= 0) {
        m_clip = {};
        m_from = m_to = 1;
        m_frame = 0;
        resize(0, 0);
        return false;
    }
    m_from = 1;
    m_to = m_clip.frames;
    m_frame = 1;
    resize(frameSize());
    update();
    return true;
}

int Animation::periodMs() const {
    return m_clip.rate > 0 ? 1000 / m_clip.rate : 1000;
}

void Animation::play(int from, int to) {
    if (m_clip.frames <= 0) return;
    m_from = qBound(1, from, m_clip.frames);
    m_to = qBound(m_from, to, m_clip.frames);
    m_clock.start();
    m_shownAt = 0;
    m_playing = true;
    if (isVisible()) m_timer.start(periodMs());
    if (m_frame != m_from) {
        m_frame = m_from;
        emit frameChanged(m_frame);
    }
    update();
}

void Animation::stop() {
    m_playing = false;
    m_timer.stop();
}

void Animation::seek(int frame) {
    if (m_clip.frames <= 0) return;
    const int target = qBound(m_from, frame, m_to);
    if (m_clock.isValid()) m_shownAt = m_clock.nsecsElapsed();
    if (target == m_frame) return;
    m_frame = target;
    update();
    emit frameChanged(m_frame);
}

void Animation::step(int frames) {
    if (m_clip.frames <= 0) return;
    const int length = m_to - m_from + 1;
    int offset = (m_frame - m_from + frames) % length;
    if (offset < 0) offset += length;
    const int target = m_from + offset;
    if (target == m_frame) return;
    m_frame = target;
    update();
    emit frameChanged(m_frame);
}

bool Animation::advanceIfDue() {
    if (!m_playing || m_clip.frames <= 0) return false;
    const qint64 period = nsPerSecond / m_clip.rate;
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 due = (now - m_shownAt) / period;
    if (due <= 0) return false;
    // Keep to the clip's own beat: the next frame is due one period after
    // this one was, however late the call came.
    m_shownAt += due * period;
    const int before = m_frame;
    const int length = m_to - m_from + 1;
    step(int(due % length));
    return m_frame != before;
}

QImage Animation::frameImage(int frame) {
    if (m_clip.frames <= 0 || frame < 1 || frame > m_clip.frames || !m_clip.load()) return {};
    const QSize size = frameSize();
    return m_clip.strip.copy(QRect(QPoint((frame - 1) * size.width(), 0), size));
}

void Animation::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QSize size = frameSize();
    const QRect frameRect(QPoint(0, 0), size);
    // The strip is decoded at the first paint, not when the window is made.
    const bool drawn = m_frame >= 1 && m_clip.load();
    if (drawn) {
        const QRect area = event->rect() & frameRect;
        if (!area.isEmpty())
            painter.drawImage(area.topLeft(), m_clip.strip,
                              area.translated((m_frame - 1) * size.width(), 0));
    }
    const QRegion rest = QRegion(event->rect()) - QRegion(drawn ? frameRect : QRect());
    for (const QRect& r : rest)
        painter.fillRect(r, palette().color(QPalette::Window));
}

// Hidden, the clip goes on by the clock alone; only a visible one needs a
// timer to show its frames, so the idle program does not wake for it.
void Animation::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_playing) {
        advanceIfDue();
        m_timer.start(periodMs());
    }
}

void Animation::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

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

namespace {

// What the user did while the program was busy sits in the window system's
// queue; it was not taken then and is not taken late: input is dropped until
// that queue has drained, a moment after the operation.
class DropLateInput : public QObject {
public:
    explicit DropLateInput(QObject* parent) : QObject(parent) {
        parent->installEventFilter(this);
        QTimer::singleShot(100, this, &QObject::deleteLater);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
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
