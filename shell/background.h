#pragma once
// Internal to the shell layer: one thread of its own that runs small tasks
// in the order they are posted, for work a view asks for as it draws.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace shell::detail {

class Background {
public:
    Background() = default;
    // Drops what has not started and waits for the task under way.
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    void post(std::function<void()> task);
    // Drops what has not started.
    void clear();

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stop = false;
    std::thread m_thread; // started with the first task
};

} // namespace shell::detail
