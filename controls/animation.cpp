#include "controls/animation.h"

#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>

namespace controls {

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

} // namespace controls
