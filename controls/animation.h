#pragma once
// An animation control: plays a range of a clip's frames in a loop without
// end, at the clip's frame rate. Besides its own timer it can be advanced by
// wall time from a loop that takes no timer events, so a clip keeps moving
// while the UI thread waits for an operation (controls/busywait.h).
#include "look/pictures.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace controls {

class Animation : public QWidget {
    Q_OBJECT
public:
    explicit Animation(QWidget* parent = nullptr);

    // Takes the clip and the size of its frames; the top-left corner stays.
    // Returns false (and shows nothing) for an empty clip. The pixels are
    // decoded at the first paint.
    bool open(const look::ClipStrip& clip);
    int frameCount() const { return m_clip.frames; }
    QSize frameSize() const { return m_clip.frameSize(); }

    // Loops frames from..to (numbered from 1, clamped to the clip) from now on.
    void play(int from, int to);
    void stop();
    bool isPlaying() const { return m_playing; }

    // The frame shown, numbered from 1; 0 when no clip is open.
    int currentFrame() const { return m_frame; }
    // Shows the given frame of the range (clamped); playing goes on from it.
    void seek(int frame);
    // One frame on within the range, wrapping at its end.
    void step(int frames = 1);

    // Moves on by the whole frame periods elapsed since the last frame was
    // shown; true when the frame changed. Takes no events, so it can be
    // called while the UI thread is blocked.
    bool advanceIfDue();

    // The frame as it is drawn, for checks.
    QImage frameImage(int frame);
    // Whether the clip's pixels have been decoded (at the first paint).
    bool isLoaded() const { return !m_clip.strip.isNull(); }

    QSize sizeHint() const override { return frameSize(); }

signals:
    void frameChanged(int frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int periodMs() const;

    look::ClipStrip m_clip;
    int m_from = 1, m_to = 1, m_frame = 0;
    bool m_playing = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_shownAt = 0; // clock time of the frame shown, in ms
};

} // namespace controls
