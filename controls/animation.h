#pragma once
// An animation control: plays a range of a clip's frames in a loop without
// end, at the clip's frame rate. Besides its own timer it can be advanced by
// wall time from a loop that takes no events, so a clip keeps moving while
// the UI thread waits for a blocking operation (runBlocking below).
#include "look/pictures.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <future>
#include <type_traits>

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

// Paints the widget at once, even in a window shown a moment ago whose
// expose event has not been handled (as while the UI thread is blocked).
void paintNow(QWidget& widget);

// Waits for `done` on the calling thread without taking any event (no timer,
// input or paint event is dispatched), advancing and repainting only the
// animation every few milliseconds. A busy pointer is shown meanwhile.
// `window`, when given, is a window the caller has just shown and wants seen
// whole (its texts too): it is drawn as well while it awaits its first
// expose, which a blocked thread never handles.
void waitAnimating(Animation& animation, const std::function<bool(std::chrono::milliseconds)>& done,
                   QWidget* window = nullptr);

// Runs op on a worker thread while the calling thread keeps only the
// animation moving (and `window`, see waitAnimating); returns op's result or
// rethrows its exception. op must not touch widgets: it runs off the UI thread.
template <class F>
std::invoke_result_t<F> runBlocking(Animation& animation, F&& op, QWidget* window = nullptr) {
    auto result = std::async(std::launch::async, std::forward<F>(op));
    waitAnimating(
        animation,
        [&result](std::chrono::milliseconds slice) {
            return result.wait_for(slice) == std::future_status::ready;
        },
        window);
    return result.get();
}
