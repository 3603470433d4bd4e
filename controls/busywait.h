#pragma once
// The UI thread waiting for an operation that runs on another thread, with
// the progress window's clip moving and a busy pointer. Strictly at first
// if asked, taking no event at all, then serving: the program stays alive to the window
// system (it answers its pings and repaints what is exposed, and takes what
// other threads hand over) while no timer fires and no input or close
// request is taken, except Esc, which asks the operation to stop whichever
// of the program's windows the user pressed it in.
#include <QByteArray>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

class QWidget;

namespace controls {

class Animation;

// Waits for `done` on the calling thread without taking any event (no timer,
// input or paint event is dispatched), advancing and repainting only the
// animation every few milliseconds. `window`, when given, is a window the
// caller has just shown and wants seen whole (its texts too): it is drawn as
// well while it awaits its first expose, which a blocked thread never handles.
void waitAnimating(Animation& animation, const std::function<bool(std::chrono::milliseconds)>& done,
                   QWidget* window = nullptr);

struct Serving {
    Animation* clip = nullptr;       // moved on by the clock
    std::function<void()> stop = {}; // called by Esc
    std::function<void()> tick = {}; // on every pass, every few milliseconds
    // The wait is strict for this long first (no event taken, the clip
    // alone moving, and `window` drawn whole: see waitAnimating), then serving.
    std::chrono::milliseconds strictFor{0};
    QWidget* window = nullptr;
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

namespace busywait {
// What an operation's thread hands the waiting UI thread.
struct Handoff {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};
// Runs `task` as a background job of the disk that holds `where`; nothing
// ever waits for its thread.
void startOff(const QByteArray& where, std::function<void()> task);
// Waits as `how` says until `handoff` is done; false when the user stopped
// the operation and it did not end within a moment after.
bool waitFor(const Serving& how, Handoff& handoff);
} // namespace busywait

// Runs op off the UI thread (a background job of the disk that holds
// `where`) while waiting as `how` says; returns op's result or rethrows its
// exception. Esc calls `how.stop` and the wait ends a moment later even if
// op has not: stuck in a call to a disk that does not answer, it is left to
// end by itself and its result is dropped (nothing is returned). So op holds
// by value whatever it needs, and touches no widget.
template <class F>
std::optional<std::invoke_result_t<F>> runServing(const Serving& how, const QByteArray& where,
                                                  F op) {
    using R = std::invoke_result_t<F>;
    struct State : busywait::Handoff {
        std::optional<R> value;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    busywait::startOff(where, [state, op = std::move(op)]() mutable {
        std::optional<R> value;
        std::exception_ptr error;
        try {
            value.emplace(op());
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard hold(state->lock);
            state->value = std::move(value);
            state->error = error;
            state->done = true;
        }
        state->ended.notify_all();
    });
    if (!busywait::waitFor(how, *state)) return std::nullopt;
    const std::lock_guard hold(state->lock);
    if (state->error) std::rethrow_exception(state->error);
    return std::move(state->value);
}

} // namespace controls
