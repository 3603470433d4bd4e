#pragma once
// Internal to the shell layer: a few helpers for one job, on threads of the
// jobs' pool (shell/jobs.h).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace shell::detail {

// Tasks get the number of the thread that runs them (0 is the calling
// thread, which works along in wait()), so each can keep things of its own,
// such as a collator. Without helpers a task runs at once, in post().
// A queue of its own over the pool: the caller works along, and tasks need
// to know which of the helpers runs them.
class Workers {
public:
    using Task = std::function<void(int worker)>;

    explicit Workers(int helpers);
    // Waits, on the job's thread, for the helpers to leave.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // The helpers and the calling thread.
    int count() const { return m_helpers + 1; }

    void post(Task task);
    // Runs queued tasks on this thread too until every posted one is done;
    // `poll` is called now and then meanwhile.
    void wait(const std::function<void()>& poll = {});

private:
    void loop(int self);

    const int m_helpers;
    int m_running = 0; // helpers that have not left
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Task> m_queue;
    int m_unfinished = 0;
    bool m_closing = false;
};

} // namespace shell::detail
