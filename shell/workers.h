#pragma once
// Internal to the shell layer: a few helper threads for one piece of work.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shell::detail {

// Tasks get the number of the thread that runs them (0 is the calling
// thread, which works along in wait()), so each can keep things of its own,
// such as a collator. Without helpers a task runs at once, in post().
// Hand-made rather than QThreadPool: the caller must work along, and tasks
// need to know which of the threads runs them.
class Workers {
public:
    using Task = std::function<void(int worker)>;

    explicit Workers(int helpers);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // The helpers and the calling thread.
    int count() const { return int(m_threads.size()) + 1; }

    void post(Task task);
    // Runs queued tasks on this thread too until every posted one is done;
    // `poll` is called now and then meanwhile.
    void wait(const std::function<void()>& poll = {});

private:
    void loop(int self);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Task> m_queue;
    int m_unfinished = 0;
    bool m_closing = false;
};

} // namespace shell::detail
