#pragma once
// The UI thread waiting for an operation that runs on another thread, with
// the progress window's clip moving and a busy pointer. Either strictly,
// taking no event at all, or serving: the program stays alive to the window
// system (it answers its pings and repaints what is exposed, and takes what
// other threads hand over) while no timer fires and no input or close
// request is taken, except Esc, which asks the operation to stop whichever
// of the program's windows the user pressed it in.
#include <QObject>

#include <chrono>
#include <functional>
#include <future>
#include <type_traits>

class Animation;
class QWidget;

// Waits for `done` on the calling thread without taking any event (no timer,
// input or paint event is dispatched), advancing and repainting only the
// animation every few milliseconds. `window`, when given, is a window the
// caller has just shown and wants seen whole (its texts too): it is drawn as
// well while it awaits its first expose, which a blocked thread never handles.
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

struct Serving {
    Animation* clip = nullptr;  // moved on by the clock
    std::function<void()> stop; // called by Esc
    std::function<void()> tick; // on every pass, every few milliseconds
};

// While installed on the application: what the user does to the program's
// windows is dropped (pointer, keys, wheel, drops, close requests), but for
// Esc, which calls `stop`: the dialog or the main window may be the active
// one, as the user clicked it meanwhile.
class InputBlock : public QObject {
public:
    explicit InputBlock(std::function<void()> stop);
    ~InputBlock() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> stop_;
};

// Waits for `done`, serving as described above.
void waitServing(const Serving& how, const std::function<bool(std::chrono::milliseconds)>& done);

// Runs op on a worker thread while waitServing; returns op's result or
// rethrows its exception. op must not touch widgets.
template <class F> std::invoke_result_t<F> runServing(const Serving& how, F&& op) {
    auto result = std::async(std::launch::async, std::forward<F>(op));
    waitServing(how, [&result](std::chrono::milliseconds slice) {
        return result.wait_for(slice) == std::future_status::ready;
    });
    return result.get();
}
